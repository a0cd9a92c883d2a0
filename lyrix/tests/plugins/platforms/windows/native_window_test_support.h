#pragma once

// Library windows with native windows under an Application (the Windows integration makes them):
// the window-system records they queue (held back from delivery), the queue of the test thread run
// by hand.

#include "plugins/platforms/windows/lyr_windowscontext.h"
#include "plugins/platforms/windows/lyr_windowscontext_p.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_window.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include <w32/synchapi.h>
#include <w32/winuser.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace lyr_native_test {

using Records = LYR::WindowSystemInterfacePrivate::Records;
using Sys = LYR::WindowSystemInterfacePrivate;

inline LYR::IntRect NwRect(int left, int top, int right, int bottom)
{
    LYR::IntRect r;
    r.InitCoords(left, top, right, bottom);
    return r;
}

// A window whose native-event hook answers one message.
class HookedWindow : public LYR::Window
{
public:
    using Window::Window;
    bool OnNativeEvent(const LYR::String& eventType, void* message, long* result) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        m_lastType = eventType.c_str();
        if (msg->message != m_answered)
            return false;
        *result = 1;
        return true;
    }
    UINT m_answered = WM_USER + 5;
    std::string m_lastType;
};

class NativeWindowFixture
{
protected:
    NativeWindowFixture() : m_application(std::make_unique<LYR::Application>())
    {
        Sys::HoldDelivery(true);
        (void)Sys::TakeRecords();
    }
    ~NativeWindowFixture()
    {
        (void)Sys::TakeRecords();
        m_application.reset();
        Sys::HoldDelivery(false);
    }

    static LYR::WindowsWindow* Native(const LYR::Window& window)
    {
        return static_cast<LYR::WindowsWindow*>(window.GetHandle());
    }
    static HWND Hwnd(const LYR::Window& window) { return Native(window)->GetHWND(); }

    // The records queued so far, of one type (0: all), taken out of the queue.
    static Records Take(int type = 0)
    {
        Records all = Sys::TakeRecords();
        if (type == 0)
            return all;
        Records some;
        for (auto& r : all)
            if (r->m_type == type)
                some.push_back(std::move(r));
        return some;
    }
    template <class R>
    static const R& As(const std::unique_ptr<Sys::WindowSystemEvent>& record)
    {
        return static_cast<const R&>(*record);
    }

    // Runs the thread's queue until `done` holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }
    static void PumpFor(int milliseconds)
    {
        PumpUntil([] { return false; }, milliseconds);
    }

    std::unique_ptr<LYR::Application> m_application;
};

} // namespace lyr_native_test
