#pragma once

// The Windows version the process runs on, as a code and as text.

#include "corelib/lyr_export.h"

namespace LYR {

class String;

// Version codes of lyr_WindowsVersion.
enum WindowsVersionCode : unsigned {
    kWinVersionUnknown = 0x00, // the version could not be read
    kWinVersionWin32s = 0x01,
    kWinVersion95 = 0x02,
    kWinVersion98 = 0x03,
    kWinVersionMe = 0x04,
    kWinVersionNT = 0x10, // NT up to 4
    kWinVersion2000 = 0x20,
    kWinVersionXP = 0x30,
    kWinVersion2003 = 0x40,
    kWinVersionVista = 0x80,
    kWinVersion7 = 0x90,
    kWinVersion8 = 0xA0,
    kWinVersion8_1 = 0xB0,
    kWinVersion10 = 0xC0,
    kWinVersionNTOther = 0xF0, // any other system of the NT family
};

// The code of the running system, computed once per process and the same on every call. The
// environment variable LYR_WINVER_OVERRIDE, read on that first computation, forces the code when
// it is exactly (case-sensitively) one of "NT", "2000", "2003", "XP", "VISTA", "WINDOWS7",
// "WINDOWS8", "WINDOWS8_1", "WINDOWS10". 0 when the version cannot be read.
[[nodiscard]] LYR_API unsigned lyr_WindowsVersion();

// Major, minor and build number joined by "." (e.g. "10.0.19045"); "0.0.0" when unreadable.
[[nodiscard]] LYR_API String lyr_WindowsVersionString();

namespace detail {
// The code of a version record's platform id, major and minor version (no override).
[[nodiscard]] LYR_API unsigned lyr_WindowsVersionCode(unsigned long platformId, unsigned long major,
                                                      unsigned long minor) noexcept;
// The code an override text forces, or 0 when the text is none of the nine.
[[nodiscard]] LYR_API unsigned lyr_WindowsVersionOverride(const char* text) noexcept;
} // namespace detail

} // namespace LYR
