#pragma once

// The shared state of an asynchronous computation: state bits, progress, results by index,
// waiters, and the listeners told of every change through call-out events.

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_resultstore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LYR {

class BasicTask;
class Mutex;
class QFutureInterfaceBasePrivate;
class ThreadPool;
class WaitCondition;

class LYR_API QFutureCallOutEvent : public ProcessEvent
{
public:
    enum CallOutType {
        Started = 0,
        Finished = 1,
        Canceled = 2,
        Paused = 3,
        Resumed = 4,
        Progress = 5,
        ProgressRange = 6,
        ResultsReady = 7,
    };

    QFutureCallOutEvent(CallOutType type, int index1, const std::string& text = std::string());
    QFutureCallOutEvent(CallOutType type, int index1, int index2);

    CallOutType m_callOutType;
    int m_index1;
    int m_index2 = -1;
    std::string m_text;
};

// A listener of a future. Called with the future's mutex held: it must not call back into
// the future.
class LYR_API QFutureCallOutInterface
{
public:
    virtual ~QFutureCallOutInterface();
    virtual void PostCallOutEvent(const QFutureCallOutEvent& event) = 0;
};

class LYR_API QFutureInterfaceBase
{
public:
    enum State {
        NoState = 0,
        Running = 1,
        Started = 2,
        Finished = 4,
        Canceled = 8,
        Paused = 16,
    };

    explicit QFutureInterfaceBase(int initialState = NoState);
    // Copies share one state.
    QFutureInterfaceBase(const QFutureInterfaceBase& other);
    QFutureInterfaceBase& operator=(const QFutureInterfaceBase& other);
    virtual ~QFutureInterfaceBase();

    void ReportStarted();
    void ReportFinished();
    // The caller holds GetMutex().
    void ReportResultsReady(int beginIndex, int endIndex);
    void SetProgressRange(int minimum, int maximum);
    void SetProgressValue(int value);
    void SetProgressValueAndText(int value, const std::string& text);

    // Both run the future's task in the calling thread while it is still queued.
    void WaitForFinished();
    // -1 waits for the last result.
    void WaitForResult(int index);

    [[nodiscard]] bool IsCanceled() const;
    [[nodiscard]] bool IsPaused() const;
    [[nodiscard]] bool IsRunning() const;
    [[nodiscard]] bool IsStarted() const;
    [[nodiscard]] bool IsFinished() const;
    // True when any of the bits is set.
    [[nodiscard]] bool QueryState(int state) const;

    [[nodiscard]] int GetProgressValue() const;
    [[nodiscard]] int GetProgressMinimum() const;
    [[nodiscard]] int GetProgressMaximum() const;
    [[nodiscard]] std::string GetProgressText() const;
    [[nodiscard]] int GetResultCount() const;

    // The listener must stay alive while it is listed.
    void AddCallOutInterface(QFutureCallOutInterface* listener);
    void RemoveCallOutInterface(QFutureCallOutInterface* listener);

    // The task that computes the future and the pool that runs it (null: the global pool).
    void SetRunnable(BasicTask* task);
    void SetThreadPool(ThreadPool* pool);
    [[nodiscard]] ThreadPool* GetThreadPool() const;

    [[nodiscard]] Mutex* GetMutex() const;
    [[nodiscard]] WaitCondition* GetPausedWaitCondition() const;
    // Adds 1; whether the old value was not -1.
    bool RefT() const;
    // Subtracts 1; whether the old value was not 1 (false: the last typed copy went).
    bool DerefT() const;
    // Under GetMutex().
    [[nodiscard]] lyr_Private::ResultStoreBase& GetResultStoreBase() const;

    [[nodiscard]] bool operator==(const QFutureInterfaceBase& other) const { return m_d == other.m_d; }

private:
    QFutureInterfaceBasePrivate* m_d;
};

namespace detail {
// For tests: the milliseconds clock that paces progress announcements; null restores the
// steady clock.
using FutureProgressClock = std::int64_t (*)();
LYR_API void lyr_SetFutureProgressClock(FutureProgressClock clock);
} // namespace detail

template <typename T>
class QFutureInterface : public QFutureInterfaceBase
{
public:
    explicit QFutureInterface(int initialState = NoState) : QFutureInterfaceBase(initialState) { RefT(); }
    QFutureInterface(const QFutureInterface& other) : QFutureInterfaceBase(other) { RefT(); }
    QFutureInterface& operator=(const QFutureInterface& other)
    {
        if (this == &other)
            return *this;
        other.RefT();
        if (!DerefT())
            ClearResults();
        QFutureInterfaceBase::operator=(other);
        return *this;
    }
    ~QFutureInterface() override
    {
        if (!DerefT())
            ClearResults();
    }

    // Copies the result; a null result leaves a gap. -1 appends.
    void ReportResult(const T* result, int index = -1)
    {
        MutexLocker locker(GetMutex());
        if (QueryState(Canceled | Finished))
            return;
        lyr_Private::ResultStoreBase& store = GetResultStoreBase();
        const void* copy = result ? new T(*result) : nullptr;
        if (store.FilterMode()) {
            const int before = store.Count();
            store.AddResult(index, copy);
            ReportResultsReady(before, store.Count());
        } else {
            const int insertIndex = store.AddResult(index, copy);
            ReportResultsReady(insertIndex, insertIndex + 1);
        }
    }
    void ReportResult(const T& result, int index = -1) { ReportResult(&result, index); }

    // `count` -1: as many as `results` holds. In filter mode fewer results than `count` leave
    // a gap for the rest.
    void ReportResults(const std::vector<T>& results, int beginIndex = -1, int count = -1)
    {
        MutexLocker locker(GetMutex());
        if (QueryState(Canceled | Finished))
            return;
        lyr_Private::ResultStoreBase& store = GetResultStoreBase();
        const int size = static_cast<int>(results.size());
        if (count == -1)
            count = size;
        if (store.FilterMode()) {
            const int before = store.Count();
            store.AddResults(beginIndex, results.empty() ? nullptr : new std::vector<T>(results), size, count);
            ReportResultsReady(before, store.Count());
        } else {
            if (results.empty())
                return;
            const int insertIndex = store.AddResults(beginIndex, new std::vector<T>(results), size, count);
            ReportResultsReady(insertIndex, insertIndex + size);
        }
    }

    // The result at a store index; it must be there (WaitForResult first).
    [[nodiscard]] const T& ResultReference(int index) const
    {
        MutexLocker locker(GetMutex());
        int offset = 0;
        const lyr_Private::ResultItem* item = GetResultStoreBase().Find(index, &offset);
        if (!item)
            lyr_Assert("item", __FILE__, __LINE__);
        if (item->IsVector())
            return (*static_cast<const std::vector<T>*>(item->m_result))[static_cast<std::size_t>(offset)];
        return *static_cast<const T*>(item->m_result);
    }

    [[nodiscard]] std::vector<T> GetResults()
    {
        WaitForResult(-1);
        MutexLocker locker(GetMutex());
        std::vector<T> results;
        for (const auto& entry : GetResultStoreBase().GetItems()) {
            const lyr_Private::ResultItem& item = entry.second;
            if (item.IsVector()) {
                const auto* vector = static_cast<const std::vector<T>*>(item.m_result);
                results.insert(results.end(), vector->begin(), vector->end());
            } else {
                results.push_back(*static_cast<const T*>(item.m_result));
            }
        }
        return results;
    }

private:
    void ClearResults()
    {
        lyr_Private::ResultStoreBase& store = GetResultStoreBase();
        for (const auto* items : {&store.GetItems(), &store.GetPendingItems()}) {
            for (const auto& entry : *items) {
                const lyr_Private::ResultItem& item = entry.second;
                if (item.IsVector())
                    delete static_cast<const std::vector<T>*>(item.m_result);
                else
                    delete static_cast<const T*>(item.m_result);
            }
        }
        store.Clear();
    }
};

template <>
class QFutureInterface<void> : public QFutureInterfaceBase
{
public:
    explicit QFutureInterface(int initialState = NoState) : QFutureInterfaceBase(initialState) {}
};

} // namespace LYR
