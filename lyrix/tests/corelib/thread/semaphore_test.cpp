#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_semaphore_p.h"

#include "lock_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

using namespace LYR;
using LYR::test::AssertionText;
using LYR::test::Eventually;

namespace {

[[nodiscard]] int BlockedAcquirers(const Semaphore& s)
{
    return SemaphorePrivate::Waiters(s.lyr_d()->m_state.load());
}

// True once n threads are blocked in acquire.
bool HasBlockedAcquirer(const Semaphore& s, int n = 1)
{
    return Eventually([&] { return BlockedAcquirers(s) == n; });
}

} // namespace

// Count 2: acquire(3) blocks until release(1); release(0) wakes without adding; acquire(0) never waits.
TEST(SemaphoreTest, CountTwoAcquireThreeReleaseOneThenZero)
{
    Semaphore s(2);
    std::atomic<bool> acquired{false};
    std::thread t([&] {
        s.acquire(3);
        acquired = true;
    });
    ASSERT_TRUE(HasBlockedAcquirer(s));

    s.release(0);
    EXPECT_EQ(s.Available(), 2);
    ASSERT_TRUE(HasBlockedAcquirer(s)) << "the waiter should recheck and wait again";
    EXPECT_FALSE(acquired);

    s.release(1);
    t.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(s.Available(), 0);

    s.acquire(0); // returns at once even with nothing available
    EXPECT_EQ(s.Available(), 0);
}

TEST(SemaphoreTest, LargeRequestDoesNotBlockSmallerOnes)
{
    Semaphore s(0);
    std::atomic<int> done{0};
    std::thread big([&] {
        s.acquire(5);
        done += 5;
    });
    ASSERT_TRUE(HasBlockedAcquirer(s));
    std::thread small([&] {
        s.acquire(1);
        done += 1;
    });
    ASSERT_TRUE(HasBlockedAcquirer(s, 2));

    s.release(1);
    small.join();
    EXPECT_EQ(done, 1);
    s.release(5);
    big.join();
    EXPECT_EQ(done, 6);
    EXPECT_EQ(s.Available(), 0);
}

// A blocking hand-off deletes its semaphore as soon as acquire returns, while the releasing thread
// may still be inside release: nothing of the semaphore may be touched after the count that lets
// the acquirer go. TSan reports any such access in the first row on every round; ASan catches the
// ones that land after the delete.
TEST(SemaphoreTest, DestroyedAsSoonAsAcquireReturns)
{
    enum class Acquirer { TakesTheCountAsItShows, AsleepFirst, RacesTheRelease };
    struct Row {
        const char* name;
        Acquirer acquirer;
    };
    const Row rows[] = {
        {"acquirer takes the count as it shows", Acquirer::TakesTheCountAsItShows},
        {"acquirer asleep first", Acquirer::AsleepFirst},
        {"acquirer races the release", Acquirer::RacesTheRelease},
    };
    constexpr int kRounds = 3000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<Semaphore*> handed{nullptr};
        std::thread releaser([&] {
            for (int i = 0; i < kRounds; ++i) {
                Semaphore* s = nullptr;
                while (!(s = handed.exchange(nullptr)))
                    std::this_thread::yield();
                // The acquirer cannot leave before this release, so s is still there to look at.
                while (row.acquirer == Acquirer::AsleepFirst && BlockedAcquirers(*s) == 0)
                    std::this_thread::yield();
                s->release();
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            auto* s = new Semaphore(0);
            handed.store(s);
            while (row.acquirer == Acquirer::TakesTheCountAsItShows && s->Available() == 0)
                std::this_thread::yield();
            s->acquire();
            delete s;
        }
        releaser.join();
    }
}

TEST(SemaphoreTest, NegativeCountsAssertAndChangeNothing)
{
    struct Row {
        const char* name;
        const char* place;
        void (*call)(Semaphore&);
    };
    const Row rows[] = {
        {"constructor", "(Semaphore)", [](Semaphore&) { Semaphore bad(-1); }},
        {"acquire", "(Semaphore::acquire)", [](Semaphore& s) { s.acquire(-1); }},
        {"release", "(Semaphore::release)", [](Semaphore& s) { s.release(-2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Semaphore s(3);
        const std::string text = AssertionText([&] { row.call(s); });
        EXPECT_EQ(text.rfind(std::string("n >= 0 ") + row.place, 0), 0u) << text;
        EXPECT_EQ(s.Available(), 3);
    }
}

TEST(SemaphoreTest, ReleaseBeyondIntRangeIsRefused)
{
    Semaphore s(INT_MAX - 1);
    s.release(1);
    EXPECT_FALSE(AssertionText([&] { s.release(1); }).empty());
    EXPECT_EQ(s.Available(), INT_MAX);
}
