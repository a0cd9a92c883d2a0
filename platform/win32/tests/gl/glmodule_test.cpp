// The OpenGL and EGL modules without a display: what they export, that every call without a
// display or without its library answers null or false, and the surfaceless EGL display.
#include "gl/glmodule.h"

#include "gl_test_util.h"

#include <w32/error.h>
#include <w32/libloader.h>
#include <w32/wgl.h>
#include <w32/windowsystem.h>
#include <w32/wingdi.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#define EGL_NO_X11
#include <EGL/egl.h>

#include <dlfcn.h>

namespace {

using w32test::procOf;

// Covers the OpenGL and EGL modules where drawing is impossible. The first test fixes the names
// the modules load under and which functions they hand out, the next two the answers in a headless
// process, and the last two what happens when the host libraries are absent or lack the expected
// entry points. Those last two name substitute libraries through glUseLibrariesForTest, which has
// to be their first step, before a module load or a device context call can open the usual ones.
TEST(GlModuleTest, ModulesExportWglAndTheLegacyCommands)
{
    // The extension may be left out and the case of the name does not matter.
    for (const char* name : {"opengl32.dll", "OPENGL32", "opengl32sw.dll"}) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(GetModuleHandleA(name), module);
        for (const char* proc : {"wglCreateContext", "wglDeleteContext", "wglGetCurrentContext", "wglGetCurrentDC",
                                 "wglGetProcAddress", "wglMakeCurrent", "wglShareLists", "wglSwapBuffers",
                                 "wglSetPixelFormat", "glBindTexture", "glClearDepth", "glGetString"})
            EXPECT_NE(GetProcAddress(module, proc), nullptr) << proc;
        // Clearing the last error first proves that the code read below was set by this lookup.
        SetLastError(0);
        // Commands beyond the legacy set, and WGL extensions, are not exports of the module,
        // although wglSwapBuffers and glBindTexture are.
        EXPECT_EQ(GetProcAddress(module, "glCreateShader"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(GetProcAddress(module, "wglChoosePixelFormatARB"), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
    // The two names are separate modules with separate handles, yet both export the very
    // wglMakeCurrent that this test is linked against.
    EXPECT_NE(LoadLibraryA("opengl32.dll"), LoadLibraryA("opengl32sw.dll"));
    EXPECT_EQ(reinterpret_cast<void*>(wglMakeCurrent),
              reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("opengl32sw.dll"), "wglMakeCurrent")));

    // The names with a trailing d load as well, and for libEGL the check below shows that they
    // give the same module.
    for (const char16_t* name : {u"libEGL", u"libEGLd.dll", u"libGLESv2", u"libGLESv2d"})
        EXPECT_NE(LoadLibraryW(name), nullptr);
    HMODULE egl = LoadLibraryW(u"libEGL.dll");
    EXPECT_EQ(egl, LoadLibraryW(u"libEGLd"));
    EXPECT_NE(GetProcAddress(egl, "eglInitialize"), nullptr);
    EXPECT_EQ(GetProcAddress(egl, "glClear"), nullptr);
    // RTLD_NOLOAD succeeds only when the library is already in the process, so this also proves
    // that loading the module brought in the host's libEGL. The handle still counts as a
    // reference, hence the dlclose.
    void* libEGL = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libEGL, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(egl, "eglGetDisplay")), dlsym(libEGL, "eglGetDisplay"))
        << "the layer's own";
    // Unlike eglGetDisplay, eglInitialize is passed through as the host library's own function,
    // with no wrapper between.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(egl, "eglInitialize")), dlsym(libEGL, "eglInitialize"));
    dlclose(libEGL);
}

TEST(GlModuleTest, WithoutADisplayThereAreNoFormatsNorContexts)
{
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_HEADLESS);
    HWND hwnd = w32test::makeGlWindow(WS_POPUP, 32, 32);
    HDC hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    // With a null descriptor the call only asks for the number of formats, and zero says there are
    // none.
    EXPECT_EQ(DescribePixelFormat(hdc, 0, 0, nullptr), 0);
    EXPECT_EQ(DescribePixelFormat(hdc, 1, sizeof pfd, &pfd), 0);
    EXPECT_EQ(ChoosePixelFormat(hdc, &pfd), 0);
    EXPECT_FALSE(SetPixelFormat(hdc, 1, &pfd));
    EXPECT_EQ(GetPixelFormat(hdc), 0);
    EXPECT_FALSE(SwapBuffers(hdc));
    EXPECT_EQ(wglCreateContext(hdc), nullptr);
    EXPECT_EQ(wglCreateContextAttribsARB(hdc, nullptr, nullptr), nullptr);
    // A made-up context handle is refused, while passing null for both, which means releasing the
    // current context, succeeds even though none is current.
    EXPECT_FALSE(wglMakeCurrent(hdc, reinterpret_cast<HGLRC>(0x60000010)));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetProcAddress("glCreateShader"), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // Starts at 5 so that the zero checked below must have been written by the call: finding no
    // format counts as success with an empty result.
    UINT count = 5;
    int format = 0;
    EXPECT_TRUE(wglChoosePixelFormatARB(hdc, nullptr, nullptr, 1, &format, &count));
    EXPECT_EQ(count, 0u);
    DestroyWindow(hwnd);
}

TEST(GlModuleTest, EglWithoutADisplayIsSurfaceless)
{
    ASSERT_EQ(w32WindowSystem(), W32_WINDOW_SYSTEM_HEADLESS);
    HMODULE egl = LoadLibraryW(u"libEGL");
    auto getDisplay = procOf<EGLDisplay (*)(void*)>(egl, "eglGetDisplay");
    auto initialize = procOf<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>(egl, "eglInitialize");
    auto chooseConfig =
        procOf<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>(egl, "eglChooseConfig");
    auto createWindowSurface =
        procOf<EGLSurface (*)(EGLDisplay, EGLConfig, void*, const EGLint*)>(egl, "eglCreateWindowSurface");
    auto getError = procOf<EGLint (*)()>(egl, "eglGetError");
    EGLDisplay display = getDisplay(EGL_DEFAULT_DISPLAY);
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EGLint major = 0, minor = 0;
    ASSERT_TRUE(initialize(display, &major, &minor));
    const EGLint windows[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE};
    // Starts at -1 so that an untouched count cannot pass for zero matches.
    EGLint count = -1;
    EGLConfig config = nullptr;
    EXPECT_TRUE(chooseConfig(display, windows, &config, 1, &count));
    EXPECT_EQ(count, 0);
    // The surfaceless display has no configuration for windows but does have one for pbuffers, so
    // drawing off screen remains possible.
    const EGLint pbuffers[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    ASSERT_TRUE(chooseConfig(display, pbuffers, &config, 1, &count));
    ASSERT_EQ(count, 1);
    HWND hwnd = w32test::makeGlWindow(WS_POPUP, 32, 32);
    // The HWND is valid, but in a headless process it has no X window for a surface to use.
    EXPECT_EQ(createWindowSurface(display, config, hwnd, nullptr), EGL_NO_SURFACE);
    EXPECT_EQ(getError(), EGL_BAD_NATIVE_WINDOW);
    DestroyWindow(hwnd);
}

// Fresh processes: the libraries are chosen before anything opens them.
TEST(GlModuleTest, MissingLibrariesLoadNothing)
{
    // Neither name exists on the host, so every module load below has to fail with
    // ERROR_MOD_NOT_FOUND.
    w32::detail::glUseLibrariesForTest("libw32_no_such_gl.so.1", "libw32_no_such_egl.so.1");
    for (const char* name : {"opengl32.dll", "opengl32sw", "libEGL", "libEGLd.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
        EXPECT_EQ(GetModuleHandleA(name), nullptr) << name;
    }
    HWND hwnd = w32test::makeGlWindow(WS_POPUP, 32, 32);
    HDC hdc = GetDC(hwnd);
    EXPECT_EQ(DescribePixelFormat(hdc, 0, 0, nullptr), 0);
    EXPECT_EQ(wglCreateContext(hdc), nullptr);
    // Releasing the context must work without the library too, since there is nothing to release.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(w32::detail::eglLibrary(), nullptr);
    DestroyWindow(hwnd);
}

TEST(GlModuleTest, MissingEntryPointsGiveNull)
{
    // Libraries that load but lack GLX and EGL.
    w32::detail::glUseLibrariesForTest("libOpenGL.so.0", "libGLESv2.so.2");
    HMODULE gl = LoadLibraryA("opengl32.dll");
    ASSERT_NE(gl, nullptr);
    // libOpenGL exports the gl commands without GLX, so the module loads and glClear resolves,
    // while the pixel formats and contexts below, which depend on GLX, are refused.
    EXPECT_NE(GetProcAddress(gl, "glClear"), nullptr);
    HWND hwnd = w32test::makeGlWindow(WS_POPUP, 32, 32);
    HDC hdc = GetDC(hwnd);
    EXPECT_EQ(DescribePixelFormat(hdc, 0, 0, nullptr), 0);
    EXPECT_EQ(wglCreateContext(hdc), nullptr);

    HMODULE egl = LoadLibraryA("libEGL");
    ASSERT_NE(egl, nullptr);
    // libGLESv2 takes the place of the EGL library here, so a function that would be passed
    // through from the host is not found.
    EXPECT_EQ(GetProcAddress(egl, "eglInitialize"), nullptr);
    auto getDisplay = procOf<EGLDisplay (*)(void*)>(egl, "eglGetDisplay");
    auto createWindowSurface =
        procOf<EGLSurface (*)(EGLDisplay, EGLConfig, void*, const EGLint*)>(egl, "eglCreateWindowSurface");
    auto getProcAddress = procOf<void (*(*)(const char*))()>(egl, "eglGetProcAddress");
    auto getError = procOf<EGLint (*)()>(egl, "eglGetError");
    // eglGetDisplay comes from the layer itself, so it is present even now and answers
    // EGL_NO_DISPLAY.
    ASSERT_NE(getDisplay, nullptr);
    EXPECT_EQ(getDisplay(EGL_DEFAULT_DISPLAY), EGL_NO_DISPLAY);
    EXPECT_EQ(createWindowSurface(EGL_NO_DISPLAY, nullptr, hwnd, nullptr), EGL_NO_SURFACE);
    EXPECT_EQ(getProcAddress("glClear"), nullptr);
    // Only the presence of an error is checked, not which of the failed calls above set it.
    EXPECT_NE(getError(), EGL_SUCCESS);
    DestroyWindow(hwnd);
}

} // namespace
