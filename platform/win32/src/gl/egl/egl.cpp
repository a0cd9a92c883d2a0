// The "libEGL" module over Mesa's libEGL.so.1: the display of the layer's X connection (or the
// surfaceless platform), window surfaces on HWNDs, and entry points filtered by the context.
#define EGL_NO_X11 // the layer's own names, not Xlib's
#include "gl/egl/eglwrap.h"

#include "gl/glmodule.h"
#include "gl/glnames.h"
#include "gl/wgl/surfaces.h"

#include <w32/windowsystem.h>
#include <w32/winuser.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace w32::detail {

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// Entry points looked up in the library. A slot stays null when its symbol is absent; eglApi
// insists on getError and getProcAddress, and users of the others test them first.
struct EglApi {
    EGLint (*getError)() = nullptr;
    EGLDisplay (*getDisplay)(EGLNativeDisplayType) = nullptr;
    EGLDisplay (*getPlatformDisplay)(EGLenum, void*, const EGLAttrib*) = nullptr;
    EGLSurface (*createWindowSurface)(EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*) = nullptr;
    EGLBoolean (*getConfigAttrib)(EGLDisplay, EGLConfig, EGLint, EGLint*) = nullptr;
    EGLBoolean (*destroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLContext (*getCurrentContext)() = nullptr;
    void (*(*getProcAddress)(const char*))() = nullptr;
};

template <typename F>
void eglResolve(F& slot, void* dl, const char* name)
{
    slot = reinterpret_cast<F>(::dlsym(dl, name));
}

const EglApi* eglApi()
{
    // The static initializer runs once, even with several threads arriving together, and its
    // result is kept. A failed load is therefore remembered as null and not tried again.
    static const EglApi* api = []() -> const EglApi* {
        void* dl = eglLibrary();
        if (!dl)
            return nullptr;
        auto* a = new EglApi; // lives for the process, as the library does
        eglResolve(a->getError, dl, "eglGetError");
        eglResolve(a->getDisplay, dl, "eglGetDisplay");
        eglResolve(a->getPlatformDisplay, dl, "eglGetPlatformDisplay");
        eglResolve(a->createWindowSurface, dl, "eglCreateWindowSurface");
        eglResolve(a->getConfigAttrib, dl, "eglGetConfigAttrib");
        eglResolve(a->destroyContext, dl, "eglDestroyContext");
        eglResolve(a->getCurrentContext, dl, "eglGetCurrentContext");
        eglResolve(a->getProcAddress, dl, "eglGetProcAddress");
        if (!a->getError || !a->getProcAddress) {
            delete a;
            return nullptr;
        }
        return a;
    }();
    return api;
}

// A refusal of the layer's own, reported by the next eglGetError of the thread.
thread_local EGLint t_eglError = EGL_SUCCESS;

// What is known of each context, filled on the first gl* lookup made while it is current and
// dropped by eglWrapDestroyContext. The mutex guards the map.
struct ContextInfos {
    std::mutex mutex;
    std::map<EGLContext, GLContextInfo> infos;
};

ContextInfos& contextInfos()
{
    static auto* infos = new ContextInfos; // contexts may outlive static destruction
    return *infos;
}

// Asks the library directly, without the filter of eglWrapGetProcAddress, which itself uses this
// to learn about a context.
template <typename F>
F eglProc(const EglApi& api, const char* name)
{
    return reinterpret_cast<F>(api.getProcAddress(name));
}

} // namespace

void* eglWrapGetDisplay(void*)
{
    const EglApi* api = eglApi();
    if (!api)
        return EGL_NO_DISPLAY;
    t_eglError = EGL_SUCCESS;
    // Every device context (and EGL_DEFAULT_DISPLAY) is the screen's.
    void* x11 = w32NativeDisplay();
    // Core from EGL 1.5 on; an older library may offer just the EXT form, and that through
    // eglGetProcAddress.
    auto platformDisplay = api->getPlatformDisplay;
    if (!platformDisplay)
        platformDisplay = reinterpret_cast<EGLDisplay (*)(EGLenum, void*, const EGLAttrib*)>(
            api->getProcAddress("eglGetPlatformDisplayEXT"));
    // With an X connection the display is opened on it, so window surfaces can use the layer's
    // windows. Without one the surfaceless platform needs no window system.
    if (platformDisplay)
        return x11 ? platformDisplay(EGL_PLATFORM_X11_KHR, x11, nullptr)
                   : platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Last resort for a library with neither platform call; a null x11 is then
    // EGL_DEFAULT_DISPLAY.
    return api->getDisplay ? api->getDisplay(static_cast<EGLNativeDisplayType>(x11)) : EGL_NO_DISPLAY;
}

// Turns an HWND into the X drawable that libEGL expects. The config's visual is fetched first,
// because the drawable has to match it.
void* eglWrapCreateWindowSurface(void* display, void* config, void* window, const std::int32_t* attributes)
{
    const EglApi* api = eglApi();
    if (!api || !api->createWindowSurface) {
        t_eglError = EGL_NOT_INITIALIZED;
        return EGL_NO_SURFACE;
    }
    const auto hwnd = static_cast<HWND>(window);
    EGLint visual = 0;
    if (api->getConfigAttrib && !api->getConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual))
        return EGL_NO_SURFACE; // a bad display or config: libEGL's error stands
    const unsigned long drawable =
        IsWindow(hwnd) ? windowDrawableForVisual(hwnd, static_cast<unsigned long>(visual)) : 0;
    if (!drawable) {
        t_eglError = EGL_BAD_NATIVE_WINDOW; // no window, a message-only one, or no display
        return EGL_NO_SURFACE;
    }
    // Clears an earlier refusal, so that eglWrapGetError reports what the library says about this
    // call.
    t_eglError = EGL_SUCCESS;
    return api->createWindowSurface(display, config, static_cast<EGLNativeWindowType>(drawable), attributes);
}

// Returns the layer's own functions for the names it wraps, so a caller that looks them up gets
// the same behaviour as one that links to them. Other names outside gl* go straight to the
// library, and gl* names must pass the registry and, when a context is current, that context's
// record.
void (*eglWrapGetProcAddress(const char* name))()
{
    const EglApi* api = eglApi();
    if (!api || !name)
        return nullptr;
    if (std::strcmp(name, "eglGetDisplay") == 0)
        return reinterpret_cast<void (*)()>(&eglWrapGetDisplay);
    if (std::strcmp(name, "eglCreateWindowSurface") == 0)
        return reinterpret_cast<void (*)()>(&eglWrapCreateWindowSurface);
    if (std::strcmp(name, "eglGetProcAddress") == 0)
        return reinterpret_cast<void (*)()>(&eglWrapGetProcAddress);
    if (std::strcmp(name, "eglGetError") == 0)
        return reinterpret_cast<void (*)()>(&eglWrapGetError);
    if (std::strcmp(name, "eglDestroyContext") == 0)
        return reinterpret_cast<void (*)()>(&eglWrapDestroyContext);
    if (std::strncmp(name, "gl", 2) != 0)
        return api->getProcAddress(name);
    // EGL hands out a stub for any gl* name: answer from the registry and the current context.
    if (!findGLName(name))
        return nullptr;
    // With no current context there is nothing to filter by, so a registered name is enough.
    const EGLContext context = api->getCurrentContext ? api->getCurrentContext() : EGL_NO_CONTEXT;
    if (context != EGL_NO_CONTEXT) {
        ContextInfos& c = contextInfos();
        std::unique_lock<std::mutex> lock(c.mutex);
        auto it = c.infos.find(context);
        if (it == c.infos.end()) {
            // The GL queries run without the lock, so other threads' lookups do not wait for them.
            lock.unlock();
            // The context is current in this thread: its own calls tell what it is.
            GLContextInfo info = readCurrentGLContext(eglProc<GLGetStringFn>(*api, "glGetString"),
                                                      eglProc<GLGetIntegervFn>(*api, "glGetIntegerv"),
                                                      eglProc<GLGetStringiFn>(*api, "glGetStringi"));
            lock.lock();
            // emplace keeps an entry already present, so if one was added in the meantime that one
            // is used and this record is discarded.
            it = c.infos.emplace(context, std::move(info)).first;
        }
        if (!isGLCommandOffered(name, it->second))
            return nullptr;
    }
    return api->getProcAddress(name);
}

std::int32_t eglWrapGetError()
{
    const EglApi* api = eglApi();
    const EGLint own = t_eglError;
    t_eglError = EGL_SUCCESS;
    // The library is asked even when the layer has an error of its own: reading clears the
    // library's error too, which would otherwise turn up in a later, unrelated call.
    const EGLint library = api ? api->getError() : EGL_NOT_INITIALIZED;
    return own != EGL_SUCCESS ? own : library;
}

unsigned eglWrapDestroyContext(void* display, void* context)
{
    {
        // Forgotten before the library destroys the context: the same handle value may be given to
        // a new context afterwards, which must not inherit this record or lose its own.
        ContextInfos& c = contextInfos();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.infos.erase(context);
    }
    const EglApi* api = eglApi();
    return api && api->destroyContext ? api->destroyContext(display, context) : EGL_FALSE;
}

} // namespace w32::detail
