/*
 * Tests who gets a read-write lock when readers and writers compete, and how recursive holds are
 * counted. The main thread takes the lock, starts rivals, and waits until the lock's own counters
 * show them blocked before it goes on, so arrival order is fixed without sleeps. Rivals note their
 * turn in a journal, which is compared after they are joined.
 */
#include "corelib/thread/lyr_readwritelock.h"
#include "corelib/thread/lyr_readwritelock_p.h"

#include "lock_test_util.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::AssertionText;
using LYR::test::Eventually;

namespace {

struct Counts {
    int access;
    int waitingReaders;
    int waitingWriters;
};

// Copies the three counters under the lock's internal mutex, so they belong to one moment. That
// mutex is held only briefly, so this also works while the read-write lock itself is taken.
Counts Read(ReadWriteLock& lock)
{
    ReadWriteLockPrivate* d = lock.lyr_d();
    MutexLocker locker(&d->m_mutex);
    return {d->m_accessCount, d->m_waitingReaders, d->m_waitingWriters};
}

bool WaitingWriters(ReadWriteLock& lock, int n)
{
    return Eventually([&] { return Read(lock).waitingWriters == n; });
}

bool WaitingReaders(ReadWriteLock& lock, int n)
{
    return Eventually([&] { return Read(lock).waitingReaders == n; });
}

// Who got the lock, in order.
class Journal
{
public:
    void Add(const char* who)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_order.push_back(who);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_order;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_order;
};

} // namespace

TEST(ReadWriteLockTest, ReaderArrivingWhileWriterWaitsWaitsToo)
{
    ReadWriteLock lock;
    Journal journal;
    lock.lockForRead();

    std::thread writer([&] {
        lock.lockForWrite();
        journal.Add("writer");
        lock.unlock();
    });
    // The reader may start only once the writer is counted as waiting; otherwise it could share
    // the main thread's read hold and finish first.
    ASSERT_TRUE(WaitingWriters(lock, 1));
    std::thread reader([&] {
        lock.lockForRead();
        journal.Add("reader");
        lock.unlock();
    });
    ASSERT_TRUE(WaitingReaders(lock, 1)) << "a new reader must not pass a waiting writer";

    lock.unlock();
    writer.join();
    reader.join();
    EXPECT_EQ(journal.Get(), (std::vector<std::string>{"writer", "reader"}));
    EXPECT_EQ(Read(lock).access, 0);
}

TEST(ReadWriteLockTest, ReleaseWakesWriterBeforeEarlierReader)
{
    ReadWriteLock lock;
    Journal journal;
    lock.lockForWrite();

    std::thread reader([&] {
        lock.lockForRead();
        journal.Add("reader");
        lock.unlock();
    });
    ASSERT_TRUE(WaitingReaders(lock, 1));
    std::thread writer([&] {
        lock.lockForWrite();
        journal.Add("writer");
        lock.unlock();
    });
    // Both rivals must be queued before the release, or the journal would show who arrived in time
    // rather than whom the unlock prefers.
    ASSERT_TRUE(WaitingWriters(lock, 1));

    lock.unlock();
    writer.join();
    reader.join();
    EXPECT_EQ(journal.Get(), (std::vector<std::string>{"writer", "reader"}));
}

TEST(ReadWriteLockTest, ReadersShare)
{
    ReadWriteLock lock;
    lock.lockForRead();
    std::thread other([&] {
        lock.lockForRead();
        lock.unlock();
    });
    other.join();
    // The other thread's hold is gone again, so the 1 left is the main thread's own.
    EXPECT_EQ(Read(lock).access, 1);
    lock.unlock();
}

TEST(ReadWriteLockTest, RecursiveNestedReadPassesWaitingWriter)
{
    ReadWriteLock lock(Mutex::Recursive);
    lock.lockForRead();
    std::thread writer([&] {
        lock.lockForWrite();
        lock.unlock();
    });
    ASSERT_TRUE(WaitingWriters(lock, 1));

    lock.lockForRead(); // granted at once
    EXPECT_EQ(Read(lock).access, 2);
    // Drops the count from 2 to 1. The outer read hold remains, so the writer must still be
    // waiting.
    lock.unlock();
    EXPECT_EQ(Read(lock).waitingWriters, 1);
    lock.unlock();
    writer.join();
    EXPECT_EQ(Read(lock).access, 0);
    EXPECT_TRUE(lock.lyr_d()->m_currentReaders.empty());
}

TEST(ReadWriteLockTest, RecursiveWriteNests)
{
    ReadWriteLock lock(Mutex::Recursive);
    lock.lockForWrite();
    lock.lockForWrite();
    // Write holds count downwards: two nested ones give -2, and the owner stays recorded until the
    // second unlock brings the count to 0.
    EXPECT_EQ(Read(lock).access, -2);
    lock.unlock();
    EXPECT_EQ(lock.lyr_d()->m_currentWriter, std::this_thread::get_id());
    lock.unlock();
    EXPECT_EQ(lock.lyr_d()->m_currentWriter, std::thread::id());

    // Ownership is per thread, so only another thread can show that the lock was really given up.
    std::thread other([&] {
        lock.lockForWrite();
        lock.unlock();
    });
    other.join();
    EXPECT_EQ(Read(lock).access, 0);
}

TEST(ReadWriteLockTest, UnlockOfFreeLockAsserts)
{
    for (Mutex::RecursionMode mode : {Mutex::NonRecursive, Mutex::Recursive}) {
        SCOPED_TRACE(mode);
        ReadWriteLock lock(mode);
        const std::string text = AssertionText([&] { lock.unlock(); });
        EXPECT_EQ(text.rfind("d->accessCount != 0 (ReadWriteLock::unlock())", 0), 0u) << text;
        // Still usable afterwards.
        lock.lockForWrite();
        lock.unlock();
        EXPECT_EQ(Read(lock).access, 0);
    }
}

TEST(ReadWriteLockTest, RecursiveUnlockFromNonReaderChangesNothing)
{
    ReadWriteLock lock(Mutex::Recursive);
    lock.lockForRead();
    // This thread holds no read lock, so its unlock must leave the main thread's count at 1.
    std::thread stranger([&] { lock.unlock(); });
    stranger.join();
    EXPECT_EQ(Read(lock).access, 1);
    lock.unlock();
    EXPECT_EQ(Read(lock).access, 0);
}
