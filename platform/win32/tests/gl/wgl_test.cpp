// WGL over GLX under Xvfb: pixel formats as the display's configurations, a window's format set
// once, contexts with attributes, drawing seen by the server, the entry points a context offers,
// and make-current that costs nothing when nothing changes.
#include "gl_test_util.h"

#include <w32/error.h>
#include <w32/libloader.h>
#include <w32/thread.h>
#include <w32/wgl.h>
#include <w32/windowsystem.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

// gtest first: Xlib's macros (None, Bool, Status) would otherwise rename its templates' names.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11_pixels.h"

#include <atomic>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using w32test::makeGlWindow;
using w32test::makeMessageOnlyWindow;
using w32test::procOf;
using w32test::pumpUntil;

// These are the GL enum values the tests pass to glGetString, glGetIntegerv and glClear, kept here
// because no GL constants are taken from a header for them.
constexpr unsigned kGlVersion = 0x1F02;
constexpr unsigned kGlSamples = 0x80A9;
constexpr unsigned kGlDepthBits = 0x0D56;
constexpr unsigned kGlStencilBits = 0x0D57;
constexpr unsigned kGlContextProfileMask = 0x9126;
constexpr unsigned kGlColorBufferBit = 0x4000;

// The gl* calls of the tests, from "opengl32.dll" as a program takes them.
struct Gl {
    // Members are initialised in declaration order, so the module has to stay above the function
    // pointers that are looked up in it.
    HMODULE module = LoadLibraryA("opengl32.dll");
    // Naming the member in its own initialiser is fine here: decltype takes only its type and
    // reads no value.
    const unsigned char* (*getString)(unsigned) = procOf<decltype(getString)>(module, "glGetString");
    void (*getIntegerv)(unsigned, int*) = procOf<decltype(getIntegerv)>(module, "glGetIntegerv");
    void (*clearColor)(float, float, float, float) = procOf<decltype(clearColor)>(module, "glClearColor");
    void (*clear)(unsigned) = procOf<decltype(clear)>(module, "glClear");
    void (*finish)() = procOf<decltype(finish)>(module, "glFinish");

    // A query that GL refuses writes nothing, so the result stays -1, which matches no value the
    // tests expect.
    int integer(unsigned name) const
    {
        int value = -1;
        getIntegerv(name, &value);
        return value;
    }
    // glGetString returns null when no context is current, and that becomes an empty string here.
    // A non-empty version therefore shows that a context is really working.
    std::string version() const
    {
        const unsigned char* v = getString(kGlVersion);
        return v ? reinterpret_cast<const char*>(v) : "";
    }
};

// Attribute and value pairs, closed by a single 0. Sizes are minimums in the ARB chooser, yet the
// tests compare the result with exactly 24, 8 and 4, so a change here has to be followed there.
const int kMultisampleAttributes[] = {WGL_DRAW_TO_WINDOW_ARB,
                                      1,
                                      WGL_SUPPORT_OPENGL_ARB,
                                      1,
                                      WGL_DOUBLE_BUFFER_ARB,
                                      1,
                                      WGL_PIXEL_TYPE_ARB,
                                      WGL_TYPE_RGBA_ARB,
                                      WGL_COLOR_BITS_ARB,
                                      24,
                                      WGL_ALPHA_BITS_ARB,
                                      8,
                                      WGL_DEPTH_BITS_ARB,
                                      24,
                                      WGL_STENCIL_BITS_ARB,
                                      8,
                                      WGL_SAMPLE_BUFFERS_ARB,
                                      1,
                                      WGL_SAMPLES_ARB,
                                      4,
                                      0};

const int kCompatibility45[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                4,
                                WGL_CONTEXT_MINOR_VERSION_ARB,
                                5,
                                WGL_CONTEXT_PROFILE_MASK_ARB,
                                WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                0};
const int kCore33[] = {
    WGL_CONTEXT_MAJOR_VERSION_ARB,    3, WGL_CONTEXT_MINOR_VERSION_ARB, 3, WGL_CONTEXT_PROFILE_MASK_ARB,
    WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};

// Returns 0 both when the call fails and when it succeeds without a match. Format numbers start at
// 1, so callers check for a result greater than 0.
int chooseArb(HDC hdc, const int* attributes)
{
    int format = 0;
    UINT count = 0;
    if (!wglChoosePixelFormatARB(hdc, attributes, nullptr, 1, &format, &count) || count == 0)
        return 0;
    return format;
}

// The GDI way of choosing: fields not set here stay zero, so neither alpha nor samples are asked
// for. That also makes its result differ from the multisample format, which some tests depend on.
int chooseDoubleBuffered(HDC hdc)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    return ChoosePixelFormat(hdc, &pfd);
}

// The fixture owns what a test makes: window() and keep() record handles, and TearDown destroys
// them even when an ASSERT has left the body early. m_x is a second connection to the server,
// apart from the layer's own, so the tests can check what the server holds and not just what the
// layer reports.
class WglTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs. That is why m_x can
        // be null there.
        ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_X11) << "needs a display";
        m_x = XOpenDisplay(nullptr);
        ASSERT_NE(m_x, nullptr);
    }
    void TearDown() override
    {
        // The body may have ended with a context still current, so it is released first. Contexts
        // then go before the windows they were drawing on.
        wglMakeCurrent(nullptr, nullptr);
        for (HGLRC c : m_contexts)
            wglDeleteContext(c);
        for (HWND w : m_windows)
            DestroyWindow(w);
        if (m_x)
            XCloseDisplay(m_x);
    }
    // The default style lacks WS_VISIBLE, so a plain window() stays hidden. Tests that read pixels
    // have to pass the flag themselves.
    HWND window(DWORD style = WS_POPUP, int width = 64, int height = 48)
    {
        HWND w = makeGlWindow(style, width, height);
        m_windows.push_back(w);
        return w;
    }
    // Null is handed through without being recorded, so a creation can be wrapped directly and its
    // result still asserted by the test.
    HGLRC keep(HGLRC c)
    {
        if (c)
            m_contexts.push_back(c);
        return c;
    }
    // The colour at a point of the window's client area, as the server has it (read from the
    // child drawable when there is one: a parent of another depth does not show it).
    unsigned long pixelAt(HWND hwnd, int x, int y)
    {
        // The drawable is looked up anew for each read, since a child may have appeared after the
        // window was made. Only a 1 by 1 area is fetched.
        XImage* image =
            XGetImage(m_x, w32test::drawnWindow(m_x, w32NativeWindow(hwnd)), x, y, 1, 1, AllPlanes, ZPixmap);
        // The mask below leaves at most 0xFFFFFF, so this value cannot be mistaken for a colour
        // that was read.
        if (!image)
            return 0xDEADBEEF;
        // Drops the byte above the colour, which a 32-bit visual may fill with alpha: 0xFFFF0000
        // becomes 0xFF0000.
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    Display* m_x = nullptr;
    Gl m_gl;
    std::vector<HWND> m_windows;
    std::vector<HGLRC> m_contexts;
};

TEST_F(WglTest, PixelFormatsDescribeTheDisplaysConfigurations)
{
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(m_x, DefaultScreen(m_x), &count);
    ASSERT_NE(configs, nullptr);
    HDC hdc = GetDC(window());
    // With a null descriptor the call just returns the highest format number, which has to equal
    // the number of GLX configurations.
    ASSERT_EQ(DescribePixelFormat(hdc, 0, 0, nullptr), count);
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE(i);
        // Formats count from 1 and the array from 0, so format 1 is compared with configs[0]. The
        // test thus also fixes the order: format numbers follow the order GLX lists its
        // configurations in.
        auto attribute = [&](int name) {
            int value = 0;
            glXGetFBConfigAttrib(m_x, configs[i - 1], name, &value);
            return value;
        };
        PIXELFORMATDESCRIPTOR pfd{};
        ASSERT_EQ(DescribePixelFormat(hdc, i, sizeof pfd, &pfd), count);
        EXPECT_EQ(pfd.nSize, sizeof pfd);
        // Three flags are masked but only two expected, so this also requires PFD_GENERIC_FORMAT
        // to be clear.
        EXPECT_EQ(pfd.dwFlags & (PFD_SUPPORT_OPENGL | PFD_SUPPORT_COMPOSITION | PFD_GENERIC_FORMAT),
                  static_cast<DWORD>(PFD_SUPPORT_OPENGL | PFD_SUPPORT_COMPOSITION));
        EXPECT_EQ((pfd.dwFlags & PFD_DRAW_TO_WINDOW) != 0, (attribute(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0);
        EXPECT_EQ((pfd.dwFlags & PFD_DOUBLEBUFFER) != 0, attribute(GLX_DOUBLEBUFFER) != 0);
        // Alpha is not part of the colour bits: a configuration of 8, 8, 8 and 8 has to report 24
        // here and 8 in cAlphaBits.
        EXPECT_EQ(pfd.cColorBits, attribute(GLX_RED_SIZE) + attribute(GLX_GREEN_SIZE) + attribute(GLX_BLUE_SIZE));
        EXPECT_EQ(pfd.cAlphaBits, attribute(GLX_ALPHA_SIZE));
        EXPECT_EQ(pfd.cDepthBits, attribute(GLX_DEPTH_SIZE));
        EXPECT_EQ(pfd.cStencilBits, attribute(GLX_STENCIL_SIZE));
        // The ARB query tells the same.
        const int names[] = {WGL_COLOR_BITS_ARB, WGL_DEPTH_BITS_ARB, WGL_SAMPLES_ARB, WGL_ACCELERATION_ARB};
        int values[4] = {};
        ASSERT_TRUE(wglGetPixelFormatAttribivARB(hdc, i, 0, 4, names, values));
        EXPECT_EQ(values[0], pfd.cColorBits);
        EXPECT_EQ(values[1], pfd.cDepthBits);
        // The sample count is read only when the configuration has sample buffers; otherwise the
        // layer has to say 0.
        EXPECT_EQ(values[2], attribute(GLX_SAMPLE_BUFFERS) ? attribute(GLX_SAMPLES) : 0);
        EXPECT_EQ(values[3], WGL_FULL_ACCELERATION_ARB);
    }
    XFree(configs);
    PIXELFORMATDESCRIPTOR pfd{};
    // Valid numbers run from 1 to count, so 0 and count + 1 are the nearest ones outside. With a
    // descriptor to fill, both have to return 0 and not the count.
    EXPECT_EQ(DescribePixelFormat(hdc, 0, sizeof pfd, &pfd), 0);
    EXPECT_EQ(DescribePixelFormat(hdc, count + 1, sizeof pfd, &pfd), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
}

TEST_F(WglTest, ChoosersFindWhatTheyAreAskedFor)
{
    HDC hdc = GetDC(window());
    const int gdi = chooseDoubleBuffered(hdc);
    ASSERT_GT(gdi, 0);
    PIXELFORMATDESCRIPTOR pfd{};
    DescribePixelFormat(hdc, gdi, sizeof pfd, &pfd);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_EQ(pfd.cColorBits, 24);
    EXPECT_EQ(pfd.cDepthBits, 24);
    EXPECT_EQ(pfd.cStencilBits, 8);

    const int arb = chooseArb(hdc, kMultisampleAttributes);
    ASSERT_GT(arb, 0);
    const int names[] = {WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB, WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB,
                         WGL_ALPHA_BITS_ARB};
    int values[5] = {};
    ASSERT_TRUE(wglGetPixelFormatAttribivARB(hdc, arb, 0, 5, names, values));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 4);
    EXPECT_EQ(values[2], 24);
    EXPECT_EQ(values[3], 8);
    EXPECT_EQ(values[4], 8);

    // Nothing is unaccelerated; an unknown attribute is refused.
    const int none[] = {WGL_ACCELERATION_ARB, WGL_NO_ACCELERATION_ARB, 0};
    // Neither start value is a plausible answer, so a count of 0 shows that the call wrote it.
    // Finding no match is still a success, which is why chooseArb tests the count as well as the
    // result.
    int format = -1;
    UINT count = 7;
    EXPECT_TRUE(wglChoosePixelFormatARB(hdc, none, nullptr, 1, &format, &count));
    EXPECT_EQ(count, 0u);
    const int unknown[] = {0x7777, 1, 0};
    EXPECT_FALSE(wglChoosePixelFormatARB(hdc, unknown, nullptr, 1, &format, &count));
}

TEST_F(WglTest, AWindowsFormatIsSetOnce)
{
    HWND first = window();
    HDC hdc = GetDC(first);
    const int format = chooseDoubleBuffered(hdc);
    ASSERT_GT(format, 0);
    // Choosing a format only returns a number; the window has none until SetPixelFormat.
    EXPECT_EQ(GetPixelFormat(hdc), 0);
    ASSERT_TRUE(SetPixelFormat(hdc, format, nullptr));
    EXPECT_EQ(GetPixelFormat(hdc), format);
    // Cleared so that the code read afterwards must come from the refused call. Even the same
    // format is refused a second time.
    SetLastError(0);
    EXPECT_FALSE(SetPixelFormat(hdc, format, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
    // The wgl entry point obeys the same rule, and a refused change leaves the first format in
    // place.
    EXPECT_FALSE(wglSetPixelFormat(hdc, format + 1, nullptr));
    EXPECT_EQ(GetPixelFormat(hdc), format);
    // Another window has its own.
    HDC other = GetDC(window());
    EXPECT_EQ(GetPixelFormat(other), 0);
    EXPECT_TRUE(wglSetPixelFormat(other, format, nullptr));
    // Formats out of range and device contexts of no window.
    EXPECT_FALSE(SetPixelFormat(GetDC(window()), 0, nullptr));
    EXPECT_FALSE(SetPixelFormat(nullptr, format, nullptr));
}

TEST_F(WglTest, AMultisampleContextOnAHiddenWindowIsWhatWasAsked)
{
    // This window is not shown at any point in the test, so making a context current must not
    // depend on the window being visible.
    HDC hdc = GetDC(window());
    const int format = chooseArb(hdc, kMultisampleAttributes);
    ASSERT_GT(format, 0);
    ASSERT_TRUE(SetPixelFormat(hdc, format, nullptr));
    HGLRC context = keep(wglCreateContextAttribsARB(hdc, nullptr, kCompatibility45));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    // rfind with position 0 can match only at the start, so this is a prefix test: "4.5 ..." gives
    // 0, while "14.5" gives npos.
    EXPECT_EQ(m_gl.version().rfind("4.5", 0), 0u) << m_gl.version();
    EXPECT_EQ(m_gl.integer(kGlContextProfileMask), 2); // compatibility
    // Core profiles no longer accept the depth and stencil queries, so these two checks rely on
    // the compatibility context made above. In a core context integer() would return -1.
    EXPECT_EQ(m_gl.integer(kGlDepthBits), 24);
    EXPECT_EQ(m_gl.integer(kGlStencilBits), 8);
    EXPECT_EQ(m_gl.integer(kGlSamples), 4);
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), hdc);
}

// A format of the screen's visual draws into the window itself; a multisample one into a child
// window of its own visual. Either way the server shows the red.
TEST_F(WglTest, ARedClearSwappedOnAShownWindowReadsRed)
{
    struct Case {
        const char* name;
        bool multisample;
    };
    // Each case needs a window of its own, because a window's format cannot be changed once it is
    // set.
    for (const Case& c : {Case{"screen visual", false}, Case{"multisample child", true}}) {
        SCOPED_TRACE(c.name);
        HWND hwnd = window(WS_POPUP | WS_VISIBLE, 96, 64);
        HDC hdc = GetDC(hwnd);
        const int format = c.multisample ? chooseArb(hdc, kMultisampleAttributes) : chooseDoubleBuffered(hdc);
        ASSERT_GT(format, 0);
        ASSERT_TRUE(SetPixelFormat(hdc, format, nullptr));
        HGLRC context = keep(wglCreateContext(hdc));
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(hdc, context));
        m_gl.clearColor(1.0f, 0.0f, 0.0f, 1.0f);
        m_gl.clear(kGlColorBufferBit);
        ASSERT_TRUE(SwapBuffers(hdc));
        m_gl.finish();
        // The server may show the frame a little later, so the pixel is polled while events are
        // handled. The point (48, 32) is the middle of the 96 by 64 window.
        EXPECT_TRUE(pumpUntil([&] { return pixelAt(hwnd, 48, 32) == 0xFF0000; }))
            << std::hex << pixelAt(hwnd, 48, 32);
        // Released before the next round binds another window; the context itself is deleted in
        // TearDown.
        ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    }
}

TEST_F(WglTest, GetProcAddressAnswersForTheContextOnly)
{
    HDC hdc = GetDC(window());
    ASSERT_TRUE(SetPixelFormat(hdc, chooseDoubleBuffered(hdc), nullptr));
    // The format is already set here, so the null answer is due to the missing context alone.
    EXPECT_EQ(wglGetProcAddress("glCreateShader"), nullptr) << "no current context";
    HGLRC compatibility = keep(wglCreateContextAttribsARB(hdc, nullptr, kCompatibility45));
    HGLRC core = keep(wglCreateContextAttribsARB(hdc, nullptr, kCore33));
    ASSERT_NE(compatibility, nullptr);
    ASSERT_NE(core, nullptr);

    struct Case {
        const char* name;
        bool compatibility;
        bool core;
    };
    // The two flags say whether an address is expected in the compatibility and in the core
    // context. glXGetProcAddress may return a non-null pointer even for names that no driver
    // knows, so a null for "glNoSuchCommand" requires a check beyond passing on what GLX returns.
    const Case cases[] = {
        {"glCreateShader", true, true},
        {"glLoadTransposeMatrixf", true, false}, // 1.3, not in core profiles
        {"glClear", false, false},               // 1.0: the module's own export
        {"glBegin", false, false},
        {"glNoSuchCommand", false, false},
        {"wglCreateContextAttribsARB", true, true},
        {"wglSwapIntervalEXT", true, true},
        {"wglNoSuchCall", false, false},
    };
    // Both contexts share one device context and one table, so a differing answer for the same
    // name can only follow from which context is current.
    for (HGLRC context : {compatibility, core}) {
        ASSERT_TRUE(wglMakeCurrent(hdc, context));
        for (const Case& c : cases)
            EXPECT_EQ(wglGetProcAddress(c.name) != nullptr, context == core ? c.core : c.compatibility)
                << c.name << (context == core ? " (core)" : " (compatibility)");
    }
    // The module exports 1.0 and 1.1 commands from libGL.so.1 itself, and nothing later.
    void* libGL = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so this also
    // shows that libGL has been loaded. It still takes a reference, which the dlclose at the end
    // gives back.
    ASSERT_NE(libGL, nullptr);
    // Equal addresses mean that the module hands out libGL's function itself, with no wrapper
    // between.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m_gl.module, "glClear")), dlsym(libGL, "glClear"));
    EXPECT_EQ(GetProcAddress(m_gl.module, "glCreateShader"), nullptr);
    // Extension calls are reached through wglGetProcAddress and are not exports, while
    // wglMakeCurrent is an export.
    EXPECT_EQ(GetProcAddress(m_gl.module, "wglCreateContextAttribsARB"), nullptr);
    EXPECT_NE(GetProcAddress(m_gl.module, "wglMakeCurrent"), nullptr);
    dlclose(libGL);
}

TEST_F(WglTest, MakingCurrentWhatIsCurrentMakesNoGlxCall)
{
    HDC hdc = GetDC(window());
    ASSERT_TRUE(SetPixelFormat(hdc, chooseDoubleBuffered(hdc), nullptr));
    HGLRC context = keep(wglCreateContext(hdc));
    ASSERT_NE(context, nullptr);
    // The counter is compared with a starting value because it may already have counted calls made
    // before this point.
    const ULONGLONG before = w32GlxMakeCurrentCalls();
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    EXPECT_EQ(w32GlxMakeCurrentCalls(), before + 1);
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    EXPECT_EQ(w32GlxMakeCurrentCalls(), before + 1);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    // The first bind, the release and the new bind count one each, and the repeated bind counts
    // none, which gives before + 3.
    EXPECT_EQ(w32GlxMakeCurrentCalls(), before + 3);
}

// Other code of the process (a toolkit with its own GLX contexts) may change what is current
// behind the layer: the context is then not current, making it current again reaches GLX, and
// releasing it leaves the other code's context alone.
TEST_F(WglTest, AContextMadeCurrentBehindTheLayerIsNoLongerCurrent)
{
    HDC hdc = GetDC(window());
    ASSERT_TRUE(SetPixelFormat(hdc, chooseDoubleBuffered(hdc), nullptr));
    HGLRC context = keep(wglCreateContext(hdc));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    // GLX keeps the current context per thread in the client library, so this sees the layer's
    // context although it belongs to another connection.
    const GLXContext ours = glXGetCurrentContext();
    ASSERT_NE(ours, nullptr);

    // The foreign context draws into a small pbuffer, so it needs no window and leaves the layer's
    // window untouched.
    const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(m_x, DefaultScreen(m_x), wanted, &count);
    ASSERT_TRUE(configs && count > 0);
    const int size[] = {GLX_PBUFFER_WIDTH, 8, GLX_PBUFFER_HEIGHT, 8, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(m_x, configs[0], size);
    const GLXContext theirs = glXCreateNewContext(m_x, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    ASSERT_NE(theirs, nullptr);
    ASSERT_TRUE(glXMakeContextCurrent(m_x, pbuffer, pbuffer, theirs));

    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    // Same device context and same context as before, so a layer that trusted its own record would
    // skip the call. The count has to rise by one instead, and ours has to be current again.
    const ULONGLONG before = w32GlxMakeCurrentCalls();
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    EXPECT_EQ(w32GlxMakeCurrentCalls(), before + 1);
    EXPECT_EQ(glXGetCurrentContext(), ours);
    EXPECT_EQ(wglGetCurrentContext(), context);

    // Now the release is tested with the foreign context current: a plain glXMakeContextCurrent to
    // nothing would drop theirs as well.
    ASSERT_TRUE(glXMakeContextCurrent(m_x, pbuffer, pbuffer, theirs));
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(glXGetCurrentContext(), theirs);

    // Unbound before it is destroyed, because GLX puts off destroying a context while it is
    // current, and TearDown closes the connection it belongs to.
    glXMakeContextCurrent(m_x, None, None, nullptr);
    glXDestroyContext(m_x, theirs);
    glXDestroyPbuffer(m_x, pbuffer);
}

TEST_F(WglTest, AMessageOnlyWindowDrawsIntoAPbuffer)
{
    HWND dummy = makeMessageOnlyWindow();
    m_windows.push_back(dummy);
    ASSERT_NE(dummy, nullptr);
    // There is no X window behind this one, so the layer has to provide another drawable for the
    // context.
    EXPECT_EQ(w32NativeWindow(dummy), 0ul);
    HDC hdc = GetDC(dummy);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    // The first test shows that no format carries PFD_GENERIC_FORMAT, so the chooser must not
    // treat this flag as a requirement.
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;
    pfd.iPixelType = PFD_TYPE_RGBA;
    const int format = ChoosePixelFormat(hdc, &pfd);
    ASSERT_GT(format, 0);
    ASSERT_TRUE(SetPixelFormat(hdc, format, &pfd));
    HGLRC context = keep(wglCreateContext(hdc));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    EXPECT_FALSE(m_gl.version().empty());
    // Programs often make such a throwaway context just to reach the ARB calls, so the lookup has
    // to work on it.
    EXPECT_NE(wglGetProcAddress("wglGetPixelFormatAttribivARB"), nullptr);
}

TEST_F(WglTest, ContextsKeepToTheirFormatAndThread)
{
    HDC first = GetDC(window());
    HDC second = GetDC(window());
    // Both formats are chosen on the first window but one is set on the second, so format numbers
    // have to mean the same on every window used here. They also have to differ, or the mismatch
    // below would test nothing.
    const int format = chooseDoubleBuffered(first);
    const int multisample = chooseArb(first, kMultisampleAttributes);
    ASSERT_NE(format, multisample);
    ASSERT_TRUE(SetPixelFormat(first, format, nullptr));
    ASSERT_TRUE(SetPixelFormat(second, multisample, nullptr));
    HGLRC context = keep(wglCreateContext(first));
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(wglMakeCurrent(second, context));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
    EXPECT_EQ(wglCreateContext(GetDC(window())), nullptr) << "no format set";

    ASSERT_TRUE(wglMakeCurrent(first, context));
    // Both results start as TRUE, so the refusals expected below must have been written by the
    // worker.
    BOOL elsewhere = TRUE;
    DWORD error = 0;
    BOOL deleted = TRUE;
    // The last error belongs to the thread, so it is read inside the worker. Joining at once lets
    // the results be plain variables.
    std::thread([&] {
        elsewhere = wglMakeCurrent(first, context);
        error = GetLastError();
        deleted = wglDeleteContext(context);
    }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BUSY));
    EXPECT_FALSE(deleted);
    // Once let go here, another thread may take it.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    // The earlier refusal left elsewhere false, so a true value now comes from this call. The
    // worker lets the context go again before it ends, leaving it free for TearDown to delete.
    std::thread([&] {
        elsewhere = wglMakeCurrent(first, context);
        wglMakeCurrent(nullptr, nullptr);
    }).join();
    EXPECT_TRUE(elsewhere);
}

TEST_F(WglTest, SwapIntervalsAreKeptPerDrawable)
{
    HDC first = GetDC(window());
    HDC second = GetDC(window());
    const int format = chooseDoubleBuffered(first);
    ASSERT_TRUE(SetPixelFormat(first, format, nullptr));
    ASSERT_TRUE(SetPixelFormat(second, format, nullptr));
    HGLRC context = keep(wglCreateContext(first));
    ASSERT_TRUE(wglMakeCurrent(first, context));
    // One context moves between two windows, so the values follow the window: first starts at 1
    // and is set to 0, second still reads 1, and first reads 0 again on return. The refused -1
    // must leave the 0 as it is.
    EXPECT_EQ(wglGetSwapIntervalEXT(), 1);
    EXPECT_TRUE(wglSwapIntervalEXT(0));
    EXPECT_FALSE(wglSwapIntervalEXT(-1));
    EXPECT_EQ(wglGetSwapIntervalEXT(), 0);
    ASSERT_TRUE(wglMakeCurrent(second, context));
    EXPECT_EQ(wglGetSwapIntervalEXT(), 1);
    ASSERT_TRUE(wglMakeCurrent(first, context));
    EXPECT_EQ(wglGetSwapIntervalEXT(), 0);
}

TEST_F(WglTest, SharingAndRefusedAttributes)
{
    HDC hdc = GetDC(window());
    ASSERT_TRUE(SetPixelFormat(hdc, chooseDoubleBuffered(hdc), nullptr));
    HGLRC first = keep(wglCreateContext(hdc));
    HGLRC second = keep(wglCreateContextAttribsARB(hdc, nullptr, kCompatibility45));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Sharing is accepted here because neither context has been current yet; binding second is
    // what makes the same call fail below.
    EXPECT_TRUE(wglShareLists(first, second));
    ASSERT_TRUE(wglMakeCurrent(hdc, second));
    EXPECT_FALSE(wglShareLists(first, second)) << "it has been current";
    // The share context given at creation is another route, and it works across profiles: a 3.3
    // core context shares with one from plain wglCreateContext.
    EXPECT_NE(keep(wglCreateContextAttribsARB(hdc, first, kCore33)), nullptr);

    // Requests that cannot be met have to end in null, not in a context of some other kind.
    const int es[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 2, WGL_CONTEXT_PROFILE_MASK_ARB, 0x4, 0};
    EXPECT_EQ(wglCreateContextAttribsARB(hdc, nullptr, es), nullptr);
    const int layer[] = {WGL_CONTEXT_LAYER_PLANE_ARB, 1, 0};
    EXPECT_EQ(wglCreateContextAttribsARB(hdc, nullptr, layer), nullptr);
    // The handle is made up, so the layer has to recognise its own handles: using this value as a
    // pointer would crash.
    EXPECT_EQ(wglCreateContextAttribsARB(hdc, reinterpret_cast<HGLRC>(0x1234), nullptr), nullptr);
    EXPECT_FALSE(wglDeleteContext(reinterpret_cast<HGLRC>(0x1234)));
}

// A worker draws into a window of the GUI thread while that thread handles its events and
// resizes it (the child drawable follows meanwhile).
TEST_F(WglTest, AWorkerDrawsOnAWindowThatKeepsHandlingEvents)
{
    HWND hwnd = window(WS_POPUP | WS_VISIBLE, 64, 64);
    HDC hdc = GetDC(hwnd);
    ASSERT_TRUE(SetPixelFormat(hdc, chooseArb(hdc, kMultisampleAttributes), nullptr));
    // Written by the worker and read by the GUI thread's loop, hence atomic.
    std::atomic<int> frames{0};
    std::atomic<bool> failed{false};
    std::thread worker([&] {
        HGLRC context = wglCreateContext(hdc);
        // Setting failed matters beyond the report: the loop below waits for 40 frames and would
        // otherwise run forever.
        if (!context || !wglMakeCurrent(hdc, context)) {
            failed = true;
            return;
        }
        for (int i = 0; i < 40; ++i) {
            m_gl.clearColor(0.0f, 0.0f, 1.0f, 1.0f);
            m_gl.clear(kGlColorBufferBit);
            // Once set, failed stays set, and the short circuit skips further swaps. Frames are
            // still counted, so the loop can end.
            failed = failed || !SwapBuffers(hdc);
            ++frames;
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    });
    // The size alternates between 64 and 96, so each round is a real resize. The predicate is
    // never true, so pumpUntil just handles events until its limit runs out.
    for (int size = 64; frames < 40 && !failed; size = size == 64 ? 96 : 64) {
        MoveWindow(hwnd, 0, 0, size, size, TRUE);
        pumpUntil([] { return false; }, 10);
    }
    // Has to be reached on every path: the worker uses locals by reference, and destroying a
    // joinable std::thread ends the program. So no ASSERT may stand between its start and here.
    worker.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(frames, 40);
}

// The child window of another visual follows the client area's size, and what exposes it
// becomes the window's WM_PAINT.
TEST_F(WglTest, AChildDrawableFollowsItsWindow)
{
    HWND hwnd = window(WS_POPUP | WS_VISIBLE, 80, 60);
    HDC hdc = GetDC(hwnd);
    ASSERT_TRUE(SetPixelFormat(hdc, chooseArb(hdc, kMultisampleAttributes), nullptr));
    XSync(m_x, False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(m_x, w32NativeWindow(hwnd), &root, &parent, &children, &count));
    // No context exists yet, so a child at this point shows that setting the format alone creates
    // it.
    ASSERT_EQ(count, 1u);
    const ::Window child = children[0];
    XFree(children);
    auto childSize = [&] {
        ::Window r = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(m_x, child, &r, &x, &y, &width, &height, &border, &depth);
        return std::make_pair(width, height);
    };
    EXPECT_EQ(childSize(), std::make_pair(80u, 60u));
    MoveWindow(hwnd, 0, 0, 120, 90, FALSE);
    // The new size reaches the server as events are handled, so the geometry is asked for again
    // until it matches.
    EXPECT_TRUE(pumpUntil([&] { return childSize() == std::make_pair(120u, 90u); }));

    pumpUntil([] { return false; }, 200); // the first exposures, painted by the default procedure
    // Empties the update region, so what is found there later can only come from the exposure made
    // below.
    ValidateRect(hwnd, nullptr);
    // The last argument asks the server for an Expose event on the cleared area, as if another
    // window had uncovered it. Xlib buffers the request, and the flush sends it, since nothing
    // here waits for a reply.
    XClearArea(m_x, child, 5, 6, 10, 10, True);
    XFlush(m_x);
    // Not pumped: the default procedure would validate it again.
    RECT update{};
    EXPECT_TRUE(w32test::waitUntil([&] { return GetUpdateRect(hwnd, &update, FALSE) != FALSE; }));
    // The child lies at the client area's origin, so the exposed corner (5, 6) has to arrive
    // unchanged.
    EXPECT_EQ(update.left, 5);
    EXPECT_EQ(update.top, 6);
}

} // namespace
