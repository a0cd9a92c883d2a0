/*
 * Checks the registry calls against a store file in a fresh temporary directory. The fixture names
 * that file in W32_REGISTRY_FILE, seeds a small tree through the same calls and removes the
 * directory afterwards. A test changes the store through the API, or damages or blocks the files
 * behind it, then judges the outcome by status codes, values read back, raw file bytes, the
 * directory listing and captured stderr. Content read since the last change may be cached, so
 * tests that need the file itself read again call reopen() first. Some tests alter process-wide
 * state such as resource limits, a signal handler or the environment, and put it back before going
 * on.
 */
#include <w32/error.h>
#include <w32/winreg.h>

#include "child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Converts text to the byte form that RegSetValueExW takes, terminator included: u"text" becomes 5
// units, so 10 bytes. The length comes from size(), so embedded nulls survive, which the
// REG_MULTI_SZ case depends on.
std::vector<BYTE> bytesOf(const std::u16string& s)
{
    const auto* p = reinterpret_cast<const BYTE*>(s.c_str());
    return std::vector<BYTE>(p, p + (s.size() + 1) * sizeof(char16_t));
}

// A file that cannot be opened gives an empty vector, the same result as an empty file, so
// comparisons against it need a reference that is known to have content.
std::vector<char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<char>& data)
{
    // Replace the file the way another process would: a new file renamed over the old one.
    const std::string tmp = path + ".other";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename publishes it. A named stream would still hold unwritten data at that
    // point.
    std::ofstream(tmp, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
}

// Uses lstat, so a dangling symbolic link still counts as existing. Any lstat failure reads as
// absent.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Lists entries of every kind, directories included, without "." and "..". readdir promises no
// order, so the names are sorted to let tests compare them with a fixed list. A directory that
// cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Uses up the process's file descriptors, all but `spare` of them, while it lives: the state in
// which every open fails with EMFILE.
class DescriptorsUsedUp
{
public:
    // Fills the descriptor table by opening /dev/null until open fails, then gives back `spare`
    // slots. With a spare of 1, one further open succeeds and a second one held at the same time
    // fails.
    explicit DescriptorsUsedUp(int spare)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        // Capping the soft limit at 256 keeps the filling loop short, while a limit that is
        // already lower stays as it is. The hard limit is untouched, so the destructor may raise
        // the soft one again.
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            m_fds.push_back(fd);
        }
        // Stops early if fewer descriptors were opened than are to be spared.
        for (int i = 0; i < spare && !m_fds.empty(); ++i) {
            ::close(m_fds.back());
            m_fds.pop_back();
        }
    }
    // Gives back the descriptors still held and then the saved limit, so code after the enclosing
    // scope can open files again.
    ~DescriptorsUsedUp()
    {
        for (int fd : m_fds)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    // A copy would close the same descriptor numbers a second time, by when they may belong to
    // other files.
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit m_saved{};
    // Holds just the descriptors that are still open; spared ones are popped when closed, so the
    // destructor does not close them twice.
    std::vector<int> m_fds;
};

// Gives each test its own store with the same starting tree. The helpers that need no directory
// are static, so the captureless lambdas in the status table can call them.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing X characters in place, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/w32regXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_file = m_dir + "/registry.dat";
        ::setenv("W32_REGISTRY_FILE", m_file.c_str(), 1);

        HKEY zv = create(HKEY_CURRENT_USER, u"Software\\Zv");
        // Created out of alphabetical order and in mixed case, so the enumeration test can tell
        // name order from creation order. The last path makes two levels, which leaves Gamma with
        // a subkey and therefore not deletable by itself.
        for (const char16_t* name : {u"Beta", u"alpha", u"Gamma\\Deep"})
            RegCloseKey(create(zv, name));
        setString(zv, u"Name", u"hello");
        const DWORD count = 7;
        ASSERT_EQ(RegSetValueExW(zv, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
                  ERROR_SUCCESS);
        const BYTE blob[] = {1, 2, 3};
        ASSERT_EQ(RegSetValueExW(zv, u"Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
        RegCloseKey(zv);
        HKEY clsid = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\CLSID\\{X}");
        // A null name addresses the key's default value, which the classes tests read back with
        // either a null or an empty name.
        setString(clsid, nullptr, u"x-server");
        RegCloseKey(clsid);
    }

    void TearDown() override
    {
        // Some tests put a directory where the store or its lock file belongs. unlink refuses a
        // directory, so rmdir takes over for those. The entries must go first because rmdir on
        // m_dir needs it empty.
        for (const std::string& name : filesIn(m_dir)) {
            const std::string path = m_dir + "/" + name;
            if (::unlink(path.c_str()) != 0)
                ::rmdir(path.c_str());
        }
        ::rmdir(m_dir.c_str());
        ::unsetenv("W32_REGISTRY_FILE");
    }

    // Returns an open handle that the caller must close. An existing key is opened with its values
    // intact, which tests use to get a writable handle on a seeded key. On failure the expectation
    // is recorded but the test runs on with whatever handle came back, initially null.
    static HKEY create(HKEY parent, const char16_t* sub)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(parent, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        return key;
    }

    // The size passed is in bytes and covers the terminator: u"hello" is stored as 12 bytes.
    static void setString(HKEY key, const char16_t* name, const std::u16string& text)
    {
        const auto data = bytesOf(text);
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

    // Reports the status of a create under HKEY_CURRENT_USER and closes the handle at once. The
    // key itself stays in the store, so later cases of the same test see it.
    static LSTATUS createStatus(const std::u16string& sub)
    {
        HKEY key = nullptr;
        const LSTATUS rc =
            RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc;
    }

    // Sets a four-byte value directly on the HKEY_CURRENT_USER root, so the name is the one thing
    // that varies between calls.
    static LSTATUS setStatus(const std::u16string& valueName)
    {
        const DWORD one = 1;
        return RegSetValueExW(HKEY_CURRENT_USER, valueName.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&one), 4);
    }

    // Hands back the status of an open without leaving a handle behind. A null or unknown root is
    // passed straight on, since bad handles are among the cases tested.
    static LSTATUS openStatus(HKEY root, const char16_t* sub, REGSAM sam = KEY_READ)
    {
        HKEY key = nullptr;
        const LSTATUS rc = RegOpenKeyExW(root, sub, 0, sam, &key);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc;
    }

    // Returns marker text in place of failing, so a mismatch in EXPECT_EQ shows whether the key or
    // the value was the problem.
    static std::u16string readString(HKEY root, const char16_t* sub, const char16_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, sub, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return u"<no key>";
        // The zeroed buffer ends the text even if the stored data had no terminator, as long as it
        // does not fill the buffer. The size is in bytes, 512 here; longer data makes the query
        // fail and reads as "<no value>".
        char16_t buf[256] = {};
        DWORD size = sizeof buf;
        DWORD type = 0;
        const LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::u16string(buf) : u"<no value>";
    }

    // Returns the names in enumeration order, unsorted, so that tests can check that order. A key
    // that cannot be opened gives the same empty list as a key without subkeys.
    static std::vector<std::u16string> subkeys(HKEY root, const char16_t* sub)
    {
        std::vector<std::u16string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, sub, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        for (DWORD i = 0;; ++i) {
            char16_t name[260];
            // Must be set again on each pass: it goes in as the room in characters, terminator
            // included, and comes back as the name's length without it. 260 leaves room for the
            // longest key name the tests accept, 255 characters.
            DWORD cch = 260;
            if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, cch);
        }
        RegCloseKey(key);
        return names;
    }

    // Drops what is cached by pointing the store elsewhere and back, so the next call reads the file.
    void reopen()
    {
        ::setenv("W32_REGISTRY_FILE", (m_dir + "/elsewhere.dat").c_str(), 1);
        // This open is what makes the store notice the changed path; switching the variable there
        // and back with no call in between would leave the cache in place. Not finding the seeded
        // key proves that the other path was really used.
        EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software\\Zv"), ERROR_FILE_NOT_FOUND);
        ::setenv("W32_REGISTRY_FILE", m_file.c_str(), 1);
    }

    std::string m_dir;
    std::string m_file;
};

// One row of the status table. The call is stored and runs when the loop reaches it, so the rows
// act on the store in table order; `what` names the row when the status differs.
struct StatusCase {
    const char* what;
    std::function<LSTATUS()> call;
    LSTATUS expected;
};

// The rows share one store, and keys or values made by one row remain for the next. A new row must
// therefore not remove or add something that a later row relies on. Lengths are tested on both
// sides of the limits: 255 and 256 for a key name, 16383 and 16384 for a value name.
TEST_F(RegistryTest, ReturnsWindowsStatusCodes)
{
    const StatusCase cases[] = {
        {"open, names in any case", [] { return openStatus(HKEY_CURRENT_USER, u"software\\ZV\\GAMMA"); },
         ERROR_SUCCESS},
        {"open missing key", [] { return openStatus(HKEY_CURRENT_USER, u"Software\\Nope"); }, ERROR_FILE_NOT_FOUND},
        {"open under other root", [] { return openStatus(HKEY_LOCAL_MACHINE, u"Software\\Zv"); },
         ERROR_FILE_NOT_FOUND},
        {"trailing backslash", [] { return openStatus(HKEY_CURRENT_USER, u"Software\\Zv\\"); }, ERROR_SUCCESS},
        {"leading backslash", [] { return openStatus(HKEY_CURRENT_USER, u"\\Software"); }, ERROR_BAD_PATHNAME},
        {"doubled backslash", [] { return openStatus(HKEY_CURRENT_USER, u"Software\\\\Zv"); }, ERROR_BAD_PATHNAME},
        {"bad handle", [] { return openStatus(reinterpret_cast<HKEY>(0x1234), u"x"); }, ERROR_INVALID_HANDLE},
        {"null result pointer", [] { return RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"classes view", [] { return openStatus(HKEY_CLASSES_ROOT, u"clsid\\{x}"); }, ERROR_SUCCESS},
        {"delete key with subkeys", [] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zv\\Gamma"); },
         ERROR_ACCESS_DENIED},
        {"delete missing key", [] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zv\\Nope"); },
         ERROR_FILE_NOT_FOUND},
        {"delete a root", [] { return RegDeleteKeyW(HKEY_CLASSES_ROOT, u""); }, ERROR_ACCESS_DENIED},
        {"delete missing value", [] { return RegDeleteValueW(HKEY_CURRENT_USER, u"Nope"); }, ERROR_FILE_NOT_FOUND},
        {"query missing value",
         [] { return RegQueryValueExW(HKEY_CURRENT_USER, u"Nope", nullptr, nullptr, nullptr, nullptr); },
         ERROR_FILE_NOT_FOUND},
        {"query with bad handle",
         [] { return RegQueryValueExW(reinterpret_cast<HKEY>(8), u"x", nullptr, nullptr, nullptr, nullptr); },
         ERROR_INVALID_HANDLE},
        {"enumerate past the end",
         [] {
             // SetUp puts nothing under HKEY_USERS, so index 0 is already past the end.
             char16_t name[16];
             DWORD cch = 16;
             return RegEnumKeyExW(HKEY_USERS, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
         },
         ERROR_NO_MORE_ITEMS},
        {"close bad handle", [] { return RegCloseKey(reinterpret_cast<HKEY>(0x4444)); }, ERROR_INVALID_HANDLE},
        {"close predefined root", [] { return RegCloseKey(HKEY_LOCAL_MACHINE); }, ERROR_SUCCESS},
        {"set value through a read-only handle",
         [] {
             HKEY key = nullptr;
             RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zv", 0, KEY_READ, &key);
             // Four bytes is the right size for a REG_DWORD, which leaves the handle's missing
             // write access as the reason for the refusal.
             const LSTATUS rc = RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>("abcd"), 4);
             RegCloseKey(key);
             return rc;
         },
         ERROR_ACCESS_DENIED},
        {"value data missing", [] { return RegSetValueExW(HKEY_CURRENT_USER, u"v", 0, REG_BINARY, nullptr, 4); },
         ERROR_INVALID_PARAMETER},
        {"key name of 255 characters", [] { return createStatus(std::u16string(255, u'k')); }, ERROR_SUCCESS},
        {"key name of 256 characters", [] { return createStatus(std::u16string(256, u'k')); },
         ERROR_INVALID_PARAMETER},
        {"long name deeper in the path", [] { return createStatus(u"Software\\" + std::u16string(600, u'k')); },
         ERROR_INVALID_PARAMETER},
        {"open with a key name of 256 characters",
         [] { return openStatus(HKEY_CURRENT_USER, std::u16string(256, u'k').c_str()); }, ERROR_INVALID_PARAMETER},
        {"value name of 16383 characters", [] { return setStatus(std::u16string(16383, u'v')); }, ERROR_SUCCESS},
        {"value name of 16384 characters", [] { return setStatus(std::u16string(16384, u'v')); },
         ERROR_INVALID_PARAMETER},
        {"use of a deleted key",
         [] {
             // The handle outlives its key: using it must report the deletion, and it still has to
             // be closed. Null data is paired with a length of 0, unlike the "value data missing"
             // row, which passes null with a length of 4.
             HKEY key = create(HKEY_CURRENT_USER, u"Software\\Zv\\Temp");
             RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zv\\Temp");
             const LSTATUS rc = RegSetValueExW(key, u"v", 0, REG_BINARY, nullptr, 0);
             RegCloseKey(key);
             return rc;
         },
         ERROR_KEY_DELETED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

// Rewrites a single value with one type after another, so each pass also shows that the earlier
// type and size are fully replaced. Each is read three ways: size alone, into a buffer one byte
// short, and into one with room to spare.
TEST_F(RegistryTest, ValuesKeepTypeAndBytes)
{
    // The bytes of both numbers are all different within the number, so a swapped or dropped byte
    // would show in the comparison.
    const std::uint64_t big = 0x0123456789ABCDEFull;
    const DWORD small = 0xDEADBEEF;
    // For the REG_MULTI_SZ row the explicit length of 5 keeps the nulls inside the literal, and
    // bytesOf adds the closing one: "a", "bc" and the final empty string make 6 units, or 12
    // bytes.
    struct Case {
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {REG_SZ, bytesOf(u"text")},
        {REG_EXPAND_SZ, bytesOf(u"%HOME%\\x")},
        {REG_MULTI_SZ, bytesOf(std::u16string(u"a\0bc\0", 5))},
        {REG_BINARY, {0, 255, 7}},
        {REG_BINARY, {}},
        {REG_DWORD,
         std::vector<BYTE>(reinterpret_cast<const BYTE*>(&small), reinterpret_cast<const BYTE*>(&small) + 4)},
        {REG_QWORD,
         std::vector<BYTE>(reinterpret_cast<const BYTE*>(&big), reinterpret_cast<const BYTE*>(&big) + 8)},
    };
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Zv\\Types");
    for (const auto& c : cases) {
        ASSERT_EQ(RegSetValueExW(key, u"v", 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        DWORD type = 0;
        DWORD size = 0;
        // Set as "v" and queried as "V", so value names must match in any case. A null data
        // pointer asks just for type and size.
        ASSERT_EQ(RegQueryValueExW(key, u"V", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.data.size());
        // The empty REG_BINARY row has no shorter buffer to try, and size - 1 would wrap round to
        // a huge unsigned number.
        if (size > 0) {
            // One byte short: the size needed comes back with ERROR_MORE_DATA.
            std::vector<BYTE> out(size - 1);
            DWORD room = size - 1;
            EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, out.data(), &room), ERROR_MORE_DATA);
            EXPECT_EQ(room, size);
        }
        std::vector<BYTE> out(size + 4, 0xCC);
        // Offers four bytes more than needed, so the call has to lower the count to the true size
        // instead of leaving it alone.
        DWORD room = size + 4;
        ASSERT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, out.data(), &room), ERROR_SUCCESS);
        EXPECT_EQ(room, size);
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + size), c.data);
    }
    RegCloseKey(key);
}

// Keys come back sorted without regard to case, although they were created as Beta, alpha, Gamma.
// A comparison by character code would put alpha last. Values keep the order in which they were
// first set.
TEST_F(RegistryTest, EnumeratesKeysByNameAndValuesInOrderSet)
{
    EXPECT_EQ(subkeys(HKEY_CURRENT_USER, u"Software\\Zv"),
              (std::vector<std::u16string>{u"alpha", u"Beta", u"Gamma"}));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zv", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Setting an existing value under another case keeps its place and its spelling.
    const DWORD eight = 8;
    ASSERT_EQ(RegSetValueExW(key, u"COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&eight), 4), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[64];
        DWORD cch = 64;
        // With a null data pointer the call only fills in the size, so the loop can walk values of
        // different types without a data buffer.
        DWORD size = 0;
        const LSTATUS rc = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.emplace_back(name, cch);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Name", u"Count", u"Blob"}));

    // Room for 4 units is too little for both first names: "alpha" needs 6 with its terminator,
    // and "Name" needs 5, so it misses by the terminator alone.
    char16_t tiny[4];
    DWORD cch = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 0, tiny, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // The failed call may have changed the count, so it is set again before the next one.
    cch = 4;
    EXPECT_EQ(RegEnumValueW(key, 0, tiny, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

// Checks the view in both directions: a seeded machine key is read through HKEY_CLASSES_ROOT, then
// a key made through the view is read under HKEY_LOCAL_MACHINE.
TEST_F(RegistryTest, ClassesRootIsAViewOfMachineClasses)
{
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"CLSID\\{X}", nullptr), u"x-server");

    HKEY progId = create(HKEY_CLASSES_ROOT, u"zv.Thing\\CurVer");
    setString(progId, nullptr, u"zv.Thing.1");
    RegCloseKey(progId);
    // Written with a null name and read with an empty one: both mean the default value.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\zv.Thing\\CurVer", u""), u"zv.Thing.1");

    // Deleting a tree bottom-up through the view empties the machine's key as well.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"zv.Thing"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"zv.Thing\\CurVer"), ERROR_SUCCESS);
    // Succeeds where the first attempt was refused because CurVer, the one subkey, is gone by now.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"ZV.THING"), ERROR_SUCCESS);
    EXPECT_EQ(openStatus(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\zv.Thing"), ERROR_FILE_NOT_FOUND);
    // An empty subkey path opens the root itself. The seeded CLSID must be the one key left, which
    // shows that the deletions took nothing else with them.
    EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT, u""), (std::vector<std::u16string>{u"CLSID"}));
}

// Here the machine's Classes key does not exist yet. Opening the view must work all the same and
// show no subkeys, and creating through it must make the missing parents on the way.
TEST_F(RegistryTest, ClassesRootWorksOnAnEmptyStore)
{
    ::setenv("W32_REGISTRY_FILE", (m_dir + "/elsewhere.dat").c_str(), 1);
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &root), ERROR_SUCCESS);
    char16_t name[16];
    DWORD cch = 16;
    EXPECT_EQ(RegEnumKeyExW(root, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(root);
    HKEY key = create(HKEY_CLASSES_ROOT, u"Interface\\{I}");
    RegCloseKey(key);
    EXPECT_EQ(openStatus(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Interface\\{I}"), ERROR_SUCCESS);
    ::unlink((m_dir + "/elsewhere.dat").c_str());
    ::unlink((m_dir + "/elsewhere.dat.lock").c_str());
}

// Makes one addition and one deletion, then reads them back from the file instead of from memory.
// The untouched value "Name" shows that rewriting the store carries over what was not changed.
TEST_F(RegistryTest, ChangesSurviveReopening)
{
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Zv\\Beta");
    setString(key, u"Path", u"C:\\data");
    RegCloseKey(key);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zv\\alpha"), ERROR_SUCCESS);
    reopen();
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv\\Beta", u"path"), u"C:\\data");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"hello");
    EXPECT_EQ(subkeys(HKEY_CURRENT_USER, u"Software\\Zv"), (std::vector<std::u16string>{u"Beta", u"Gamma"}));
}

TEST_F(RegistryTest, FileReplacedByAnotherWriterIsReread)
{
    // Taken before the change, so these bytes still hold "hello"; putting them back later undoes
    // "changed".
    const auto before = readFile(m_file);
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Zv");
    setString(key, u"Name", u"changed");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"changed");
    writeFile(m_file, before);
    // No reopen() here on purpose: the replaced file has to be noticed by an ordinary call.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"hello");
    // An open handle keeps naming the key by its path across the reload.
    setString(key, u"Name", u"again");
    RegCloseKey(key);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"again");
}

// Feeds several kinds of broken file to the same path in turn. For each one, reads must find an
// empty store and report it, the next change must set the broken file aside under a new name, and
// the store must then work again.
TEST_F(RegistryTest, DamagedFileReadsAsEmptyAndIsKeptAside)
{
    const auto good = readFile(m_file);
    // Makes sure that the 32-byte "header only" slice below lies within the file and really cuts
    // something off.
    ASSERT_GT(good.size(), 40u);
    // This copy and the next change one byte each and keep the length, so the damage can be found
    // only by looking at the content.
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    auto badVersion = good;
    badVersion[8] = 99;
    const struct {
        const char* what;
        std::vector<char> data;
    } cases[] = {
        {"garbage", std::vector<char>(100, 'x')},
        {"empty", {}},
        {"truncated", std::vector<char>(good.begin(), good.end() - 5)},
        {"header only", std::vector<char>(good.begin(), good.begin() + 32)},
        {"flipped byte", flipped},
        {"unknown version", badVersion},
        {"extended",
         [&] {
             auto v = good;
             v.push_back('!');
             return v;
         }()},
    };
    // Names of the copies set aside so far. Entry i belongs to cases[i], which the comparison loop
    // below relies on.
    std::vector<std::string> copies;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(m_file, c.data);
        testing::internal::CaptureStderr();
        EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software\\Zv"), ERROR_FILE_NOT_FOUND);
        // The parent is missing as well, so nothing from the broken file is used, not even the
        // part before the damage. This second open also tests that the report is not repeated.
        EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software"), ERROR_FILE_NOT_FOUND);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("is damaged"), std::string::npos);
        EXPECT_EQ(err.find("is damaged"), err.rfind("is damaged")) << "reported once";

        testing::internal::CaptureStderr();
        HKEY key = create(HKEY_CURRENT_USER, u"Software\\Fresh");
        setString(key, u"v", u"new");
        RegCloseKey(key);
        const std::string kept = testing::internal::GetCapturedStderr();
        // Each damaged file gets a name of its own; earlier copies are never overwritten.
        const std::string copy =
            m_file + ".damaged" + (copies.empty() ? std::string() : "." + std::to_string(copies.size()));
        // The first copy ends in ".damaged", the second in ".damaged.1", and so on up to
        // ".damaged.6" for the seventh case. The message is looked for in the output of the
        // change, not in that of the reads before it.
        EXPECT_NE(kept.find("kept as \"" + copy + "\""), std::string::npos) << kept;
        copies.push_back(copy);
        for (std::size_t i = 0; i < copies.size(); ++i)
            EXPECT_TRUE(readFile(copies[i]) == cases[i].data) << copies[i] << " changed";
        reopen();
        EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Fresh", u"v"), u"new");
    }
}

// A store that exists but cannot be read must not be taken for an empty one. If it were, the next
// change would write a nearly empty store over the good file.
TEST_F(RegistryTest, ReadErrorFailsTheCallAndLeavesTheStoreAlone)
{
    const auto before = readFile(m_file);
    const struct {
        const char* what;
        int spare;
    } cases[] = {
        {"no descriptor left", 0},
        {"one left: the lock file opens, the store does not", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reopen(); // the next call reads the file
        testing::internal::CaptureStderr();
        LSTATUS opened = ERROR_SUCCESS;
        LSTATUS created = ERROR_SUCCESS;
        LSTATUS set = ERROR_SUCCESS;
        HKEY key = nullptr;
        {
            // The inner scope matters: getting the captured stderr and reading files need
            // descriptors, so they must wait until this object is destroyed. Statuses are kept in
            // variables and checked afterwards.
            DescriptorsUsedUp used(c.spare);
            // The plain open is tried with no descriptor left. The case with one spare is about
            // changes, which open the lock file before the store.
            if (c.spare == 0)
                opened = openStatus(HKEY_CURRENT_USER, u"Software\\Zv");
            created = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      &key, nullptr);
            set = setStatus(u"count");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.spare == 0) {
            EXPECT_EQ(opened, ERROR_TOO_MANY_OPEN_FILES);
        }
        EXPECT_EQ(created, ERROR_TOO_MANY_OPEN_FILES);
        EXPECT_EQ(set, ERROR_TOO_MANY_OPEN_FILES);
        EXPECT_EQ(key, nullptr);
        EXPECT_NE(err.find("Too many open files"), std::string::npos) << err;
        // Nothing was written, renamed or kept aside.
        EXPECT_TRUE(readFile(m_file) == before) << "the store changed";
        // The list also shows that reopen() created nothing at the other path, since it only reads
        // there.
        EXPECT_EQ(filesIn(m_dir), (std::vector<std::string>{"registry.dat", "registry.dat.lock"}));

        // With descriptors free again the next calls read the store.
        EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software\\Zv"), ERROR_SUCCESS);
        EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"hello");
    }
    // One more change after the failures must add to the old content. The checks below find the
    // seeded keys next to the new one, after a fresh read of the file.
    HKEY other = create(HKEY_CURRENT_USER, u"Software\\Other");
    setString(other, u"v", u"after");
    RegCloseKey(other);
    reopen();
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"hello");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Other", u"v"), u"after");
    EXPECT_EQ(subkeys(HKEY_CURRENT_USER, u"Software\\Zv"),
              (std::vector<std::u16string>{u"alpha", u"Beta", u"Gamma"}));
    EXPECT_FALSE(exists(m_file + ".damaged"));
}

// Puts a directory at the store's path. It is neither damaged data nor a missing store, so both
// reading and changing are refused, and nothing is moved aside to make room.
TEST_F(RegistryTest, StoreThatIsNotAFileIsNeitherReadNorReplaced)
{
    ASSERT_EQ(::unlink(m_file.c_str()), 0);
    ASSERT_EQ(::mkdir(m_file.c_str(), 0700), 0);
    // Without this the content cached during SetUp could still be in use.
    reopen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(createStatus(u"Software\\New"), ERROR_ACCESS_DENIED);
    // Ends the capture to keep the expected messages out of the test output; the text itself is
    // not checked.
    testing::internal::GetCapturedStderr();
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(exists(m_file + ".damaged"));
}

// A directory in place of the lock file makes locking impossible. The change must then fail
// instead of going ahead without the lock.
TEST_F(RegistryTest, LockFileThatCannotBeOpenedFailsTheChange)
{
    const auto before = readFile(m_file);
    ASSERT_EQ(::unlink((m_file + ".lock").c_str()), 0);
    ASSERT_EQ(::mkdir((m_file + ".lock").c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(createStatus(u"Software\\Unlocked"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setStatus(u"unlocked"), ERROR_ACCESS_DENIED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(".lock"), std::string::npos) << err;
    EXPECT_TRUE(readFile(m_file) == before) << "the store changed";
    // The refused key must not linger in memory either, where it would be seen until the next read
    // of the file.
    EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software\\Unlocked"), ERROR_FILE_NOT_FOUND);
    ::rmdir((m_file + ".lock").c_str());
}

TEST_F(RegistryTest, KilledWritersLeaveNoCopiesBehind)
{
    // Writers killed part-way through leave their temporary copies; the next change cleans them
    // up, since the file lock shows that no writer still owns one.
    const std::vector<std::string> store{"registry.dat", "registry.dat.lock"};
    // Names everything in the directory besides the store and its lock file. It looks afresh on
    // each call, so the loop can poll it.
    auto leftovers = [&] {
        std::vector<std::string> extra;
        for (const std::string& name : filesIn(m_dir)) {
            if (std::find(store.begin(), store.end(), name) == store.end())
                extra.push_back(name);
        }
        return extra;
    };
    int killedWhileWriting = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t pid = w32test::startChild({{"registry-writer"}, {}, {}, -1});
        ASSERT_GT(pid, 0);
        // Killed the moment a copy of its own shows up.
        const std::vector<std::string> before = leftovers();
        // Bounds the wait for each child. One that shows no new copy within 10 seconds is killed
        // as well, but does not count as killed while writing.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool writing = false;
        int status = 0;
        pid_t ended = 0;
        while (!writing && ended == 0 && std::chrono::steady_clock::now() < giveUp) {
            for (const std::string& name : leftovers())
                writing = writing || std::find(before.begin(), before.end(), name) == before.end();
            // With WNOHANG the result is 0 while the child still runs. Anything else means that it
            // ended or could not be waited for, and the assertion below then leaves before a
            // signal goes to a pid that may no longer be the child's.
            ended = ::waitpid(pid, &status, WNOHANG);
        }
        ASSERT_EQ(ended, 0) << "the writer ended by itself, status " << status;
        ::kill(pid, SIGKILL);
        // Waits until the child is really gone, so its file lock is released before another writer
        // starts or the final change runs.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        killedWhileWriting += writing;
        // Copies are checked as well as kills, because a writer may have renamed its copy into
        // place just before the signal arrived, leaving nothing behind.
        if (killedWhileWriting >= 3 && !leftovers().empty())
            break;
    }
    // Without a leftover copy the cleaning checked below would have nothing to clean and would
    // pass for no reason.
    ASSERT_FALSE(leftovers().empty()) << "no writer was killed while writing";

    testing::internal::CaptureStderr();
    HKEY key = create(HKEY_CURRENT_USER, u"Software\\Zv");
    setString(key, u"Name", u"after the kills");
    RegCloseKey(key);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(filesIn(m_dir), store);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"after the kills");
    reopen();
    EXPECT_EQ(readString(HKEY_CURRENT_USER, u"Software\\Zv", u"Name"), u"after the kills");
}

// Makes a change fail at two stages: before the lock can be taken, and while the new copy is
// written. In both cases the key must not appear afterwards, and the test's own store and
// directory must look as before.
TEST_F(RegistryTest, UnwritableStoreFailsTheChangeAndKeepsNothing)
{
    const auto before = readFile(m_file);
    const struct {
        const char* what;
        const char* store; // null: the test's store
        bool smallFiles;   // files may not grow past a few bytes
        const char* message;
    } cases[] = {
        {"folder that cannot be made", "/proc/w32-no-such-folder/registry.dat", false, "cannot lock"},
        {"copy that cannot be written", nullptr, true, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("W32_REGISTRY_FILE", c.store ? c.store : m_file.c_str(), 1);
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        LSTATUS rc;
        {
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
            // While it is ignored, the write fails with an error that the store can report.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (c.smallFiles) {
                rlimit small = saved;
                // Lowers just the soft limit, so the saved value can be restored. The limit holds
                // for the whole process, including the file that captures stderr, so it has to be
                // lifted before later tests write more than 64 bytes.
                small.rlim_cur = 64;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            rc = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Lost", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(rc, ERROR_SUCCESS);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(openStatus(HKEY_CURRENT_USER, u"Software\\Lost"), ERROR_FILE_NOT_FOUND);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Checked after both cases, so it covers the failed copy as well as the case in which the
    // store lay elsewhere. The directory listing shows that the partly written copy was removed.
    EXPECT_TRUE(readFile(m_file) == before) << "the store changed";
    EXPECT_EQ(filesIn(m_dir), (std::vector<std::string>{"registry.dat", "registry.dat.lock"}));
}

// Each thread writes to a key of its own, but all four share one store file. If two changes
// overlapped, the later write could drop a key or value that the other thread had just stored.
TEST_F(RegistryTest, ConcurrentWritersInOneProcess)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Adds the thread's number to the digit zero, so t = 2 gives the key T2.
            const std::u16string path = u"Software\\Zv\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            for (DWORD i = 0; i < 10; ++i) {
                HKEY key = nullptr;
                // A failed create skips the round without recording it. The checks after the join
                // look at the final value of each key.
                if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr) != ERROR_SUCCESS)
                    continue;
                RegSetValueExW(key, u"i", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
                RegCloseKey(key);
            }
        });
    }
    // The threads must be finished before reopen() changes the environment, which is shared by the
    // whole process.
    for (auto& th : threads)
        th.join();
    reopen();
    for (const char16_t* path :
         {u"Software\\Zv\\T0", u"Software\\Zv\\T1", u"Software\\Zv\\T2", u"Software\\Zv\\T3"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD value = 0;
        DWORD size = 4;
        EXPECT_EQ(RegQueryValueExW(key, u"i", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        // Each thread counts from 0 to 9, so the last write to survive must be 9; a smaller number
        // means that a later change was lost.
        EXPECT_EQ(value, 9u);
        RegCloseKey(key);
    }
}

} // namespace
