// The "libEGL" module under Xvfb: the screen's display, configurations, a window surface on an
// HWND that shows a red clear, and the entry points an OpenGL ES context offers.
#include "gl_test_util.h"

#include <w32/libloader.h>
#include <w32/windowsystem.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#define EGL_NO_X11
#include <EGL/egl.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11_pixels.h"

#include <string>

namespace {

using w32test::makeGlWindow;
using w32test::procOf;
using w32test::pumpUntil;

// Renders through the libEGL and libGLESv2 modules on a live X display, reaching EGL and OpenGL ES
// only through pointers looked up in those modules. Egl gathers the pointers, and the fixture's
// SetUp uses them to get a display, initialize it and pick one configuration, which both tests
// then share. One test draws red and reads the pixel back from the X server over a connection of
// its own; the other offers handles that have no X window behind them. TearDown releases the
// context before it destroys the windows.
struct Egl {
    // Members are initialized in the order of declaration, so both modules must stay above the
    // pointers that are looked up in them.
    HMODULE module = LoadLibraryW(u"libEGL");
    HMODULE gles = LoadLibraryW(u"libGLESv2");
    EGLDisplay (*getDisplay)(void*) = procOf<decltype(getDisplay)>(module, "eglGetDisplay");
    EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) = procOf<decltype(initialize)>(module, "eglInitialize");
    EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint,
                               EGLint*) = procOf<decltype(chooseConfig)>(module, "eglChooseConfig");
    EGLSurface (*createWindowSurface)(EGLDisplay, EGLConfig, void*, const EGLint*) =
        procOf<decltype(createWindowSurface)>(module, "eglCreateWindowSurface");
    EGLBoolean (*destroySurface)(EGLDisplay, EGLSurface) = procOf<decltype(destroySurface)>(module,
                                                                                            "eglDestroySurface");
    EGLBoolean (*bindApi)(EGLenum) = procOf<decltype(bindApi)>(module, "eglBindAPI");
    EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext,
                                const EGLint*) = procOf<decltype(createContext)>(module, "eglCreateContext");
    EGLBoolean (*destroyContext)(EGLDisplay, EGLContext) = procOf<decltype(destroyContext)>(module,
                                                                                            "eglDestroyContext");
    EGLBoolean (*makeCurrent)(EGLDisplay, EGLSurface, EGLSurface,
                              EGLContext) = procOf<decltype(makeCurrent)>(module, "eglMakeCurrent");
    EGLBoolean (*swapBuffers)(EGLDisplay, EGLSurface) = procOf<decltype(swapBuffers)>(module, "eglSwapBuffers");
    EGLint (*getError)() = procOf<decltype(getError)>(module, "eglGetError");
    // Reads as a pointer to a function that takes a name and returns a pointer to a function
    // without arguments or result; callers cast that to the real type.
    void (*(*getProcAddress)(const char*))() = procOf<decltype(getProcAddress)>(module, "eglGetProcAddress");
    const unsigned char* (*getString)(unsigned) = procOf<decltype(getString)>(gles, "glGetString");
    void (*clearColor)(float, float, float, float) = procOf<decltype(clearColor)>(gles, "glClearColor");
    void (*clear)(unsigned) = procOf<decltype(clear)>(gles, "glClear");
    void (*finish)() = procOf<decltype(finish)>(gles, "glFinish");
};

// Attribute and value alternate until EGL_NONE. The color sizes are minimums, so a configuration
// with deeper channels would match too.
const EGLint kWindowConfig[] = {EGL_RED_SIZE,
                                8,
                                EGL_GREEN_SIZE,
                                8,
                                EGL_BLUE_SIZE,
                                8,
                                EGL_SURFACE_TYPE,
                                EGL_WINDOW_BIT,
                                EGL_RENDERABLE_TYPE,
                                EGL_OPENGL_ES2_BIT,
                                EGL_NONE};
const EGLint kEs2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

class EglTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp early and the test body is skipped, but TearDown still
        // runs and has to cope with a half-filled fixture.
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "needs a display";
        ASSERT_NE(m_egl.module, nullptr);
        ASSERT_NE(m_egl.gles, nullptr);
        // The device context of the screen serves as the native display, the way Windows programs
        // call eglGetDisplay.
        m_display = m_egl.getDisplay(GetDC(nullptr));
        ASSERT_NE(m_display, EGL_NO_DISPLAY);
        ASSERT_TRUE(m_egl.initialize(m_display, &m_major, &m_minor));
        EGLint count = 0;
        // The 1 is the room in m_config, so count is at most 1 and the assertion below only tells
        // a match from none.
        ASSERT_TRUE(m_egl.chooseConfig(m_display, kWindowConfig, &m_config, 1, &count));
        ASSERT_EQ(count, 1);
    }
    void TearDown() override
    {
        // The display is still EGL_NO_DISPLAY when SetUp stopped early, perhaps before the
        // function pointers were known to be good. Otherwise the context is released first, so
        // that no window goes away under a current surface.
        if (m_display != EGL_NO_DISPLAY)
            m_egl.makeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (HWND w : m_windows)
            DestroyWindow(w);
    }
    // Windows are recorded here so that TearDown destroys them even when an ASSERT ends the test
    // halfway.
    HWND window(DWORD style)
    {
        HWND w = makeGlWindow(style, 72, 40);
        m_windows.push_back(w);
        return w;
    }

    Egl m_egl;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    EGLint m_major = 0, m_minor = 0;
    std::vector<HWND> m_windows;
};

TEST_F(EglTest, AnEs2ContextOnAWindowSurfaceShowsRed)
{
    EXPECT_EQ(m_major, 1);
    EXPECT_GE(m_minor, 4);
    HWND hwnd = window(WS_POPUP | WS_VISIBLE);
    EGLSurface surface = m_egl.createWindowSurface(m_display, m_config, hwnd, nullptr);
    ASSERT_NE(surface, EGL_NO_SURFACE) << std::hex << m_egl.getError();
    // eglCreateContext makes a context for the API bound to the calling thread, so this must come
    // before it.
    ASSERT_TRUE(m_egl.bindApi(EGL_OPENGL_ES_API));
    EGLContext context = m_egl.createContext(m_display, m_config, EGL_NO_CONTEXT, kEs2);
    ASSERT_NE(context, EGL_NO_CONTEXT);
    ASSERT_TRUE(m_egl.makeCurrent(m_display, surface, surface, context));
    // The string can be asked for only once a context is current. The context was requested as
    // version 2, yet the test expects the text to begin with OpenGL ES 3.2; rfind with position 0
    // matches a prefix only.
    const std::string version = reinterpret_cast<const char*>(m_egl.getString(0x1F02));
    EXPECT_EQ(version.rfind("OpenGL ES 3.2", 0), 0u) << version;
    m_egl.clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    m_egl.clear(0x4000);
    ASSERT_TRUE(m_egl.swapBuffers(m_display, surface));
    m_egl.finish();

    // A separate connection reads what the server holds for the window, independent of the
    // connection the layer draws through.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    auto pixel = [&] {
        // (36, 20) is the middle of the 72 by 40 window, and one pixel is enough because the clear
        // covers the whole surface.
        XImage* image =
            XGetImage(x, w32test::drawnWindow(x, w32NativeWindow(hwnd)), 36, 20, 1, 1, AllPlanes, ZPixmap);
        // A failed read counts as black, so the polling below tries again instead of giving up.
        if (!image)
            return 0ul;
        // Only the low 24 bits are color; a padding or alpha byte above them, as in 0xFFFF0000,
        // must not spoil the comparison with 0xFF0000.
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    };
    // The swapped frame may reach the server a little later, so the pixel is polled for up to
    // three seconds while the window's messages keep being handled.
    EXPECT_TRUE(pumpUntil([&] { return pixel() == 0xFF0000; })) << std::hex << pixel();
    XCloseDisplay(x);

    // The entry points of an OpenGL ES 3.2 context.
    struct Case {
        const char* name;
        bool offered;
    };
    const Case cases[] = {
        {"glClear", true},
        {"glDrawArraysIndirect", true}, // ES 3.1
        {"glBegin", false},             // desktop only
        {"glBlitFramebufferANGLE", false},
        {"glNoSuchCommand", false},
        {"eglCreateWindowSurface", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_egl.getProcAddress(c.name) != nullptr, c.offered) << c.name;
    // A program gets the same function whether it asks eglGetProcAddress or looks the name up in
    // the module.
    EXPECT_EQ(reinterpret_cast<void*>(m_egl.getProcAddress("eglCreateWindowSurface")),
              reinterpret_cast<void*>(m_egl.createWindowSurface));

    // EGL puts off destroying a surface or context that is still current, so both are released
    // before the destroy calls.
    m_egl.makeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EXPECT_TRUE(m_egl.destroySurface(m_display, surface));
    EXPECT_TRUE(m_egl.destroyContext(m_display, context));
}

TEST_F(EglTest, WindowsWithoutAnXWindowGetNoSurface)
{
    HWND messageOnly = w32test::makeMessageOnlyWindow();
    m_windows.push_back(messageOnly);
    // The first handle is a real window without an X window, the second a made-up number; both
    // must fail in the same way.
    for (HWND hwnd : {messageOnly, reinterpret_cast<HWND>(0x4242)}) {
        EXPECT_EQ(m_egl.createWindowSurface(m_display, m_config, hwnd, nullptr), EGL_NO_SURFACE);
        EXPECT_EQ(m_egl.getError(), EGL_BAD_NATIVE_WINDOW);
        // Reading the error also resets it, so the second read has to report success.
        EXPECT_EQ(m_egl.getError(), EGL_SUCCESS);
    }
}

} // namespace
