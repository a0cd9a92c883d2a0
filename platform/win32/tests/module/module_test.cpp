/*
 * Checks module loading against real shared libraries: which names are accepted, which error a
 * refusal leaves, and how handles are found, shared and released. Two tests walk tables of cases,
 * and the others build their own conditions, such as a text file in place of a library or a
 * planted copy of a system one. Since search paths are read at program start, that last test does
 * its loading in a child process and judges it by exit status, printed line and a marker file. The
 * tests use no fixture, but they run against whatever modules the process already has loaded.
 */
#include <w32/error.h>
#include <w32/libloader.h>

#include "child_process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LoadCase {
    const char* name;
    DWORD flags;
    DWORD error; // ERROR_SUCCESS: loads
};

TEST(ModuleTest, LoadsOnlyKnownNamesSonamesAndAbsolutePaths)
{
    // The accepted system names vary in case, may lack ".dll", and may carry the System32 path
    // with either slash. The refusals mark the edges: a doubled ".dll", another drive, a relative
    // path, a soname with a non-numeric version. The System32 flag shuts out sonames too, so
    // "libm.so.6" appears once with each result.
    const LoadCase cases[] = {
        {"kernel32", 0, ERROR_SUCCESS},
        {"KERNEL32.DLL", 0, ERROR_SUCCESS},
        {"ntdll.dll", 0, ERROR_SUCCESS},
        {"WinMM", LOAD_LIBRARY_SEARCH_SYSTEM32, ERROR_SUCCESS},
        {"C:\\Windows\\System32\\winmm.dll", 0, ERROR_SUCCESS},
        {"c:/windows/system32/NTDLL.DLL", 0, ERROR_SUCCESS},
        {"opengl32.dll", 0, ERROR_SUCCESS},
        {"OpenGL32", LOAD_LIBRARY_SEARCH_SYSTEM32, ERROR_SUCCESS},
        {"opengl32sw.dll", 0, ERROR_SUCCESS},
        {"libm.so.6", 0, ERROR_SUCCESS},
        {"libm.so.6", LOAD_LIBRARY_SEARCH_SYSTEM32, ERROR_MOD_NOT_FOUND},
        {"d3d9", LOAD_LIBRARY_SEARCH_SYSTEM32, ERROR_MOD_NOT_FOUND},
        {"C:\\Windows\\System32\\d3d9.dll", 0, ERROR_MOD_NOT_FOUND},
        {"C:\\Windows\\System32\\winmm.dll.dll", 0, ERROR_MOD_NOT_FOUND},
        {"D:\\apps\\opengl32.dll", 0, ERROR_MOD_NOT_FOUND},
        {"somelib", 0, ERROR_MOD_NOT_FOUND},
        {"somelib.dll", 0, ERROR_MOD_NOT_FOUND},
        {"./libm.so.6", 0, ERROR_MOD_NOT_FOUND},
        {"sub/libm.so.6", 0, ERROR_MOD_NOT_FOUND},
        {"libm.so.x", 0, ERROR_MOD_NOT_FOUND},
        {"libzv_no_such_library.so", 0, ERROR_MOD_NOT_FOUND},
        {"/nonexistent/libzv.so", 0, ERROR_MOD_NOT_FOUND},
        {"", 0, ERROR_INVALID_PARAMETER},
        {"kernel32", 0x8 /* unsupported flag */, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Cleared before each load so that a code left by the previous case cannot pass for this
        // one's.
        SetLastError(0);
        HMODULE module = LoadLibraryExA(c.name, nullptr, c.flags);
        if (c.error == ERROR_SUCCESS) {
            EXPECT_NE(module, nullptr) << c.name;
            EXPECT_TRUE(FreeLibrary(module)) << c.name;
        } else {
            EXPECT_EQ(module, nullptr) << c.name;
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
    }
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    // The second parameter is reserved and has to be null; another value is refused even for a
    // name that loads.
    EXPECT_EQ(LoadLibraryExW(u"kernel32", reinterpret_cast<HANDLE>(1), 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

struct ProcCase {
    const char16_t* module;
    const char* proc;
    DWORD error;
};

TEST(ModuleTest, GetProcAddressFindsExportsByExactName)
{
    const ProcCase cases[] = {
        {u"kernel32", "GetTickCount64", ERROR_SUCCESS},
        {u"kernel32", "NoSuchFunction", ERROR_PROC_NOT_FOUND},
        {u"ntdll", "RtlGetVersion", ERROR_SUCCESS},
        {u"winmm", "timeSetEvent", ERROR_SUCCESS},
        {u"winmm", "timeKillEvent", ERROR_SUCCESS},
        {u"winmm", "timesetevent", ERROR_PROC_NOT_FOUND},
        {u"libm.so.6", "cos", ERROR_SUCCESS},
        {u"libm.so.6", "zv_no_such_symbol", ERROR_PROC_NOT_FOUND},
        {u"opengl32.dll", "glGetString", ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        HMODULE module = LoadLibraryW(c.module);
        ASSERT_NE(module, nullptr) << c.proc;
        SetLastError(0);
        FARPROC proc = GetProcAddress(module, c.proc);
        // Comparing two truth values covers both directions: an expected export that is missing
        // and an unexpected one that is found. The pair "timeSetEvent" and "timesetevent" shows
        // that case counts here, unlike in module names.
        EXPECT_EQ(proc != nullptr, c.error == ERROR_SUCCESS) << c.proc;
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(GetLastError(), c.error) << c.proc;
        }
        FreeLibrary(module);
    }
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    // An address this small is an ordinal by Windows convention, not a string. It has to be
    // refused without being read as a name.
    EXPECT_EQ(GetProcAddress(kernel, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(7))), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // A made-up handle is reported as a missing module, which tells it apart from a missing export
    // of a real one.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x123456), "cos"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(ModuleTest, AbsolutePathAndSonameShareOneHandle)
{
    void* dl = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(dl, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(dl, "cos"), &info), 0);
    // Copied before dlclose, because dli_fname points into memory of the dynamic linker that may
    // go with the library.
    const std::string path = info.dli_fname;
    dlclose(dl);
    ASSERT_EQ(path[0], '/');

    HMODULE byName = LoadLibraryA("libm.so.6");
    HMODULE byPath = LoadLibraryA(path.c_str());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byPath);
    EXPECT_EQ(GetModuleHandleA(path.c_str()), byName);
    auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void (*)()>(GetProcAddress(byPath, "cos")));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // Two loads gave one handle with two references, so it takes two releases. The third must fail
    // even if libm stays mapped for the process's own use.
    EXPECT_TRUE(FreeLibrary(byPath));
    EXPECT_TRUE(FreeLibrary(byName));
    // Both references are gone: the handle no longer names a module.
    EXPECT_FALSE(FreeLibrary(byName));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(ModuleTest, FileThatIsNotALibraryIsAFormatError)
{
    // An array and not a pointer to a literal, because mkstemp writes the final name over the X
    // characters.
    char path[] = "/tmp/w32modXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "not a library at all, just text\n", 32), 32);
    close(fd);
    EXPECT_EQ(LoadLibraryA(path), nullptr);
    // The file exists at an absolute path, so this differs from the missing path in the table
    // above, which gives ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    unlink(path);
}

TEST(ModuleTest, MissingEntryPointOfALibraryIsAMissingProcedure)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(W32_TEST_UNRESOLVED_MODULE), nullptr);
    // The library file is found but a symbol it needs is not, so the error has to name a procedure
    // and not a module.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(ModuleTest, ModuleHandlesOfLoadedModulesOnly)
{
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(GetProcAddress(nullptr, "strlen"), nullptr) << "the main program's global scope";
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), LoadLibraryA("KERNEL32"));
    HMODULE libc = GetModuleHandleA("libc.so.6");
    ASSERT_NE(libc, nullptr) << "linked in, so already loaded";
    EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
    // Asking for a handle does not load anything, so a library that is not in the process is
    // simply not found.
    EXPECT_EQ(GetModuleHandleA("libzv_no_such_library.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("d3d9"), nullptr);
}

TEST(ModuleTest, SystemDirectory)
{
    char16_t small[4];
    // With too little room the result counts the terminator, and on success it does not. The path
    // has 19 characters, so needed is 20 and the second call returns 19.
    const UINT needed = GetSystemDirectoryW(small, 4);
    ASSERT_GT(needed, 4u);
    // Filled with a visible character, so the string cut at the terminator is right only if the
    // call wrote one.
    std::u16string buf(needed, u'?');
    EXPECT_EQ(GetSystemDirectoryW(&buf[0], needed), needed - 1);
    const std::u16string dir(buf.c_str());
    EXPECT_EQ(dir, u"C:\\Windows\\System32");
    EXPECT_NE(LoadLibraryW((dir + u"\\ntdll.dll").c_str()), nullptr);
}

// Resolves symbolic links, so two names of one file compare equal. A path that cannot be resolved
// gives an empty string.
std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

TEST(ModuleTest, SystemDirectoryLoadsComeOnlyFromTheSystemsFolders)
{
    // A library named like a system one, in the working directory of a program whose search path
    // has an empty entry (which means that directory). The dynamic linker reads LD_LIBRARY_PATH
    // when a program starts, so the loads run in a child.
    char dir[] = "/tmp/w32plantXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    const std::string planted = folder + "/libGLU.so.1";
    {
        // The inner scope closes both streams, so the copy is completely written before the child
        // could load it.
        std::ifstream in(W32_TEST_PLANTED_LIBRARY, std::ios::binary);
        std::ofstream out(planted, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(::chmod(planted.c_str(), 0755), 0);

    // The one the system has, as this process finds it without any search path of its own.
    std::string systemCopy;
    // Stays empty when the system has no such library, and the cases below then expect an error
    // instead of a path.
    if (void* dl = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL)) {
        Dl_info info{};
        if (dladdr(dlsym(dl, "gluGetString"), &info) && info.dli_fname)
            systemCopy = realPath(info.dli_fname);
        dlclose(dl);
    }

    const struct {
        const char* name;
        const char* flags;
    } cases[] = {
        {"C:\\Windows\\System32\\glu32.dll", "0"},
        {"c:/windows/system32/GLU32.DLL", "0"},
        {"glu32.dll", "0x800"}, // LOAD_LIBRARY_SEARCH_SYSTEM32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink((folder + "/planted-library-ran").c_str());
        int status = -1;
        // The search path starts with an empty entry and the child works in the folder of the
        // planted copy, so a plain search by name would find that copy first.
        const std::string output = w32test::runChild(
            {{"load", c.name, c.flags, "gluGetString"}, {"LD_LIBRARY_PATH=:/opt/none"}, folder, -1}, &status);
        EXPECT_EQ(status, 0) << output;
        struct stat st {};
        // A stat that fails is the good result: the marker file is absent, so the planted code did
        // not run.
        EXPECT_NE(::stat((folder + "/planted-library-ran").c_str(), &st), 0) << "the planted library ran";
        if (systemCopy.empty()) {
            EXPECT_EQ(output, "error " + std::to_string(ERROR_MOD_NOT_FOUND) + "\n");
            continue;
        }
        ASSERT_EQ(output.compare(0, 5, "path "), 0) << output;
        // Cuts the 5 characters of "path " in front and the newline at the end: for "path /a\n", 8
        // characters long, this takes 2 from position 5, which is "/a".
        const std::string loaded = output.substr(5, output.size() - 6);
        EXPECT_EQ(loaded[0], '/') << loaded;
        EXPECT_EQ(realPath(loaded), systemCopy);
    }
    ::unlink(planted.c_str());
    ::unlink((folder + "/planted-library-ran").c_str());
    ::rmdir(dir);
}

} // namespace
