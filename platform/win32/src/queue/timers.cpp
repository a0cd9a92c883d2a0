// Window timers: kept in the owner thread's queue and handed out as WM_TIMER when nothing else
// waits.
#include "queue/queue_internal.h"
#include "window/window.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include <algorithm>

using namespace w32::detail;

// Sets and kills a window's timers in its owner thread's queue and implements the table that keeps
// them. A timer waits in a min-heap ordered by due time; refresh moves expired ones to the ready
// list, and restart puts a timer back for its next period. Both structures point into the nodes of
// the timer map, so a timer is unscheduled before its node leaves. Only the owning thread may set
// a timer, while killing works from any thread. Callers hold the queue's mutex around table calls
// and then update the signals.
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
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = now + std::chrono::milliseconds(interval);
    std::lock_guard<std::mutex> lock(queue->mutex);
    // Setting an existing timer again restarts it with the new interval. The caller owns the queue,
    // so nobody sleeps on it: a sooner expiry only moves the timer descriptor.
    queue->timers.set(hWnd, nIDEvent, interval, due, lpTimerFunc);
    queue->updateSignals(now);
    // Zero reports failure, so success with id 0 has to return another value.
    return nIDEvent != 0 ? nIDEvent : 1;
}

extern "C" BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    // The window table stays locked, so the window's timers can not be discarded meanwhile.
    WindowTableLock windows;
    // The queue is looked up through the window's owner, not the caller, so another thread's timer
    // can be killed too.
    const DWORD owner = windowThreadLocked(hWnd);
    std::shared_ptr<ThreadQueue> queue = owner ? queueOfThread(owner) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!queue->timers.kill(hWnd, uIDEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    queue->updateSignalsAfterKill();
    return TRUE;
}

namespace w32::detail {

namespace {

// A template because the heap's entry type is private to TimerTable and can't be named here.
// Orders are unique, so ties are settled: of two timers due together, order 3 goes before order 7.
template <typename Entry>
bool dueBefore(const Entry& a, const Entry& b)
{
    return a.due < b.due || (a.due == b.due && a.order < b.order);
}

} // namespace

void TimerTable::set(HWND hwnd, UINT_PTR id, UINT interval, Clock::time_point due, TIMERPROC proc)
{
    const Key key{hwnd, id};
    // Room first: once the timer is in the table, nothing below can fail.
    makeRoom();
    auto it = m_timers.find(key);
    if (it == m_timers.end()) {
        const WindowTimer timer{hwnd, id, interval, due, false, proc, m_nextOrder++, 0};
        if (m_spare.empty()) {
            it = m_timers.emplace(key, timer).first;
        } else {
            // A node's key can be changed only while it is outside the map. Reusing one saves an
            // allocation.
            TimerMap::node_type node = std::move(m_spare.back());
            m_spare.pop_back();
            node.key() = key;
            node.mapped() = timer;
            it = m_timers.insert(std::move(node)).position;
        }
        pushDue(it->second);
        return;
    }
    WindowTimer& timer = it->second;
    // A timer that was ready but not yet handed out loses that expiry and waits a full new
    // interval.
    unschedule(timer);
    timer.interval = interval;
    timer.due = due;
    timer.proc = proc;
    pushDue(timer);
}

// Grows geometrically, for example from 3 to 7, so repeated calls don't reallocate each time.
void TimerTable::makeRoom()
{
    if (m_due.size() == m_due.capacity())
        m_due.reserve(2 * m_due.size() + 1);
}

void TimerTable::unschedule(WindowTimer& timer)
{
    if (timer.ready) {
        m_ready.erase(timer.order);
        timer.ready = false;
    } else {
        eraseDue(timer.slot);
    }
}

bool TimerTable::kill(HWND hwnd, UINT_PTR id)
{
    const auto it = m_timers.find(Key{hwnd, id});
    if (it == m_timers.end())
        return false;
    // Must precede the extraction, while the timer's order or slot still leads to its entry.
    unschedule(it->second);
    TimerMap::node_type node = m_timers.extract(it);
    try {
        m_spare.push_back(std::move(node));
    } catch (...) {
        // Not kept: the node is freed instead.
    }
    return true;
}

// Walks the whole table, since the map is keyed by window and id together.
void TimerTable::killWindow(HWND hwnd)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second.hwnd == hwnd) {
            unschedule(it->second);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void TimerTable::clear()
{
    m_due.clear();
    m_ready.clear();
    m_timers.clear();
    m_spare.clear();
}

// The pointer holds until the timer is killed; after that its node may carry a different timer.
const WindowTimer* TimerTable::find(HWND hwnd, UINT_PTR id) const
{
    const auto it = m_timers.find(Key{hwnd, id});
    return it == m_timers.end() ? nullptr : &it->second;
}

bool TimerTable::refresh(Clock::time_point now)
{
    bool any = false;
    while (!m_due.empty() && m_due.front().due <= now) {
        WindowTimer* timer = m_due.front().timer;
        // Into the ready list first: if that fails the timer is still waiting and stays consistent.
        m_ready.emplace(timer->order, timer);
        // The entry just made ready is still the heap's front, hence slot 0.
        eraseDue(0);
        timer->ready = true;
        any = true;
    }
    return any;
}

bool TimerTable::nextDue(Clock::time_point* due) const
{
    if (m_due.empty())
        return false;
    *due = m_due.front().due;
    return true;
}

// Keeps the timer's order, so it retains its place among timers that become ready together.
void TimerTable::restart(WindowTimer* timer, Clock::time_point due)
{
    makeRoom();
    unschedule(*timer);
    timer->due = due;
    pushDue(*timer);
}

void TimerTable::place(std::size_t slot, const DueEntry& entry)
{
    m_due[slot] = entry;
    entry.timer->slot = slot;
}

void TimerTable::pushDue(WindowTimer& timer)
{
    m_due.push_back(DueEntry{timer.due, timer.order, &timer});
    timer.slot = m_due.size() - 1;
    siftUp(timer.slot);
}

// Fills the hole with the last entry, which may come from another branch and so belong higher or
// lower. With dues 1, 10, 2, 11, 12, 3, erasing slot 3 puts 3 under 10, and it rises to slot 1.
void TimerTable::eraseDue(std::size_t slot)
{
    const DueEntry last = m_due.back();
    m_due.pop_back();
    if (slot == m_due.size())
        return;
    place(slot, last);
    siftUp(slot);
    // The slot is read back from the timer because siftUp may have moved it.
    siftDown(last.timer->slot);
}

void TimerTable::siftUp(std::size_t slot)
{
    const DueEntry entry = m_due[slot];
    while (slot > 0) {
        const std::size_t parent = (slot - 1) / 2;
        if (!dueBefore(entry, m_due[parent]))
            break;
        place(slot, m_due[parent]);
        slot = parent;
    }
    place(slot, entry);
}

void TimerTable::siftDown(std::size_t slot)
{
    const DueEntry entry = m_due[slot];
    const std::size_t count = m_due.size();
    for (;;) {
        std::size_t child = 2 * slot + 1;
        if (child >= count)
            break;
        // The earlier child moves up, otherwise it would end up below a later sibling.
        if (child + 1 < count && dueBefore(m_due[child + 1], m_due[child]))
            ++child;
        if (!dueBefore(m_due[child], entry))
            break;
        place(slot, m_due[child]);
        slot = child;
    }
    place(slot, entry);
}

} // namespace w32::detail
