/*
 * Holds the state behind Window's methods: what was requested, the platform window once made, and
 * the flags that track its visibility, updates and exposure.
 */
#pragma once

// Private part of LYR::Window. Internal to the library and its tests; subclasses extend it.

#include "corelib/kernel/lyr_object_p.h"
#include "viewer/lyr_renderingareaformat.h"
#include "viewer/lyr_window.h"

namespace LYR {

class LYR_API WindowPrivate : public ObjectPrivate
{
public:
    WindowPrivate();
    ~WindowPrivate() override;

    RenderingArea::RenderingAreaType m_renderingAreaType = RenderingArea::DefaultArea;
    RenderingAreaFormat m_requestedFormat;
    PlatformWindow* m_pPlatformWindow = nullptr; // owned
    Window* m_parent = nullptr;
    Screen* m_screen = nullptr;
    // Used while there is no platform window.
    IntRect m_geometry{0, 0, -1, -1};
    Size m_minimumSize{0, 0};
    Size m_maximumSize{Window::kMaximumExtent, Window::kMaximumExtent};
    String m_title;
    Flags<WindowType> m_flags{TypeWindow};
    WindowState m_windowState = WindowNormal;
    Window::VisibilityState m_visibility = Window::VisibilityHidden;
    // 0 means no update timer is running; Window::OnEvent relies on that.
    int m_updateTimer = 0;
    bool m_visible = false;
    bool m_resizePending = true;
    bool m_updatePending = false;
    bool m_receivedExpose = false;
    bool m_exposed = false;
    // Makes ~Window release the native handle before deleting the platform window.
    bool m_createdOverNativeHandle = false;
};

} // namespace LYR
