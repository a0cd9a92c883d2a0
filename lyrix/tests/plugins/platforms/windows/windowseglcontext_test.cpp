// EGL contexts over a fake entry table (no GL): the config request and its reductions, the config
// choice, creation with a refused share or context, the version learned through a pbuffer, entry
// points, surfaces refused with EGL_BAD_ACCESS or a lost context, missing entry points and
// libraries, and the static context's creation.

#include "plugins/platforms/windows/lyr_windowseglcontext.h"
#include "plugins/platforms/windows/lyr_windowseglcontext_p.h"

#include "corelib/kernel/lyr_exception.h"
#include "opengl/lyr_openglcontext.h"
#include "plugins/platforms/windows/lyr_windowsintegration.h"
#include "plugins/platforms/windows/lyr_windowswindow_p.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_platformrenderingarea.h"
#include "viewer/lyr_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using LYR::RenderingAreaFormat;
using LYR::WindowsEGLContext;
using LYR::WindowsEGLStaticContext;
using LYR::detail::EglLibrary;
using LYR::detail::GlesLibrary;

// ---------------------------------------------------------------------------------------------
// The fake EGL: configs with buffer sizes, handles that are addresses inside the fake, and a log
// of the calls that depend on the bound API.

struct FakeConfig {
    // The defaults satisfy what Rgba8(0) asks for, so a default config is found in the first pass.
    // Tests change single sizes from here.
    EGLint red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, samples = 0;
    // Makes FakeGetConfigAttrib refuse EGL_RED_SIZE and leave the caller's variable as it was. The
    // size itself still counts when FakeChooseConfig matches the config.
    bool redQueryFails = false;
};

// EGL entry points are plain functions with no user pointer, so the constructor registers the
// object in g_fake and each Fake function works on it. One fake at a time can be alive: a second
// would take over g_fake, and either destructor clears it. Tests set the refusal switches and read
// back the recorded calls.
struct FakeEgl {
    FakeEgl();
    ~FakeEgl();
    // Not copyable: g_fake and the handles given out are addresses in this very object, and a copy
    // would not be the one the Fake functions see.
    FakeEgl(const FakeEgl&) = delete;
    FakeEgl& operator=(const FakeEgl&) = delete;

    EGLDisplay Display() { return &m_display; }
    // The handle is the address of a vector element, so it holds only until m_configs is assigned
    // or grows. Tests fill the vector before any config is chosen.
    EGLConfig Config(std::size_t i) { return &m_configs[i]; }
    void Log(const std::string& call) { m_log.push_back(call); }
    // Compares whole strings: "createContext" does not count "createContext unbound", so a call
    // made with the wrong API bound is missing from the plain count.
    [[nodiscard]] int Count(const std::string& call) const
    {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), call));
    }

    EglLibrary m_egl;
    GlesLibrary m_gles;
    int m_display = 0;
    std::vector<FakeConfig> m_configs;
    std::vector<std::vector<EGLint>> m_passes; // the request of every count query
    std::vector<std::string> m_log;
    // Starts as no API, so a context call made before eglBindAPI is logged as unbound. The fake
    // does not refuse such calls; the tests check the log.
    EGLenum m_boundApi = 0;

    // What is refused.
    bool m_refuseInitialize = false;
    // Refuses only creations that name a share context; a second try without one still succeeds.
    bool m_refuseShare = false;
    bool m_refuseContext = false;
    bool m_refusePbuffer = false;
    EGLint m_windowSurfaceError = EGL_SUCCESS; // not EGL_SUCCESS: window surfaces refused with it
    EGLint m_makeCurrentError = EGL_SUCCESS;   // not EGL_SUCCESS: window make-current refused
    // The switches stay in force until the test resets them, unlike m_error, which is cleared by
    // being read.
    EGLint m_swapError = EGL_SUCCESS;
    const char* m_version = "OpenGL ES 3.1 fake";

    // Made objects and what they were made with.
    int m_objects[16] = {};
    // Counts the handles given out. It wraps through modulo 16, so call 17 returns the same
    // address as call 1.
    int m_nextObject = 0;
    std::vector<EGLConfig> m_contextConfigs;
    std::vector<EGLContext> m_contextShares;
    std::vector<EGLint> m_clientVersions;
    std::vector<EGLContext> m_destroyedContexts;
    std::vector<EGLSurface> m_destroyedSurfaces;
    std::vector<EGLint> m_intervals;
    std::map<std::string, int> m_procs; // names eglGetProcAddress knows

    // The thread's current state.
    EGLDisplay m_currentDisplay = EGL_NO_DISPLAY;
    EGLSurface m_currentDraw = EGL_NO_SURFACE;
    EGLSurface m_currentRead = EGL_NO_SURFACE;
    EGLContext m_currentContext = EGL_NO_CONTEXT;
    // The pending error. A refusing function sets it, and FakeGetError returns it once and puts
    // EGL_SUCCESS back; a successful call does not reset it.
    EGLint m_error = EGL_SUCCESS;
    // The last pbuffer made. It keeps its value after the surface is destroyed, so tests can
    // compare it with m_destroyedSurfaces.
    EGLSurface m_pbuffer = EGL_NO_SURFACE;
};

// The fake that the entry points work on. It is null while no FakeEgl is alive, and each Fake
// function that uses it dereferences it unchecked, so no entry may be called then.
FakeEgl* g_fake = nullptr;

// Contexts, window surfaces and pbuffers draw their handles from the same array, so within 16
// calls no two objects of whatever kind compare equal.
void* FakeObject()
{
    return &g_fake->m_objects[g_fake->m_nextObject++ % 16];
}

// Logged because tests count how often the error is fetched, not only what is done with it.
EGLint FakeGetError()
{
    g_fake->Log("getError");
    const EGLint error = g_fake->m_error;
    g_fake->m_error = EGL_SUCCESS;
    return error;
}
// A null native display gets no EGL display, so creation over this fake succeeds only if a real
// device context is handed in.
EGLDisplay FakeGetDisplay(EGLNativeDisplayType display)
{
    return display ? g_fake->Display() : EGL_NO_DISPLAY;
}
// On refusal the version outputs stay unwritten and the error is left for eglGetError to fetch.
EGLBoolean FakeInitialize(EGLDisplay, EGLint* major, EGLint* minor)
{
    g_fake->Log("initialize");
    if (g_fake->m_refuseInitialize) {
        g_fake->m_error = EGL_NOT_INITIALIZED;
        return EGL_FALSE;
    }
    *major = 1;
    *minor = 5;
    return EGL_TRUE;
}
EGLBoolean FakeTerminate(EGLDisplay)
{
    g_fake->Log("terminate");
    return EGL_TRUE;
}

// Shared by the matching and by the attribute query, so both see the same config. The number of
// sample buffers is derived: 4 samples give 1, 0 samples give 0.
EGLint FakeValueOf(const FakeConfig& c, EGLint key)
{
    switch (key) {
    case EGL_RED_SIZE:
        return c.red;
    case EGL_GREEN_SIZE:
        return c.green;
    case EGL_BLUE_SIZE:
        return c.blue;
    case EGL_ALPHA_SIZE:
        return c.alpha;
    case EGL_DEPTH_SIZE:
        return c.depth;
    case EGL_STENCIL_SIZE:
        return c.stencil;
    case EGL_SAMPLES:
        return c.samples;
    case EGL_SAMPLE_BUFFERS:
        return c.samples > 0 ? 1 : 0;
    default:
        return -1; // not a size: not compared
    }
}

// Every size asked is a minimum, as EGL's.
EGLBoolean FakeChooseConfig(EGLDisplay, const EGLint* attributes, EGLConfig* configs, EGLint size, EGLint* count)
{
    // Copies the pairs without the closing EGL_NONE. A recorded pass therefore ends in its last
    // real pair, which the config choice test relies on when it takes the last four values.
    std::vector<EGLint> list;
    for (const EGLint* a = attributes; *a != EGL_NONE; a += 2)
        list.insert(list.end(), {a[0], a[1]});
    // Only the query without an output array is recorded, so a caller that first counts and then
    // fetches leaves one entry per pass, not two.
    if (!configs)
        g_fake->m_passes.push_back(list);
    EGLint n = 0;
    for (std::size_t i = 0; i < g_fake->m_configs.size(); ++i) {
        bool matches = true;
        for (std::size_t k = 0; k < list.size(); k += 2) {
            // With 16 samples asked, a config with 4 fails as 4 < 16; with 4 asked it passes. Ten
            // red bits pass a request for 8, so a match need not be exact. Keys such as
            // EGL_SURFACE_TYPE give -1 and reject nothing.
            const EGLint value = FakeValueOf(g_fake->m_configs[i], list[k]);
            if (value >= 0 && value < list[k + 1])
                matches = false;
        }
        if (!matches)
            continue;
        // Writing stops at the caller's array size while n goes on counting. With 3 matches and
        // room for 1, one handle is written, and the count returned is min(3, 1) = 1.
        if (configs && n < size)
            configs[n] = g_fake->Config(i);
        ++n;
    }
    *count = configs ? std::min(n, size) : n;
    return EGL_TRUE;
}
EGLBoolean FakeGetConfigAttrib(EGLDisplay, EGLConfig config, EGLint attribute, EGLint* value)
{
    if (!config) {
        g_fake->m_error = EGL_BAD_CONFIG;
        return EGL_FALSE;
    }
    const auto& c = *static_cast<const FakeConfig*>(config);
    // Returns before writing to value. The caller keeps whatever its variable held, which is the
    // case the row about the failed query in the config choice test depends on.
    if (attribute == EGL_RED_SIZE && c.redQueryFails) {
        g_fake->m_error = EGL_BAD_ATTRIBUTE;
        return EGL_FALSE;
    }
    *value = FakeValueOf(c, attribute);
    return EGL_TRUE;
}
EGLSurface FakeCreateWindowSurface(EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*)
{
    // Logged ahead of the refusal, so refused attempts are counted too.
    g_fake->Log("createWindowSurface");
    if (g_fake->m_windowSurfaceError != EGL_SUCCESS) {
        g_fake->m_error = g_fake->m_windowSurfaceError;
        return EGL_NO_SURFACE;
    }
    return FakeObject();
}
EGLSurface FakeCreatePbufferSurface(EGLDisplay, EGLConfig config, const EGLint* attributes)
{
    // Reads exactly seven values, three pairs and the terminator, so the caller's list must be at
    // least that long. The comparison also fixes the order of the pairs.
    const std::vector<EGLint> asked(attributes, attributes + 7);
    EXPECT_EQ(asked, (std::vector<EGLint>{EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_LARGEST_PBUFFER, EGL_FALSE, EGL_NONE}));
    // A null config is refused as well, so a pbuffer cannot be had from a context that found no
    // config.
    if (g_fake->m_refusePbuffer || !config) {
        g_fake->m_error = EGL_BAD_MATCH;
        return EGL_NO_SURFACE;
    }
    // Remembered because FakeMakeCurrent and FakeGetString treat this surface differently from a
    // window's.
    g_fake->m_pbuffer = FakeObject();
    return g_fake->m_pbuffer;
}
EGLBoolean FakeDestroySurface(EGLDisplay, EGLSurface surface)
{
    // Only recorded: nothing is freed, and a destroyed surface that is current stays current.
    g_fake->m_destroyedSurfaces.push_back(surface);
    return EGL_TRUE;
}
EGLBoolean FakeBindApi(EGLenum api)
{
    g_fake->m_boundApi = api;
    return EGL_TRUE;
}
EGLBoolean FakeSwapInterval(EGLDisplay, EGLint interval)
{
    g_fake->m_intervals.push_back(interval);
    return EGL_TRUE;
}
EGLContext FakeCreateContext(EGLDisplay, EGLConfig config, EGLContext share, const EGLint* attributes)
{
    // Which API is bound decides what eglCreateContext makes, so the log tells a creation under
    // OpenGL ES from one under another API.
    g_fake->Log(g_fake->m_boundApi == EGL_OPENGL_ES_API ? "createContext" : "createContext unbound");
    // Config, share and version are recorded before any refusal, so m_contextShares holds one
    // entry per attempt. A refused share followed by an unshared try leaves two.
    g_fake->m_contextConfigs.push_back(config);
    g_fake->m_contextShares.push_back(share);
    EXPECT_EQ(attributes[0], EGL_CONTEXT_CLIENT_VERSION);
    EXPECT_EQ(attributes[2], EGL_NONE);
    g_fake->m_clientVersions.push_back(attributes[1]);
    // m_refuseContext refuses each creation, m_refuseShare only those with a share. The error
    // tells them apart by the share given: EGL_BAD_CONTEXT with one, EGL_BAD_CONFIG without.
    if (g_fake->m_refuseContext || (share != EGL_NO_CONTEXT && g_fake->m_refuseShare)) {
        g_fake->m_error = share != EGL_NO_CONTEXT ? EGL_BAD_CONTEXT : EGL_BAD_CONFIG;
        return EGL_NO_CONTEXT;
    }
    return FakeObject();
}
EGLBoolean FakeDestroyContext(EGLDisplay, EGLContext context)
{
    g_fake->m_destroyedContexts.push_back(context);
    return EGL_TRUE;
}
EGLBoolean FakeMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    g_fake->Log(g_fake->m_boundApi == EGL_OPENGL_ES_API ? "makeCurrent" : "makeCurrent unbound");
    // The error applies to window surfaces alone. The pbuffer used to learn the version and a
    // release without a surface still go through, so a test can make window binding fail on a
    // working context. A refusal leaves the current state as it was.
    if (draw != EGL_NO_SURFACE && draw != g_fake->m_pbuffer && g_fake->m_makeCurrentError != EGL_SUCCESS) {
        g_fake->m_error = g_fake->m_makeCurrentError;
        return EGL_FALSE;
    }
    // Releasing also clears the display, as EGL reports no current display when no context is
    // current.
    const bool release = context == EGL_NO_CONTEXT;
    g_fake->m_currentDisplay = release ? EGL_NO_DISPLAY : display;
    g_fake->m_currentDraw = draw;
    g_fake->m_currentRead = read;
    g_fake->m_currentContext = context;
    return EGL_TRUE;
}
EGLContext FakeGetCurrentContext()
{
    return g_fake->m_currentContext;
}
EGLSurface FakeGetCurrentSurface(EGLint which)
{
    return which == EGL_DRAW ? g_fake->m_currentDraw : g_fake->m_currentRead;
}
EGLDisplay FakeGetCurrentDisplay()
{
    return g_fake->m_currentDisplay;
}
EGLBoolean FakeSwapBuffers(EGLDisplay, EGLSurface)
{
    g_fake->Log("swapBuffers");
    // The error is set again on each swap while the switch is on, so repeated swaps fail alike.
    if (g_fake->m_swapError != EGL_SUCCESS) {
        g_fake->m_error = g_fake->m_swapError;
        return EGL_FALSE;
    }
    return EGL_TRUE;
}
// These three differ only by address, which is what tests compare. FakeEntry fills table slots
// that must not be null; the other two show which name a lookup was resolved by.
void FakeEntry() {}
void FakeAngleEntry() {}
void FakePlainEntry() {}
__eglMustCastToProperFunctionPointerType FakeGetProcAddress(const char* name)
{
    g_fake->Log(g_fake->m_boundApi == EGL_OPENGL_ES_API ? "getProcAddress" : "getProcAddress unbound");
    const auto found = g_fake->m_procs.find(name);
    if (found == g_fake->m_procs.end())
        return nullptr;
    // A value of 1 in m_procs selects the ANGLE entry, any other the plain one. A name missing
    // from the map has already returned null above.
    return found->second == 1 ? &FakeAngleEntry : &FakePlainEntry;
}
const unsigned char* FakeGetString(unsigned name)
{
    EXPECT_EQ(name, 0x1F02u); // GL_VERSION
    // Only with the pbuffer current, as a real library answers.
    if (g_fake->m_currentDraw != g_fake->m_pbuffer || g_fake->m_currentContext == EGL_NO_CONTEXT)
        return nullptr;
    // The caller has to take the numbers out of the text: "OpenGL ES 3.1 fake" is expected to
    // become version (3, 1).
    return reinterpret_cast<const unsigned char*>(g_fake->m_version);
}

// Registers the object first, then fills both tables with the functions above. No library is
// loaded, so m_module is not assigned; neither is m_eglGetPlatformDisplay.
FakeEgl::FakeEgl()
{
    g_fake = this;
    m_egl.m_eglGetError = &FakeGetError;
    m_egl.m_eglGetDisplay = &FakeGetDisplay;
    m_egl.m_eglInitialize = &FakeInitialize;
    m_egl.m_eglTerminate = &FakeTerminate;
    m_egl.m_eglChooseConfig = &FakeChooseConfig;
    m_egl.m_eglGetConfigAttrib = &FakeGetConfigAttrib;
    m_egl.m_eglCreateWindowSurface = &FakeCreateWindowSurface;
    m_egl.m_eglCreatePbufferSurface = &FakeCreatePbufferSurface;
    m_egl.m_eglDestroySurface = &FakeDestroySurface;
    m_egl.m_eglBindAPI = &FakeBindApi;
    m_egl.m_eglSwapInterval = &FakeSwapInterval;
    m_egl.m_eglCreateContext = &FakeCreateContext;
    m_egl.m_eglDestroyContext = &FakeDestroyContext;
    m_egl.m_eglMakeCurrent = &FakeMakeCurrent;
    m_egl.m_eglGetCurrentContext = &FakeGetCurrentContext;
    m_egl.m_eglGetCurrentSurface = &FakeGetCurrentSurface;
    m_egl.m_eglGetCurrentDisplay = &FakeGetCurrentDisplay;
    m_egl.m_eglSwapBuffers = &FakeSwapBuffers;
    m_egl.m_eglGetProcAddress = &FakeGetProcAddress;
    m_gles.m_glGetString = &FakeGetString;
    m_gles.m_glBindTexture = &FakeEntry;
    m_gles.m_glCreateShader = &FakeEntry;
    m_gles.m_glClearDepthf = &FakeEntry;
    // One default config lets contexts be made without further setup, and their config is then
    // Config(0). Tests of the choice itself replace the whole vector.
    m_configs.push_back(FakeConfig{});
}

// Objects that call EGL in their destructor must be gone by now. Tests get this by declaring the
// fake ahead of the static context and the contexts, which are then destroyed first.
FakeEgl::~FakeEgl()
{
    g_fake = nullptr;
}

RenderingAreaFormat Rgba8(int samples, int depth = 24, int stencil = 8, int alpha = 8)
{
    RenderingAreaFormat format;
    format.SetRedBufferSize(8);
    format.SetGreenBufferSize(8);
    format.SetBlueBufferSize(8);
    format.SetAlphaBufferSize(alpha);
    format.SetDepthBufferSize(depth);
    format.SetStencilBufferSize(stencil);
    format.SetSamples(samples);
    return format;
}

// A request as "s4 b1 a8 st8 d24": samples, sample buffers, alpha, stencil, depth (those present).
std::string Summary(const std::vector<EGLint>& list)
{
    // The text follows the order of this table, not of the list, so it shows which values a pass
    // asked for but not in what order.
    const std::pair<EGLint, const char*> keys[] = {{EGL_SAMPLES, "s"},
                                                   {EGL_SAMPLE_BUFFERS, "b"},
                                                   {EGL_ALPHA_SIZE, "a"},
                                                   {EGL_STENCIL_SIZE, "st"},
                                                   {EGL_DEPTH_SIZE, "d"}};
    std::string text;
    // Stops at EGL_NONE or at the end of the list, since recorded passes carry no terminator. A
    // key that occurs twice would be printed twice.
    for (const auto& [key, name] : keys)
        for (std::size_t i = 0; i + 1 < list.size() && list[i] != EGL_NONE; i += 2)
            if (list[i] == key)
                text += (text.empty() ? "" : " ") + std::string(name) + std::to_string(list[i + 1]);
    // Empty when none of the five keys is left, which is how the last pass of a fully reduced
    // request appears in the expected lists.
    return text;
}

// ---------------------------------------------------------------------------------------------
// The request and its reductions

TEST(EglConfigRequestTest, SizesInOrderWithNegativesAsZeroAndSampleBuffersFromSamples)
{
    RenderingAreaFormat format; // every size -1
    format.SetRedBufferSize(5);
    format.SetBlueBufferSize(5);
    format.SetGreenBufferSize(6);
    // Blue was set before green, yet the list comes out in a fixed order. The sizes left at -1 are
    // asked as 0, which as a minimum accepts whatever a config has.
    EXPECT_EQ(LYR::detail::ConfigAttributesFromFormat(format),
              (std::vector<EGLint>{EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_ALPHA_SIZE, 0,
                                   EGL_DEPTH_SIZE, 0, EGL_STENCIL_SIZE, 0, EGL_SAMPLES, 0, EGL_SAMPLE_BUFFERS, 0}));
    const std::vector<EGLint> sampled = LYR::detail::ConfigAttributesFromFormat(Rgba8(4));
    EXPECT_EQ(Summary(sampled), "s4 b1 a8 st8 d24");
}

TEST(EglConfigRequestTest, EachCallMakesOneReductionInOrder)
{
    struct Row {
        const char* name;
        std::vector<EGLint> before;
        bool reduced;
        std::vector<EGLint> after;
    };
    // Together the rows fix the priority: buffer size 16, samples, sample buffers, alpha, stencil,
    // depth, binding to RGB. One call applies the first rule that fits and returns true; false
    // means nothing is left to give up. For samples, 64 becomes 16 rather than 32, 16 becomes 8,
    // and 1 or 0 removes the pair.
    const Row rows[] = {
        {"swap behaviour goes on the way to the next rule",
         {EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED, EGL_SAMPLES, 4, EGL_NONE},
         true,
         {EGL_SAMPLES, 2, EGL_NONE}},
        {"swap behaviour alone is no reduction",
         {EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED, EGL_NONE},
         false,
         {EGL_NONE}},
        {"buffer size 16 before samples",
         {EGL_SAMPLES, 4, EGL_BUFFER_SIZE, 16, EGL_NONE},
         true,
         {EGL_SAMPLES, 4, EGL_NONE}},
        {"buffer size 24 stays",
         {EGL_BUFFER_SIZE, 24, EGL_SAMPLES, 4, EGL_NONE},
         true,
         {EGL_BUFFER_SIZE, 24, EGL_SAMPLES, 2, EGL_NONE}},
        {"samples halve",
         {EGL_SAMPLES, 16, EGL_SAMPLE_BUFFERS, 1, EGL_NONE},
         true,
         {EGL_SAMPLES, 8, EGL_SAMPLE_BUFFERS, 1, EGL_NONE}},
        {"samples halve to at most 16", {EGL_SAMPLES, 64, EGL_NONE}, true, {EGL_SAMPLES, 16, EGL_NONE}},
        {"one sample is dropped",
         {EGL_SAMPLES, 1, EGL_SAMPLE_BUFFERS, 1, EGL_NONE},
         true,
         {EGL_SAMPLE_BUFFERS, 1, EGL_NONE}},
        {"no samples are dropped",
         {EGL_SAMPLES, 0, EGL_ALPHA_SIZE, 8, EGL_NONE},
         true,
         {EGL_ALPHA_SIZE, 8, EGL_NONE}},
        {"sample buffers before alpha",
         {EGL_ALPHA_SIZE, 8, EGL_SAMPLE_BUFFERS, 1, EGL_NONE},
         true,
         {EGL_ALPHA_SIZE, 8, EGL_NONE}},
        {"alpha makes binding to RGBA binding to RGB",
         {EGL_BIND_TO_TEXTURE_RGBA, EGL_TRUE, EGL_ALPHA_SIZE, 8, EGL_STENCIL_SIZE, 8, EGL_NONE},
         true,
         {EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE, EGL_STENCIL_SIZE, 8, EGL_NONE}},
        {"stencil to 1",
         {EGL_STENCIL_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE},
         true,
         {EGL_STENCIL_SIZE, 1, EGL_DEPTH_SIZE, 24, EGL_NONE}},
        {"stencil 1 is dropped",
         {EGL_STENCIL_SIZE, 1, EGL_DEPTH_SIZE, 24, EGL_NONE},
         true,
         {EGL_DEPTH_SIZE, 24, EGL_NONE}},
        {"depth to 1",
         {EGL_DEPTH_SIZE, 24, EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE, EGL_NONE},
         true,
         {EGL_DEPTH_SIZE, 1, EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE, EGL_NONE}},
        {"depth 0 is dropped", {EGL_DEPTH_SIZE, 0, EGL_NONE}, true, {EGL_NONE}},
        {"binding to RGB last",
         {EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE, EGL_RED_SIZE, 8, EGL_NONE},
         true,
         {EGL_RED_SIZE, 8, EGL_NONE}},
        {"colour and the surface kind are never reduced",
         {EGL_RED_SIZE, 8, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE},
         false,
         {EGL_RED_SIZE, 8, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_NONE}},
    };
    for (const Row& row : rows) {
        // A copy, because the reduction edits the list in place and the row is needed unchanged
        // for the comparison.
        std::vector<EGLint> list = row.before;
        EXPECT_EQ(LYR::detail::ReduceConfigAttributes(&list), row.reduced) << row.name;
        EXPECT_EQ(list, row.after) << row.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The config choice

TEST(EglConfigChoiceTest, PassesAndTheConfigChosen)
{
    FakeConfig rgba8;
    FakeConfig fourSamples;
    fourSamples.samples = 4;
    FakeConfig tenBits;
    // More colour bits than the 8 asked: it passes the minimum match but is not an exact fit, so
    // it can only be taken as the fallback.
    tenBits.red = tenBits.green = tenBits.blue = 10;
    tenBits.alpha = 2;
    FakeConfig alpha16;
    alpha16.alpha = 16;
    FakeConfig redUnreadable;
    redUnreadable.redQueryFails = true;

    struct Row {
        const char* name;
        std::vector<FakeConfig> configs;
        RenderingAreaFormat format;
        std::vector<std::string> passes;
        int chosen; // index into the configs, -1 for none
    };
    // In the first row the config with 0 samples fails all three passes and the one with 4 matches
    // the third, giving index 1. In the tenBits row the config matches at once but 10 is not 8, so
    // reduction runs on to the empty request before the fallback applies. In the last row alpha 16
    // rules out the first config, and its red 8 then serves the second.
    const Row rows[] = {
        {"16 samples where 4 are offered: 16, 8, 4",
         {rgba8, fourSamples},
         Rgba8(16),
         {"s16 b1 a8 st8 d24", "s8 b1 a8 st8 d24", "s4 b1 a8 st8 d24"},
         1},
        {"4 samples where nothing matches: every reduction, then no fallback",
         {},
         Rgba8(4),
         {"s4 b1 a8 st8 d24", "s2 b1 a8 st8 d24", "s1 b1 a8 st8 d24", "b1 a8 st8 d24", "a8 st8 d24", "st8 d24",
          "st1 d24", "d24", "d1", ""},
         -1},
        {"the fallback is the first config of the first pass that found any",
         {tenBits},
         Rgba8(0, 24, 8, 0),
         {"s0 b0 a0 st8 d24", "b0 a0 st8 d24", "a0 st8 d24", "st8 d24", "st1 d24", "d24", "d1", ""},
         0},
        {"alpha 0 is not compared", {rgba8}, Rgba8(0, 24, 8, 0), {"s0 b0 a0 st8 d24"}, 0},
        // Read values start at 0 once per pass: the red size read for the first config stands in
        // for the second one's unreadable red size.
        {"a failed query keeps the value read for the config before",
         {alpha16, redUnreadable},
         Rgba8(0),
         {"s0 b0 a8 st8 d24"},
         1},
    };
    for (const Row& row : rows) {
        // A new fake for each row, so m_passes holds the queries of that row alone.
        FakeEgl fake;
        fake.m_configs = row.configs;
        const EGLConfig config = LYR::detail::ChooseConfig(fake.m_egl, fake.Display(), row.format);
        std::vector<std::string> passes;
        for (const auto& pass : fake.m_passes) {
            passes.push_back(Summary(pass));
            // Window surfaces and OpenGL ES 2, always at the end.
            const std::vector<EGLint> tail(pass.end() - 4, pass.end());
            EXPECT_EQ(tail, (std::vector<EGLint>{EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                                                 EGL_OPENGL_ES2_BIT}))
                << row.name;
        }
        EXPECT_EQ(passes, row.passes) << row.name;
        // Compares addresses: the expected handle points into fake.m_configs, so the result must
        // be that very element and not merely one with equal sizes.
        EXPECT_EQ(config, row.chosen < 0 ? nullptr : fake.Config(static_cast<std::size_t>(row.chosen))) << row.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Contexts over the fake

TEST(EglContextTest, CreationSharingAndTheVersionLearned)
{
    // Version, profile and option all differ from what the fake's version string leads to, so the
    // checks can tell a format that was learned from one that was kept.
    RenderingAreaFormat requested = Rgba8(0);
    requested.SetVersion(2, 0);
    requested.SetProfile(RenderingAreaFormat::ProfileCompatibility);
    requested.SetOption(RenderingAreaFormat::OptionDebugContext);
    requested.SetSwapInterval(0);

    struct Row {
        const char* name;
        bool share;
        bool refuseShare;
        bool refuseContext;
        bool refusePbuffer;
        bool valid;
        bool sharing;
        // Creation attempts of the context under test, refused ones included: a refused share
        // costs two, the second without a share.
        int creations;
        std::pair<int, int> version;
        bool versionLearned; // profile none and options cleared
    };
    // With m_refuseContext set, the shared attempt and the unshared one both fail, hence two
    // creations and an invalid context. A refused pbuffer is no failure of the context: it stays
    // valid and reports the requested 2.0 with profile and options untouched.
    const Row rows[] = {
        {"unshared", false, false, false, false, true, false, 1, {3, 1}, true},
        {"shared", true, false, false, false, true, true, 1, {3, 1}, true},
        {"a refused share: made again unshared", true, true, false, false, true, false, 2, {3, 1}, true},
        {"a refused context is invalid", true, false, true, false, false, false, 2, {2, 0}, false},
        {"a refused pbuffer keeps the requested version", false, false, false, true, true, false, 1, {2, 0}, false},
    };
    for (const Row& row : rows) {
        FakeEgl fake;
        WindowsEGLStaticContext staticContext(fake.m_egl, fake.m_gles, fake.Display());
        std::unique_ptr<WindowsEGLContext> share;
        if (row.share)
            share = std::make_unique<WindowsEGLContext>(&staticContext, requested, nullptr);
        // Switched on only after the share context exists, or that one would be refused too.
        fake.m_refuseShare = row.refuseShare;
        fake.m_refuseContext = row.refuseContext;
        fake.m_refusePbuffer = row.refusePbuffer;
        // Drops what making the share recorded. m_clientVersions and m_contextConfigs are not
        // cleared, which is why the checks below look at their last entry.
        fake.m_contextShares.clear();
        fake.m_destroyedSurfaces.clear();
        fake.m_log.clear();
        // Something else is current on the thread; it is current again afterwards.
        int otherContext = 0;
        // Addresses of locals serve as foreign handles: they cannot be equal to one the fake gave
        // out.
        int otherSurface = 0;
        fake.m_currentDisplay = fake.Display();
        fake.m_currentContext = &otherContext;
        fake.m_currentDraw = fake.m_currentRead = &otherSurface;
        // Another API is bound on purpose, so the constructor passes only if it binds OpenGL ES
        // itself before creating.
        fake.m_boundApi = EGL_OPENGL_API;

        WindowsEGLContext context(&staticContext, requested, share.get());
        EXPECT_EQ(context.IsValid(), row.valid) << row.name;
        EXPECT_EQ(context.IsSharing(), row.sharing) << row.name;
        ASSERT_EQ(static_cast<int>(fake.m_contextShares.size()), row.creations) << row.name;
        if (row.share) {
            // The first attempt must really name the share's context; the last of two must name
            // none.
            EXPECT_EQ(fake.m_contextShares.front(), share->GetNativeContext()) << row.name;
        }
        if (row.creations == 2) {
            EXPECT_EQ(fake.m_contextShares.back(), EGL_NO_CONTEXT) << row.name;
        }
        EXPECT_EQ(fake.Count("createContext unbound"), 0) << row.name;
        EXPECT_EQ(fake.m_clientVersions.back(), 2) << row.name;
        EXPECT_EQ(fake.m_contextConfigs.back(), fake.Config(0)) << row.name;
        // Once after reading the config; once more after a refused creation.
        EXPECT_EQ(fake.Count("getError"), row.valid ? 1 : 2) << row.name;

        const RenderingAreaFormat format = context.GetFormat();
        EXPECT_EQ(format.GetRenderableType(), RenderingAreaFormat::RenderableOpenGLES) << row.name;
        EXPECT_EQ(format.GetVersion(), row.version) << row.name;
        EXPECT_EQ(format.GetProfile(),
                  row.versionLearned ? RenderingAreaFormat::ProfileNone : RenderingAreaFormat::ProfileCompatibility)
            << row.name;
        EXPECT_EQ(format.GetOptions(), row.versionLearned ? 0 : RenderingAreaFormat::OptionDebugContext)
            << row.name;
        EXPECT_EQ(format.GetAlphaBufferSize(), 8) << row.name;
        EXPECT_EQ(format.GetDepthBufferSize(), 24) << row.name;
        EXPECT_EQ(format.GetSamples(), 0) << row.name;
        EXPECT_EQ(format.GetSwapInterval(), 0) << row.name;

        // Learning the version makes the pbuffer current for a moment. Context and both surfaces
        // must be put back, or creating a context would disturb whatever the thread was drawing
        // with.
        EXPECT_EQ(fake.m_currentContext, &otherContext) << row.name;
        EXPECT_EQ(fake.m_currentDraw, &otherSurface) << row.name;
        EXPECT_EQ(fake.m_currentRead, &otherSurface) << row.name;
        // Exactly one surface is destroyed, the temporary pbuffer. Rows that made none are left
        // out.
        if (!row.refusePbuffer && row.valid) {
            EXPECT_EQ(fake.m_destroyedSurfaces, std::vector<EGLSurface>{fake.m_pbuffer}) << row.name;
        }
        EXPECT_EQ(context.GetNativeDisplay(), fake.Display()) << row.name;
        EXPECT_EQ(context.GetNativeConfig(), fake.Config(0)) << row.name;
    }
}

TEST(EglContextTest, NothingCurrentBeforeLeavesNothingCurrentAfter)
{
    FakeEgl fake;
    WindowsEGLStaticContext staticContext(fake.m_egl, fake.m_gles, fake.Display());
    WindowsEGLContext context(&staticContext, Rgba8(0), nullptr);
    ASSERT_TRUE(context.IsValid());
    // The version shows that the pbuffer was current during construction, so the empty state
    // checked next is the result of a release and not of a step left out.
    EXPECT_EQ(context.GetFormat().GetVersion(), std::make_pair(3, 1));
    EXPECT_EQ(fake.m_currentContext, EGL_NO_CONTEXT);
    EXPECT_EQ(fake.m_currentDraw, EGL_NO_SURFACE);
}

TEST(EglContextTest, AngleNamesOnlyBelowOpenGLES3)
{
    struct Row {
        const char* name;
        const char* version; // what GL_VERSION reports
        std::string entry;
        std::map<std::string, int> known; // 1: the ANGLE entry, 2: the plain one
        void (*expected)();
    };
    // Both spellings are known here, so the version alone decides which entry comes back.
    const std::map<std::string, int> both = {{"glBlitFramebufferANGLE", 1},
                                             {"glBlitFramebuffer", 2},
                                             {"glRenderbufferStorageMultisampleANGLE", 1},
                                             {"glRenderbufferStorageMultisample", 2}};
    const Row rows[] = {
        {"ES 2 blit: the ANGLE form", "OpenGL ES 2.0 fake", "glBlitFramebuffer", both, &FakeAngleEntry},
        {"ES 2 multisample storage: the ANGLE form", "OpenGL ES 2.0 fake", "glRenderbufferStorageMultisample", both,
         &FakeAngleEntry},
        {"ES 2 without the ANGLE form: the plain one",
         "OpenGL ES 2.0 fake",
         "glBlitFramebuffer",
         {{"glBlitFramebuffer", 2}},
         &FakePlainEntry},
        {"ES 3: the plain one", "OpenGL ES 3.0 fake", "glBlitFramebuffer", both, &FakePlainEntry},
        {"ES 2, another name: no ANGLE form",
         "OpenGL ES 2.0 fake",
         "glClear",
         {{"glClearANGLE", 1}, {"glClear", 2}},
         &FakePlainEntry},
        {"unknown, no ES library module: null", "OpenGL ES 2.0 fake", "glNoSuchCommand", both, nullptr},
    };
    for (const Row& row : rows) {
        FakeEgl fake;
        // Set before the context is made, since the constructor reads the version and the later
        // lookup depends on it.
        fake.m_version = row.version;
        fake.m_procs = row.known;
        WindowsEGLStaticContext staticContext(fake.m_egl, fake.m_gles, fake.Display());
        WindowsEGLContext context(&staticContext, Rgba8(0), nullptr);
        // Bound again to another API after construction, so GetProcAddress has to bind OpenGL ES
        // for itself each time and cannot rely on the constructor's call.
        fake.m_boundApi = EGL_OPENGL_API;
        EXPECT_EQ(context.GetProcAddress(row.entry), row.expected) << row.name;
        EXPECT_EQ(fake.Count("getProcAddress unbound"), 0) << row.name;
    }
}

TEST(EglContextTest, WithoutAStaticContextOrEntryPointsNothingIsMadeAndNothingCrashes)
{
    // No static context at all.
    WindowsEGLContext none(nullptr, Rgba8(4), nullptr);
    // Without a static context there is no entry table to call, so each call below has to return
    // early on its own.
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetProcAddress("glClear"), nullptr);
    none.DoneCurrent();
    none.SwapBuffers(nullptr);
    EXPECT_FALSE(none.MakeCurrent(nullptr));

    // A table with the required entry points only.
    FakeEgl fake;
    // Only these four pointers are set, and HasRequired() accepts that. The others may therefore
    // be null in a usable table, and code that calls one has to check it first.
    EglLibrary required;
    required.m_eglGetError = fake.m_egl.m_eglGetError;
    required.m_eglGetDisplay = fake.m_egl.m_eglGetDisplay;
    required.m_eglInitialize = fake.m_egl.m_eglInitialize;
    required.m_eglGetProcAddress = fake.m_egl.m_eglGetProcAddress;
    ASSERT_TRUE(required.HasRequired());
    {
        WindowsEGLStaticContext staticContext(required, fake.m_gles, fake.Display());
        WindowsEGLContext context(&staticContext, Rgba8(4), nullptr);
        EXPECT_FALSE(context.IsValid());
        EXPECT_EQ(context.GetNativeConfig(), nullptr);
        // Four samples were requested, but no config could be chosen, so the format reports none.
        EXPECT_EQ(context.GetFormat().GetSamples(), 0);
        EXPECT_EQ(context.GetProcAddress("glClear"), nullptr);
        context.DoneCurrent();
        // Starts at -1 so that the 0 expected below proves the call wrote to it even though no
        // surface could be made.
        int error = -1;
        EXPECT_EQ(staticContext.CreateWindowSurface(nullptr, nullptr, &error), nullptr);
        EXPECT_EQ(error, 0);
        staticContext.DestroyWindowSurface(&error);
    }
    // The inner scope has destroyed the static context by now. Its table has no eglTerminate, so
    // the destructor had nothing to call.
    EXPECT_EQ(fake.Count("terminate"), 0);
}

// ---------------------------------------------------------------------------------------------
// Surfaces of native windows, through the integration's static context made over the fake

class EglWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The override and the attribute have to be in place before the application is made,
        // because its integration chooses and creates the static context from them. The override
        // holds pointers into m_fake, not copies.
        m_previous = LYR::detail::lyr_SetEglLibraryOverride({&m_fake.m_egl, &m_fake.m_gles});
        LYR::BaseApplication::SetAttribute(LYR::AA_UseOpenGLES);
        m_application = std::make_unique<LYR::Application>();
        m_window = std::make_unique<LYR::Window>();
        m_window->SetRenderingAreaType(LYR::RenderingArea::OpenGLArea);
        m_window->SetGeometry(10, 10, 64, 48);
        m_window->Create();
        // Null if the integration made another kind of static context; each test checks this first
        // and skips.
        m_staticContext = dynamic_cast<WindowsEGLStaticContext*>(LYR::WindowsIntegration::GetStaticOpenGLContext());
    }
    void TearDown() override
    {
        // The window goes before the application, and both before the override is restored, so
        // that surfaces and static context are still released through the table they were made
        // with.
        m_window.reset();
        m_application.reset();
        LYR::BaseApplication::SetAttribute(LYR::AA_UseOpenGLES, false);
        LYR::detail::lyr_SetEglLibraryOverride(m_previous);
    }
    LYR::PlatformRenderingArea* Surface() const { return m_window->GetRenderingAreaHandle(); }

    // Declared first and so destroyed last, after the members that may still call into it.
    FakeEgl m_fake;
    LYR::detail::EglLibraryOverride m_previous;
    std::unique_ptr<LYR::Application> m_application;
    std::unique_ptr<LYR::Window> m_window;
    // Borrowed from the integration and valid while m_application lives; not deleted here.
    WindowsEGLStaticContext* m_staticContext = nullptr;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and must
// leave the test body itself.
#define LYR_NEEDS_EGL_STATIC_CONTEXT()                                                                             \
    if (!m_staticContext) {                                                                                        \
        GTEST_SKIP() << "the integration makes no EGL static context for an OpenGL ES request";                    \
    }

TEST_F(EglWindowTest, MakeCurrentOnceThenNoCallAndTheSwapInterval)
{
    LYR_NEEDS_EGL_STATIC_CONTEXT();
    EXPECT_EQ(m_staticContext->GetDisplay(), m_fake.Display());
    EXPECT_EQ(m_staticContext->GetModuleType(), 1);
    WindowsEGLContext context(m_staticContext, Rgba8(0), nullptr);
    ASSERT_TRUE(context.IsValid());
    // Construction has already made the pbuffer current, so the log is emptied for the counts
    // below to start at zero.
    m_fake.m_log.clear();
    m_fake.m_boundApi = EGL_OPENGL_API;
    ASSERT_TRUE(context.MakeCurrent(Surface()));
    EXPECT_EQ(m_fake.Count("makeCurrent"), 1);
    EXPECT_EQ(m_fake.Count("createWindowSurface"), 1);
    EXPECT_EQ(m_fake.m_currentContext, context.GetNativeContext());
    // The value comes from the window's format, not from the context's request, and is set once
    // the window is current.
    EXPECT_EQ(m_fake.m_intervals, std::vector<EGLint>{m_window->GetFormat().GetSwapInterval()});
    ASSERT_TRUE(context.MakeCurrent(Surface()));
    EXPECT_EQ(m_fake.Count("makeCurrent"), 1) << "already current: no call";
    EXPECT_EQ(m_fake.Count("createWindowSurface"), 1) << "the window keeps its surface";
    context.SwapBuffers(Surface());
    EXPECT_EQ(m_fake.Count("swapBuffers"), 1);
    context.DoneCurrent();
    EXPECT_EQ(m_fake.m_currentContext, EGL_NO_CONTEXT);
    ASSERT_TRUE(context.MakeCurrent(Surface()));
    // Three calls: the first binding, the release by DoneCurrent, and this new binding. The
    // repeated MakeCurrent in between added none.
    EXPECT_EQ(m_fake.Count("makeCurrent"), 3);
    EXPECT_EQ(m_fake.Count("makeCurrent unbound"), 0);
    EXPECT_EQ(m_fake.m_intervals.size(), 1u) << "the interval is set again only when it changes";
}

TEST_F(EglWindowTest, RefusedSurfacesAndLostContexts)
{
    LYR_NEEDS_EGL_STATIC_CONTEXT();
    struct Row {
        const char* name;
        EGLint surfaceError;
        EGLint makeCurrentError;
        bool valid;            // afterwards
        bool surfaceDestroyed; // the window dropped its surface
    };
    // The same error has the same effect whether the surface or the binding was refused, except
    // that only the binding case has a surface to drop. EGL_BAD_ACCESS counts as fatal when the
    // surface is made; the other codes here besides EGL_CONTEXT_LOST leave the context usable.
    const Row rows[] = {
        {"surface refused with EGL_BAD_ACCESS: the context is destroyed", EGL_BAD_ACCESS, EGL_SUCCESS, false,
         false},
        {"surface refused with a lost context", EGL_CONTEXT_LOST, EGL_SUCCESS, false, false},
        {"surface refused otherwise: the context stays", EGL_BAD_NATIVE_WINDOW, EGL_SUCCESS, true, false},
        {"make-current with a lost context: a new surface next time", EGL_SUCCESS, EGL_CONTEXT_LOST, false, true},
        {"make-current refused otherwise", EGL_SUCCESS, EGL_BAD_MATCH, true, false},
    };
    for (const Row& row : rows) {
        WindowsEGLContext context(m_staticContext, Rgba8(0), nullptr);
        ASSERT_TRUE(context.IsValid()) << row.name;
        // Taken now, because the handle is needed for comparison after the context may have
        // destroyed it.
        void* native = context.GetNativeContext();
        // Making the context destroyed its temporary pbuffer, which would otherwise be counted as
        // the window's surface.
        m_fake.m_destroyedContexts.clear();
        m_fake.m_destroyedSurfaces.clear();
        m_fake.m_windowSurfaceError = row.surfaceError;
        m_fake.m_makeCurrentError = row.makeCurrentError;
        EXPECT_FALSE(context.MakeCurrent(Surface())) << row.name;
        EXPECT_EQ(context.IsValid(), row.valid) << row.name;
        EXPECT_EQ(m_fake.m_destroyedContexts,
                  row.valid ? std::vector<EGLContext>{} : std::vector<EGLContext>{native})
            << row.name;
        EXPECT_EQ(m_fake.m_destroyedSurfaces.size(), row.surfaceDestroyed ? 1u : 0u) << row.name;
        if (!row.valid) {
            // For good, and quietly.
            EXPECT_FALSE(context.MakeCurrent(Surface())) << row.name;
            // Neither call may reach for the destroyed context; an invalid one has to accept both
            // without effect.
            context.SwapBuffers(Surface());
            context.DoneCurrent();
        }
        // Window and fake are shared by all rows, so the errors are lifted and the window's
        // surface state is reset before the next row begins.
        m_fake.m_windowSurfaceError = EGL_SUCCESS;
        m_fake.m_makeCurrentError = EGL_SUCCESS;
        Surface()->InvalidateRenderingArea();
    }
}

TEST_F(EglWindowTest, ASurfaceWithoutOpenGLIsAProgrammingError)
{
    LYR_NEEDS_EGL_STATIC_CONTEXT();
    WindowsEGLContext context(m_staticContext, Rgba8(0), nullptr);
    // Changed after the window was created for OpenGL, so a rendering area exists and only its
    // type is wrong.
    m_window->SetRenderingAreaType(static_cast<LYR::RenderingArea::RenderingAreaType>(2));
    // Caught by hand and not with EXPECT_THROW, since the text must name the failed condition:
    // another assertion on the way would not do.
    try {
        (void)context.MakeCurrent(Surface());
        ADD_FAILURE() << "no assertion";
    } catch (const LYR::AssertionViolationException& e) {
        EXPECT_NE(std::string(e.displayText().c_str()).find("surface->GetRenderingArea()->IsSupportsOpenGL()"),
                  std::string::npos)
            << e.displayText().c_str();
    }
    // The check comes before any EGL work, so not even an attempt to make a surface is logged.
    EXPECT_EQ(m_fake.Count("createWindowSurface"), 0);
}

TEST_F(EglWindowTest, ALostContextOnSwapInvalidatesIt)
{
    LYR_NEEDS_EGL_STATIC_CONTEXT();
    WindowsEGLContext context(m_staticContext, Rgba8(0), nullptr);
    ASSERT_TRUE(context.MakeCurrent(Surface()));
    // An ordinary swap failure costs only that frame. The same call with EGL_CONTEXT_LOST below
    // ends the context.
    m_fake.m_swapError = EGL_BAD_SURFACE;
    context.SwapBuffers(Surface());
    EXPECT_TRUE(context.IsValid());
    m_fake.m_swapError = EGL_CONTEXT_LOST;
    context.SwapBuffers(Surface());
    EXPECT_FALSE(context.IsValid());
}

// ---------------------------------------------------------------------------------------------
// The static context and the libraries

TEST(EglStaticContextTest, CreateNeedsTheScreenLibrariesAndAnInitialisedDisplay)
{
    // No integration: no screen device context.
    EXPECT_EQ(WindowsEGLStaticContext::Create(), nullptr);
    // The previous override is kept and restored at the end, because it is process-wide and later
    // tests would otherwise run with this one's tables.
    const auto previous = LYR::detail::lyr_SetEglLibraryOverride({});
    {
        LYR::Application application;
        struct Row {
            const char* name;
            // Breaks one thing in an otherwise complete fake, so a failure to create can be put
            // down to that change alone.
            void (*change)(FakeEgl&);
            bool made;
        };
        const Row rows[] = {
            {"everything there", [](FakeEgl&) {}, true},
            {"display refused",
             [](FakeEgl& f) { f.m_egl.m_eglGetDisplay = [](EGLNativeDisplayType) { return EGL_NO_DISPLAY; }; },
             false},
            {"initialisation refused", [](FakeEgl& f) { f.m_refuseInitialize = true; }, false},
            {"the EGL library without eglInitialize", [](FakeEgl& f) { f.m_egl.m_eglInitialize = nullptr; }, false},
            {"the ES library without glClearDepthf", [](FakeEgl& f) { f.m_gles.m_glClearDepthf = nullptr; }, false},
        };
        for (const Row& row : rows) {
            FakeEgl local;
            LYR::detail::lyr_SetEglLibraryOverride({&local.m_egl, &local.m_gles});
            // Applied after the override was set; this works because the override holds pointers
            // to the tables and Create() runs later.
            row.change(local);
            std::unique_ptr<WindowsEGLStaticContext> made(WindowsEGLStaticContext::Create());
            EXPECT_EQ(made != nullptr, row.made) << row.name;
            if (row.made) {
                EXPECT_EQ(made->GetDisplay(), local.Display()) << row.name;
                // Destroyed here and not at the end of the scope, so that the terminate call it
                // makes can be counted on the next line.
                made.reset();
                EXPECT_EQ(local.Count("terminate"), 1) << row.name;
            }
            // A refused initialisation has its error fetched once, which also leaves no stale
            // error behind for the next EGL call.
            if (local.m_refuseInitialize) {
                EXPECT_EQ(local.Count("getError"), 1) << row.name;
            }
        }
    }
    LYR::detail::lyr_SetEglLibraryOverride(previous);
}

TEST(EglLibraryTest, LoadsTheFirstNameThatLoadsAndNeedsItsEntryPoints)
{
    EglLibrary egl;
    // Uses the default names, so the machine running the test needs real EGL and OpenGL ES
    // libraries.
    ASSERT_TRUE(egl.Init());
    EXPECT_NE(egl.m_module, nullptr);
    // Kept as an array so that one loop checks them all; the index in the message counts from 0 in
    // this order.
    const void* entries[] = {reinterpret_cast<void*>(egl.m_eglGetError),
                             reinterpret_cast<void*>(egl.m_eglGetDisplay),
                             reinterpret_cast<void*>(egl.m_eglInitialize),
                             reinterpret_cast<void*>(egl.m_eglTerminate),
                             reinterpret_cast<void*>(egl.m_eglChooseConfig),
                             reinterpret_cast<void*>(egl.m_eglGetConfigAttrib),
                             reinterpret_cast<void*>(egl.m_eglCreateWindowSurface),
                             reinterpret_cast<void*>(egl.m_eglCreatePbufferSurface),
                             reinterpret_cast<void*>(egl.m_eglDestroySurface),
                             reinterpret_cast<void*>(egl.m_eglBindAPI),
                             reinterpret_cast<void*>(egl.m_eglSwapInterval),
                             reinterpret_cast<void*>(egl.m_eglCreateContext),
                             reinterpret_cast<void*>(egl.m_eglDestroyContext),
                             reinterpret_cast<void*>(egl.m_eglMakeCurrent),
                             reinterpret_cast<void*>(egl.m_eglGetCurrentContext),
                             reinterpret_cast<void*>(egl.m_eglGetCurrentSurface),
                             reinterpret_cast<void*>(egl.m_eglGetCurrentDisplay),
                             reinterpret_cast<void*>(egl.m_eglSwapBuffers),
                             reinterpret_cast<void*>(egl.m_eglGetProcAddress)};
    for (std::size_t i = 0; i < std::size(entries); ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    // Stays null after a successful Init(), so a null here does not make the table incomplete.
    EXPECT_EQ(egl.m_eglGetPlatformDisplay, nullptr);
    GlesLibrary gles;
    ASSERT_TRUE(gles.Init());
    EXPECT_NE(gles.m_glGetString, nullptr);

    struct Row {
        const char* name;
        bool egl; // else the ES library
        const char16_t* first;
        const char16_t* second;
        // Separate from complete: a library can load and still lack the entry points. Then
        // m_module is set although Init() returns false, so a module alone does not prove a usable
        // table.
        bool loaded;
        bool complete;
    };
    // Each library stands in for one without the other's functions: the ES library is loaded as
    // EGL, and EGL as the ES library. A missing first name only moves the search on to the next
    // one.
    const Row rows[] = {
        {"EGL: a missing library", true, u"/nonexistent/libEGL.so.1", nullptr, false, false},
        {"EGL: the next name after a missing one", true, u"/nonexistent/libEGL.so.1", u"libEGLd", true, true},
        {"EGL: a library without EGL", true, u"libGLESv2.so.2", nullptr, true, false},
        {"ES: a missing library", false, u"/nonexistent/libGLESv2.so.2", nullptr, false, false},
        {"ES: a library without OpenGL ES", false, u"libEGL.so.1", nullptr, true, false},
    };
    for (const Row& row : rows) {
        // Generic because the two table types are separate classes that merely share Init() and
        // m_module. A null second name selects the list with a single entry.
        auto check = [&row](auto& table) {
            const bool complete = row.second ? table.Init({row.first, row.second}) : table.Init({row.first});
            EXPECT_EQ(complete, row.complete) << row.name;
            EXPECT_EQ(table.m_module != nullptr, row.loaded) << row.name;
        };
        // New tables for each row, so a module or entry point loaded by an earlier row cannot make
        // a later one pass.
        EglLibrary eglTable;
        GlesLibrary glesTable;
        if (row.egl)
            check(eglTable);
        else
            check(glesTable);
    }
}

} // namespace
