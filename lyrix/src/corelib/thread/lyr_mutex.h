#pragma once

// Mutex with an optional recursive mode, and its scoped locker.

#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class MutexPrivate;

class LYR_API Mutex
{
public:
    enum RecursionMode { NonRecursive = 0, Recursive = 1 };

    // Mode 1 is recursive; any other value gives a plain mutex.
    explicit Mutex(RecursionMode mode = NonRecursive);
    Mutex(const Mutex& other);            // shares the lock
    Mutex& operator=(const Mutex& other); // shares the lock
    ~Mutex();

    // A plain mutex locked again by its owner throws std::system_error
    // (device_or_resource_busy) instead of deadlocking.
    void Lock();
    // False when another thread holds the lock, or when the caller already
    // holds a plain one; a recursive lock counts once more.
    bool TryLock();
    // Releases one level. Unlocking from a thread that does not hold the
    // lock throws std::system_error (operation_not_permitted).
    void Unlock();
    bool IsRecursive() const;

private:
    std::shared_ptr<MutexPrivate> m_d;
};

class LYR_API MutexLocker
{
public:
    explicit MutexLocker(Mutex* mutex);
    ~MutexLocker();
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

    void Unlock();
    void Relock();
    Mutex* GetMutex() const { return m_mutex; }

private:
    Mutex* m_mutex;
    bool m_locked = false;
};

} // namespace LYR
