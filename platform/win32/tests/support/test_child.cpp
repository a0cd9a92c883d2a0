// A program for the tests that need a process of their own:
//   load <name> <flags> <symbol>   loads a module and prints "path <file>" of the symbol's
//                                  library, or "error <code>"
//   registry-writer                rewrites a large value in the registry until it is killed
#include <w32/error.h>
#include <w32/libloader.h>
#include <w32/winreg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

int load(const char* name, DWORD flags, const char* symbol)
{
    HMODULE module = LoadLibraryExA(name, nullptr, flags);
    if (!module) {
        std::printf("error %u\n", static_cast<unsigned>(GetLastError()));
        return 0;
    }
    FARPROC proc = GetProcAddress(module, symbol);
    Dl_info info{};
    if (!proc || !::dladdr(reinterpret_cast<void*>(proc), &info) || !info.dli_fname) {
        std::printf("no symbol\n");
        return 1;
    }
    std::printf("path %s\n", info.dli_fname);
    return 0;
}

int writeRegistry()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 1;
    // Large enough that a kill often lands while a copy is being written.
    std::vector<BYTE> data(4 << 20);
    for (unsigned round = 0;; ++round) {
        std::memset(data.data(), static_cast<int>(round & 0xFF), data.size());
        if (RegSetValueExW(key, u"blob", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())) !=
            ERROR_SUCCESS)
            return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "load") == 0)
        return load(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)), argv[4]);
    if (argc == 2 && std::strcmp(argv[1], "registry-writer") == 0)
        return writeRegistry();
    std::fprintf(stderr, "usage: %s load <name> <flags> <symbol> | registry-writer\n", argv[0]);
    return 2;
}
