// Window classes and display-less windows (message-only and plain top-level records): creation and
// destruction with their messages in Windows order, window data and the default procedure.
#include "queue_internal.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include <algorithm>

namespace w32q {

namespace {

// Class names and atoms: pointer values below 0x10000 are atoms, as Windows encodes them.
bool isAtom(LPCWSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
}

// Folds ASCII letters only; other letters must match exactly.
char16_t fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Needs a null-terminated b. The test for its end comes before each comparison, so a shorter b is
// not read past its end, and the last test rejects a longer one: "Edit" against "EditBox" stops at
// index 4 on 'B'.
bool sameName(const std::u16string& a, LPCWSTR b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == 0 || fold(a[i]) != fold(b[i]))
            return false;
    return b[i] == 0;
}

bool classNamed(const WindowClass& cls, LPCWSTR name)
{
    if (isAtom(name))
        return cls.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    return sameName(cls.name, name);
}

// Classes are looked up by name (or atom) and module, as applications' local classes are.
std::vector<std::shared_ptr<WindowClass>>::iterator findClassLocked(LPCWSTR name, HINSTANCE instance)
{
    // The caller holds the registry mutex, and must keep it for as long as it uses the iterator,
    // since another thread could change the list.
    auto& classes = registry().classes;
    return std::find_if(classes.begin(), classes.end(), [&](const std::shared_ptr<WindowClass>& cls) {
        return cls->instance == instance && classNamed(*cls, name);
    });
}

ATOM registerClass(const WNDCLASSEXW& wc)
{
    // isAtom must come before the read of the first character: an atom is a number in a pointer's
    // place and cannot be dereferenced.
    if (!wc.lpszClassName || isAtom(wc.lpszClassName) || wc.lpszClassName[0] == 0 || !wc.lpfnWndProc ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The search and the insertion below share one lock, so two threads cannot both register the
    // same name for a module.
    if (findClassLocked(wc.lpszClassName, wc.hInstance) != r.classes.end()) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Atoms are handed out by counting up, and UnregisterClassW gives none back, so the supply can
    // run out even with few classes registered.
    if (r.nextAtom == 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->atom = r.nextAtom++;
    cls->instance = wc.hInstance;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtra = wc.cbClsExtra;
    cls->wndExtra = wc.cbWndExtra;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    // A menu name is copied and menuResource points into that copy, so the caller's string may go
    // away afterwards. A numeric resource id is kept as the bare pointer value. Changing menuName
    // later could leave menuResource dangling.
    if (wc.lpszMenuName && !isAtom(wc.lpszMenuName)) {
        cls->menuName = wc.lpszMenuName;
        cls->menuResource = cls->menuName.c_str();
    } else {
        cls->menuResource = wc.lpszMenuName;
    }
    r.classes.push_back(cls);
    return cls->atom;
}

std::u16string copyText(LPCWSTR text)
{
    return (text && !isAtom(text)) ? std::u16string(text) : std::u16string();
}

// Returns a snapshot of handles rather than walking the map during destruction, because handlers
// run in between and may create or destroy windows. A handle may therefore be stale by the time it
// is used.
std::vector<HWND> childrenOf(HWND parent)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<HWND> children;
    for (auto& entry : r.windows)
        if (entry.second->parent == parent)
            children.push_back(entry.second->handle);
    return children;
}

// WM_DESTROY, the children, WM_NCDESTROY, then the record goes.
void destroyTree(HWND hwnd, DWORD self)
{
    // The caller has already marked hwnd as Destroying and must not hold the registry mutex, which
    // callWindowProc takes.
    callWindowProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : childrenOf(hwnd)) {
        bool own = false;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            Window* window = findWindowLocked(child);
            // An earlier handler may have destroyed this child already, or its destruction may be
            // under way further up the stack; either way it is skipped.
            if (window && window->state != Window::State::Destroying) {
                own = window->threadId == self;
                window->state = Window::State::Destroying;
                // A child of another thread loses its record without any messages, since sending
                // them from here would run its procedure on the wrong thread.
                if (!own)
                    forgetWindowLocked(child);
            }
        }
        // Recurses only after the lock is released, as the child's handlers take it again. The
        // mark set above keeps a nested DestroyWindow from starting a second pass.
        if (own)
            destroyTree(child, self);
    }
    // The record still exists here, so the handler can still read its user data, typically to free
    // it.
    callWindowProc(hwnd, WM_NCDESTROY, 0, 0);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    forgetWindowLocked(hwnd);
}

} // namespace

// The registry keeps ownership: the returned pointer may be used only while the caller holds the
// registry mutex, as another thread could drop the record afterwards.
Window* findWindowLocked(HWND hwnd)
{
    auto& windows = registry().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

// Copies the procedure under the lock and calls it after the lock is released, because handlers
// call back into functions that take the same non-recursive mutex. An unknown window or a missing
// procedure gives 0, which CreateWindowExW reads as a refusal of WM_NCCREATE.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (Window* window = findWindowLocked(hwnd))
            proc = window->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// The caller holds the registry mutex and the queue's mutex is taken inside it; code that needs
// both must keep this order to avoid a deadlock. An unknown handle is ignored.
void forgetWindowLocked(HWND hwnd)
{
    Registry& r = registry();
    auto it = r.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == r.windows.end())
        return;
    // Keeps the record alive past the erase, since its class and thread id are still needed below.
    std::shared_ptr<Window> window = std::move(it->second);
    r.windows.erase(it);
    // Balances the increment in CreateWindowExW; UnregisterClassW refuses a class while this count
    // is above zero.
    --window->cls->windows;
    auto owner = r.queues.find(window->threadId);
    if (owner == r.queues.end())
        return;
    ThreadQueue& queue = *owner->second;
    std::lock_guard<std::mutex> lock(queue.mutex);
    auto forWindow = [hwnd](const QueuedMessage& m) { return m.msg.hwnd == hwnd; };
    // Drops what is still queued for the window, so that its thread does not later receive
    // messages or timers for a dead handle.
    queue.posted.erase(std::remove_if(queue.posted.begin(), queue.posted.end(), forWindow), queue.posted.end());
    queue.input.erase(std::remove_if(queue.input.begin(), queue.input.end(), forWindow), queue.input.end());
    queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                      [hwnd](const WindowTimer& t) { return t.hwnd == hwnd; }),
                       queue.timers.end());
    // Comes after the removals and under the queue's lock, so it works from the shortened lists.
    queue.updateSignals();
}

} // namespace w32q

using namespace w32q;

extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WNDCLASSW& c = *lpWndClass;
    // Widened to the extended form with a null small icon, so both entry points share the checks
    // in registerClass. The values must follow the field order of WNDCLASSEXW.
    const WNDCLASSEXW ex{sizeof(WNDCLASSEXW), c.style,         c.lpfnWndProc,  c.cbClsExtra,
                         c.cbWndExtra,        c.hInstance,     c.hIcon,        c.hCursor,
                         c.hbrBackground,     c.lpszMenuName, c.lpszClassName, nullptr};
    return registerClass(ex);
}

extern "C" ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass)
{
    if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(*lpWndClass);
}

extern "C" BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance)
{
    if (!lpClassName) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = findClassLocked(lpClassName, hInstance);
    if (it == r.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The count is read under the same lock CreateWindowExW holds while it finds the class and
    // raises the count, so no window can slip in before the erase.
    if ((*it)->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    r.classes.erase(it);
    return TRUE;
}

extern "C" BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!lpClassName) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Only a class of this very module is found; the wider search by name alone belongs to
    // CreateWindowExW.
    auto it = findClassLocked(lpClassName, hInstance);
    if (it == r.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The menu name handed out may point into the class record, so it lasts only as long as the
    // class does. The class name is the caller's own pointer.
    const WindowClass& cls = **it;
    *lpWndClass = WNDCLASSW{cls.style,  cls.proc,       cls.clsExtra,     cls.wndExtra, cls.instance,
                            cls.icon,   cls.cursor,     cls.background,   cls.menuResource, lpClassName};
    return TRUE;
}

extern "C" HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                       int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam)
{
    if (!currentQueue())
        return nullptr;
    const DWORD self = GetCurrentThreadId();
    HWND hwnd = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!lpClassName) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // The class of the given module comes first, so another module's class of the same name
        // cannot shadow it.
        auto cls = findClassLocked(lpClassName, hInstance);
        if (cls == r.classes.end()) {
            // A class of another module serves when the name is unique enough to find it.
            cls = std::find_if(r.classes.begin(), r.classes.end(),
                               [&](const std::shared_ptr<WindowClass>& c) { return classNamed(*c, lpClassName); });
        }
        if (cls == r.classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // HWND_MESSAGE is a special value without a record, so it is exempt from the lookup.
        if (hWndParent && hWndParent != HWND_MESSAGE && !findWindowLocked(hWndParent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((dwStyle & WS_CHILD) && !hWndParent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto window = std::make_shared<Window>();
        window->handle = reinterpret_cast<HWND>(r.nextWindow);
        r.nextWindow += 2;
        window->threadId = self;
        window->cls = *cls;
        window->proc = (*cls)->proc;
        window->parent = hWndParent;
        window->style = dwStyle;
        window->exStyle = dwExStyle;
        window->title = copyText(lpWindowName);
        window->instance = hInstance;
        window->menu = hMenu;
        window->x = X;
        window->y = Y;
        window->cx = nWidth;
        window->cy = nHeight;
        // Raised under the same lock as the class lookup, so the class cannot be unregistered in
        // between.
        ++(*cls)->windows;
        hwnd = window->handle;
        r.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(window));
    }

    // Lives on this stack frame and holds the caller's own string pointers, so handlers must copy
    // what they want to keep after WM_NCCREATE and WM_CREATE.
    CREATESTRUCTW cs{lpParam, hInstance, hMenu,  hWndParent,   nHeight,    nWidth,
                     Y,       X,         static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
    if (callWindowProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        // Refused: only the non-client part existed, so only WM_NCDESTROY follows.
        if (IsWindow(hwnd)) {
            callWindowProc(hwnd, WM_NCDESTROY, 0, 0);
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            forgetWindowLocked(hwnd);
        }
        return nullptr;
    }
    // The handler may have accepted the message and still destroyed the window.
    if (!IsWindow(hwnd))
        return nullptr;
    // By now the window counts as fully built, so it goes through DestroyWindow and gets both
    // WM_DESTROY and WM_NCDESTROY.
    if (callWindowProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Window* window = findWindowLocked(hwnd);
    if (!window)
        return nullptr; // destroyed by its own WM_CREATE handler
    // Only a window still in Creating moves on, so a state set by a handler is not overwritten.
    if (window->state == Window::State::Creating)
        window->state = Window::State::Alive;
    return hwnd;
}

extern "C" BOOL WINAPI DestroyWindow(HWND hWnd)
{
    const DWORD self = GetCurrentThreadId();
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        Window* window = findWindowLocked(hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the owning thread may destroy a window, because the handlers run on the calling
        // thread.
        if (window->threadId != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that destroys its window again while it is being destroyed changes nothing.
        if (window->state == Window::State::Destroying)
            return TRUE;
        // Marked under the lock before any handler runs; the early return above depends on it.
        window->state = Window::State::Destroying;
    }
    destroyTree(hWnd, self);
    return TRUE;
}

// Stays true while the window is being destroyed, until its record is dropped. For another
// thread's window the answer may be out of date at once.
extern "C" BOOL WINAPI IsWindow(HWND hWnd)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return findWindowLocked(hWnd) ? TRUE : FALSE;
}

extern "C" LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM, LPARAM)
{
    switch (Msg) {
    case WM_NCCREATE:
        // Anything but 0 lets creation go on, so a procedure that passes WM_NCCREATE along here
        // accepts the window. For WM_CREATE the default 0 is enough, as only -1 refuses.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default:
        return 0;
    }
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Window* window = findWindowLocked(hWnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // User data is the only index served; another one fails and leaves the window unchanged.
    if (nIndex != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return window->userData;
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Window* window = findWindowLocked(hWnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (nIndex != GWLP_USERDATA) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // An old value of 0 looks like a failure, and success leaves the last error as it was, so a
    // caller that must tell them apart clears the last error first.
    const LONG_PTR previous = window->userData;
    window->userData = dwNewLong;
    return previous;
}
