// EGL contexts on Mesa's EGL under Xvfb: the version an OpenGL ES 2 request really gets, a
// 16-sample request reduced to the 4 samples Mesa offers, and a red clear swapped on a shown
// window of the integration, read back from the X server.

#include "native_window_test_support.h"

#include "plugins/platforms/windows/lyr_windowseglcontext.h"
#include "plugins/platforms/windows/lyr_windowseglcontext_p.h"

#include "opengl/lyr_openglcontext.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "viewer/lyr_base_application.h"

#include <w32/windowsystem.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>
#include <vector>

// Last: Xlib's macros would rename what comes after them.
#include "x11_pixels.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace {

using LYR::RenderingAreaFormat;
using LYR::WindowsEGLContext;
using LYR::WindowsEGLStaticContext;
using LYR::detail::EglLibrary;
using LYR::detail::GlesLibrary;

RenderingAreaFormat EsFormat(int samples)
{
    RenderingAreaFormat format;
    format.SetRenderableType(RenderingAreaFormat::RenderableOpenGLES);
    format.SetVersion(2, 0);
    format.SetRedBufferSize(8);
    format.SetGreenBufferSize(8);
    format.SetBlueBufferSize(8);
    format.SetDepthBufferSize(24);
    format.SetStencilBufferSize(8);
    format.SetSamples(samples);
    return format;
}

// Mesa's eglChooseConfig, with the samples of every count query written down.
PFNEGLCHOOSECONFIGPROC g_realChooseConfig = nullptr;
std::vector<EGLint> g_askedSamples;

EGLBoolean RecordingChooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig* configs, EGLint size,
                                 EGLint* count)
{
    if (!configs) {
        EGLint samples = -1;
        for (const EGLint* a = attributes; *a != EGL_NONE; a += 2)
            if (a[0] == EGL_SAMPLES)
                samples = a[1];
        g_askedSamples.push_back(samples);
    }
    return g_realChooseConfig(display, attributes, configs, size, count);
}

// Mesa unloads its driver when a display is terminated, and what the driver keeps for the process
// is then reported at exit against an unmapped address, past the sanitizers' suppressions: the
// loaded drivers stay loaded.
void PinMesaDrivers()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Mesa's libraries behind a static context of our own, made under an application (the screen's
// device context comes from its integration).
class EglGlTest : public testing::Test, protected lyr_native_test::NativeWindowFixture
{
protected:
    void SetUp() override
    {
        if (w32WindowSystem() != W32_WINDOW_SYSTEM_X11)
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(m_egl.Init());
        ASSERT_TRUE(m_gles.Init());
        g_realChooseConfig = m_egl.m_eglChooseConfig;
        m_egl.m_eglChooseConfig = &RecordingChooseConfig;
        g_askedSamples.clear();
        m_previous = LYR::detail::lyr_SetEglLibraryOverride({&m_egl, &m_gles});
        m_staticContext.reset(WindowsEGLStaticContext::Create());
        LYR::detail::lyr_SetEglLibraryOverride(m_previous);
        ASSERT_NE(m_staticContext, nullptr);
        PinMesaDrivers();
    }

    EglLibrary m_egl;
    GlesLibrary m_gles;
    LYR::detail::EglLibraryOverride m_previous;
    std::unique_ptr<WindowsEGLStaticContext> m_staticContext;
};

TEST_F(EglGlTest, AnOpenGLES2RequestLearnsTheVersionMesaGives)
{
    WindowsEGLContext context(m_staticContext.get(), EsFormat(0), nullptr);
    ASSERT_TRUE(context.IsValid());
    const RenderingAreaFormat format = context.GetFormat();
    EXPECT_EQ(format.GetRenderableType(), RenderingAreaFormat::RenderableOpenGLES);
    EXPECT_EQ(format.GetVersion(), std::make_pair(3, 2));
    EXPECT_EQ(format.GetProfile(), RenderingAreaFormat::ProfileNone);
    EXPECT_EQ(format.GetRedBufferSize(), 8);
    EXPECT_EQ(format.GetDepthBufferSize(), 24);
    EXPECT_EQ(format.GetStencilBufferSize(), 8);
    EXPECT_EQ(format.GetSamples(), 0);
    // ES 3 has the blit under its plain name.
    EXPECT_NE(context.GetProcAddress("glBlitFramebuffer"), nullptr);

    // A second context shares with the first.
    WindowsEGLContext shared(m_staticContext.get(), EsFormat(0), &context);
    EXPECT_TRUE(shared.IsValid());
    EXPECT_TRUE(shared.IsSharing());
}

TEST_F(EglGlTest, SixteenSamplesAreReducedToTheFourOffered)
{
    WindowsEGLContext context(m_staticContext.get(), EsFormat(16), nullptr);
    ASSERT_TRUE(context.IsValid());
    EXPECT_EQ(g_askedSamples, (std::vector<EGLint>{16, 8, 4}));
    EXPECT_EQ(context.GetFormat().GetSamples(), 4);
    EGLint samples = 0;
    ASSERT_TRUE(m_egl.m_eglGetConfigAttrib(m_staticContext->GetDisplay(), context.GetNativeConfig(), EGL_SAMPLES,
                                           &samples));
    EXPECT_EQ(samples, 4);
}

// The integration's own static context for an OpenGL ES request, and a library context over it.
class EglWindowGlTest : public testing::Test, protected lyr_native_test::NativeWindowFixture
{
protected:
    EglWindowGlTest() { LYR::BaseApplication::SetAttribute(LYR::AA_UseOpenGLES); }
    ~EglWindowGlTest() override { LYR::BaseApplication::SetAttribute(LYR::AA_UseOpenGLES, false); }
    void SetUp() override
    {
        if (w32WindowSystem() != W32_WINDOW_SYSTEM_X11)
            GTEST_SKIP() << "no X display";
        if (!dynamic_cast<WindowsEGLStaticContext*>(LYR::WindowsIntegration::GetStaticOpenGLContext()))
            GTEST_SKIP() << "the integration makes no EGL static context for an OpenGL ES request";
        m_display = XOpenDisplay(nullptr);
        ASSERT_TRUE(m_display);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    unsigned long Pixel(const LYR::Window& window, int x, int y) const
    {
        const ::Window drawn =
            w32test::drawnWindow(m_display, static_cast<::Window>(w32NativeWindow(Hwnd(window))));
        XImage* image = XGetImage(m_display, drawn, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    Display* m_display = nullptr;
};

TEST_F(EglWindowGlTest, ARedClearSwappedOnAShownWindowIsRed)
{
    LYR::Window window;
    window.SetRenderingAreaType(LYR::RenderingArea::OpenGLArea);
    window.SetFormat(EsFormat(0));
    window.SetGeometry(40, 40, 72, 40);
    window.Create();
    window.SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return Native(window)->IsExposed(); }));

    LYR::OpenGLContext context;
    context.SetFormat(EsFormat(0));
    ASSERT_TRUE(context.Create());
    ASSERT_NE(dynamic_cast<WindowsEGLContext*>(context.GetPlatformOpenGLContext()), nullptr);
    EXPECT_EQ(context.GetFormat().GetVersion(), std::make_pair(3, 2));
    ASSERT_TRUE(context.MakeCurrent(&window));
    using ClearColorFn = void (*)(float, float, float, float);
    using ClearFn = void (*)(unsigned);
    using FinishFn = void (*)();
    const auto clearColor = reinterpret_cast<ClearColorFn>(context.GetProcAddress("glClearColor"));
    const auto clear = reinterpret_cast<ClearFn>(context.GetProcAddress("glClear"));
    const auto finish = reinterpret_cast<FinishFn>(context.GetProcAddress("glFinish"));
    ASSERT_TRUE(clearColor && clear && finish);
    clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    clear(0x4000); // GL_COLOR_BUFFER_BIT
    context.SwapBuffers(&window);
    finish();
    EXPECT_TRUE(PumpUntil([&] { return Pixel(window, 36, 20) == 0xFF0000; })) << std::hex << Pixel(window, 36, 20);
    context.DoneCurrent();
}

} // namespace
