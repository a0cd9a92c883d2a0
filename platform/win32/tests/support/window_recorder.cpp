/*
 * Lets a test see which messages a window received and choose its answers. createWindow hands the
 * Recorder over as the creation parameter; recordingProc stores that pointer at WM_NCCREATE and
 * looks it up for later messages. The window only borrows the Recorder, so it must outlive the
 * window.
 */
#include "window_recorder.h"

namespace w32test {

const char16_t* const kClassName = u"QueueTestWindow";

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE find no recorder and go unrecorded.
    if (!recorder)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    {
        // The lock ends before the handler runs, so a handler may call seen() or clear() without
        // locking the mutex twice.
        std::lock_guard<std::mutex> lock(recorder->mutex);
        recorder->messages.push_back(msg);
        recorder->threads.push_back(GetCurrentThreadId());
    }
    // A handler replaces both preset results, even during creation.
    if (recorder->handler)
        return recorder->handler(hwnd, msg, wParam, lParam);
    if (msg == WM_NCCREATE)
        return recorder->ncCreateResult;
    if (msg == WM_CREATE)
        return recorder->createResult;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND createWindow(Recorder* recorder, HWND parent, DWORD style)
{
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, kClassName, u"test", style, 0, 0, 0, 0, parent, nullptr, nullptr, recorder);
}

std::vector<UINT> drain(HWND filter, UINT min, UINT max)
{
    std::vector<UINT> ids;
    MSG msg;
    while (PeekMessageW(&msg, filter, min, max, PM_REMOVE))
        ids.push_back(msg.message);
    return ids;
}

} // namespace w32test
