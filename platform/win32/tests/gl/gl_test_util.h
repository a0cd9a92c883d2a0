// Shared by the OpenGL tests of the layer: a window class, a pump, and the gl* calls the tests
// make, taken from a module the way programs take them.
#pragma once

#include <w32/libloader.h>
#include <w32/synchapi.h>
#include <w32/winuser.h>

#include <chrono>
#include <functional>
#include <thread>

namespace w32test {

template <typename F>
F procOf(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

inline HWND makeGlWindow(DWORD style, int width, int height, HWND parent = nullptr)
{
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"W32GlTestWindow";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, u"W32GlTestWindow", u"gl test", style, 0, 0, width, height, parent, nullptr, nullptr,
                           nullptr);
}

inline HWND makeMessageOnlyWindow()
{
    return makeGlWindow(0, CW_USEDEFAULT, CW_USEDEFAULT, HWND_MESSAGE);
}

// Runs the calling thread's queue until `done` holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// Waits, without running the queue, until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace w32test
