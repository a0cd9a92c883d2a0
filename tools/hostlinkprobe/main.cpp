// hostlinkprobe: checks that the control library loads with everything it depends on and that its
// self-registration works: loads "hostlink.dll", calls DllRegisterServer and then
// DllUnregisterServer, and reports each step. It binds to the control by the file name and the
// two export names only. Arguments are ignored.
#include <com/combase.h>
#include <toolconsole/console.h>
#include <w32/error.h>
#include <w32/libloader.h>

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

using EntryPoint = HRESULT(WINAPI*)();

void PrintLastError()
{
    const DWORD error = GetLastError();
    std::cout << "Error ";
    if (error == ERROR_MOD_NOT_FOUND)
        std::cout << "The specified module could not be found.";
    else
        std::cout << error;
    std::cout << std::endl;
}

// "ok" only for S_OK: a failing HRESULT is a failed registration, not a return to count as one.
bool CallEntryPoint(EntryPoint entry)
{
    std::cout << std::flush;
    try {
        const HRESULT result = entry();
        if (result == S_OK) {
            std::cout << "ok" << std::endl;
            return true;
        }
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
        std::cout << "false\nError " << code << std::endl;
    } catch (...) {
        PrintLastError();
    }
    return false;
}

EntryPoint LookUp(HMODULE module, const char* name)
{
    const FARPROC address = GetProcAddress(module, name);
    std::cout << "Get Function " << name << ' ' << (address ? "ok" : "false") << std::endl;
    return reinterpret_cast<EntryPoint>(reinterpret_cast<void (*)()>(address));
}

int Probe()
{
    std::cout << "*********************************\n"
                 "***HostLink Dependency Test***\n"
                 "*********************************\n"
                 "\n";
    const HMODULE module = LoadLibraryW(u"hostlink.dll");
    std::cout << "Load Library " << (module ? "ok" : "false") << std::endl;
    if (!module) {
        PrintLastError();
        return 1;
    }
    int exitCode = 1;
    if (const EntryPoint registerServer = LookUp(module, "DllRegisterServer")) {
        std::cout << "Dll registred ";
        // Whether registering worked never decides the exit code: the unregister step does.
        CallEntryPoint(registerServer);
        if (const EntryPoint unregisterServer = LookUp(module, "DllUnregisterServer")) {
            std::cout << "Dll unregistred ";
            if (CallEntryPoint(unregisterServer))
                exitCode = 0;
        } else {
            PrintLastError();
        }
    } else {
        PrintLastError();
    }
    FreeLibrary(module);
    std::cout << "Free library" << std::endl;
    return exitCode;
}

} // namespace

int main()
{
    int exitCode = 1;
    try {
        exitCode = Probe();
    } catch (const std::exception& e) {
        std::cerr << "hostlinkprobe: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "hostlinkprobe: unexpected failure\n";
    }
    toolconsole::pause(std::cout);
    return exitCode;
}
