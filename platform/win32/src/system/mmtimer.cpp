/*
 * Runs periodic and one-shot timer callbacks on a single worker thread, which the first added
 * timer starts. timeSetEvent checks its arguments and stores a timer under a fresh id; the worker
 * waits for the earliest due time and calls that timer's callback with the mutex released.
 * timeKillEvent takes the entry out again. The timer map, the running id and the stop flag are
 * shared under one mutex.
 */
#include <w32/mmsystem.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kMaxDelayMs = 1000000;
constexpr UINT kKillSynchronous = 0x0100;

struct MmTimer {
    Clock::time_point due;
    std::chrono::milliseconds period;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
};

// One thread runs every callback, one at a time, without the lock held.
class TimerThread
{
public:
    ~TimerThread()
    {
        std::thread worker;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            // The thread object is moved out so that the join happens without the mutex, which the
            // worker needs in order to see m_stopping and leave its loop.
            worker = std::move(m_thread);
        }
        m_wake.notify_all();
        if (worker.joinable()) {
            // If a callback ends the process, this destructor can run on the worker itself, and a
            // thread cannot join itself.
            if (worker.get_id() == std::this_thread::get_id())
                worker.detach();
            else
                worker.join();
        }
    }

    UINT add(const MmTimer& timer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return 0;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        // Skips 0, which timeSetEvent returns on failure, and ids still in the map after the
        // counter wraps.
        do {
            ++m_nextId;
        } while (m_nextId == 0 || m_timers.count(m_nextId));
        m_timers.emplace(m_nextId, timer);
        m_wake.notify_all();
        return m_nextId;
    }

    bool kill(UINT id)
    {
        // A callback may kill its own timer: the lock is free while it runs, and the wait below is
        // skipped on the worker because it would be waiting for itself.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_timers.erase(id) == 0)
            return false;
        // Wait out a callback of this timer already running elsewhere, so the caller may free
        // what the callback uses once this returns.
        if (std::this_thread::get_id() != m_thread.get_id())
            m_idle.wait(lock, [&] { return m_running != id; });
        return true;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (next == m_timers.end() || it->second.due < next->second.due)
                    next = it;
            }
            if (next == m_timers.end()) {
                m_wake.wait(lock);
                continue;
            }
            const auto now = Clock::now();
            if (next->second.due > now) {
                // A copy: the timer may be killed while this thread waits.
                const Clock::time_point due = next->second.due;
                m_wake.wait_until(lock, due);
                // Scans again instead of firing, since an earlier timer may have been added or
                // this one killed during the wait.
                continue;
            }
            const UINT id = next->first;
            const MmTimer timer = next->second;
            if (timer.periodic) {
                // Counts from the old due time so that small delays do not add up. With a 10 ms
                // period, a timer due at 100 and run at 103 is next due at 110; run at 115, it is
                // next due at 125.
                next->second.due += timer.period;
                // A late thread restarts the beat rather than firing a burst.
                if (next->second.due < now)
                    next->second.due = now + timer.period;
            } else {
                m_timers.erase(next);
            }
            // Set before the lock is released, so kill cannot slip in between the choice of a
            // periodic timer and its mark as running.
            m_running = id;
            lock.unlock();
            timer.callback(id, 0, timer.user, 0, 0);
            lock.lock();
            m_running = 0;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<UINT, MmTimer> m_timers;
    std::thread m_thread;
    UINT m_nextId = 0;
    UINT m_running = 0;
    bool m_stopping = false;
};

TimerThread& timerThread()
{
    static TimerThread instance;
    return instance;
}

} // namespace

extern "C" MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK lpTimeProc,
                                        DWORD_PTR dwUser, UINT fuEvent)
{
    if (uDelay == 0 || uDelay > kMaxDelayMs || !lpTimeProc || (fuEvent & ~(TIME_PERIODIC | kKillSynchronous)) != 0)
        return 0;
    MmTimer timer;
    timer.period = std::chrono::milliseconds(uDelay);
    // The first call comes one full delay after this moment, for one-shot and periodic timers
    // alike.
    timer.due = Clock::now() + timer.period;
    timer.periodic = (fuEvent & TIME_PERIODIC) != 0;
    timer.callback = lpTimeProc;
    timer.user = dwUser;
    return timerThread().add(timer);
}

extern "C" MMRESULT WINAPI timeKillEvent(UINT uTimerID)
{
    return timerThread().kill(uTimerID) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
