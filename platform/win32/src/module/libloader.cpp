#include <w32/error.h>
#include <w32/libloader.h>
#include <w32/mmsystem.h>
#include <w32/sysinfo.h>
#include <w32/version.h>

#include "base/text.h"
#include "gl/glmodule.h"

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Module handles are opaque numbers, never addresses, so a stale or forged one is refused
// rather than followed.
constexpr ULONG_PTR kModuleStep = 0x10000;
constexpr ULONG_PTR kMainProgram = 1 * kModuleStep;
constexpr ULONG_PTR kFirstDynamic = 16 * kModuleStep;

constexpr char16_t kSystemDirectory[] = u"C:\\Windows\\System32";

template <typename F>
FARPROC procOf(F* f)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

struct Export {
    const char* name;
    FARPROC proc;
};

struct BuiltIn {
    const char* name; // lower case, without ".dll"
    ULONG_PTR handle;
    Export exports[2];
};

const BuiltIn kBuiltIns[] = {
    {"kernel32", 2 * kModuleStep, {{"GetTickCount64", procOf(&GetTickCount64)}, {nullptr, nullptr}}},
    {"ntdll", 3 * kModuleStep, {{"RtlGetVersion", procOf(&RtlGetVersion)}, {nullptr, nullptr}}},
    {"winmm",
     4 * kModuleStep,
     {{"timeSetEvent", procOf(&timeSetEvent)}, {"timeKillEvent", procOf(&timeKillEvent)}}},
};

// The OpenGL and EGL modules, partly the layer's own (gl/glmodule.h).
ULONG_PTR glModuleHandle(w32::detail::GLModule module)
{
    using w32::detail::GLModule;
    switch (module) {
    case GLModule::OpenGL:
        return 5 * kModuleStep;
    case GLModule::OpenGLSoftware:
        return 6 * kModuleStep;
    case GLModule::Egl:
        return 7 * kModuleStep;
    case GLModule::None:
        break;
    }
    return 0;
}

w32::detail::GLModule glModuleOfHandle(ULONG_PTR handle)
{
    using w32::detail::GLModule;
    for (GLModule m : {GLModule::OpenGL, GLModule::OpenGLSoftware, GLModule::Egl})
        if (glModuleHandle(m) == handle)
            return m;
    return GLModule::None;
}

// Windows libraries with a Linux counterpart, by lower-case name without ".dll".
struct Mapping {
    const char* name;
    const char* soname;
};
const Mapping kMappings[] = {
    {"glu32", "libGLU.so.1"},
    {"libglesv2", "libGLESv2.so.2"},
    {"libglesv2d", "libGLESv2.so.2"},
    {"hostlink", "libhostlink.so"},
};

// The folders the dynamic linker searches by default, in its order: the only places a library of
// the system directory may come from.
const char* const kTrustedFolders[] = {
#if defined(__x86_64__)
    "/lib/x86_64-linux-gnu",
    "/usr/lib/x86_64-linux-gnu",
    "/lib64",
    "/usr/lib64",
#elif defined(__aarch64__)
    "/lib/aarch64-linux-gnu",
    "/usr/lib/aarch64-linux-gnu",
    "/lib64",
    "/usr/lib64",
#elif defined(__i386__)
    "/lib/i386-linux-gnu",
    "/usr/lib/i386-linux-gnu",
    "/lib32",
    "/usr/lib32",
#endif
    "/lib",
    "/usr/lib",
};

struct Target {
    const BuiltIn* builtIn = nullptr;
    w32::detail::GLModule gl = w32::detail::GLModule::None;
    std::string file; // dlopen argument: an absolute path or a soname
    // A load from the system directory: the soname is looked up in the trusted folders only.
    bool system = false;
};

struct Loaded {
    void* dl = nullptr;
    unsigned refs = 0;
};

std::mutex g_mutex;
std::map<ULONG_PTR, Loaded> g_loaded;
std::map<void*, ULONG_PTR> g_byDl;
ULONG_PTR g_nextHandle = kFirstDynamic;
void* g_mainProgram = nullptr;

std::string lowerAscii(std::string s)
{
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool endsWith(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// "lib<name>.so" optionally followed by ".<digits>" groups.
bool isSoname(const std::string& s)
{
    if (s.size() < 7 || s.compare(0, 3, "lib") != 0)
        return false;
    const std::size_t so = s.find(".so");
    if (so == std::string::npos || so <= 3)
        return false;
    std::size_t i = so + 3;
    while (i < s.size()) {
        if (s[i] != '.' || i + 1 >= s.size())
            return false;
        ++i;
        const std::size_t digits = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == digits)
            return false;
    }
    return true;
}

// A built-in or mapped library by its Windows name (any case, with or without ".dll").
bool systemLibrary(const std::string& name, Target& out)
{
    std::string key = lowerAscii(name);
    if (endsWith(key, ".dll"))
        key.resize(key.size() - 4);
    else if (endsWith(key, "."))
        key.pop_back();
    for (const auto& b : kBuiltIns) {
        if (key == b.name) {
            out.builtIn = &b;
            return true;
        }
    }
    out.gl = w32::detail::glModuleNamed(key);
    if (out.gl != w32::detail::GLModule::None)
        return true;
    for (const auto& m : kMappings) {
        if (key == m.name) {
            out.file = m.soname;
            return true;
        }
    }
    return false;
}

bool inSystemDirectory(const std::string& dir)
{
    std::string d = lowerAscii(dir);
    for (auto& c : d) {
        if (c == '/')
            c = '\\';
    }
    while (!d.empty() && d.back() == '\\')
        d.pop_back();
    return d == lowerAscii(w32::detail::toUtf8(kSystemDirectory));
}

// Decides what a name may load; never a bare name looked up in a folder.
bool resolveName(const std::string& name, bool systemOnly, Target& out)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    if (name[0] == '/') {
        out.file = name;
        return true;
    }
    const std::size_t sep = name.find_last_of("\\/");
    if (sep != std::string::npos || name.find(':') != std::string::npos) {
        if (sep == std::string::npos || !inSystemDirectory(name.substr(0, sep)))
            return false;
        out.system = true;
        return systemLibrary(name.substr(sep + 1), out);
    }
    if (systemLibrary(name, out)) {
        out.system = systemOnly;
        return true;
    }
    if (!systemOnly && isSoname(name)) {
        out.file = name;
        return true;
    }
    return false;
}

DWORD loadError(const Target& target, const char* message)
{
    // An entry point missing from the library or a dependency is a missing procedure, as a missing
    // import is on Windows. A file that exists but is not a loadable library is a format error;
    // anything missing (the file or one of its dependencies) is a missing module.
    if (message && std::strstr(message, "undefined symbol"))
        return ERROR_PROC_NOT_FOUND;
    if (target.file[0] == '/' && ::access(target.file.c_str(), F_OK) == 0 &&
        !(message && std::strstr(message, "cannot open shared object file")))
        return ERROR_BAD_EXE_FORMAT;
    return ERROR_MOD_NOT_FOUND;
}

// Registers one dlopen reference under the module's handle.
HMODULE adopt(void* dl)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_byDl.find(dl);
    if (it != g_byDl.end()) {
        ++g_loaded[it->second].refs;
        return reinterpret_cast<HMODULE>(it->second);
    }
    const ULONG_PTR handle = g_nextHandle;
    g_nextHandle += kModuleStep;
    g_loaded[handle] = Loaded{dl, 1};
    g_byDl[dl] = handle;
    return reinterpret_cast<HMODULE>(handle);
}

// Opens a library of the system directory from the first trusted folder that holds its soname.
// dlopen is given the absolute path, so neither LD_LIBRARY_PATH, a RUNPATH nor the working
// directory can put another file in its place; a file of the wrong ELF class is passed over, as
// the dynamic linker does.
void* openSystemLibrary(Target& target)
{
    const std::string soname = target.file;
    std::string firstError;
    for (const char* folder : kTrustedFolders) {
        const std::string path = std::string(folder) + "/" + soname;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (void* dl = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            target.file = path;
            return dl;
        }
        const char* message = ::dlerror();
        if (message && std::strstr(message, "wrong ELF class"))
            continue;
        target.file = path;
        SetLastError(loadError(target, message));
        return nullptr;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE loadLibrary(const std::string& name, HANDLE file, DWORD flags)
{
    if (file || (flags & ~static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Target target;
    if (!resolveName(name, (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0, target)) {
        SetLastError(name.empty() ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (target.builtIn)
        return reinterpret_cast<HMODULE>(target.builtIn->handle);
    if (target.gl != w32::detail::GLModule::None)
        return w32::detail::glModuleLoad(target.gl) ? reinterpret_cast<HMODULE>(glModuleHandle(target.gl))
                                                    : nullptr;
    if (target.system) {
        void* dl = openSystemLibrary(target);
        return dl ? adopt(dl) : nullptr;
    }
    void* dl = ::dlopen(target.file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(loadError(target, ::dlerror()));
        return nullptr;
    }
    return adopt(dl);
}

HMODULE mainProgram()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_mainProgram)
        g_mainProgram = ::dlopen(nullptr, RTLD_NOW);
    return reinterpret_cast<HMODULE>(kMainProgram);
}

HMODULE moduleHandle(const char* name)
{
    if (!name)
        return mainProgram();
    Target target;
    if (!resolveName(name, false, target)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (target.builtIn)
        return reinterpret_cast<HMODULE>(target.builtIn->handle);
    if (target.gl != w32::detail::GLModule::None) {
        if (w32::detail::glModuleLoaded(target.gl))
            return reinterpret_cast<HMODULE>(glModuleHandle(target.gl));
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* dl = ::dlopen(target.file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_byDl.find(dl);
        if (it != g_byDl.end()) {
            const ULONG_PTR handle = it->second;
            ::dlclose(dl); // not the last reference: the record holds one
            return reinterpret_cast<HMODULE>(handle);
        }
    }
    // Loaded by other means (linked in, or by another loader): keep this reference for good so
    // the handle stays valid.
    return adopt(dl);
}

} // namespace

void* w32::detail::openTrustedLibrary(const std::string& soname)
{
    Target target;
    target.file = soname;
    return openSystemLibrary(target);
}

extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    return loadLibrary(lpLibFileName ? lpLibFileName : "", hFile, dwFlags);
}

extern "C" HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    return loadLibrary(w32::detail::toUtf8(lpLibFileName), hFile, dwFlags);
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    return LoadLibraryExA(lpLibFileName, nullptr, 0);
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    return LoadLibraryExW(lpLibFileName, nullptr, 0);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    const auto handle = reinterpret_cast<ULONG_PTR>(hLibModule);
    if (handle == kMainProgram)
        return TRUE;
    for (const auto& b : kBuiltIns) {
        if (handle == b.handle)
            return TRUE;
    }
    if (glModuleOfHandle(handle) != w32::detail::GLModule::None)
        return TRUE; // never unloaded
    void* dl = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_loaded.find(handle);
        if (it == g_loaded.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        dl = it->second.dl;
        if (--it->second.refs == 0) {
            g_byDl.erase(dl);
            g_loaded.erase(it);
        }
    }
    ::dlclose(dl);
    return TRUE;
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    return moduleHandle(lpModuleName);
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    if (!lpModuleName)
        return moduleHandle(nullptr);
    return moduleHandle(w32::detail::toUtf8(lpModuleName).c_str());
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    // Values below 64K are ordinals, which no module here exports; never read them as text.
    if (reinterpret_cast<ULONG_PTR>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const auto handle = reinterpret_cast<ULONG_PTR>(hModule ? hModule : mainProgram());
    for (const auto& b : kBuiltIns) {
        if (handle != b.handle)
            continue;
        for (const auto& e : b.exports) {
            if (e.name && std::strcmp(e.name, lpProcName) == 0)
                return e.proc;
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (const auto gl = glModuleOfHandle(handle); gl != w32::detail::GLModule::None) {
        if (!w32::detail::glModuleLoaded(gl)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return w32::detail::glModuleProc(gl, lpProcName);
    }
    void* dl = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (handle == kMainProgram) {
            dl = g_mainProgram;
        } else {
            auto it = g_loaded.find(handle);
            if (it != g_loaded.end())
                dl = it->second.dl;
        }
    }
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* sym = ::dlsym(dl, lpProcName);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

extern "C" UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    constexpr UINT length = sizeof(kSystemDirectory) / sizeof(kSystemDirectory[0]) - 1;
    if (!lpBuffer || uSize <= length)
        return length + 1;
    std::memcpy(lpBuffer, kSystemDirectory, sizeof(kSystemDirectory));
    return length;
}
