/*
 * Checks the failure reporting and the environment access of the core library. Failures are raised
 * inside small callables, and a helper turns the exception into plain strings that are compared
 * with the expected type, message and code. The diagnostic calls are run with both output streams
 * captured, to show that they stay silent. The environment tests change variables of the test
 * process itself; the last one runs readers against a writer that shares the library's environment
 * mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_global.h"
#include "corelib/lyr_global_p.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_mutex.h"

namespace {

// What a callable threw, copied into strings that outlive the exception. A code still at -1 means
// that nothing was caught.
struct Thrown {
    std::string type;
    std::string message;
    std::string display;
    int code = -1;
};

// Runs the callable and records which of the three exception types it threw. An exception of
// another type is not caught here and fails the calling test.
template <typename F>
Thrown Catch(F&& f)
{
    Thrown t;
    try {
        f();
        // Reached only when the call returned, so "nothing" cannot be mistaken for a caught type.
        t.type = "nothing";
    } catch (const LYR::AssertionViolationException& e) {
        t = {"AssertionViolationException", e.message().c_str(), e.displayText().c_str(), e.code()};
    } catch (const LYR::BugcheckException& e) {
        t = {"BugcheckException", e.message().c_str(), e.displayText().c_str(), e.code()};
    } catch (const LYR::NullPointerException& e) {
        t = {"NullPointerException", e.message().c_str(), e.displayText().c_str(), e.code()};
    }
    return t;
}

} // namespace

TEST(Bugcheck, MessagesTable)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*raise)();
        const char* type;
        const char* message;
    };
    // The message is the condition, then the place in parentheses, then file and line; a null part
    // is left out together with its space. The description ("bad") does not appear in it. A null
    // file prints as an empty name, and the line number is printed unchecked, so -3 stays -3.
    const Case cases[] = {
        {"assert", [] { LYR::lyr_Assert("x > 0", "a.cpp", 12); }, "AssertionViolationException",
         "x > 0 in file \"a.cpp\", line 12"},
        {"assert with place", [] { LYR::lyr_Assert_X("p", "a.cpp", 5, "F::g", "bad"); },
         "AssertionViolationException", "p (F::g) in file \"a.cpp\", line 5"},
        {"assert without condition", [] { LYR::lyr_Assert_X(nullptr, "a.cpp", 5, "F::g", nullptr); },
         "AssertionViolationException", "(F::g) in file \"a.cpp\", line 5"},
        {"bugcheck", [] { LYR::Bugcheck::bugcheck("a.cpp", 7); }, "BugcheckException", "in file \"a.cpp\", line 7"},
        {"bugcheck with text", [] { LYR::Bugcheck::bugcheck("lost", "a.cpp", 8); }, "BugcheckException",
         "lost in file \"a.cpp\", line 8"},
        {"bugcheck with null text", [] { LYR::Bugcheck::bugcheck(nullptr, "a.cpp", 8); }, "BugcheckException",
         "in file \"a.cpp\", line 8"},
        {"null pointer", [] { LYR::Bugcheck::nullPointer("ptr", "a.cpp", 9); }, "NullPointerException",
         "ptr in file \"a.cpp\", line 9"},
        {"null file", [] { LYR::lyr_Assert("c", nullptr, -3); }, "AssertionViolationException",
         "c in file \"\", line -3"},
    };
    for (const Case& c : cases) {
        const Thrown t = Catch(c.raise);
        EXPECT_EQ(t.type, c.type) << c.name;
        EXPECT_EQ(t.message, c.message) << c.name;
        EXPECT_EQ(t.code, 0) << c.name;
    }
    // The display text puts the name of the exception kind before the same message.
    EXPECT_EQ(Catch([] { LYR::lyr_Assert("x > 0", "a.cpp", 12); }).display,
              "Assertion violation: x > 0 in file \"a.cpp\", line 12");
}

TEST(Bugcheck, CheckMacroPassesConditionText)
{
    const int value = 3;
    EXPECT_NO_THROW(LYR_ASSERT(value == 3));
    const Thrown t = Catch([&] { LYR_ASSERT(value > 5); });
    // Only the beginning is compared, since the file path that follows depends on how the test was
    // built.
    EXPECT_EQ(t.message.rfind("value > 5 in file \"", 0), 0u) << t.message;
    const Thrown x = Catch([&] { LYR_ASSERT_X(value < 0, "Test::Place", "described"); });
    EXPECT_EQ(x.message.rfind("value < 0 (Test::Place) in file \"", 0), 0u) << x.message;
    EXPECT_EQ(x.message.find("described"), std::string::npos);
}

TEST(Bugcheck, DiagnosticsWriteNothing)
{
    // No debugger is attached here: every message handed to the hook is dropped, so neither the
    // diagnostics nor the checks that throw print anything.
    const LYR::String message("m");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Null texts and the overloads without text are included, because they must be accepted as
    // quietly as the full calls.
    LYR::Bugcheck::Warning("w", "a.cpp", 1);
    LYR::Bugcheck::Warning(nullptr, "a.cpp", 1);
    LYR::Bugcheck::debugger("d", "a.cpp", 2);
    LYR::Bugcheck::debugger(nullptr, "a.cpp", 2);
    LYR::Bugcheck::debugger("a.cpp", 2);
    LYR::Bugcheck::unexpected("a.cpp", 3);
    LYR::MessageDebugger::Enter(message, message, "a.cpp", 4);
    LYR::MessageDebugger::Enter(message, "a.cpp", 4);
    LYR::MessageDebugger::Enter(message);
    LYR::MessageDebugger::Enter("a.cpp", 4);
    LYR::MessageDebugger::Enter();
    LYR::MessageDebugger::Message(message, message, "a.cpp", 5);
    LYR::MessageDebugger::Message(message, "a.cpp", 5);
    LYR::MessageDebugger::Message(message);
    // The two throwing checks run while the capture is still on, and their exceptions are kept for
    // the comparisons further down.
    const Thrown assertion = Catch([] { LYR::lyr_Assert_X("c", "a.cpp", 6, "P", "described"); });
    const Thrown nullPointer = Catch([] { LYR::Bugcheck::nullPointer("p", "a.cpp", 7); });
    // Both captures end before the first expectation: googletest reports failures on standard
    // output, and a report made earlier would be swallowed by the capture.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(assertion.type, "AssertionViolationException");
    EXPECT_EQ(nullPointer.type, "NullPointerException");
    EXPECT_FALSE(LYR::MessageDebugger::IsAvailable());
}

TEST(Environment, ReadsVariables)
{
    ::setenv("LYR_TEXT_TEST_SET", "some value", 1);
    ::setenv("LYR_TEXT_TEST_EMPTY", "", 1);
    ::unsetenv("LYR_TEXT_TEST_UNSET");
    // An empty variable and a missing one both read as "", so only the set flag tells them apart.
    // An empty or null name counts as not set.
    struct Case {
        const char* name;
        bool set;
        std::string value;
    };
    const Case cases[] = {
        {"LYR_TEXT_TEST_SET", true, "some value"},
        {"LYR_TEXT_TEST_EMPTY", true, ""},
        {"LYR_TEXT_TEST_UNSET", false, ""},
        {"", false, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LYR::lyr_IsEnvVariableIsSet(c.name), c.set) << (c.name ? c.name : "null");
        const std::string value = LYR::lyr_GetEnv(c.name);
        EXPECT_EQ(value, c.value) << (c.name ? c.name : "null");
        // A terminator counted into the returned length would appear here as an embedded zero.
        EXPECT_EQ(value.find('\0'), std::string::npos);
    }
}

TEST(Environment, ConcurrentReaders)
{
    // A writer changes the variable in two steps under the environment lock: removed, then set
    // again. A reader that did not hold the lock for its whole call would see it missing.
    const char* const name = "LYR_TEXT_TEST_SHARED";
    ::setenv(name, "first", 1);
    constexpr int kReaderCount = 4;
    std::atomic<int> readersStarted{0};
    std::atomic<bool> writing{true};
    std::atomic<int> readsDuringWrites{0};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        // Waits until all readers are running, so that the changes overlap with reads instead of
        // finishing before them.
        while (readersStarted < kReaderCount)
            std::this_thread::yield();
        for (int i = 0; i < 300; ++i) {
            // Held from the removal to the new value and released at the end of each round, which
            // lets readers in between rounds.
            LYR::MutexLocker lock(LYR::detail::lyr_EnvironmentMutex());
            ::unsetenv(name);
            // Keeps the variable missing for a while, so a reader that ignores the lock is likely
            // to hit the gap.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            ::setenv(name, i % 2 ? "a longer value" : "short", 1);
        }
        writing = false;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaderCount; ++t) {
        readers.emplace_back([&] {
            ++readersStarted;
            while (writing) {
                const std::string value = LYR::lyr_GetEnv(name);
                // A read inside the gap would give "", which is none of the three values ever set.
                if (value != "first" && value != "short" && value != "a longer value")
                    ++torn;
                // Counted separately, because this call takes the lock on its own and could fail
                // where the read did not.
                if (!LYR::lyr_IsEnvVariableIsSet(name))
                    ++torn;
                ++readsDuringWrites;
            }
        });
    }
    // The writer is joined first, since the readers loop until it clears the flag.
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // Without at least one read during the writes, a torn count of 0 would prove nothing.
    EXPECT_GT(readsDuringWrites.load(), 0);
    ::unsetenv(name);
}
