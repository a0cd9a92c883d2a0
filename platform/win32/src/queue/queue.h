// The message queue's entry points for the rest of the layer: the window code and the
// window-system back ends (window/headless, later window/x11) reach the queues only through
// these, never through the queue's own structures (queue_internal.h).
//
// Lock order across the layer: the window table's lock (window/window.h) before the queue
// table's lock, before any one queue's lock; the handle table's and an event's locks
// (sync/handles.h) are leaves. Never call out (window or hook procedures, timer callbacks) with
// any of them held.
#pragma once

#include <w32/winuser.h>

#include <cstddef>

namespace w32::detail {

// Most posted messages a queue holds before PostMessageW fails, as on Windows.
constexpr std::size_t kPostedLimit = 10000;

// Milliseconds of the monotonic clock, as the messages' time stamps.
[[nodiscard]] DWORD tickCount();

// Makes sure the calling thread has its queue; false (with the last error set) when its
// descriptors can not be created.
[[nodiscard]] bool ensureQueue();

// Drops a window's posted and input messages and its timers from its owner thread's queue. The
// caller holds the window table's lock and is forgetting the window.
void discardWindowMessages(DWORD threadId, HWND hwnd);

// Queues keyboard, mouse or raw-input messages as hardware input (behind posted messages, counted
// under QS_KEY / QS_MOUSE* / QS_RAWINPUT). Any thread. FALSE for another message or a bad window.
BOOL postInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt);

// Queues a message the window system sends (size, move, close, focus): the owner runs it inside
// its next retrieval call, before anything is handed out, without hooks and without a reply.
// Any thread; never waits. FALSE for a bad window.
BOOL postSystemMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Marks a window as needing WM_PAINT (or not) in its owner's queue. The caller holds the window
// table's lock.
void setPaintPending(DWORD threadId, HWND hwnd, bool pending);

} // namespace w32::detail
