/*
 * Maps the Windows names of the OpenGL and EGL modules onto two shared libraries and answers
 * export lookups for them. Each library has one process-wide Backing, opened at most once by
 * openBacking, which glModuleLoad, glLibrary and eglLibrary all go through. glModuleProc searches
 * the layer's own tables first and turns to dlsym only for names they lack, so a wrapped call
 * hides the library's function of the same name. The sonames must be settled before the first
 * open.
 */
#include "gl/glmodule.h"

#include "gl/egl/eglwrap.h"
#include "gl/glnames.h"

#include <w32/error.h>
#include <w32/wgl.h>

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace w32::detail {

namespace {

// The step through void (*)() is a conversion GCC accepts without a function-type warning. A
// caller must cast the result back to the real signature before calling it.
template <typename F>
FARPROC glProcOf(F* f)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

struct GLExport {
    const char* name;
    FARPROC proc;
};

// What "opengl32.dll" exports of WGL. The ARB and EXT calls come only through wglGetProcAddress.
const GLExport kWglExports[] = {
    {"wglCreateContext", glProcOf(&wglCreateContext)},
    {"wglDeleteContext", glProcOf(&wglDeleteContext)},
    {"wglGetCurrentContext", glProcOf(&wglGetCurrentContext)},
    {"wglGetCurrentDC", glProcOf(&wglGetCurrentDC)},
    {"wglGetProcAddress", glProcOf(&wglGetProcAddress)},
    {"wglMakeCurrent", glProcOf(&wglMakeCurrent)},
    {"wglShareLists", glProcOf(&wglShareLists)},
    {"wglSwapBuffers", glProcOf(&wglSwapBuffers)},
    {"wglSetPixelFormat", glProcOf(&wglSetPixelFormat)},
    {"wglGetPixelFormat", glProcOf(&wglGetPixelFormat)},
    {"wglDescribePixelFormat", glProcOf(&wglDescribePixelFormat)},
    {"wglChoosePixelFormat", glProcOf(&wglChoosePixelFormat)},
};

const GLExport kEglExports[] = {
    {"eglGetDisplay", glProcOf(&eglWrapGetDisplay)},
    {"eglCreateWindowSurface", glProcOf(&eglWrapCreateWindowSurface)},
    {"eglGetProcAddress", glProcOf(&eglWrapGetProcAddress)},
    {"eglGetError", glProcOf(&eglWrapGetError)},
    {"eglDestroyContext", glProcOf(&eglWrapDestroyContext)},
};

// State of one library. `once` guards `dl` and `error`, while g_loadedMutex guards `loadedByName`;
// the two are set at different moments, since glLibrary can open the library without marking the
// module loaded.
struct Backing {
    std::string soname;
    std::once_flag once;
    void* dl = nullptr;
    DWORD error = ERROR_SUCCESS;
    bool loadedByName = false; // LoadLibrary succeeded once
};

Backing& glBacking()
{
    static Backing* b = new Backing{"libGL.so.1", {}, nullptr, ERROR_SUCCESS, false}; // lives for the process
    return *b;
}

Backing& eglBacking()
{
    static Backing* b = new Backing{"libEGL.so.1", {}, nullptr, ERROR_SUCCESS, false};
    return *b;
}

Backing& backingOf(GLModule module)
{
    // Both OpenGL names share one Backing, so loading either marks both as loaded.
    return module == GLModule::Egl ? eglBacking() : glBacking();
}

void* openBacking(Backing& b)
{
    // A failed open is final too: its error is kept so that every later glModuleLoad can report
    // it. The caller's last error is put back, because glLibrary and eglLibrary run inside lookups
    // that report errors of their own.
    std::call_once(b.once, [&b] {
        const DWORD previous = GetLastError();
        b.dl = openTrustedLibrary(b.soname);
        b.error = b.dl ? ERROR_SUCCESS : GetLastError();
        SetLastError(previous);
    });
    return b.dl;
}

std::mutex g_loadedMutex;

} // namespace

GLModule glModuleNamed(const std::string& key)
{
    if (key == "opengl32")
        return GLModule::OpenGL;
    if (key == "opengl32sw")
        return GLModule::OpenGLSoftware;
    if (key == "libegl" || key == "libegld")
        return GLModule::Egl;
    return GLModule::None;
}

bool glModuleLoad(GLModule module)
{
    Backing& b = backingOf(module);
    if (!openBacking(b)) {
        SetLastError(b.error);
        return false;
    }
    std::lock_guard<std::mutex> lock(g_loadedMutex);
    b.loadedByName = true;
    return true;
}

bool glModuleLoaded(GLModule module)
{
    Backing& b = backingOf(module);
    {
        std::lock_guard<std::mutex> lock(g_loadedMutex);
        if (b.loadedByName)
            return true;
    }
    // Linked into the program: the library is there already, so the module counts as loaded.
    void* present = ::dlopen(b.soname.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing, but a hit still takes a reference, which the dlclose gives back.
    // The lasting handle comes from glModuleLoad.
    if (!present)
        return false;
    ::dlclose(present);
    return glModuleLoad(module);
}

FARPROC glModuleProc(GLModule module, const char* name)
{
    if (module == GLModule::Egl) {
        for (const auto& e : kEglExports)
            if (std::strcmp(e.name, name) == 0)
                return e.proc;
        // The prefix test keeps other symbols that dlsym could find through libEGL or its
        // dependencies from appearing as exports.
        if (std::strncmp(name, "egl", 3) == 0)
            if (void* dl = eglLibrary())
                if (void* sym = ::dlsym(dl, name))
                    return reinterpret_cast<FARPROC>(sym);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    for (const auto& e : kWglExports)
        if (std::strcmp(e.name, name) == 0)
            return e.proc;
    // As on Windows the module exports the 1.0 and 1.1 commands; later ones only come through
    // wglGetProcAddress.
    if (isGLLegacyExport(name))
        if (void* dl = glLibrary())
            if (void* sym = ::dlsym(dl, name))
                return reinterpret_cast<FARPROC>(sym);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

void* glLibrary()
{
    return openBacking(glBacking());
}

void* eglLibrary()
{
    return openBacking(eglBacking());
}

void glUseLibrariesForTest(const char* glSoname, const char* eglSoname)
{
    // A null argument keeps the current soname. After the first open a new name would no longer
    // change the handle.
    if (glSoname)
        glBacking().soname = glSoname;
    if (eglSoname)
        eglBacking().soname = eglSoname;
}

} // namespace w32::detail
