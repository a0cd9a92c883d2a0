// The input handler's queue, the mouse filter and the setter that puts the service's listener on
// the event source: which events are queued, what registering does to the queue, one attach per
// source, the attach on the source's own thread, and the GUI thread sending while the engine
// takes the queue (the thread sanitizer build watches the last two).

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/thread/lyr_thread.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace LYR;

namespace {

// Counts what the service hands it; lets everything pass.
class CountingFilter : public Object
{
public:
    bool OnEventFilter(Object*, ProcessEvent*) override
    {
        ++m_seen;
        return false;
    }
    std::atomic<int> m_seen{0};
};

// Counts the events that reach it after the filters.
class CountingSource : public Object
{
public:
    bool OnEvent(ProcessEvent* event) override
    {
        ++m_received;
        return Object::OnEvent(event);
    }
    std::atomic<int> m_received{0};
};

MouseEvent MakeMouse(int type, int x = 0, int y = 0, unsigned flags = 0)
{
    MouseEvent event(static_cast<ProcessEvent::EventType>(type));
    event.SetWindowPos(IntPoint(x, y));
    event.SetFlags(flags);
    return event;
}

bool PumpUntil(EventLoop& loop, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loop.ProcessEvents(EventLoop::AllEvents);
        Thread::msleep(1);
    }
    return true;
}

class InputHandlerTest : public ::testing::Test
{
protected:
    Application m_application;
    EventLoop m_loop;
    EventFilterService m_service;
    CountingSource m_source;
    CountingFilter m_lowFilter; // below the mouse filter
    std::unique_ptr<InputHandler> m_handler = std::make_unique<InputHandler>();

    EventSourceSetterHelper& Setter() { return *m_handler->GetEventSourceSetter(); }

    void Send(ProcessEvent& event) { BaseApplication::OnProcessSendEvent(&m_source, &event); }
};

} // namespace

TEST_F(InputHandlerTest, OnlyButtonsLeftDoubleClicksAndMovesAreQueuedAndEveryEventPasses)
{
    m_service.RegisterEventFilter(&m_lowFilter, 100);
    Setter().SetEventFilterService(&m_service);
    Setter().SetEventSource(&m_source);
    ASSERT_EQ(Setter().GetAttachedSource(), &m_source) << "same thread: attached at once";

    struct Row {
        int type;
        bool queued;
    };
    const Row rows[] = {{1, true}, {2, true}, {3, true},  {4, true},  {5, true},   {6, false},
                        {7, true}, {8, true}, {9, false}, {10, true}, {11, false}, {12, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        MouseEvent event = MakeMouse(row.type, row.type, 2 * row.type, 0x10);
        const int before = m_source.m_received;
        Send(event);
        EXPECT_EQ(m_source.m_received, before + 1) << "the source still gets it";
        const std::vector<MouseEvent> queued = m_handler->TakeMouseEvents();
        ASSERT_EQ(queued.size(), row.queued ? 1u : 0u);
        if (row.queued) {
            EXPECT_EQ(queued[0].GetType(), row.type);
            EXPECT_EQ(queued[0].GetWindowPos().GetX(), row.type);
            EXPECT_EQ(queued[0].GetWindowPos().GetY(), 2 * row.type);
            EXPECT_EQ(queued[0].GetFlags(), 0x10u);
        }
    }
    WheelEvent wheel;
    ProcessEvent custom(static_cast<ProcessEvent::EventType>(ProcessEvent::User + 3));
    // A mouse type on an event of another class has nothing to copy.
    ProcessEvent oddPress(ProcessEvent::LeftButtonPress);
    for (ProcessEvent* event : {static_cast<ProcessEvent*>(&wheel), &custom, &oddPress})
        Send(*event);
    EXPECT_TRUE(m_handler->TakeMouseEvents().empty());
    EXPECT_TRUE(m_handler->TakeWheelEvents().empty());
    EXPECT_EQ(m_lowFilter.m_seen, 15) << "the mouse filter consumes nothing";
}

TEST_F(InputHandlerTest, APressMoveAndReleaseComeOutInOrderAndRegisteringAgainDropsTheQueue)
{
    Setter().SetEventFilterService(&m_service);
    Setter().SetEventSource(&m_source);
    for (int type : {1, 10, 2}) {
        MouseEvent event = MakeMouse(type);
        Send(event);
    }
    std::vector<MouseEvent> queued = m_handler->TakeMouseEvents();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].GetType(), 1);
    EXPECT_EQ(queued[1].GetType(), 10);
    EXPECT_EQ(queued[2].GetType(), 2);
    EXPECT_TRUE(m_handler->TakeMouseEvents().empty());

    MouseEvent move = MakeMouse(10);
    Send(move);
    m_handler->RegisterMouseEventFilter(&m_service);
    EXPECT_TRUE(m_handler->TakeMouseEvents().empty()) << "registering drops what was queued";
    Send(move);
    EXPECT_EQ(m_handler->TakeMouseEvents().size(), 1u) << "still one registration";
}

TEST_F(InputHandlerTest, OneSourceTwiceAttachesOnceAndAnUnsetSourceAttachesAgain)
{
    m_service.RegisterEventFilter(&m_lowFilter, 100);
    // No service yet: nothing changes, and the next offer tries again.
    Setter().SetEventSource(&m_source);
    EXPECT_EQ(Setter().GetCurrentEventSource(), nullptr);
    Setter().SetEventFilterService(&m_service);
    Setter().SetEventSource(&m_source);
    MouseEvent move = MakeMouse(10);
    Send(move);
    (void)m_handler->TakeMouseEvents();

    // The same source again: no new listener (the queue would be dropped by a registration).
    Send(move);
    Setter().SetEventSource(&m_source);
    EXPECT_EQ(m_handler->TakeMouseEvents().size(), 1u);
    Send(move);
    EXPECT_EQ(m_lowFilter.m_seen, 3) << "one listener: each event filtered once";
    (void)m_handler->TakeMouseEvents();

    Setter().UnsetEventSource(&m_source);
    EXPECT_EQ(Setter().GetAttachedSource(), nullptr);
    Send(move);
    EXPECT_EQ(m_lowFilter.m_seen, 3) << "no listener after unset";
    EXPECT_TRUE(m_handler->TakeMouseEvents().empty());

    Setter().SetEventSource(&m_source);
    EXPECT_EQ(Setter().GetAttachedSource(), &m_source) << "the same source attaches again";
    Send(move);
    EXPECT_EQ(m_lowFilter.m_seen, 4);
    EXPECT_EQ(m_handler->TakeMouseEvents().size(), 1u);

    // Null through the helper takes the listener off.
    Setter().SetEventSourceHelper(nullptr);
    Send(move);
    EXPECT_EQ(m_lowFilter.m_seen, 4);
    Setter().SetEventSource(nullptr);
    EXPECT_EQ(Setter().GetCurrentEventSource(), nullptr);
}

namespace {

// A GUI thread of its own: sends mouse moves to its source and runs its posted events until
// told to stop.
class SendingThread : public Thread
{
public:
    void run() override
    {
        EventLoop loop;
        m_source = std::make_unique<CountingSource>();
        m_ready = true;
        while (!m_stop) {
            MouseEvent move = MakeMouse(10, 1, 1, 0x10);
            BaseApplication::OnProcessSendEvent(m_source.get(), &move);
            ++m_sent;
            loop.ProcessEvents(EventLoop::AllEvents);
        }
        // The listener leaves on this thread before the source goes.
        if (m_beforeEnd)
            m_beforeEnd();
        loop.ProcessEvents(EventLoop::AllEvents);
        m_source.reset();
    }

    std::unique_ptr<CountingSource> m_source;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::function<void()> m_beforeEnd;
};

} // namespace

TEST_F(InputHandlerTest, ASourceOnAnotherThreadGetsTheListenerThereWhileTheEngineTakesTheQueue)
{
    SendingThread gui;
    gui.m_beforeEnd = [&] { Setter().UnsetEventSource(gui.m_source.get()); };
    gui.start();
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return gui.m_ready.load(); }));
    Setter().SetEventFilterService(&m_service);
    // Posted to the source's thread, which is sending events all along.
    Setter().SetEventSource(gui.m_source.get());
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return Setter().GetAttachedSource() == gui.m_source.get(); }));

    std::size_t taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken < 200 && std::chrono::steady_clock::now() < deadline) {
        for (const MouseEvent& event : m_handler->TakeMouseEvents()) {
            EXPECT_EQ(event.GetType(), 10);
            ++taken;
        }
    }
    gui.m_stop = true;
    ASSERT_TRUE(gui.wait(10000));
    EXPECT_GE(taken, 200u);
    EXPECT_EQ(Setter().GetAttachedSource(), nullptr);
}

namespace {

// Owns a source on a thread that never runs its posted events.
class IdleThread : public Thread
{
public:
    void run() override
    {
        m_source = std::make_unique<CountingSource>();
        m_ready = true;
        while (!m_stop)
            Thread::msleep(1);
        m_source.reset();
    }

    std::unique_ptr<CountingSource> m_source;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
};

} // namespace

// The attach and detach posted to a thread that ends before it runs them go with that
// thread's queue; the address sanitizer build sees anything they leave.
TEST_F(InputHandlerTest, CallsPostedToASourceThreadThatEndsFirstLeaveNothingBehind)
{
    auto idle = std::make_unique<IdleThread>();
    idle->start();
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return idle->m_ready.load(); }));
    Setter().SetEventFilterService(&m_service);
    Setter().SetEventSource(idle->m_source.get());
    Setter().UnsetEventSource(idle->m_source.get());
    EXPECT_EQ(Setter().GetAttachedSource(), nullptr);

    idle->m_stop = true;
    ASSERT_TRUE(idle->wait(10000));
    idle.reset();
    EXPECT_EQ(Setter().GetAttachedSource(), nullptr);
}
