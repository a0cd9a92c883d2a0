/*
 * Provides an off-screen area backed either by a surface from the platform integration or, when
 * that yields none, by a hidden window. At most one of the two pointers is set, and most queries
 * ask whichever is there. Create and Destroy report to the object itself through events, sent
 * while the backing exists if there is one. The area follows its screen: a change of screen, or
 * its destruction, tears the backing down and builds it again on the next screen if it existed
 * before.
 */
#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_offrenderingarea_p.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_base_application_p.h"
#include "viewer/lyr_platformintegration.h"
#include "viewer/lyr_platformoffscreensurface.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_screen.h"
#include "viewer/lyr_window.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace LYR {

namespace {

// Connect and Disconnect must be given the same pair of strings, so both take them from here.
constexpr const char* kScreenDestroyedSignal = "Destroyed(Object*)";
constexpr const char* kScreenDestroyedSlot = "ScreenDestroyed(Object*)";

// The application's first screen other than `leaving`.
Screen* lyr_FirstScreenBut(const Object* leaving)
{
    // Compares addresses only and reads nothing from the leaving screen. With screens A and B and
    // A leaving it gives B; with A alone it gives null.
    for (Screen* screen : WinApplication::GetScreens())
        if (screen != leaving)
            return screen;
    return nullptr;
}

} // namespace

PlatformOffscreenSurface::~PlatformOffscreenSurface() = default;

bool PlatformOffscreenSurface::IsValid() const
{
    // A surface class has to override this, or an area backed by it reports itself invalid.
    return false;
}

// The default format is read once, at construction; a later change of the default does not reach
// this area.
OffRenderingAreaPrivate::OffRenderingAreaPrivate() : m_requestedFormat(RenderingAreaFormat::GetDefaultFormat()) {}

OffRenderingAreaPrivate::~OffRenderingAreaPrivate() = default;

// ---------------------------------------------------------------------------------------

OffRenderingArea::OffRenderingArea(Screen* screen)
    : Object(*new OffRenderingAreaPrivate, nullptr), RenderingArea(AreaOffscreen)
{
    OffRenderingAreaPrivate& d = lyr_d();
    d.m_pScreen = screen ? screen : WinApplication::GetFirstScreen();
    if (!d.m_pScreen)
        lyr_Assert("d.m_pScreen", __FILE__, __LINE__);
    Object::Connect(d.m_pScreen, kScreenDestroyedSignal, this, kScreenDestroyedSlot);
}

OffRenderingArea::~OffRenderingArea()
{
    // An exception that left a destructor would end the program, and Destroy sends an event whose
    // receivers may throw.
    try {
        Destroy();
    } catch (...) {
        Bugcheck::debugger("OffRenderingArea: destroying the area failed", __FILE__, __LINE__);
    }
}

void OffRenderingArea::Create()
{
    OffRenderingAreaPrivate& d = lyr_d();
    // Either backing counts as existing, so a second call makes nothing and sends no second event.
    if (d.m_pPlatformOffscreenSurface || d.m_pOffscreenWindow)
        return;
    if (const PlatformIntegration* integration = lyr_GetPlatformIntegration())
        d.m_pPlatformOffscreenSurface = integration->CreatePlatformOffscreenSurface(this);
    // Reached both without an integration and with one that returned null. The thread check below
    // guards this window path only.
    if (!d.m_pPlatformOffscreenSurface) {
        if (!detail::lyr_IsApplicationThread())
            Bugcheck::bugcheck(
                "Attempting to create Window-based OffRenderingArea outside the gui thread. Expect failures.",
                __FILE__, __LINE__);
        // Held by the unique_ptr until Create has returned: if a step throws, the window is
        // deleted and m_pOffscreenWindow stays null, so a later Create can start afresh.
        auto window = std::make_unique<Window>(d.m_pScreen);
        window->SetObjectName("OffRenderingArea");
        // Never one of the application's windows: it neither keeps the application alive nor shows
        // in its lists.
        std::vector<Window*>& windows = detail::lyr_WindowList();
        windows.erase(std::remove(windows.begin(), windows.end(), window.get()), windows.end());
        window->SetRenderingAreaType(OpenGLArea);
        // Format and geometry are set before the native window is made; this is where a format
        // given to SetFormat takes effect.
        window->SetFormat(d.m_requestedFormat);
        window->SetGeometry(IntRect(IntPoint(0, 0), d.m_size));
        window->Create();
        d.m_pOffscreenWindow = window.release();
    }
    // Sent once the backing is stored, so a receiver can already ask for the handle.
    PlatformRenderingAreaEvent created(PlatformRenderingAreaEvent::RenderingAreaCreated);
    BaseApplication::OnProcessSendEvent(this, &created);
}

void OffRenderingArea::Destroy()
{
    OffRenderingAreaPrivate& d = lyr_d();
    // Sent before anything is deleted, so receivers can still let go of what they hold on the
    // area.
    PlatformRenderingAreaEvent leaving(PlatformRenderingAreaEvent::RenderingAreaAboutToBeDestroyed);
    BaseApplication::OnProcessSendEvent(this, &leaving);
    delete d.m_pPlatformOffscreenSurface;
    d.m_pPlatformOffscreenSurface = nullptr;
    if (Window* window = d.m_pOffscreenWindow) {
        // Cleared before the window is torn down, so a call back into this object finds no window
        // and cannot delete it twice.
        d.m_pOffscreenWindow = nullptr;
        window->Destroy();
        delete window;
    }
}

bool OffRenderingArea::IsValid() const
{
    const OffRenderingAreaPrivate& d = lyr_d();
    // A platform surface has to confirm that it is valid, while the window counts as soon as it
    // has a platform handle.
    if (d.m_pPlatformOffscreenSurface && d.m_pPlatformOffscreenSurface->IsValid())
        return true;
    return d.m_pOffscreenWindow && d.m_pOffscreenWindow->GetHandle();
}

Screen* OffRenderingArea::GetScreen() const
{
    return lyr_d().m_pScreen;
}

void OffRenderingArea::SetScreen(Screen* screen)
{
    OffRenderingAreaPrivate& d = lyr_d();
    if (!screen)
        screen = WinApplication::GetFirstScreen();
    // Compared after null was resolved: with A as both the current and the first screen,
    // SetScreen(nullptr) ends here without a signal.
    if (screen == d.m_pScreen)
        return;
    // Remembered first, because Destroy clears both pointers. Destroy also runs before m_pScreen
    // changes, so receivers of its event still see the old screen.
    const bool existed = d.m_pPlatformOffscreenSurface || d.m_pOffscreenWindow;
    if (existed)
        Destroy();
    // Only the current screen stays connected, so the end of a former one does not move the area.
    if (d.m_pScreen)
        Object::Disconnect(d.m_pScreen, kScreenDestroyedSignal, this, kScreenDestroyedSlot);
    d.m_pScreen = screen;
    // Without any screen the area stays destroyed and the signal below carries null.
    if (screen) {
        Object::Connect(screen, kScreenDestroyedSignal, this, kScreenDestroyedSlot);
        if (existed)
            Create();
    }
    // Emitted last, when the new screen and any re-created area are in place.
    ScreenModified(screen);
}

void OffRenderingArea::SetFormat(const RenderingAreaFormat& format)
{
    // Only stored: an existing area keeps its format, so GetFormat and GetRequestedFormat may
    // differ until the area is destroyed and created again.
    lyr_d().m_requestedFormat = format;
}

RenderingAreaFormat OffRenderingArea::GetRequestedFormat() const
{
    return lyr_d().m_requestedFormat;
}

PlatformOffscreenSurface* OffRenderingArea::GetHandle() const
{
    return lyr_d().m_pPlatformOffscreenSurface;
}

RenderingAreaFormat OffRenderingArea::GetFormat() const
{
    const OffRenderingAreaPrivate& d = lyr_d();
    // An existing backing answers with its own format; the requested one stands in only before
    // Create or after Destroy.
    if (d.m_pPlatformOffscreenSurface)
        return d.m_pPlatformOffscreenSurface->GetFormat();
    if (d.m_pOffscreenWindow)
        return d.m_pOffscreenWindow->GetFormat();
    return d.m_requestedFormat;
}

PlatformRenderingArea* OffRenderingArea::GetRenderingAreaHandle() const
{
    const OffRenderingAreaPrivate& d = lyr_d();
    if (d.m_pOffscreenWindow)
        return d.m_pOffscreenWindow->GetHandle();
    return d.m_pPlatformOffscreenSurface;
}

RenderingArea::RenderingAreaType OffRenderingArea::GetRenderingAreaType() const
{
    // The same type that Create gives the hidden window.
    return OpenGLArea;
}

Size OffRenderingArea::GetSize() const
{
    return lyr_d().m_size;
}

void OffRenderingArea::Update() {}

void OffRenderingArea::UpdateSelectionGL() {}

void OffRenderingArea::ScreenModified(Screen* screen)
{
    lyr_Emit(&OffRenderingArea::ScreenModified, screen);
}

void OffRenderingArea::ScreenDestroyed(Object* object)
{
    OffRenderingAreaPrivate& d = lyr_d();
    // Lets a late notice from a screen the area has already left pass without effect.
    if (!object || object != d.m_pScreen)
        return;
    // The leaving screen may still be listed while it is destroyed; it is never taken again.
    Screen* next = lyr_FirstScreenBut(object);
    if (!next) {
        // SetScreen(nullptr) would not do here: it looks up the first screen, which may still be
        // the leaving one, and would then return without a change.
        const bool existed = d.m_pPlatformOffscreenSurface || d.m_pOffscreenWindow;
        if (existed)
            Destroy();
        d.m_pScreen = nullptr;
        ScreenModified(nullptr);
        return;
    }
    // Also disconnects from the leaving screen and emits ScreenModified.
    SetScreen(next);
}

OffRenderingAreaPrivate& OffRenderingArea::lyr_d()
{
    return static_cast<OffRenderingAreaPrivate&>(Object::lyr_d());
}

const OffRenderingAreaPrivate& OffRenderingArea::lyr_d() const
{
    return static_cast<const OffRenderingAreaPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(OffRenderingArea)

} // namespace LYR
