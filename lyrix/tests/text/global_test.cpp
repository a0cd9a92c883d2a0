/*
 * Checks how failed assertions and bugchecks become exceptions, and how environment variables are
 * read. Catch runs a callable and flattens the library exception it raises into a Thrown record of
 * plain strings, so that the tests compare type, text and code alike. The environment tests change
 * real process variables and read them back through the library, in one case from several threads
 * at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_global.h"
#include "corelib/lyr_string.h"

namespace {

struct Thrown
{
    std::string type;
    std::string message;
    std::string display;
    // Stays -1 when nothing is caught, so a case that doesn't throw also fails the check for code
    // 0.
    int code = -1;
};

template <typename F>
Thrown Catch(F&& f)
{
    Thrown t;
    // Handlers are tried from top to bottom, so a class derived from another one listed must stand
    // before it. An exception of an unlisted type leaves Catch.
    try {
        f();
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
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*raise)();
        const char* type;
        const char* message;
    };
    // The expected order is condition, place in parentheses, file, line. The description "bad"
    // doesn't show up, a missing part leaves no stray space, and a null file prints as empty
    // quotes.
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
    EXPECT_EQ(Catch([] { LYR::lyr_Assert("x > 0", "a.cpp", 12); }).display,
              "Assertion violation: x > 0 in file \"a.cpp\", line 12");
}

TEST(Bugcheck, CheckMacroPassesConditionText)
{
    const int value = 3;
    EXPECT_NO_THROW(LYR_ASSERT(value == 3));
    const Thrown t = Catch([&] { LYR_ASSERT(value > 5); });
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the path and line that follow depend on the build and on edits.
    EXPECT_EQ(t.message.rfind("value > 5 in file \"", 0), 0u) << t.message;
    const Thrown x = Catch([&] { LYR_ASSERT_X(value < 0, "Test::Place", "described"); });
    EXPECT_EQ(x.message.rfind("value < 0 (Test::Place) in file \"", 0), 0u) << x.message;
    EXPECT_EQ(x.message.find("described"), std::string::npos);
}

TEST(Bugcheck, DiagnosticsReturnQuietly)
{
    EXPECT_NO_THROW(LYR::Bugcheck::Warning("w", "a.cpp", 1));
    EXPECT_NO_THROW(LYR::Bugcheck::Warning(nullptr, "a.cpp", 1));
    EXPECT_NO_THROW(LYR::Bugcheck::debugger("d", "a.cpp", 2));
    EXPECT_NO_THROW(LYR::Bugcheck::debugger(nullptr, "a.cpp", 2));
    EXPECT_NO_THROW(LYR::Bugcheck::debugger("a.cpp", 2));
    EXPECT_NO_THROW(LYR::Bugcheck::unexpected("a.cpp", 3));
    EXPECT_FALSE(LYR::MessageDebugger::IsAvailable());
}

TEST(Environment, ReadsVariables)
{
    ::setenv("LYR_TEXT_TEST_SET", "some value", 1);
    ::setenv("LYR_TEXT_TEST_EMPTY", "", 1);
    ::unsetenv("LYR_TEXT_TEST_UNSET");
    struct Case
    {
        const char* name;
        bool set;
        std::string value;
    };
    // An empty variable and an unset one read the same, so only the set flag tells them apart.
    // Empty and null names count as unset.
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
        EXPECT_EQ(value.find('\0'), std::string::npos);
    }
}

TEST(Environment, ConcurrentReaders)
{
    ::setenv("LYR_TEXT_TEST_SHARED", "shared", 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                // A wrong read aborts the whole test process. The variable is set before the
                // threads start and isn't changed while they run, because setenv alongside getenv
                // would be a data race.
                if (LYR::lyr_GetEnv("LYR_TEXT_TEST_SHARED") != "shared" ||
                    !LYR::lyr_IsEnvVariableIsSet("LYR_TEXT_TEST_SHARED"))
                    std::abort();
            }
        });
    }
    for (auto& t : threads)
        t.join();
}
