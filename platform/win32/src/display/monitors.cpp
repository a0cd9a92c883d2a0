/*
 * Answers the Win32 monitor and device-context calls from one process-wide table of monitors. Each
 * call locks the table and asks currentMonitors for it, which parses W32_MONITORS again when its
 * text has changed, or falls back to RandR or a built-in monitor. A monitor handle is a position
 * in that table, while a device context is a number that leads to its own copy of a monitor's
 * record. So a change of the table shows in monitor calls at once but leaves open device contexts
 * as they were.
 */
#include "display/monitors.h"

#include "base/text.h"
#include "window/x11/x11.h"

#include <w32/error.h>
#include <w32/monitor.h>
#include <w32/wingdi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace w32::detail {

namespace {

// Millimetres of `pixels` at 96 dots per inch, the size a monitor without one reports.
int millimetresAt96Dpi(LONG pixels)
{
    // One inch is 25.4 mm, so 1280 pixels give 338.67, rounded to 339.
    return static_cast<int>(std::lround(pixels * 25.4 / 96.0));
}

// Accepts a whole decimal number with an optional minus; a plus sign, a blank or any trailing
// character fails. `out` is written only on success.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out)
{
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the value stays far below the range of long long however
        // long the text is.
        if (value > 1000000000LL)
            return false;
    }
    if (text[0] == '-')
        value = -value;
    if (value < lo || value > hi)
        return false;
    out = value;
    return true;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline reports no empty part after a final separator. Adding it makes "0,0,10,10," five
    // parts, which parseRect refuses, instead of four.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// Reads "left,top,right,bottom". Right and bottom are exclusive, so "0,0,1920,1080" is 1920 pixels
// wide, and an empty or inverted rectangle fails.
bool parseRect(const std::string& text, RECT& out)
{
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != 4)
        return false;
    long long v[4];
    for (int i = 0; i < 4; ++i) {
        // The bounds keep a width or height within 200000, so later subtractions cannot overflow.
        if (!parseInt(parts[static_cast<std::size_t>(i)], -100000, 100000, v[i]))
            return false;
    }
    if (v[2] <= v[0] || v[3] <= v[1])
        return false;
    out = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
    return true;
}

// Splits at any run of white space, so unlike split it yields no empty parts.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        out.push_back(token);
    return out;
}

// Reads a name, a rectangle and then optional fields in any order, as in "A 0,0,800,600 bits=24
// primary"; a repeated field overwrites the earlier one. On failure `m` may be partly filled, so
// the caller must drop it.
bool parseMonitor(const std::string& text, HeadlessMonitor& m, std::string& error)
{
    const std::vector<std::string> words = tokens(text);
    if (words.size() < 2) {
        error = "a monitor needs a name and a rectangle";
        return false;
    }
    m.name = fromUtf8(words[0]);
    // GetMonitorInfoW copies the name into the 32-unit szDevice and counts on this limit to keep a
    // terminating zero.
    if (m.name.size() >= CCHDEVICENAME) {
        error = "name longer than 31 units: " + words[0];
        return false;
    }
    if (!parseRect(words[1], m.monitor)) {
        error = "bad rectangle \"" + words[1] + "\" (left,top,right,bottom, right > left, bottom > top)";
        return false;
    }
    // Defaults derived from the rectangle come before the fields are read, so that work= and mm=
    // can replace them.
    m.work = m.monitor;
    m.widthMm = millimetresAt96Dpi(m.monitor.right - m.monitor.left);
    m.heightMm = millimetresAt96Dpi(m.monitor.bottom - m.monitor.top);
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& w = words[i];
        long long value = 0;
        if (w == "primary") {
            m.primary = true;
        } else if (w == "nodc") {
            m.hasDc = false;
        } else if (w.rfind("work=", 0) == 0) {
            if (!parseRect(w.substr(5), m.work)) {
                error = "bad work area \"" + w + "\"";
                return false;
            }
        } else if (w.rfind("bits=", 0) == 0) {
            if (!parseInt(w.substr(5), 1, 64, value)) {
                error = "bad colour depth \"" + w + "\"";
                return false;
            }
            m.bitsPerPixel = static_cast<int>(value);
        } else if (w.rfind("mm=", 0) == 0) {
            const std::string size = w.substr(3);
            const std::size_t x = size.find('x');
            long long width = 0;
            long long height = 0;
            // The test for a missing x must come first, since the two substr calls use its
            // position. Zero is accepted as a size.
            if (x == std::string::npos || !parseInt(size.substr(0, x), 0, 100000, width) ||
                !parseInt(size.substr(x + 1), 0, 100000, height)) {
                error = "bad physical size \"" + w + "\" (WIDTHxHEIGHT in millimetres)";
                return false;
            }
            m.widthMm = static_cast<int>(width);
            m.heightMm = static_cast<int>(height);
        } else {
            error = "unknown field \"" + w + "\"";
            return false;
        }
    }
    return true;
}

// The mutex guards all the other members. `text` is the W32_MONITORS value that `monitors` was
// made from, and it counts only while `parsed` is true.
struct Tables {
    std::mutex mutex;
    bool parsed = false;
    std::string text;
    std::vector<HeadlessMonitor> monitors;
    // Copies, not references into `monitors`: a device context keeps answering after the table is
    // replaced.
    std::map<std::uintptr_t, HeadlessMonitor> dcs;
    // Starts at 1 so that no device context gets the null handle.
    std::uintptr_t nextDc = 1;
};

Tables& tables()
{
    static Tables* t = new Tables; // used until the process ends
    return *t;
}

// The table of the current W32_MONITORS value; the caller holds the mutex.
const std::vector<HeadlessMonitor>& currentMonitors(Tables& t)
{
    const char* env = std::getenv("W32_MONITORS");
    const std::string text = env ? env : "";
    // An unchanged value reuses the table without parsing. The returned reference is good only
    // while the mutex is held, because a later call may replace the vector's contents.
    if (t.parsed && text == t.text)
        return t.monitors;
    t.parsed = true;
    t.text = text;
    std::vector<HeadlessMonitor> parsed;
    std::string error;
    if (text.empty()) {
        // Under X11 RandR answers, asked again each time (monitors come and go).
        std::vector<HeadlessMonitor> randr;
        if (x11Monitors(randr)) {
            t.monitors = std::move(randr);
            t.parsed = false;
        } else {
            t.monitors = defaultMonitorTable();
        }
    } else if (parseMonitorTable(text, parsed, error)) {
        t.monitors = std::move(parsed);
    } else {
        // The bad text was already recorded as parsed, so this message appears once per value and
        // not on each call.
        std::fprintf(stderr, "w32: ignoring W32_MONITORS=\"%s\": %s\n", text.c_str(), error.c_str());
        t.monitors = defaultMonitorTable();
    }
    return t.monitors;
}

// Position plus one, so the first monitor is handle 1 and null stays free to mean no monitor. The
// handle names a position, not a particular monitor, once the table changes.
HMONITOR toHandle(std::size_t index)
{
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1));
}

// Edges are exclusive, so rectangles that merely touch do not intersect: one ending at x = 1920
// and one starting there are apart.
bool intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// Returns a copy, since the table may change as soon as the lock is gone. The default covers a
// table in which no monitor is marked primary.
HeadlessMonitor primaryMonitor()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const HeadlessMonitor& m : currentMonitors(t))
        if (m.primary)
            return m;
    return defaultMonitorTable().front();
}

std::vector<HeadlessMonitor> defaultMonitorTable()
{
    HeadlessMonitor m;
    m.name = u"\\\\.\\DISPLAY1";
    m.monitor = RECT{0, 0, 1920, 1080};
    m.work = m.monitor;
    // The same as millimetresAt96Dpi gives: 508 for 1920 pixels, and 285.75 rounded to 286 for
    // 1080.
    m.widthMm = 508;
    m.heightMm = 286;
    m.primary = true;
    return {m};
}

// Works on a local vector and moves it to `out` at the end, so a failure leaves `out` untouched.
// "A 0,0,800,600;B 800,0,1600,600" gives two monitors, with A as the primary.
bool parseMonitorTable(const std::string& text, std::vector<HeadlessMonitor>& out, std::string& error)
{
    std::vector<HeadlessMonitor> monitors;
    for (const std::string& part : split(text, ';')) {
        // Blank parts are skipped, so a trailing semicolon does no harm.
        if (tokens(part).empty())
            continue;
        HeadlessMonitor m;
        if (!parseMonitor(part, m, error))
            return false;
        // CreateDCW finds a monitor by its name without regard to case, so names must differ under
        // the same folding.
        for (const HeadlessMonitor& other : monitors) {
            if (equalNoCase(other.name, m.name)) {
                error = "monitor named twice: " + toUtf8(m.name);
                return false;
            }
        }
        monitors.push_back(m);
    }
    if (monitors.empty()) {
        error = "no monitor";
        return false;
    }
    int primaries = 0;
    for (const HeadlessMonitor& m : monitors)
        primaries += m.primary ? 1 : 0;
    if (primaries > 1) {
        error = "more than one primary monitor";
        return false;
    }
    // With none marked, the first becomes primary, so an accepted table has exactly one.
    if (primaries == 0)
        monitors.front().primary = true;
    out = std::move(monitors);
    return true;
}

} // namespace w32::detail

using namespace w32::detail;

// Goes through a copy of the table, so the handles and rectangles of one enumeration belong
// together even if the table changes during a callback. Only a null hdc is supported.
extern "C" BOOL WINAPI EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData)
{
    if (hdc || !lpfnEnum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HeadlessMonitor> monitors;
    {
        Tables& t = tables();
        std::lock_guard<std::mutex> lock(t.mutex);
        monitors = currentMonitors(t);
    }
    // Unlocked: the callback may ask for the monitors' records.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // The callback gets a pointer it may write through, so it is given a copy. The clip
        // rectangle only selects monitors; the full monitor rectangle is passed on, not the
        // overlap.
        RECT rect = monitors[i].monitor;
        if (lprcClip && !intersects(rect, *lprcClip))
            continue;
        if (!lpfnEnum(toHandle(i), nullptr, &rect, dwData))
            break;
    }
    return TRUE;
}

// The caller must set cbSize first: it tells whether the structure is the plain one or the longer
// one with room for the device name.
extern "C" BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    if (!lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::vector<HeadlessMonitor>& monitors = currentMonitors(t);
    const auto index = reinterpret_cast<std::uintptr_t>(hMonitor);
    // Checked against the table as it is now, so a handle from a longer, earlier table can fail
    // here.
    if (index == 0 || index > monitors.size()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const HeadlessMonitor& m = monitors[index - 1];
    lpmi->rcMonitor = m.monitor;
    lpmi->rcWork = m.work;
    lpmi->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    if (lpmi->cbSize == sizeof(MONITORINFOEXW)) {
        auto* ex = static_cast<MONITORINFOEXW*>(lpmi);
        // Clearing the whole array first supplies the terminating zero that the copy below leaves
        // out.
        std::memset(ex->szDevice, 0, sizeof ex->szDevice);
        std::memcpy(ex->szDevice, m.name.data(), m.name.size() * sizeof(WCHAR));
    }
    return TRUE;
}

// Takes the monitor's name, such as "\\.\DISPLAY1", as the driver argument; the other three must
// be null.
extern "C" HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm)
{
    if (!pwszDriver || pwszDevice || pszPort || pdm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::u16string name(pwszDriver);
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const HeadlessMonitor& m : currentMonitors(t)) {
        if (!equalNoCase(m.name, name))
            continue;
        // Names are unique, so there is no point in searching on; a monitor marked nodc fails like
        // an unknown name.
        if (!m.hasDc)
            break;
        // The counter only goes up, so a deleted context's handle is not handed to a later one.
        const std::uintptr_t id = t.nextDc++;
        t.dcs.emplace(id, m);
        return reinterpret_cast<HDC>(id);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Answers from the record copied by CreateDCW. An unknown or null handle gives 0 and leaves the
// last error alone, as does an index not listed here.
extern "C" int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
    if (it == t.dcs.end())
        return 0;
    const HeadlessMonitor& m = it->second;
    switch (index) {
    case HORZSIZE:
        return m.widthMm;
    case VERTSIZE:
        return m.heightMm;
    case HORZRES:
        return m.monitor.right - m.monitor.left;
    case VERTRES:
        return m.monitor.bottom - m.monitor.top;
    case BITSPIXEL:
        return m.bitsPerPixel;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        // Fixed, whatever physical size the monitor reports: mm= changes HORZSIZE and VERTSIZE but
        // not this.
        return 96;
    case VREFRESH:
        return 60;
    default:
        return 0;
    }
}

extern "C" BOOL WINAPI DeleteDC(HDC hdc)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.dcs.erase(reinterpret_cast<std::uintptr_t>(hdc)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
