#pragma once

// The Windows platform layer's process-wide service object. So far it keeps the screen manager;
// window classes, the window map and the window procedure come with the native windows.

#include "corelib/lyr_export.h"
#include "plugins/platforms/windows/lyr_windowsscreen.h"

namespace LYR {

class LYR_API WindowsContext
{
public:
    // Becomes the process's instance.
    WindowsContext();
    // Destroys the screens; clears the instance.
    ~WindowsContext();
    WindowsContext(const WindowsContext&) = delete;
    WindowsContext& operator=(const WindowsContext&) = delete;

    // The live instance (the Windows integration's), or null.
    [[nodiscard]] static WindowsContext* GetInstance();

    [[nodiscard]] WindowsScreenManager& GetScreenManager() { return m_screenManager; }

private:
    WindowsScreenManager m_screenManager;
};

} // namespace LYR
