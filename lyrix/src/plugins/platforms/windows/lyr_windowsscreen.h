#pragma once

// The Windows platform screens: one per monitor Win32 enumerates, primary first, each holding the
// record read once from GetMonitorInfoW and the monitor's device context; the screen manager
// owns them.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "viewer/lyr_screen.h"

#include <vector>

struct HMONITOR__;

namespace LYR {

struct LYR_API WindowsScreenData {
    enum Flag : unsigned { PrimaryScreen = 0x1, VirtualDesktop = 0x2, LockScreen = 0x4 };

    IntRect m_geometry;
    IntRect m_availableGeometry;
    // Millimetres; -1 by -1 when the monitor has no device context.
    DoubleSize m_physicalSize{-1.0, -1.0};
    int m_depth = 32;
    unsigned m_flags = VirtualDesktop;
    String m_name;
};

class LYR_API WindowsScreen : public PlatformScreen
{
public:
    explicit WindowsScreen(const WindowsScreenData& data) : m_data(data) {}

    [[nodiscard]] IntRect geometry() const override { return m_data.m_geometry; }
    [[nodiscard]] IntRect availableGeometry() const override { return m_data.m_availableGeometry; }
    [[nodiscard]] int depth() const override { return m_data.m_depth; }
    [[nodiscard]] DoubleSize physicalSize() const override { return m_data.m_physicalSize; }
    // On the virtual desktop: every listed screen that is on it, in list order.
    [[nodiscard]] std::vector<PlatformScreen*> virtualSiblings() const override;

    [[nodiscard]] const WindowsScreenData& GetData() const { return m_data; }

private:
    WindowsScreenData m_data;
};

class LYR_API WindowsScreenManager
{
public:
    WindowsScreenManager() = default;
    ~WindowsScreenManager();
    WindowsScreenManager(const WindowsScreenManager&) = delete;
    WindowsScreenManager& operator=(const WindowsScreenManager&) = delete;

    // Lists and announces every monitor not listed yet; screens already listed keep their
    // record. Always true.
    bool HandleScreenChanges();
    // Destroys every screen through the integration, last first.
    void ClearScreens();
    // -1 when no listed screen has that name.
    [[nodiscard]] int IndexOfMonitor(const String& name) const;
    [[nodiscard]] const std::vector<WindowsScreen*>& GetScreens() const { return m_screens; }

private:
    std::vector<WindowsScreen*> m_screens;
};

// The monitors' records, primary first; monitors that cannot be read are left out.
[[nodiscard]] LYR_API std::vector<WindowsScreenData> EnumerateMonitors();
[[nodiscard]] LYR_API bool ReadMonitorData(HMONITOR__* monitor, WindowsScreenData& data);

} // namespace LYR
