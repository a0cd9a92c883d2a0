// Events and waits on handles; bad handles fail the Windows way and never crash.
#include "failure_cases.h"

#include <w32/error.h>
#include <w32/synchapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using w32test::bogusHandle;

TEST(EventTest, ManualAndAutoResetSemantics)
{
    struct Case {
        BOOL manual, initial;
        DWORD first, second; // two waits with timeout 0
    };
    // A manual-reset event stays signaled after a wait; an auto-reset one is used up by it. In the
    // row {FALSE, TRUE} the first wait takes the signal and the second times out.
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        ASSERT_TRUE(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second);
        // No wait comes between set and reset, so both kinds must end up unsignaled.
        ASSERT_TRUE(SetEvent(event));
        ASSERT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(event));
        EXPECT_FALSE(CloseHandle(event));
    }
}

TEST(EventTest, WaitEndsWhenAnotherThreadSignals)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([event] {
        // The pause makes it likely that the main thread is already waiting. If it is not, the
        // event keeps its signal and the wait still succeeds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    // The wait above used up the auto-reset signal, so this one has to time out.
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(EventTest, BadArgumentsFailWithTheWindowsError)
{
    // Each lambda turns its call's own failure value into true: zero or null for most, WAIT_FAILED
    // for the wait.
    w32test::expectFailures({
        {"CloseHandle", [] { return !CloseHandle(bogusHandle()); }, ERROR_INVALID_HANDLE},
        {"SetEvent", [] { return !SetEvent(bogusHandle()); }, ERROR_INVALID_HANDLE},
        {"ResetEvent", [] { return !ResetEvent(nullptr); }, ERROR_INVALID_HANDLE},
        {"WaitForSingleObject", [] { return WaitForSingleObject(bogusHandle(), 0) == WAIT_FAILED; },
         ERROR_INVALID_HANDLE},
        {"named event", [] { return !CreateEventW(nullptr, TRUE, FALSE, u"name"); }, ERROR_NOT_SUPPORTED},
    });
}

} // namespace
