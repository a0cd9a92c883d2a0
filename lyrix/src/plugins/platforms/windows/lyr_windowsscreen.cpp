/*
 * Turns the monitors that Win32 enumerates into platform screens. A callback collects one record
 * for each readable monitor, and HandleScreenChanges wraps each record with a new name in a
 * WindowsScreen, lists it and announces it to the integration. The manager holds the screens as
 * raw pointers until ClearScreens hands them to the integration or deletes them.
 */
#include "plugins/platforms/windows/lyr_windowsscreen.h"

#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"

#include <w32/monitor.h>
#include <w32/wingdi.h>

namespace LYR {

namespace {

// data is the address of the vector in EnumerateMonitors, still alive because the enumeration
// calls back before it returns. The primary monitor goes to the front wherever it turns up: B, A,
// C with A primary becomes A, B, C.
BOOL CALLBACK lyr_MonitorEnumCallback(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto* result = reinterpret_cast<std::vector<WindowsScreenData>*>(data);
    WindowsScreenData screen;
    if (ReadMonitorData(monitor, screen)) {
        if (screen.m_flags & WindowsScreenData::PrimaryScreen)
            result->insert(result->begin(), screen);
        else
            result->push_back(screen);
    }
    // Returning FALSE would end the enumeration, so an unreadable monitor is skipped and the rest
    // still follow.
    return TRUE;
}

} // namespace

std::vector<WindowsScreenData> EnumerateMonitors()
{
    std::vector<WindowsScreenData> result;
    EnumDisplayMonitors(nullptr, nullptr, lyr_MonitorEnumCallback, reinterpret_cast<LPARAM>(&result));
    return result;
}

bool ReadMonitorData(HMONITOR monitor, WindowsScreenData& data)
{
    MONITORINFOEXW info{};
    // The size tells Windows that this is the extended structure, the one with room for the device
    // name.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return false;
    data.m_geometry = lyr_FromRect(info.rcMonitor);
    data.m_availableGeometry = lyr_FromRect(info.rcWork);
    info.szDevice[CCHDEVICENAME - 1] = 0;
    data.m_name = String(info.szDevice);
    if (data.m_name == "WinDisc") {
        // The lock screen has no device to ask.
        data.m_flags |= WindowsScreenData::LockScreen;
    } else if (HDC dc = CreateDCW(info.szDevice, nullptr, nullptr, nullptr)) {
        // Without a device context the record keeps the depth and physical size it came with.
        data.m_depth = GetDeviceCaps(dc, BITSPIXEL);
        data.m_physicalSize = DoubleSize(GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, VERTSIZE));
        DeleteDC(dc);
    }
    data.m_flags |= WindowsScreenData::VirtualDesktop;
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        data.m_flags |= WindowsScreenData::PrimaryScreen;
    return true;
}

// Never returns an empty list: a screen off the virtual desktop, or one asked while nothing is
// listed, answers with itself.
std::vector<PlatformScreen*> WindowsScreen::virtualSiblings() const
{
    if (!(m_data.m_flags & WindowsScreenData::VirtualDesktop))
        return {const_cast<WindowsScreen*>(this)};
    std::vector<PlatformScreen*> result;
    if (WindowsContext* context = WindowsContext::GetInstance()) {
        for (WindowsScreen* screen : context->GetScreenManager().GetScreens()) {
            if (screen->m_data.m_flags & WindowsScreenData::VirtualDesktop)
                result.push_back(screen);
        }
    }
    if (result.empty())
        result.push_back(const_cast<WindowsScreen*>(this));
    return result;
}

WindowsScreenManager::~WindowsScreenManager()
{
    ClearScreens();
}

bool WindowsScreenManager::HandleScreenChanges()
{
    const std::vector<WindowsScreenData> monitors = EnumerateMonitors();
    for (const WindowsScreenData& data : monitors) {
        // A known monitor keeps the record it was created with.
        if (IndexOfMonitor(data.m_name) != -1)
            continue;
        auto* screen = new WindowsScreen(data);
        // Listed before it is announced, so code run by the announcement already finds it in
        // GetScreens().
        m_screens.push_back(screen);
        if (WindowsIntegration* integration = WindowsIntegration::GetInstance())
            integration->emitScreenAdded(screen, (data.m_flags & WindowsScreenData::PrimaryScreen) != 0);
    }
    // Vanished monitors stay listed: monitor changes are not tracked at run time.
    return true;
}

void WindowsScreenManager::ClearScreens()
{
    while (!m_screens.empty()) {
        WindowsScreen* screen = m_screens.back();
        // Taken off the list before it is destroyed, so nothing run by the destruction can find a
        // dying screen there.
        m_screens.pop_back();
        if (WindowsIntegration* integration = WindowsIntegration::GetInstance())
            integration->emitDestroyScreen(screen);
        else
            delete screen; // its Screen goes with it
    }
}

int WindowsScreenManager::IndexOfMonitor(const String& name) const
{
    for (std::size_t i = 0; i < m_screens.size(); ++i) {
        if (m_screens[i]->GetData().m_name == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace LYR
