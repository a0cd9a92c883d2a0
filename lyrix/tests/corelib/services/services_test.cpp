/*
 * Checks the service locator, the vsync frame advance service and the event filter service. The
 * filter tests register recording filters with an EventFilterService, attach it to a source object
 * with Initialize and push an event in with Send. The result of Send tells whether a filter
 * consumed the event, and a shared log tells which filters ran and in what order. Filters are
 * registered by raw pointer, so each has to outlive its use by the service.
 */
#include "corelib/kernel/lyr_tickclock.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/services/lyr_vsyncframeadvanceservice.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Several recorders write to one log held by reference, so the vector shows the order across
// filters and not just the calls of one of them.
class Recorder : public Object
{
public:
    Recorder(std::string name, std::vector<std::string>& log, bool consume)
        : m_name(std::move(name)), m_log(log), m_consume(consume)
    {
    }
    bool OnEventFilter(Object*, ProcessEvent*) override
    {
        // The name is logged before the callback runs, so a filter that unregisters itself in the
        // callback still appears in the log.
        m_log.push_back(m_name);
        // The callback is optional; calling an empty std::function would throw
        // std::bad_function_call.
        if (m_onFilter)
            m_onFilter();
        return m_consume;
    }
    std::function<void()> m_onFilter;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_consume;
};

class CountingFilter : public Object
{
public:
    bool OnEventFilter(Object*, ProcessEvent*) override
    {
        ++m_calls;
        // Returning false lets the walk go on to lower priorities, so a counter does not hide an
        // event from the filters below it.
        return false;
    }
    std::atomic<int> m_calls{0};
};

class ServicesTest : public ::testing::Test
{
protected:
    BaseApplication m_application;
};

// Delivers the event synchronously: it lives on the stack, so the filters have run by the time
// Send returns. With a plain Object as receiver, true means that a filter consumed the event.
bool Send(Object* receiver)
{
    ProcessEvent event(ProcessEvent::User);
    return BaseApplication::OnProcessSendEvent(receiver, &event);
}

// A second provider for slot 3 that does not block, used to show which of two registrations is
// kept.
class OtherFrameAdvance : public AbstractFrameAdvanceService
{
public:
    OtherFrameAdvance() : AbstractFrameAdvanceService(3, String("other")) {}
    std::int64_t WaitForNextFrame() override { return 0; }
    void Start() override {}
    void ProceedToNextFrame() override {}
};

} // namespace

TEST_F(ServicesTest, LocatorDefaultsAndFirstRegistrationWins)
{
    ServiceLocator locator;
    struct Row {
        int type;
        const char* description;
    };
    for (const Row row : {Row{0, "Null System Information Service"}, Row{1, "Null OpenGL Information Service"},
                          Row{3, "Default Frame Advance Service implementation"},
                          Row{4, "Default event filter service implementation"}}) {
        AbstractServiceProvider* provider = locator.GetService(row.type);
        // ASSERT and not EXPECT, because the next checks dereference the provider.
        ASSERT_NE(provider, nullptr) << row.type;
        EXPECT_EQ(provider->GetType(), row.type);
        EXPECT_EQ(provider->GetDescription(), String(row.description));
    }
    EXPECT_EQ(locator.GetSystemInformationService()->GetValue(String("x")).GetInt(), 0);
    EXPECT_TRUE(locator.GetSystemInformationService()->GetInformation().empty());

    VSyncFrameAdvanceService vsync;
    OtherFrameAdvance other;
    locator.RegisterService(3, &vsync);
    // Slot 3 was taken by vsync one line earlier, so this call leaves it unchanged. The built-in
    // default returned for type 3 above does not count as a registration.
    locator.RegisterService(3, &other);
    EXPECT_EQ(locator.GetFrameAdvanceService(), &vsync);
    EXPECT_EQ(locator.GetService(3), &vsync);

    try {
        (void)locator.GetService(7);
        ADD_FAILURE() << "an unknown type must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    // The number given here decides the lookup: other was constructed with 3 but is found under 7.
    // The failed lookup of 7 just before does not block the slot.
    locator.RegisterService(7, &other);
    EXPECT_EQ(locator.GetService(7), &other);
}

TEST_F(ServicesTest, VSyncWaitsForTheReleasedFrame)
{
    VSyncFrameAdvanceService vsync;
    vsync.Start();
    // The renderer may release the frame before or after the main thread starts to wait. The wait
    // has to return in both cases, or the test would hang.
    std::thread renderer([&] { vsync.ProceedToNextFrame(); });
    EXPECT_GE(vsync.WaitForNextFrame(), 0);
    renderer.join();
}

// Highest priority first; a consuming filter ends the walk; one filter per priority.
TEST_F(ServicesTest, FiltersRunFromTheHighestPriority)
{
    std::vector<std::string> log;
    Object source;
    EventFilterService service;
    service.Initialize(&source);
    Recorder picking("picking", log, false);
    Recorder input("input", log, false);
    Recorder renderer("renderer", log, false);
    // This one would consume the event, so if it replaced or joined renderer at 1024, both the
    // result of Send and the log would change.
    Recorder duplicate("duplicate", log, true);
    // Registered as 512, 1024, 513, so the expected order can come only from the priorities and
    // not from the order of registration.
    service.RegisterEventFilter(&picking, 512);
    service.RegisterEventFilter(&renderer, 1024);
    service.RegisterEventFilter(&input, 513);
    service.RegisterEventFilter(&duplicate, 1024);
    EXPECT_FALSE(Send(&source));
    EXPECT_EQ(log, (std::vector<std::string>{"renderer", "input", "picking"}));

    Recorder consumer("consumer", log, true);
    // 600 lies between 1024 and 513: renderer runs, consumer ends the walk, and input and picking
    // are not reached.
    service.RegisterEventFilter(&consumer, 600);
    log.clear();
    EXPECT_TRUE(Send(&source));
    EXPECT_EQ(log, (std::vector<std::string>{"renderer", "consumer"}));

    service.UnregisterEventFilter(&consumer);
    // Three filters are still registered at this point; detaching the service from the source is
    // enough to keep events from them.
    service.ShutDown(&source);
    log.clear();
    EXPECT_FALSE(Send(&source));
    EXPECT_TRUE(log.empty());
}

// A filter that unregisters others mid-walk: the walk goes on by index over the current list.
TEST_F(ServicesTest, FilterUnregisteringOthersDuringTheWalk)
{
    std::vector<std::string> log;
    Object source;
    EventFilterService service;
    service.Initialize(&source);
    Recorder low("low", log, false);
    Recorder middle("middle", log, false);
    Recorder top("top", log, false);
    service.RegisterEventFilter(&low, 1);
    service.RegisterEventFilter(&middle, 2);
    service.RegisterEventFilter(&top, 3);
    // The walk starts at the last of three entries. After this callback the list is empty, so the
    // next index down, 1, lies past its end and must be skipped, not read.
    top.m_onFilter = [&] {
        service.UnregisterEventFilter(&top);
        service.UnregisterEventFilter(&middle);
        service.UnregisterEventFilter(&low);
    };
    EXPECT_FALSE(Send(&source));
    EXPECT_EQ(log, (std::vector<std::string>{"top"}));

    // A filter removing only itself: the next index down is still the next filter.
    log.clear();
    // top stays unregistered, so the list is low at index 0 and middle at index 1. Once middle
    // removes itself, index 0 is still low.
    service.RegisterEventFilter(&low, 1);
    service.RegisterEventFilter(&middle, 2);
    middle.m_onFilter = [&] { service.UnregisterEventFilter(&middle); };
    EXPECT_FALSE(Send(&source));
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "low"}));
}

// Initialize twice, then an event on the first source: the old listener is no longer listed.
TEST_F(ServicesTest, InitializeAgainDetachesTheOldListener)
{
    std::vector<std::string> log;
    Object first;
    Object second;
    Recorder filter("filter", log, false);
    {
        EventFilterService service;
        // Registered before there is any source: the filter belongs to the service, so it also
        // stays in place when the source changes from first to second.
        service.RegisterEventFilter(&filter, 5);
        service.Initialize(&first);
        service.Initialize(&second);
        EXPECT_FALSE(Send(&first));
        EXPECT_TRUE(log.empty());
        EXPECT_FALSE(Send(&second));
        EXPECT_EQ(log, (std::vector<std::string>{"filter"}));
    }
    // The service is gone: neither source may reach its listener.
    log.clear();
    EXPECT_FALSE(Send(&first));
    EXPECT_FALSE(Send(&second));
    EXPECT_TRUE(log.empty());
}

// The engine's thread registers and unregisters filters while the source's thread filters events.
TEST_F(ServicesTest, FiltersChangeOnOneThreadWhileAnotherFilters)
{
    Object source;
    EventFilterService service;
    service.Initialize(&source);
    CountingFilter steady;
    // Priority 0 is below the 1 to 8 used by the engine thread, so steady comes last in a walk.
    service.RegisterEventFilter(&steady, 0);
    std::vector<std::unique_ptr<CountingFilter>> coming(8);
    for (auto& filter : coming)
        filter = std::make_unique<CountingFilter>();

    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (int round = 0; round < 500; ++round) {
            // Each filter gets its own priority, 1 to 8, since a second one at the same priority
            // would be ignored.
            for (std::size_t i = 0; i < coming.size(); ++i)
                service.RegisterEventFilter(coming[i].get(), int(i) + 1);
            for (auto& filter : coming)
                service.UnregisterEventFilter(filter.get());
        }
        done = true;
    });
    int sends = 0;
    while (!done) {
        EXPECT_FALSE(Send(&source));
        ++sends;
    }
    engine.join();
    // A walk may end early when the list shrinks under it; the lowest filter sees the rest.
    EXPECT_GT(steady.m_calls.load(), 0);
    EXPECT_LE(steady.m_calls.load(), sends);
    // After the join the list holds steady alone and nothing changes it, so one more event must
    // add exactly one call.
    const int before = steady.m_calls.load();
    EXPECT_FALSE(Send(&source));
    EXPECT_EQ(steady.m_calls.load(), before + 1);
    // A filter may run at most once per event. The extra Send above is not counted in sends, but
    // these filters were already unregistered then.
    for (const auto& filter : coming)
        EXPECT_LE(filter->m_calls.load(), sends);
}
