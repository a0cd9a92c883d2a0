#include "corelib/thread/lyr_waitcondition.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread_p.h"
#include "corelib/thread/lyr_waitcondition_p.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace LYR {

namespace detail {

// The logical priority of the waiting thread's Thread; equal ranks wake in arrival order.
int lyr_WaiterPriority()
{
    return ThreadPrivate::CurrentPriority();
}

bool lyr_FutexWait(const void* word, int expected, const timespec* deadline)
{
    // FUTEX_WAIT_BITSET takes an absolute time of CLOCK_MONOTONIC, the clock of steady_clock.
    const long r =
        syscall(SYS_futex, word, FUTEX_WAIT_BITSET_PRIVATE, expected, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    return r == 0 || errno != ETIMEDOUT;
}

void lyr_FutexWake(const void* word, int count)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

} // namespace detail

namespace {

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "a wait entry's state is a futex word");

// Sets the entry's event; its thread is woken later, and only when it sleeps.
void lyr_Signal(WaitEntry& e, WakeList* wake)
{
    e.m_woken = true;
    if (e.m_state.exchange(WaitEntry::kSignalled, std::memory_order_acq_rel) == WaitEntry::kSleeping)
        wake->Add(&e);
}

// Only the entry's address goes to the kernel, so an entry freed or reused since costs at most a
// spurious wake, which every sleeper on a futex word sleeps through.
void lyr_Wake(WaitEntry* e)
{
    detail::lyr_FutexWake(&e->m_state, 1);
}

} // namespace

WakeList::~WakeList()
{
    for (int i = 0; i < m_count; ++i)
        lyr_Wake(m_first[i]);
    for (WaitEntry* e : m_more)
        lyr_Wake(e);
}

void WakeList::Add(WaitEntry* entry)
{
    if (m_count < static_cast<int>(sizeof m_first / sizeof m_first[0])) {
        m_first[m_count++] = entry;
        return;
    }
    try {
        m_more.push_back(entry);
    } catch (...) {
        lyr_Wake(entry); // under the lock, but never lost
    }
}

bool WaitConditionPrivate::Sleep(WaitEntry* entry, const timespec* deadline)
{
    WaitEntry& e = *entry;
    for (;;) {
        int state = WaitEntry::kWaiting;
        if (!e.m_state.compare_exchange_strong(state, WaitEntry::kSleeping, std::memory_order_acquire) &&
            state == WaitEntry::kSignalled)
            return true;
        if (!detail::lyr_FutexWait(&e.m_state, WaitEntry::kSleeping, deadline))
            return e.m_state.load(std::memory_order_acquire) == WaitEntry::kSignalled;
    }
}

WaitEntry* WaitConditionPrivate::Enqueue(int priority)
{
    std::unique_ptr<WaitEntry> entry;
    if (m_free.empty()) {
        entry = std::make_unique<WaitEntry>();
    } else {
        entry = std::move(m_free.back());
        m_free.pop_back();
    }
    entry->m_priority = priority;
    entry->m_woken = false;
    entry->m_state.store(WaitEntry::kWaiting, std::memory_order_relaxed);
    WaitEntry* raw = entry.get();
    const auto before =
        std::find_if(m_queue.begin(), m_queue.end(),
                     [priority](const std::unique_ptr<WaitEntry>& e) { return e->m_priority < priority; });
    m_queue.insert(before, std::move(entry));
    return raw;
}

void WaitConditionPrivate::Dequeue(WaitEntry* entry)
{
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [entry](const std::unique_ptr<WaitEntry>& e) { return e.get() == entry; });
    if (it == m_queue.end())
        return;
    entry->m_state.store(WaitEntry::kWaiting, std::memory_order_relaxed);
    entry->m_woken = false;
    m_free.push_back(std::move(*it));
    m_queue.erase(it);
}

bool WaitConditionPrivate::SignalFirstUnwoken(WakeList* wake)
{
    for (const std::unique_ptr<WaitEntry>& e : m_queue) {
        if (!e->m_woken) {
            lyr_Signal(*e, wake);
            return true;
        }
    }
    return false;
}

void WaitConditionPrivate::SignalAll(WakeList* wake)
{
    for (const std::unique_ptr<WaitEntry>& e : m_queue)
        lyr_Signal(*e, wake);
}

WaitCondition::WaitCondition() : m_d(std::make_shared<WaitConditionPrivate>())
{
    m_d->m_handles = 1;
}

WaitCondition::WaitCondition(const WaitCondition& other) : m_d(other.m_d)
{
    std::lock_guard<std::mutex> guard(m_d->m_lock);
    ++m_d->m_handles;
}

WaitCondition& WaitCondition::operator=(const WaitCondition& other)
{
    if (m_d == other.m_d)
        return *this;
    {
        std::lock_guard<std::mutex> guard(other.m_d->m_lock);
        ++other.m_d->m_handles;
    }
    ReleaseHandle();
    m_d = other.m_d;
    return *this;
}

WaitCondition::~WaitCondition()
{
    ReleaseHandle();
}

void WaitCondition::ReleaseHandle()
{
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> guard(m_d->m_lock);
        abandoned = --m_d->m_handles == 0 && !m_d->m_queue.empty();
    }
    // Waiters hold the shared state themselves, so nothing is freed under them.
    if (abandoned)
        Bugcheck::Warning("WaitCondition: Destroyed while threads are still waiting", __FILE__, __LINE__);
    m_d.reset();
}

bool WaitCondition::Wait(Mutex* mutex, unsigned long milliseconds)
{
    if (!mutex)
        return false;
    if (mutex->IsRecursive()) {
        Bugcheck::Warning("WaitCondition::Wait: Cannot Wait on recursive mutexes", __FILE__, __LINE__);
        return false;
    }

    // Keeps the state alive even if the last handle goes while we wait.
    const std::shared_ptr<WaitConditionPrivate> d = m_d;
    // Read before taking our lock: the rank may come from the thread's own state.
    const int priority = detail::lyr_WaiterPriority();
    WaitEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(d->m_lock);
        entry = d->Enqueue(priority);
    }
    try {
        mutex->Unlock();
    } catch (...) {
        std::lock_guard<std::mutex> guard(d->m_lock);
        d->Dequeue(entry);
        throw;
    }

    // The entry stays allocated while d lives, so it is waited on without the lock.
    bool signalled = false;
    if (milliseconds >= kWaitForever) {
        signalled = WaitConditionPrivate::Sleep(entry, nullptr);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        signalled = WaitConditionPrivate::Sleep(entry, &at);
    }

    // The entry stays queued until the caller's mutex is ours again, so a
    // notify in between can still pick it; such a wake is passed on.
    struct LeaveQueue {
        WaitConditionPrivate* d;
        WaitEntry* entry;
        bool signalled;
        ~LeaveQueue()
        {
            WakeList wake;
            std::lock_guard<std::mutex> guard(d->m_lock);
            const bool woken = entry->m_woken;
            d->Dequeue(entry);
            if (!signalled && woken)
                d->SignalFirstUnwoken(&wake);
        }
    } leave{d.get(), entry, signalled};
    mutex->Lock();
    return signalled;
}

void WaitCondition::NotifyOne()
{
    WakeList wake;
    std::lock_guard<std::mutex> guard(m_d->m_lock);
    m_d->SignalFirstUnwoken(&wake);
}

void WaitCondition::NotifyAll()
{
    WakeList wake;
    std::lock_guard<std::mutex> guard(m_d->m_lock);
    m_d->SignalAll(&wake);
}

} // namespace LYR
