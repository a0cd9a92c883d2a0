// The style computation of native windows: flags with the top-level defaults, Win32 styles and
// extended styles, and the frame margins of the resulting style.

#include "plugins/platforms/windows/lyr_windowswindow_p.h"

#include <w32/winuser.h>

#include <gtest/gtest.h>

namespace {

using LYR::Fields;
using LYR::Size;
using LYR::WindowMakerData;

// Runs a table of window flags through lyr_MakeWindowStyle and compares the completed flags, the
// Win32 style and the extended style with literal values. The computed styles then go into
// lyr_FrameMargins, so the margins are checked for the same styles a real window would get. No
// native window is created. kUnbounded is the maximum size of the rows without a limit, and kClip
// holds the two clipping styles that every row expects.
const Size kUnbounded(16777215, 16777215);
const unsigned kClip = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

TEST(WindowsWindowTest, FlagsBecomeStylesAndMargins)
{
    struct Case {
        const char* name;
        unsigned flags;
        bool topLevel;
        Size maximum;
        unsigned obtainedFlags;
        unsigned style;
        unsigned exStyle;
        Fields margins;
    };
    // The frame shared by several rows, without the minimise and maximise boxes, which the rows
    // that expect them add themselves.
    const unsigned framed = WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | kClip;
    // Flags 1 become 0x800F001 for a top-level window but stay 1 for a child. With a maximum of
    // 800x600, flags 0x9001 give no WS_MAXIMIZEBOX, while adding 0x2000000 brings it back.
    const Case cases[] = {
        {"ordinary window", 1, true, kUnbounded, 0x800F001, framed | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0,
         Fields(8, 31, 8, 8)},
        {"dialog", 3, true, kUnbounded, 0x8013003, framed, WS_EX_CONTEXTHELP, Fields(8, 31, 8, 8)},
        {"tool window", 11, true, kUnbounded, 0x800300B, framed, WS_EX_TOOLWINDOW, Fields(8, 31, 8, 8)},
        {"splash screen", 15, true, kUnbounded, 0x80F, WS_POPUP | kClip, WS_EX_TOOLWINDOW, Fields(0, 0, 0, 0)},
        {"full-screen button hint dropped", 0x80000001u, true, kUnbounded, 0x800F001,
         framed | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, Fields(8, 31, 8, 8)},
        {"bounded maximum: no maximise box", 1 | 0x1000 | 0x8000, true, Size(800, 600), 0x9001,
         WS_POPUP | WS_THICKFRAME | WS_CAPTION | kClip, 0, Fields(8, 31, 8, 8)},
        {"bounded maximum with the customise hint", 1 | 0x1000 | 0x8000 | 0x2000000, true, Size(800, 600),
         0x2009001, WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_MAXIMIZEBOX | kClip, 0, Fields(8, 31, 8, 8)},
        {"frameless", 1 | 0x800 | 0x1000, true, kUnbounded, 0x1801, WS_POPUP | kClip, 0, Fields(0, 0, 0, 0)},
        {"fixed-size dialog with close button", 3 | 0x100 | 0x1000 | 0x8000000, true, kUnbounded, 0x8001103,
         WS_POPUP | WS_DLGFRAME | WS_CAPTION | WS_SYSMENU | WS_BORDER | kClip, WS_EX_DLGMODALFRAME,
         Fields(3, 26, 3, 3)},
        {"popup stays on top", 9, true, kUnbounded, 0x40009, WS_POPUP | kClip, WS_EX_TOOLWINDOW,
         Fields(0, 0, 0, 0)},
        {"tool tip", 13, true, kUnbounded, 13, WS_POPUP | kClip, WS_EX_TOOLWINDOW, Fields(0, 0, 0, 0)},
        {"transparent for input", 0x80000 | 1 | 0x800, true, kUnbounded, 0x80801, WS_POPUP | kClip,
         WS_EX_LAYERED | WS_EX_TRANSPARENT, Fields(0, 0, 0, 0)},
        {"child keeps its flags", 1, false, kUnbounded, 1, WS_CHILD | kClip, 0, Fields(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowMakerData d = LYR::lyr_MakeWindowStyle(c.flags, c.topLevel, c.maximum);
        EXPECT_EQ(d.m_flags, c.obtainedFlags);
        // The type is the low byte of the completed flags, for example 0x8013003 & 0xFF = 3 for
        // the dialog.
        EXPECT_EQ(d.m_type, static_cast<int>(c.obtainedFlags & 0xFF));
        EXPECT_EQ(d.m_style, c.style);
        EXPECT_EQ(d.m_exStyle, c.exStyle);
        EXPECT_EQ(d.m_topLevel, c.topLevel);
        // The margins follow from the frame styles: 8 at the sides and 31 on top with
        // WS_THICKFRAME, 3 and 26 for the fixed-size dialog, and 0 without a frame.
        const Fields m = LYR::lyr_FrameMargins(d.m_style, d.m_exStyle);
        EXPECT_EQ(m.GetLeft(), c.margins.GetLeft());
        EXPECT_EQ(m.GetTop(), c.margins.GetTop());
        EXPECT_EQ(m.GetRight(), c.margins.GetRight());
        EXPECT_EQ(m.GetBottom(), c.margins.GetBottom());
    }
}

} // namespace
