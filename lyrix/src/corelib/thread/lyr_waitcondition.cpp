#include "corelib/thread/lyr_waitcondition.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread_p.h"
#include "corelib/thread/lyr_waitcondition_p.h"

#include <algorithm>
#include <chrono>

namespace LYR {

namespace detail {

// The logical priority of the waiting thread's Thread; equal ranks wake in arrival order.
int lyr_WaiterPriority()
{
    return ThreadPrivate::CurrentPriority();
}

} // namespace detail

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
    entry->m_signalled = false;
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
    entry->m_signalled = false;
    entry->m_woken = false;
    m_free.push_back(std::move(*it));
    m_queue.erase(it);
}

bool WaitConditionPrivate::SignalFirstUnwoken()
{
    for (const std::unique_ptr<WaitEntry>& e : m_queue) {
        if (!e->m_woken) {
            e->m_woken = true;
            e->m_signalled = true;
            e->m_event.notify_one();
            return true;
        }
    }
    return false;
}

void WaitConditionPrivate::SignalAll()
{
    for (const std::unique_ptr<WaitEntry>& e : m_queue) {
        e->m_woken = true;
        e->m_signalled = true;
        e->m_event.notify_one();
    }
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

    bool signalled = false;
    {
        std::unique_lock<std::mutex> lock(d->m_lock);
        const auto isSignalled = [entry] { return entry->m_signalled; };
        if (milliseconds >= kWaitForever) {
            entry->m_event.wait(lock, isSignalled);
            signalled = true;
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            signalled = entry->m_event.wait_until(lock, deadline, isSignalled);
        }
    }

    // The entry stays queued until the caller's mutex is ours again, so a
    // notify in between can still pick it; such a wake is passed on.
    struct LeaveQueue {
        WaitConditionPrivate* d;
        WaitEntry* entry;
        bool signalled;
        ~LeaveQueue()
        {
            std::lock_guard<std::mutex> guard(d->m_lock);
            const bool woken = entry->m_woken;
            d->Dequeue(entry);
            if (!signalled && woken)
                d->SignalFirstUnwoken();
        }
    } leave{d.get(), entry, signalled};
    mutex->Lock();
    return signalled;
}

void WaitCondition::NotifyOne()
{
    std::lock_guard<std::mutex> guard(m_d->m_lock);
    m_d->SignalFirstUnwoken();
}

void WaitCondition::NotifyAll()
{
    std::lock_guard<std::mutex> guard(m_d->m_lock);
    m_d->SignalAll();
}

} // namespace LYR
