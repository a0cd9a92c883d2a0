#pragma once

// Read-write lock that prefers writers: once a writer waits, new readers wait
// too, and a release wakes a waiting writer before any reader.

#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"

#include <memory>

namespace LYR {

class ReadWriteLockPrivate;

class LYR_API ReadWriteLock
{
public:
    // Recursive: a thread may nest read locks (granted at once, even while a
    // writer waits) or write locks. A thread that asks for a read lock while
    // holding the write lock, or any nested lock without recursion, can deadlock.
    explicit ReadWriteLock(Mutex::RecursionMode mode = Mutex::NonRecursive);
    // The lock must be free.
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void lockForRead();
    void lockForWrite();
    // Releases one level. Unlocking a free lock asserts.
    void unlock();

    // Internal.
    ReadWriteLockPrivate* lyr_d() const { return m_d.get(); }

private:
    std::unique_ptr<ReadWriteLockPrivate> m_d;
};

} // namespace LYR
