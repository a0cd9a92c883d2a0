// zynviewer as a user starts it: the screenshot of a test-kit assembly shows the main window
// with the model in its view; bad command lines and unreadable files end with a message and a
// non-zero status, never a signal.

#include "program_run.h"
#include "zyn_testkit.h"

#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using app_test::ProgramRun;

ProgramRun RunZynviewer(const std::vector<std::string>& args, const std::string& errorFile,
                        const std::string& runtimeDir = {})
{
    std::vector<std::pair<std::string, std::string>> environment = {
        {"XDG_CONFIG_HOME", "/nonexistent-zynviewer-test"}};
    if (!runtimeDir.empty())
        environment.emplace_back("XDG_RUNTIME_DIR", runtimeDir);
    return app_test::RunProgram(ZYNVIEWER_PROGRAM, args, errorFile, environment);
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The processes whose parent is this one, by their names ("zyn_import_worker", ...), zombies
// included.
std::vector<std::string> ChildNames()
{
    std::vector<std::string> names;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return names;
    while (const dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ..."
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
            names.push_back(line.substr(open + 1, close - open - 1));
    }
    ::closedir(proc);
    return names;
}

// Pixels of the rectangle that differ from their row's colour at the rectangle's left edge.
int ModelPixels(const QImage& image, const QRect& area, QPointF* centre)
{
    int count = 0;
    double sx = 0.0;
    double sy = 0.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QColor background = image.pixelColor(area.left(), y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            if (d > 40) {
                ++count;
                sx += x;
                sy += y;
            }
        }
    }
    if (count > 0)
        *centre = QPointF(sx / count, sy / count);
    return count;
}

class ZynviewerTest : public ::testing::Test
{
protected:
    zyn::testkit::TempDir m_dir;
    std::string path(const char* name) const { return m_dir.File(name); }
};

} // namespace

TEST_F(ZynviewerTest, ScreenshotShowsTheWindowWithTheModelInItsView)
{
    const std::string model = path("assembly.step");
    ASSERT_TRUE(zyn::testkit::WriteAssemblyStep(model, 2));
    // Kept beside the test program for a look.
    const std::string shot = std::string(ZYNVIEWER_TEST_OUT) + "/zynviewer_assembly.png";
    std::remove(shot.c_str());
    const ProgramRun run = RunZynviewer({"--screenshot", shot, model}, path("errors.txt"));
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.status, 0) << run.errors;
    const QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(1280, 800));
    // Right of the tree panel and below the ribbon: the view with the model at its middle.
    QPointF centre;
    const int count = ModelPixels(image, QRect(330, 260, 940, 480), &centre);
    EXPECT_GT(count, 1000) << "the model shows";
    EXPECT_NEAR(centre.x(), 640.0, 120.0);
}

TEST_F(ZynviewerTest, FailuresExitNonZeroWithAMessage)
{
    const std::string broken = path("broken.step");
    ASSERT_TRUE(zyn::testkit::WriteBytes(broken, "ISO-10303-21;\nHEADER;\nnot a step file"));
    const std::string text = path("notes.txt");
    ASSERT_TRUE(zyn::testkit::WriteBytes(text, "not a model"));
    struct Row {
        std::vector<std::string> args;
        int status; // 0: any non-zero
    };
    const std::vector<Row> rows = {
        {{"--screenshot", path("a.png"), path("missing.step")}, 0},
        {{"--screenshot", path("b.png"), broken}, 0},
        {{"--screenshot", path("c.png"), text}, 0},
        {{"--screenshot"}, 2},
        {{"--bogus"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.back());
        const ProgramRun run = RunZynviewer(row.args, path("errors.txt"));
        ASSERT_TRUE(run.exited);
        if (row.status != 0)
            EXPECT_EQ(run.status, row.status);
        else
            EXPECT_NE(run.status, 0);
        EXPECT_NE(run.errors.find("zynviewer:"), std::string::npos) << run.errors;
    }
}

// Each way a file can fail to read: the message's first line names the file, the second says why,
// it is printed once, and both zynviewer --screenshot and zvshot exit 1.
TEST_F(ZynviewerTest, AFileThatCannotBeReadSaysWhyOnceAndExitsOne)
{
    namespace tk = zyn::testkit;
    struct Row {
        const char* name;
        std::function<std::string()> make; // the path given; empty: the row cannot be made here
        const char* cause;                  // part of the second line
    };
    const std::vector<Row> rows = {
        {"truncated native file",
         [&] {
             const std::string file = path("cut.zyn");
             SPtr<MbModel> model(new MbModel());
             model->AddItem(*new MbInstance(*new MbMesh(), MbPlacement3D()));
             if (zyn::ExportIntoFile(*model, std::wstring(file.begin(), file.end())) != cnv_Success)
                 return std::string();
             const std::string bytes = tk::ReadBytes(file);
             return tk::WriteBytes(file, bytes.substr(0, bytes.size() / 2)) ? file : std::string();
         },
         "\nThe file is damaged or cut short.\n"},
        {"text named as STEP", [&] { return tk::WriteBytes(path("notes.step"), "notes\n") ? path("notes.step") : ""; },
         "\nIt is not a valid file of its format.\n"},
        {"folder", [&] { return ::mkdir(path("folder.step").c_str(), 0700) == 0 ? path("folder.step") : ""; },
         "\nNot a regular file.\n"},
        {"FIFO", [&] { return ::mkfifo(path("pipe.step").c_str(), 0600) == 0 ? path("pipe.step") : ""; },
         "\nNot a regular file.\n"},
        {"no read permission",
         [&] {
             const std::string file = path("locked.step");
             if (::geteuid() == 0 || !tk::WriteBytes(file, "ISO-10303-21;\n") || ::chmod(file.c_str(), 0) != 0)
                 return std::string();
             return file;
         },
         "\nPermission denied.\n"},
        {"STEP whose part files are missing",
         [&] {
             const std::string folder = path("asm");
             if (::mkdir(folder.c_str(), 0700) != 0 || !tk::WriteAssemblyStepExternal(folder + "/asm.step") ||
                 ::unlink((folder + "/BOX.stp").c_str()) != 0 || ::unlink((folder + "/CYL.stp").c_str()) != 0)
                 return std::string();
             return folder + "/asm.step";
         },
         "BOX.stp"},
        {"name that is not UTF-8",
         [&] {
             const std::string file = path("bad\xff.step");
             return tk::WriteAssemblyStep(file) ? file : std::string();
         },
         "\nIts name cannot be read: it is not valid UTF-8.\n"},
        {"missing file", [&] { return path("absent.step"); }, "\nNo such file.\n"},
        {"over-long name", [&] { return path(std::string(300, 'a').append(".step").c_str()); },
         "\nThe name is too long.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = row.make();
        if (file.empty()) {
            std::printf("[ skipped row ] %s: cannot be made here\n", row.name);
            continue;
        }
        const ProgramRun run = RunZynviewer({"--screenshot", path("shot.png"), file}, path("errors.txt"));
        ASSERT_TRUE(run.exited) << "signal " << run.status;
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(Count(run.errors, "Error reading file "), 1) << run.errors;
        // A name that is not UTF-8 is shown as well as it can be: its folder at least.
        const bool plainName = file.find('\xff') == std::string::npos;
        EXPECT_NE(run.errors.find("Error reading file " + (plainName ? file + ".\n" : m_dir.Path())), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(row.cause), std::string::npos) << run.errors;

#ifdef ZVSHOT_PROGRAM
        const ProgramRun shot = app_test::RunProgram(ZVSHOT_PROGRAM, {file, "--surface", "test", "-o", path("z.png")},
                                                     path("zvshot-errors.txt"));
        ASSERT_TRUE(shot.exited) << "signal " << shot.status;
        EXPECT_EQ(shot.status, 1) << shot.errors;
        EXPECT_EQ(shot.errors.find("no such file"), std::string::npos) << shot.errors;
#endif
    }
}

// A good model: nothing on standard error, and no import worker is left behind, running or
// unreaped. This process takes orphans in, so a worker the viewer left would show up here.
TEST_F(ZynviewerTest, AGoodReadIsQuietAndLeavesNoWorkerBehind)
{
    const std::string model = path("assembly.step");
    ASSERT_TRUE(zyn::testkit::WriteAssemblyStep(model, 1));
    const std::string runtime = path("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const ProgramRun run = RunZynviewer({"--screenshot", path("quiet.png"), model}, path("errors.txt"), runtime);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> left = ChildNames();
    // Reap whatever came to us, so that no later test meets it.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    for (const std::string& name : left)
        ADD_FAILURE() << "left behind: " << name;
}
