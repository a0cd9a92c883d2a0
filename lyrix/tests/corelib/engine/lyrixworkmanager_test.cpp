/*
 * Runs small frames of works on a thread pool and checks order, completion and warnings. A fixture
 * object per test owns the manager; RunFrame hands it a list and blocks until the frame is over,
 * so the expectations that follow read settled results. Order is checked through Trace, which pool
 * threads fill under a lock. A manager that lost track of a work would show up here as a hang in
 * WaitForAll.
 */
#include "corelib/engine/lyr_lyrixworkmanager.h"

#include "engine_test_support.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace LYR;
using lyr_test::MakeWork;

namespace {

class WorkManagerTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the application object exists
    // for the manager's whole life.
    BaseApplication m_application;
    LyrixWorkManager m_manager;

    // Works capture locals of the test by reference, so the wait must come before the test
    // returns.
    void RunFrame(const std::vector<std::shared_ptr<LyrixWork>>& works)
    {
        m_manager.ScheduleWorks(works);
        m_manager.WaitForAll();
    }
};

// Records the order in which works start and end.
class Trace
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }
    // Gives the first match, or -1 when the event was never recorded. As -1 is less than every
    // real index, check Size() before comparing positions.
    [[nodiscard]] int IndexOf(const std::string& event) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_events.size(); ++i)
            if (m_events[i] == event)
                return int(i);
        return -1;
    }
    [[nodiscard]] std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// The trace is held by reference and must outlive the run; the name is copied. The yield between
// the two events invites other threads in, so a dependent started too early lands between "+" and
// "-".
std::shared_ptr<LyrixWork> Traced(Trace& trace, const std::string& name)
{
    return MakeWork([&trace, name] {
        trace.Add(name + "+");
        std::this_thread::yield();
        trace.Add(name + "-");
    });
}

} // namespace

TEST_F(WorkManagerTest, EmptyFrameEndsAtOnceWithAFinishedFuture)
{
    const QFutureInterface<void> future = m_manager.GetPooler()->CurrentFuture();
    EXPECT_TRUE(future.QueryState(QFutureInterfaceBase::Started | QFutureInterfaceBase::Finished |
                                  QFutureInterfaceBase::Canceled));
    RunFrame({});
}

TEST_F(WorkManagerTest, DependentsStartAfterTheirDependencyReturns)
{
    for (int round = 0; round < 20; ++round) {
        Trace trace;
        auto a = Traced(trace, "A");
        auto b = Traced(trace, "B");
        auto c = Traced(trace, "C");
        b->AddDependency(a);
        c->AddDependency(a);
        // The dependents come first in the list, so list order alone cannot produce the expected
        // result.
        RunFrame({c, b, a});
        ASSERT_EQ(trace.Size(), 6u);
        EXPECT_LT(trace.IndexOf("A-"), trace.IndexOf("B+"));
        EXPECT_LT(trace.IndexOf("A-"), trace.IndexOf("C+"));
    }
}

TEST_F(WorkManagerTest, DependenciesOutsideTheFrameOrExpiredAreIgnored)
{
    std::atomic<int> runs{0};
    auto outside = MakeWork([] {});
    auto b = MakeWork([&] { ++runs; });
    b->AddDependency(outside);
    {
        // The dependency is held weakly: this work dies at the closing brace and its entry has
        // expired when the frame runs.
        auto gone = MakeWork([] {});
        b->AddDependency(gone);
    }
    RunFrame({b});
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(WorkManagerTest, RemoveDependencyDropsEveryLiveOne)
{
    auto a = MakeWork([] {});
    auto other = MakeWork([] {});
    auto b = MakeWork([] {});
    b->AddDependency(a);
    b->AddDependency(other);
    {
        auto gone = MakeWork([] {});
        b->AddDependency(gone);
    }
    // An empty pointer drops both live entries, so three dependencies become one.
    b->RemoveDependency(std::weak_ptr<LyrixWork>());
    ASSERT_EQ(b->GetDependencies().size(), 1u) << "only the expired entry stays";
    EXPECT_TRUE(b->GetDependencies()[0].expired());
}

TEST_F(WorkManagerTest, RunOnAllThreadsSeesEveryPoolThreadOnce)
{
    struct Seen {
        std::mutex mutex;
        std::set<std::thread::id> ids;
        int calls = 0;
    } seen;
    m_manager.RunOnAllThreads(
        [](void* value) {
            auto* s = static_cast<Seen*>(value);
            std::lock_guard<std::mutex> lock(s->mutex);
            s->ids.insert(std::this_thread::get_id());
            ++s->calls;
        },
        &seen);
    const int n = m_manager.GetPooler()->GetMaxThreadCount();
    EXPECT_EQ(seen.calls, n);
    // The call count alone could hide one thread running twice; n distinct ids in n calls rule
    // that out.
    EXPECT_EQ(int(seen.ids.size()), n);
}

// A throwing work and a cycle each used to keep WaitForAll waiting for ever.
TEST_F(WorkManagerTest, ThrowingWorkAndCycleStillEndTheFrame)
{
    lyr_test::EngineWarnings warnings;
    std::atomic<int> runs{0};
    auto thrower = MakeWork([&] {
        ++runs;
        throw std::runtime_error("boom");
    });
    auto after = MakeWork([&] { ++runs; });
    after->AddDependency(thrower);
    RunFrame({thrower, after});
    EXPECT_EQ(runs.load(), 2) << "a dependent of a failed work still runs";

    runs = 0;
    auto x = MakeWork([&] { ++runs; });
    auto y = MakeWork([&] { ++runs; });
    auto z = MakeWork([&] { ++runs; });
    x->AddDependency(y);
    y->AddDependency(z);
    z->AddDependency(x);
    auto self = MakeWork([&] { ++runs; });
    self->AddDependency(self);
    RunFrame({x, y, z, self});
    EXPECT_EQ(runs.load(), 4) << "every work runs once";
    const std::vector<std::string> messages = warnings.Get();
    // One message comes from the throw; the second frame adds two, matching its two separate
    // cycles.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("boom"), std::string::npos);
    EXPECT_NE(messages[1].find("cycle"), std::string::npos);
}
