/*
 * Works out which OpenGL implementations may be used on Windows. A request is read from
 * application attributes first and from the environment second. The supported set starts from the
 * default Direct3D 9 adapter, whose description becomes the key of a process-wide cache. On a miss
 * the desktop OpenGL probe runs if asked for, the blacklist yields feature names for the key, and
 * those names clear or add bits before the set is stored. Both probes can be replaced, so a
 * supported-set call copies them under their own lock before using them.
 */
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"

#include "corelib/io/lyr_resource_p.h"
#include "corelib/lyr_global.h"
#include "corelib/plugin/lyr_syslibrary.h"
#include "corelib/thread/lyr_mutex.h"
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer_p.h"
#include "viewer/lyr_base_application.h"

#include <w32/libloader.h>
#include <w32/wgl.h>
#include <w32/winuser.h>

#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

namespace LYR {

namespace {

// The Direct3D 9 calls the probe makes, as the interface's table lays them out.
struct D3dAdapterIdentifier9 {
    // Direct3D fills this struct by address, so the size and order of the fields are fixed: moving
    // or resizing one would shift everything after it.
    char driver[512];
    char description[512];
    char deviceName[32];
    std::int64_t driverVersion;
    DWORD vendorId;
    DWORD deviceId;
    DWORD subSysId;
    DWORD revision;
    unsigned char deviceIdentifier[16];
    DWORD whqlLevel;
};

struct Direct3D9;
struct Direct3D9Table {
    // A function is found by its position in the table, so entries the probe does not call are
    // still declared, as plain pointers; getAdapterIdentifier has to stay the sixth slot.
    void* queryInterface;
    ULONG(WINAPI* addRef)(Direct3D9*);
    ULONG(WINAPI* release)(Direct3D9*);
    void* registerSoftwareDevice;
    void* getAdapterCount;
    long(WINAPI* getAdapterIdentifier)(Direct3D9*, UINT adapter, DWORD flags, D3dAdapterIdentifier9* identifier);
};
struct Direct3D9 {
    // A COM object begins with the pointer to its function table, so this one member is enough to
    // call through, with the object itself as first argument.
    const Direct3D9Table* table;
};
using Direct3DCreate9Proc = Direct3D9*(WINAPI*)(UINT sdkVersion);
constexpr UINT kD3dSdkVersion = 32;

// A missing export comes back as a null pointer of the requested type, so the result has to be
// tested before it is called.
template <typename Proc>
Proc lyr_AnalyzerProc(HMODULE module, const char* name)
{
    // Through void(*)(): the generic function pointer, so no signature is assumed twice.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct GpuInfoLess {
    bool operator()(const GpuInfo& a, const GpuInfo& b) const
    {
        if (a.vendorId != b.vendorId)
            return a.vendorId < b.vendorId;
        if (a.deviceId != b.deviceId)
            return a.deviceId < b.deviceId;
        if (const int c = VersionNumber::Compare(a.driverVersion, b.driverVersion))
            return c < 0;
        if (const int c = a.driverDescription.Compare(b.driverDescription))
            return c < 0;
        return a.glVendor.Compare(b.glVendor) < 0;
    }
};

// Created on first use and never emptied; lookups and insertions are serialised here as well as
// by the integration's static-context lock.
struct RendererCache {
    Mutex lock;
    std::map<GpuInfo, std::uint32_t, GpuInfoLess> sets;
};

// A function-local static is constructed once even if several threads arrive together, so the lock
// inside it exists before anyone can take it.
RendererCache& lyr_RendererCache()
{
    static RendererCache cache;
    return cache;
}

std::mutex& lyr_ProbesLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a bare reference: hold lyr_ProbesLock() for as long as it is used.
detail::OpenGLAnalyzerProbes& lyr_Probes()
{
    static detail::OpenGLAnalyzerProbes probes;
    return probes;
}

// The adapter is detected on every call, hit or miss, because the cache key comes from it.
// withDesktopTest is not part of the key: once a call with false has stored 0x2E for a GPU, a
// later call with true returns 0x2E too, without running the desktop test.
std::uint32_t lyr_SupportedSet(bool withDesktopTest)
{
    // Copied under the lock but called outside it, so a slow probe blocks nobody and one that
    // installs other probes does not deadlock on the non-recursive mutex.
    detail::OpenGLAnalyzerProbes probes;
    {
        std::lock_guard<std::mutex> guard(lyr_ProbesLock());
        probes = lyr_Probes();
    }
    const GpuDescription gpu = probes.detectGpu ? probes.detectGpu() : WindowsOpenGLAnalyzer::DetectGpu();
    // A failed detection gives zero identifiers and empty text, which is a key like any other, so
    // its set is cached as well.
    const GpuInfo key = detail::lyr_GpuInfoFromDescription(gpu);

    RendererCache& cache = lyr_RendererCache();
    {
        // This scope drops the lock before the desktop test and the blacklist lookup, so other
        // threads are not held up by them.
        MutexLocker locker(&cache.lock);
        const auto found = cache.sets.find(key);
        if (found != cache.sets.end())
            return found->second;
    }

    bool desktop = false;
    if (withDesktopTest)
        desktop =
            probes.testDesktopOpenGL ? probes.testDesktopOpenGL() : WindowsOpenGLAnalyzer::TestDesktopOpenGL();
    const auto features = OpenGLDriverBugList::GpuFeatures(key, String(detail::kOpenGLBlacklistResource));
    const std::uint32_t set = detail::lyr_SupportedRendererSet(desktop, features);

    MutexLocker locker(&cache.lock);
    // A concurrent first call for the same GPU may have stored its set already: keep that one.
    return cache.sets.emplace(key, set).first->second;
}

} // namespace

// Switches to hexadecimal for the two identifiers and back to decimal before the driver version,
// so vendor 255 prints as 0xff.
void PrintTo(const GpuDescription& gpu, std::ostream* os)
{
    *os << "{vendor 0x" << std::hex << gpu.vendorId << ", device 0x" << gpu.deviceId << std::dec << ", driver "
        << gpu.driverVersion.ToString().c_str() << ", \"" << gpu.description.c_str() << "\"}";
}

// The first match wins in the order tested: OpenGL ES, desktop, software, and then the
// environment. An unknown value such as "opengl" gives RendererNone, just like an unset variable.
std::uint32_t WindowsOpenGLAnalyzer::RequestedRenderer()
{
    if (BaseApplication::IsCheckAttribute(AA_UseOpenGLES))
        return RendererAngle;
    if (BaseApplication::IsCheckAttribute(AA_UseDesktopOpenGL))
        return RendererDesktopGL;
    if (BaseApplication::IsCheckAttribute(AA_UseSoftwareOpenGL))
        return RendererSoftware;
    if (!lyr_IsEnvVariableIsSet("LYR_OPENGL"))
        return RendererNone;
    const std::string value = lyr_GetEnv("LYR_OPENGL");
    if (value == "angle")
        return RendererAngle;
    if (value == "desktop")
        return RendererDesktopGL;
    if (value == "software")
        return RendererSoftware;
    return RendererNone;
}

std::uint32_t WindowsOpenGLAnalyzer::RequestedAngleBackend()
{
    if (!lyr_IsEnvVariableIsSet("LYR_ANGLE_PLATFORM"))
        return 0;
    const std::string value = lyr_GetEnv("LYR_ANGLE_PLATFORM");
    if (value == "d3d11")
        return RendererAngleD3D11;
    if (value == "d3d9")
        return RendererAngleD3D9;
    if (value == "warp")
        return RendererAngleWarp;
    return 0;
}

std::uint32_t WindowsOpenGLAnalyzer::SupportedRenderers()
{
    return lyr_SupportedSet(true);
}

// The bit for desktop OpenGL can still be in the answer when SupportedRenderers stored the set for
// this GPU earlier.
std::uint32_t WindowsOpenGLAnalyzer::SupportedAngleRenderers()
{
    return lyr_SupportedSet(false);
}

// The description is filled in only after the last step that can fail, so a caller gets either the
// whole adapter record or the default one, never a mixture.
GpuDescription WindowsOpenGLAnalyzer::DetectGpu()
{
    GpuDescription gpu;
    const auto module = static_cast<HMODULE>(SysLibrary::Load(WString(u"d3d9"), true));
    if (!module)
        return gpu;
    const auto create = lyr_AnalyzerProc<Direct3DCreate9Proc>(module, "Direct3DCreate9");
    if (!create)
        return gpu;
    Direct3D9* direct3d = create(kD3dSdkVersion);
    if (!direct3d)
        return gpu;
    D3dAdapterIdentifier9 identifier;
    std::memset(&identifier, 0, sizeof identifier);
    const long result = direct3d->table->getAdapterIdentifier(direct3d, 0, 0, &identifier);
    // Released before the result is tested, so the failing path drops the interface too.
    direct3d->table->release(direct3d);
    if (result < 0)
        return gpu;
    // The version packs four 16-bit parts, highest first: 0x001F000F in the high half and
    // 0x00100001 in the low half give 31.15.16.1.
    const auto version = static_cast<std::uint64_t>(identifier.driverVersion);
    const auto high = static_cast<std::uint32_t>(version >> 32);
    const auto low = static_cast<std::uint32_t>(version);
    gpu.vendorId = identifier.vendorId;
    gpu.deviceId = identifier.deviceId;
    gpu.driverVersion = VersionNumber({static_cast<int>(high >> 16), static_cast<int>(high & 0xFFFF),
                                       static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF)});
    // Forces a terminator, so building the String cannot run past the array when the text fills
    // all 512 bytes.
    identifier.description[sizeof identifier.description - 1] = '\0';
    gpu.description = String(identifier.description);
    return gpu;
}

// Builds the chain that wglGetProcAddress depends on: window class, window, device context, pixel
// format, GL context. Each step runs only if the one before it worked. glCreateShader is the
// function looked up because it entered the core with OpenGL 2.0.
bool WindowsOpenGLAnalyzer::TestDesktopOpenGL()
{
    using CreateContextProc = HGLRC(WINAPI*)(HDC);
    using DeleteContextProc = BOOL(WINAPI*)(HGLRC);
    using MakeCurrentProc = BOOL(WINAPI*)(HDC, HGLRC);
    using GetProcAddressProc = PROC(WINAPI*)(LPCSTR);

    HMODULE module = LoadLibraryA("opengl32.dll");
    if (!module)
        return false;
    const auto createContext = lyr_AnalyzerProc<CreateContextProc>(module, "wglCreateContext");
    const auto deleteContext = lyr_AnalyzerProc<DeleteContextProc>(module, "wglDeleteContext");
    const auto makeCurrent = lyr_AnalyzerProc<MakeCurrentProc>(module, "wglMakeCurrent");
    const auto getProcAddress = lyr_AnalyzerProc<GetProcAddressProc>(module, "wglGetProcAddress");
    // Checked before anything is created, so this return has no window or context to undo.
    if (!createContext || !deleteContext || !makeCurrent || !getProcAddress)
        return false;

    constexpr const char16_t* kClassName = u"lyropengltest";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(1));
    windowClass.lpszClassName = kClassName;

    bool result = false;
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    const bool registered = RegisterClassW(&windowClass) != 0;
    if (registered) {
        window = CreateWindowExW(0, kClassName, u"lyropenglproxytest", 0, 0, 0, 640, 480, nullptr, nullptr,
                                 instance, nullptr);
    }
    if (window)
        dc = GetDC(window);
    if (dc) {
        PIXELFORMATDESCRIPTOR pfd;
        std::memset(&pfd, 0, sizeof pfd);
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;
        pfd.iPixelType = PFD_TYPE_RGBA;
        // Formats are numbered from 1 and 0 means failure. The format has to be set before the
        // context is created, because wglCreateContext takes it from the device context.
        const int format = ChoosePixelFormat(dc, &pfd);
        if (format > 0 && SetPixelFormat(dc, format, &pfd))
            context = createContext(dc);
    }
    // wglGetProcAddress answers only while a context is current on the calling thread.
    if (context && makeCurrent(dc, context))
        result = getProcAddress("glCreateShader") != nullptr;

    // Every path ends here, so a failed step leaves no window, class or context behind.
    makeCurrent(nullptr, nullptr);
    // Undone in reverse order of creation: the device context is released while its window exists,
    // and a class can be unregistered only when no window uses it.
    if (context)
        deleteContext(context);
    if (dc)
        ReleaseDC(window, dc);
    if (window)
        DestroyWindow(window);
    // Also when the window could not be made: a class left behind would fail every later test.
    if (registered)
        UnregisterClassW(kClassName, instance);
    return result;
}

int RegisterOpenGLBlacklistResource()
{
    // A bundle already registered is kept as it is.
    (void)detail::lyr_RegisterResourcesBlacklist();
    return 1;
}

namespace detail {

// After the swap the parameter holds the previous probes, so passing the returned value back in
// restores them. Sets already cached stay as they are: a new desktop outcome shows only for a GPU
// key not seen before.
OpenGLAnalyzerProbes lyr_SetOpenGLAnalyzerProbes(OpenGLAnalyzerProbes probes)
{
    std::lock_guard<std::mutex> guard(lyr_ProbesLock());
    std::swap(lyr_Probes(), probes);
    return probes;
}

GpuInfo lyr_GpuInfoFromDescription(const GpuDescription& gpu)
{
    GpuInfo info;
    info.vendorId = gpu.vendorId;
    info.deviceId = gpu.deviceId;
    info.driverVersion = gpu.driverVersion;
    info.driverDescription = gpu.description;
    return info;
}

// The desktop bit is added before the features are applied, so the blacklist overrules a
// successful test. With desktop OpenGL and disable_d3d11 the set goes from 0x2F to 0x2D. Software
// is never cleared, so the set is never empty.
std::uint32_t lyr_SupportedRendererSet(bool desktopOpenGL, const OpenGLDriverBugList::FeatureSet& features)
{
    const auto has = [&features](const char* name) { return features.count(String(name)) != 0; };
    std::uint32_t set = RendererAngleD3D11 | RendererAngleD3D9 | RendererAngleWarp | RendererSoftware;
    if (desktopOpenGL)
        set |= RendererDesktopGL;
    if (has("disable_desktopgl"))
        set &= ~static_cast<std::uint32_t>(RendererDesktopGL);
    // Clears the whole ANGLE mask, which turns 0x2E into 0x20 and leaves the single back-end
    // features nothing to remove. WARP goes only this way.
    if (has("disable_angle")) {
        set &= ~static_cast<std::uint32_t>(RendererAngleMask);
    } else {
        if (has("disable_d3d11"))
            set &= ~static_cast<std::uint32_t>(RendererAngleD3D11);
        if (has("disable_d3d9"))
            set &= ~static_cast<std::uint32_t>(RendererAngleD3D9);
    }
    // A marker rather than an implementation, so test a set bit by bit instead of comparing it
    // whole.
    if (has("disable_rotation"))
        set |= RendererRotationDisabled;
    return set;
}

} // namespace detail

} // namespace LYR
