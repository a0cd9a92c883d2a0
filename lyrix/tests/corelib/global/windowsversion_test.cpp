/*
 * Checks the mapping from a system's platform and version numbers to a one-byte code, the texts
 * that override it, and the value cached for the running process. The two mapping functions are
 * tested directly through tables. The cached value is computed once per process, so the running
 * system is queried from several threads here, and each environment setting gets a child process
 * of its own.
 */
#include "corelib/global/lyr_windowsversion.h"

#include "corelib/lyr_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

TEST(WindowsVersionTest, CodeOfEachSystem)
{
    // The match is on the exact triple: 10.0 gives 0xC0 but 10.1 falls to 0xF0, as do 5.3, 6.4 and
    // 12.0, the unlisted versions of platform 2.
    const struct {
        const char* name;
        unsigned long platform, major, minor;
        unsigned code;
    } rows[] = {
        {"Win32s", 0, 3, 10, 0x01},
        {"Windows 95", 1, 4, 0, 0x02},
        {"Windows 98", 1, 4, 10, 0x03},
        {"Windows Me", 1, 4, 90, 0x04},
        {"NT 4", 2, 4, 0, 0x10},
        {"2000", 2, 5, 0, 0x20},
        {"XP", 2, 5, 1, 0x30},
        {"2003", 2, 5, 2, 0x40},
        {"5.3", 2, 5, 3, 0xF0},
        {"Vista", 2, 6, 0, 0x80},
        {"7", 2, 6, 1, 0x90},
        {"8", 2, 6, 2, 0xA0},
        {"8.1", 2, 6, 3, 0xB0},
        {"6.4", 2, 6, 4, 0xF0},
        {"10", 2, 10, 0, 0xC0},
        {"10.1", 2, 10, 1, 0xF0},
        {"11 reports 10.0", 2, 10, 0, 0xC0},
        {"a future 12", 2, 12, 0, 0xF0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::lyr_WindowsVersionCode(row.platform, row.major, row.minor), row.code);
    }
}

TEST(WindowsVersionTest, OverrideTexts)
{
    // Texts must match exactly, including case and trailing blanks; 0 means that no override
    // applies.
    const struct {
        const char* text;
        unsigned code;
    } rows[] = {
        {"NT", 0x10},        {"2000", 0x20},     {"2003", 0x40},     {"XP", 0x30},
        {"VISTA", 0x80},     {"WINDOWS7", 0x90}, {"WINDOWS8", 0xA0}, {"WINDOWS8_1", 0xB0},
        {"WINDOWS10", 0xC0}, {"windows7", 0},    {"WINDOWS7 ", 0},   {"", 0},
        {"WIN", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(detail::lyr_WindowsVersionOverride(row.text), row.code);
    }
}

// The emulated system reports Windows 10.0.19045 unless the Win32 layer is told otherwise.
TEST(WindowsVersionTest, RunningSystemIsComputedOnceAndAgrees)
{
    if (std::getenv("W32_WINVER") || std::getenv("LYR_WINVER_OVERRIDE"))
        GTEST_SKIP() << "the environment sets another version";
    std::vector<unsigned> codes(4);
    std::vector<std::thread> threads;
    // The vector has its final size before the threads start, so each reference stays valid and
    // each thread writes its own element.
    for (unsigned& code : codes)
        threads.emplace_back([&code] { code = lyr_WindowsVersion(); });
    for (std::thread& t : threads)
        t.join();
    for (unsigned code : codes)
        EXPECT_EQ(code, 0xC0u);
    EXPECT_EQ(lyr_WindowsVersion(), 0xC0u);
    EXPECT_EQ(std::string(lyr_WindowsVersionString().c_str()), "10.0.19045");
}

// The variable is read on the first computation only, so each case runs in a fresh process.
TEST(WindowsVersionDeathTest, OverrideFromTheEnvironment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process and never returns, so the parent's environment stays as it was.
    // The word override is reserved only in member declarations and may name a parameter.
    const auto codeWith = [](const char* winver, const char* override) {
        if (winver)
            ::setenv("W32_WINVER", winver, 1);
        else
            ::unsetenv("W32_WINVER");
        if (override)
            ::setenv("LYR_WINVER_OVERRIDE", override, 1);
        else
            ::unsetenv("LYR_WINVER_OVERRIDE");
        const unsigned first = lyr_WindowsVersion();
        // Changing the variable later changes nothing.
        ::setenv("LYR_WINVER_OVERRIDE", "XP", 1);
        // The exit status carries the code, which fits its eight bits. 255 reports that a second
        // call disagreed; no expected code has that value.
        std::_Exit(lyr_WindowsVersion() == first ? static_cast<int>(first) : 255);
    };
    EXPECT_EXIT(codeWith(nullptr, "WINDOWS7"), ::testing::ExitedWithCode(0x90), "");
    // An unknown text is ignored, so the system's own version, 0xC0, comes through.
    EXPECT_EXIT(codeWith(nullptr, "windows7"), ::testing::ExitedWithCode(0xC0), "");
    EXPECT_EXIT(codeWith(nullptr, "VISTA"), ::testing::ExitedWithCode(0x80), "");
    EXPECT_EXIT(codeWith("6.1.7601", nullptr), ::testing::ExitedWithCode(0x90), "");
    // With both variables set, the override wins over the reported 6.1, which alone gives 0x90.
    EXPECT_EXIT(codeWith("6.1.7601", "WINDOWS10"), ::testing::ExitedWithCode(0xC0), "");
    EXPECT_EXIT(
        {
            ::setenv("W32_WINVER", "6.3.9600", 1);
            std::_Exit(std::string(lyr_WindowsVersionString().c_str()) == "6.3.9600" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
