// Values kept per thread: slots handed out lowest first, at most 257 of them, and each
// thread's values destroyed when it ends.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_threadstorage.h"
#include "viewer/lyr_base_application.h"

#include "thread_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using LYR::test::BodyThread;

namespace {

// Runs the storage both ways: through the values one worker thread leaves behind, and through the
// ids the storage objects occupy. The destructor callback counts what it frees in this
// process-wide counter, which tells a value freed by replacement from one freed at thread end. The
// slot test builds storages until construction throws, then frees one id and takes it again.
std::atomic<int> g_destroyed{0};

void CountAndDelete(void* value)
{
    delete static_cast<int*>(value);
    ++g_destroyed;
}

TEST(ThreadStorageTest, ValuesAreDestroyedWhenTheirThreadEnds)
{
    LYR::BaseApplication application;
    LYR::ThreadStorageData storage(&CountAndDelete);
    // The counter outlives each test, so it starts from zero here.
    g_destroyed = 0;
    int seenInThread = 0;
    BodyThread thread([&] {
        EXPECT_EQ(storage.Get(), nullptr);
        storage.Set(new int(1));
        storage.Set(new int(2)); // replaces and destroys the first
        seenInThread = *static_cast<int*>(*storage.Get());
        // Only the 1 is gone at this point; the 2 lives until the thread ends, which makes the
        // count 2 after wait().
        EXPECT_EQ(g_destroyed, 1);
    });
    thread.start();
    ASSERT_TRUE(thread.wait());
    EXPECT_EQ(seenInThread, 2);
    EXPECT_EQ(g_destroyed, 2);
}

TEST(ThreadStorageTest, ThreadWithoutThreadObjectGetsNothing)
{
    LYR::ThreadStorageData storage(&CountAndDelete);
    EXPECT_EQ(storage.Get(), nullptr);
    EXPECT_EQ(storage.Set(nullptr), nullptr);
}

TEST(ThreadStorageTest, SlotsAreTakenLowestFirstAndTheLastOneAsserts)
{
    std::vector<std::unique_ptr<LYR::ThreadStorageData>> slots;
    // Other storages of the process may hold low slots; fill everything that is left.
    for (;;) {
        try {
            slots.push_back(std::make_unique<LYR::ThreadStorageData>(nullptr));
        } catch (const LYR::AssertionViolationException& error) {
            EXPECT_NE(std::string(error.message().c_str()).find("id >= 0 && id < MAX_THREAD_STORAGE"),
                      std::string::npos);
            break;
        }
        // Stops the loop if construction never throws.
        ASSERT_LE(slots.size(), static_cast<std::size_t>(LYR::ThreadStorageData::MAX_THREAD_STORAGE));
    }
    ASSERT_GE(slots.size(), 2u);
    // All ids are taken now, so the freed one is the only id the new storage can get.
    const int freed = slots[1]->GetId();
    slots[1].reset();
    slots[1] = std::make_unique<LYR::ThreadStorageData>(nullptr);
    EXPECT_EQ(slots[1]->GetId(), freed);
    EXPECT_EQ(slots.back()->GetId(), LYR::ThreadStorageData::MAX_THREAD_STORAGE - 1);
}

} // namespace
