#include "tooltest.h"

#include <w32/winreg.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::vector<std::string> kBanner = {
    "*********************************",
    "***HostLink Dependency Test***",
    "*********************************",
    "",
};
const std::string kPause = "Press any key to continue . . .";
const std::string kNotFound = "Error The specified module could not be found.";
// After an exception the probe reports whatever the last system error was.
const std::string kAnyError = "Error <n>";

struct Row {
    const char* name;
    const char* library; // put beside w32 as libhostlink.so; null: none
    const char* registerDoes;
    const char* unregisterDoes;
    std::vector<std::string> report; // the lines between banner and pause; "<n>" stands for a number
    int exitCode;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"Control",
     HOSTLINKPROBE_CONTROL,
     "ok",
     "ok",
     {"Load Library ok", "Get Function DllRegisterServer ok", "Dll registred ok",
      "Get Function DllUnregisterServer ok", "Dll unregistred ok", "Free library"},
     0},
    // The working folder holds a library by both names: it is never looked at.
    {"Alone", nullptr, "ok", "ok", {"Load Library false", kNotFound}, 1},
    {"MissingDependency", HOSTLINKPROBE_NEEDS_ABSENT, "ok", "ok", {"Load Library false", kNotFound}, 1},
    {"MissingImport", HOSTLINKPROBE_UNRESOLVED, "ok", "ok", {"Load Library false", "Error 127"}, 1},
    {"NoRegisterEntryPoint",
     HOSTLINKPROBE_NO_REGISTER,
     "ok",
     "ok",
     {"Load Library ok", "Get Function DllRegisterServer false", "Error 127", "Free library"},
     1},
    {"NoUnregisterEntryPoint",
     HOSTLINKPROBE_NO_UNREGISTER,
     "ok",
     "ok",
     {"Load Library ok", "Get Function DllRegisterServer ok", "Dll registred ok",
      "Get Function DllUnregisterServer false", "Error 127", "Free library"},
     1},
    {"UnregisterFails",
     HOSTLINKPROBE_SCRIPTED,
     "ok",
     "fail",
     {"Load Library ok", "Get Function DllRegisterServer ok", "Dll registred ok",
      "Get Function DllUnregisterServer ok", "Dll unregistred false", "Error 0x80004005", "Free library"},
     1},
    // Only the unregister step decides the exit code.
    {"RegisterFails",
     HOSTLINKPROBE_SCRIPTED,
     "fail",
     "ok",
     {"Load Library ok", "Get Function DllRegisterServer ok", "Dll registred false", "Error 0x80004005",
      "Get Function DllUnregisterServer ok", "Dll unregistred ok", "Free library"},
     0},
    {"RegisterThrows",
     HOSTLINKPROBE_SCRIPTED,
     "throw",
     "ok",
     {"Load Library ok", "Get Function DllRegisterServer ok", "Dll registred " + kAnyError,
      "Get Function DllUnregisterServer ok", "Dll unregistred ok", "Free library"},
     0},
    {"UnregisterThrows",
     HOSTLINKPROBE_SCRIPTED,
     "ok",
     "throw",
     {"Load Library ok", "Get Function DllRegisterServer ok", "Dll registred ok",
      "Get Function DllUnregisterServer ok", "Dll unregistred " + kAnyError, "Free library"},
     1},
};

// The line, where "<n>" in the expected text matches one decimal number.
bool matches(const std::string& line, const std::string& expected)
{
    const std::size_t at = expected.find("<n>");
    if (at == std::string::npos)
        return line == expected;
    const std::string tail = expected.substr(at + 3);
    if (line.size() <= at + tail.size() || line.compare(0, at, expected, 0, at) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string number = line.substr(at, line.size() - at - tail.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

class HostlinkprobeTest : public testing::TestWithParam<Row>
{};

TEST_P(HostlinkprobeTest, ReportsEachStepAndExitsByTheUnregisterStep)
{
    const Row& row = GetParam();
    tooltest::TempFolder folder;
    const std::string& root = folder.path();
    // The build's layout: the program in bin, w32 and the control library in lib.
    tooltest::copyFile(HOSTLINKPROBE_PROGRAM, root + "/bin/hostlinkprobe", true);
    tooltest::copyFile(HOSTLINKPROBE_W32, root + "/lib/libw32.so");
    if (row.library)
        tooltest::copyFile(row.library, root + "/lib/libhostlink.so");
    tooltest::copyFile(HOSTLINKPROBE_CONTROL, root + "/work/libhostlink.so");
    tooltest::copyFile(HOSTLINKPROBE_CONTROL, root + "/work/hostlink.dll");

    const std::string store = root + "/registry.dat";
    ::setenv("W32_REGISTRY_FILE", store.c_str(), 1);
    // The keys Windows always has, so that unregistering leaves the store as it was.
    for (const char16_t* key :
         {u"SOFTWARE\\Classes\\CLSID", u"SOFTWARE\\Classes\\TypeLib", u"SOFTWARE\\Classes\\Interface"})
        ASSERT_TRUE(tooltest::createKey(true, key));
    const std::vector<std::string> before = tooltest::dumpStore();

    ::setenv("HOSTLINKPROBE_TEST_REGISTER", row.registerDoes, 1);
    ::setenv("HOSTLINKPROBE_TEST_UNREGISTER", row.unregisterDoes, 1);
    std::vector<std::string> environment;
#ifdef HOSTLINKPROBE_SANITIZED
    // A sanitizer's dlopen interceptor is the caller the dynamic linker sees, and its RUNPATH is
    // not w32's: the folder that w32's RUNPATH names is given this way instead.
    environment.push_back("LD_LIBRARY_PATH=" + root + "/lib");
#endif
    const tooltest::Result run = tooltest::run(root + "/bin/hostlinkprobe", store, root + "/work", environment);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;

    std::vector<std::string> expected = kBanner;
    expected.insert(expected.end(), row.report.begin(), row.report.end());
    expected.push_back(kPause);
    const std::vector<std::string> out = tooltest::lines(run.out);
    ASSERT_EQ(out.size(), expected.size()) << run.out << run.err;
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(matches(out[i], expected[i])) << "line " << i << ": " << out[i];
    EXPECT_EQ(tooltest::dumpStore(), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, HostlinkprobeTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
