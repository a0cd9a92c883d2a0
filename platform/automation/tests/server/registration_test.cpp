/*
 * Runs the server's registration entry points against a registry kept in a file of the test's own
 * folder, and compares dumps of the store taken before and after. Registering must write the keys
 * by which CoCreateInstance finds the server, unregistering must take out just those, and a
 * registration that fails half way must undo its own writes. The order in SetUp matters: the
 * environment variable names the store before a test touches the registry.
 */
#include "dispatch_support.h"
#include "fixture_server.h"

#include <com/olectl.h>
#include <w32/winreg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace axtest;

namespace {

// Narrows unit by unit, which holds for ASCII text only.
std::string utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Every key and value of a root, as lines (last-write times left out).
void dump(HKEY root, const std::u16string& path, std::vector<std::string>* out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    out->push_back("key " + utf8(path));
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        DWORD nameLen = 16384, type = 0, size = 0;
        // Called without a data buffer to learn the size; the second call then fetches the data.
        if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::string data(size, '\0');
        // The first call replaced the capacity with the length of the name, so it is set again.
        nameLen = 16384;
        RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
        out->push_back("value " + utf8(path) + "|" + utf8(std::u16string(name, nameLen)) + "|" +
                       std::to_string(type) + "|" + data);
    }
    // Child names are gathered first and the key is closed before the recursion, so only one
    // handle is open at any depth.
    std::vector<std::u16string> children;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD len = 256;
        if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, len);
    }
    RegCloseKey(key);
    for (const auto& child : children)
        dump(root, path.empty() ? child : path + u"\\" + child, out);
}

// Two snapshots are equal only if key paths, value names, types and data agree and come in the
// same order. HKEY_CLASSES_ROOT is left out because it is a view of these two roots.
std::vector<std::string> snapshot()
{
    std::vector<std::string> lines;
    dump(HKEY_LOCAL_MACHINE, u"", &lines);
    dump(HKEY_CURRENT_USER, u"", &lines);
    return lines;
}

long fileSize(const std::string& path)
{
    // Opening at the end makes tellg the size. A store that does not exist yet counts as 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : 0;
}

void setString(HKEY root, const char16_t* path, const char16_t* name, const char16_t* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const std::u16string v = value;
    // The size is in bytes and includes the terminator: u"other" has 5 units, so (5 + 1) * 2 = 12.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The two marker texts keep a key that cannot be opened apart from a value that cannot be read, so
// a failed comparison tells which it was.
std::u16string readString(HKEY root, const std::u16string& path, const char16_t* name = u"")
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<missing>";
    WCHAR buf[1024] = {};
    DWORD size = sizeof buf, type = 0;
    const LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::u16string(buf) : u"<no value>";
}

// Gives each test a folder and a store of its own, so that no registry content carries over from
// one test to the next.
class RegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/axregXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_store = m_dir + "/registry.dat";
        ::setenv("W32_REGISTRY_FILE", m_store.c_str(), 1);
        registerServer = entry<LPFNDLLREGISTERSERVER>("DllRegisterServer");
        unregisterServer = entry<LPFNDLLUNREGISTERSERVER>("DllUnregisterServer");
        ASSERT_NE(registerServer, nullptr);
        ASSERT_NE(unregisterServer, nullptr);
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    // What a machine has before any server is registered, and an unrelated server.
    void usualStore()
    {
        // The parents CLSID, Interface and TypeLib now exist with foreign entries, so an
        // unregister that removed a whole parent would show in the snapshot.
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}", u"",
                  u"Other Class");
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Interface\\{00000000-1111-2222-3333-555555555555}",
                  u"", u"IOther");
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\TypeLib\\{00000000-1111-2222-3333-666666666666}",
                  u"", u"other");
        setString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name", u"kept");
    }

    std::string m_dir, m_store;
    LPFNDLLREGISTERSERVER registerServer = nullptr;
    LPFNDLLUNREGISTERSERVER unregisterServer = nullptr;
};

TEST_F(RegistrationTest, RegisterWritesTheKeysAndUnregisterLeavesTheStoreAsBefore)
{
    usualStore();
    const auto before = snapshot();
    ASSERT_EQ(registerServer(), S_OK);

    const std::u16string classes = u"SOFTWARE\\Classes\\";
    const std::u16string shape = u"{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9012}";
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"axfixture.FxShape\\CLSID"), shape);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"axfixture.FxShape\\CurVer"), u"axfixture.FxShape.1");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"axfixture.FxData.1\\CLSID"),
              u"{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9021}");
    const std::u16string path = readString(HKEY_CLASSES_ROOT, u"CLSID\\" + shape + u"\\InprocServer32");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], u'/');
    char resolved[4096];
    // The registered path is absolute and has its symbolic links resolved, so the expected one
    // goes through realpath as well.
    ASSERT_NE(realpath(AXSERVER_FIXTURE_SERVER, resolved), nullptr);
    EXPECT_EQ(utf8(path), resolved);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"CLSID\\" + shape + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"TypeLib\\{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9001}\\1.0"),
              u"axfixture 1.0 Type Library");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"Interface\\{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9014}"),
              u"IFxShapeEvents");
    // Listed but not creatable: its interface is registered, its class is not.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"Interface\\{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9032}"),
              u"IFxHidden");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, classes + u"CLSID\\{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9031}"),
              u"<missing>");

    // Registered twice is registered once.
    ASSERT_EQ(registerServer(), S_OK);
    // One call undoes both registrations; they are not counted.
    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(unregisterServer(), S_OK) << "nothing to remove is no failure";
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RegistrationTest, CoCreateInstanceFindsTheServerThroughTheRegistry)
{
    usualStore();
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"axfixture.FxShape", &clsid), CO_E_CLASSSTRING);
    IDispatch* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kShapeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(CLSIDFromProgID(u"axfixture.FxShape", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
              S_OK);
    Var result;
    EXPECT_EQ(call(object, u"echoText", {Var::bstr(u"through the registry")}, &result), S_OK);
    EXPECT_EQ(text(result.v.bstrVal), u"through the registry");
    IUnknown* outer = object;
    IUnknown* none = nullptr;
    // Aggregation has to ask for IID_IUnknown, as is done here, so the outer object is what gets
    // refused.
    EXPECT_EQ(CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&none)),
              CLASS_E_NOAGGREGATION);
    object->Release();

    // A registered path that is not absolute is never searched for.
    setString(HKEY_CLASSES_ROOT, u"CLSID\\{6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9012}\\InprocServer32", u"",
              u"libaxfixture.so");
    EXPECT_EQ(CoCreateInstance(kShapeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
    ASSERT_EQ(unregisterServer(), S_OK);
}

// The store refuses writes once its file would grow past a limit: registration stops part way
// and must take back what it wrote.
TEST_F(RegistrationTest, FailedRegistrationLeavesNothingBehind)
{
    for (const bool usual : {false, true}) {
        const auto fresh = [&] {
            ::unlink(m_store.c_str());
            if (usual)
                usualStore();
        };
        fresh();
        ASSERT_EQ(registerServer(), S_OK);
        // The size after a full registration tells how far the file grows and so where the limits
        // have to lie.
        const long registered = fileSize(m_store);
        fresh();
        const auto before = snapshot();
        const long size = fileSize(m_store);
        // From the first write on to the last ones.
        for (int step = 0; step < 6; ++step) {
            // Splits the growth into sixths, from 0/6 to 5/6: a growth of 1200 bytes allows 0,
            // 200, 400 and so on to 1000. The full growth is not among them, so that registration
            // runs into the limit.
            const long extra = (registered - size) * step / 6;
            SCOPED_TRACE((usual ? "usual store, " : "empty store, ") + std::to_string(extra) + " bytes allowed");
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            // Crossing the limit raises SIGXFSZ, which would end the process; ignored, the write
            // fails with an error instead.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // Lowers the soft limit only, so that the old one can be restored.
            small.rlim_cur = static_cast<rlim_t>(std::max(size, 64L) + extra);
            ::setrlimit(RLIMIT_FSIZE, &small);
            testing::internal::CaptureStderr();
            const HRESULT hr = registerServer();
            testing::internal::GetCapturedStderr();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            // Restored after the limit, so that no write can meet the old handler while the limit
            // is still low.
            std::signal(SIGXFSZ, oldHandler);
            EXPECT_EQ(hr, SELFREG_E_CLASS);
            // before serves all six steps, since a full rollback leaves the store as the next step
            // expects it.
            EXPECT_EQ(snapshot(), before);
        }
    }
}

} // namespace
