#pragma once

// Private part of LYR::EventDispatcherWin32. Internal to the library and its tests.

#include "corelib/kernel/lyr_eventdispatcher_win.h"
#include "corelib/kernel/lyr_object_p.h"

#include <w32/winuser.h>

#include <atomic>
#include <deque>
#include <unordered_map>
#include <vector>

namespace LYR {

// One registered timer.
struct WinTimerInfo {
    EventDispatcherWin32* m_dispatcher;
    int m_timerId;
    int m_interval; // after rounding
    TimerType m_timerType;
    Object* m_obj;
    bool m_inTimerEvent = false;
    HANDLE m_fastTimer = nullptr; // a timer-queue timer, with its own queue
    HANDLE m_timerQueue = nullptr;
    // Neighbours in registration order.
    WinTimerInfo* m_prev = nullptr;
    WinTimerInfo* m_next = nullptr;
};

namespace detail {
// The send-posted-events message and Windows timer.
constexpr UINT kSendPostedEventsMessage = WM_USER + 1;
constexpr UINT_PTR kSendPostedEventsTimerId = static_cast<UINT_PTR>(static_cast<UINT>(-2));
constexpr int kMaxEnabledNotifiers = 62;
// The interval a timer runs with.
[[nodiscard]] LYR_API int lyr_RoundedInterval(int interval, TimerType type);
// Whether the timer goes to a timer queue rather than a Windows timer.
[[nodiscard]] LYR_API bool lyr_UsesTimerQueue(int interval, TimerType type);
} // namespace detail

class LYR_API EventDispatcherWin32Private : public ObjectPrivate
{
public:
    EventDispatcherWin32Private();
    ~EventDispatcherWin32Private() override;

    // Records by id; a record keeps its address until its node is erased or, once extracted,
    // destroyed. They are linked in registration order from m_firstTimer.
    using TimerMap = std::unordered_map<int, WinTimerInfo>;

    // Hands a record to Windows (or posts its zero-timer event); the window must exist.
    void RegisterTimer(WinTimerInfo* t);
    // Takes the record out of the map and the order; the node frees it when it goes.
    [[nodiscard]] TimerMap::node_type TakeTimer(TimerMap::iterator it);
    // Stops a record that was taken out (TakeTimer); the caller frees it after.
    void UnregisterTimer(WinTimerInfo* t);
    // Keeps the node of a record that was taken out for the next timer (or frees it).
    void RecycleTimer(TimerMap::node_type node) noexcept;
    // Delivers one expiry of a timer unless its handler is still running.
    void SendTimerEvent(int timerId);
    [[nodiscard]] bool IsOwnThread() const;

    std::atomic<bool> m_interrupt{false};
    bool m_closingDown = false;
    std::atomic<HWND> m_internalHwnd{nullptr};
    HHOOK m_getMessageHook = nullptr;
    std::atomic<int> m_serialNumber{0};
    int m_lastSerialNumber = 0;
    // Set while a send-posted-events message from wakeUp waits in the queue: further wake-ups
    // only raise the serial number, which that message's delivery reads.
    std::atomic<bool> m_wakeUpPosted{false};
    UINT_PTR m_sendPostedEventsWindowsTimerId = 0;
    // Registering and unregistering cost O(1); the map nodes of stopped timers are reused
    // (m_spareTimers), so a thread that keeps starting and stopping timers allocates none.
    TimerMap m_timerDict;
    // Never more than the most timers registered at once.
    std::vector<TimerMap::node_type> m_spareTimers;
    WinTimerInfo* m_firstTimer = nullptr;
    WinTimerInfo* m_lastTimer = nullptr;
    std::vector<Object*> m_winEventNotifierList;
    std::deque<MSG> m_queuedUserInputEvents;
};

} // namespace LYR
