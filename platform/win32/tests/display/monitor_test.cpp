// Monitors over the headless table: the default monitor, tables from W32_MONITORS, malformed
// tables, records and device contexts.

#include "display/monitors.h"

#include <w32/error.h>
#include <w32/monitor.h>
#include <w32/wingdi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Feeds monitor tables through the W32_MONITORS variable and compares what the Win32 calls then
// report. enumerate sets or clears the variable, runs EnumDisplayMonitors with collect, which
// appends one Seen record per monitor, and clears the variable again, so one test's table does not
// leak into the next. This works only because a changed variable takes effect at the next
// enumeration in the same process. The last test sets the variable itself, since it needs the
// table to stay in force over several calls.
struct Seen {
    std::u16string name;
    RECT monitor;
    RECT work;
    DWORD flags;
    int bits;
    int widthMm;
    int heightMm;
    bool hasDc;
};

BOOL CALLBACK collect(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto* seen = reinterpret_cast<std::vector<Seen>*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    // A monitor without readable information is left out but the enumeration goes on, so the
    // failure shows up as a wrong record count in the test.
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    // The device context fields start at zero and false and keep those values when CreateDCW
    // fails, as for a monitor marked nodc.
    Seen s{info.szDevice, info.rcMonitor, info.rcWork, info.dwFlags, 0, 0, 0, false};
    if (HDC dc = CreateDCW(info.szDevice, nullptr, nullptr, nullptr)) {
        s.hasDc = true;
        s.bits = GetDeviceCaps(dc, BITSPIXEL);
        s.widthMm = GetDeviceCaps(dc, HORZSIZE);
        s.heightMm = GetDeviceCaps(dc, VERTSIZE);
        EXPECT_TRUE(DeleteDC(dc));
    }
    seen->push_back(s);
    return TRUE;
}

// A null table stands for the variable being unset, which is how the default monitor is reached.
std::vector<Seen> enumerate(const char* table)
{
    if (table)
        setenv("W32_MONITORS", table, 1);
    else
        unsetenv("W32_MONITORS");
    std::vector<Seen> seen;
    // The callbacks run before the call returns, so the address of a local vector can travel
    // through the LPARAM.
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&seen)));
    unsetenv("W32_MONITORS");
    return seen;
}

bool sameRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b)
{
    return r.left == l && r.top == t && r.right == rt && r.bottom == b;
}

TEST(MonitorTest, RecordSizesAreTheWindowsOnes)
{
    // 4 bytes of size, two 16-byte rectangles and 4 bytes of flags make 40; the device name adds
    // 32 two-byte units, giving 104. Both hold only while LONG is 32 bits wide.
    EXPECT_EQ(sizeof(MONITORINFO), 40u);
    EXPECT_EQ(sizeof(MONITORINFOEXW), 104u);
}

TEST(MonitorTest, DefaultIsOnePrimaryFullHdMonitor)
{
    const std::vector<Seen> seen = enumerate(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, u"\\\\.\\DISPLAY1");
    EXPECT_TRUE(sameRect(seen[0].monitor, 0, 0, 1920, 1080));
    EXPECT_TRUE(sameRect(seen[0].work, 0, 0, 1920, 1080));
    EXPECT_EQ(seen[0].flags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(seen[0].bits, 32);
    // At 96 dpi, 1920 * 25.4 / 96 is exactly 508, and 1080 * 25.4 / 96 is 285.75, which rounds to
    // 286.
    EXPECT_EQ(seen[0].widthMm, 508);
    EXPECT_EQ(seen[0].heightMm, 286);
}

TEST(MonitorTest, TablesFromTheEnvironment)
{
    // Blanks around names and semicolons are accepted, and so is a size of 0x0. A comes first but
    // is not primary, because B claims that explicitly.
    const std::vector<Seen> seen = enumerate("A 0,0,1920,1080 work=0,0,1920,1040 bits=24 mm=0x0;"
                                             " B 1920,0,3000,1920 primary ; WinDisc -1024,0,0,768 nodc");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, u"A");
    EXPECT_TRUE(sameRect(seen[0].work, 0, 0, 1920, 1040));
    EXPECT_EQ(seen[0].flags, 0u);
    EXPECT_EQ(seen[0].bits, 24);
    EXPECT_EQ(seen[0].widthMm, 0);
    EXPECT_EQ(seen[1].flags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(seen[1].widthMm, 286); // 1080 pixels at 96 dpi
    EXPECT_EQ(seen[1].heightMm, 508);
    EXPECT_TRUE(sameRect(seen[2].monitor, -1024, 0, 0, 768));
    EXPECT_FALSE(seen[2].hasDc);
}

TEST(MonitorTest, MalformedTablesAreReportedAndIgnored)
{
    // One bad entry condemns the whole table, even when the entry before it is well formed. The
    // pair A and a shows that names are compared without regard to case, and a name of 32 units
    // would leave no room for the terminating null in szDevice.
    const char* bad[] = {
        "A",                        // no rectangle
        "A 0,0,0,10",               // empty
        "A 0,0,10",                 // three edges
        "A 0,0,10,10 bits=0",       // depth out of range
        "A 0,0,10,10 mm=3",         // no height
        "A 0,0,10,10 colour=red",   // unknown field
        "A 0,0,10,10; a 0,0,10,10", // the same name twice
        "A 0,0,10,10 primary; B 10,0,20,10 primary",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 0,0,10,10", // 32 units
        " ; ",
    };
    for (const char* table : bad) {
        SCOPED_TRACE(table);
        // The capture has to start before the enumeration, because the report is written to stderr
        // while the table is being read.
        testing::internal::CaptureStderr();
        const std::vector<Seen> seen = enumerate(table);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("W32_MONITORS"), std::string::npos);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].name, u"\\\\.\\DISPLAY1");
    }
}

TEST(MonitorTest, WithoutAPrimaryTheFirstIsPrimary)
{
    const std::vector<Seen> seen = enumerate("A 0,0,10,10; B 10,0,20,10");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].flags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(seen[1].flags, 0u);
}

BOOL CALLBACK stopAtFirst(HMONITOR, HDC, LPRECT, LPARAM data)
{
    ++*reinterpret_cast<int*>(data);
    return FALSE;
}

BOOL CALLBACK count(HMONITOR, HDC, LPRECT, LPARAM data)
{
    ++*reinterpret_cast<int*>(data);
    return TRUE;
}

TEST(MonitorTest, ClipStopAndBadArguments)
{
    setenv("W32_MONITORS", "A 0,0,10,10; B 10,0,20,10; C 20,0,30,10", 1);
    int calls = 0;
    // A callback that returns FALSE ends the enumeration after one monitor but does not make the
    // call itself fail.
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, stopAtFirst, reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);
    calls = 0;
    // The clip spans x from 5 to 15, so it meets A (0 to 10) and B (10 to 20) but not C, which
    // begins at 20.
    const RECT clip{5, 0, 15, 10};
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, &clip, count, reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 2);

    MONITORINFO info{};
    // 41 is neither of the two record sizes, 40 and 104, so the call is refused because of the
    // size, not the handle.
    info.cbSize = 41;
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(1), &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    info.cbSize = sizeof info;
    // The test relies on handles being small numbers: with three monitors in the table 3 is
    // accepted and 4 is not.
    EXPECT_TRUE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(3), &info));
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(4), &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateDCW(u"D", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(12345), BITSPIXEL), 0);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(12345)));
    unsetenv("W32_MONITORS");
}

} // namespace
