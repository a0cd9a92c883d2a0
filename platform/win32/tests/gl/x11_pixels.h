// Reading back what a window shows, from a connection of the test's own.
#pragma once

#include <X11/Xlib.h>

namespace w32test {

// The X window that holds a window's drawing: its child drawable when it has one.
inline ::Window drawnWindow(Display* display, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return window;
    const ::Window drawn = count ? children[count - 1] : window;
    if (children)
        XFree(children);
    return drawn;
}

} // namespace w32test
