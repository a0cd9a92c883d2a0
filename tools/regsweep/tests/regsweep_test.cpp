/*
 * Checks the sweep at two levels: the regsweep functions called directly, and the built program
 * run as a child process whose output is compared line by line. The expected paths come from
 * expectedKeys, a second construction of the list that does not call KeyList. RegsweepTest gives
 * each of its tests a store file of its own, named in the environment, so that the registry calls
 * made here and those of the child work on the same data. Tests that need a registered control
 * load the server library and call its registration entry before sweeping.
 */
#include "regsweep.h"
#include "tooltest.h"

#include <hostlink/comids.h>
#include <toolconsole/console.h>
#include <w32/libloader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tooltest::lines;

// The empty last entry is the blank line after the banner. The offsets of 4 further down rely on
// these four entries.
const std::vector<std::string> kBanner = {
    "*********************************",
    "** HostLink Registry Cleaner *",
    "*********************************",
    "",
};
const std::string kPause = "Press any key to continue . . .";

// The 71 paths as the table gives them, built here from the identifier header on its own.
std::vector<std::string> expectedKeys()
{
    namespace ids = hostlink::comids;
    // The identifiers are used as the header spells them, with no upper-casing, so the comparison
    // with KeyList also requires the header to hold the registry form.
    std::vector<std::string> classes;
    for (const auto& c : ids::kClasses)
        if (c.creatable)
            classes.push_back(c.clsid);
    std::vector<std::string> interfaces;
    for (const auto& i : ids::kInterfaces)
        interfaces.push_back(i.iid);
    std::sort(classes.begin(), classes.end());
    std::sort(interfaces.begin(), interfaces.end());
    const std::string tlb = HOSTLINK_TYPELIB_ID;
    const std::string m = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    std::vector<std::string> keys = {
        m + "Classes\\hostlink.AxZynViewActiveX", m + "Classes\\hostlink.AxZynViewActiveX.1",
        m + "Classes\\hostlink.AxCameraData",     m + "Classes\\hostlink.AxCameraData.1",
        m + "Classes\\TypeLib\\" + tlb,
    };
    // The calls below must follow the order in KeyList, because the tests compare the lists
    // element by element.
    const auto add = [&keys](const std::string& prefix, const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            keys.push_back(prefix + id);
    };
    add(m + "Classes\\WOW6432Node\\CLSID\\", classes);
    keys.push_back(m + "Classes\\WOW6432Node\\TypeLib\\" + tlb);
    add(m + "WOW6432Node\\Classes\\CLSID\\", classes);
    keys.push_back(m + "WOW6432Node\\Classes\\TypeLib\\" + tlb);
    add(m + "Classes\\Interface\\", interfaces);
    add(m + "Classes\\WOW6432Node\\Interface\\", interfaces);
    add(m + "WOW6432Node\\Classes\\Interface\\", interfaces);
    add(m + "Classes\\CLSID\\", classes);
    add("HKEY_CLASSES_ROOT\\CLSID\\", classes);
    add("HKEY_CLASSES_ROOT\\Interface\\", interfaces);
    return keys;
}

std::vector<std::string> withSuffix(const std::vector<std::string>& paths, const std::string& suffix)
{
    std::vector<std::string> out;
    for (const auto& p : paths)
        out.push_back(p + suffix);
    return out;
}

// The whole output of a run: banner, report lines, the pause prompt.
std::vector<std::string> framed(const std::vector<std::string>& report)
{
    std::vector<std::string> out = kBanner;
    out.insert(out.end(), report.begin(), report.end());
    out.push_back(kPause);
    return out;
}

// Fixture for tests that touch a store. The environment variable directs registry calls in this
// process, while sweep passes the same file to the child.
class RegsweepTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only the path is set here; no file is created, which is what the empty-store test starts
        // from.
        m_store = m_folder.path() + "/registry.dat";
        ::setenv("W32_REGISTRY_FILE", m_store.c_str(), 1);
    }

    tooltest::Result sweep() { return tooltest::run(REGSWEEP_PROGRAM, m_store); }

    // The keys Windows always has, so that what registration adds is exactly what it wrote.
    void seedClassesRoot()
    {
        // These parents must exist before the first dump, or registration would create them and
        // they would remain after the sweep as a difference. The .txt key stands for a neighbour
        // the sweep must leave alone. A failed ASSERT leaves just this helper, not the calling
        // test.
        for (const char16_t* key : {u"SOFTWARE\\Classes\\CLSID", u"SOFTWARE\\Classes\\TypeLib",
                                    u"SOFTWARE\\Classes\\Interface", u"SOFTWARE\\Classes\\.txt"})
            ASSERT_TRUE(tooltest::createKey(true, key));
    }

    void registerServer()
    {
        // The path is widened character by character, which presumes plain ASCII.
        const std::string path = HOSTLINK_SERVER;
        const HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        using Entry = LONG (*)();
        // The step through void (*)() is the usual way to convert between unrelated function
        // pointer types without a compiler warning.
        const auto entry =
            reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(), 0);
        FreeLibrary(module);
    }

    // Its destructor removes the folder and with it the store and the lock file beside it.
    tooltest::TempFolder m_folder;
    std::string m_store;
};

TEST(RegsweepKeys, SeventyOnePathsInTableOrderFromTheIdentifierHeader)
{
    std::vector<std::string> keys;
    for (const auto& k : regsweep::KeyList())
        keys.push_back(toolconsole::toUtf8(k));
    EXPECT_EQ(keys, expectedKeys());
    EXPECT_EQ(keys.size(), 71u);
    // The set drops duplicates, so a size of 71 here together with the count above proves the
    // paths distinct.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 71u) << "a path is listed twice";
    // Rows with several identifiers follow their registry text, not the class names: these values
    // put the control's class first.
    EXPECT_EQ(keys[5],
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\" HOSTLINK_CLSID_AxZynViewActiveX);
    EXPECT_EQ(keys[6], "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\" HOSTLINK_CLSID_AxCameraData);
    // Entries 0 to 3 are the ProgIDs and 4 the type library, then two classes at 5 and 6, a type
    // library at 7, two classes at 8 and 9 and a type library at 10. The first interface is
    // therefore 11.
    EXPECT_EQ(keys[11], "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Interface\\" HOSTLINK_IID_IAxCamera);
}

TEST(RegsweepKeys, RootNamesBothWaysAndNothingOutsideTheTable)
{
    struct Row {
        std::u16string name;
        HKEY root;
    };
    for (const Row& row :
         {Row{u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, Row{u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
          Row{u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}}) {
        EXPECT_EQ(regsweep::RootKeyByName(row.name), row.root);
        EXPECT_EQ(regsweep::RootNameByKey(row.root), row.name);
    }
    // Another root, a different case, an abbreviation and an empty name: none of them may be
    // matched loosely.
    for (const std::u16string& name : {std::u16string(u"HKEY_USERS"), std::u16string(u"hkey_local_machine"),
                                       std::u16string(u"HKLM"), std::u16string()})
        EXPECT_EQ(regsweep::RootKeyByName(name), nullptr) << toolconsole::toUtf8(name);
    // A genuine root that the table leaves out gives the same empty name as a null handle.
    EXPECT_EQ(regsweep::RootNameByKey(HKEY_USERS), u"");
    EXPECT_EQ(regsweep::RootNameByKey(nullptr), u"");
}

TEST_F(RegsweepTest, EmptyStoreReportsEveryKeyNotFoundAndDoesNotWait)
{
    // The child's input is /dev/null, so the run must get past the pause prompt without a key
    // press.
    const tooltest::Result run = sweep();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(lines(run.out), framed(withSuffix(expectedKeys(), " - Key not found.")));
}

TEST_F(RegsweepTest, StoresThatCannotBeUsed)
{
    // The lambdas below capture nothing, which lets them convert to the plain function pointer in
    // make.
    struct Row {
        const char* name;
        void (*make)(const std::string& store);
        const char* suffix;
        int exitCode;
    };
    const Row rows[] = {
        // Reported by the registry and read as empty.
        {"damaged", [](const std::string& store) { std::ofstream(store) << "not a registry"; }, " - Key not found.",
         0},
        // Nothing can be read: whether a key is there is unknown.
        {"a folder", [](const std::string& store) { ASSERT_EQ(::mkdir(store.c_str(), 0700), 0); },
         " - Error opening key.", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row keeps one row's unusable store from affecting the next.
        tooltest::TempFolder folder;
        const std::string store = folder.path() + "/registry.dat";
        row.make(store);
        const tooltest::Result run = tooltest::run(REGSWEEP_PROGRAM, store);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        // The same suffix on all 71 paths shows that the sweep goes on after a failure instead of
        // stopping at the first key.
        EXPECT_EQ(lines(run.out), framed(withSuffix(expectedKeys(), row.suffix)));
        // The registry's own complaint belongs on the error stream; the report on standard output
        // stays exact.
        EXPECT_FALSE(run.err.empty()) << "the registry says nothing about the store";
    }
}

TEST_F(RegsweepTest, SweepRemovesEverythingRegistrationWroteThenFindsNothing)
{
    seedClassesRoot();
    // Taken after seeding and before registration: the state the sweep has to restore.
    const std::vector<std::string> before = tooltest::dumpStore();
    registerServer();
    const std::vector<std::string> registered = tooltest::dumpStore();
    // A dump has one line for each key and one for each value, so 21 listed keys with their
    // subkeys and values must add more than 21 lines.
    ASSERT_GT(registered.size(), before.size() + 21) << "registration wrote nothing";

    // The keys registration wrote go silently; the HKEY_CLASSES_ROOT rows are a view of what the
    // machine rows removed, so they are not found any more.
    const std::vector<std::string> keys = expectedKeys();
    std::vector<std::string> report;
    for (const std::string& key : keys) {
        // The dump names machine keys by HKEY_LOCAL_MACHINE and has no HKEY_CLASSES_ROOT section,
        // so the rows under that root always count as not written here, matching the report
        // expected of them.
        const bool written = std::find(registered.begin(), registered.end(), key) != registered.end();
        if (!written)
            report.push_back(key + " - Key not found.");
    }
    // The list has 4 ProgIDs, 1 type library, 14 interfaces and 2 classes directly below
    // SOFTWARE\Classes, 21 in all; the other 50 paths are reported as not found.
    EXPECT_EQ(report.size(), 71u - 21u);
    const tooltest::Result first = sweep();
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(lines(first.out), framed(report));
    // Equality with the first dump shows both that nothing of the registration is left and that
    // the seeded parents and the .txt key survived.
    EXPECT_EQ(tooltest::dumpStore(), before);

    // Sweeping a clean store again is a success, not an error.
    const tooltest::Result second = sweep();
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(lines(second.out), framed(withSuffix(keys, " - Key not found.")));
}

TEST_F(RegsweepTest, KeyThatCannotBeDeletedIsReportedAndFailsTheRun)
{
    seedClassesRoot();
    registerServer();
    const std::vector<std::string> registered = tooltest::dumpStore();
    // Writes need the lock file; a folder in its place makes every change fail.
    ASSERT_EQ(::unlink((m_store + ".lock").c_str()), 0);
    // Reading still works in this state, so keys open and enumerate normally and the failure
    // appears at the delete.
    ASSERT_EQ(::mkdir((m_store + ".lock").c_str(), 0700), 0);

    const tooltest::Result run = sweep();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(tooltest::dumpStore(), registered);
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), kBanner.size() + 1);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4), kBanner);
    EXPECT_EQ(out.back(), kPause);
    // Skips the four banner lines and the final prompt. A set is enough because the loop looks up
    // each line by its text.
    const std::set<std::string> report(out.begin() + 4, out.end() - 1);
    for (const std::string& key : expectedKeys()) {
        // The machine rows stay this time, so their view under HKEY_CLASSES_ROOT still shows them.
        // Such a path is translated before the lookup: the prefix with its backslash is 18
        // characters, so HKEY_CLASSES_ROOT\CLSID\x is sought as
        // HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\x.
        const bool written = std::find(registered.begin(), registered.end(),
                                       key.rfind("HKEY_CLASSES_ROOT\\", 0) == 0
                                           ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\" + key.substr(18)
                                           : key) != registered.end();
        EXPECT_EQ(report.count(key + (written ? " - Error deleting key." : " - Key not found.")), 1u) << key;
    }
    // Below a key that stays, the first subkey that could not go is reported too, deepest first.
    const std::string progId = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\hostlink.AxZynViewActiveX";
    const auto at = std::find(out.begin(), out.end(), progId + " - Error deleting key.");
    ASSERT_NE(at, out.end());
    // DeleteKeyTree stops at the first child that fails and then reports the parent, so the two
    // lines are adjacent.
    EXPECT_EQ(*(at - 1), progId + "\\CLSID - Error deleting key.");
    for (const std::string& line : report)
        EXPECT_EQ(line.find("Error opening key"), std::string::npos) << line;
    ::rmdir((m_store + ".lock").c_str());
}

TEST_F(RegsweepTest, DeleteKeyTreeTakesSubkeysAndAddsNoSecondBackslash)
{
    // Several children and a branch three levels deep exercise the recursion; Neighbour lies
    // beside the target and must survive.
    for (const char16_t* key : {u"Software\\Zv\\hostlink.Sample\\CLSID", u"Software\\Zv\\hostlink.Sample\\CurVer",
                                u"Software\\Zv\\hostlink.Sample\\Deep\\Deeper\\Deepest",
                                u"Software\\Zv\\hostlink.Sample\\Deep\\Side", u"Software\\Zv\\Neighbour"})
        ASSERT_TRUE(tooltest::createKey(false, key));
    {
        std::ostringstream out;
        EXPECT_TRUE(regsweep::DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Zv\\hostlink.Sample\\", out));
        // A doubled backslash would make a malformed path that cannot be opened.
        EXPECT_EQ(out.str(), "");
    }
    // The parents of the deleted key remain, and the three roots are listed even when they hold
    // nothing.
    EXPECT_EQ(tooltest::dumpStore(),
              (std::vector<std::string>{"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\Software",
                                        "HKEY_CURRENT_USER\\Software\\Zv",
                                        "HKEY_CURRENT_USER\\Software\\Zv\\Neighbour", "HKEY_USERS"}));
    std::ostringstream out;
    // A missing key is a success too, and the message repeats the trailing backslash as it was
    // passed.
    EXPECT_TRUE(regsweep::DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Zv\\Gone\\", out));
    EXPECT_EQ(out.str(), "HKEY_CURRENT_USER\\Software\\Zv\\Gone\\ - Key not found.\n");
}

TEST_F(RegsweepTest, PathsOutsideTheRootsAreRefused)
{
    // Gives the refused calls something they could have deleted, so the final comparison of dumps
    // has meaning.
    ASSERT_TRUE(tooltest::createKey(false, u"Software\\Zv"));
    const std::vector<std::string> before = tooltest::dumpStore();
    // In turn: a root outside the table, a root without a backslash, a root with an empty subkey,
    // and an empty path.
    for (const std::u16string& path :
         {std::u16string(u"HKEY_USERS\\Software"), std::u16string(u"HKEY_CURRENT_USER"),
          std::u16string(u"HKEY_CURRENT_USER\\"), std::u16string()}) {
        std::ostringstream out;
        EXPECT_FALSE(regsweep::DeleteKeyPath(path, out));
        EXPECT_EQ(out.str(), toolconsole::toUtf8(path) + " - Error opening key.\n");
    }
    EXPECT_EQ(tooltest::dumpStore(), before);
}

} // namespace
