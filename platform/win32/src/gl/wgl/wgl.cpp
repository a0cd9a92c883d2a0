// WGL contexts over GLX: creation (plain and with attributes), sharing, making current, and the
// entry points a context offers.
#include "gl/glnames.h"
#include "gl/wgl/glx.h"
#include "gl/wgl/surfaces.h"

#include <w32/error.h>
#include <w32/thread.h>
#include <w32/wgl.h>
#include <w32/winuser.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace w32::detail {

namespace {

constexpr int kGlxRgbaType = 0x8014;
constexpr DWORD kErrorInvalidProfile = 0x2096; // ERROR_INVALID_PROFILE_ARB

struct WglContext {
    GlxContext glx = nullptr;
    int format = 0;
    bool withAttributes = false;
    std::vector<int> attributes; // what wglCreateContextAttribsARB was given, to make it again
    DWORD thread = 0;            // the thread it is current in; 0 for none
    bool everCurrent = false;
    bool infoRead = false;
    GLContextInfo info;
    // wglGetProcAddress's answers by registry row, null ones included (`procKnown` says which rows
    // were asked). Like `info`, read and filled only by the thread the context is current in.
    std::vector<PROC> procs;
    std::vector<bool> procKnown;
};

struct ContextTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<WglContext>> contexts;
    std::uintptr_t next = 0x60000010;
};

ContextTable& contextTable()
{
    static auto* table = new ContextTable; // contexts may be current until the process ends
    return *table;
}

struct CurrentContext {
    HGLRC context = nullptr;
    HDC dc = nullptr;
    HWND window = nullptr;
    std::shared_ptr<WglContext> record; // the context's entry, reached without the table's lock
    void* driverContext = nullptr;      // the driver's own note of it, when the driver has one
};
thread_local CurrentContext t_current;

std::shared_ptr<WglContext> findContext(HGLRC hglrc)
{
    ContextTable& t = contextTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.contexts.find(reinterpret_cast<std::uintptr_t>(hglrc));
    return it == t.contexts.end() ? nullptr : it->second;
}

HGLRC addContext(std::shared_ptr<WglContext> context)
{
    ContextTable& t = contextTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::uintptr_t id = t.next;
    t.next += 0x10;
    t.contexts.emplace(id, std::move(context));
    return reinterpret_cast<HGLRC>(id);
}

// The GLX entry points and the display, or null with the last error set.
const GlxApi* usableGlx()
{
    const GlxApi* api = glxApi();
    if (!api || !glxDisplay()) {
        SetLastError(ERROR_INVALID_OPERATION);
        return nullptr;
    }
    return api;
}

// The pixel format of a device context's window, or 0 with the last error set.
int formatOfDc(HDC hdc)
{
    const HWND hwnd = WindowFromDC(hdc);
    if (!hwnd) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const int format = surfaceFormat(hwnd);
    if (!format)
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return format;
}

GlxContext createGlx(const GlxApi& api, const WglContext& c, GlxContext share)
{
    const FbConfig* config = fbConfig(c.format);
    if (!config)
        return nullptr;
    if (c.withAttributes) {
        if (!api.createContextAttribs)
            return nullptr;
        return api.createContextAttribs(glxDisplay(), config->config, share, 1, c.attributes.data());
    }
    return api.createNewContext(glxDisplay(), config->config, kGlxRgbaType, share, 1);
}

// Mesa keeps the calling thread's current context in a thread-local of its libglapi. Reading it
// costs nothing, where each entry point of glvnd's libGLX first asks the kernel for the process id
// (its fork check). Null with another driver. First asked right after a context was made current,
// so the driver is loaded by then and one look settles it.
void* currentDriverContext()
{
    using Reader = void* (*)();
    static const Reader s_reader = [] {
        void* glapi = ::dlopen("libglapi.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return glapi ? reinterpret_cast<Reader>(::dlsym(glapi, "_glapi_get_context")) : nullptr;
    }();
    return s_reader ? s_reader() : nullptr;
}

// Whether GLX still holds this thread's context current. Other code of the process (a toolkit
// drawing its own windows) may make its own GLX context current without telling this layer.
bool currentStillHeld()
{
    if (!t_current.context)
        return false;
    if (t_current.driverContext)
        return currentDriverContext() == t_current.driverContext;
    const GlxApi* api = glxApi();
    if (!api || !api->getCurrentContext || !t_current.record)
        return true;
    return api->getCurrentContext() == t_current.record->glx;
}

void releaseCurrent(const GlxApi& api)
{
    if (!t_current.context)
        return;
    // A context made current by others is theirs to release.
    if (currentStillHeld()) {
        api.makeContextCurrent(glxDisplay(), 0, 0, nullptr);
        countGlxMakeCurrent();
    }
    if (auto previous = findContext(t_current.context)) {
        std::lock_guard<std::mutex> lock(contextTable().mutex);
        previous->thread = 0;
    }
    t_current = CurrentContext{};
}

template <typename F>
PROC wglProc(F* f)
{
    return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(f));
}

struct WglExtension {
    const char* name;
    PROC proc;
};

const WglExtension kWglExtensions[] = {
    {"wglCreateContextAttribsARB", wglProc(&wglCreateContextAttribsARB)},
    {"wglGetPixelFormatAttribivARB", wglProc(&wglGetPixelFormatAttribivARB)},
    {"wglChoosePixelFormatARB", wglProc(&wglChoosePixelFormatARB)},
    {"wglSwapIntervalEXT", wglProc(&wglSwapIntervalEXT)},
    {"wglGetSwapIntervalEXT", wglProc(&wglGetSwapIntervalEXT)},
    {"wglGetExtensionsStringARB", wglProc(&wglGetExtensionsStringARB)},
    {"wglGetExtensionsStringEXT", wglProc(&wglGetExtensionsStringEXT)},
};

constexpr char kWglExtensionNames[] = "WGL_ARB_create_context WGL_ARB_create_context_profile "
                                      "WGL_ARB_extensions_string WGL_ARB_multisample WGL_ARB_pixel_format "
                                      "WGL_EXT_extensions_string WGL_EXT_swap_control";

} // namespace

} // namespace w32::detail

using namespace w32::detail;

extern "C" HGLRC WINAPI wglCreateContext(HDC hdc)
{
    const GlxApi* api = usableGlx();
    const int format = api ? formatOfDc(hdc) : 0;
    if (!format)
        return nullptr;
    auto context = std::make_shared<WglContext>();
    context->format = format;
    context->glx = createGlx(*api, *context, nullptr);
    if (!context->glx) {
        SetLastError(ERROR_INVALID_OPERATION);
        return nullptr;
    }
    return addContext(std::move(context));
}

extern "C" HGLRC WINAPI wglCreateContextAttribsARB(HDC hdc, HGLRC hShareContext, const int* attribList)
{
    const GlxApi* api = usableGlx();
    const int format = api ? formatOfDc(hdc) : 0;
    if (!format)
        return nullptr;
    std::shared_ptr<WglContext> share;
    if (hShareContext && !(share = findContext(hShareContext))) {
        SetLastError(ERROR_INVALID_OPERATION);
        return nullptr;
    }
    auto context = std::make_shared<WglContext>();
    context->format = format;
    context->withAttributes = true;
    for (const int* p = attribList; p && *p; p += 2) {
        if (p[0] == WGL_CONTEXT_LAYER_PLANE_ARB) {
            if (p[1] != 0) {
                SetLastError(ERROR_INVALID_PARAMETER); // only the main plane exists
                return nullptr;
            }
            continue;
        }
        if (p[0] == WGL_CONTEXT_PROFILE_MASK_ARB &&
            (p[1] & ~(WGL_CONTEXT_CORE_PROFILE_BIT_ARB | WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB))) {
            SetLastError(kErrorInvalidProfile); // OpenGL ES is not WGL's
            return nullptr;
        }
        context->attributes.push_back(p[0]);
        context->attributes.push_back(p[1]);
    }
    context->attributes.push_back(0);
    context->glx = createGlx(*api, *context, share ? share->glx : nullptr);
    if (!context->glx) {
        SetLastError(ERROR_INVALID_OPERATION);
        return nullptr;
    }
    return addContext(std::move(context));
}

extern "C" BOOL WINAPI wglDeleteContext(HGLRC hglrc)
{
    auto context = findContext(hglrc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const GlxApi* api = glxApi();
    if (t_current.context == hglrc && api) {
        releaseCurrent(*api);
    } else {
        std::lock_guard<std::mutex> lock(contextTable().mutex);
        if (context->thread != 0) {
            SetLastError(ERROR_BUSY); // current in another thread
            return FALSE;
        }
    }
    {
        ContextTable& t = contextTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.contexts.erase(reinterpret_cast<std::uintptr_t>(hglrc));
    }
    if (api && context->glx)
        api->destroyContext(glxDisplay(), context->glx);
    return TRUE;
}

extern "C" BOOL WINAPI wglShareLists(HGLRC hglrc1, HGLRC hglrc2)
{
    auto source = findContext(hglrc1);
    auto target = findContext(hglrc2);
    const GlxApi* api = usableGlx();
    if (!source || !target || !api) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // GLX shares only at creation: a context that has never been current has nothing of its own
    // yet, so it is made again sharing with the first.
    {
        std::lock_guard<std::mutex> lock(contextTable().mutex);
        if (target->everCurrent) {
            SetLastError(ERROR_INVALID_OPERATION);
            return FALSE;
        }
    }
    GlxContext again = createGlx(*api, *target, source->glx);
    if (!again) {
        SetLastError(ERROR_INVALID_OPERATION);
        return FALSE;
    }
    api->destroyContext(glxDisplay(), target->glx);
    target->glx = again;
    return TRUE;
}

extern "C" BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    if (!hglrc) {
        if (const GlxApi* api = glxApi())
            releaseCurrent(*api);
        return TRUE;
    }
    if (t_current.context == hglrc && t_current.dc == hdc && currentStillHeld())
        return TRUE; // already so: no GLX call
    const GlxApi* api = usableGlx();
    if (!api)
        return FALSE;
    auto context = findContext(hglrc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const HWND hwnd = WindowFromDC(hdc);
    GlxDrawable drawable = 0;
    int format = 0;
    if (!hwnd || !surfaceDrawable(hwnd, &drawable, &format)) {
        SetLastError(hwnd ? ERROR_INVALID_PIXEL_FORMAT : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (format != context->format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT); // a context draws only into its own format
        return FALSE;
    }
    const DWORD self = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(contextTable().mutex);
        if (context->thread != 0 && context->thread != self) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
        context->thread = self; // claimed before the call, so no other thread takes it meanwhile
    }
    countGlxMakeCurrent();
    if (!api->makeContextCurrent(glxDisplay(), drawable, drawable, context->glx)) {
        std::lock_guard<std::mutex> lock(contextTable().mutex);
        if (t_current.context != hglrc)
            context->thread = 0;
        SetLastError(ERROR_INVALID_OPERATION);
        return FALSE;
    }
    if (t_current.context && t_current.context != hglrc)
        if (auto previous = findContext(t_current.context)) {
            std::lock_guard<std::mutex> lock(contextTable().mutex);
            previous->thread = 0;
        }
    {
        std::lock_guard<std::mutex> lock(contextTable().mutex);
        context->everCurrent = true;
    }
    t_current = CurrentContext{hglrc, hdc, hwnd, std::move(context), currentDriverContext()};
    return TRUE;
}

extern "C" HGLRC WINAPI wglGetCurrentContext()
{
    return currentStillHeld() ? t_current.context : nullptr;
}

extern "C" HDC WINAPI wglGetCurrentDC()
{
    return currentStillHeld() ? t_current.dc : nullptr;
}

extern "C" PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    if (!name || !t_current.context)
        return nullptr;
    if (std::strncmp(name, "wgl", 3) == 0) {
        for (const auto& e : kWglExtensions)
            if (std::strcmp(e.name, name) == 0)
                return e.proc;
        return nullptr;
    }
    // As on Windows: the 1.0 and 1.1 commands come from the module, never from here.
    const GLNameEntry* entry = findGLName(name);
    if (!entry || isGLLegacyExport(*entry))
        return nullptr;
    const GlxApi* api = glxApi();
    WglContext* context = t_current.record.get();
    if (!api || !context)
        return nullptr;
    // Only this thread uses the context while it is current here.
    if (!context->infoRead) {
        auto getStringi = reinterpret_cast<GLGetStringiFn>(
            api->getProcAddress(reinterpret_cast<const unsigned char*>("glGetStringi")));
        context->info = readCurrentGLContext(api->getString, api->getIntegerv, getStringi);
        context->procs.assign(kGLNameCount, nullptr);
        context->procKnown.assign(kGLNameCount, false);
        context->infoRead = true;
    }
    const auto row = static_cast<std::size_t>(entry - kGLNames);
    if (context->procKnown[row])
        return context->procs[row];
    PROC proc = nullptr;
    if (isGLCommandOffered(*entry, context->info))
        proc = reinterpret_cast<PROC>(api->getProcAddress(reinterpret_cast<const unsigned char*>(name)));
    context->procs[row] = proc;
    context->procKnown[row] = true;
    return proc;
}

extern "C" BOOL WINAPI wglSwapIntervalEXT(int interval)
{
    if (!t_current.context) {
        SetLastError(ERROR_INVALID_OPERATION);
        return FALSE;
    }
    if (interval < 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    setSurfaceSwapInterval(t_current.window, interval);
    return TRUE;
}

extern "C" int WINAPI wglGetSwapIntervalEXT()
{
    return t_current.context ? surfaceSwapInterval(t_current.window) : 1;
}

extern "C" const char* WINAPI wglGetExtensionsStringARB(HDC)
{
    return kWglExtensionNames;
}

extern "C" const char* WINAPI wglGetExtensionsStringEXT()
{
    return kWglExtensionNames;
}

extern "C" ULONGLONG WINAPI w32GlxMakeCurrentCalls()
{
    return glxMakeCurrentCount();
}
