// A host that releases everything and frees unused servers, then creates again: the control library
// is never unmapped (it is linked not unloadable), so what it set up at load and the Qt application
// the server made serve the next control too. No Qt header: the host is a Win32 program.

#include "dispatch_support.h"

#include <com/olectl.h>
#include <w32/libloader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using axtest::Var;

const std::string kLibrary = HOSTLINK_LIBRARY;

HRESULT callEntry(const char* name)
{
    HMODULE module = LoadLibraryW(std::u16string(kLibrary.begin(), kLibrary.end()).c_str());
    if (!module)
        return E_FAIL;
    auto entry = reinterpret_cast<LPFNDLLREGISTERSERVER>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    const HRESULT hr = entry ? entry() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

bool loaded()
{
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Creates the control, builds it and shows it; everything released at the end.
void useControl()
{
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"hostlink.AxZynViewActiveX", &clsid), S_OK);
    IDispatch* control = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&control)),
              S_OK);
    Var editor;
    EXPECT_EQ(axtest::call(control, u"getEditor", {}, &editor), S_OK);
    EXPECT_EQ(axtest::call(control, u"show", {}), S_OK);
    EXPECT_EQ(axtest::call(control, u"close", {}), S_OK);
    editor = Var();
    control->Release();
}

TEST(HostlinkUnloadTest, FreedServerStaysMappedAndServesTheNextControl)
{
    char pattern[] = "/tmp/hostlink_unload_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ::setenv("W32_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    ASSERT_EQ(callEntry("DllRegisterServer"), S_OK);
    EXPECT_TRUE(loaded()); // freed, still mapped

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        useControl();
        EXPECT_TRUE(loaded());
        CoFreeUnusedLibraries();
        EXPECT_TRUE(loaded());
    }
    EXPECT_EQ(callEntry("DllUnregisterServer"), S_OK);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
