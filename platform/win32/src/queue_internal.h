// Internals shared by the message-queue, window and hook code of the layer.
#pragma once

#include <w32/winuser.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace w32q {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// A SendMessageW from another thread, waiting for the owner to run it.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadQueue> sender;
    LRESULT result = 0; // guarded by sender->mutex
    bool done = false;  // guarded by sender->mutex
};

struct QueuedMessage {
    MSG msg;
    std::uint64_t serial;
};

struct WindowTimer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    Clock::time_point due;
    bool ready; // expired and waiting to be handed out as WM_TIMER
    TIMERPROC proc;
};

// Most posted messages a queue holds before PostMessageW fails, as on Windows.
constexpr std::size_t kPostedLimit = 10000;

// One per thread that uses the queue calls. Everything below `mutex` is guarded by it, except the
// descriptors, which are fixed for the queue's life.
struct ThreadQueue {
    explicit ThreadQueue(DWORD tid);
    ~ThreadQueue();
    bool valid() const { return pollFd >= 0; }

    const DWORD threadId;
    // readyFd: readable while anything waits (level). wakeFd: written on every arrival and reply, for
    // the owner's own waits. timerFd: expires at the earliest due timer. pollFd: epoll of readyFd and
    // timerFd, handed to host loops.
    int readyFd = -1;
    int wakeFd = -1;
    int timerFd = -1;
    int pollFd = -1;

    std::mutex mutex;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<WindowTimer> timers;
    DWORD changedBits = 0;
    std::uint64_t nextSerial = 1;
    bool closed = false;

    // The following run with `mutex` held.
    DWORD currentBits() const;
    void refreshTimers(Clock::time_point now);
    void updateSignals();
    void wake();

private:
    bool m_readySignalled = false;
    bool m_armed = false;
    Clock::time_point m_armedAt{};
};

struct WindowClass {
    std::u16string name;
    ATOM atom;
    HINSTANCE instance;
    UINT style;
    WNDPROC proc;
    int clsExtra;
    int wndExtra;
    HICON icon;
    HICON iconSmall;
    HCURSOR cursor;
    HBRUSH background;
    LPCWSTR menuResource; // an integer resource, or points into menuName
    std::u16string menuName;
    int windows = 0;
};

struct Window {
    enum class State { Creating, Alive, Destroying };
    HWND handle;
    DWORD threadId;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc;
    LONG_PTR userData = 0;
    HWND parent;
    DWORD style;
    DWORD exStyle;
    std::u16string title;
    HINSTANCE instance;
    HMENU menu;
    int x, y, cx, cy;
    State state = State::Creating;
};

struct Hook {
    HHOOK handle;
    DWORD threadId;
    HOOKPROC proc;
    std::atomic<bool> removed{false};
};

// Process-wide registry of threads, queues, classes, windows and hooks. Lock order: registry mutex
// before any queue mutex; never call out (window or hook procedures) with either held.
struct Registry {
    std::mutex mutex;
    std::unordered_set<DWORD> liveThreads;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::unordered_map<DWORD, std::vector<std::shared_ptr<Hook>>> hooks; // newest first
    std::unordered_map<std::uintptr_t, DWORD> hookThreads;
    std::uintptr_t nextWindow = 0x10010;
    std::uintptr_t nextHook = 0x20010;
    ATOM nextAtom = 0xC000;
};

Registry& registry();

// The calling thread's queue, created on first use; null (with the last error set) when its
// descriptors can not be created.
std::shared_ptr<ThreadQueue> currentQueue();

// Looks a window up; the registry mutex must be held.
Window* findWindowLocked(HWND hwnd);

// Runs the window's procedure on the calling thread; 0 when the window is gone.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Removes a window's record, its queued messages and its timers, without messages.
void forgetWindowLocked(HWND hwnd);

// Milliseconds of the monotonic clock, as the messages' time stamps.
DWORD tickCount();

// Entry point for a window-system back end: queues keyboard, mouse or raw-input messages as
// hardware input (behind posted messages, counted under QS_KEY / QS_MOUSE* / QS_RAWINPUT).
// Any thread. FALSE for another message or a bad window.
BOOL postInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt);

} // namespace w32q
