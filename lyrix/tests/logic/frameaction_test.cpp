/*
 * Checks a FrameAction without running frames: its metaobject, its signal called directly, and its
 * announcement to a live scene. The scene tests empty the record with Take first, let the action
 * join, then search what the next Take returns for the class name.
 */
#include "../corelib/nodes/scene_test_support.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_object_p.h"
#include "logic/lyr_frameaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace LYR;
using LYR::test::LiveScene;

namespace {

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool AnnouncedAsFrameAction(const std::vector<std::string>& texts)
{
    return std::any_of(texts.begin(), texts.end(),
                       [](const std::string& t) { return t.rfind("created FrameAction", 0) == 0; });
}

TEST(FrameActionTest, Reflection)
{
    const MetaObject& meta = FrameAction::GetStaticMetaObject();
    EXPECT_STREQ(meta.GetClassName(), "FrameAction");
    EXPECT_EQ(meta.GetSuperClass(), &Feature::GetStaticMetaObject());
    EXPECT_NE(meta.GetIndexSignal("triggered(float)"), -1);
    // The base lacks the signal, so the index found above belongs to FrameAction itself.
    EXPECT_EQ(Feature::GetStaticMetaObject().GetIndexSignal("triggered(float)"), -1);
    // One signal of its own, no slots, no properties.
    EXPECT_EQ(meta.GetMethodCount(), meta.GetMethodOffset() + 1);
    EXPECT_EQ(meta.GetPropCount(), meta.GetPropOffset());
    EXPECT_TRUE(FrameAction().IsShareable());
}

TEST(FrameActionTest, TriggeredReachesSlotsUnlessBlocked)
{
    FrameAction action;
    std::vector<float> received;
    Object::Connect(&action, &FrameAction::triggered, &action, [&](float dt) { received.push_back(dt); });
    action.triggered(0.016f);
    // A blocked emission is dropped, not queued: 1.0 never arrives, even after unblocking.
    action.Object::lyr_d().m_bBlockSignals = true;
    action.triggered(1.0f);
    action.Object::lyr_d().m_bBlockSignals = false;
    action.triggered(0.5f);
    EXPECT_EQ(received, (std::vector<float>{0.016f, 0.5f}));
}

// A back end makes a twin only for a node announced with its own class, in both ways of joining
// a live scene.
TEST(FrameActionTest, AnnouncedAsFrameActionUnderALiveParentAndWhenAttachedLater)
{
    LiveScene scene;
    (void)scene.Take();
    new FrameAction(scene.Top());
    EXPECT_TRUE(AnnouncedAsFrameAction(scene.Take()));

    auto* later = new FrameAction;
    // Here joining happens through SetParent, not in the constructor.
    later->SetParent(scene.Top());
    EXPECT_TRUE(AnnouncedAsFrameAction(scene.Take()));
}

} // namespace
