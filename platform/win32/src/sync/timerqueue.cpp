// Timer queues: each queue runs its timers' callbacks on a thread of its own, started with its
// first timer.
#include "sync/handles.h"

#include <w32/error.h>
#include <w32/timerqueue.h>

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <vector>

namespace {

using namespace w32::detail;
using Clock = std::chrono::steady_clock;

struct TimerQueueObject;

struct QueueTimer : KernelObject {
    HANDLE handle = nullptr;
    std::weak_ptr<TimerQueueObject> queue;
    WAITORTIMERCALLBACK callback = nullptr;
    PVOID parameter = nullptr;
    DWORD period = 0;
    Clock::time_point due{};
    bool armed = true;
    // Events to signal once a callback that ran while the timer was deleted has returned.
    std::vector<std::shared_ptr<EventObject>> completion; // guarded by the queue's mutex
};

struct TimerQueueObject : KernelObject {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<QueueTimer>> timers;
    std::shared_ptr<QueueTimer> running;
    bool stopping = false;
    bool finished = false;
    std::vector<std::shared_ptr<EventObject>> completion; // signalled when the thread is done
    std::thread thread;
    std::thread::id threadId;
};

void runQueue(const std::shared_ptr<TimerQueueObject>& q)
{
    std::unique_lock<std::mutex> lock(q->mutex);
    while (!q->stopping) {
        auto next = std::min_element(q->timers.begin(), q->timers.end(), [](const auto& a, const auto& b) {
            if (a->armed != b->armed)
                return a->armed;
            return a->due < b->due;
        });
        if (next == q->timers.end() || !(*next)->armed) {
            q->changed.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if ((*next)->due > now) {
            // A copy: the timer may be deleted, and freed, while this waits.
            const Clock::time_point due = (*next)->due;
            q->changed.wait_until(lock, due);
            continue;
        }
        std::shared_ptr<QueueTimer> timer = *next;
        if (timer->period) {
            timer->due += std::chrono::milliseconds(timer->period);
            if (timer->due <= now) // fell behind: skip the missed periods
                timer->due = now + std::chrono::milliseconds(timer->period);
        } else {
            timer->armed = false;
        }
        q->running = timer;
        lock.unlock();
        try {
            timer->callback(timer->parameter, TRUE);
        } catch (...) {
            // A callback's exception must not end the queue's thread.
        }
        lock.lock();
        q->running.reset();
        for (auto& event : timer->completion)
            event->set();
        timer->completion.clear();
        q->changed.notify_all();
    }
    q->finished = true;
    for (auto& event : q->completion)
        event->set();
    q->completion.clear();
    q->changed.notify_all();
}

std::shared_ptr<TimerQueueObject> defaultQueue()
{
    // The process's default queue lives as long as the process; it is never deleted.
    static auto* queue = new std::shared_ptr<TimerQueueObject>(std::make_shared<TimerQueueObject>());
    return *queue;
}

// Completion argument of the delete calls: null, INVALID_HANDLE_VALUE or an event.
bool completionEvent(HANDLE handle, std::shared_ptr<EventObject>& event)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return true;
    event = lookupHandleAs<EventObject>(handle, HandleKind::Event);
    return event != nullptr;
}

BOOL pending()
{
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

} // namespace

extern "C" HANDLE WINAPI CreateTimerQueue()
{
    return insertHandle(HandleKind::TimerQueue, std::make_shared<TimerQueueObject>());
}

extern "C" BOOL WINAPI CreateTimerQueueTimer(PHANDLE phNewTimer, HANDLE TimerQueue, WAITORTIMERCALLBACK Callback,
                                             PVOID Parameter, DWORD DueTime, DWORD Period, ULONG)
{
    if (!phNewTimer || !Callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = TimerQueue ? lookupHandleAs<TimerQueueObject>(TimerQueue, HandleKind::TimerQueue) : defaultQueue();
    if (!q) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto timer = std::make_shared<QueueTimer>();
    timer->queue = q;
    timer->callback = Callback;
    timer->parameter = Parameter;
    timer->period = Period;
    std::lock_guard<std::mutex> lock(q->mutex);
    if (q->stopping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!q->thread.joinable() && !q->finished) {
        try {
            q->thread = std::thread(runQueue, q);
            q->threadId = q->thread.get_id();
        } catch (const std::system_error&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
    }
    // The handle is stored before the timer can fire, so a callback may already use it.
    timer->handle = insertHandle(HandleKind::TimerQueueTimer, timer);
    *phNewTimer = timer->handle;
    timer->due = Clock::now() + std::chrono::milliseconds(DueTime);
    q->timers.push_back(timer);
    q->changed.notify_all();
    return TRUE;
}

extern "C" BOOL WINAPI DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent)
{
    auto timer = lookupHandleAs<QueueTimer>(Timer, HandleKind::TimerQueueTimer);
    auto q = TimerQueue ? lookupHandleAs<TimerQueueObject>(TimerQueue, HandleKind::TimerQueue) : defaultQueue();
    std::shared_ptr<EventObject> event;
    if (!timer || !q || timer->queue.lock() != q || !completionEvent(CompletionEvent, event)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!removeHandle(Timer, HandleKind::TimerQueueTimer)) {
        SetLastError(ERROR_INVALID_HANDLE); // another thread deleted it first
        return FALSE;
    }
    std::unique_lock<std::mutex> lock(q->mutex);
    q->timers.erase(std::remove(q->timers.begin(), q->timers.end(), timer), q->timers.end());
    q->changed.notify_all();
    if (q->running != timer) {
        if (event)
            event->set();
        return TRUE;
    }
    if (event) {
        timer->completion.push_back(event);
        return pending();
    }
    // Waiting for itself from inside its own callback would never end.
    if (CompletionEvent == nullptr || std::this_thread::get_id() == q->threadId)
        return pending();
    q->changed.wait(lock, [&] { return q->running != timer; });
    return TRUE;
}

extern "C" BOOL WINAPI DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent)
{
    auto q = lookupHandleAs<TimerQueueObject>(TimerQueue, HandleKind::TimerQueue);
    std::shared_ptr<EventObject> event;
    if (!q || !completionEvent(CompletionEvent, event)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!removeHandle(TimerQueue, HandleKind::TimerQueue)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool running;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        for (auto& timer : q->timers)
            removeHandle(timer->handle, HandleKind::TimerQueueTimer);
        q->timers.clear();
        q->stopping = true;
        running = q->running != nullptr;
        if (event) {
            if (q->finished || !q->thread.joinable())
                event->set();
            else
                q->completion.push_back(event);
        }
        q->changed.notify_all();
    }
    // Only this call got the handle out of the table, so only it touches the thread object now.
    if (q->thread.joinable()) {
        const bool onQueueThread = std::this_thread::get_id() == q->threadId;
        if (CompletionEvent == INVALID_HANDLE_VALUE && !onQueueThread) {
            q->thread.join();
            return TRUE;
        }
        q->thread.detach();
        if (onQueueThread || (running && CompletionEvent == nullptr))
            return pending();
    }
    return TRUE;
}

extern "C" BOOL WINAPI DeleteTimerQueue(HANDLE TimerQueue)
{
    return DeleteTimerQueueEx(TimerQueue, nullptr);
}
