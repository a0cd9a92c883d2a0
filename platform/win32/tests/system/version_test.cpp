// RtlGetVersion, reached as the Parts reach it: through ntdll's entry point.
#include <w32/libloader.h>
#include <w32/version.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A row pairs the text put in W32_WINVER with the version the call must then report. Refused text
// gives the same 10.0.19045 as an unset variable, and a missing build reads as 0, so "6.3" becomes
// 6.3.0.
struct VersionCase {
    const char* env; // null: unset
    ULONG major, minor, build;
};

TEST(VersionTest, RtlGetVersionThroughNtdll)
{
    using RtlGetVersionFn = NTSTATUS (*)(PRTL_OSVERSIONINFOW);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(LoadLibraryW(u"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtlGetVersion, nullptr);
    testing::internal::CaptureStderr();
    const VersionCase cases[] = {
        {nullptr, 10, 0, 19045},           {"6.1.7601", 6, 1, 7601}, {"6.3", 6, 3, 0},
        {"not a version", 10, 0, 19045},   {"10.0.x", 10, 0, 19045}, {"1.2.3.4", 10, 0, 19045},
        {"99999999999.0.0", 10, 0, 19045},
    };
    for (const auto& c : cases) {
        if (c.env)
            setenv("W32_WINVER", c.env, 1);
        else
            unsetenv("W32_WINVER");
        RTL_OSVERSIONINFOEXW info;
        // Filled with 0xAB so that the zero expected in szCSDVersion[0] has to be written by the
        // call. The size must be set after the fill, which would overwrite it.
        std::memset(&info, 0xAB, sizeof info);
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_EQ(rtlGetVersion(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info)), STATUS_SUCCESS);
        EXPECT_EQ(info.dwMajorVersion, c.major) << (c.env ? c.env : "unset");
        EXPECT_EQ(info.dwMinorVersion, c.minor) << (c.env ? c.env : "unset");
        EXPECT_EQ(info.dwBuildNumber, c.build) << (c.env ? c.env : "unset");
        EXPECT_EQ(info.dwPlatformId, 2u);
        EXPECT_EQ(info.szCSDVersion[0], 0);
        EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    }
    unsetenv("W32_WINVER");
    // One capture spans the whole table, so a single mention of the variable, from whichever row,
    // satisfies this.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("W32_WINVER"), std::string::npos);

    RTL_OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof plain;
    EXPECT_EQ(RtlGetVersion(&plain), STATUS_SUCCESS);
    EXPECT_EQ(plain.dwBuildNumber, 19045u);
    // 100 bytes is less than either structure needs: szCSDVersion alone takes 256.
    plain.dwOSVersionInfoSize = 100;
    EXPECT_EQ(RtlGetVersion(&plain), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(RtlGetVersion(nullptr), STATUS_INVALID_PARAMETER);
}

} // namespace
