// The window-system record queue: what each handler queues, the dispatcher woken from another
// thread, and the records of a deleted window dropped. Sending and flushing: each record turned
// into its window's events, user input held back on request, flush requests from other threads,
// the dispatcher's pass draining the queue after the posted events.

#include "viewer/lyr_windowsysteminterface.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/lyr_global_p.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_window_p.h"
#include "window_test_support.h"

#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using LYR::IntPoint;
using LYR::Region;
using LYR::Window;
using LYR::WindowSystemInterface;
using P = LYR::WindowSystemInterfacePrivate;
using lyr_window_test::WtRect;

class WindowSystemInterfaceTest : public testing::Test, protected lyr_window_test::WindowFixtureBase
{
protected:
    // The base fixture has already built the application here, so whatever that or an earlier test
    // queued is discarded before the test counts records. The destructor does the same while the
    // application still exists.
    WindowSystemInterfaceTest() { (void)P::TakeRecords(); }
    ~WindowSystemInterfaceTest() override { (void)P::TakeRecords(); }
};

TEST_F(WindowSystemInterfaceTest, EachHandlerQueuesItsRecord)
{
    Window window;
    window.Create();
    WindowSystemInterface::HandleGeometryChange(&window, WtRect(1, 2, 3, 4));
    // Activation may carry a null window and is still queued, unlike the null close below; its
    // record is the one without a target.
    EXPECT_TRUE(WindowSystemInterface::HandleActivatedWindow(nullptr, 7));
    WindowSystemInterface::HandleWindowStateChanged(&window, 2);
    EXPECT_TRUE(WindowSystemInterface::HandleExposeEvent(&window, Region(0, 0, 10, 10)));
    WindowSystemInterface::HandleWindowScreenChanged(&window, nullptr);
    WindowSystemInterface::HandleCloseEvent(nullptr); // nothing
    WindowSystemInterface::HandleCloseEvent(&window);
    WindowSystemInterface::HandleMouseEvent(&window, IntPoint(3, 4), IntPoint(13, 14), 1, 0x2000000, 0);

    const P::Records records = P::TakeRecords();
    std::vector<int> types;
    for (const auto& r : records)
        types.push_back(r->m_type);
    // Eight calls give seven records, in call order, because the close for a null window queues
    // nothing.
    EXPECT_EQ(types, (std::vector<int>{2, 5, 6, 18, 33, 257, 263}));
    for (const auto& r : records) {
        EXPECT_TRUE(r->m_accepted);
        // The type number alone separates user input: 257 and 263 are at or above 0x100 (256),
        // while 2 to 33 are below. Close therefore counts as user input.
        EXPECT_EQ(r->IsUserInput(), r->m_type >= 0x100);
        EXPECT_EQ(P::GetTarget(*r), r->m_type == 5 ? nullptr : &window);
    }
    const auto& geometry = static_cast<const P::GeometryChangeEvent&>(*records[0]);
    EXPECT_EQ(geometry.m_newGeometry, WtRect(1, 2, 3, 4));
    // The call gave no old geometry, so the record holds a default rectangle; the comparison with
    // the stored geometry happens only when the record is sent.
    EXPECT_EQ(geometry.m_oldGeometry, LYR::IntRect());
    EXPECT_EQ(static_cast<const P::ActivatedWindowEvent&>(*records[1]).m_reason, 7);
    EXPECT_EQ(static_cast<const P::WindowStateChangedEvent&>(*records[2]).m_newState, 2);
    const auto& expose = static_cast<const P::ExposeEvent&>(*records[3]);
    EXPECT_FALSE(expose.m_isExposed); // a hidden window's platform half is not exposed
    EXPECT_EQ(expose.m_region.GetBoundingRect(), WtRect(0, 0, 10, 10));
    const auto& mouse = static_cast<const P::MouseEvent&>(*records[6]);
    EXPECT_EQ(mouse.m_local, IntPoint(3, 4));
    EXPECT_EQ(mouse.m_global, IntPoint(13, 14));
    EXPECT_EQ(mouse.m_buttons, 1);
    EXPECT_EQ(mouse.m_modifiers, 0x2000000);
    EXPECT_EQ(mouse.m_source, 0);
    EXPECT_GE(mouse.m_timestamp, 0);
}

TEST_F(WindowSystemInterfaceTest, ARecordFromAnotherThreadWakesTheApplicationThread)
{
    Window window;
    // A condition that never holds makes this a plain 20 ms run. Together with the drain below it
    // clears messages left from start-up, so that a message found later must come from the
    // worker's record.
    PumpUntil([] { return false; }, 20);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    std::thread worker([&] { WindowSystemInterface::HandleCloseEvent(&window); });
    // Joining first ensures the worker's call has finished before the message queue is inspected.
    worker.join();
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)); // the dispatcher's wake-up
    // Peeking without removing runs no dispatcher pass, so the record is still waiting.
    EXPECT_EQ(P::GetQueuedCount(), 1u);
}

TEST_F(WindowSystemInterfaceTest, TheRecordsOfADeletedWindowAreDropped)
{
    auto* gone = new Window;
    Window stays;
    WindowSystemInterface::HandleCloseEvent(gone);
    WindowSystemInterface::HandleCloseEvent(&stays);
    // The deleted window's records lie on both sides of the surviving one, so the removal has to
    // search the whole queue and not just its front.
    WindowSystemInterface::HandleMouseEvent(gone, IntPoint(), IntPoint(), 0, 0, 0);
    delete gone;
    const P::Records records = P::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(P::GetTarget(*records[0]), &stays);
}

// ---------------------------------------------------------------------------------------
// Sending and flushing

std::string WsSize(const LYR::Size& size)
{
    return std::to_string(size.GetWidth()) + "x" + std::to_string(size.GetHeight());
}

// One line per event a window gets: what it is and what it carries.
std::string WsDescribe(const LYR::ProcessEvent& event)
{
    using E = LYR::ProcessEvent;
    // The cast is valid only for mouse events, so only the mouse cases below may call this. The
    // result reads like "left-press 5,5 f16": window position, then flags.
    const auto mouse = [&event](const char* name) {
        const auto& m = static_cast<const LYR::MouseEvent&>(event);
        return std::string(name) + " " + std::to_string(m.GetWindowPos().GetX()) + "," +
               std::to_string(m.GetWindowPos().GetY()) + " f" + std::to_string(m.GetFlags());
    };
    switch (event.GetType()) {
    case E::None:
        return mouse("other-button");
    case E::LeftButtonPress:
        return mouse("left-press");
    case E::LeftButtonRelease:
        return mouse("left-release");
    case E::RightButtonPress:
        return mouse("right-press");
    case E::RightButtonRelease:
        return mouse("right-release");
    case E::MiddleButtonPress:
        return mouse("middle-press");
    case E::MiddleButtonRelease:
        return mouse("middle-release");
    case E::MouseMove:
        return mouse("move");
    case E::NonClientMouseMove:
        return mouse("nc-move");
    case E::Resize: {
        const auto& r = static_cast<const LYR::ResizeEvent&>(event);
        return "resize " + WsSize(r.GetSize()) + "<-" + WsSize(r.GetOldSize());
    }
    case E::Expose: {
        const LYR::IntRect b = static_cast<const LYR::ExposeEvent&>(event).GetRegion().GetBoundingRect();
        return "expose " + std::to_string(b.GetLeft()) + "," + std::to_string(b.GetTop()) + "," +
               std::to_string(b.GetRight()) + "," + std::to_string(b.GetBottom());
    }
    case E::WindowStateModified:
        return "state-was " +
               std::to_string(static_cast<const LYR::WindowStateModifiedEvent&>(event).GetOldState());
    case E::Close:
        return "close";
    default:
        // Types without a case of their own still leave a line, so an unexpected event makes a log
        // comparison fail instead of passing unnoticed. A posted User event shows as "event 500".
        return "event " + std::to_string(event.GetType());
    }
}

// Logs every event into a log that outlives it; deletes itself on `m_deleteOn`.
class WsLogWindow : public Window
{
public:
    explicit WsLogWindow(std::vector<std::string>* log) : m_log(log) {}
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        // The window's own surface events are no window-system records.
        if (event->GetType() != LYR::ProcessEvent::PlatformRenderingArea)
            m_log->push_back(WsDescribe(*event));
        if (event->GetType() == m_deleteOn) {
            // The event is logged before this point, and no member may be touched after it.
            // Returning at once also keeps the base handler from running on a deleted object.
            delete this;
            return true;
        }
        return Window::OnEvent(event);
    }
    // The value set here is what FlushWindowSystemEvents later reports for a move, so tests choose
    // the answer through m_acceptMoves.
    void OnMouseMoveEvent(LYR::MouseEvent* event) override { event->SetApplied(m_acceptMoves); }

    std::vector<std::string>* m_log;
    // Negative means the window never deletes itself; the table test relies on that sign to know
    // whether it still has a window to delete.
    int m_deleteOn = -1;
    bool m_acceptMoves = false;
};

// What reaches Bugcheck::debugger while it lives.
class WsDiagnostics
{
public:
    // The hook takes a plain function with no object, so messages go to static storage shared by
    // all instances. Keep only one alive at a time: destroying one unhooks the capture and clears
    // the messages.
    WsDiagnostics() { LYR::detail::lyr_SetDebuggerCapture(&Capture); }
    ~WsDiagnostics()
    {
        LYR::detail::lyr_SetDebuggerCapture(nullptr);
        std::lock_guard<std::mutex> lock(Mutex());
        Seen().clear();
    }
    static std::vector<std::string> Messages()
    {
        // The list is copied under the lock, so the caller can read its copy while another thread
        // reports.
        std::lock_guard<std::mutex> lock(Mutex());
        return Seen();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    static void Capture(const char* message, const char*, int)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // A null message becomes an empty string, since building a std::string from a null pointer
        // is undefined.
        Seen().emplace_back(message ? message : "");
    }
};

constexpr int kWsShift = 0x2000000;
constexpr int kWsControl = 0x4000000;

// Two screens side by side; windows start on the first, 100 x 50 at (10, 10), created and
// with the cursor state forgotten.
class WindowSystemSendTest : public WindowSystemInterfaceTest
{
public: // the table's rows reach the screens and the integration
    using WindowFixtureBase::m_integration;

    WindowSystemSendTest()
    {
        m_first = new lyr_window_test::LayoutScreen(WtRect(0, 0, 1600, 1200));
        m_second = new lyr_window_test::LayoutScreen(WtRect(1600, 0, 3200, 1200));
        // Each list names both screens, so they can be filled only once both exist, and they are
        // set before the integration hears of either screen.
        m_first->m_siblings = {m_first, m_second};
        m_second->m_siblings = {m_first, m_second};
        m_integration.ScreenAdded(m_first, true);
        m_integration.ScreenAdded(m_second, false);
        // The last cursor position and buttons are static and outlive a test; left over, they
        // would decide whether the next record counts as a move or a press.
        LYR::WinApplicationPrivate::m_mouseState = {};
    }

    // The caller owns the window, unless m_deleteOn makes it delete itself. Creating it leaves a
    // resize pending, which shows up as an extra "resize 100x50<-100x50" line in rows that do not
    // clear it.
    WsLogWindow* NewWindow(std::vector<std::string>* log)
    {
        auto* window = new WsLogWindow(log);
        window->SetGeometry(10, 10, 100, 50);
        window->Create();
        return window;
    }
    static void Mouse(Window* window, int x, int y, int buttons, int modifiers = 0)
    {
        // Takes a screen position and derives the window position from the fixed origin (10, 10):
        // 15,15 arrives as 5,5. A window placed elsewhere would get wrong local coordinates.
        WindowSystemInterface::HandleMouseEvent(window, IntPoint(x - 10, y - 10), IntPoint(x, y), buttons,
                                                modifiers, 0);
    }
    // Puts a hand-made record in the queue, for cases the handlers are not used for here: an
    // expose with a chosen exposed state, a non-client move, an unknown type.
    static void Queue(std::unique_ptr<P::WindowSystemEvent> record)
    {
        P::HandleWindowSystemEvent(std::move(record));
    }

    lyr_window_test::LayoutScreen* m_first = nullptr;
    lyr_window_test::LayoutScreen* m_second = nullptr;
};

// Each row queues records on a fresh window, sends once with the row's flags, then compares the
// log and the number of records left. Records are only queued by the row's function; delivery
// happens in the loop at the end.
TEST_F(WindowSystemSendTest, EachRecordBecomesItsWindowsEvents)
{
    using R = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(WindowSystemSendTest&, WsLogWindow*)> queue;
        int flags;
        R events;
        std::size_t leftQueued;
        // Run after the send; not for a row whose window deletes itself.
        std::function<void(WindowSystemSendTest&, WsLogWindow*)> check;
    };
    // Drops the resize left pending by creation, so that a row sees only what its own records
    // cause.
    const auto notPending = [](WsLogWindow* w) { w->lyr_d().m_resizePending = false; };
    const Case cases[] = {
        {"moved only: no resize",
         [&](WindowSystemSendTest&, WsLogWindow* w) {
             notPending(w);
             // Both rectangles are 100 x 50 (120 - 20 by 80 - 30), so only the position differs.
             // The new geometry is stored without an event.
             WindowSystemInterface::HandleGeometryChange(w, WtRect(20, 30, 120, 80), WtRect(10, 10, 110, 60));
         },
         0,
         {},
         0,
         [](WindowSystemSendTest&, WsLogWindow* w) { EXPECT_EQ(w->lyr_d().m_geometry, WtRect(20, 30, 120, 80)); }},
        {"moved, no old geometry given: compared with the stored one",
         [&](WindowSystemSendTest&, WsLogWindow* w) {
             notPending(w);
             // The stored geometry is still 10,10,110,60, the same 100 x 50 size, so this too is
             // only a move.
             WindowSystemInterface::HandleGeometryChange(w, WtRect(40, 40, 140, 90));
         },
         0,
         {},
         0,
         nullptr},
        {"resized: new and old size",
         [&](WindowSystemSendTest&, WsLogWindow* w) {
             notPending(w);
             WindowSystemInterface::HandleGeometryChange(w, WtRect(10, 10, 310, 210), WtRect(10, 10, 110, 60));
             // No old geometry is given, so the old size comes from what the previous record
             // stored: 300x200. The new width is 320 - 10 = 310.
             WindowSystemInterface::HandleGeometryChange(w, WtRect(10, 10, 320, 210));
         },
         0,
         {"resize 300x200<-100x50", "resize 310x200<-300x200"},
         0,
         nullptr},
        {"a pending resize goes out with a move",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             WindowSystemInterface::HandleGeometryChange(w, WtRect(20, 20, 120, 70), WtRect(10, 10, 110, 60));
             // The first move already used up the pending resize, so this one delivers nothing.
             WindowSystemInterface::HandleGeometryChange(w, WtRect(30, 20, 130, 70), WtRect(20, 20, 120, 70));
         },
         0,
         {"resize 100x50<-100x50"},
         0,
         [](WindowSystemSendTest&, WsLogWindow* w) { EXPECT_FALSE(w->lyr_d().m_resizePending); }},
        {"first expose after a pending resize",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // The pending resize goes out ahead of the first expose, and only once. Region takes
             // a position and a size, so Region(1, 1, 5, 5) is logged with edges 1,1,6,6.
             Queue(std::make_unique<P::ExposeEvent>(w, true, Region(0, 0, 5, 5)));
             Queue(std::make_unique<P::ExposeEvent>(w, true, Region(1, 1, 5, 5)));
         },
         0,
         {"resize 100x50<-100x50", "expose 0,0,5,5", "expose 1,1,6,6"},
         0,
         [](WindowSystemSendTest&, WsLogWindow* w) {
             EXPECT_TRUE(w->IsExposed());
             EXPECT_TRUE(w->lyr_d().m_receivedExpose);
         }},
        {"first expose without a pending resize; a hidden one unexposes",
         [&](WindowSystemSendTest&, WsLogWindow* w) {
             notPending(w);
             Queue(std::make_unique<P::ExposeEvent>(w, true, Region(0, 0, 5, 5)));
             // A record saying the window is hidden is still delivered as an expose event; only
             // the window's exposed state turns false.
             Queue(std::make_unique<P::ExposeEvent>(w, false, Region(2, 2, 3, 3)));
         },
         0,
         {"expose 0,0,5,5", "expose 2,2,5,5"},
         0,
         [](WindowSystemSendTest&, WsLogWindow* w) { EXPECT_FALSE(w->IsExposed()); }},
        {"window state: the previous state delivered, the new one stored",
         [](WindowSystemSendTest&, WsLogWindow* w) { WindowSystemInterface::HandleWindowStateChanged(w, 2); },
         0,
         {"state-was 0"},
         0,
         [](WindowSystemSendTest&, WsLogWindow* w) { EXPECT_EQ(w->GetWindowState(), LYR::WindowMaximized); }},
        {"close destroys the platform window",
         [](WindowSystemSendTest&, WsLogWindow* w) { WindowSystemInterface::HandleCloseEvent(w); },
         0,
         {"close"},
         0,
         [](WindowSystemSendTest&, WsLogWindow* w) { EXPECT_EQ(w->GetHandle(), nullptr); }},
        {"activation delivers nothing",
         [](WindowSystemSendTest&, WsLogWindow* w) { (void)WindowSystemInterface::HandleActivatedWindow(w, 7); },
         0,
         {},
         0,
         nullptr},
        {"0 -> 1 a left press, 1 -> 0 its release",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // Starting from a cleared cursor state, this record gives the move that puts the
             // cursor at 15,15. The next two keep that position, so only their button changes are
             // delivered. The flags show the buttons after the change: 16 on the press, 0 on the
             // release.
             Mouse(w, 15, 15, 0);
             Mouse(w, 15, 15, 1);
             Mouse(w, 15, 15, 0);
         },
         0,
         {"move 5,5 f0", "left-press 5,5 f16", "left-release 5,5 f0"},
         0,
         nullptr},
        {"right, middle and further buttons; no change, nothing",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             Mouse(w, 15, 15, 0);
             Mouse(w, 15, 15, 2);
             Mouse(w, 15, 15, 0);
             Mouse(w, 15, 15, 4);
             // Same position and same buttons as the record before, so no event: seven records
             // give six events.
             Mouse(w, 15, 15, 4);
             Mouse(w, 15, 15, 0);
             // A button beyond left, right and middle is delivered with type None and sets no
             // flag.
             Mouse(w, 15, 15, 8);
         },
         0,
         {"move 5,5 f0", "right-press 5,5 f64", "right-release 5,5 f0", "middle-press 5,5 f32",
          "middle-release 5,5 f0", "other-button 5,5 f0"},
         0,
         nullptr},
        {"a new position is a move, a non-client one 34",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             Queue(std::make_unique<P::MouseEvent>(w, 0, 0, IntPoint(1, 2), IntPoint(11, 12), 0, 0, true));
             // The screen position moves from 11,12 to 12,12, which makes this a move; the window
             // position is 12 - 10 = 2 on both axes.
             Mouse(w, 12, 12, 0);
         },
         0,
         {"nc-move 1,2 f0", "move 2,2 f0"},
         0,
         nullptr},
        {"Shift gives flag 4, Control nothing; a held button its bit",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             Mouse(w, 20, 20, 0, kWsShift | kWsControl);
             Mouse(w, 21, 20, 0, kWsControl);
             // Shift's 4 and the left button's 16 add up to flag 20.
             Mouse(w, 21, 20, 1, kWsShift);
         },
         0,
         {"move 10,10 f4", "move 11,10 f0", "left-press 11,10 f20"},
         0,
         nullptr},
        {"a record that moved and pressed: the move, then the press",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // One record yields two events. The move carries the buttons held before the record
             // (f0), and the press the buttons after it (f16). The next record mirrors this: the
             // move still has f16, the release f0.
             Mouse(w, 30, 30, 1);
             Mouse(w, 40, 30, 0);
             Mouse(w, 40, 30, 0);
         },
         0,
         {"move 20,20 f0", "left-press 20,20 f16", "move 30,20 f16", "left-release 30,20 f0"},
         0,
         nullptr},
        {"a record without window moves the cursor and delivers nothing",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // With no window there is nobody to tell, but the position is remembered. The next
             // record at 50,50 is therefore only a press, with no move before it.
             Mouse(nullptr, 50, 50, 0);
             Mouse(w, 50, 50, 1);
         },
         0,
         {"left-press 40,40 f16"},
         0,
         nullptr},
        {"flags 1 leave user input queued",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // Flags 1 pass over the two mouse records and the close, all user input, and deliver
             // the state change queued between them, so three records stay.
             Mouse(w, 15, 15, 0);
             WindowSystemInterface::HandleCloseEvent(w);
             WindowSystemInterface::HandleWindowStateChanged(w, 1);
             Mouse(w, 15, 15, 1);
         },
         1,
         {"state-was 0"},
         3,
         [](WindowSystemSendTest&, WsLogWindow* w) {
             EXPECT_TRUE(WindowSystemInterface::SendWindowSystemEvents(0));
             // The held-back records come out in the order they were queued, so holding input back
             // does not reorder it.
             EXPECT_EQ(*w->m_log, (R{"state-was 0", "move 5,5 f0", "close", "left-press 5,5 f16"}));
         }},
        {"a flush request from another thread runs a send with its flags",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             Mouse(w, 15, 15, 0);
             // The request is itself a queued record. The row's send skips the move because of its
             // own flags 1, then reaches the request, which runs a full send with flags 0 and
             // delivers it. If the flush waited for the application thread, this join would never
             // return.
             std::thread([] { (void)WindowSystemInterface::FlushWindowSystemEvents(0); }).join(); // no wait
         },
         1, // held back by this send, delivered by the requested one
         {"move 5,5 f0"},
         0,
         nullptr},
        {"a flush request with flags 1 leaves user input queued too",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             Mouse(w, 15, 15, 0);
             // The inner send uses the request's own flags, so the move stays. The request is used
             // up, leaving one record.
             std::thread([] { (void)WindowSystemInterface::FlushWindowSystemEvents(1); }).join();
         },
         1,
         {},
         1,
         nullptr},
        {"a screen change stores the screen",
         [](WindowSystemSendTest& t, WsLogWindow* w) {
             WindowSystemInterface::HandleWindowScreenChanged(w, t.m_second->screen());
         },
         0,
         {},
         0,
         [](WindowSystemSendTest& t, WsLogWindow* w) { EXPECT_EQ(w->GetScreen(), t.m_second->screen()); }},
        {"a screen removed before its change is processed is not stored",
         [](WindowSystemSendTest& t, WsLogWindow* w) {
             WindowSystemInterface::HandleWindowScreenChanged(w, t.m_second->screen());
             // The queued record still names this screen, so processing must notice that it is
             // gone; the window keeps the first screen. Clearing m_second tells the loop below to
             // build a new one for the rows that follow.
             t.m_integration.DestroyScreen(t.m_second);
             t.m_second = nullptr;
         },
         0,
         {},
         0,
         [](WindowSystemSendTest& t, WsLogWindow* w) { EXPECT_EQ(w->GetScreen(), t.m_first->screen()); }},
        {"a window deleted by its resize gets no expose",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // The pending resize precedes the expose and deletes the window halfway through that
             // record. The rest of the record must be abandoned, and the mouse record behind it is
             // dropped with the window.
             w->m_deleteOn = LYR::ProcessEvent::Resize;
             Queue(std::make_unique<P::ExposeEvent>(w, true, Region(0, 0, 5, 5)));
             Mouse(w, 15, 15, 0);
         },
         0,
         {"resize 100x50<-100x50"},
         0,
         nullptr},
        {"a window deleted by the move gets no press",
         [](WindowSystemSendTest&, WsLogWindow* w) {
             // The single record holds a move and a press, so the window is deleted between the
             // two events it would produce.
             w->m_deleteOn = LYR::ProcessEvent::MouseMove;
             Mouse(w, 30, 30, 1);
         },
         0,
         {"move 20,20 f0"},
         0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a row starting at the position where the previous row ended would lose its
        // first move.
        LYR::WinApplicationPrivate::m_mouseState = {};
        if (!m_second) {
            m_second = new lyr_window_test::LayoutScreen(WtRect(1600, 0, 3200, 1200));
            m_integration.ScreenAdded(m_second, false);
        }
        // The log is created apart from the window because it is read after the send, when a
        // self-deleting window no longer exists.
        auto log = std::make_unique<R>();
        WsLogWindow* window = NewWindow(log.get());
        c.queue(*this, window);
        // Has to be read before the send, which may delete the window.
        const bool deletes = window->m_deleteOn >= 0;
        (void)WindowSystemInterface::SendWindowSystemEvents(c.flags);
        EXPECT_EQ(*log, c.events);
        EXPECT_EQ(P::GetQueuedCount(), c.leftQueued);
        if (c.check && !deletes)
            c.check(*this, window);
        if (!deletes)
            delete window;
        (void)P::TakeRecords();
    }
}

TEST_F(WindowSystemSendTest, AnEmptyQueueOrAnotherThreadSendsNothing)
{
    EXPECT_FALSE(WindowSystemInterface::SendWindowSystemEvents(0));
    std::vector<std::string> log;
    std::unique_ptr<WsLogWindow> window(NewWindow(&log));
    WindowSystemInterface::HandleCloseEvent(window.get());
    // Starts as true so that the false checked below can only come from the worker's call.
    bool sent = true;
    std::thread([&] { sent = WindowSystemInterface::SendWindowSystemEvents(0); }).join();
    EXPECT_FALSE(sent);
    EXPECT_TRUE(log.empty());
    // The refused send left the record in place, and the application thread can still deliver it.
    EXPECT_EQ(P::GetQueuedCount(), 1u);
    EXPECT_TRUE(WindowSystemInterface::SendWindowSystemEvents(0));
    EXPECT_EQ(log, std::vector<std::string>{"close"});
}

TEST_F(WindowSystemSendTest, FlushAnswersWhetherTheLastRecordWasAccepted)
{
    std::vector<std::string> log;
    std::unique_ptr<WsLogWindow> window(NewWindow(&log));
    EXPECT_FALSE(WindowSystemInterface::FlushWindowSystemEvents(0)); // nothing queued

    window->m_acceptMoves = true;
    // The first flush is answered by this move being accepted, the second by the next move being
    // rejected. Each record needs a new position, because one that changes nothing delivers no
    // event.
    Mouse(window.get(), 15, 15, 0);
    EXPECT_TRUE(WindowSystemInterface::FlushWindowSystemEvents(0));
    window->m_acceptMoves = false;
    Mouse(window.get(), 16, 15, 0);
    EXPECT_FALSE(WindowSystemInterface::FlushWindowSystemEvents(0)); // the default handler rejects
    EXPECT_EQ(log, (std::vector<std::string>{"move 5,5 f0", "move 6,5 f0"}));

    // From another thread: the answer so far, the request left for the application thread.
    window->m_acceptMoves = true;
    Mouse(window.get(), 17, 15, 0);
    bool answer = true;
    std::thread([&] { answer = WindowSystemInterface::FlushWindowSystemEvents(0); }).join();
    // The worker does not wait for its record: it gets the answer of the last one processed, the
    // rejected move to 16,15.
    EXPECT_FALSE(answer);
    // The two are the move and the flush request queued behind it.
    EXPECT_EQ(P::GetQueuedCount(), 2u);
    EXPECT_TRUE(PumpUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(P::GetLastAccepted(), 1); // the flush request itself does not count

    // Without an application the records are dropped.
    Mouse(window.get(), 18, 15, 0);
    window.reset();
    // Deleting the window removed its own record, so a record without a window is needed to have
    // something queued when the application goes.
    Mouse(nullptr, 19, 15, 0);
    m_application.reset();
    EXPECT_FALSE(WindowSystemInterface::FlushWindowSystemEvents(0));
    EXPECT_EQ(P::GetQueuedCount(), 0u);
}

TEST_F(WindowSystemSendTest, AnUnknownRecordIsReportedAndTheRestDelivered)
{
    WsDiagnostics diagnostics;
    std::vector<std::string> log;
    std::unique_ptr<WsLogWindow> window(NewWindow(&log));
    // No window and a type the sender does not know. It is queued ahead of the close to show that
    // the failure does not stop the records behind it.
    Queue(std::make_unique<P::WindowSystemEvent>(77, 0));
    WindowSystemInterface::HandleCloseEvent(window.get());
    EXPECT_NO_THROW(EXPECT_TRUE(PumpUntil([&] { return !log.empty(); })));
    EXPECT_EQ(log, std::vector<std::string>{"close"});
    // The exact comparison also shows that the record is reported once and not tried again on
    // later passes.
    EXPECT_EQ(WsDiagnostics::Messages(), std::vector<std::string>{"Unknown user input event type:"});
}

TEST_F(WindowSystemSendTest, TheDispatcherPassDeliversPostedEventsThenRecords)
{
    std::vector<std::string> log;
    std::unique_ptr<WsLogWindow> window(NewWindow(&log));
    // A resize line would upset the count of two that ends the pump below.
    window->lyr_d().m_resizePending = false;
    WindowSystemInterface::HandleWindowStateChanged(window.get(), 2);
    // Posted after the state record was queued, yet logged first: the pass handles posted events
    // before it drains the records.
    LYR::BaseApplication::OnProcessPostEvent(window.get(), new LYR::ProcessEvent(LYR::ProcessEvent::User));
    EXPECT_TRUE(PumpUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"event 500", "state-was 0"}));
}

TEST_F(WindowSystemSendTest, APassWithoutUserInputLeavesItForTheNextPass)
{
    std::vector<std::string> log;
    std::unique_ptr<WsLogWindow> window(NewWindow(&log));
    window->lyr_d().m_resizePending = false;
    // The mouse record is first in the queue, so the restricted pass has to skip over it to reach
    // the state change.
    Mouse(window.get(), 15, 15, 0);
    WindowSystemInterface::HandleWindowStateChanged(window.get(), 2);
    LYR::EventLoop loop;
    loop.ProcessEvents(LYR::EventLoop::ExcludeUserInputEvents, 50);
    EXPECT_EQ(log, std::vector<std::string>{"state-was 0"});
    EXPECT_EQ(P::GetQueuedCount(), 1u);
    // Nothing new wakes the dispatcher: the next full pass takes what was held back.
    EXPECT_TRUE(loop.ProcessEvents(LYR::EventLoop::AllEvents));
    // The move arrives after the state change although it was queued before it; holding input back
    // shifts it behind other kinds of records.
    EXPECT_EQ(log, (std::vector<std::string>{"state-was 0", "move 5,5 f0"}));
}

// Counts the moves of each worker's records and checks that each worker's arrive in order.
class WsCountingWindow : public Window
{
public:
    void OnMouseMoveEvent(LYR::MouseEvent* event) override
    {
        const IntPoint p = event->GetScreenPos();
        // The producers put the sequence number in x and their index, 0 or 1, in y; another y
        // would run past the two-element array.
        int& last = m_last[p.GetY()];
        // Numbers start at 1 and the stored value at 0. After 41 only 42 is in order; a 43 counts
        // one fault, and checking goes on from 43, so a single gap is not counted repeatedly.
        if (p.GetX() != last + 1)
            ++m_outOfOrder;
        last = p.GetX();
        m_moves.fetch_add(1);
    }
    int m_last[2] = {0, 0};
    int m_outOfOrder = 0;
    std::atomic<int> m_moves{0};
};

TEST_F(WindowSystemSendTest, TwoWorkersQueueWhileTheApplicationThreadDrains)
{
    constexpr int kPerWorker = 2000;
    WsCountingWindow window;
    window.Create();
    std::atomic<bool> go{false};
    const auto produce = [&](int worker) {
        // Both workers spin here until the flag is set, so that neither finishes before the other
        // has started.
        while (!go.load())
            std::this_thread::yield();
        for (int i = 1; i <= kPerWorker; ++i) {
            // Neighbouring records always differ in position: one worker's differ in x, and the
            // two workers' differ in y. None is swallowed as unchanged, so the move count must
            // equal the record count.
            WindowSystemInterface::HandleMouseEvent(&window, IntPoint(i, worker), IntPoint(i, worker), 0, 0, 0);
            // Gives four flush requests per worker, at 500, 1000, 1500 and 2000, mixed into the
            // other records while the queue is being drained.
            if (i % 500 == 0)
                (void)WindowSystemInterface::FlushWindowSystemEvents(0);
        }
    };
    std::thread a(produce, 0);
    std::thread b(produce, 1);
    go.store(true);
    const bool drained = PumpUntil([&] { return window.m_moves.load() == 2 * kPerWorker; }, 20000);
    // Both threads are joined even if the pump timed out, since they use the window and the flag
    // on this stack.
    a.join();
    b.join();
    EXPECT_TRUE(drained);
    EXPECT_EQ(window.m_outOfOrder, 0);
    PumpUntil([] { return P::GetQueuedCount() == 0; }, 2000); // the last flush requests
    // Checked again after the queue has emptied: the remaining flush requests must not deliver a
    // move a second time.
    EXPECT_EQ(window.m_moves.load(), 2 * kPerWorker);
}

} // namespace
