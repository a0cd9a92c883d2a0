/*
 * Exercises the tables that map node keys to front-end nodes, features to essences, and back ends
 * to their arbiter. The first tests fix the single-threaded rules for duplicates, missing keys and
 * removal. The last one lets four readers query the tables while the main thread fills and empties
 * them, and accepts just those answers that some moment of the writing could give.
 */
#include "scene_test_support.h"

#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_internalnodebasic_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace LYR;

namespace {

TEST(SceneNodeTablesTest, FrontEndsByKey)
{
    SceneNodeTables tables;
    Node first;
    Node copy(first); // same key
    Node other;
    tables.RegisterFrontEnd(&first);
    // The key is taken already, so this call leaves the first entry in place, and the null one
    // after it changes nothing.
    tables.RegisterFrontEnd(&copy);
    tables.RegisterFrontEnd(nullptr);
    EXPECT_EQ(tables.LookupFrontEnd(first.GetUniqueKey()), &first);
    // The answer keeps the order of the keys asked for and holds nullptr where a key has no node.
    EXPECT_EQ(tables.LookupFrontEnds({other.GetUniqueKey(), first.GetUniqueKey()}),
              (std::vector<Node*>{nullptr, &first}));
    // The copy leaving does not take the first node's entry with it.
    tables.UnregisterFrontEnd(&copy);
    EXPECT_EQ(tables.LookupFrontEnd(first.GetUniqueKey()), &first);
    tables.UnregisterFrontEnd(&first);
    EXPECT_EQ(tables.LookupFrontEnd(first.GetUniqueKey()), nullptr);
}

TEST(SceneNodeTablesTest, FeatureRelations)
{
    SceneNodeTables tables;
    const NodeKey f(10), e1(20), e2(30);
    tables.AddFeatureEntity(f, e2);
    tables.AddFeatureEntity(f, e1);
    tables.AddFeatureEntity(f, e1);
    EXPECT_TRUE(tables.HasFeatureEntity(f, e1));
    EXPECT_FALSE(tables.HasFeatureEntity(e1, f));
    EXPECT_EQ(tables.GetFeatureEntities(f), (std::vector<NodeKey>{e2, e1, e1}));
    // One call takes out both entries of e1: {e2, e1, e1} becomes {e2}.
    tables.RemoveFeatureEntity(f, e1);
    EXPECT_EQ(tables.GetFeatureEntities(f), std::vector<NodeKey>{e2});
}

TEST(SceneNodeTablesTest, AddFeatureEntityOnceTestsAndAddsTogether)
{
    SceneNodeTables tables;
    const NodeKey f(10), e1(20), e2(30);
    struct Step {
        const char* name;
        NodeKey essence;
        bool added;
        std::size_t others;
    };
    // The last column is the number of other essences the feature had: 0 for e1, then 1 for e2
    // because e1 is there. The repeated e1 is refused and the output stays at its preset 99.
    const Step steps[] = {
        {"first essence", e1, true, 0},
        {"second essence", e2, true, 1},
        {"again the first", e1, false, 99},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::size_t others = 99;
        EXPECT_EQ(tables.AddFeatureEntityOnce(f, step.essence, &others), step.added);
        EXPECT_EQ(others, step.others);
    }
    EXPECT_EQ(tables.GetFeatureEntities(f), (std::vector<NodeKey>{e1, e2}));
    // The output pointer may be left out.
    EXPECT_FALSE(tables.AddFeatureEntityOnce(f, e2));
}

TEST(SceneNodeTablesTest, BackEndsGetAndLoseTheArbiter)
{
    test::RecordingMessenger messenger;
    test::RecordingMaster master(&messenger);
    SceneNodeTables tables;
    tables.SetMaster(&master);
    InternalNodeBasic a(InternalNodeBasic::ReadWrite);
    InternalNodeBasic b(InternalNodeBasic::ReadWrite);
    // Two back ends share one key, so unregistering has to go by the back end as well: a loses its
    // arbiter while b keeps it.
    tables.RegisterBackEnd(&a.lyr_d(), NodeKey(5));
    tables.RegisterBackEnd(&b.lyr_d(), NodeKey(5));
    EXPECT_EQ(a.lyr_d().m_pWatcher, &master);
    tables.UnregisterBackEnd(&a.lyr_d(), NodeKey(5));
    EXPECT_EQ(a.lyr_d().m_pWatcher, nullptr);
    EXPECT_EQ(b.lyr_d().m_pWatcher, &master);
}

// Readers on several threads while the application thread registers and unregisters.
TEST(SceneNodeTablesTest, ReadersWhileTheApplicationThreadWrites)
{
    SceneNodeTables tables;
    std::vector<std::unique_ptr<Node>> nodes;
    // Nodes and keys are complete before the first reader starts and stay unchanged until the
    // join, so the threads read them without a lock.
    std::vector<NodeKey> keys;
    for (int i = 0; i < 64; ++i) {
        nodes.push_back(std::make_unique<Node>());
        keys.push_back(nodes.back()->GetUniqueKey());
    }
    std::atomic<bool> done{false};
    // Readers count mismatches here, and the main thread checks the sum once after the join.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        // The index r is captured by value because the loop variable changes while the thread
        // runs; it gives each reader a different start.
        readers.emplace_back([&, r] {
            std::size_t i = static_cast<std::size_t>(r);
            while (!done.load()) {
                i = (i + 1) % keys.size();
                Node* found = tables.LookupFrontEnd(keys[i]);
                // Null is a fair answer, as the writer may have just unregistered the node; a
                // different node is not.
                if (found && found != nodes[i].get())
                    ++wrong;
                const std::vector<Node*> all = tables.LookupFrontEnds(keys);
                if (all.size() != keys.size())
                    ++wrong;
                // Each key is related only to its successor, with the last wrapping round: 0 to 1,
                // 63 to 0.
                for (NodeKey essence : tables.GetFeatureEntities(keys[i]))
                    if (essence != keys[(i + 1) % keys.size()])
                        ++wrong;
                (void)tables.HasFeatureEntity(keys[i], keys[0]);
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            tables.RegisterFrontEnd(nodes[i].get());
            tables.AddFeatureEntity(keys[i], keys[(i + 1) % keys.size()]);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            tables.RemoveFeatureEntity(keys[i], keys[(i + 1) % keys.size()]);
            tables.UnregisterFrontEnd(nodes[i].get());
        }
    }
    // The flag has to be set before the joins, or the readers would loop for ever.
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // Each round ends with all nodes unregistered, so 64 null pointers remain.
    EXPECT_EQ(tables.LookupFrontEnds(keys), std::vector<Node*>(keys.size(), nullptr));
}

} // namespace
