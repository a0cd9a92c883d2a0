// WGL contexts made by the Windows integration, over w32's GLX under Xvfb: the format a
// multisample request really gets, drawing that reaches the X server, entry points, the cost of a
// repeated make-current and make-current after DoneCurrent, host-driven mode, adopted contexts,
// the software library, the static-context choice, and a worker drawing on a GUI-thread window.

#include "context_format_checks.h"
#include "integration_fixture.h"
#include "scoped_env.h"

#include "corelib/thread/lyr_thread.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "plugins/platforms/windows/lyr_windowseglcontext.h"
#include "plugins/platforms/windows/lyr_windowsglcontext_p.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"

#include <w32/libloader.h>
#include <w32/wgl.h>
#include <w32/winuser.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using LYR::OpenGLContext;
using LYR::RenderingAreaFormat;
using LYR::WindowsGLContext;
using LYR::WindowsIntegration;
using LYR::WindowsWindow;
using lyr_test::EnvValue;
using lyr_test::IntegrationGLTest;
using lyr_test::lyr_MakeGLWindow;
using lyr_test::lyr_MakeIntegrationContext;
using lyr_test::lyr_ViewFormat;

// Compared with a pixel masked to 24 bits: a clear to (1.0, 0.0, 0.0) gives red 255 in bits 16 to
// 23, so 0xFF0000.
constexpr unsigned long kRed = 0xFF0000;

// The cast is unchecked, so the window must already have a platform handle made by the Windows
// integration.
WindowsWindow* Native(const LYR::Window& window)
{
    return static_cast<WindowsWindow*>(window.GetHandle());
}

HWND Hwnd(const LYR::Window& window)
{
    return Native(window)->GetHWND();
}

// Gives null when the platform context is not a WGL one. The callers dereference the result
// directly, so use it only on a context known to be WGL.
WindowsGLContext* Wgl(const OpenGLContext& context)
{
    return dynamic_cast<WindowsGLContext*>(context.GetPlatformOpenGLContext());
}

// Runs the calling thread's message loop for about the given time. The deadline is tested after
// the sleep, so even Pump(0) handles the waiting messages once and sleeps 5 ms.
void Pump(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        MSG msg;
        // A null window filter takes messages for every window of this thread. The queue is
        // emptied before each sleep, so a burst is not spread over several 5 ms steps.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
}

// Reads back what a window shows, on a connection of the test's own.
class XPixels
{
public:
    // A null name means the display in the DISPLAY variable. A failed open leaves m_display null,
    // which CentreOf and the destructor both check.
    XPixels() : m_display(XOpenDisplay(nullptr)) {}
    ~XPixels()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // The object owns the connection; a copy would close the same display twice.
    XPixels(const XPixels&) = delete;
    XPixels& operator=(const XPixels&) = delete;

    // The colour at the centre of the window's client area, from the X window that holds its
    // drawing (a child drawable when the format has another visual).
    unsigned long CentreOf(HWND hwnd, int width, int height)
    {
        // The failure value lies above 0xFFFFFF, the largest value a masked pixel can have, so a
        // failure can't be taken for a colour.
        if (!m_display)
            return 0xDEADBEEF;
        ::Window drawn = w32NativeWindow(hwnd);
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        // XQueryTree lists children from bottom to top, so the last one is the topmost. With no
        // children the window itself is read.
        if (XQueryTree(m_display, drawn, &root, &parent, &children, &count) && count)
            drawn = children[count - 1];
        // Xlib allocates the list, so it has to be freed here once the child has been picked.
        if (children)
            XFree(children);
        // Fetches a single pixel: a width and height of 64 read the point (32, 32). The window
        // must be mapped and the point on screen, or the server answers BadMatch, which Xlib's
        // default handler turns into process exit. The tests therefore show the window first.
        XImage* image = XGetImage(m_display, drawn, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xDEADBEEF;
        // Drops the top byte, which is alpha or padding in a 32-bit pixel and may hold anything.
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

private:
    Display* m_display;
};

// Needs the context to be current on the calling thread. The colour is looked for in the window
// only after a following SwapBuffers.
void ClearRed(OpenGLContext& context)
{
    LYR::OpenGLFunctionListInterface* f = context.GetFunctionList();
    f->glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
    f->glClear(GL_COLOR_BUFFER_BIT);
}

class WglContextTest : public IntegrationGLTest
{};

class WglMultisampleTest : public IntegrationGLTest
{
protected:
    WglMultisampleTest() : IntegrationGLTest(lyr_ViewFormat(4)) {}
};

// Checks the format twice, first as the context object reports it and then as OpenGL answers for
// the current context, so a report that merely echoes the request would not pass.
TEST_F(WglMultisampleTest, AFourSampleContextOnAHiddenWindowIsWhatWasAsked)
{
    EXPECT_FALSE(m_window->IsVisible());
    ASSERT_TRUE(m_context->IsValid());
    const RenderingAreaFormat obtained = m_context->GetFormat();
    EXPECT_EQ(obtained.GetMajorVersion(), 4);
    EXPECT_EQ(obtained.GetMinorVersion(), 5);
    EXPECT_EQ(obtained.GetProfile(), RenderingAreaFormat::ProfileCompatibility);
    EXPECT_EQ(obtained.GetDepthBufferSize(), 24);
    EXPECT_EQ(obtained.GetStencilBufferSize(), 8);
    EXPECT_EQ(obtained.GetSamples(), 4);
    // The GDI pixel format descriptor has no field for a sample count, so four samples can only be
    // asked for through the WGL extensions.
    EXPECT_TRUE(Wgl(*m_context)->IsExtensionsUsed());

    // What the context current on the window really has.
    GLint samples = 0;
    GLint stencil = 0;
    // Both values start at 0, so a query that writes nothing fails the comparisons below.
    m_context->GetFunctionList()->glGetIntegerv(GL_SAMPLES, &samples);
    m_context->GetFunctionList()->glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(stencil, 8);
    // GL_STENCIL_BITS is not a valid query in a core profile, so a clean error state also fits the
    // compatibility profile expected above.
    EXPECT_EQ(m_context->GetFunctionList()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WglContextTest, ARedClearSwappedOnAShownWindowReachesTheServer)
{
    m_window->SetVisible(true);
    // Lets the messages caused by showing the window be handled before the first frame is drawn.
    Pump(50);
    ASSERT_TRUE(m_context->MakeCurrent(m_window.get()));
    XPixels pixels;
    unsigned long seen = 0;
    // The pixel is read over a separate X connection, so one frame may not have arrived when it is
    // read. Each attempt draws, swaps, finishes and pumps for 10 ms again; the loop stops at the
    // first red pixel or after 20 tries.
    for (int attempt = 0; attempt < 20 && seen != kRed; ++attempt) {
        ClearRed(*m_context);
        m_context->SwapBuffers(m_window.get());
        m_context->GetFunctionList()->glFinish();
        Pump(10);
        seen = pixels.CentreOf(Hwnd(*m_window), 64, 64);
    }
    EXPECT_EQ(seen, kRed);
}

TEST_F(WglContextTest, EntryPointsComeFromTheTableOrWglGetProcAddressOnly)
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the addresses
    // compared below come from the copy in use. It still takes a reference, which dlclose gives
    // back.
    void* libGL = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libGL, nullptr);
    struct Case {
        const char* m_name;
        bool m_fromLibrary; // the library's own export
        bool m_found;
    };
    const Case cases[] = {
        {"glClear", true, true},          // a standard name: the module's export
        {"glDepthRange", true, true},     // the last of the table
        {"glCreateShader", false, true},  // through wglGetProcAddress for the current context
        {"glBegin", false, false},        // 1.0, not in the table: wglGetProcAddress refuses it
        {"glNoSuchCommand", false, false} // unknown
    };
    for (const Case& c : cases) {
        const LYR::GLFunctionPointer p = m_context->GetProcAddress(c.m_name);
        EXPECT_EQ(p != nullptr, c.m_found) << c.m_name;
        // Only table entries are compared by address. For glCreateShader the test asks just for a
        // non-null pointer.
        if (c.m_fromLibrary) {
            EXPECT_EQ(reinterpret_cast<void*>(p), dlsym(libGL, c.m_name)) << c.m_name;
        }
    }
    dlclose(libGL);

    // The table answers without a current context; anything else needs one.
    m_context->DoneCurrent();
    EXPECT_NE(m_context->GetProcAddress("glClear"), nullptr);
    EXPECT_EQ(m_context->GetProcAddress("glCreateShader"), nullptr);
}

TEST_F(WglContextTest, ARepeatedMakeCurrentMakesNoGlxCallAndOneAfterDoneCurrentWorks)
{
    // The counter is compared with its value here, not with zero, because the fixture has already
    // made the context current on this window.
    const ULONGLONG before = w32GlxMakeCurrentCalls();
    EXPECT_TRUE(m_context->MakeCurrent(m_window.get()));
    EXPECT_TRUE(m_context->MakeCurrent(m_window.get()));
    EXPECT_EQ(w32GlxMakeCurrentCalls(), before);

    // DoneCurrent released the window's device context; the window keeps the format it was given
    // once, so the next make-current must not set it again.
    m_context->DoneCurrent();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    ASSERT_TRUE(m_context->MakeCurrent(m_window.get()));
    // Compares the native handle, which shows that a real WGL context is current and not just that
    // MakeCurrent returned true.
    EXPECT_EQ(wglGetCurrentContext(), Wgl(*m_context)->GetRenderingContext());
    // The pixel format belongs to the window, so a newly fetched device context shows it too. Each
    // GetDC needs its ReleaseDC.
    const HDC hdc = GetDC(Hwnd(*m_window));
    EXPECT_EQ(GetPixelFormat(hdc), Wgl(*m_context)->GetPixelFormatIndex());
    ReleaseDC(Hwnd(*m_window), hdc);
    ClearRed(*m_context);
    EXPECT_EQ(m_context->GetFunctionList()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The first round has to give the second window its pixel format; the later rounds return to
// windows that already have one.
TEST_F(WglContextTest, ContextsSwitchBetweenTwoWindows)
{
    auto second = lyr_MakeGLWindow();
    const HGLRC native = Wgl(*m_context)->GetRenderingContext();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_context->MakeCurrent(second.get())) << i;
        const HDC onSecond = wglGetCurrentDC();
        ASSERT_TRUE(m_context->MakeCurrent(m_window.get())) << i;
        // Fails if a repeated make-current were recognised by the rendering context alone: the
        // context stays the same here and only the device context changes.
        EXPECT_NE(wglGetCurrentDC(), onSecond) << i;
        EXPECT_EQ(wglGetCurrentContext(), native) << i;
    }
    ClearRed(*m_context);
    EXPECT_EQ(m_context->GetFunctionList()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WglContextTest, HostDrivenModeMakesNoCallAndSetsNoFormat)
{
    // Releases the fixture's context first, so that the null check on the current context below
    // can show that MakeCurrent bound nothing.
    m_context->DoneCurrent();
    // A new window without a pixel format, so one set by mistake would show up.
    auto host = lyr_MakeGLWindow();
    m_context->SetQtContextSupport(true);
    const ULONGLONG before = w32GlxMakeCurrentCalls();
    // In this mode MakeCurrent reports success without binding anything, so true does not mean
    // that a WGL context is current.
    EXPECT_TRUE(m_context->MakeCurrent(host.get()));
    EXPECT_TRUE(m_context->MakeCurrent(host.get()));
    EXPECT_EQ(w32GlxMakeCurrentCalls(), before);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    const HDC hdc = GetDC(Hwnd(*host));
    // GetPixelFormat answers 0 for a window that has never been given a format.
    EXPECT_EQ(GetPixelFormat(hdc), 0);
    ReleaseDC(Hwnd(*host), hdc);
    m_context->SetQtContextSupport(false);
    m_context->DoneCurrent();
}

TEST_F(WglContextTest, AnOpenGLESRequestGetsNoWglContext)
{
    // Starts as true, so the check passes only if the helper really writes false.
    bool created = true;
    const auto es = lyr_MakeIntegrationContext(lyr_test::lyr_ESFormat(), &created);
    EXPECT_FALSE(created);
    EXPECT_FALSE(es->IsValid());
}

TEST_F(WglContextTest, AnAdoptedContextIsUsedButNotDeleted)
{
    // The context of the fixture published its rendering context; adopt it on the window, where
    // the format is set.
    const HGLRC native = Wgl(*m_context)->GetRenderingContext();
    ASSERT_NE(native, nullptr);
    struct Case {
        const char* m_name;
        LYR::WglNativeHandle m_handle;
        bool m_valid;
    };
    const Case cases[] = {
        {"context and window", {native, Hwnd(*m_window)}, true},
        {"no context", {nullptr, Hwnd(*m_window)}, false},
        {"no window", {native, nullptr}, false},
    };
    // Taken by copy because the table is const and SetNativeHandle gets the address of the handle.
    // The copy is declared before the adopting context in each round and so outlives it.
    for (Case c : cases) {
        OpenGLContext adopting;
        adopting.SetNativeHandle(&c.m_handle);
        EXPECT_EQ(adopting.Create(), c.m_valid) << c.m_name;
        // A failed Create leaves nothing to inspect, and the lines below dereference the platform
        // context.
        if (!c.m_valid)
            continue;
        EXPECT_EQ(Wgl(adopting)->GetNativeContext(), native) << c.m_name;
        EXPECT_EQ(adopting.GetFormat().GetMajorVersion(), 4) << c.m_name;
        EXPECT_EQ(adopting.GetFormat().GetDepthBufferSize(), 24) << c.m_name;
        EXPECT_TRUE(adopting.MakeCurrent(m_window.get())) << c.m_name;
        // Unbinds the borrowed rendering context before the adopting object is destroyed at the
        // end of the round.
        adopting.DoneCurrent();
    }
    // Still alive: the adopting contexts did not delete it.
    ASSERT_TRUE(m_context->MakeCurrent(m_window.get()));
    ClearRed(*m_context);
    EXPECT_EQ(m_context->GetFunctionList()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WglContextTest, TheWindowRecordsItsWglContextAndHasNoEglSurface)
{
    WindowsWindow* native = Native(*m_window);
    native->Initialize(m_context.get());
    EXPECT_EQ(native->GetContext(), m_context.get());
    // The call needs somewhere to write an error. Only the null surface is checked, not the value
    // left here.
    int error = -1;
    EXPECT_EQ(native->GetSurface(nullptr, &error), nullptr);
    native->InvalidateRenderingArea();
    // Passing null clears the record, so the window doesn't keep a pointer to the fixture's
    // context.
    native->Initialize(nullptr);
    EXPECT_EQ(native->GetContext(), nullptr);
}

// Contexts that share have the same container object. The second context uses the same format
// without a share, so the format alone can't cause sharing.
TEST_F(WglContextTest, SharingOnlyWhenTheContextWasMadeWithAShare)
{
    bool created = false;
    const auto shared = lyr_MakeIntegrationContext(lyr_ViewFormat(), &created, m_context.get());
    ASSERT_TRUE(created);
    EXPECT_TRUE(shared->IsSharing());
    EXPECT_EQ(shared->GetContextContainer(), m_context->GetContextContainer());
    const auto alone = lyr_MakeIntegrationContext(lyr_ViewFormat(), &created);
    ASSERT_TRUE(created);
    EXPECT_FALSE(alone->IsSharing());
}

// The context-level format table, on the integration's contexts.
TEST_F(WglContextTest, TheFormatReportsWhatMesaGave)
{
    lyr_test::lyr_ExpectFormatsMesaGives(false);
}

// ---------------------------------------------------------------------------------------
// The static context, on fresh applications.

enum class Kind { WglDesktop, WglSoftware, Egl };

TEST(WglStaticContextTest, TheChoiceFollowsTheRequest)
{
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
    struct Case {
        const char* m_name;
        const char* m_opengl;        // LYR_OPENGL
        const char* m_anglePlatform; // LYR_ANGLE_PLATFORM
        Kind m_kind;
    };
    const Case cases[] = {
        {"automatic: desktop although the probe blacklists it", nullptr, nullptr, Kind::WglDesktop},
        {"desktop", "desktop", nullptr, Kind::WglDesktop},
        {"software", "software", nullptr, Kind::WglSoftware},
        {"angle", "angle", nullptr, Kind::Egl},
        {"angle over d3d11", "angle", "d3d11", Kind::Egl},
    };
    // The variables are set before each Application is built and, being declared earlier, are
    // restored only after it is destroyed. Each round thus gets its own static context.
    for (const Case& c : cases) {
        const EnvValue opengl("LYR_OPENGL", c.m_opengl);
        const EnvValue angle("LYR_ANGLE_PLATFORM", c.m_anglePlatform);
        LYR::Application application;
        LYR::WindowsStaticOpenGLContext* staticContext = WindowsIntegration::GetStaticOpenGLContext();
        ASSERT_NE(staticContext, nullptr) << c.m_name;
        // Asking again must give the same object, not build another.
        EXPECT_EQ(WindowsIntegration::GetStaticOpenGLContext(), staticContext) << c.m_name;
        // Desktop and software use the same class and module type 0. What tells them apart is
        // threaded support and the module handle.
        switch (c.m_kind) {
        case Kind::WglDesktop:
            ASSERT_NE(dynamic_cast<LYR::OpenGLStaticContext*>(staticContext), nullptr) << c.m_name;
            EXPECT_EQ(staticContext->GetModuleType(), 0) << c.m_name;
            EXPECT_TRUE(staticContext->SupportsThreadedOpenGL()) << c.m_name;
            // GetModuleHandleA finds only modules already loaded, so the library must have been
            // loaded while the static context was set up.
            EXPECT_EQ(staticContext->GetModuleHandle(), GetModuleHandleA("opengl32.dll")) << c.m_name;
            break;
        case Kind::WglSoftware:
            ASSERT_NE(dynamic_cast<LYR::OpenGLStaticContext*>(staticContext), nullptr) << c.m_name;
            EXPECT_EQ(staticContext->GetModuleType(), 0) << c.m_name;
            EXPECT_FALSE(staticContext->SupportsThreadedOpenGL()) << c.m_name;
            EXPECT_EQ(staticContext->GetModuleHandle(), GetModuleHandleA("opengl32sw.dll")) << c.m_name;
            break;
        case Kind::Egl:
            EXPECT_NE(dynamic_cast<LYR::WindowsEGLStaticContext*>(staticContext), nullptr) << c.m_name;
            EXPECT_EQ(staticContext->GetModuleType(), 1) << c.m_name;
            break;
        }
    }
    // The last Application ended with its round of the loop, and the static context went with it.
    EXPECT_EQ(WindowsIntegration::GetStaticOpenGLContext(), nullptr); // no integration
}

TEST(WglStaticContextTest, TheDesktopContextReadsTheDriverAndItsExtensions)
{
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
    const EnvValue opengl("LYR_OPENGL", "desktop");
    LYR::Application application;
    auto* wgl = dynamic_cast<LYR::OpenGLStaticContext*>(WindowsIntegration::GetStaticOpenGLContext());
    ASSERT_NE(wgl, nullptr);
    EXPECT_FALSE(wgl->m_vendor.empty());
    // llvmpipe is Mesa's software rasteriser, so this test expects to run on Mesa without a
    // hardware driver.
    EXPECT_NE(wgl->m_renderer.find("llvmpipe"), std::string::npos) << wgl->m_renderer;
    EXPECT_TRUE(wgl->HasExtensions());
    EXPECT_TRUE(wgl->HasSampleBuffers());
    EXPECT_NE(wgl->m_swapInterval, nullptr);
    // The temporary context is gone: nothing is current afterwards.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // The major version is in the high byte and the minor in the low one: 4.5 is (4 << 8) | 5 =
    // 0x405.
    EXPECT_EQ(wgl->m_defaultFormat.version, 0x405);
    EXPECT_EQ(wgl->m_defaultFormat.profile, RenderingAreaFormat::ProfileCompatibility);
}

TEST(WglStaticContextTest, TheSoftwareLibraryChoosesThroughTheArbPathAndSwapsThroughItsModule)
{
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
    const EnvValue opengl("LYR_OPENGL", "software");
    LYR::Application application;
    // Confirms that the software library was chosen; the desktop one reports threaded support.
    ASSERT_FALSE(WindowsIntegration::GetStaticOpenGLContext()->SupportsThreadedOpenGL());
    EXPECT_TRUE(LYR::WglLibrary::Get().m_notSystemLibrary);

    auto window = lyr_MakeGLWindow();
    window->SetVisible(true);
    bool created = false;
    auto context = lyr_MakeIntegrationContext(lyr_ViewFormat(), &created);
    ASSERT_TRUE(created);
    // The GDI chooser answers 0 at once with the software library, so the format came from
    // the ARB chooser.
    EXPECT_TRUE(Wgl(*context)->IsExtensionsUsed());
    ASSERT_TRUE(context->MakeCurrent(window.get()));
    XPixels pixels;
    unsigned long seen = 0;
    // The same retry as in the desktop test, here with the swap going through the software
    // library's module.
    for (int attempt = 0; attempt < 20 && seen != kRed; ++attempt) {
        ClearRed(*context);
        context->SwapBuffers(window.get());
        context->GetFunctionList()->glFinish();
        Pump(10);
        seen = pixels.CentreOf(Hwnd(*window), 64, 64);
    }
    EXPECT_EQ(seen, kRed);
    // Unbinds while the context and window still exist; both are destroyed on leaving the test,
    // before the application.
    context->DoneCurrent();
}

// ---------------------------------------------------------------------------------------
// A worker's context drawing on a window of the GUI thread.

class FunctionThread : public LYR::Thread
{
public:
    explicit FunctionThread(std::function<void()> body) : m_body(std::move(body)) {}
    // Waits here and not in the base class, because m_body is destroyed before the base destructor
    // runs and run() may still be executing it.
    ~FunctionThread() override { wait(); }

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

TEST(WglWorkerTest, AWorkersContextDrawsOnAWindowWhoseThreadKeepsHandlingEvents)
{
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "these tests need an X display (run under Xvfb)";
    LYR::Application application;
    ASSERT_NE(WindowsIntegration::GetStaticOpenGLContext(), nullptr);
    auto window = lyr_MakeGLWindow(80, 60);
    window->SetVisible(true);
    // A plain pointer for the worker; the GUI thread keeps ownership and must hold the window
    // until the worker has finished.
    LYR::Window* target = window.get();

    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::atomic<bool> failed{false};
    // The body captures the locals by reference, so they must outlive the thread. They are
    // declared before it, and both the explicit wait and the destructor's wait see to that.
    FunctionThread worker([&] {
        bool created = false;
        auto context = lyr_MakeIntegrationContext(lyr_ViewFormat(), &created);
        if (!created) {
            failed = true;
            // Must be set on this early exit as well, or the GUI thread's loop would never end.
            // failed is stored first, so it is visible once done is seen.
            done = true;
            return;
        }
        for (int i = 0; i < 40; ++i) {
            if (!context->MakeCurrent(target)) {
                failed = true;
                break;
            }
            ClearRed(*context);
            context->SwapBuffers(target);
            ++frames;
        }
        context->GetFunctionList()->glFinish();
        // Releases the context on the thread that used it, before the context is destroyed at the
        // end of this body.
        context->DoneCurrent();
        done = true;
    });
    worker.start();

    // Meanwhile the window's thread runs its messages and records and changes the window.
    int step = 0;
    // Pumping keeps the window's thread responsive while the worker swaps, and the resize makes
    // the window change under it: the width goes 80, 88, 80 and so on as step counts up.
    while (!done) {
        Pump(5);
        window->SetGeometry(10, 10, 80 + (step % 2) * 8, 60);
        ++step;
    }
    // done is set before the worker destroys its context, so seeing it is not enough; the thread
    // itself must have ended.
    worker.wait();
    Pump(20);
    EXPECT_FALSE(failed);
    EXPECT_EQ(frames.load(), 40);
    // Shows that the GUI loop ran at least once before the worker was done, so the two did
    // overlap.
    EXPECT_GT(step, 0);
    XPixels pixels;
    // Reads the point (40, 30), which is inside the window whether the last resize left it 80 or
    // 88 wide.
    EXPECT_EQ(pixels.CentreOf(Hwnd(*window), 80, 60), kRed);
}

} // namespace
