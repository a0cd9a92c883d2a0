// zvdemo: a short tour of what the libraries can do so far. It prints what it does and exits
// with a non-zero status when something goes wrong.

#include <cstdio>
#include <exception>

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_string.h"

#include <w32/libloader.h>
#include <w32/version.h>
#include <w32/winuser.h>

namespace {

void showText()
{
    const LYR::String text(u"Привет, ZynViewer — 3D 🧊");
    std::printf("text: \"%s\" is %u bytes of UTF-8\n", text.c_str(), text.Length());
    LYR::String line;
    line.AppendWithFormat("formatted in the C locale: %f and %d%%", 1234.5678, 50);
    std::printf("%s\n", line.c_str());
}

void showRegion()
{
    LYR::Region damaged(0, 0, 100, 50);
    damaged += LYR::IntRect(60, 20, 100, 100);
    const LYR::Region visible = damaged - LYR::Region(40, 10, 40, 20);
    std::printf("region: %d rectangles after union and cut\n", visible.GetRectCount());
    for (const LYR::IntRect& r : visible.GetRects())
        std::printf("  [%d,%d .. %d,%d]\n", r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom());
}

void showColour()
{
    const LYR::Color steel(70, 130, 180, 255);
    const LYR::Color lighter = steel.GetLighter(150);
    std::printf("colour: steel blue (%d,%d,%d) lighter (%d,%d,%d)\n", steel.GetRed(), steel.GetGreen(),
                steel.GetBlue(), lighter.GetRed(), lighter.GetGreen(), lighter.GetBlue());
}

// A message-only window on this thread's queue: posted messages first, the timer when the queue
// is otherwise empty, then quit.
LRESULT CALLBACK demoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int ticks = 0;
    switch (message) {
    case WM_USER:
        std::printf("queue: posted message %lu\n", static_cast<unsigned long>(wParam));
        return 0;
    case WM_TIMER:
        std::printf("queue: timer tick %d\n", ++ticks);
        if (ticks == 2) {
            KillTimer(hwnd, wParam);
            PostQuitMessage(0);
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool showQueue()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = demoWindowProc;
    wc.lpszClassName = u"ZvDemoWindow";
    if (!RegisterClassW(&wc))
        return false;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!hwnd)
        return false;
    SetTimer(hwnd, 1, 20, nullptr);
    for (WPARAM i = 1; i <= 3; ++i)
        PostMessageW(hwnd, WM_USER, i, 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    DestroyWindow(hwnd);

    using RtlGetVersionFn = NTSTATUS(WINAPI*)(PRTL_OSVERSIONINFOW);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(u"ntdll"), "RtlGetVersion")));
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion && rtlGetVersion(&info) == 0)
        std::printf("platform: reports Windows %u.%u.%u\n", info.dwMajorVersion, info.dwMinorVersion,
                    info.dwBuildNumber);
    return true;
}

} // namespace

int main()
{
    try {
        showText();
        showRegion();
        showColour();
        if (!showQueue()) {
            std::fprintf(stderr, "zvdemo: the message queue demonstration failed\n");
            return 1;
        }
    } catch (const LYR::Exception& e) {
        std::fprintf(stderr, "zvdemo: %s\n", e.displayText().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
