// Xlib and GLX headers: this file stays out of unity batches (their global names clash with the
// layer's).
#include "gl/wgl/glx.h"

#include "gl/glmodule.h"

#include <w32/windowsystem.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace w32::detail {

namespace {

// The library's own symbol is preferred, and `getProc` is asked only when dlsym finds none. The
// slot must be null beforehand, since the result tells whether it holds anything afterwards.
// Passing a null `getProc` limits the search to dlsym, as is needed while getProcAddress itself is
// being resolved.
template <typename F>
bool glxResolve(F& slot, void* dl, const char* name, void (*(*getProc)(const unsigned char*))())
{
    void* sym = ::dlsym(dl, name);
    if (sym)
        slot = reinterpret_cast<F>(sym);
    else if (getProc)
        slot = reinterpret_cast<F>(getProc(reinterpret_cast<const unsigned char*>(name)));
    return slot != nullptr;
}

const GlxApi* loadGlxApi()
{
    void* dl = glLibrary();
    if (!dl)
        return nullptr;
    auto* api = new GlxApi; // lives for the process, as the library does
    // GLX 1.4's spelling first: glvnd's ARB one runs its fork check (a system call) once more
    // before it forwards there, and every name a context resolves goes through here.
    bool ok = glxResolve(api->getProcAddress, dl, "glXGetProcAddress", nullptr) ||
              glxResolve(api->getProcAddress, dl, "glXGetProcAddressARB", nullptr);
    // From here on getProcAddress is the fallback, so it had to be resolved first. Each call
    // stands to the left of `&& ok`, so it runs even after an earlier failure, and one missing
    // entry point is enough to reject the whole table.
    ok = glxResolve(api->getFBConfigs, dl, "glXGetFBConfigs", api->getProcAddress) && ok;
    ok = glxResolve(api->getFBConfigAttrib, dl, "glXGetFBConfigAttrib", api->getProcAddress) && ok;
    ok = glxResolve(api->createNewContext, dl, "glXCreateNewContext", api->getProcAddress) && ok;
    ok = glxResolve(api->destroyContext, dl, "glXDestroyContext", api->getProcAddress) && ok;
    ok = glxResolve(api->makeContextCurrent, dl, "glXMakeContextCurrent", api->getProcAddress) && ok;
    ok = glxResolve(api->swapBuffers, dl, "glXSwapBuffers", api->getProcAddress) && ok;
    ok = glxResolve(api->createPbuffer, dl, "glXCreatePbuffer", api->getProcAddress) && ok;
    ok = glxResolve(api->destroyPbuffer, dl, "glXDestroyPbuffer", api->getProcAddress) && ok;
    ok = glxResolve(api->getString, dl, "glGetString", api->getProcAddress) && ok;
    ok = glxResolve(api->getIntegerv, dl, "glGetIntegerv", api->getProcAddress) && ok;
    ok = glxResolve(api->finish, dl, "glFinish", api->getProcAddress) && ok;
    // Optional: without it only wglCreateContext makes contexts.
    (void)glxResolve(api->createContextAttribs, dl, "glXCreateContextAttribsARB", api->getProcAddress);
    (void)glxResolve(api->getCurrentContext, dl, "glXGetCurrentContext", api->getProcAddress);
    if (!ok) {
        delete api;
        return nullptr;
    }
    return api;
}

int glxShift(unsigned long mask)
{
    // Without this test a zero mask would loop for ever, as no set bit would ever reach the
    // bottom. A mask of 0xff0000 gives 16.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & 1ul)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Builds the table in the order GLX returns the configurations, because a pixel format number is a
// position in it. Every early return hands back an empty table and not null, since fbConfigs
// dereferences the result unconditionally.
std::vector<FbConfig>* loadConfigs()
{
    auto* table = new std::vector<FbConfig>; // lives for the process, as the connection does
    const GlxApi* api = glxApi();
    auto* display = static_cast<Display*>(glxDisplay());
    if (!api || !display)
        return table;
    int count = 0;
    GlxConfig* configs = api->getFBConfigs(display, DefaultScreen(display), &count);
    if (!configs)
        return table;
    auto* getVisual =
        reinterpret_cast<XVisualInfo* (*)(Display*, GlxConfig)>(::dlsym(glLibrary(), "glXGetVisualFromFBConfig"));
    table->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FbConfig c;
        c.config = configs[i];
        // An attribute that the server does not know reads as 0, so a failed query looks like a
        // missing feature and does not stop the scan.
        auto get = [&](int attribute) {
            int value = 0;
            return api->getFBConfigAttrib(display, c.config, attribute, &value) == Success ? value : 0;
        };
        c.drawableTypes = get(GLX_DRAWABLE_TYPE);
        c.visualId = static_cast<unsigned long>(get(GLX_VISUAL_ID));
        c.rgba = (get(GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0;
        c.red = get(GLX_RED_SIZE);
        c.green = get(GLX_GREEN_SIZE);
        c.blue = get(GLX_BLUE_SIZE);
        c.alpha = get(GLX_ALPHA_SIZE);
        c.accumRed = get(GLX_ACCUM_RED_SIZE);
        c.accumGreen = get(GLX_ACCUM_GREEN_SIZE);
        c.accumBlue = get(GLX_ACCUM_BLUE_SIZE);
        c.accumAlpha = get(GLX_ACCUM_ALPHA_SIZE);
        c.depth = get(GLX_DEPTH_SIZE);
        c.stencil = get(GLX_STENCIL_SIZE);
        c.aux = get(GLX_AUX_BUFFERS);
        c.sampleBuffers = get(GLX_SAMPLE_BUFFERS);
        c.samples = get(GLX_SAMPLES);
        c.doubleBuffer = get(GLX_DOUBLEBUFFER) != 0;
        c.stereo = get(GLX_STEREO) != 0;
        c.slow = get(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
        c.renderable = get(GLX_X_RENDERABLE) != 0;
        c.srgb = get(GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB) != 0;
        // Shifts as the visual packs the channels; configurations without one are packed the
        // same way, blue lowest.
        c.blueShift = 0;
        // For 8-bit channels this gives blue 0, green 8, red 16 and alpha 24; for 5/6/5 it gives
        // 0, 5, 11 and 16.
        c.greenShift = c.blue;
        c.redShift = c.blue + c.green;
        c.alphaShift = c.red + c.green + c.blue;
        // The visual's masks replace the computed colour shifts. The alpha shift stays as
        // computed, because a visual has no alpha mask. Without a visual, or without the lookup
        // function, visualDepth stays 0.
        if (c.visualId && getVisual) {
            if (XVisualInfo* vi = getVisual(display, c.config)) {
                c.visualDepth = vi->depth;
                c.redShift = glxShift(vi->red_mask);
                c.greenShift = glxShift(vi->green_mask);
                c.blueShift = glxShift(vi->blue_mask);
                XFree(vi);
            }
        }
        table->push_back(c);
    }
    // Frees only the array; the configuration handles copied into the table stay valid while the
    // display is open.
    XFree(configs);
    return table;
}

std::atomic<std::uint64_t> g_makeCurrentCalls{0};

} // namespace

const GlxApi* glxApi()
{
    // The outcome is kept even when it is null, so a failed load is not tried again. The static's
    // initialisation also makes concurrent first calls wait for one load.
    static const GlxApi* api = loadGlxApi();
    return api;
}

GlxDisplay glxDisplay()
{
    return w32NativeDisplay();
}

const std::vector<FbConfig>& fbConfigs()
{
    // The table is built once and never changed afterwards, so the pointers that fbConfig hands
    // out stay valid. If there was no display at the first call, it stays empty for the process.
    static const std::vector<FbConfig>* table = loadConfigs();
    return *table;
}

const FbConfig* fbConfig(int pixelFormat)
{
    const auto& table = fbConfigs();
    // Pixel formats count from 1, so 0 must be refused before the subtraction below. With 40
    // configurations, 1 to 40 are valid and 40 is entry 39.
    if (pixelFormat < 1 || static_cast<std::size_t>(pixelFormat) > table.size())
        return nullptr;
    return &table[static_cast<std::size_t>(pixelFormat) - 1];
}

unsigned long defaultVisualId()
{
    auto* display = static_cast<Display*>(glxDisplay());
    // 0 without a display; XIDs of real visuals are not 0.
    return display ? XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display))) : 0;
}

void countGlxMakeCurrent()
{
    // Relaxed order is enough: the counter is only a tally and publishes no other data.
    g_makeCurrentCalls.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t glxMakeCurrentCount()
{
    return g_makeCurrentCalls.load(std::memory_order_relaxed);
}

} // namespace w32::detail
