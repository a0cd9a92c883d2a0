/*
 * Follows a front-end tree and its back-end twins through the engine's life: setting a top essence
 * makes the twins and starts the simulation, replacing or clearing it passes through idle, and
 * destruction closes and uninstalls the components. A recording component logs each hook and each
 * twin made or removed, and frames advance only as the test allows, so the order can be compared
 * as a list. The end-to-end test sends numbered values both ways at once and checks the sequences.
 * The other tests cover independent stop counters, late installation, unknown components, idle CPU
 * use and the manager's stop assertion.
 */
#include "corelib/visual/lyr_lyrixengine.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/visual/lyr_lyrixmanager.h"

#include "../engine/engine_test_support.h"
#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_global_p.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Collects entries from the test thread and the engine's threads in one order. Get returns a copy,
// so a comparison works on a fixed list while other threads may still add entries.
class Log
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    [[nodiscard]] std::vector<std::string> Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// A twin that, in ReadWrite mode, answers each frame with the next number, and keeps the
// numbers its front-end node sends.
class Twin : public InternalNodeBasic
{
public:
    explicit Twin(AccessMode mode) : InternalNodeBasic(mode) {}
    // Records of other kinds are not kept, but every record goes on to the base class, which does
    // its own handling.
    void OnModification(const std::shared_ptr<SceneModification>& record) override
    {
        if (auto updated = lyr_RecordCast<PropUpdatedModification>(record))
            m_fromFront.push_back(updated->GetValue().GetInt());
        InternalNodeBasic::OnModification(record);
    }
    // Runs inside a work. The number is raised before it is sent, so a twin's replies read 1, 2, 3
    // and so on; a gap or swap at the node then shows a lost or reordered record.
    void Reply()
    {
        auto record = std::make_shared<PropUpdatedModification>(GetNodeKey());
        record->SetStaticPropertyName("reply");
        record->SetValue(Variant(++m_sent));
        // Addressed to the front end, where ReplyNode collects it.
        record->SetDeliveryFlags(DeliverToFrontEnd);
        NotifyModification(record);
    }
    int m_sent = 0;
    std::vector<int> m_fromFront;
};

// Owns the twins by node key. The mutex covers the map because twins are made on the calling
// thread while works are gathered elsewhere. The log is written with this mutex held; Log takes no
// other lock, so the order is always this one first.
class TwinMaps : public InternalNodeMaps
{
public:
    TwinMaps(Log& log, InternalNodeBasic::AccessMode mode) : m_log(log), m_mode(mode) {}
    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.Add("twin+" + std::to_string(record->GetSubjectKey().GetKey()));
        // The reference points into the map, so the assignment stores the new twin there and would
        // destroy an earlier one under the same key.
        auto& twin = m_twins[record->GetSubjectKey()];
        twin = std::make_unique<Twin>(m_mode);
        return twin.get();
    }
    InternalNodeBasic* Lookup(NodeKey key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_twins.find(key);
        return it == m_twins.end() ? nullptr : it->second.get();
    }
    // Logs the key even when no twin is held under it; erase then does nothing.
    void Destroy(NodeKey key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.Add("twin-" + std::to_string(key.GetKey()));
        m_twins.erase(key);
    }
    // The list is a snapshot, but its pointers are not owning: each stays valid only until Destroy
    // or a repeated Create for its key.
    std::vector<Twin*> All()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Twin*> all;
        for (auto& [key, twin] : m_twins)
            all.push_back(twin.get());
        return all;
    }

private:
    std::mutex m_mutex;
    Log& m_log;
    InternalNodeBasic::AccessMode m_mode;
    std::map<NodeKey, std::unique_ptr<Twin>> m_twins;
};

// Reports its hooks to the log and, while m_replying is set, asks for one reply per twin each time
// works are collected. The log and the frame source are held by reference and must outlive the
// component.
class RecordingComponent : public AbsLyrixComponent
{
public:
    RecordingComponent(Log& log, lyr_test::GatedFrames& frames,
                       InternalNodeBasic::AccessMode mode = InternalNodeBasic::ReadOnly)
        : m_log(log), m_frames(frames), m_maps(std::make_shared<TwinMaps>(log, mode))
    {
    }
    void OnInstalled() override
    {
        m_log.Add("installed");
        // Puts the test's own frame source in place of free-running frames, so the simulation
        // proceeds only as far as Advance lets it.
        GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        // Registered for the base Node type; essences get their twins from it too, as the logged
        // keys show.
        InstallInternalKind(Node::GetStaticMetaObject(), m_maps);
    }
    void OnUninstalled() override { m_log.Add("uninstalled"); }
    void OnEngineStarting() override { m_log.Add("starting"); }
    void OnEngineClosing() override { m_log.Add("closing"); }
    // Each work captures a bare twin pointer, so the twin has to exist until the work has run.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t) override
    {
        std::vector<std::shared_ptr<LyrixWork>> works;
        if (m_replying)
            for (Twin* twin : m_maps->All())
                works.push_back(lyr_test::MakeWork([twin] { twin->Reply(); }));
        return works;
    }
    std::shared_ptr<TwinMaps> GetMaps() const { return m_maps; }
    // Atomic because the test thread switches it while the running engine reads it.
    std::atomic<bool> m_replying{false};

private:
    Log& m_log;
    lyr_test::GatedFrames& m_frames;
    std::shared_ptr<TwinMaps> m_maps;
};

// A front-end node that keeps the numbers its twin answers with.
class ReplyNode : public Essence
{
public:
    explicit ReplyNode(Node* parent = nullptr) : Essence(parent) {}
    std::vector<int> m_replies;

protected:
    // The list has no lock: the test reads it on the same thread that pumps the posted events.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override
    {
        if (auto updated = lyr_RecordCast<PropUpdatedModification>(record))
            m_replies.push_back(updated->GetValue().GetInt());
    }
};

std::string Key(const Node& node)
{
    return std::to_string(node.GetUniqueKey().GetKey());
}

// The capture hook is a plain function and cannot carry state, so it finds its list here. While
// this is null, messages are dropped.
std::vector<std::string>* g_debugger = nullptr;
void CaptureDebugger(const char* message, const char*, int)
{
    if (g_debugger && message)
        g_debugger->emplace_back(message);
}

class LyrixEngineTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last, after the log and the frame source. Engines are locals
    // of the test bodies and end before all three.
    BaseApplication m_application;
    Log m_log;
    lyr_test::GatedFrames m_frames;
};

} // namespace

TEST_F(LyrixEngineTest, NeverUsedEngineIsDestroyedCleanly)
{
    auto engine = std::make_unique<LyrixEngine>();
    EXPECT_TRUE(engine->IsSimulationStopped());
    EXPECT_EQ(engine->GetTopEssence(), nullptr);
    engine.reset();
}

TEST_F(LyrixEngineTest, LifecycleWithARecordingComponent)
{
    auto engine = std::make_unique<LyrixEngine>();
    auto* component = new RecordingComponent(m_log, m_frames);
    engine->ComponentInstallation(component);
    EXPECT_EQ(engine->GetComponents(), std::vector<AbsLyrixComponent*>{component});
    engine->SetTopEssence(nullptr); // empty when none: nothing
    EXPECT_TRUE(engine->IsSimulationStopped());

    auto a = std::make_shared<Essence>();
    Node* child = new Node(a.get());
    // Taken now, because both nodes are gone by the time the full log is compared.
    const std::string aKey = Key(*a), childKey = Key(*child);
    engine->SetTopEssence(a);
    EXPECT_FALSE(engine->IsSimulationStopped());
    engine->SetTopEssence(a); // the same: nothing, no restart
    // The engine thread may have logged its start by now; what comes before is ours.
    std::vector<std::string> made = m_log.Get();
    // Cuts off a "starting" that the engine thread may already have added as the fourth entry.
    made.resize(3);
    EXPECT_EQ(made, (std::vector<std::string>{"installed", "twin+" + aKey, "twin+" + childKey}))
        << "the tree's twins are made on the calling thread, parents first";

    m_frames.Advance(3);
    auto b = std::make_shared<Essence>();
    const std::string bKey = Key(*b);
    a.reset(); // the engine holds the last reference: the old tree goes with the replacement
    engine->SetTopEssence(b);
    b.reset();
    engine.reset();
    // Replacement passes through idle: the destroyed record of the old tree is delivered
    // by the extra distribution, before the closing hook.
    const std::vector<std::string> expected{"installed",    "twin+" + aKey,     "twin+" + childKey, "starting",
                                            "twin-" + aKey, "twin-" + childKey, "closing",          "twin+" + bKey,
                                            "starting",     "twin-" + bKey,     "closing",          "uninstalled"};
    // The whole list is compared, so a restart caused by setting the same essence twice would show
    // up as an extra "closing" and "starting" pair.
    EXPECT_EQ(m_log.Get(), expected);
}

// A long work of one view gives up when its own engine stops (the view closes), never when
// another view's does.
TEST_F(LyrixEngineTest, StoppingOneEngineLeavesTheOthersWorkGoing)
{
    // A separate frame source for each engine, so neither one's frames depend on the other's. It
    // is declared before the engine that stays and therefore outlives it.
    lyr_test::GatedFrames otherFrames;
    // Held by pointer so that it can be ended in the middle of the test while the other engine
    // keeps running.
    auto closing = std::make_unique<LyrixEngine>();
    LyrixEngine staying;
    auto* closingComponent = new RecordingComponent(m_log, m_frames);
    auto* stayingComponent = new RecordingComponent(m_log, otherFrames);
    closing->ComponentInstallation(closingComponent);
    staying.ComponentInstallation(stayingComponent);
    closing->SetTopEssence(std::make_shared<Essence>());
    staying.SetTopEssence(std::make_shared<Essence>());
    ASSERT_NE(closingComponent->lyr_d().m_pManager, nullptr);
    ASSERT_NE(stayingComponent->lyr_d().m_pManager, nullptr);
    // The handle is kept by value and read again after its engine is destroyed.
    const LyrixManager::StopCounter closingStops = closingComponent->lyr_d().m_pManager->StopCount();
    const LyrixManager::StopCounter stayingStops = stayingComponent->lyr_d().m_pManager->StopCount();
    const std::uint64_t closingBefore = closingStops->load();
    const std::uint64_t stayingBefore = stayingStops->load();

    m_frames.Advance(2);
    otherFrames.Advance(2);
    closing.reset();
    // Only growth is required; how many times a closing engine raises the counter is left open.
    EXPECT_GT(closingStops->load(), closingBefore) << "the counter outlives its engine";
    EXPECT_EQ(stayingStops->load(), stayingBefore);
    EXPECT_FALSE(staying.IsSimulationStopped());
}

TEST_F(LyrixEngineTest, ComponentInstalledWhileIdleGetsTheTreesTwinsAtTheNextEssence)
{
    LyrixEngine engine;
    auto a = std::make_shared<Essence>();
    // This tree comes and goes before the component exists, so none of its keys may appear where
    // the log is checked below.
    engine.SetTopEssence(a);
    engine.SetTopEssence(nullptr);
    auto* component = new RecordingComponent(m_log, m_frames);
    engine.ComponentInstallation(component);
    auto b = std::make_shared<Essence>();
    Node* child = new Node(b.get());
    engine.SetTopEssence(b);
    const std::vector<std::string> log = m_log.Get();
    // Entry 0 is "installed" and the next two are the twins, parent first. A "starting" may or may
    // not have followed yet, so the size is only a lower bound.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "twin+" + Key(*b));
    EXPECT_EQ(log[2], "twin+" + Key(*child));
    engine.SetTopEssence(nullptr);
    EXPECT_EQ(b.use_count(), 1) << "released by the engine; still the caller's";
    EXPECT_EQ(b->GetParent(), nullptr) << "no longer the engine's child, so the engine cannot delete it";
}

TEST_F(LyrixEngineTest, UninstallingAnUnknownComponentOnlyReports)
{
    std::vector<std::string> messages;
    // The list is set before the hook is installed, and the hook is removed before the list is
    // cleared, so no message arrives without a place to go.
    g_debugger = &messages;
    detail::lyr_SetDebuggerCapture(&CaptureDebugger);
    {
        LyrixEngine engine;
        auto* installed = new RecordingComponent(m_log, m_frames);
        engine.ComponentInstallation(installed);
        // A local that is never installed, so it stays with the test and must not change the
        // engine's component list.
        RecordingComponent stranger(m_log, m_frames);
        engine.ComponentUninstallation(&stranger);
        EXPECT_EQ(engine.GetComponents(), std::vector<AbsLyrixComponent*>{installed});
    }
    detail::lyr_SetDebuggerCapture(nullptr);
    g_debugger = nullptr;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Попытка отмены инсталляции");
}

// The idle engine thread used to poll its events without sleeping.
TEST_F(LyrixEngineTest, IdleEngineBurnsNoCpu)
{
    LyrixEngine engine;
    // Leaves the work of starting the engine thread out of the measurement.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // std::clock counts processor time of the whole process. A thread that polled without sleeping
    // would use up to about 200 ms of the 200 ms pause, while sleeping threads stay near zero; the
    // limit of 20 ms is a tenth of the pause.
    const double cpuMs = double(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 20.0) << "process CPU time while the engine is idle";
}

// Main-thread changes travel to the twins while the twins answer from pool threads; every
// answer reaches its node, in order, and every change its twin, in order.
TEST_F(LyrixEngineTest, EndToEndChangesAndRepliesKeepTheirOrder)
{
    constexpr int kNodes = 6;
    constexpr int kReplies = 40;
    LyrixEngine engine;
    auto* component = new RecordingComponent(m_log, m_frames, InternalNodeBasic::ReadWrite);
    engine.ComponentInstallation(component);
    auto root = std::make_shared<ReplyNode>();
    std::vector<ReplyNode*> nodes{root.get()};
    for (int i = 1; i < kNodes; ++i)
        nodes.push_back(new ReplyNode(root.get()));
    engine.SetTopEssence(root);
    component->m_replying = true;

    int sent = 0;
    // True once each node has at least 40 replies; faster twins may have sent more by then.
    auto done = [&] {
        for (ReplyNode* node : nodes)
            if (int(node->m_replies.size()) < kReplies)
                return false;
        return true;
    };
    while (!done()) {
        // Changes stop at 40 while the loop goes on until the replies are in, so the number sent
        // to each twin is exact.
        if (sent < kReplies) {
            ++sent;
            for (ReplyNode* node : nodes)
                node->lyr_d().NotifyPropertyChange("count", Variant(sent));
        }
        // One pump serves both directions: it delivers the replies to the nodes and submits the
        // changes just made, which the frame allowed below can then distribute.
        BaseApplication::OnProcessSendPostedEvents();
        m_frames.Advance(1);
        std::this_thread::yield();
    }
    // No new replies are asked for from here on, so what remains queued can drain.
    component->m_replying = false;
    // Let the last changes through: the package is submitted by the posted call, then
    // distributed at the next frame.
    BaseApplication::OnProcessSendPostedEvents();
    m_frames.Advance(2);
    engine.SetTopEssence(nullptr); // the stop delivers what is queued
    for (ReplyNode* node : nodes) {
        std::vector<int> expected;
        // The number of replies depends on timing, so the expected length comes from the node
        // itself. With 43 replies the list must read 1 to 43, with no gap, repeat or swap.
        for (int i = 1; i <= int(node->m_replies.size()); ++i)
            expected.push_back(i);
        EXPECT_EQ(node->m_replies, expected);
    }
    for (Twin* twin : component->GetMaps()->All()) {
        std::vector<int> expected;
        // Here the length is fixed: each twin must have received all 40 changes, the last ones
        // included.
        for (int i = 1; i <= kReplies; ++i)
            expected.push_back(i);
        EXPECT_EQ(twin->m_fromFront, expected);
    }
}

TEST_F(LyrixEngineTest, StoppingTheLoopWhileSimulatingAsserts)
{
    LyrixManager manager;
    // Makes the loop counter nonzero, which is the state Stop refuses; no engine is involved.
    manager.StartSimulation();
    try {
        manager.Stop();
        // Reached only when Stop returns normally; it records the failure and leaves the test.
        FAIL() << "no assertion";
    } catch (const Exception& e) {
        const std::string text = e.displayText().c_str();
        // The message has to name both the broken condition and the function that checked it.
        EXPECT_NE(text.find("m_runSimulationLoop.load() == 0"), std::string::npos) << text;
        EXPECT_NE(text.find("LyrixManagr::Stop()"), std::string::npos) << text;
    }
}
