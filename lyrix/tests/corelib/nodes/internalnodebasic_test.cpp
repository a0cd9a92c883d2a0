/*
 * Tests the back-end twin of a node on its own: its initial state, how a received record changes
 * its enabled flag, and when it may send records. Sending needs both the read-write mode and a
 * watcher, which the twin gets by being registered in the scene tables under the key of a
 * front-end node and loses when that node is destroyed.
 */
#include "scene_test_support.h"

#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_internalnodebasic_p.h"

#include <gtest/gtest.h>

using namespace LYR;
using LYR::test::AssertedCondition;
using LYR::test::LiveScene;
using LYR::test::Updated;

namespace {

TEST(InternalNodeBasicTest, NewTwinIsDisabledWithNullKey)
{
    const InternalNodeBasic twin(InternalNodeBasic::ReadWrite);
    EXPECT_FALSE(twin.IsEnabled());
    EXPECT_TRUE(twin.GetNodeKey().IsNull());
    EXPECT_EQ(twin.lyr_d().m_pWatcher, nullptr);
}

TEST(InternalNodeBasicTest, EnabledFollowsOnlyABoolEnabledProperty)
{
    Node node;
    // Every twin starts enabled, so a row expecting true shows that the record was ignored. A
    // value that is no bool counts as false: the integer 1 disables the twin just as an empty
    // variant does.
    const struct {
        const char* name;
        std::shared_ptr<SceneModification> record;
        bool enabled;
    } rows[] = {
        {"false", Updated("enabled", Variant(false)), false},
        {"true", Updated("enabled", Variant(true)), true},
        {"integer", Updated("enabled", Variant(1)), false},
        {"empty", Updated("enabled", Variant()), false},
        {"other name", Updated("visible", Variant(false)), true},
        {"created record", std::make_shared<NCreatedModificationBasic>(&node), true},
        {"null record", nullptr, true},
    };
    for (const auto& row : rows) {
        InternalNodeBasic twin(InternalNodeBasic::ReadOnly);
        // As the factory leaves it: enabled from the created record.
        twin.lyr_d().SetEnabled(true);
        twin.lyr_d().ReceiveModification(row.record);
        EXPECT_EQ(twin.IsEnabled(), row.enabled) << row.name;
    }
}

TEST(InternalNodeBasicTest, OnlyAReadWriteTwinMaySendOrBeWatched)
{
    LiveScene scene;
    auto record = Updated("result", Variant(1));
    record->SetDeliveryFlags(DeliveryFlags(DeliverToFrontEnd));

    InternalNodeBasic reader(InternalNodeBasic::ReadOnly);
    EXPECT_EQ(AssertedCondition([&] { reader.NotifyModification(record); }),
              "m_mode == InternalNodeBasic::ReadWrite");
    EXPECT_EQ(AssertedCondition([&] { reader.lyr_d().SetWatcher(&scene.Master()); }),
              "m_mode == InternalNodeBasic::ReadWrite");

    InternalNodeBasic writer(InternalNodeBasic::ReadWrite);
    writer.NotifyModification(record);
    // The mode allows sending, but without a watcher the record is dropped and not kept for later:
    // after registration the queue holds one record, not two.
    EXPECT_TRUE(scene.Master().m_queue.empty());

    // Registered as the factory does: the tables make the arbiter its watcher.
    auto* node = new Node(scene.Top());
    writer.SetNodeKey(node->GetUniqueKey());
    scene.Tables().RegisterBackEnd(&writer.lyr_d(), writer.GetNodeKey());
    writer.NotifyModification(record);
    ASSERT_EQ(scene.Master().m_queue.size(), 1u);
    // Compares shared pointers, so the queue must hold the very record that was sent, not a copy.
    EXPECT_EQ(scene.Master().m_queue[0], record);

    // The front-end node leaving takes the twin's watcher with it.
    delete node;
    EXPECT_EQ(writer.lyr_d().m_pWatcher, nullptr);
    writer.NotifyModification(record);
    EXPECT_EQ(scene.Master().m_queue.size(), 1u);
}

} // namespace
