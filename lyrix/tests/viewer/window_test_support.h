/*
 * Lets tests drive the library's windows and read back what reached the platform side. The fixture
 * installs an integration and then an application over it; creating a window calls
 * CreatePlatformWindow, which records the new platform window and hands it the integration's
 * deletion counter. Tests read those counters and lists directly, and PumpUntil runs the
 * application thread's events until a condition holds. The integration has to outlive the
 * application and the platform windows, because they hold pointers into it.
 */
#pragma once

// Library windows without a native window system: an integration whose platform windows are plain
// PlatformWindows that count what they are told, monitors of any layout, and an application over
// that integration.

#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_windowsguieventdispatcher.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lyr_window_test {

class CountingPlatformWindow : public LYR::PlatformWindow
{
public:
    // The counter belongs to the integration, so it still holds the total after this platform
    // window is gone; null switches counting off.
    CountingPlatformWindow(LYR::Window* window, int* deleted) : PlatformWindow(window), m_deleted(deleted) {}
    ~CountingPlatformWindow() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    void SetVisible(bool visible) override { m_visibleCalls.push_back(visible); }
    void SetWindowTitle(const LYR::String& title) override { m_titles.emplace_back(title.c_str()); }
    void SetGeometry(const LYR::IntRect& rect) override
    {
        ++m_geometryCalls;
        PlatformWindow::SetGeometry(rect);
    }
    bool IsEmbedded(const PlatformWindow*) const override { return m_embedded; }
    using PlatformWindow::GetScreenForGeometry;

    int* m_deleted;
    std::vector<bool> m_visibleCalls;
    std::vector<std::string> m_titles;
    int m_geometryCalls = 0;
    bool m_embedded = false;
};

class CountingIntegration : public LYR::PlatformIntegration
{
public:
    using PlatformIntegration::DestroyScreen;
    using PlatformIntegration::ScreenAdded;

    LYR::PlatformWindow* CreatePlatformWindow(LYR::Window* window) const override
    {
        if (m_refuse)
            return nullptr;
        auto* made = new CountingPlatformWindow(window, &m_deleted);
        // These pointers are not owned, and a deleted platform window is not taken out of the
        // list, so look at m_deleted before following an old entry.
        m_made.push_back(made);
        return made;
    }
    LYR::AbsEventDispatcher* CreateEventDispatcher() const override
    {
        return new LYR::WindowsGuiEventDispatcher(nullptr);
    }

    bool m_refuse = false;
    mutable int m_deleted = 0;
    mutable std::vector<CountingPlatformWindow*> m_made;
};

class LayoutScreen : public LYR::PlatformScreen
{
public:
    explicit LayoutScreen(const LYR::IntRect& geometry) : m_geometry(geometry) {}
    LYR::IntRect geometry() const override { return m_geometry; }
    int depth() const override { return 32; }
    std::vector<LYR::PlatformScreen*> virtualSiblings() const override
    {
        // An empty list falls back to the base class's answer, so a screen needs siblings set only
        // when a test lays out several.
        return m_siblings.empty() ? PlatformScreen::virtualSiblings() : m_siblings;
    }

    LYR::IntRect m_geometry;
    std::vector<LYR::PlatformScreen*> m_siblings;
};

// Right and bottom are edges, not sizes: WtRect(10, 10, 110, 60) is 100 wide and 50 high.
inline LYR::IntRect WtRect(int left, int top, int right, int bottom)
{
    LYR::IntRect r;
    r.InitCoords(left, top, right, bottom);
    return r;
}

// The counting integration installed, then an application over it; both go in reverse order.
class WindowFixtureBase
{
protected:
    WindowFixtureBase()
    {
        LYR::lyr_SetPlatformIntegration(&m_integration);
        m_application = std::make_unique<LYR::Application>();
    }
    ~WindowFixtureBase()
    {
        m_application.reset();
        // The screens go while the integration is still installed, since it is the integration
        // that destroys them.
        for (LYR::Screen* screen : LYR::WinApplication::GetScreens())
            m_integration.DestroyScreen(screen->handle());
        LYR::lyr_SetPlatformIntegration(nullptr);
    }
    void NewApplication()
    {
        // Without this reset, the new application would be constructed while the old one was still
        // alive.
        m_application.reset();
        m_application = std::make_unique<LYR::Application>();
    }
    CountingPlatformWindow* PlatformOf(const LYR::Window& window)
    {
        // The cast holds only for windows whose platform half came from CountingIntegration.
        return static_cast<CountingPlatformWindow*>(window.GetHandle());
    }
    // Runs the application thread's events until `done` holds or `milliseconds` pass.
    static bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
    {
        LYR::EventLoop loop;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // The condition is tested before the deadline, so one that already holds succeeds even
        // with a timeout of 0.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            loop.ProcessEvents(LYR::EventLoop::AllEvents, 10);
        }
        return true;
    }

    CountingIntegration m_integration;
    std::unique_ptr<LYR::Application> m_application;
};

} // namespace lyr_window_test
