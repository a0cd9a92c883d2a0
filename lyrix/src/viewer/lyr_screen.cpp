/*
 * Answers questions about monitors in two layers: a platform screen supplies the raw values, with
 * defaults for a plain 100-dpi, 60 Hz display, and a Screen presents them to the application.
 * Creating a Screen copies geometry, logical dpi, refresh rate and orientation into its private
 * part, while depth, pixel ratio, name and physical size are asked of the platform screen on each
 * call. The two point at each other, so destroying either one has to undo the tie. A Screen that
 * goes away also moves its top-level windows to another screen.
 */
#include "viewer/lyr_screen.h"

#include "viewer/lyr_application_p.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_screen_p.h"
#include "viewer/lyr_window_p.h"

namespace LYR {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kDefaultDpi = 100.0;

// The physical size used for dots per inch: the reported one, or per axis that of a 100-dpi
// screen where the platform reports none (no device context, the lock screen, 0 mm).
DoubleSize lyr_SizeForDpi(const IntRect& geometry, const DoubleSize& physical)
{
    // Each axis falls back by itself. A width of 1920 pixels with no reported size becomes 1920 /
    // 100 * 25.4 = 487.68 mm.
    const double width =
        physical.GetWidth() > 0 ? physical.GetWidth() : geometry.GetWidth() / kDefaultDpi * kMmPerInch;
    const double height =
        physical.GetHeight() > 0 ? physical.GetHeight() : geometry.GetHeight() / kDefaultDpi * kMmPerInch;
    return DoubleSize(width, height);
}

// Turns the orientation bit into a count of quarter turns: 1, 2, 4, 8 give 0, 1, 2, 3. The default
// branch would also take PrimaryOrientation, so angleBetween sorts that out first.
int lyr_BitPosition(Screen::ScreenOrientation o)
{
    switch (o) {
    case Screen::PortraitOrientation:
        return 0;
    case Screen::LandscapeOrientation:
        return 1;
    case Screen::InvertedPortraitOrientation:
        return 2;
    default:
        return 3;
    }
}

bool lyr_IsPortraitKind(Screen::ScreenOrientation o)
{
    return o == Screen::PortraitOrientation || o == Screen::InvertedPortraitOrientation;
}

} // namespace

// ---------------------------------------------------------------------------------------
// PlatformScreen

PlatformScreen::PlatformScreen() : m_d(new PlatformScreenPrivate) {}

PlatformScreen::~PlatformScreen()
{
    // Deleted directly rather than through the integration: its Screen goes with it.
    if (Screen* screen = m_d->m_screen) {
        // Off the application's list before the delete, so that ~Screen does not find itself as
        // the first screen and can move its windows to another one. The delete also clears
        // m_d->m_screen, which is still alive here because members are destroyed after this body.
        PlatformIntegration::RemoveScreen(screen);
        delete screen;
    }
}

IntRect PlatformScreen::availableGeometry() const
{
    return geometry();
}

DoubleSize PlatformScreen::physicalSize() const
{
    const IntRect g = geometry();
    return DoubleSize(g.GetWidth() / kDefaultDpi * kMmPerInch, g.GetHeight() / kDefaultDpi * kMmPerInch);
}

// Both sizes come from virtual calls, so an override of either changes the result. 1920 pixels
// over a reported 480 mm give 1920 * 25.4 / 480 = 101.6; with the default physical size the answer
// is 100.
std::pair<double, double> PlatformScreen::logicalDpi() const
{
    const IntRect g = geometry();
    const DoubleSize mm = lyr_SizeForDpi(g, physicalSize());
    return {g.GetWidth() * kMmPerInch / mm.GetWidth(), g.GetHeight() * kMmPerInch / mm.GetHeight()};
}

double PlatformScreen::GetDevicePixelRatio() const
{
    return 1.0;
}

double PlatformScreen::refreshRate() const
{
    return 60.0;
}

Screen::ScreenOrientation PlatformScreen::nativeOrientation() const
{
    return Screen::PrimaryOrientation;
}

// Primary means no orientation of its own to report; Screen then derives one from the shape of the
// geometry.
Screen::ScreenOrientation PlatformScreen::orientation() const
{
    return Screen::PrimaryOrientation;
}

void PlatformScreen::setOrientationUpdateMask(unsigned char) {}

// By default a screen forms a virtual desktop alone, so the list holds just itself. The cast is
// needed because the list carries non-const pointers.
std::vector<PlatformScreen*> PlatformScreen::virtualSiblings() const
{
    return {const_cast<PlatformScreen*>(this)};
}

std::string PlatformScreen::name() const
{
    return {};
}

Screen* PlatformScreen::screen() const
{
    return m_d->m_screen;
}

// Degrees from the difference in quarter turns, wrapped into 0 to 270. Landscape against portrait
// is 1 - 0, so 90; portrait against landscape is -1, wrapped to 3, so 270. A primary argument
// yields 0 because there is no screen here to resolve it; Screen::angleBetween resolves it before
// calling.
int PlatformScreen::angleBetween(Screen::ScreenOrientation a, Screen::ScreenOrientation b)
{
    if (a == Screen::PrimaryOrientation || b == Screen::PrimaryOrientation || a == b)
        return 0;
    int delta = lyr_BitPosition(a) - lyr_BitPosition(b);
    if (delta < 0)
        delta += 4;
    return delta * 90;
}

// Exchanges the axes only when one orientation is portrait and the other landscape; a half turn
// leaves the rectangle as it is. Left 10, top 20, right 109, bottom 69 are passed on as 20, 10,
// 69, 109.
IntRect PlatformScreen::mapBetween(Screen::ScreenOrientation a, Screen::ScreenOrientation b, const IntRect& rect)
{
    if (a == Screen::PrimaryOrientation || b == Screen::PrimaryOrientation || a == b ||
        lyr_IsPortraitKind(a) == lyr_IsPortraitKind(b))
        return rect;
    IntRect swapped;
    swapped.InitCoords(rect.GetTop(), rect.GetLeft(), rect.GetBottom(), rect.GetRight());
    return swapped;
}

// ---------------------------------------------------------------------------------------
// Screen

ScreenPrivate::~ScreenPrivate()
{
    // Without this, ~PlatformScreen would find a stale pointer and delete the Screen a second
    // time.
    if (m_platformScreen)
        m_platformScreen->m_d->m_screen = nullptr;
}

Screen::Screen(PlatformScreen* platformScreen) : Object(*new ScreenPrivate, nullptr)
{
    ScreenPrivate& d = lyr_d();
    d.m_platformScreen = platformScreen;
    platformScreen->m_d->m_screen = this;
    d.m_orientation = platformScreen->orientation();
    d.m_geometry = platformScreen->geometry();
    d.m_availableGeometry = platformScreen->availableGeometry();
    d.m_logicalDpi = platformScreen->logicalDpi();
    d.m_refreshRate = platformScreen->refreshRate();
    // A rate below 1 Hz, such as 0 from a platform that does not know it, is replaced by 60.
    if (d.m_refreshRate < 1.0)
        d.m_refreshRate = 60.0;
    // The longer side decides: 1080 x 1920 is portrait, 1920 x 1080 landscape, and a square counts
    // as landscape.
    d.m_primaryOrientation =
        d.m_geometry.GetWidth() < d.m_geometry.GetHeight() ? PortraitOrientation : LandscapeOrientation;
    // orientation() returns this value, so a platform that answers PrimaryOrientation still yields
    // portrait or landscape.
    d.m_filteredOrientation = d.m_orientation != PrimaryOrientation ? d.m_orientation : d.m_primaryOrientation;
}

// Moving top-level windows off a removed screen comes with the windows themselves.
Screen::~Screen()
{
    // Windows on this screen move to the primary one; none keeps a pointer to a screen that is gone.
    Screen* primary = WinApplication::GetFirstScreen();
    // If this screen still heads the list, the first other one takes over as the target; with no
    // other screen the target stays null and the windows end up without a screen.
    if (primary == this) {
        primary = nullptr;
        for (Screen* screen : WinApplication::GetScreens())
            if (screen != this) {
                primary = screen;
                break;
            }
    }
    // False when the application is already gone or this screen is still first in the list.
    // Windows are given the new screen even so; only restoring their visibility depends on it.
    const bool moveWindows = BaseApplication::GetInstance() && WinApplication::GetFirstScreen() != this;
    bool sibling = false;
    // Finds out whether this screen shares a virtual desktop with the target. It is compared by
    // pointer only, so nothing is called on a platform screen that may be partly destroyed.
    if (moveWindows && primary && primary->handle())
        for (const PlatformScreen* s : primary->handle()->virtualSiblings())
            sibling = sibling || s == lyr_d().m_platformScreen;
    for (Window* window : WinApplication::GetTopLevelWindows()) {
        if (window->GetScreen() != this)
            continue;
        // Read before the move, so that the state put back below is the one the window had on this
        // screen.
        const bool visible = window->IsVisible();
        window->SetScreen(primary);
        // Written directly as well, so that the window lets go of this screen whatever SetScreen
        // does with the target, null included.
        window->lyr_d().m_screen = primary;
        if (moveWindows && sibling)
            window->SetVisible(visible);
    }
}

ScreenPrivate& Screen::lyr_d()
{
    return static_cast<ScreenPrivate&>(Object::lyr_d());
}

const ScreenPrivate& Screen::lyr_d() const
{
    return static_cast<const ScreenPrivate&>(Object::lyr_d());
}

IntRect Screen::geometry() const
{
    return lyr_d().m_geometry;
}

IntRect Screen::availableGeometry() const
{
    return lyr_d().m_availableGeometry;
}

Size Screen::size() const
{
    return lyr_d().m_geometry.GetSize();
}

Size Screen::availableSize() const
{
    return lyr_d().m_availableGeometry.GetSize();
}

IntRect Screen::virtualGeometry() const
{
    // From the first sibling: the null rectangle (0, 0, -1, -1) would stretch the union to (-1, -1).
    IntRect result;
    bool first = true;
    // Sibling rectangles are read from the platform now, not from the cached geometry. 1920 x 1080
    // at (0, 0) with 1280 x 1024 at (1920, 0) gives 3200 x 1080.
    for (PlatformScreen* sibling : lyr_d().m_platformScreen->virtualSiblings()) {
        result = first ? sibling->geometry() : (result | sibling->geometry());
        first = false;
    }
    return result;
}

IntRect Screen::availableVirtualGeometry() const
{
    IntRect result;
    bool first = true;
    for (PlatformScreen* sibling : lyr_d().m_platformScreen->virtualSiblings()) {
        result = first ? sibling->availableGeometry() : (result | sibling->availableGeometry());
        first = false;
    }
    return result;
}

Size Screen::virtualSize() const
{
    return virtualGeometry().GetSize();
}

Size Screen::availableVirtualSize() const
{
    return availableVirtualGeometry().GetSize();
}

int Screen::depth() const
{
    return lyr_d().m_platformScreen->depth();
}

double Screen::devicePixelRatio() const
{
    return lyr_d().m_platformScreen->GetDevicePixelRatio();
}

std::string Screen::name() const
{
    return lyr_d().m_platformScreen->name();
}

double Screen::logicalDotsPerInchX() const
{
    return lyr_d().m_logicalDpi.first;
}

double Screen::logicalDotsPerInchY() const
{
    return lyr_d().m_logicalDpi.second;
}

double Screen::logicalDotsPerInch() const
{
    return (lyr_d().m_logicalDpi.first + lyr_d().m_logicalDpi.second) / 2.0;
}

DoubleSize Screen::physicalSize() const
{
    return lyr_d().m_platformScreen->physicalSize();
}

// Divides the geometry cached at creation by the physical size the platform reports now: 1920
// pixels over 480 mm give 4 per mm, times 25.4, so 101.6.
double Screen::physicalDotsPerInchX() const
{
    const IntRect& g = lyr_d().m_geometry;
    return g.GetWidth() / lyr_SizeForDpi(g, physicalSize()).GetWidth() * kMmPerInch;
}

double Screen::physicalDotsPerInchY() const
{
    const IntRect& g = lyr_d().m_geometry;
    return g.GetHeight() / lyr_SizeForDpi(g, physicalSize()).GetHeight() * kMmPerInch;
}

// The mean of both axes; halving is folded into the last factor. 1920 over 480 mm and 1080 over
// 270 mm give (4 + 4) * 12.7 = 101.6.
double Screen::physicalDotsPerInch() const
{
    const IntRect& g = lyr_d().m_geometry;
    const DoubleSize mm = lyr_SizeForDpi(g, physicalSize());
    return (g.GetWidth() / mm.GetWidth() + g.GetHeight() / mm.GetHeight()) * (kMmPerInch / 2.0);
}

double Screen::refreshRate() const
{
    return lyr_d().m_refreshRate;
}

Screen::ScreenOrientation Screen::orientation() const
{
    return lyr_d().m_filteredOrientation;
}

Screen::ScreenOrientation Screen::primaryOrientation() const
{
    return lyr_d().m_primaryOrientation;
}

Screen::ScreenOrientation Screen::nativeOrientation() const
{
    return lyr_d().m_platformScreen->nativeOrientation();
}

unsigned char Screen::orientationUpdateMask() const
{
    return lyr_d().m_orientationUpdateMask;
}

void Screen::setOrientationUpdateMask(unsigned char mask)
{
    lyr_d().m_orientationUpdateMask = mask;
    lyr_d().m_platformScreen->setOrientationUpdateMask(mask);
}

// Primary is replaced by this screen's own orientation first, since the static version answers 0
// for it. On a landscape screen, primary against portrait is therefore 90.
int Screen::angleBetween(ScreenOrientation a, ScreenOrientation b) const
{
    const ScreenOrientation primary = lyr_d().m_primaryOrientation;
    return PlatformScreen::angleBetween(a == PrimaryOrientation ? primary : a,
                                        b == PrimaryOrientation ? primary : b);
}

IntRect Screen::mapBetween(ScreenOrientation a, ScreenOrientation b, const IntRect& rect) const
{
    const ScreenOrientation primary = lyr_d().m_primaryOrientation;
    return PlatformScreen::mapBetween(a == PrimaryOrientation ? primary : a, b == PrimaryOrientation ? primary : b,
                                      rect);
}

bool Screen::isPortrait(ScreenOrientation o) const
{
    return lyr_IsPortraitKind(o == PrimaryOrientation ? lyr_d().m_primaryOrientation : o);
}

// Tests both landscape values instead of negating isPortrait, so a value with several bits set is
// neither portrait nor landscape.
bool Screen::isLandscape(ScreenOrientation o) const
{
    const ScreenOrientation x = o == PrimaryOrientation ? lyr_d().m_primaryOrientation : o;
    return x == LandscapeOrientation || x == InvertedLandscapeOrientation;
}

// Keeps the platform's order. An entry is null where a sibling has no Screen yet, so callers must
// check before use.
std::vector<Screen*> Screen::virtualSiblings() const
{
    std::vector<Screen*> result;
    for (PlatformScreen* sibling : lyr_d().m_platformScreen->virtualSiblings())
        result.push_back(sibling->screen());
    return result;
}

PlatformScreen* Screen::handle() const
{
    return lyr_d().m_platformScreen;
}

PlatformScreen* Screen::GetPlatformOpenGLContext() const
{
    return lyr_d().m_platformScreen;
}

LYR_OBJECT_IMPL(Screen)

} // namespace LYR
