/*
 * Keeps the lock's state in counters behind one mutex, held only while they change, and parks
 * blocked threads on two wait conditions, one for readers and one for writers. The sign of
 * m_accessCount tells unlock which kind of lock it is releasing. The waiting counts hold new
 * readers back and tell unlock whom to wake. In recursive mode the owners are recorded too, so a
 * nested request is granted without waiting.
 */
#include "corelib/thread/lyr_readwritelock.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_readwritelock_p.h"

#include <climits>

namespace LYR {

ReadWriteLock::ReadWriteLock(Mutex::RecursionMode mode)
    : m_d(std::make_unique<ReadWriteLockPrivate>(mode == Mutex::Recursive))
{
}

ReadWriteLock::~ReadWriteLock() = default;

void ReadWriteLock::lockForRead()
{
    ReadWriteLockPrivate* d = m_d.get();
    MutexLocker locker(&d->m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    // Counters are checked before they move, so a failed check changes nothing.
    if (d->m_recursive) {
        // A nested read must not queue behind a waiting writer: that writer waits for this
        // thread's first read to end, and both would block for good.
        const auto it = d->m_currentReaders.find(self);
        if (it != d->m_currentReaders.end()) {
            if (d->m_accessCount == INT_MAX)
                lyr_Assert_X("d->accessCount > 0", __FILE__, __LINE__, "ReadWriteLock::lockForRead()",
                             "Overflow in lock counter");
            ++it->second;
            ++d->m_accessCount;
            return;
        }
    }
    ++d->m_waitingReaders;
    // Rechecked after each wake, as another thread may have taken the lock first.
    while (d->m_accessCount < 0 || d->m_waitingWriters > 0)
        d->m_readerWait.Wait(&d->m_mutex);
    --d->m_waitingReaders;
    if (d->m_accessCount == INT_MAX)
        lyr_Assert_X("d->accessCount > 0", __FILE__, __LINE__, "ReadWriteLock::lockForRead()",
                     "Overflow in lock counter");
    if (d->m_recursive)
        d->m_currentReaders[self] = 1;
    ++d->m_accessCount;
}

void ReadWriteLock::lockForWrite()
{
    ReadWriteLockPrivate* d = m_d.get();
    MutexLocker locker(&d->m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    // Each nested write counts further down: -1 becomes -2, and two unlocks are then needed.
    if (d->m_recursive && d->m_currentWriter == self) {
        if (d->m_accessCount == INT_MIN)
            lyr_Assert_X("d->accessCount < 0", __FILE__, __LINE__, "ReadWriteLock::lockForWrite()",
                         "Overflow in lock counter");
        --d->m_accessCount;
        return;
    }
    ++d->m_waitingWriters;
    while (d->m_accessCount != 0)
        d->m_writerWait.Wait(&d->m_mutex);
    --d->m_waitingWriters;
    if (d->m_recursive)
        d->m_currentWriter = self;
    --d->m_accessCount;
}

void ReadWriteLock::unlock()
{
    ReadWriteLockPrivate* d = m_d.get();
    MutexLocker locker(&d->m_mutex);
    if (d->m_accessCount == 0)
        lyr_Assert_X("d->accessCount != 0", __FILE__, __LINE__, "ReadWriteLock::unlock()",
                     "Не удается открыть разблокированный замок");
    if (d->m_accessCount > 0) {
        if (d->m_recursive) {
            const auto it = d->m_currentReaders.find(std::this_thread::get_id());
            // Counting down another thread's read would leave its entry behind.
            if (it == d->m_currentReaders.end()) {
                Bugcheck::Warning("ReadWriteLock::unlock: the calling thread holds no read lock", __FILE__,
                                  __LINE__);
                return;
            }
            if (--it->second == 0)
                d->m_currentReaders.erase(it);
        }
        // Two readers hold 2: the first unlock leaves 1 and returns, the second reaches 0 and goes
        // on to wake.
        if (--d->m_accessCount > 0)
            return;
    } else {
        if (++d->m_accessCount < 0)
            return;
        d->m_currentWriter = std::thread::id();
    }
    // One writer is enough, since it excludes the rest; readers can all enter together.
    if (d->m_waitingWriters > 0)
        d->m_writerWait.NotifyOne();
    else if (d->m_waitingReaders > 0)
        d->m_readerWait.NotifyAll();
}

} // namespace LYR
