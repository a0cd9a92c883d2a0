#pragma once

// The platform half of a created Window: platform-neutral defaults (geometry kept in memory, no
// frame, exposure from the window's visibility, ratio 1), the title formatting, the choice of
// the screen that holds a geometry, and the short timer behind Window::InquiryUpdate.

#include "corelib/kernel/lyr_flags.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_namespace.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "viewer/lyr_platformrenderingarea.h"
#include "viewer/lyr_window.h"

#include <memory>

namespace LYR {

class PlatformScreen;
class PlatformWindowPrivate;

class LYR_API PlatformWindow : public PlatformRenderingArea
{
public:
    // The geometry starts as the window's; `window` may be null.
    explicit PlatformWindow(Window* window);
    ~PlatformWindow() override;

    [[nodiscard]] RenderingAreaFormat GetFormat() const override;
    virtual void SetVisible(bool visible);
    virtual void SetWindowFlags(Flags<WindowType> flags);
    virtual void SetWindowState(WindowState state);
    [[nodiscard]] virtual bool IsEmbedded(const PlatformWindow* parent) const;
    // The window's visibility.
    [[nodiscard]] virtual bool IsExposed() const;
    virtual void SetWindowTitle(const String& title);
    virtual void SetGeometry(const IntRect& rect);
    [[nodiscard]] virtual IntRect GetGeometry() const;
    [[nodiscard]] virtual Fields GetFrameFields() const;
    [[nodiscard]] virtual double GetDevicePixelRatio() const;
    // Starts the window's 5 ms update timer; one must not be running (lyr_Assert
    // "wp.m_updateTimer == 0").
    virtual void InquiryUpdate();

    [[nodiscard]] Window* GetWindow() const;
    // The platform window of the window's parent, or null.
    [[nodiscard]] PlatformWindow* GetParent() const;
    // The platform screen of the window's screen, or null.
    [[nodiscard]] PlatformScreen* GetScreen() const;

    // The title, or the application name when it is empty; the separator is not used.
    [[nodiscard]] static String FormatTitleText(const String& title, const String& separator);
    // `geometry` unchanged; the default sizes are not used.
    [[nodiscard]] static IntRect OriginalGeometry(const Window* window, const IntRect& geometry, int defaultWidth,
                                                  int defaultHeight);

protected:
    // The screen whose geometry holds the rectangle's centre (its top-left when invalid): the
    // current screen when it does, else a virtual sibling that does, else the last sibling that
    // intersects the rectangle, else the current screen. A child of a created parent keeps the
    // current screen.
    [[nodiscard]] PlatformScreen* GetScreenForGeometry(const IntRect& rect) const;

private:
    std::unique_ptr<PlatformWindowPrivate> m_d;
};

} // namespace LYR
