/*
 * Answers RtlGetVersion with 10.0.19045 or with the version given in the W32_WINVER environment
 * variable. The variable is read and parsed again on each query that passes the argument checks. A
 * value that does not parse is reported on stderr and the default is used; only the last rejected
 * text is remembered.
 */
#include <w32/version.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct Version {
    ULONG major = 10;
    ULONG minor = 0;
    ULONG build = 19045;
};

// "major.minor" or "major.minor.build", decimal, each below 2^31.
bool parseVersion(const char* text, Version& out)
{
    // Parsed into a local copy, so a failure leaves the caller's value as it was.
    Version v;
    // A build left out counts as 0, not as the default: "6.1" gives 6.1.0.
    v.build = 0;
    ULONG* parts[3] = {&v.major, &v.minor, &v.build};
    const char* p = text;
    int count = 0;
    while (count < 3) {
        if (*p < '0' || *p > '9')
            return false;
        unsigned long long value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            // Tested after each digit, so the 64-bit value cannot overflow however long the number
            // is.
            if (value > 0x7FFFFFFFull)
                return false;
            ++p;
        }
        *parts[count++] = static_cast<ULONG>(value);
        if (*p == '\0')
            break;
        if (*p != '.')
            return false;
        ++p;
    }
    if (*p != '\0' || count < 2)
        return false;
    out = v;
    return true;
}

Version currentVersion()
{
    Version v;
    const char* text = std::getenv("W32_WINVER");
    if (!text || !*text)
        return v;
    if (parseVersion(text, v))
        return v;
    // Once per bad value, not on every query.
    static std::mutex mutex;
    static std::string reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported != text) {
        reported = text;
        std::fprintf(stderr, "w32: ignoring W32_WINVER=\"%s\": expected major.minor[.build]\n", text);
    }
    return Version{};
}

} // namespace

extern "C" NTSTATUS WINAPI RtlGetVersion(PRTL_OSVERSIONINFOW info)
{
    if (!info)
        return STATUS_INVALID_PARAMETER;
    const ULONG size = info->dwOSVersionInfoSize;
    // The caller must set the size first, as it tells which structure was passed. With another
    // size nothing is written.
    if (size != sizeof(RTL_OSVERSIONINFOW) && size != sizeof(RTL_OSVERSIONINFOEXW))
        return STATUS_INVALID_PARAMETER;
    const Version v = currentVersion();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    // These fields lie beyond the end of the smaller structure.
    if (size == sizeof(RTL_OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<PRTL_OSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return STATUS_SUCCESS;
}
