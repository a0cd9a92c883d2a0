// zynviewer as a user starts it: the screenshot of a test-kit assembly shows the main window
// with the model in its view; bad command lines and unreadable files end with a message and a
// non-zero status, never a signal.

#include "program_run.h"
#include "zyn_testkit.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using app_test::ProgramRun;

ProgramRun RunZynviewer(const std::vector<std::string>& args, const std::string& errorFile)
{
    return app_test::RunProgram(ZYNVIEWER_PROGRAM, args, errorFile,
                                {{"XDG_CONFIG_HOME", "/nonexistent-zynviewer-test"}});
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
    ASSERT_NE(display, nullptr);
    constexpr int kRuns = 20;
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
}
