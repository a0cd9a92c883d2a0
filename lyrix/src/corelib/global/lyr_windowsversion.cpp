/*
 * Reads the running Windows version from ntdll and turns it into a version code and a dotted
 * string. Both public functions draw on one record that is fetched at first use and kept for the
 * life of the process. The code goes through the platform, major and minor mapping and may then be
 * replaced by an environment override; the string is built straight from the record.
 */
#include "corelib/global/lyr_windowsversion.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_string.h"

#include <w32/libloader.h>
#include <w32/version.h>

#include <cstring>
#include <string>

namespace LYR {

namespace {

using RtlGetVersionProc = NTSTATUS(WINAPI*)(PRTL_OSVERSIONINFOW);

// The system's version record, read once per process; zero when it cannot be read.
const RTL_OSVERSIONINFOEXW& VersionRecord()
{
    // A function-local static is initialized once even when several threads arrive together, so
    // later callers get the finished record without a lock.
    static const RTL_OSVERSIONINFOEXW record = [] {
        RTL_OSVERSIONINFOEXW r;
        std::memset(&r, 0, sizeof r);
        // RtlGetVersion tells the extended structure from the plain one by this size, so it has to
        // be set before the call.
        r.dwOSVersionInfoSize = sizeof r;
        if (HMODULE ntdll = LoadLibraryW(u"ntdll.dll")) {
            // Through void(*)(): the generic function pointer, so no signature is assumed twice.
            const auto proc = reinterpret_cast<RtlGetVersionProc>(
                reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
            // A failed call may have left the record partly written. Zeroing it makes the major
            // version 0, which lyr_WindowsVersion takes as unreadable.
            if (proc && proc(reinterpret_cast<PRTL_OSVERSIONINFOW>(&r)) != STATUS_SUCCESS) {
                std::memset(&r, 0, sizeof r);
                r.dwOSVersionInfoSize = sizeof r;
            }
            FreeLibrary(ntdll);
        }
        return r;
    }();
    return record;
}

} // namespace

namespace detail {

unsigned lyr_WindowsVersionCode(unsigned long platformId, unsigned long major, unsigned long minor) noexcept
{
    switch (platformId) {
    case 0:
        return kWinVersionWin32s;
    case 1:
        return minor == 90 ? kWinVersionMe : minor == 10 ? kWinVersion98 : kWinVersion95;
    default:
        break;
    }
    if (major < 5)
        return kWinVersionNT;
    if (major == 5) {
        switch (minor) {
        case 0:
            return kWinVersion2000;
        case 1:
            return kWinVersionXP;
        case 2:
            return kWinVersion2003;
        default:
            return kWinVersionNTOther;
        }
    }
    if (major == 6) {
        switch (minor) {
        case 0:
            return kWinVersionVista;
        case 1:
            return kWinVersion7;
        case 2:
            return kWinVersion8;
        case 3:
            return kWinVersion8_1;
        default:
            return kWinVersionNTOther;
        }
    }
    // Windows 11 also reports 10.0 and differs in the build number, which is not passed in, so it
    // gets this code too.
    if (major == 10 && minor == 0)
        return kWinVersion10;
    return kWinVersionNTOther;
}

unsigned lyr_WindowsVersionOverride(const char* text) noexcept
{
    static const struct {
        const char* text;
        unsigned code;
    } kOverrides[] = {
        {"NT", kWinVersionNT},      {"2000", kWinVersion2000},      {"2003", kWinVersion2003},
        {"XP", kWinVersionXP},      {"VISTA", kWinVersionVista},    {"WINDOWS7", kWinVersion7},
        {"WINDOWS8", kWinVersion8}, {"WINDOWS8_1", kWinVersion8_1}, {"WINDOWS10", kWinVersion10},
    };
    if (!text)
        return 0;
    for (const auto& o : kOverrides) {
        if (std::strcmp(text, o.text) == 0)
            return o.code;
    }
    return 0;
}

} // namespace detail

unsigned lyr_WindowsVersion()
{
    // Computed once: a version that cannot be read stays 0 rather than turning into NT later.
    static const unsigned code = [] {
        const RTL_OSVERSIONINFOEXW& r = VersionRecord();
        // This return comes before the environment is looked at, so an override has no effect on
        // an unreadable version.
        if (r.dwMajorVersion == 0)
            return 0u;
        unsigned c = detail::lyr_WindowsVersionCode(r.dwPlatformId, r.dwMajorVersion, r.dwMinorVersion);
        if (lyr_IsEnvVariableIsSet("LYR_WINVER_OVERRIDE")) {
            const std::string value = lyr_GetEnv("LYR_WINVER_OVERRIDE");
            // An unrecognized text yields 0 and leaves the detected code in place.
            if (const unsigned forced = detail::lyr_WindowsVersionOverride(value.c_str()))
                c = forced;
        }
        return c;
    }();
    return code;
}

// The override plays no part here: with LYR_WINVER_OVERRIDE set to "XP" on Windows 10, the text
// still starts with "10.0.".
String lyr_WindowsVersionString()
{
    const RTL_OSVERSIONINFOEXW& r = VersionRecord();
    String text(static_cast<unsigned long>(r.dwMajorVersion));
    text += '.';
    text += static_cast<unsigned long>(r.dwMinorVersion);
    text += '.';
    text += static_cast<unsigned long>(r.dwBuildNumber);
    return text;
}

} // namespace LYR
