// hostlink_idl <server library> <out.idl>: loads the server and has its DumpIDL write the type
// library's IDL. Exit 0 on success; 1 with a message otherwise.
#include <com/olectl.h>

#include <cstdio>

#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostlink_idl <server library> <out.idl>\n");
        return 1;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "hostlink_idl: cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto dump = reinterpret_cast<LPFNDUMPIDL>(dlsym(module, "DumpIDL"));
    if (!dump) {
        std::fprintf(stderr, "hostlink_idl: %s has no DumpIDL\n", argv[1]);
        dlclose(module);
        return 1;
    }
    const HRESULT hr = dump(argv[2], "1.0");
    dlclose(module);
    if (hr != 0) {
        std::fprintf(stderr, "hostlink_idl: DumpIDL failed with 0x%08lX\n", static_cast<unsigned long>(static_cast<ULONG>(hr)));
        return 1;
    }
    return 0;
}
