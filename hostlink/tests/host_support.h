// What the control's Win32 test hosts share: creating the control by its ProgID and pumping the
// thread's queue the Win32 way. The server is registered once per test program.
#pragma once

#include "dispatch_support.h"

#include <w32/winuser.h>

#include "host_capture.h"

#include <gtest/gtest.h>

namespace hosttest {

inline IDispatch* createControl()
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"hostlink.AxZynViewActiveX", &clsid), S_OK);
    IDispatch* control = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&control)),
        S_OK);
    return control;
}

inline IUnknown* identity(IUnknown* object)
{
    IUnknown* unknown = nullptr;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (unknown)
        unknown->Release(); // the caller still holds the object
    return unknown;
}

// A message-only window of the calling thread, for its timers.
inline HWND messageWindow()
{
    static const char16_t kClass[] = u"hostlink_host_timer_window";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = reinterpret_cast<LPCWSTR>(kClass);
    RegisterClassW(&wc); // again in the same process: already there
    return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(kClass), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           nullptr, nullptr);
}

// Pumps the thread's queue the Win32 way until `ms` have passed.
inline void pumpFor(UINT ms)
{
    static HWND window = messageWindow();
    ASSERT_NE(window, nullptr);
    SetTimer(window, 1, ms, nullptr);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == window)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    KillTimer(window, 1);
}

} // namespace hosttest
