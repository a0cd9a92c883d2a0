// The headless monitor table behind the monitor and device-context calls.
#pragma once

#include <w32/windef.h>

#include <string>
#include <vector>

namespace w32::detail {

struct HeadlessMonitor {
    std::u16string name;
    RECT monitor{};
    RECT work{};
    int widthMm = 0;
    int heightMm = 0;
    int bitsPerPixel = 32;
    bool primary = false;
    bool hasDc = true;
};

// One primary 1920x1080 monitor "\\.\DISPLAY1", 32 bits, 508x286 mm.
[[nodiscard]] std::vector<HeadlessMonitor> defaultMonitorTable();
// Parses a W32_MONITORS text; false (and `error` says why) for a malformed one.
[[nodiscard]] bool parseMonitorTable(const std::string& text, std::vector<HeadlessMonitor>& out,
                                     std::string& error);

// The primary monitor of the current table (W32_MONITORS, else RandR's under X11, else the
// default table).
[[nodiscard]] HeadlessMonitor primaryMonitor();

} // namespace w32::detail
