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
#include <QFile>
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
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
#include <thread>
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

// The largest viewable top-level window of a process on the test's display, or 0.
Window WindowOfProcess(Display* display, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    long foundArea = 0;
    for (unsigned i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) != Success || !data)
            continue;
        const long owner = items == 1 && format == 32 ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        XWindowAttributes attributes{};
        if (owner != pid || !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        const long area = static_cast<long>(attributes.width) * attributes.height;
        if (area > foundArea) {
            found = children[i];
            foundArea = area;
        }
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager's close button sends.
void AskToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Ctrl+Q pressed as a user presses it, with the window focused.
void PressCtrlQ(Display* display, Window window)
{
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode q = XKeysymToKeycode(display, XK_q);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, q, True, CurrentTime);
    XTestFakeKeyEvent(display, q, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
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

// Closing the window (as a window manager's close button asks, or with Ctrl+Q), at any moment
// after it shows (while the model is read or after), ends the program normally, with the settings
// and the recent files written.
TEST_F(ZynviewerTest, ClosingTheWindowEndsTheProgramCleanly)
{
    const std::string model = path("assembly.step");
    ASSERT_TRUE(zyn::testkit::WriteAssemblyStep(model, 2));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display != nullptr);
    // Windows come and go while they are listed: an error about one that went is no failure.
    const XErrorHandler previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // ThreadSanitizer makes each start many times slower: fewer runs there; the other builds
    // close it 20 times each way.
#if defined(__SANITIZE_THREAD__)
    constexpr int kRuns = 4;
#else
    constexpr int kRuns = 20;
#endif
    for (const bool byKey : {false, true}) {
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE(std::string(byKey ? "Ctrl+Q" : "window close") + ", run " + std::to_string(i));
            const std::string config = path(("config" + std::to_string(byKey) + "_" + std::to_string(i)).c_str());
            // Some closes come while the model is read, most after it is shown.
            const int settleMs = (i % 4) * 700;
            const app_test::StartedProgram started = app_test::StartProgram(
                ZYNVIEWER_PROGRAM, {model}, path("errors.txt"), {{"XDG_CONFIG_HOME", config}});
            ASSERT_GT(started.pid, 0);
            Window window = 0;
            for (int waited = 0; !window && waited < 60000; waited += 50) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                window = WindowOfProcess(display, started.pid);
            }
            ASSERT_NE(window, 0u) << "the main window showed";
            std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
            if (byKey)
                PressCtrlQ(display, window);
            else
                AskToClose(display, window);
            const app_test::ProgramRun run = app_test::WaitProgram(started, 30000);
            ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors;
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors.find("AddressSanitizer"), std::string::npos) << run.errors;
            if (settleMs >= 1400) {
                QFile settings(QString::fromStdString(config + "/orvane/ZynViewer.conf"));
                ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the settings were written";
                EXPECT_TRUE(settings.readAll().contains("recentFileList")) << "the recent files were written";
            }
        }
    }
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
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
// At trace level the start says where its time goes, step by step and in order (at the default
// level it is quiet: see below).
TEST_F(ZynviewerTest, TheStartLogsEachOfItsStepsAtTraceLevel)
{
    const std::string model = path("assembly.step");
    ASSERT_TRUE(zyn::testkit::WriteAssemblyStep(model, 1));
    const ProgramRun run = app_test::RunProgram(
        ZYNVIEWER_PROGRAM, {"--screenshot", path("traced.png"), model}, path("errors.txt"),
        {{"XDG_CONFIG_HOME", "/nonexistent-zynviewer-test"}, {"ZYNVIEWER_STDERR_LEVEL", "0"}});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.status, 0) << run.errors;
    const char* const steps[] = {"application",       "plug-ins loaded", "main window built",
                                 "main window shown", "reads started",   "reads ended",
                                 "frame drawn",       "screenshot written", "ended"};
    std::size_t from = 0;
    for (const char* step : steps) {
        const std::size_t at = run.errors.find(std::string("start: ") + step + " at ", from);
        EXPECT_NE(at, std::string::npos) << step << " missing or out of order in:\n" << run.errors;
        if (at != std::string::npos)
            from = at;
    }
}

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
