/*
 * Checks Mutex and MutexLocker for relocking, recursion, sharing between copies, ownership and
 * release at scope end. Since the owning thread gets special treatment, whether the lock is free
 * is mostly probed with TryLockElsewhere, and misuse is expected to raise std::system_error.
 */
#include "corelib/thread/lyr_mutex.h"

#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <thread>

using namespace LYR;

using LYR::test::TryLockElsewhere;

namespace {

} // namespace

TEST(MutexTest, PlainRelockThrowsBusy)
{
    Mutex m(Mutex::NonRecursive);
    EXPECT_FALSE(m.IsRecursive());
    m.Lock();
    try {
        m.Lock();
        FAIL() << "relock did not throw";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::device_or_resource_busy));
    }
    // The failed relock left the mutex held once. TryLock reports that with false where Lock
    // throws, and one Unlock frees it.
    EXPECT_FALSE(m.TryLock());
    m.Unlock();
    EXPECT_TRUE(TryLockElsewhere(m));
}

TEST(MutexTest, RecursiveCountsLevels)
{
    Mutex m(Mutex::Recursive);
    EXPECT_TRUE(m.IsRecursive());
    m.Lock();
    m.Lock();
    EXPECT_TRUE(m.TryLock());
    m.Unlock();
    m.Unlock();
    // Three levels were taken and two released, so the mutex is still held; only the third Unlock
    // frees it.
    EXPECT_FALSE(TryLockElsewhere(m));
    m.Unlock();
    EXPECT_TRUE(TryLockElsewhere(m));
}

TEST(MutexTest, AnyModeOtherThanOneIsPlain)
{
    // A value that is neither enumerator falls back to plain behaviour.
    Mutex m(static_cast<Mutex::RecursionMode>(7));
    EXPECT_FALSE(m.IsRecursive());
}

TEST(MutexTest, CopiesShareTheLock)
{
    Mutex a;
    Mutex b(a);
    Mutex c;
    c = a;
    a.Lock();
    EXPECT_FALSE(TryLockElsewhere(b));
    EXPECT_FALSE(TryLockElsewhere(c));
    // b is locked through a on this same thread, so this counts as a relock and throws.
    EXPECT_THROW(b.Lock(), std::system_error);
    a.Unlock();
    EXPECT_TRUE(TryLockElsewhere(c));
}

TEST(MutexTest, UnlockByNonOwnerIsRefused)
{
    Mutex m;
    EXPECT_THROW(m.Unlock(), std::system_error);
    m.Lock();
    std::thread t([&] { EXPECT_THROW(m.Unlock(), std::system_error); });
    t.join();
    // Succeeds only because the refused unlock in the other thread left the ownership unchanged.
    m.Unlock();
}

TEST(MutexTest, LockerUnlocksOnException)
{
    Mutex m;
    try {
        MutexLocker locker(&m);
        EXPECT_EQ(locker.GetMutex(), &m);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(TryLockElsewhere(m));
}

TEST(MutexTest, LockerUnlockAndRelock)
{
    Mutex m;
    {
        MutexLocker locker(&m);
        locker.Unlock();
        EXPECT_TRUE(TryLockElsewhere(m));
        locker.Unlock(); // harmless second call
        // Takes the mutex again, so the destructor at the end of the block has to release it once
        // more.
        locker.Relock();
        EXPECT_FALSE(TryLockElsewhere(m));
    }
    EXPECT_TRUE(TryLockElsewhere(m));
    MutexLocker none(nullptr); // no mutex: nothing to do
    EXPECT_EQ(none.GetMutex(), nullptr);
}

TEST(MutexTest, ExcludesAcrossThreads)
{
    Mutex m;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            MutexLocker locker(&m);
            ++counter;
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
    // Three threads add 20000 each; an unprotected increment could lose some.
    EXPECT_EQ(counter, 60000);
}
