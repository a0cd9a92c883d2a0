// zynviewer as a user starts it: the screenshot of a test-kit assembly shows the main window
// with the model in its view; bad command lines and unreadable files end with a message and a
// non-zero status, never a signal.

#include "program_run.h"
#include "zyn_testkit.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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
