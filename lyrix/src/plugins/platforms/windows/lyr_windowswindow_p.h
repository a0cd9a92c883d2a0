#pragma once

// The style computation of native windows: window flags (type and hints) to Win32 window and
// extended styles, with the default hints of top-level windows, and the frame margins of a style.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"

#include <w32/windef.h>
#include <w32/winuser.h>

namespace LYR {

// The style computation for one creation.
struct WindowMakerData {
    unsigned m_flags = 0;          // the flags after the top-level defaults
    HWND m_parentHandle = nullptr; // the parent's native window, for a child
    int m_type = 0;                // low byte of the flags
    unsigned m_style = 0;
    unsigned m_exStyle = 0;
    bool m_topLevel = false;
    bool m_popup = false;
    bool m_dialog = false;
    bool m_tool = false;
    bool m_embedded = false;
};

// Styles for a window with `flags`; `topLevel` as Window::IsTopLevel; `maximumSize` the window's
// maximum size (a maximise box needs it unbounded, 16777215 x 16777215, or the customise hint).
[[nodiscard]] LYR_API WindowMakerData lyr_MakeWindowStyle(unsigned flags, bool topLevel, const Size& maximumSize);

// The frame margins of a style: AdjustWindowRectEx on an empty rectangle, as positive widths. A
// refused call fails lyr_Assert ("AdjustWindowRectEx").
[[nodiscard]] LYR_API Fields lyr_FrameMargins(unsigned style, unsigned exStyle);

// The native window of a library window, as the window procedure sees it. The handlers are virtual
// so that the procedure can be exercised before the full native window exists.
class LYR_API WindowsWindow
{
public:
    // State flag: every message after the native-event hook goes to DefWindowProcW.
    static constexpr unsigned kDefaultProcedureOnly = 0x2000;

    virtual ~WindowsWindow() = default;

    [[nodiscard]] unsigned GetStateFlags() const { return m_stateFlags; }
    void SetFlag(unsigned flag) { m_stateFlags |= flag; }
    void ClearFlag(unsigned flag) { m_stateFlags &= ~flag; }

    // The window's own native-event hook; true when it handled the message, `*result` its answer.
    virtual bool OnNativeEvent(const MSG& message, LRESULT* result) = 0;
    // WM_PAINT and WM_ERASEBKGND; true when handled.
    virtual bool OnHandleWmPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // WM_SIZE with its size type.
    virtual void OnHandleResized(int sizeType) = 0;

protected:
    unsigned m_stateFlags = 0x20000;
};

} // namespace LYR
