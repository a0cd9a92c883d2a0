// Window classes: registration by name and module, lookup by name or atom.
#include "window/window_internal.h"

#include <w32/error.h>
#include <w32/winuser.h>

#include <algorithm>

namespace w32::detail {

namespace {

// Lowers only A to Z, so class names compare without regard to case for ASCII letters alone; an
// accented capital still differs from its small form.
char16_t fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// b must be a real string, not an atom. The test for its terminator comes before each comparison,
// so a shorter b ends the loop before anything past its end is read, and the last line rejects a
// longer one: "Edit" matches "EDIT" but neither "Edi" nor "Edits".
bool sameName(const std::u16string& a, LPCWSTR b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i)
        if (b[i] == 0 || fold(a[i]) != fold(b[i]))
            return false;
    return b[i] == 0;
}

// Both registration entry points end here. The duplicate check, the choice of atom and the
// insertion share one hold of the table's mutex, so two threads cannot both register the same name
// and module.
ATOM registerClass(const WNDCLASSEXW& wc)
{
    // isAtom has to come before the [0] test, because an atom is a small integer in a pointer and
    // must not be dereferenced.
    if (!wc.lpszClassName || isAtom(wc.lpszClassName) || wc.lpszClassName[0] == 0 || !wc.lpfnWndProc ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (findClassLocked(wc.lpszClassName, wc.hInstance) != table.classes.end()) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Atoms only count up and unregistering gives none back, so 0xFFFF is never issued and
    // registration keeps failing once the counter gets there.
    if (table.nextAtom == 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->atom = table.nextAtom++;
    cls->instance = wc.hInstance;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtra = wc.cbClsExtra;
    cls->wndExtra = wc.cbWndExtra;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    // A menu is named by a string or by an integer. The string is copied, so the caller's buffer
    // may go away; an integer or null is kept as it is.
    if (wc.lpszMenuName && !isAtom(wc.lpszMenuName)) {
        cls->menuName = wc.lpszMenuName;
        // Points into the record's own string, so menuName must not change afterwards. The record
        // is held by shared_ptr and stays put when the vector grows.
        cls->menuResource = cls->menuName.c_str();
    } else {
        cls->menuResource = wc.lpszMenuName;
    }
    table.classes.push_back(cls);
    return cls->atom;
}

} // namespace

// Null is below the limit too, so it counts as an atom here.
bool isAtom(LPCWSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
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
    // The caller holds the table's mutex and keeps it while using the iterator, which a
    // registration or removal can invalidate.
    auto& classes = windowTable().classes;
    return std::find_if(classes.begin(), classes.end(), [&](const std::shared_ptr<WindowClass>& cls) {
        return cls->instance == instance && classNamed(*cls, name);
    });
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WNDCLASSW& c = *lpWndClass;
    // WNDCLASSW lacks only the size and the small icon, so it is widened with a null small icon.
    const WNDCLASSEXW ex{sizeof(WNDCLASSEXW), c.style,        c.lpfnWndProc,   c.cbClsExtra,
                         c.cbWndExtra,        c.hInstance,    c.hIcon,         c.hCursor,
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
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = findClassLocked(lpClassName, hInstance);
    if (it == table.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if ((*it)->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Drops the table's reference only; a shared_ptr held elsewhere keeps the record alive.
    table.classes.erase(it);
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
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = findClassLocked(lpClassName, hInstance);
    if (it == table.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The name handed back is the caller's own pointer, while a string menu name points into the
    // record and lasts only as long as it does.
    const WindowClass& cls = **it;
    *lpWndClass = WNDCLASSW{cls.style, cls.proc,   cls.clsExtra,   cls.wndExtra,     cls.instance,
                            cls.icon,  cls.cursor, cls.background, cls.menuResource, lpClassName};
    return TRUE;
}

namespace {

constexpr std::uintptr_t kSystemResource = 32512;

bool isSystemResource(HINSTANCE instance, LPCWSTR name)
{
    return !instance && reinterpret_cast<std::uintptr_t>(name) == kSystemResource;
}

} // namespace

extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    if (!isSystemResource(hInstance, lpCursorName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x60001));
}

extern "C" HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    if (!isSystemResource(hInstance, lpIconName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x60003));
}

extern "C" HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int, int, UINT)
{
    if (type == IMAGE_ICON && isSystemResource(hInst, name))
        return LoadIconW(nullptr, name);
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

extern "C" HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    // The index is carried in the handle, so 5 gives 0x50005. Outside 0 to 30 the result is null
    // and the last error is left alone.
    if (nIndex < 0 || nIndex > 30)
        return nullptr;
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0x50000 + nIndex));
}
