/*
 * Connects the window layer to an X server over one shared connection, opened on first use and
 * kept until the process ends. Calls from window code send requests on the caller's thread, while
 * one detached reader thread collects events in batches, translates X windows to HWNDs through a
 * shared map and posts the matching messages. Calls that wait for a reply must wake the reader
 * afterwards, because they can pull events into Xlib's queue where its poll can't see them.
 * Without a display the connection is null, and each entry point returns a failure value or does
 * nothing.
 */
#include "window/x11/x11.h"

#include "base/text.h"
#include "queue/queue.h"
#include "window/window.h"

#include <w32/windowsystem.h>
#include <w32/winuser.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace w32::detail {

namespace {

// StructureNotifyMask brings a window's own ConfigureNotify events. Key events are not selected,
// so the modifier state comes from pointer events.
constexpr long kEventMask =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask | FocusChangeMask;

// The display, root, descriptor and atoms are filled in by open() before the pointer is published
// and don't change afterwards, so they are read without a lock. What changes later is either
// guarded by mapMutex, atomic, or touched by the reader alone.
struct X11Connection {
    Display* display = nullptr;
    ::Window root = 0;
    // An eventfd that other threads write to in order to end the reader's poll early.
    int wakeFd = -1;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;

    std::mutex mapMutex; // a leaf: nothing is called with it held
    std::unordered_map<::Window, HWND> windows;

    std::atomic<unsigned> keyState{0};
    std::atomic<unsigned> xButtons{0}; // MK_XBUTTON1/2: the core state mask has no bits for them
    // Written by the reader, cleared by x11ForgetFocus and read by x11Focus, which may all run on
    // different threads.
    std::atomic<HWND> focus{nullptr};
    HWND lostFocus = nullptr; // the reader's own
};

// Set once, before the reader starts; read by the reader and by x11ForgetFocus.
std::atomic<X11Connection*> g_x11{nullptr};

// Protocol errors (a window that is already gone, a bad match) are reported and the program goes
// on, where Xlib's default handler would end it.
int reportXError(Display* display, XErrorEvent* error)
{
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "w32: X error %s (request %d.%d, resource 0x%lx); ignored\n", text, error->request_code,
                 error->minor_code, error->resourceid);
    return 0;
}

// Null means the X window has no entry, either because it was never ours or because
// x11DestroyWindow has already erased it. The lock ends with the call, so the caller can go on to
// take the window table's lock without nesting the two.
HWND windowOf(::Window window)
{
    std::lock_guard<std::mutex> lock(g_x11.load()->mapMutex);
    const auto it = g_x11.load()->windows.find(window);
    return it == g_x11.load()->windows.end() ? nullptr : it->second;
}

// The MK_* state after an event whose X state (taken before it) is `state`.
WPARAM mouseKeys(unsigned state)
{
    WPARAM keys = 0;
    if (state & Button1Mask)
        keys |= MK_LBUTTON;
    // X numbers the middle button 2 and the right one 3.
    if (state & Button2Mask)
        keys |= MK_MBUTTON;
    if (state & Button3Mask)
        keys |= MK_RBUTTON;
    if (state & ShiftMask)
        keys |= MK_SHIFT;
    if (state & ControlMask)
        keys |= MK_CONTROL;
    return keys | g_x11.load()->xButtons.load();
}

// Wheel and side buttons give 0, which leaves the state in routeButton as it was.
unsigned buttonMask(unsigned button)
{
    switch (button) {
    case 1:
        return Button1Mask;
    case 2:
        return Button2Mask;
    case 3:
        return Button3Mask;
    default:
        return 0;
    }
}

void routeButton(HWND hwnd, const XButtonEvent& e, bool press)
{
    const LPARAM client = MAKELONG(e.x, e.y);
    const POINT pt{e.x_root, e.y_root};
    // X gives the state before the event, while Windows messages carry the state after it, so the
    // button's own bit is added or removed here. Pressing the left button with nothing held
    // arrives as state 0 and goes out with MK_LBUTTON; its release arrives with Button1Mask and
    // goes out without it.
    unsigned state = e.state;
    if (press)
        state |= buttonMask(e.button);
    else
        state &= ~buttonMask(e.button);
    UINT message = 0;
    WPARAM high = 0;
    switch (e.button) {
    case 1:
        message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case 2:
        message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case 3:
        message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case 4:
    // X reports wheel steps as buttons, 4 for up and 5 for down. The message takes root
    // coordinates in its lParam, where the other button messages take client ones, and has the
    // signed delta in the high word of wParam.
    case 5: {
        if (!press)
            return; // a wheel step is one press and release
        const short delta = e.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
        const WPARAM wParam = MAKELONG(mouseKeys(state), delta);
        postInputMessage(hwnd, WM_MOUSEWHEEL, wParam, MAKELONG(e.x_root, e.y_root), pt);
        return;
    }
    case 8:
    case 9: {
        // The bit is changed before mouseKeys reads it below, so these messages carry the state
        // after the event too. It has to be remembered between events because later motion events
        // don't report it.
        const unsigned bit = e.button == 8 ? MK_XBUTTON1 : MK_XBUTTON2;
        if (press)
            g_x11.load()->xButtons |= bit;
        else
            g_x11.load()->xButtons &= ~bit;
        message = press ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        // The high word of wParam tells which side button it was; for the three main buttons it
        // stays 0.
        high = e.button == 8 ? XBUTTON1 : XBUTTON2;
        break;
    }
    // Other buttons, such as 6 and 7 for sideways scrolling, produce no message.
    default:
        return;
    }
    postInputMessage(hwnd, message, MAKELONG(mouseKeys(state), high), client, pt);
}

// Drops focus events caused by a keyboard grab starting or ending, and those that only reflect the
// pointer's place or a move to or from a descendant. Both the FocusOut look-ahead and the FocusIn
// case in route use this test, so they agree on which window gains the focus.
bool countsForFocus(const XFocusChangeEvent& e)
{
    return (e.mode == NotifyNormal || e.mode == NotifyWhileGrabbed) && e.detail != NotifyInferior &&
           e.detail != NotifyPointer && e.detail != NotifyPointerRoot && e.detail != NotifyDetailNone;
}

// Runs without the display lock, because the window functions called here may need the window
// table's lock. It takes the whole batch rather than single events so that a FocusOut can look
// ahead for its FocusIn.
void route(const std::vector<XEvent>& batch)
{
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const XEvent& e = batch[i];
        HWND hwnd = windowOf(e.xany.window);
        if (!hwnd)
            continue; // a window that died meanwhile, or another client's
        switch (e.type) {
        case ButtonPress:
        case ButtonRelease:
            g_x11.load()->keyState = e.xbutton.state;
            routeButton(hwnd, e.xbutton, e.type == ButtonPress);
            break;
        case MotionNotify:
            g_x11.load()->keyState = e.xmotion.state;
            postInputMessage(hwnd, WM_MOUSEMOVE, mouseKeys(e.xmotion.state), MAKELONG(e.xmotion.x, e.xmotion.y),
                             POINT{e.xmotion.x_root, e.xmotion.y_root});
            break;
        case Expose:
            windowExposed(hwnd, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                     e.xexpose.y + e.xexpose.height});
            break;
        case ConfigureNotify:
            // Accepts only what a window reports about itself. The serial goes along so that
            // windowConfigured can tell a report that predates the layer's latest geometry request
            // from a current one.
            if (e.xconfigure.window == e.xconfigure.event)
                windowConfigured(hwnd,
                                 RECT{e.xconfigure.x, e.xconfigure.y, e.xconfigure.x + e.xconfigure.width,
                                      e.xconfigure.y + e.xconfigure.height},
                                 e.xconfigure.serial);
            break;
        case ClientMessage:
            // The long values are valid only in format 32, so this is checked before the first one
            // is compared. The window is not destroyed here; its owner gets WM_CLOSE and decides.
            if (e.xclient.message_type == g_x11.load()->wmProtocols && e.xclient.format == 32 &&
                static_cast<Atom>(e.xclient.data.l[0]) == g_x11.load()->wmDeleteWindow)
                postSystemMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case FocusIn:
            if (countsForFocus(e.xfocus)) {
                // The value left by the last FocusOut is used once. When focus moves from A to B,
                // A gets WM_KILLFOCUS naming B, then B gets WM_SETFOCUS naming A.
                const HWND previous = g_x11.load()->lostFocus;
                g_x11.load()->lostFocus = nullptr;
                g_x11.load()->focus = hwnd;
                postSystemMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
            }
            break;
        case FocusOut:
            if (countsForFocus(e.xfocus)) {
                // The window that gains the focus is announced in the same batch when it is ours.
                HWND gaining = nullptr;
                // Stops at the first counting FocusIn whose window is in the map. If there is
                // none, gaining stays null, and the message says that no window of ours took the
                // focus.
                for (std::size_t j = i + 1; j < batch.size() && !gaining; ++j)
                    if (batch[j].type == FocusIn && countsForFocus(batch[j].xfocus))
                        gaining = windowOf(batch[j].xany.window);
                g_x11.load()->lostFocus = hwnd;
                // Already names the gaining window, so x11Focus does not report null between the
                // two messages.
                g_x11.load()->focus = gaining;
                postSystemMessage(hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(gaining), 0);
            }
            break;
        default:
            break;
        }
    }
}

// Takes every event that has arrived, holding the display meanwhile.
void collect(X11Connection& x, std::vector<XEvent>& batch)
{
    XLockDisplay(x.display);
    // XNextEvent blocks on an empty queue, so it is called only after XPending has reported an
    // event. Holding the display over the whole loop keeps another thread from taking that event
    // in between.
    while (XPending(x.display) > 0) {
        XEvent e;
        XNextEvent(x.display, &e);
        // Appends, so a second call extends the same batch and route sees both halves of a focus
        // change together.
        batch.push_back(e);
    }
    XUnlockDisplay(x.display);
}

// The last focus event decides, whatever follows it: FocusOut then Expose gives true, FocusOut
// then FocusIn gives false.
bool endsWithFocusOut(const std::vector<XEvent>& batch)
{
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        if (it->type == FocusIn)
            return false;
        if (it->type == FocusOut)
            return true;
    }
    return false;
}

// Waits on the connection without ever blocking inside Xlib, takes what has arrived while holding
// the display, and routes it with the display let go.
void readerLoop()
{
    X11Connection& x = *g_x11.load();
    std::vector<XEvent> batch;
    bool replyPending = false;
    for (;;) {
        pollfd fds[2] = {{ConnectionNumber(x.display), POLLIN, 0}, {x.wakeFd, POLLIN, 0}};
        // While another thread waits for a reply, Xlib leaves the socket to it: polling again at
        // once would spin until that thread has run (a hundred turns per GLX round trip).
        if (replyPending)
            ::poll(&fds[1], 1, 1);
        // The timeout catches events that another thread's reply wait read into Xlib's queue.
        ::poll(fds, 2, replyPending ? 0 : 100);
        std::uint64_t value;
        // Resets the counter. Left unread, it would keep the descriptor readable and the loop
        // would never sleep; the descriptor is non-blocking, so the read fails once the counter is
        // empty.
        while (::read(x.wakeFd, &value, sizeof value) > 0) {
        }
        batch.clear();
        collect(x, batch);
        // A focus change is a FocusOut and a FocusIn; when only the first has been read, give the
        // second a moment, so the window losing the focus learns which one gains it.
        if (endsWithFocusOut(batch)) {
            pollfd more{ConnectionNumber(x.display), POLLIN, 0};
            // Waits at most 10 ms. If the focus went to another program no FocusIn follows, and
            // the batch is routed as it is.
            if (::poll(&more, 1, 10) > 0)
                collect(x, batch);
        }
        route(batch);
        // The socket was readable but no event came out of it, so the bytes are taken to be a
        // reply for another thread. The next turn first waits up to 1 ms on the wake descriptor
        // alone.
        replyPending = batch.empty() && (fds[0].revents & POLLIN);
    }
}

// After a request that waited for a reply: events read meanwhile sit in Xlib's queue, where the
// reader's poll does not see them.
void wakeReader()
{
    const std::uint64_t one = 1;
    // The result can be ignored: a write that fails because the counter is full leaves the
    // descriptor readable, which wakes the reader anyway.
    [[maybe_unused]] auto written = ::write(g_x11.load()->wakeFd, &one, sizeof one);
}

// Makes the choice between X and headless. The value headless ends it before any Xlib call, an
// unknown value is reported and then treated like an unset one, and a missing DISPLAY or a failed
// connection also gives null.
X11Connection* open()
{
    const char* choice = std::getenv("W32_WINDOW_SYSTEM");
    const std::string wanted = choice ? choice : "";
    if (wanted == "headless")
        return nullptr;
    if (!wanted.empty() && wanted != "x11")
        std::fprintf(stderr, "w32: ignoring W32_WINDOW_SYSTEM=\"%s\" (headless or x11)\n", wanted.c_str());
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        if (wanted == "x11")
            std::fprintf(stderr, "w32: W32_WINDOW_SYSTEM=x11 but no DISPLAY; windows are headless\n");
        return nullptr;
    }
    // Must come before the other Xlib calls, as the display is shared between threads and
    // XLockDisplay has no effect without it.
    if (!XInitThreads())
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "w32: cannot open display \"%s\"; windows are headless\n", name);
        return nullptr;
    }
    // The handler applies to the whole process, and is installed before the first requests are
    // made below.
    XSetErrorHandler(&reportXError);
    auto* x = new X11Connection; // lives until the process ends, as the connection does
    x->display = display;
    x->root = DefaultRootWindow(display);
    x->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    x->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    x->wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    x->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    x->utf8String = XInternAtom(display, "UTF8_STRING", False);
    // Published before the thread starts, because readerLoop and the event helpers use the pointer
    // without checking it for null.
    g_x11 = x;
    std::thread(&readerLoop).detach();
    return x;
}

X11Connection* connection()
{
    // The static runs open() once, even if several threads arrive together. A null result is kept
    // as well, so a failed connection is not tried again.
    static X11Connection* x = open();
    return x;
}

// Negative extents are raised to 1 as well: a width of 640 stays 640, while 0 and -5 both give 1.
int clampedSize(LONG size)
{
    return size > 0 ? static_cast<int>(size) : 1; // X has no empty windows
}

} // namespace

// The first call may open the display and start the reader, so asking is not free of side effects.
bool x11Active()
{
    return connection() != nullptr;
}

void* x11Display()
{
    X11Connection* x = connection();
    return x ? x->display : nullptr;
}

unsigned long x11CreateWindow(HWND hwnd, unsigned long parent, const RECT& client, bool topLevel,
                              const std::u16string& title, unsigned long* serial)
{
    X11Connection* x = connection();
    if (!x)
        return 0;
    XSetWindowAttributes attributes{};
    // Selecting the events as part of the creation leaves no gap in which one could be missed.
    attributes.event_mask = kEventMask;
    // Windows exposes nothing when a window shrinks; X's default gravity would expose all of it.
    attributes.bit_gravity = NorthWestGravity;
    // With no background the server paints nothing by itself when an area is exposed, so old
    // contents stay until the window paints.
    attributes.background_pixmap = None;
    // The lock makes the serial read next belong to this very request; another thread's request in
    // between would shift it.
    XLockDisplay(x->display);
    *serial = NextRequest(x->display);
    const ::Window window = XCreateWindow(x->display, parent ? parent : x->root, client.left, client.top,
                                          clampedSize(client.right - client.left),
                                          clampedSize(client.bottom - client.top), 0, CopyFromParent, InputOutput,
                                          CopyFromParent, CWEventMask | CWBitGravity | CWBackPixmap, &attributes);
    if (window) {
        {
            // The entry is made while the display is still held. The reader needs the display to
            // collect events, so it can't pick up one for this window before the map knows it.
            std::lock_guard<std::mutex> lock(x->mapMutex);
            x->windows[window] = hwnd;
        }
        // A child has no dealings with the window manager, so only a top-level window announces
        // that it understands close requests.
        if (topLevel) {
            XSetWMProtocols(x->display, window, &x->wmDeleteWindow, 1);
            XSizeHints hints{};
            // These flags present the place and size as the user's choice, which asks the window
            // manager to keep them rather than place the window itself.
            hints.flags = USPosition | USSize;
            hints.x = client.left;
            hints.y = client.top;
            hints.width = clampedSize(client.right - client.left);
            hints.height = clampedSize(client.bottom - client.top);
            XSetWMNormalHints(x->display, window, &hints);
        }
    }
    XUnlockDisplay(x->display);
    if (window && topLevel)
        x11SetTitle(window, title);
    // A round trip: once CreateWindowExW returns, other clients can find the window.
    XSync(x->display, False);
    wakeReader();
    return window;
}

// Runs with the window table's lock held when called from forgetWindowLocked, so it must not take
// that lock itself.
void x11DestroyWindow(unsigned long window)
{
    X11Connection* x = connection();
    if (!x || !window)
        return;
    {
        std::lock_guard<std::mutex> lock(x->mapMutex);
        // Erased before the request is sent, so events still on their way find no HWND and route
        // drops them.
        x->windows.erase(window);
    }
    XDestroyWindow(x->display, window);
    // Xlib buffers requests, and this thread may make no other X call for a long time; the flush
    // sends the request now.
    XFlush(x->display);
}

// Returns the request's serial, or 0 without a window. If it is 120, a ConfigureNotify carrying
// 118 describes the window before this change and can be recognised as stale.
unsigned long x11Configure(unsigned long window, const RECT& client)
{
    X11Connection* x = connection();
    if (!x || !window)
        return 0;
    XLockDisplay(x->display);
    const unsigned long serial = NextRequest(x->display);
    XMoveResizeWindow(x->display, window, client.left, client.top, clampedSize(client.right - client.left),
                      clampedSize(client.bottom - client.top));
    XUnlockDisplay(x->display);
    XFlush(x->display);
    return serial;
}

void x11Show(unsigned long window, bool show)
{
    X11Connection* x = connection();
    if (!x || !window)
        return;
    if (show)
        XMapWindow(x->display, window);
    else
        XUnmapWindow(x->display, window);
    XFlush(x->display);
}

void x11Restack(unsigned long window, bool raise)
{
    X11Connection* x = connection();
    if (!x || !window)
        return;
    if (raise)
        XRaiseWindow(x->display, window);
    else
        XLowerWindow(x->display, window);
    XFlush(x->display);
}

void x11SetTitle(unsigned long window, const std::u16string& title)
{
    X11Connection* x = connection();
    if (!x || !window)
        return;
    const std::string text = toUtf8(title);
    // The title is set twice: as the classic name property, and as UTF-8 text in the property that
    // newer window managers prefer.
    XStoreName(x->display, window, text.c_str());
    XChangeProperty(x->display, window, x->netWmName, x->utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XFlush(x->display);
}

void x11SetFocus(unsigned long window)
{
    X11Connection* x = connection();
    if (!x || !window)
        return;
    // Only asks for the focus. The value behind x11Focus changes when the reader routes the
    // resulting events. A window that is not viewable causes a protocol error, which reportXError
    // prints without ending the program.
    XSetInputFocus(x->display, window, RevertToParent, CurrentTime);
    XFlush(x->display);
}

bool x11CursorPos(POINT* point)
{
    X11Connection* x = connection();
    if (!x)
        return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    const bool ok = XQueryPointer(x->display, x->root, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    // Comes before the result is checked, since a failed query has waited for a reply just the
    // same.
    wakeReader();
    if (!ok)
        return false;
    *point = POINT{rootX, rootY};
    return true;
}

// The point is both input and output: client coordinates go in, root coordinates come out, and on
// failure it is left as it was.
bool x11ClientToScreen(unsigned long window, POINT* point)
{
    X11Connection* x = connection();
    if (!x || !window)
        return false;
    int screenX = 0, screenY = 0;
    ::Window child = 0;
    const bool ok =
        XTranslateCoordinates(x->display, window, x->root, point->x, point->y, &screenX, &screenY, &child);
    wakeReader();
    if (!ok)
        return false;
    *point = POINT{screenX, screenY};
    return true;
}

// Answers without a round trip, from the state that came with the last button or motion event.
// Keys that have no bit in that state are reported as up.
bool x11KeyDown(int virtualKey)
{
    X11Connection* x = connection();
    if (!x)
        return false;
    unsigned mask = 0;
    switch (virtualKey) {
    case VK_SHIFT:
        mask = ShiftMask;
        break;
    case VK_CONTROL:
        mask = ControlMask;
        break;
    case VK_MENU:
        mask = Mod1Mask;
        break;
    case VK_LWIN:
    case VK_RWIN:
        mask = Mod4Mask; // X does not tell the two apart
        break;
    case VK_LBUTTON:
        mask = Button1Mask;
        break;
    case VK_MBUTTON:
        mask = Button2Mask;
        break;
    case VK_RBUTTON:
        mask = Button3Mask;
        break;
    default:
        return false;
    }
    return (x->keyState.load() & mask) != 0;
}

HWND x11Focus()
{
    X11Connection* x = connection();
    return x ? x->focus.load() : nullptr;
}

void x11ForgetFocus(HWND hwnd)
{
    // Reads the pointer directly instead of calling connection(), so forgetting a window never
    // opens a display.
    if (X11Connection* x = g_x11.load()) {
        HWND focused = hwnd;
        // Clears the focus only if it still names this window. The reader may store another window
        // at the same moment, and a plain store of null would wipe that out.
        x->focus.compare_exchange_strong(focused, nullptr);
    }
}

// The list is built in a local table and moved to the caller only at the end, so on false the
// caller's vector is unchanged.
bool x11Monitors(std::vector<HeadlessMonitor>& out)
{
    X11Connection* x = connection();
    if (!x)
        return false;
    int count = 0;
    // True asks for active monitors only. The result may be null, which the loop and the release
    // below both check.
    XRRMonitorInfo* monitors = XRRGetMonitors(x->display, x->root, True, &count);
    // Bits per pixel of the root depth's pixmap format (24-bit depth stores 32).
    int bits = DefaultDepth(x->display, DefaultScreen(x->display));
    int formats = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(x->display, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == bits)
                bits = list[i].bits_per_pixel;
        XFree(list);
    }
    wakeReader();
    std::vector<HeadlessMonitor> table;
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo& info = monitors[i];
        HeadlessMonitor m;
        m.name = fromUtf8("\\\\.\\DISPLAY" + std::to_string(i + 1));
        m.monitor = RECT{info.x, info.y, info.x + info.width, info.y + info.height};
        // No panel or dock space is subtracted, so the work area equals the full monitor.
        m.work = m.monitor;
        m.widthMm = info.mwidth;
        m.heightMm = info.mheight;
        m.bitsPerPixel = bits;
        m.primary = info.primary != 0;
        table.push_back(m);
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    if (table.empty())
        return false;
    bool primary = false;
    for (const HeadlessMonitor& m : table)
        primary = primary || m.primary;
    // Makes sure one monitor is primary even if the server names none: the one at (0, 0), or else
    // the first. With monitors at (1920, 0) and (0, 0) the second is chosen.
    if (!primary) {
        HeadlessMonitor* origin = &table.front();
        for (HeadlessMonitor& m : table)
            if (m.monitor.left == 0 && m.monitor.top == 0) {
                origin = &m;
                break;
            }
        origin->primary = true;
    }
    out = std::move(table);
    return true;
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" int WINAPI w32WindowSystem()
{
    return x11Active() ? W32_WINDOW_SYSTEM_X11 : W32_WINDOW_SYSTEM_HEADLESS;
}

// Hands out the same connection that the reader thread uses until the process ends, so the caller
// must not close it. Null means headless.
extern "C" void* WINAPI w32NativeDisplay()
{
    return x11Display();
}
