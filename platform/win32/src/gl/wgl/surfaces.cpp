// Xlib and GLX headers: this file stays out of unity batches.
#include "gl/wgl/surfaces.h"

#include "window/window.h"

#include <w32/error.h>
#include <w32/windowsystem.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace w32::detail {

namespace {

struct SurfaceRecord {
    int format = 0;
    GlxDrawable drawable = 0;
    bool pbuffer = false;
    int swapInterval = 1;
};

struct ChildWindow {
    unsigned long visual = 0;
    ::Window window = 0;
};

// Windows with a pixel format, and the child windows of other visuals. The lock is taken before
// any Xlib call made under it; the reader takes it only after it has let go of its display.
struct SurfaceTable {
    std::mutex mutex;
    std::map<HWND, SurfaceRecord> surfaces;
    std::map<HWND, std::vector<ChildWindow>> children;
    std::map<::Window, HWND> parents;     // X window of a client area -> its window
    std::map<::Window, HWND> childOwners; // child -> the window whose exposures it carries
    Display* display = nullptr;           // the children's connection; null until the first one
};

SurfaceTable& surfaceTable()
{
    static auto* table = new SurfaceTable; // used by the reader until the process ends
    return *table;
}

// What the reader does with the children's events: exposures become the window's, a client area
// that changed size takes its children along, one that is gone takes its records along.
void handleSurfaceEvents(const std::vector<XEvent>& batch)
{
    SurfaceTable& t = surfaceTable();
    for (const XEvent& e : batch) {
        HWND exposed = nullptr;
        RECT rect{};
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            if (e.type == Expose) {
                const auto it = t.childOwners.find(e.xexpose.window);
                if (it != t.childOwners.end()) {
                    exposed = it->second;
                    rect = RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                e.xexpose.y + e.xexpose.height};
                }
            } else if (e.type == ConfigureNotify && e.xconfigure.window == e.xconfigure.event) {
                const auto parent = t.parents.find(e.xconfigure.window);
                if (parent != t.parents.end())
                    for (const ChildWindow& c : t.children[parent->second])
                        XResizeWindow(t.display, c.window, static_cast<unsigned>(e.xconfigure.width),
                                      static_cast<unsigned>(e.xconfigure.height));
            } else if (e.type == DestroyNotify && e.xdestroywindow.window == e.xdestroywindow.event) {
                const auto parent = t.parents.find(e.xdestroywindow.window);
                if (parent != t.parents.end()) {
                    const HWND hwnd = parent->second;
                    for (const ChildWindow& c : t.children[hwnd])
                        t.childOwners.erase(c.window); // gone with their parent
                    t.children.erase(hwnd);
                    t.surfaces.erase(hwnd);
                    t.parents.erase(parent);
                }
            }
        }
        if (exposed)
            windowExposed(exposed, rect);
    }
    XFlush(t.display);
}

void surfaceReader(Display* display)
{
    std::vector<XEvent> batch;
    for (;;) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, 100);
        batch.clear();
        XLockDisplay(display);
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            batch.push_back(e);
        }
        XUnlockDisplay(display);
        if (!batch.empty())
            handleSurfaceEvents(batch);
    }
}

// The children's connection, opened with its reader at the first child (the table's lock held).
Display* childDisplayLocked(SurfaceTable& t)
{
    if (t.display)
        return t.display;
    if (!w32NativeDisplay())
        return nullptr; // headless: XInitThreads has not been called either
    t.display = XOpenDisplay(DisplayString(static_cast<Display*>(w32NativeDisplay())));
    if (t.display)
        std::thread(&surfaceReader, t.display).detach();
    return t.display;
}

// Watches the client area of a window (its size and its end) on the children's connection.
bool watchParentLocked(SurfaceTable& t, HWND hwnd, ::Window parent)
{
    Display* d = childDisplayLocked(t);
    if (!d)
        return false;
    if (!t.parents.count(parent)) {
        XSelectInput(d, parent, StructureNotifyMask);
        t.parents[parent] = hwnd;
    }
    return true;
}

unsigned long drawableForVisualLocked(SurfaceTable& t, HWND hwnd, unsigned long visualId)
{
    const ::Window parent = w32NativeWindow(hwnd);
    if (!parent || !visualId)
        return 0;
    Display* d = childDisplayLocked(t);
    if (!d || !watchParentLocked(t, hwnd, parent))
        return 0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, parent, &attributes))
        return 0;
    if (XVisualIDFromVisual(attributes.visual) == visualId)
        return parent;
    for (const ChildWindow& c : t.children[hwnd])
        if (c.visual == visualId)
            return c.window;
    XVisualInfo wanted{};
    wanted.visualid = visualId;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &wanted, &count);
    if (!info)
        return 0;
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(d, attributes.root, info->visual, AllocNone);
    set.border_pixel = 0;
    set.background_pixmap = None;
    set.bit_gravity = NorthWestGravity;
    set.event_mask = ExposureMask; // input is not selected, so it reaches the window itself
    const ::Window child =
        XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), 0, info->depth, InputOutput, info->visual,
                      CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask, &set);
    XFree(info);
    if (!child)
        return 0;
    XMapWindow(d, child);
    XSync(d, False); // the window exists before another connection draws into it
    t.children[hwnd].push_back(ChildWindow{visualId, child});
    t.childOwners[child] = hwnd;
    return child;
}

// Records of message-only windows that are gone (their pbuffers have no X window to end with).
void sweepSurfacesLocked(SurfaceTable& t)
{
    const GlxApi* api = glxApi();
    for (auto it = t.surfaces.begin(); it != t.surfaces.end();) {
        if (it->second.pbuffer && !IsWindow(it->first)) {
            if (api)
                api->destroyPbuffer(glxDisplay(), it->second.drawable);
            it = t.surfaces.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

bool setSurfaceFormat(HWND hwnd, int format)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const FbConfig* config = fbConfig(format);
    if (!config) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return false;
    }
    SurfaceTable& t = surfaceTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.surfaces.count(hwnd)) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT); // a window's format is set once
        return false;
    }
    sweepSurfacesLocked(t);
    SurfaceRecord record;
    record.format = format;
    if (w32NativeWindow(hwnd)) {
        if (!(config->drawableTypes & GLX_WINDOW_BIT)) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return false;
        }
        record.drawable = drawableForVisualLocked(t, hwnd, config->visualId);
    } else {
        // A message-only window (or one of a headless process, which has no formats).
        if (!(config->drawableTypes & GLX_PBUFFER_BIT)) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return false;
        }
        const int attributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        record.drawable = glxApi()->createPbuffer(glxDisplay(), config->config, attributes);
        record.pbuffer = true;
    }
    if (!record.drawable) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return false;
    }
    t.surfaces[hwnd] = record;
    return true;
}

int surfaceFormat(HWND hwnd)
{
    SurfaceTable& t = surfaceTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.surfaces.find(hwnd);
    return it == t.surfaces.end() ? 0 : it->second.format;
}

bool surfaceDrawable(HWND hwnd, GlxDrawable* drawable, int* format)
{
    SurfaceTable& t = surfaceTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.surfaces.find(hwnd);
    if (it == t.surfaces.end())
        return false;
    *drawable = it->second.drawable;
    *format = it->second.format;
    return true;
}

void setSurfaceSwapInterval(HWND hwnd, int interval)
{
    SurfaceTable& t = surfaceTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.surfaces.find(hwnd);
    if (it != t.surfaces.end())
        it->second.swapInterval = interval;
}

int surfaceSwapInterval(HWND hwnd)
{
    SurfaceTable& t = surfaceTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.surfaces.find(hwnd);
    return it == t.surfaces.end() ? 1 : it->second.swapInterval;
}

unsigned long windowDrawableForVisual(HWND hwnd, unsigned long visualId)
{
    SurfaceTable& t = surfaceTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    return drawableForVisualLocked(t, hwnd, visualId);
}

} // namespace w32::detail
