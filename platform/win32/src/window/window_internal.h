// The window table's own structures, shared by the files of window/ only; the message queue uses
// window.h.
#pragma once

#include "window/window.h"

#include <w32/winuser.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace w32::detail {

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
    int x, y, cx, cy; // the window rectangle: screen coordinates, or the parent's client ones for a child
    State state = State::Creating;
    bool messageOnly = false;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool topmost = false;
    RECT restored{}; // the rectangle to go back to from a minimised or maximised state
    bool hasInvalid = false;
    bool erase = false;
    RECT invalid{}; // bounding rectangle of the invalid region, client coordinates
    HDC ownDc = nullptr;
    UINT closeItem = MF_ENABLED;       // the system menu's close item
    unsigned long native = 0;          // the X window of the client area; 0 headless
    unsigned long configureSerial = 0; // request serial of the last geometry the layer gave X
};

// Window classes and windows of the process, under one lock: creating a window counts it in its
// class, and a class with windows can not be unregistered.
struct WindowTable {
    std::mutex mutex;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::uintptr_t nextWindow = 0x10010;
    ATOM nextAtom = 0xC000;
};

WindowTable& windowTable();

// Class names and atoms: pointer values below 0x10000 are atoms, as Windows encodes them.
[[nodiscard]] bool isAtom(LPCWSTR name);
// Whether a class answers to a name or an atom.
[[nodiscard]] bool classNamed(const WindowClass& cls, LPCWSTR name);
// Looks a class up by name (or atom) and module; the window table's lock must be held.
[[nodiscard]] std::vector<std::shared_ptr<WindowClass>>::iterator findClassLocked(LPCWSTR name, HINSTANCE instance);

// Looks a window up; the window table's lock must be held.
[[nodiscard]] Window* findWindowLocked(HWND hwnd);

// Frame margins of a style: the widths AdjustWindowRectEx adds on each side (left, top, right,
// bottom as positive numbers).
[[nodiscard]] RECT frameMargins(DWORD style, DWORD exStyle);
// The client rectangle of a window in the coordinates of its window rectangle.
[[nodiscard]] RECT clientRectLocked(const Window& window);
// Sets the invalid region (a union with `rect`, or the whole client area when null) and tells the
// owner queue; the window table's lock must be held.
void invalidateLocked(Window& window, const RECT* rect, bool erase);
void validateLocked(Window& window);
// Drops the device contexts handed out for a window that is going, and the focus it had.
void forgetWindowDcs(HWND hwnd);

// Removes a window's record, its queued messages and its timers, without messages; the window
// table's lock must be held.
void forgetWindowLocked(HWND hwnd);

} // namespace w32::detail
