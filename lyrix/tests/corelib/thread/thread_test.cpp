// The thread registry: objects find their thread by its data's id; a running thread is
// adopted by its Thread object.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_thread_p.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class TestThread : public LYR::Thread
{
protected:
    void run() override {}
};

TEST(ThreadRegistryTest, ThreadsAreFoundByTheirIdWhileTheyLive)
{
    int id = -1;
    {
        TestThread thread;
        id = LYR::ThreadData::Get(&thread)->m_id;
        EXPECT_GT(id, 0);
        EXPECT_EQ(LYR::ThreadPrivate::threadForId(id), &thread);
        TestThread another;
        EXPECT_NE(LYR::ThreadData::Get(&another)->m_id, id);
    }
    EXPECT_EQ(LYR::ThreadPrivate::threadForId(id), nullptr);
    EXPECT_EQ(LYR::ThreadPrivate::threadForId(-1), nullptr);
}

TEST(ThreadRegistryTest, RunningThreadIsAdoptedByItsThreadObject)
{
    TestThread thread;
    std::thread os([&] {
        EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), nullptr);
        EXPECT_EQ(LYR::ThreadData::Current(), nullptr);
        LYR::Object before;
        EXPECT_EQ(before.GetThread(), nullptr);

        LYR::ThreadData::SetCurrentThreadObject(&thread);
        EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), &thread);
        EXPECT_EQ(LYR::ThreadData::Current(), LYR::ThreadData::Get(&thread));
        LYR::Object after;
        EXPECT_EQ(after.GetThread(), &thread);
        LYR::ThreadData::SetCurrentThreadObject(nullptr);
    });
    os.join();
}

TEST(ThreadRegistryTest, DataOfNoThreadAsserts)
{
    try {
        (void)LYR::ThreadData::Get(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const LYR::AssertionViolationException& error) {
        EXPECT_NE(std::string(error.message().c_str()).find("thread != 0"), std::string::npos);
    }
}

} // namespace
