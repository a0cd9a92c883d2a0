#pragma once

// The Windows platform layer's process-wide service object: the screen manager, and (in its private
// part) the window classes of library windows, message-only windows, the HWND map and the
// screen's device context.

#include "corelib/lyr_export.h"
#include "plugins/platforms/windows/lyr_windowsscreen.h"

#include <memory>

namespace LYR {

class WindowsContextPrivate;

class LYR_API WindowsContext
{
public:
    // Becomes the process's instance.
    WindowsContext();
    // Destroys the screens, unregisters the window classes; clears the instance.
    ~WindowsContext();
    WindowsContext(const WindowsContext&) = delete;
    WindowsContext& operator=(const WindowsContext&) = delete;

    // The live instance (the Windows integration's), or null.
    [[nodiscard]] static WindowsContext* GetInstance();

    [[nodiscard]] WindowsScreenManager& GetScreenManager() { return m_screenManager; }

    WindowsContextPrivate& lyr_d();
    const WindowsContextPrivate& lyr_d() const;

private:
    WindowsScreenManager m_screenManager;
    std::unique_ptr<WindowsContextPrivate> m_d;
};

} // namespace LYR
