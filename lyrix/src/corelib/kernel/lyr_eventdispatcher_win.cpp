/*
 * Runs a thread's event loop on the Windows message queue. wakeUp raises a serial number and posts
 * a message to a message-only window, whose procedure compares the serial with the last one served
 * and sends the thread's posted events. Depending on interval and type, a timer runs on posted
 * events, a Windows timer or a timer queue, and ends in a TimerEvent sent to its object. Timer
 * records and notifiers have no lock and belong to the dispatcher's thread, while wakeUp and
 * interrupt use atomics. closingDown releases timers and hook; the destructor destroys the window.
 */
#include "corelib/kernel/lyr_eventdispatcher_win.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventdispatcher_win_p.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/lyr_global.h"
#include "corelib/plugin/lyr_syslibrary.h"
#include "corelib/thread/lyr_mutexpool.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_base_application_p.h"

#include <w32/libloader.h>
#include <w32/synchapi.h>
#include <w32/thread.h>
#include <w32/timerqueue.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace LYR {

namespace {

// On when "timeSetEvent" was found in the system's winmm: fine timers use timer queues.
std::atomic<bool> g_fineTimers{false};
std::atomic<bool> g_winmmProbed{false};

LRESULT CALLBACK lyr_InternalWndProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
LRESULT CALLBACK lyr_GetMessageHook(int code, WPARAM wp, LPARAM lp);

// The process-wide window class, unregistered when the library is unloaded.
class InternalWindowClass
{
public:
    ~InternalWindowClass()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_registered)
            UnregisterClassW(m_name.c_str(), GetModuleHandleW(nullptr));
    }

    // The class name, or empty when the class cannot be registered.
    std::u16string Ensure()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_registered)
            return m_name;
        // The procedure's address, cut to 32 bits and written in decimal, ends the name, so that a
        // second copy of the library at another address does not normally meet a class bound to
        // this one: 0x10001000 gives the suffix 268439552. A failed registration leaves
        // m_registered false, and the next call tries again.
        const auto address = reinterpret_cast<std::uintptr_t>(&lyr_InternalWndProc);
        const std::string number = std::to_string(static_cast<std::uint32_t>(address));
        m_name = u"EventDispatcherWin32_Internal_Widget";
        m_name.append(number.begin(), number.end());
        WNDCLASSW wc{};
        wc.lpfnWndProc = &lyr_InternalWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = m_name.c_str();
        m_registered = RegisterClassW(&wc) != 0;
        return m_registered ? m_name : std::u16string();
    }

private:
    std::mutex m_lock;
    std::u16string m_name;
    bool m_registered = false;
};

InternalWindowClass g_windowClass;

bool lyr_IsUserInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_CLOSE;
}

EventDispatcherWin32* lyr_CurrentWin32Dispatcher()
{
    return dynamic_cast<EventDispatcherWin32*>(AbsEventDispatcher::instance());
}

// Runs on a thread-pool thread, so it changes no timer record and just posts; OnEvent then
// delivers the expiry on the dispatcher's thread. The record behind the parameter has to stay at
// its address until UnregisterTimer has waited for running callbacks.
void CALLBACK lyr_FastTimerCallback(PVOID parameter, BOOLEAN)
{
    auto* t = static_cast<WinTimerInfo*>(parameter);
    if (!t)
        return;
    BaseApplication::OnProcessPostEvent(t->m_dispatcher, new TimerEvent(t->m_timerId), 0);
}

LRESULT CALLBACK lyr_InternalWndProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    // Zero here would make CreateWindowExW fail.
    if (message == WM_NCCREATE)
        return 1;
    if (!AbsEventDispatcher::instance()) {
        if (message == WM_TIMER)
            KillTimer(hwnd, wp);
        return 0;
    }
    // Null before CreateInternalWindow stores the pointer and after the destructor clears it;
    // messages of creation and destruction then take the default path.
    auto* q = reinterpret_cast<EventDispatcherWin32*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (!q)
        return DefWindowProcW(hwnd, message, wp, lp);
    EventDispatcherWin32Private& d = q->lyr_d();
    if (message == detail::kSendPostedEventsMessage ||
        (message == WM_TIMER && d.m_sendPostedEventsWindowsTimerId != 0 &&
         wp == d.m_sendPostedEventsWindowsTimerId)) {
        if (message == detail::kSendPostedEventsMessage)
            d.m_wakeUpPosted.store(false); // before the serial is read: a later wake posts anew
        // With serial 7 and last 5, one send serves both wakes and last becomes 7; a timer or
        // message that follows without a new wake finds 7 equal to 7 and returns.
        const int serial = d.m_serialNumber.load();
        if (d.m_lastSerialNumber == serial)
            return 0;
        if (message == detail::kSendPostedEventsMessage && HIWORD(GetQueueStatus(0x417)) != 0) {
            // Input or a timer waits: the events go out with the send-posted-events timer,
            // after them, so that work that keeps posting (a zero timer) cannot starve them.
            if (d.m_sendPostedEventsWindowsTimerId == 0)
                d.m_sendPostedEventsWindowsTimerId = SetTimer(hwnd, detail::kSendPostedEventsTimerId, 0, nullptr);
            // When SetTimer fails the id stays 0, and the events are sent at once instead of being
            // left behind.
            if (d.m_sendPostedEventsWindowsTimerId != 0)
                return 0;
        }
        // Stored before sending: a wake from a handler raises the serial further and so gets a
        // round of its own.
        d.m_lastSerialNumber = serial;
        q->sendPostedEvents();
        return 0;
    }
    if (message == WM_TIMER) {
        d.SendTimerEvent(static_cast<int>(wp));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
}

// Sees messages as the thread takes them, also those fetched by a modal loop outside
// processEvents, and puts a send-posted message or timer on its way when the serial is ahead of
// the last one served.
LRESULT CALLBACK lyr_GetMessageHook(int code, WPARAM wp, LPARAM lp)
{
    EventDispatcherWin32* q = lyr_CurrentWin32Dispatcher();
    if (!q)
        return 0;
    EventDispatcherWin32Private& d = q->lyr_d();
    if (wp == PM_REMOVE) {
        const HWND hwnd = d.m_internalHwnd.load();
        const MSG* msg = reinterpret_cast<const MSG*>(lp);
        const int serial = d.m_serialNumber.load();
        if (HIWORD(GetQueueStatus(0x417)) == 0) {
            // No input or timer waits: a posted message is delivered next.
            if (d.m_sendPostedEventsWindowsTimerId != 0) {
                KillTimer(hwnd, d.m_sendPostedEventsWindowsTimerId);
                d.m_sendPostedEventsWindowsTimerId = 0;
            }
            if (serial != d.m_lastSerialNumber &&
                !(msg && msg->hwnd == hwnd && msg->message == detail::kSendPostedEventsMessage))
                PostMessageW(hwnd, detail::kSendPostedEventsMessage, 0, 0);
        } else if (d.m_sendPostedEventsWindowsTimerId == 0 && serial != d.m_lastSerialNumber) {
            // Input waits: a Windows timer comes after it, so posted events cannot starve it.
            d.m_sendPostedEventsWindowsTimerId = SetTimer(hwnd, detail::kSendPostedEventsTimerId, 0, nullptr);
        }
    }
    // Without an installed hook processEvents calls this function itself, and there is no chain to
    // continue.
    return d.m_getMessageHook ? CallNextHookEx(nullptr, code, wp, lp) : 0;
}

// Once per process, under the pool's mutex while the pool exists.
void lyr_ProbeWinmm()
{
    // The flag is tested again under the mutex, as two dispatchers may be constructed at once in
    // different threads. It is set after g_fineTimers, so whoever sees it set also sees the
    // result. It is set even when winmm does not load, and the timers then stay with SetTimer.
    if (g_winmmProbed.load())
        return;
    ThreadPrivate::WithMutexPool(
        [](MutexPool* pool, void*) {
            if (!pool)
                return; // left to a later construction
            MutexLocker locker(pool->get(&g_winmmProbed));
            if (g_winmmProbed.load())
                return;
            if (auto module = static_cast<HMODULE>(SysLibrary::Load(WString(String("winmm")), true))) {
                const bool found = GetProcAddress(module, "timeSetEvent") != nullptr;
                (void)GetProcAddress(module, "timeKillEvent");
                g_fineTimers.store(found);
            }
            g_winmmProbed.store(true);
        },
        nullptr);
}

} // namespace

namespace detail {

// Rounds to the nearest full second. For a type that is neither very coarse nor precise, 19999
// stays, 20400 becomes 20000 and 20500 becomes 21000.
int lyr_RoundedInterval(int interval, TimerType type)
{
    if (type == VeryCoarseTimer || (interval >= 20000 && type != PreciseTimer))
        return static_cast<int>((static_cast<unsigned>(interval) + 500u) / 1000u * 1000u);
    return interval;
}

// Expects the rounded interval. SetTimer is too coarse for short periods, with steps of about 10
// to 16 ms, so with fine timers on, 5 ms goes to a timer queue whatever the type, and 50 ms does
// so if the type is precise.
bool lyr_UsesTimerQueue(int interval, TimerType type)
{
    return interval != 0 && (interval < 20 || type == PreciseTimer) && g_fineTimers.load();
}

} // namespace detail

EventNotifierSource::~EventNotifierSource() = default;

// ---------------------------------------------------------------------------------------
// EventDispatcherWin32Private

EventDispatcherWin32Private::EventDispatcherWin32Private() = default;

EventDispatcherWin32Private::~EventDispatcherWin32Private() = default;

bool EventDispatcherWin32Private::IsOwnThread() const
{
    // The calling thread's Thread object carries the dispatcher's thread id; looking the id up in
    // the thread registry would find that same object, under a lock, on every timer call.
    const ThreadData* data = ThreadData::Current();
    return data && data->m_id == m_thread;
}

// Starts the native side of a record that is already in the map; its address goes to the callback,
// and map nodes do not move. Call it once for each record, as a second call would overwrite the
// queue handles. The internal window must exist.
void EventDispatcherWin32Private::RegisterTimer(WinTimerInfo* t)
{
    const HWND hwnd = m_internalHwnd.load();
    if (!hwnd)
        lyr_Assert("internalHwnd", __FILE__, __LINE__);
    t->m_interval = detail::lyr_RoundedInterval(t->m_interval, t->m_timerType);
    if (t->m_interval == 0) {
        BaseApplication::OnProcessPostEvent(m_pObject, new NullTimerEvent(t->m_timerId), 0);
        return;
    }
    if (detail::lyr_UsesTimerQueue(t->m_interval, t->m_timerType)) {
        t->m_timerQueue = CreateTimerQueue();
        if (!t->m_timerQueue)
            lyr_Assert("0", __FILE__, __LINE__);
        // Repeats every interval, like every other timer of the dispatcher.
        const DWORD interval = static_cast<DWORD>(t->m_interval);
        // If this fails the timer falls back to SetTimer below, with m_fastTimer null so that
        // UnregisterTimer picks KillTimer.
        if (CreateTimerQueueTimer(&t->m_fastTimer, t->m_timerQueue, &lyr_FastTimerCallback, t, interval, interval,
                                  WT_EXECUTEDEFAULT))
            return;
        t->m_fastTimer = nullptr;
        DeleteTimerQueue(t->m_timerQueue);
        t->m_timerQueue = nullptr;
    }
    // The timer id doubles as the Windows timer id, which WM_TIMER brings back in its wParam. It
    // shares the window's ids with kSendPostedEventsTimerId, so that value must stay out of the
    // range given to timers.
    if (SetTimer(hwnd, static_cast<UINT_PTR>(t->m_timerId), static_cast<UINT>(t->m_interval), nullptr) == 0)
        Bugcheck::debugger("EventDispatcherWin32::registerTimer: Failed to create a timer", __FILE__, __LINE__);
}

// Removes a record from the list and the map without moving it, so pointers to it hold while the
// returned node lives. The iterator must not be end(). Taking 2 from 1, 2, 3 links 1 and 3 to each
// other; taking 1 makes 2 the first.
EventDispatcherWin32Private::TimerMap::node_type EventDispatcherWin32Private::TakeTimer(TimerMap::iterator it)
{
    WinTimerInfo* t = &it->second;
    (t->m_prev ? t->m_prev->m_next : m_firstTimer) = t->m_next;
    (t->m_next ? t->m_next->m_prev : m_lastTimer) = t->m_prev;
    t->m_prev = t->m_next = nullptr;
    return m_timerDict.extract(it);
}

// Keeps the emptied map node for a later registerTimer, which then needs no new node. The reset
// drops the old links, object and handles.
void EventDispatcherWin32Private::RecycleTimer(TimerMap::node_type node) noexcept
{
    if (node.empty())
        return;
    node.mapped() = WinTimerInfo{};
    try {
        m_spareTimers.push_back(std::move(node));
    } catch (...) {
        // Not kept: the node is freed instead.
    }
}

// Undoes the way that RegisterTimer took, told by the zero interval or the fast-timer handle. The
// caller has taken the record out of the map and keeps its node alive until this returns.
void EventDispatcherWin32Private::UnregisterTimer(WinTimerInfo* t)
{
    if (t->m_interval == 0) {
        BaseApplicationPrivate::RemovePostedTimerEvent(m_pObject, t->m_timerId);
    } else if (t->m_fastTimer) {
        // Waits for a callback that runs now, so the record outlives it.
        const bool deleted = DeleteTimerQueueTimer(t->m_timerQueue, t->m_fastTimer, INVALID_HANDLE_VALUE) != FALSE;
        const bool queueDeleted = DeleteTimerQueue(t->m_timerQueue) != FALSE;
        // Has to follow the wait: a callback still running could otherwise post one more event
        // after the removal.
        BaseApplicationPrivate::RemovePostedTimerEvent(m_pObject, t->m_timerId);
        if (!deleted || !queueDeleted)
            lyr_Assert("0", __FILE__, __LINE__);
    } else if (const HWND hwnd = m_internalHwnd.load()) {
        // A WM_TIMER already in the queue survives this; SendTimerEvent drops it when it finds no
        // record under the id.
        KillTimer(hwnd, static_cast<UINT_PTR>(t->m_timerId));
    }
}

void EventDispatcherWin32Private::SendTimerEvent(int timerId)
{
    const auto it = m_timerDict.find(timerId);
    if (it == m_timerDict.end() || it->second.m_inTimerEvent)
        return; // gone, or its handler still runs further up: the expiry is dropped
    WinTimerInfo* t = &it->second;
    t->m_inTimerEvent = true;
    // The handler may unregister the timer and so free the record: look it up again.
    struct Clear {
        EventDispatcherWin32Private& d;
        int id;
        ~Clear()
        {
            const auto again = d.m_timerDict.find(id);
            if (again != d.m_timerDict.end())
                again->second.m_inTimerEvent = false;
        }
    } clear{*this, timerId};
    TimerEvent event(timerId);
    BaseApplication::OnProcessSendEvent(t->m_obj, &event);
}

// ---------------------------------------------------------------------------------------
// EventDispatcherWin32

EventDispatcherWin32::EventDispatcherWin32(Object* parent)
    : EventDispatcherWin32(*new EventDispatcherWin32Private, parent)
{
}

EventDispatcherWin32::EventDispatcherWin32(EventDispatcherWin32Private& d, Object* parent)
    : AbsEventDispatcher(d, parent)
{
    lyr_ProbeWinmm();
}

EventDispatcherWin32::~EventDispatcherWin32()
{
    EventDispatcherWin32Private& d = lyr_d();
    // An owner that skipped closingDown leaves no timer or hook behind to reach a freed
    // dispatcher.
    try {
        if (!d.m_timerDict.empty())
            closingDown();
    } catch (...) {
    }
    if (d.m_getMessageHook) {
        UnhookWindowsHookEx(d.m_getMessageHook);
        d.m_getMessageHook = nullptr;
    }
    // Taking the handle out first makes a later wakeUp post nothing. DestroyWindow works only on
    // the thread that created the window, so the dispatcher has to be destroyed there.
    if (const HWND hwnd = d.m_internalHwnd.exchange(nullptr)) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
        DestroyWindow(hwnd);
    }
}

// Called by the first processEvents on the dispatcher's thread, to which both window and hook
// belong. A failure leaves m_internalHwnd null, and the next processEvents tries again.
void EventDispatcherWin32::CreateInternalWindow()
{
    EventDispatcherWin32Private& d = lyr_d();
    if (d.m_internalHwnd.load())
        return;
    const std::u16string className = g_windowClass.Ensure();
    if (className.empty())
        return;
    const HWND hwnd = CreateWindowExW(0, className.c_str(), className.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        Bugcheck::debugger("CreateWindow() for EventDispatcherWin32 internal window failed", __FILE__, __LINE__);
        return;
    }
    SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    d.m_internalHwnd.store(hwnd);
    if (!d.m_getMessageHook)
        d.m_getMessageHook = SetWindowsHookExW(WH_GETMESSAGE, &lyr_GetMessageHook, nullptr, GetCurrentThreadId());
    // The timers registered before the window existed.
    for (WinTimerInfo* t = d.m_firstTimer; t; t = t->m_next)
        d.RegisterTimer(t);
}

bool EventDispatcherWin32::OnEvent(ProcessEvent* event)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (event->GetType() == ProcessEvent::NullTimer) {
        const int id = static_cast<TimerEvent*>(event)->GetTimerId();
        const auto it = d.m_timerDict.find(id);
        if (it != d.m_timerDict.end() && !it->second.m_inTimerEvent) {
            WinTimerInfo* t = &it->second;
            t->m_inTimerEvent = true;
            // The next event is posted after the handler is done, even if it throws, so other work
            // gets a turn between two expiries. A timer unregistered in the handler is not found
            // and ends here.
            struct Repost {
                EventDispatcherWin32Private& d;
                int id;
                ~Repost()
                {
                    const auto again = d.m_timerDict.find(id);
                    if (again == d.m_timerDict.end())
                        return;
                    again->second.m_inTimerEvent = false;
                    BaseApplication::OnProcessPostEvent(d.m_pObject, new NullTimerEvent(id), 0);
                }
            } repost{d, id};
            TimerEvent timerEvent(id);
            BaseApplication::OnProcessSendEvent(t->m_obj, &timerEvent);
        }
        return true;
    }
    if (event->GetType() == ProcessEvent::Timer) {
        d.SendTimerEvent(static_cast<TimerEvent*>(event)->GetTimerId());
        return Object::OnEvent(event);
    }
    return Object::OnEvent(event);
}

// Takes messages until the queue is empty or interrupt is called, then waits if asked to and
// nothing was done yet. Returns true when a message was dispatched or a notifier activated, but
// false after WM_QUIT in each case.
bool EventDispatcherWin32::processEvents(int flags)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (!d.m_internalHwnd.load()) {
        CreateInternalWindow();
        wakeUp(); // events posted before now
    }
    d.m_interrupt.store(false);
    bool processed = false;
    bool seenSendPosted = false;
    bool needSendPosted = false;
    const bool excludeInput = (flags & EventLoop::ExcludeUserInputEvents) != 0;
    std::vector<MSG> processedTimers;
    for (;;) {
        processedTimers.clear();
        processedTimers.reserve(256);
        while (!d.m_interrupt.load()) {
            MSG msg{};
            bool haveMessage = false;
            if (!excludeInput && !d.m_queuedUserInputEvents.empty()) {
                msg = d.m_queuedUserInputEvents.front();
                d.m_queuedUserInputEvents.pop_front();
                haveMessage = true;
            } else {
                haveMessage = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
                if (haveMessage && excludeInput && lyr_IsUserInputMessage(msg.message)) {
                    d.m_queuedUserInputEvents.push_back(msg);
                    continue;
                }
            }
            if (!haveMessage) {
                std::vector<HANDLE> handles;
                std::vector<Object*> notifiers;
                // Builds two parallel lists, since a notifier that is no EventNotifierSource is
                // skipped: from A, X, B with X skipped, result 1 means B. They are built anew each
                // time, so a handler may add or remove notifiers.
                for (Object* notifier : d.m_winEventNotifierList) {
                    if (auto* source = dynamic_cast<EventNotifierSource*>(notifier)) {
                        handles.push_back(static_cast<HANDLE>(source->GetWaitHandle()));
                        notifiers.push_back(notifier);
                    }
                }
                const DWORD count = static_cast<DWORD>(handles.size());
                const DWORD ret =
                    MsgWaitForMultipleObjectsEx(count, handles.data(), 0, QS_ALLINPUT, MWMO_ALERTABLE);
                // With 2 handles, 0 and 1 name a notifier, 2 means new input, and a larger value
                // such as WAIT_TIMEOUT (258) ends the pass.
                if (ret == WAIT_OBJECT_0 + count)
                    continue; // input arrived
                if (ret > WAIT_OBJECT_0 + count)
                    break; // nothing to do
                ProcessEvent activated(ProcessEvent::NotifierActivated);
                BaseApplication::OnProcessSendEvent(notifiers[ret - WAIT_OBJECT_0], &activated);
                processed = true;
                continue;
            }
            if (!d.m_getMessageHook)
                (void)lyr_GetMessageHook(0, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
            // One send-posted message is dispatched per call. A second is put off to the end, so
            // handlers that keep posting do not keep this loop running.
            if (msg.message == detail::kSendPostedEventsMessage && msg.hwnd == d.m_internalHwnd.load()) {
                if (seenSendPosted) {
                    needSendPosted = true;
                    continue;
                }
                seenSendPosted = true;
            } else if (msg.message == WM_TIMER) {
                // A timer fires once per pass: with a 10 ms timer whose handler takes 15 ms, the
                // next WM_TIMER is already due each time and the loop would not end.
                const bool repeated =
                    std::any_of(processedTimers.begin(), processedTimers.end(), [&](const MSG& m) {
                        return m.wParam == msg.wParam && m.hwnd == msg.hwnd && m.lParam == msg.lParam;
                    });
                if (repeated)
                    continue;
                processedTimers.push_back(msg);
            } else if (msg.message == WM_QUIT) {
                if (BaseApplication::GetInstance())
                    BaseApplication::OnQuit();
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            processed = true;
        }

        const bool wait = !processed && !d.m_interrupt.load() && (flags & EventLoop::WaitForMoreEvents) != 0;
        if (!wait)
            break;
        std::vector<HANDLE> handles;
        std::vector<Object*> notifiers;
        for (Object* notifier : d.m_winEventNotifierList) {
            if (auto* source = dynamic_cast<EventNotifierSource*>(notifier)) {
                handles.push_back(static_cast<HANDLE>(source->GetWaitHandle()));
                notifiers.push_back(notifier);
            }
        }
        const DWORD count = static_cast<DWORD>(handles.size());
        // MWMO_INPUTAVAILABLE makes the wait return for messages in the queue that an earlier peek
        // has seen; without it the thread could sleep on them. A result that names no notifier
        // just starts another pass.
        const DWORD ret = MsgWaitForMultipleObjectsEx(count, handles.data(), 0xFFFFFFFFu, QS_ALLINPUT,
                                                      MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        if (ret < WAIT_OBJECT_0 + count) {
            ProcessEvent activated(ProcessEvent::NotifierActivated);
            BaseApplication::OnProcessSendEvent(notifiers[ret - WAIT_OBJECT_0], &activated);
            processed = true;
        }
    }
    // Posted directly and not by wakeUp: m_wakeUpPosted may still be set from the message held
    // back, and wakeUp would then post nothing.
    if (needSendPosted)
        PostMessageW(d.m_internalHwnd.load(), detail::kSendPostedEventsMessage, 0, 0);
    return processed;
}

bool EventDispatcherWin32::hasPendingEvents()
{
    MSG msg{};
    return PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

// Works without a window too: the record waits in the list until CreateInternalWindow starts it.
// Map and list have no lock, hence the demand that object, dispatcher and caller share one thread.
bool EventDispatcherWin32::registerTimer(int timerId, int interval, TimerType type, Object* object)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (timerId < 1 || interval < 0 || !object) {
        Bugcheck::debugger("EventDispatcherWin32::registerTimer: invalid arguments", __FILE__, __LINE__);
        return false;
    }
    if (object->lyr_d().m_thread != d.m_thread || !d.IsOwnThread()) {
        Bugcheck::debugger("EventDispatcherWin32::registerTimer: timers cannot be started from another thread",
                           __FILE__, __LINE__);
        return false;
    }
    if (d.m_closingDown)
        return false;
    EventDispatcherWin32Private::TimerMap::iterator it;
    bool added = false;
    if (d.m_spareTimers.empty()) {
        std::tie(it, added) =
            d.m_timerDict.try_emplace(timerId, WinTimerInfo{this, timerId, interval, type, object});
    } else {
        auto node = std::move(d.m_spareTimers.back());
        d.m_spareTimers.pop_back();
        node.key() = timerId;
        node.mapped() = WinTimerInfo{this, timerId, interval, type, object};
        auto result = d.m_timerDict.insert(std::move(node));
        it = result.position;
        added = result.inserted;
        d.RecycleTimer(std::move(result.node)); // back to the spares when the id was taken
    }
    if (!added) {
        Bugcheck::debugger("EventDispatcherWin32::registerTimer: invalid arguments", __FILE__, __LINE__);
        return false;
    }
    WinTimerInfo* t = &it->second;
    t->m_prev = d.m_lastTimer;
    (d.m_lastTimer ? d.m_lastTimer->m_next : d.m_firstTimer) = t;
    d.m_lastTimer = t;
    if (d.m_internalHwnd.load()) {
        try {
            d.RegisterTimer(t);
        } catch (...) {
            (void)d.TakeTimer(it);
            throw;
        }
    }
    return true;
}

bool EventDispatcherWin32::unregisterTimer(int timerId)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (timerId < 1) {
        Bugcheck::debugger("EventDispatcherWin32::unregisterTimer: invalid argument", __FILE__, __LINE__);
        return false;
    }
    if (!d.IsOwnThread()) {
        Bugcheck::debugger("EventDispatcherWin32::unregisterTimer: timers cannot be stopped from another thread",
                           __FILE__, __LINE__);
        return false;
    }
    const auto it = d.m_timerDict.find(timerId);
    if (it == d.m_timerDict.end())
        return false;
    // Out of the map first, so an expiry that arrives while the native timer is stopped finds no
    // record; the node keeps the memory valid for a running callback until the wait in
    // UnregisterTimer is over.
    auto record = d.TakeTimer(it);
    d.UnregisterTimer(&record.mapped());
    d.RecycleTimer(std::move(record));
    return true;
}

// True does not mean that a timer was removed: it is returned too when timers are registered but
// none for this object.
bool EventDispatcherWin32::unregisterTimers(Object* object)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (!object) {
        Bugcheck::debugger("EventDispatcherWin32::unregisterTimers: invalid argument", __FILE__, __LINE__);
        return false;
    }
    if (object->lyr_d().m_thread != d.m_thread || !d.IsOwnThread()) {
        Bugcheck::debugger("EventDispatcherWin32::unregisterTimers: timers cannot be stopped from another thread",
                           __FILE__, __LINE__);
        return false;
    }
    if (d.m_timerDict.empty())
        return false;
    for (WinTimerInfo* t = d.m_firstTimer; t;) {
        // Read before TakeTimer clears the links.
        WinTimerInfo* next = t->m_next;
        if (t->m_obj == object) {
            auto record = d.TakeTimer(d.m_timerDict.find(t->m_timerId));
            d.UnregisterTimer(&record.mapped());
            d.RecycleTimer(std::move(record));
        }
        t = next;
    }
    return true;
}

std::vector<AbsEventDispatcher::TimerInfo> EventDispatcherWin32::registeredTimers(Object* object) const
{
    std::vector<TimerInfo> list;
    if (!object) {
        Bugcheck::debugger("EventDispatcherWin32:registeredTimers: invalid argument", __FILE__, __LINE__);
        return list;
    }
    // In order of registration. Intervals are the rounded ones once the window exists, and the
    // given ones before.
    for (const WinTimerInfo* t = lyr_d().m_firstTimer; t; t = t->m_next) {
        if (t->m_obj == object)
            list.push_back(TimerInfo{t->m_timerId, t->m_interval, t->m_timerType});
    }
    return list;
}

// May be called from other threads. Several wakes share one message: three calls from serial 5
// give 8, the first posts, and the window procedure serves them all in one round.
void EventDispatcherWin32::wakeUp()
{
    EventDispatcherWin32Private& d = lyr_d();
    d.m_serialNumber.fetch_add(1);
    const HWND hwnd = d.m_internalHwnd.load();
    // The order of the test matters: without a window the flag must stay false, or later wakes
    // would post nothing.
    if (!hwnd || d.m_wakeUpPosted.exchange(true))
        return;
    if (!PostMessageW(hwnd, detail::kSendPostedEventsMessage, 0, 0))
        d.m_wakeUpPosted.store(false);
}

void EventDispatcherWin32::interrupt()
{
    // Set before the wake, so a loop that the message rouses already finds it.
    lyr_d().m_interrupt.store(true);
    wakeUp();
}

void EventDispatcherWin32::flush() {}

void EventDispatcherWin32::startingUp() {}

void EventDispatcherWin32::closingDown()
{
    EventDispatcherWin32Private& d = lyr_d();
    d.m_closingDown = true;
    // Each round takes the first record out before it is stopped, so the loop ends even if
    // stopping fails.
    while (d.m_firstTimer) {
        auto record = d.TakeTimer(d.m_timerDict.find(d.m_firstTimer->m_timerId));
        try {
            d.UnregisterTimer(&record.mapped());
        } catch (...) {
            // The record is freed; the next ones are released all the same.
        }
    }
    if (d.m_getMessageHook) {
        UnhookWindowsHookEx(d.m_getMessageHook);
        d.m_getMessageHook = nullptr;
    }
}

bool EventDispatcherWin32::registerEventNotifier(Object* notifier)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (!notifier) {
        Bugcheck::debugger("WinEventNotifier: Internal error", __FILE__, __LINE__);
        return false;
    }
    if (notifier->lyr_d().m_thread != d.m_thread || !d.IsOwnThread()) {
        Bugcheck::debugger("WinEventNotifier: event notifiers cannot be enabled from another thread", __FILE__,
                           __LINE__);
        return false;
    }
    auto& list = d.m_winEventNotifierList;
    if (std::find(list.begin(), list.end(), notifier) != list.end())
        return true;
    // MsgWaitForMultipleObjectsEx takes at most 63 handles, so kMaxEnabledNotifiers must not be
    // larger.
    if (static_cast<int>(list.size()) >= detail::kMaxEnabledNotifiers) {
        Bugcheck::debugger("WinEventNotifier: Can not have more then %d enabled at one time", __FILE__, __LINE__);
        return false;
    }
    list.push_back(notifier);
    return true;
}

void EventDispatcherWin32::unregisterEventNotifier(Object* notifier)
{
    EventDispatcherWin32Private& d = lyr_d();
    if (!notifier) {
        Bugcheck::debugger("WinEventNotifier: Internal error", __FILE__, __LINE__);
        return;
    }
    if (notifier->lyr_d().m_thread != d.m_thread || !d.IsOwnThread()) {
        Bugcheck::debugger("WinEventNotifier: event notifiers cannot be disabled from another thread", __FILE__,
                           __LINE__);
        return;
    }
    auto& list = d.m_winEventNotifierList;
    list.erase(std::remove(list.begin(), list.end(), notifier), list.end());
}

void EventDispatcherWin32::sendPostedEvents()
{
    if (!GetThread())
        return;
    BaseApplicationPrivate::SendPostedEvents(nullptr, 0, lyr_d().GetThreadData());
}

EventDispatcherWin32Private& EventDispatcherWin32::lyr_d()
{
    // Valid because the constructors pass the base nothing but an EventDispatcherWin32Private or a
    // class derived from it.
    return static_cast<EventDispatcherWin32Private&>(Object::lyr_d());
}

const EventDispatcherWin32Private& EventDispatcherWin32::lyr_d() const
{
    return static_cast<const EventDispatcherWin32Private&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(EventDispatcherWin32)

} // namespace LYR
