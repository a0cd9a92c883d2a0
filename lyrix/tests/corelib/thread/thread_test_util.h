#pragma once

// Threads and tasks the thread and concurrency tests share.

#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_threadpool.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace LYR::test {

// Whether another thread could take m just now.
inline bool TryLockElsewhere(Mutex& m)
{
    bool got = false;
    std::thread t([&] {
        got = m.TryLock();
        if (got)
            m.Unlock();
    });
    t.join();
    return got;
}

// A thread that runs a function; waits for it on destruction.
class BodyThread : public Thread
{
public:
    explicit BodyThread(std::function<void()> body) : m_body(std::move(body)) {}
    ~BodyThread() override { wait(); }

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

// A task that runs a function; counts its deletions in `deleted` when given.
class FnTask : public BasicTask
{
public:
    explicit FnTask(std::function<void()> body, std::atomic<int>* deleted = nullptr)
        : m_body(std::move(body)), m_deleted(deleted)
    {
    }
    ~FnTask() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    void Run() override { m_body(); }

private:
    std::function<void()> m_body;
    std::atomic<int>* m_deleted;
};

} // namespace LYR::test
