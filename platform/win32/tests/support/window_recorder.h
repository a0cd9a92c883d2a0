// Shared helpers of the queue and window tests: a recording window class and a queue drain.
#pragma once

#include <w32/thread.h>
#include <w32/winuser.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace w32test {

// What a test window saw; reached through the window's user data, set at WM_NCCREATE.
struct Recorder {
    std::mutex mutex;
    std::vector<UINT> messages;
    std::vector<DWORD> threads;
    LRESULT ncCreateResult = TRUE;
    LRESULT createResult = 0;
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler;

    std::vector<UINT> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
        threads.clear();
    }
};

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers (once per process) the recording class and creates a window of it for the calling thread.
HWND createWindow(Recorder* recorder, HWND parent = HWND_MESSAGE, DWORD style = 0);

extern const char16_t* const kClassName;

// Takes every message off the calling thread's queue without dispatching it; returns their ids.
std::vector<UINT> drain(HWND filter = nullptr, UINT min = 0, UINT max = 0);

} // namespace w32test
