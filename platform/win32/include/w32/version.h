// Stands in for the system version record that RtlGetVersion of "ntdll" fills.
// It reports Windows 10.0.19045 (platform id 2); the environment variable W32_WINVER
// ("major.minor.build", e.g. "6.1.7601") reports another version.
#pragma once

#include <w32/windef.h>

using NTSTATUS = LONG;
#define STATUS_SUCCESS (static_cast<NTSTATUS>(0x00000000L))
#define STATUS_INVALID_PARAMETER (static_cast<NTSTATUS>(0xC000000DL))

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001

struct RTL_OSVERSIONINFOW {
    ULONG dwOSVersionInfoSize;
    ULONG dwMajorVersion;
    ULONG dwMinorVersion;
    ULONG dwBuildNumber;
    ULONG dwPlatformId;
    WCHAR szCSDVersion[128];
};
using PRTL_OSVERSIONINFOW = RTL_OSVERSIONINFOW*;

struct RTL_OSVERSIONINFOEXW {
    ULONG dwOSVersionInfoSize;
    ULONG dwMajorVersion;
    ULONG dwMinorVersion;
    ULONG dwBuildNumber;
    ULONG dwPlatformId;
    WCHAR szCSDVersion[128];
    USHORT wServicePackMajor;
    USHORT wServicePackMinor;
    USHORT wSuiteMask;
    UCHAR wProductType;
    UCHAR wReserved;
};
using PRTL_OSVERSIONINFOEXW = RTL_OSVERSIONINFOEXW*;

static_assert(sizeof(RTL_OSVERSIONINFOW) == 276, "version record layout");
static_assert(sizeof(RTL_OSVERSIONINFOEXW) == 284, "extended version record layout");

extern "C" {
// Accepts either record (told apart by the size field); fills the extended part when present.
NTSTATUS WINAPI RtlGetVersion(PRTL_OSVERSIONINFOW lpVersionInformation);
}
