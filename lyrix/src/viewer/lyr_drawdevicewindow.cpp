/*
 * Collects dirty area and turns it into draw events, and answers the device metrics from the
 * window and its screen. The update methods only add to the dirty region and ask for an update;
 * the later UpdateRequest, or an expose, runs DrawAndFlush, which draws the dirty part between
 * BeginDraw and EndDraw and then flushes it. Those three hooks are empty here and are the place
 * where a derived private part ties in its surface.
 */
#include "viewer/lyr_drawdevicewindow.h"
#include "viewer/lyr_drawdevicewindow_p.h"

#include "corelib/kernel/lyr_event.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_screen.h"

namespace LYR {

namespace {

// `physical` (truncated) scaled by extent / screenExtent, truncating; -1 without a usable screen.
int lyr_ScaledMillimetres(double physical, int extent, int screenExtent)
{
    // The negative result makes GetMetric use the base answer instead of dividing by zero.
    if (screenExtent <= 0)
        return -1;
    // The product is formed in long long so it cannot overflow int: 344.6 mm with 960 of 1920
    // pixels gives 344 * 960 / 1920 = 172.
    return static_cast<int>(static_cast<long long>(static_cast<int>(physical)) * extent / screenExtent);
}

} // namespace

DrawDeviceWindowPrivate::DrawDeviceWindowPrivate() = default;

DrawDeviceWindowPrivate::~DrawDeviceWindowPrivate() = default;

void DrawDeviceWindowPrivate::BeginDraw(const Region&) {}

void DrawDeviceWindowPrivate::EndDraw() {}

void DrawDeviceWindowPrivate::Flush(const Region&) {}

bool DrawDeviceWindowPrivate::DoDraw(const Region& region)
{
    const Region part = region.Intersected(m_dirtyRegion);
    if (part.IsEmpty())
        return false;
    m_dirtyRegion -= part;
    BeginDraw(part);
    // Lives on the stack, so a handler must not keep the pointer after OnDrawEvent returns.
    DrawEvent event(part);
    GetWindow()->OnDrawEvent(&event);
    EndDraw();
    return true;
}

void DrawDeviceWindowPrivate::DrawAndFlush(const Region& region)
{
    // Worked out before DoDraw, which takes this part out of m_dirtyRegion; afterwards the area to
    // flush could no longer be found.
    const Region part = region.Intersected(m_dirtyRegion);
    if (DoDraw(part))
        Flush(part);
}

// ---------------------------------------------------------------------------------------

DrawDeviceWindow::DrawDeviceWindow(DrawDeviceWindowPrivate& d, Window* parent) : Window(d, parent) {}

DrawDeviceWindow::~DrawDeviceWindow() = default;

void DrawDeviceWindow::UpdateWindow()
{
    UpdateWindowRegion(Region(0, 0, Window::GetWidth(), Window::GetHeight()));
}

void DrawDeviceWindow::UpdateWindowRect(const IntRect& rect)
{
    UpdateWindowRegion(Region(rect));
}

void DrawDeviceWindow::UpdateWindowRegion(const Region& region)
{
    DrawDeviceWindowPrivate& d = lyr_d();
    d.m_dirtyRegion += region;
    // A window that is not exposed only collects here; OnExposeEvent draws once it is exposed.
    if (IsExposed())
        InquiryUpdate();
}

Region DrawDeviceWindow::GetDirtyRegion() const
{
    return lyr_d().m_dirtyRegion;
}

DrawEngine* DrawDeviceWindow::GetDrawEngine() const
{
    return nullptr;
}

int DrawDeviceWindow::GetMetric(DrawDeviceMetric metric) const
{
    // A window without a screen is measured against the first one. With no screen at all the cases
    // break out to the base answers, such as 72 for the logical resolution and 0 for the physical
    // one.
    Screen* screen = Window::GetScreen();
    if (!screen)
        screen = WinApplication::GetFirstScreen();
    switch (metric) {
    case MetricWidth:
        return Window::GetWidth();
    case MetricHeight:
        return Window::GetHeight();
    case MetricWidthMM:
        if (screen) {
            const int mm = lyr_ScaledMillimetres(screen->physicalSize().GetWidth(), Window::GetWidth(),
                                                 screen->geometry().GetWidth());
            if (mm >= 0)
                return mm;
        }
        break;
    case MetricHeightMM:
        if (screen) {
            const int mm = lyr_ScaledMillimetres(screen->physicalSize().GetHeight(), Window::GetHeight(),
                                                 screen->geometry().GetHeight());
            if (mm >= 0)
                return mm;
        }
        break;
    case MetricLogicalDpiX:
        if (screen)
            return lyr_Round(screen->logicalDotsPerInchX());
        break;
    case MetricLogicalDpiY:
        if (screen)
            return lyr_Round(screen->logicalDotsPerInchY());
        break;
    case MetricPhysicalDpiX:
        if (screen)
            return lyr_Round(screen->physicalDotsPerInchX());
        break;
    case MetricPhysicalDpiY:
        if (screen)
            return lyr_Round(screen->physicalDotsPerInchY());
        break;
    case MetricDevicePixelRatio:
        // Truncates: a ratio of 1.75 gives 1 here, while the scaled metric keeps it as 114688.
        return static_cast<int>(Window::GetDevicePixelRatio());
    case MetricDevicePixelRatioScaled:
        return static_cast<int>(Window::GetDevicePixelRatio() * GetDevicePixelRatioDoubleDoubleScale());
    default:
        break;
    }
    return DrawDevice::GetMetric(metric);
}

bool DrawDeviceWindow::OnEvent(ProcessEvent* event)
{
    if (event->GetType() != ProcessEvent::UpdateRequest)
        return Window::OnEvent(event);
    DrawDeviceWindowPrivate& d = lyr_d();
    // The argument is the very region that DoDraw shrinks; this works because DrawAndFlush draws
    // and flushes its own intersection. Without a handle the dirty region stays for a later
    // request or expose.
    if (GetHandle() && !d.m_dirtyRegion.IsEmpty())
        d.DrawAndFlush(d.m_dirtyRegion);
    return true;
}

void DrawDeviceWindow::OnExposeEvent(ExposeEvent*)
{
    DrawDeviceWindowPrivate& d = lyr_d();
    if (IsExposed()) {
        const Region whole(0, 0, Window::GetWidth(), Window::GetHeight());
        // The whole window becomes dirty first, since DoDraw would otherwise skip the area that is
        // not pending.
        d.m_dirtyRegion += whole;
        d.DrawAndFlush(whole);
    } else if (!d.m_dirtyRegion.IsEmpty()) {
        InquiryUpdate();
    }
}

void DrawDeviceWindow::OnDrawEvent(DrawEvent*) {}

DrawDeviceWindowPrivate& DrawDeviceWindow::lyr_d()
{
    // The cast holds because the constructor accepts nothing but a DrawDeviceWindowPrivate to hand
    // to Window.
    return static_cast<DrawDeviceWindowPrivate&>(Window::lyr_d());
}

const DrawDeviceWindowPrivate& DrawDeviceWindow::lyr_d() const
{
    return static_cast<const DrawDeviceWindowPrivate&>(Window::lyr_d());
}

LYR_OBJECT_IMPL(DrawDeviceWindow)

} // namespace LYR
