/*
 * Checks which mutex a pool hands out for an address and whether it has the pool's recursion mode.
 * Threads racing on an unused slot must agree on one mutex. Bad arguments must raise an assertion
 * whose text starts as expected.
 */
#include "corelib/thread/lyr_mutexpool.h"

#include "lock_test_util.h"

#include <gtest/gtest.h>

#include <thread>

using namespace LYR;
using LYR::test::AssertionText;

TEST(MutexPoolTest, SlotFollowsAddressQuarterModuloSize)
{
    constexpr int kSize = 8;
    MutexPool pool(false, kSize);
    alignas(16) static char block[4 * kSize * 2 + 16];
    char* base = block;
    struct Row {
        const char* name;
        int offset;
        bool same;
    };
    // With 8 slots of 4 bytes the pattern repeats after 32 bytes. Offset 3 keeps the slot of base,
    // 4 moves one on, 32 and 64 come back to it, and 36 is 9 words on, 9 modulo 8 being 1, so it
    // differs.
    const Row rows[] = {
        {"same address", 0, true},     {"within one word", 3, true},
        {"next word", 4, false},       {"one lap of the pool", 4 * kSize, true},
        {"two laps", 8 * kSize, true}, {"one lap plus a word", 4 * kSize + 4, false},
    };
    Mutex* first = pool.get(base);
    ASSERT_NE(first, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pool.get(base + row.offset) == first, row.same);
    }
}

TEST(MutexPoolTest, MutexesFollowThePoolMode)
{
    int a = 0;
    MutexPool plain(false, 4);
    MutexPool recursive(true, 4);
    EXPECT_FALSE(plain.get(&a)->IsRecursive());
    EXPECT_TRUE(recursive.get(&a)->IsRecursive());
}

TEST(MutexPoolTest, ConcurrentFirstUseMakesOneMutex)
{
    int target = 0;
    for (int round = 0; round < 20; ++round) {
        // A new pool per round gives the four threads an unfilled slot to race for again.
        MutexPool pool(false, 16);
        Mutex* seen[4] = {};
        std::thread threads[4];
        for (int i = 0; i < 4; ++i)
            threads[i] = std::thread([&, i] { seen[i] = pool.get(&target); });
        for (std::thread& t : threads)
            t.join();
        for (Mutex* m : seen)
            EXPECT_EQ(m, seen[0]);
    }
}

TEST(MutexPoolTest, BadArgumentsAssert)
{
    MutexPool pool(false, 4);
    EXPECT_EQ(AssertionText([&] { (void)pool.get(nullptr); }).rfind("pAddress != nullptr (MutexPool::get())", 0),
              0u);
    EXPECT_EQ(AssertionText([] { MutexPool bad(false, 0); }).rfind("size > 0", 0), 0u);
}
