#pragma once

// What the OpenGL contexts of the Windows platform (WGL and EGL) show outside: their native
// accessors, and the record through which a WGL context made elsewhere is adopted. The WGL back
// end itself is in lyr_windowsglcontext_p.h.

#include "corelib/lyr_export.h"

// The Win32 handles, as the platform layer declares them.
struct HGLRC__;
struct HWND__;

namespace LYR {

// The native accessors every platform context of this platform has (WGL and EGL).
class LYR_API WindowsOpenGLContext
{
public:
    WindowsOpenGLContext() = default;
    virtual ~WindowsOpenGLContext() = default;
    WindowsOpenGLContext(const WindowsOpenGLContext&) = delete;
    WindowsOpenGLContext& operator=(const WindowsOpenGLContext&) = delete;

    [[nodiscard]] virtual void* GetNativeContext() const = 0;
    [[nodiscard]] virtual void* GetNativeDisplay() const { return nullptr; }
    [[nodiscard]] virtual void* GetNativeConfig() const { return nullptr; }
};

// The record OpenGLContext::SetNativeHandle / GetNativeHandle carry for WGL contexts: a context
// made elsewhere is adopted from it, and a context made here is published through it.
struct WglNativeHandle {
    HGLRC__* m_context = nullptr; // HGLRC
    HWND__* m_window = nullptr;   // HWND
};

} // namespace LYR
