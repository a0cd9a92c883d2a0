// Window timers: kept in the owner thread's queue and handed out as WM_TIMER when nothing else
// waits.
#include "queue/queue_internal.h"
#include "window/window.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include <algorithm>

using namespace w32::detail;

extern "C" UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    const DWORD self = GetCurrentThreadId();
    {
        WindowTableLock windows;
        const DWORD owner = windowThreadLocked(hWnd);
        if (!owner) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (owner != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    auto queue = currentQueue();
    if (!queue)
        return 0;
    const UINT interval = std::clamp(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(interval);
    std::lock_guard<std::mutex> lock(queue->mutex);
    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const WindowTimer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (it != queue->timers.end()) {
        // Setting an existing timer again restarts it with the new interval.
        it->interval = interval;
        it->due = due;
        it->ready = false;
        it->proc = lpTimerFunc;
    } else {
        queue->timers.push_back(WindowTimer{hWnd, nIDEvent, interval, due, false, lpTimerFunc});
    }
    queue->updateSignals();
    queue->wake();
    return nIDEvent != 0 ? nIDEvent : 1;
}

extern "C" BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    // The window table stays locked, so the window's timers can not be discarded meanwhile.
    WindowTableLock windows;
    const DWORD owner = windowThreadLocked(hWnd);
    std::shared_ptr<ThreadQueue> queue = owner ? queueOfThread(owner) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(queue->mutex);
    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const WindowTimer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == queue->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    queue->timers.erase(it);
    queue->updateSignals();
    return TRUE;
}
