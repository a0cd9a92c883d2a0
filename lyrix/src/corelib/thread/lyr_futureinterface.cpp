/*
 * Keeps the state of an asynchronous computation in one heap object that copies of a future share
 * by reference count. The computing side reports start, results, progress and finish; these
 * reports change the state under one mutex and send events to the listeners before the mutex is
 * released. The reading side tests state bits without the lock. To wait, it first tries to run the
 * queued task itself, then sleeps until the Running bit goes or the wanted result arrives.
 */
#include "corelib/thread/lyr_futureinterface.h"

#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_threadpool.h"
#include "corelib/thread/lyr_waitcondition.h"
#include "corelib/tools/lyr_elapsedtimer.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace LYR {

namespace {

constexpr std::int64_t kProgressInterval = 40; // ms between two announced progress updates

std::atomic<detail::FutureProgressClock> g_progressClock{nullptr};

std::int64_t lyr_ProgressNow()
{
    // Loaded once, so that a change to null between the test and the call cannot lead to a null
    // call.
    if (const detail::FutureProgressClock clock = g_progressClock.load())
        return clock();
    return ElapsedTimer::CurrentMsecs();
}

} // namespace

void detail::lyr_SetFutureProgressClock(FutureProgressClock clock)
{
    g_progressClock.store(clock);
}

class QFutureInterfaceBasePrivate
{
public:
    explicit QFutureInterfaceBasePrivate(int state) : m_state(state) {}

    // Under the mutex: stores the value and says whether to announce it.
    bool UpdateProgress(int value, const std::string& text)
    {
        // Progress only rises: a value equal to or below the current one is dropped together with
        // its text.
        if (m_progressValue >= value)
            return false;
        m_progressValue = value;
        m_progressText = text;
        const std::int64_t now = lyr_ProgressNow();
        // Limits how often progress is announced: after an announcement at 100 ms, an update at
        // 120 is stored but not announced, and one at 140 goes out. The first update and one that
        // reaches the maximum are announced regardless of time.
        if (m_progressTimerValid && m_progressValue != m_progressMaximum &&
            now - m_progressTimerStart < kProgressInterval)
            return false;
        m_progressTimerStart = now;
        m_progressTimerValid = true;
        return true;
    }

    void SendCallOut(const QFutureCallOutEvent& event)
    {
        for (QFutureCallOutInterface* listener : m_listeners)
            listener->PostCallOutEvent(event);
    }

    void SendCallOuts(const QFutureCallOutEvent& first, const QFutureCallOutEvent& second)
    {
        // Both events reach one listener before the next listener gets either.
        for (QFutureCallOutInterface* listener : m_listeners) {
            listener->PostCallOutEvent(first);
            listener->PostCallOutEvent(second);
        }
    }

    std::atomic<int> m_refCount{1};
    // Counts the typed copies. When the last one goes it frees the results, whose type only typed
    // code knows; m_refCount decides when this object itself is deleted.
    std::atomic<int> m_refCountT{0};
    Mutex m_mutex;
    WaitCondition m_waitCondition;
    std::vector<QFutureCallOutInterface*> m_listeners;
    int m_progressValue = 0;
    int m_progressMinimum = 0;
    int m_progressMaximum = 0;
    // Atomic so that QueryState can read it without the mutex; the reports load, test and store it
    // in separate steps and need the mutex for that.
    std::atomic<int> m_state;
    std::int64_t m_progressTimerStart = 0;
    bool m_progressTimerValid = false;
    WaitCondition m_pausedWaitCondition;
    lyr_Private::ResultStoreBase m_resultStore;
    // Set once progress is reported by hand; from then on results no longer move the progress
    // value.
    bool m_manualProgress = false;
    int m_expectedResultCount = 0;
    std::string m_progressText;
    BasicTask* m_runnable = nullptr;
    ThreadPool* m_pool = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------

QFutureCallOutEvent::QFutureCallOutEvent(CallOutType type, int index1, const std::string& text)
    : ProcessEvent(FutureCallOut), m_callOutType(type), m_index1(index1), m_text(text)
{
}

QFutureCallOutEvent::QFutureCallOutEvent(CallOutType type, int index1, int index2)
    : ProcessEvent(FutureCallOut), m_callOutType(type), m_index1(index1), m_index2(index2)
{
}

QFutureCallOutInterface::~QFutureCallOutInterface() = default;

// ---------------------------------------------------------------------------------------------------------------

QFutureInterfaceBase::QFutureInterfaceBase(int initialState) : m_d(new QFutureInterfaceBasePrivate(initialState)) {}

QFutureInterfaceBase::QFutureInterfaceBase(const QFutureInterfaceBase& other) : m_d(other.m_d)
{
    m_d->m_refCount.fetch_add(1);
}

QFutureInterfaceBase& QFutureInterfaceBase::operator=(const QFutureInterfaceBase& other)
{
    // Adds before it subtracts, so self-assignment takes a count of 1 to 2 and back and does not
    // delete the state.
    other.m_d->m_refCount.fetch_add(1);
    if (m_d->m_refCount.fetch_sub(1) == 1)
        delete m_d;
    m_d = other.m_d;
    return *this;
}

QFutureInterfaceBase::~QFutureInterfaceBase()
{
    if (m_d->m_refCount.fetch_sub(1) == 1)
        delete m_d;
}

void QFutureInterfaceBase::ReportStarted()
{
    MutexLocker locker(&m_d->m_mutex);
    if (m_d->m_state.load() & (Started | Finished | Canceled))
        return;
    m_d->m_state.store(Started | Running);
    m_d->SendCallOut(QFutureCallOutEvent(QFutureCallOutEvent::Started, -1, -1));
}

void QFutureInterfaceBase::ReportFinished()
{
    MutexLocker locker(&m_d->m_mutex);
    const int state = m_d->m_state.load();
    if (state & Finished)
        return;
    // Clears Running, which the waiters test, and keeps the other bits: Started | Running, 3,
    // becomes Started | Finished, 6. Under the mutex a waiter cannot miss the wake-up between its
    // test and its sleep.
    m_d->m_state.store((state & ~Running) | Finished);
    m_d->m_waitCondition.NotifyAll();
    m_d->SendCallOut(QFutureCallOutEvent(QFutureCallOutEvent::Finished, -1, -1));
}

void QFutureInterfaceBase::ReportResultsReady(int beginIndex, int endIndex)
{
    if ((m_d->m_state.load() & (Canceled | Finished)) || beginIndex == endIndex)
        return;
    m_d->m_waitCondition.NotifyAll();
    const QFutureCallOutEvent ready(QFutureCallOutEvent::ResultsReady, beginIndex, endIndex);
    if (m_d->m_manualProgress) {
        m_d->SendCallOut(ready);
        return;
    }
    // Without manual progress each result counts as one step: at value 3, the range 5 to 8 gives
    // 6. A progress event that is due goes ahead of the results event.
    if (m_d->UpdateProgress(m_d->m_progressValue + endIndex - beginIndex, std::string())) {
        m_d->SendCallOuts(
            QFutureCallOutEvent(QFutureCallOutEvent::Progress, m_d->m_progressValue, m_d->m_progressText), ready);
    } else {
        m_d->SendCallOut(ready);
    }
}

void QFutureInterfaceBase::SetProgressRange(int minimum, int maximum)
{
    MutexLocker locker(&m_d->m_mutex);
    m_d->m_progressMinimum = minimum;
    m_d->m_progressMaximum = maximum;
    m_d->SendCallOut(QFutureCallOutEvent(QFutureCallOutEvent::ProgressRange, minimum, maximum));
}

void QFutureInterfaceBase::SetProgressValue(int value)
{
    SetProgressValueAndText(value, std::string());
}

void QFutureInterfaceBase::SetProgressValueAndText(int value, const std::string& text)
{
    MutexLocker locker(&m_d->m_mutex);
    // Set before the value is checked, so even a rejected value ends progress by result count.
    m_d->m_manualProgress = true;
    if (value <= m_d->m_progressValue || (m_d->m_state.load() & (Canceled | Finished)))
        return;
    if (m_d->UpdateProgress(value, text))
        m_d->SendCallOut(
            QFutureCallOutEvent(QFutureCallOutEvent::Progress, m_d->m_progressValue, m_d->m_progressText));
}

void QFutureInterfaceBase::WaitForFinished()
{
    BasicTask* task = nullptr;
    ThreadPool* pool = nullptr;
    {
        MutexLocker locker(&m_d->m_mutex);
        // Only Running is tested, so a future that has not started returns at once too.
        if (!(m_d->m_state.load() & Running))
            return;
        task = m_d->m_runnable;
        pool = m_d->m_pool;
    }
    if (!pool)
        pool = ThreadPool::GlobalInstance();
    // The mutex is not held here, because reports made by the task lock it.
    if (pool && task)
        pool->StealAndRunTask(task);
    MutexLocker locker(&m_d->m_mutex);
    // Loops because ReportResultsReady signals the same condition while the computation still
    // runs.
    while (m_d->m_state.load() & Running)
        m_d->m_waitCondition.Wait(&m_d->m_mutex);
}

void QFutureInterfaceBase::WaitForResult(int index)
{
    MutexLocker locker(&m_d->m_mutex);
    if (!(m_d->m_state.load() & Running))
        return;
    BasicTask* task = m_d->m_runnable;
    ThreadPool* pool = m_d->m_pool;
    locker.Unlock();
    if (!pool)
        pool = ThreadPool::GlobalInstance();
    if (pool && task)
        pool->StealAndRunTask(task);
    locker.Relock();
    // -1 becomes INT_MAX, an index no result is expected to reach, so the wait lasts until Running
    // is cleared.
    const int wanted = index == -1 ? INT_MAX : index;
    // The end of the computation also ends the wait, so the result may still be absent afterwards.
    while ((m_d->m_state.load() & Running) && !m_d->m_resultStore.Contains(wanted))
        m_d->m_waitCondition.Wait(&m_d->m_mutex);
}

bool QFutureInterfaceBase::IsCanceled() const
{
    return QueryState(Canceled);
}

bool QFutureInterfaceBase::IsPaused() const
{
    return QueryState(Paused);
}

bool QFutureInterfaceBase::IsRunning() const
{
    return QueryState(Running);
}

bool QFutureInterfaceBase::IsStarted() const
{
    return QueryState(Started);
}

bool QFutureInterfaceBase::IsFinished() const
{
    return QueryState(Finished);
}

bool QFutureInterfaceBase::QueryState(int state) const
{
    // Takes no lock, so the typed reports can call it while they hold the mutex.
    return (m_d->m_state.load() & state) != 0;
}

int QFutureInterfaceBase::GetProgressValue() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_progressValue;
}

int QFutureInterfaceBase::GetProgressMinimum() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_progressMinimum;
}

int QFutureInterfaceBase::GetProgressMaximum() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_progressMaximum;
}

std::string QFutureInterfaceBase::GetProgressText() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_progressText;
}

int QFutureInterfaceBase::GetResultCount() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_resultStore.Count();
}

void QFutureInterfaceBase::AddCallOutInterface(QFutureCallOutInterface* listener)
{
    MutexLocker locker(&m_d->m_mutex);
    // Duplicates are not checked: a listener added twice gets each event twice. Earlier events are
    // not replayed.
    m_d->m_listeners.push_back(listener);
}

void QFutureInterfaceBase::RemoveCallOutInterface(QFutureCallOutInterface* listener)
{
    MutexLocker locker(&m_d->m_mutex);
    auto& listeners = m_d->m_listeners;
    // Takes out all entries of this listener. Events are sent under the same mutex, so another
    // thread cannot still be delivering one when this returns.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void QFutureInterfaceBase::SetRunnable(BasicTask* task)
{
    MutexLocker locker(&m_d->m_mutex);
    m_d->m_runnable = task;
}

void QFutureInterfaceBase::SetThreadPool(ThreadPool* pool)
{
    MutexLocker locker(&m_d->m_mutex);
    m_d->m_pool = pool;
}

ThreadPool* QFutureInterfaceBase::GetThreadPool() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_pool;
}

// Lets typed reports hold the mutex from the store change through ReportResultsReady, so the
// announced range matches the store.
Mutex* QFutureInterfaceBase::GetMutex() const
{
    return &m_d->m_mutex;
}

WaitCondition* QFutureInterfaceBase::GetPausedWaitCondition() const
{
    return &m_d->m_pausedWaitCondition;
}

bool QFutureInterfaceBase::RefT() const
{
    return m_d->m_refCountT.fetch_add(1) != -1;
}

bool QFutureInterfaceBase::DerefT() const
{
    return m_d->m_refCountT.fetch_sub(1) != 1;
}

lyr_Private::ResultStoreBase& QFutureInterfaceBase::GetResultStoreBase() const
{
    return m_d->m_resultStore;
}

} // namespace LYR
