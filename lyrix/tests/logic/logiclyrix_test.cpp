// The logic component on a real engine: a paced frame service, the test thread as the
// application thread pumping its posted events.

#include "logic/lyr_logiclyrix.h"

#include "../corelib/nodes/scene_test_support.h"
#include "logic/lyr_callbackwork.h"
#include "logic/lyr_executor.h"
#include "logic/lyr_frameaction.h"
#include "logic/lyr_frameaction_p.h"
#include "logic/lyr_frameupdateevent.h"
#include "logic/lyr_logicmanager.h"
#include "logic_test_support.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using lyr_test::PacedFrames;

namespace {

struct Emission {
    std::string name;
    float dt;
    std::thread::id thread;
};

class EmissionLog
{
public:
    void Watch(FrameAction* action, const std::string& name)
    {
        Object::Connect(action, &FrameAction::triggered, action, [this, name](float dt) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back({name, dt, std::this_thread::get_id()});
        });
    }
    [[nodiscard]] std::vector<Emission> Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    [[nodiscard]] std::size_t Size() const { return Get().size(); }
    [[nodiscard]] std::vector<std::string> Names(std::size_t from = 0) const
    {
        std::vector<std::string> names;
        const std::vector<Emission> all = Get();
        for (std::size_t i = from; i < all.size(); ++i)
            names.push_back(all[i].name);
        return names;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Emission> m_entries;
};

// Delivers the application thread's posted events until `done` holds; false on timeout.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        BaseApplication::OnProcessSendPostedEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void PumpFor(int ms)
{
    (void)PumpUntil([] { return false; }, ms);
}

class LogicLyrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<LyrixEngine>();
        m_logic = new LogicLyrix;
        m_engine->ComponentInstallation(m_logic);
        m_logic->GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        m_root = std::make_shared<Essence>();
    }
    void TearDown() override
    {
        m_frames.SetFree(true);
        m_engine.reset();
        // Events the engine left for the application thread.
        BaseApplication::OnProcessSendPostedEvents();
    }

    FrameAction* AddAction(const std::string& name)
    {
        auto* action = new FrameAction(m_root.get());
        m_log.Watch(action, name);
        return action;
    }

    BaseApplication m_application;
    PacedFrames m_frames;
    std::unique_ptr<LyrixEngine> m_engine;
    LogicLyrix* m_logic = nullptr;
    std::shared_ptr<Essence> m_root;
    EmissionLog m_log;
};

} // namespace

TEST(LogicLyrixUnitTest, ReflectionNameAndOneWorkPerFrame)
{
    BaseApplication application;
    LogicLyrix logic;
    EXPECT_STREQ(logic.GetMetaObject()->GetClassName(), "LogicLyrix");
    EXPECT_EQ(logic.GetMetaObject()->GetSuperClass(), &AbsLyrixComponent::GetStaticMetaObject());
    EXPECT_EQ(logic.GetObjectName(), String("Logic Feature"));
    const MetaObject& executor = Executor::GetStaticMetaObject();
    EXPECT_STREQ(executor.GetClassName(), "Executor");
    EXPECT_NE(executor.GetIndexSlot("EnqueueLogicFrameUpdates(const std::vector<NodeKey>&)"), -1);

    const auto first = logic.WorksToExecute(PacedFrames::kSixtieth);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FLOAT_EQ(logic.GetLogicManager()->GetDt(), 1.0f / 60.0f);
    const auto second = logic.WorksToExecute(PacedFrames::kSixtieth + 5'000'000);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]) << "the same work every frame";
    EXPECT_FLOAT_EQ(logic.GetLogicManager()->GetDt(), 0.005f);
}

TEST(LogicLyrixUnitTest, ExecutorAnswersFrameEventsOnly)
{
    BaseApplication application;
    Executor executor;
    struct Row {
        const char* name;
        int type;
    };
    const Row rows[] = {{"deferred delete", ProcessEvent::DeferredDelete},
                        {"meta call", ProcessEvent::MetaCall},
                        {"timer", ProcessEvent::Timer},
                        {"plain user event 500", ProcessEvent::User},
                        {"user event 501", 501}};
    for (const Row& row : rows) {
        ProcessEvent event(static_cast<ProcessEvent::EventType>(row.type));
        EXPECT_FALSE(executor.OnEvent(&event)) << row.name;
    }
}

TEST(LogicLyrixUnitTest, IncompleteConstructionAsserts)
{
    BaseApplication application;
    Semaphore semaphore(0);
    Executor noScene;
    noScene.SetSemaphore(&semaphore);
    LogicManager noExecutor;
    CallbackWork noManager;
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* condition;
    };
    const Row rows[] = {
        {"frame before the first start", [&] { noScene.OnFrameUpdate(0.1f); }, "m_pScene != nullptr"},
        {"manager without executor", [&] { noExecutor.ProcessFrame(); }, "m_executor"},
        {"work without manager", [&] { noManager.Run(); }, "m_pLogicManager"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(test::AssertedCondition(row.call), row.condition) << row.name;
    EXPECT_EQ(semaphore.Available(), 0);
}

// Triggered on the application thread, in the order the twins were made; a destroyed action
// is skipped from the next frame on, and one built later under a live parent comes last.
TEST_F(LogicLyrixTest, TriggeredOnTheApplicationThreadInCreationOrder)
{
    AddAction("a");
    FrameAction* b = AddAction("b");
    AddAction("c");
    m_engine->SetTopEssence(m_root);
    m_frames.Advance(1);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Size() == 3; }));
    const std::vector<Emission> first = m_log.Get();
    EXPECT_EQ(m_log.Names(), (std::vector<std::string>{"a", "b", "c"}));
    for (const Emission& e : first) {
        EXPECT_EQ(e.thread, std::this_thread::get_id()) << e.name;
        EXPECT_FLOAT_EQ(e.dt, 1.0f / 60.0f) << "the first dt is the time since the service's start";
    }

    delete b;
    AddAction("d"); // built with a live parent
    m_frames.SetFree(true);
    // A frame's emissions happen in one delivery, so the log holds whole frames here.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<std::string> names = m_log.Names();
        return std::count(names.begin(), names.end(), "d") >= 2;
    }));
    const std::vector<std::string> names = m_log.Names();
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(std::count(names.begin() + 3, names.end(), "b"), 0) << "nothing after its destruction";
}

// Every frame posts its event and waits for the application thread, with or without actions.
TEST_F(LogicLyrixTest, EveryFrameWaitsForTheApplicationThreadEvenWithoutActions)
{
    m_engine->SetTopEssence(m_root);
    m_frames.Advance(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_frames.GetHandedOut(), 1) << "the first frame waits for its event to be handled";
    ASSERT_TRUE(PumpUntil([&] { return m_frames.GetHandedOut() == 5; }));
    EXPECT_EQ(m_log.Size(), 0u);
}

// The twin of an action follows "enabled"; a disabled twin is still triggered.
TEST_F(LogicLyrixTest, DisabledTwinStillFires)
{
    FrameAction* action = AddAction("a");
    m_engine->SetTopEssence(m_root);
    LogicHandler* twin = m_logic->GetLogicManager()->LookupHandler(action->GetUniqueKey());
    ASSERT_NE(twin, nullptr);
    action->lyr_d().NotifyPropertyChange("enabled", Variant(false));
    m_frames.SetFree(true);
    // The record is submitted from the application thread and delivered at a frame's start.
    ASSERT_TRUE(PumpUntil([&] { return m_log.Size() >= 3; }));
    const std::size_t before = m_log.Size();
    ASSERT_TRUE(PumpUntil([&] { return m_log.Size() >= before + 2; }));
    m_engine->SetTopEssence(nullptr);
    EXPECT_FALSE(twin->IsEnabled());
}

// A stop while a frame waits for an application thread that does not pump ends the wait;
// the frame's event, handled later, emits nothing.
TEST_F(LogicLyrixTest, StopWhileNotPumpingReturnsAndEmitsNothing)
{
    AddAction("a");
    m_engine->SetTopEssence(m_root);
    m_frames.SetFree(true);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Size() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the next frame waits now
    const std::size_t emitted = m_log.Size();
    m_engine->SetTopEssence(nullptr);
    EXPECT_TRUE(m_engine->IsSimulationStopped());
    PumpFor(50);
    EXPECT_EQ(m_log.Size(), emitted);
}

// A stop leaves its permit and its late event; an immediate restart with a slow pump must
// serve every frame, emit nothing from before the stop and count its dt from the new start.
TEST_F(LogicLyrixTest, RestartWithASlowPumpServesEveryFrameAndNothingStale)
{
    AddAction("a");
    m_frames.SetPeriod(10'000'000); // dt 0.01 in the first run
    m_engine->SetTopEssence(m_root);
    m_frames.SetFree(true);
    ASSERT_TRUE(PumpUntil([&] { return m_log.Size() >= 4; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    m_engine->SetTopEssence(nullptr); // a frame was waiting: its event stays queued
    const std::size_t firstRun = m_log.Size();

    m_frames.SetPeriod(20'000'000); // dt 0.02 in the second
    m_engine->SetTopEssence(m_root);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(m_frames.GetHandedOut(), 1) << "a frame passed without the application thread";

    // Slow pump: one delivery pass every 5 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_log.Size() < firstRun + 4 && std::chrono::steady_clock::now() < deadline) {
        BaseApplication::OnProcessSendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_LE(m_frames.GetHandedOut(), std::int64_t(m_log.Size() - firstRun) + 1);
    }
    m_engine->SetTopEssence(nullptr);
    const std::vector<Emission> all = m_log.Get();
    ASSERT_GE(all.size(), firstRun + 4);
    for (std::size_t i = firstRun; i < all.size(); ++i)
        EXPECT_FLOAT_EQ(all[i].dt, 0.02f) << "emission " << i - firstRun << " of the second run";
}
