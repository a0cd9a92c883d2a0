#include "plugins/platforms/windows/lyr_windowswindow_p.h"

#include "corelib/lyr_global.h"

#include <w32/winuser.h>

#include <cstdlib>

namespace LYR {

namespace {

// Window types and hints of the flags.
constexpr int kTypeWindow = 1;
constexpr int kTypeDialog = 3;
constexpr int kTypeSheet = 5;
constexpr int kTypePopup = 9;
constexpr int kTypeTool = 11;
constexpr int kTypeToolTip = 13;
constexpr int kTypeSplash = 15;
constexpr unsigned kFixedSizeDialogHint = 0x100;
constexpr unsigned kFramelessHint = 0x800;
constexpr unsigned kTitleHint = 0x1000;
constexpr unsigned kSystemMenuHint = 0x2000;
constexpr unsigned kMinimiseButtonHint = 0x4000;
constexpr unsigned kMaximiseButtonHint = 0x8000;
constexpr unsigned kContextHelpHint = 0x10000;
constexpr unsigned kStaysOnTopHint = 0x40000;
constexpr unsigned kTransparentForInputHint = 0x80000;
constexpr unsigned kCustomiseHint = 0x2000000;
constexpr unsigned kCloseButtonHint = 0x8000000;
constexpr unsigned kFullScreenButtonHint = 0x80000000u;
constexpr int kUnboundedSize = 16777215;

} // namespace

WindowMakerData lyr_MakeWindowStyle(unsigned flags, bool topLevel, const Size& maximumSize)
{
    WindowMakerData d;
    const unsigned requested = flags;
    d.m_topLevel = topLevel;
    if (topLevel) {
        flags &= ~kFullScreenButtonHint;
        // A bare type gets the hints a window of that type has by default.
        if (flags == kTypeWindow)
            flags = 0x800F001;
        else if (flags == kTypeDialog)
            flags = 0x8013003;
        else if (flags == kTypeTool)
            flags = 0x800300B;
        if ((flags & 0xFF) == kTypeSplash)
            flags |= kFramelessHint;
    }
    d.m_type = static_cast<int>(flags & 0xFF);
    d.m_dialog = d.m_type == kTypeDialog || d.m_type == kTypeSheet || (flags & kFixedSizeDialogHint);
    d.m_popup = d.m_type == kTypePopup;
    d.m_tool = d.m_type == kTypeTool;
    if (d.m_popup)
        flags |= kStaysOnTopHint;
    d.m_flags = flags;

    const bool frameless = (flags & kFramelessHint) != 0;
    if (d.m_popup || d.m_type == kTypeToolTip || d.m_type == kTypeSplash)
        d.m_style = WS_POPUP;
    else if (topLevel)
        d.m_style = frameless ? WS_POPUP : 0;
    else
        d.m_style = WS_CHILD;
    d.m_style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!topLevel)
        return d;

    if (d.m_type == kTypeWindow || d.m_dialog || d.m_tool) {
        if (!frameless) {
            d.m_style |= WS_POPUP;
            d.m_style |= (flags & kFixedSizeDialogHint) ? WS_DLGFRAME : WS_THICKFRAME;
            if (flags & kTitleHint)
                d.m_style |= WS_CAPTION;
        }
        if (flags & kSystemMenuHint) {
            d.m_style |= WS_SYSMENU;
        } else if (d.m_dialog && !frameless && (flags & kCloseButtonHint)) {
            d.m_style |= WS_SYSMENU | WS_BORDER;
            d.m_exStyle |= WS_EX_DLGMODALFRAME;
        }
        if (flags & kMinimiseButtonHint)
            d.m_style |= WS_MINIMIZEBOX;
        const bool unbounded =
            maximumSize.GetWidth() == kUnboundedSize && maximumSize.GetHeight() == kUnboundedSize;
        if ((flags & kMaximiseButtonHint) && !(flags & kFixedSizeDialogHint) &&
            ((flags & kCustomiseHint) || unbounded))
            d.m_style |= WS_MAXIMIZEBOX;
        if (d.m_tool)
            d.m_exStyle |= WS_EX_TOOLWINDOW;
        if (flags & kContextHelpHint)
            d.m_exStyle |= WS_EX_CONTEXTHELP;
    } else {
        d.m_exStyle |= WS_EX_TOOLWINDOW;
    }
    if (requested & kTransparentForInputHint)
        d.m_exStyle |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
    return d;
}

Fields lyr_FrameMargins(unsigned style, unsigned exStyle)
{
    RECT rect{0, 0, 0, 0};
    if (!AdjustWindowRectEx(&rect, style, FALSE, exStyle))
        lyr_Assert("AdjustWindowRectEx", __FILE__, __LINE__);
    return Fields(std::abs(rect.left), std::abs(rect.top), std::abs(rect.right), std::abs(rect.bottom));
}

} // namespace LYR
