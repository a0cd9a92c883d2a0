/*
 * Implements a platform window without any native calls: SetGeometry only stores a rectangle that
 * GetGeometry returns, and the visibility, flag, state and title setters do nothing. Parent and
 * screen are not stored but looked up through the Window at each call, so they follow its current
 * state. A null window is accepted throughout and gives null or false answers.
 */
#include "viewer/lyr_platformwindow.h"

#include "corelib/lyr_global.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window_p.h"

namespace LYR {

namespace {
constexpr int kUpdateInterval = 5; // milliseconds

// Right and bottom edges are outside, so that side-by-side monitors do not share a column.
bool lyr_ScreenHolds(const IntRect& screen, const IntPoint& p)
{
    // With monitors spanning 0 to 1920 and 1920 to 3840, a point at x = 1920 fails p.GetX() < 1920
    // on the first and belongs to the second alone.
    return screen.GetLeft() <= p.GetX() && p.GetX() < screen.GetRight() && screen.GetTop() <= p.GetY() &&
           p.GetY() < screen.GetBottom();
}
} // namespace

class PlatformWindowPrivate
{
public:
    Window* m_window = nullptr;
    IntRect m_geometry;
};

PlatformWindow::PlatformWindow(Window* window) : PlatformRenderingArea(window), m_d(new PlatformWindowPrivate)
{
    m_d->m_window = window;
    if (window)
        m_d->m_geometry = window->GetGeometry();
}

PlatformWindow::~PlatformWindow() = default;

RenderingAreaFormat PlatformWindow::GetFormat() const
{
    return RenderingAreaFormat();
}

void PlatformWindow::SetVisible(bool) {}

void PlatformWindow::SetWindowFlags(Flags<WindowType>) {}

void PlatformWindow::SetWindowState(WindowState) {}

bool PlatformWindow::IsEmbedded(const PlatformWindow*) const
{
    return false;
}

bool PlatformWindow::IsExposed() const
{
    return m_d->m_window && m_d->m_window->IsVisible();
}

void PlatformWindow::SetWindowTitle(const String&) {}

void PlatformWindow::SetGeometry(const IntRect& rect)
{
    m_d->m_geometry = rect;
}

IntRect PlatformWindow::GetGeometry() const
{
    return m_d->m_geometry;
}

Fields PlatformWindow::GetFrameFields() const
{
    return Fields(0, 0, 0, 0);
}

double PlatformWindow::GetDevicePixelRatio() const
{
    return 1.0;
}

void PlatformWindow::InquiryUpdate()
{
    Window* window = m_d->m_window;
    if (!window)
        return;
    WindowPrivate& wp = window->lyr_d();
    // Zero means that no timer is running. Starting another over a live id would lose the only
    // record of it kept here.
    if (wp.m_updateTimer != 0)
        lyr_Assert("wp.m_updateTimer == 0", __FILE__, __LINE__);
    wp.m_updateTimer = window->StartTimer(kUpdateInterval, PreciseTimer);
}

Window* PlatformWindow::GetWindow() const
{
    return m_d->m_window;
}

PlatformWindow* PlatformWindow::GetParent() const
{
    const Window* parent = m_d->m_window ? m_d->m_window->GetParent() : nullptr;
    // Null also when the parent exists but has no platform window yet.
    return parent ? parent->GetHandle() : nullptr;
}

PlatformScreen* PlatformWindow::GetScreen() const
{
    const Screen* screen = m_d->m_window ? m_d->m_window->GetScreen() : nullptr;
    return screen ? screen->handle() : nullptr;
}

// For a current screen spanning x 0 to 1920 and a sibling spanning 1920 to 3840, a rectangle from
// x = 1900 to 2100 has its centre near 2000, so the sibling is chosen if the heights match as
// well. The result is null when the window has no screen.
PlatformScreen* PlatformWindow::GetScreenForGeometry(const IntRect& rect) const
{
    PlatformScreen* current = GetScreen();
    PlatformScreen* fallback = current;
    // An invalid rectangle has no useful centre, so its top-left corner decides.
    const IntPoint point = rect.IsValid() ? rect.GetCenter() : rect.GetTopLeft();
    if (GetParent())
        return current;
    if (current && !lyr_ScreenHolds(current->geometry(), point)) {
        for (PlatformScreen* sibling : current->virtualSiblings()) {
            if (!sibling)
                continue;
            if (lyr_ScreenHolds(sibling->geometry(), point))
                return sibling;
            // The loop goes on after an intersection, because a later sibling may hold the point
            // itself and that match takes precedence.
            if (sibling->geometry().Intersects(rect))
                fallback = sibling;
        }
    }
    return fallback;
}

String PlatformWindow::FormatTitleText(const String& title, const String&)
{
    return title.IsEmpty() ? BaseApplication::GetApplName() : title;
}

IntRect PlatformWindow::OriginalGeometry(const Window*, const IntRect& geometry, int, int)
{
    return geometry;
}

} // namespace LYR
