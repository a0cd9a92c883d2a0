// zvview as a user starts it: the screenshot of a test-kit assembly shows the model at the centre
// and the background at the corners, and covers what zvshot's picture of it covers; bad command
// lines and unreadable files end with a message and a non-zero status, never a signal.

#include "program_run.h"
#include "zyn_testkit.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using app_test::ProgramRun;
using app_test::RunProgram;

// Pixels that differ from their row's background (the picture's left column, a vertical
// gradient or a plain colour), the orientation marker's bottom-right corner left out.
std::vector<bool> ModelMask(const QImage& image, int* count)
{
    std::vector<bool> mask(static_cast<std::size_t>(image.width() * image.height()), false);
    *count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor background = image.pixelColor(0, y);
        for (int x = 0; x < image.width(); ++x) {
            if (x > image.width() * 3 / 4 && y > image.height() * 3 / 4)
                continue;
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            if (d > 40) {
                mask[static_cast<std::size_t>(y * image.width() + x)] = true;
                ++*count;
            }
        }
    }
    return mask;
}

// Pixels of `a` farther than one pixel from every pixel of `b`: the outline the renderers draw
// around a silhouette may differ by a pixel.
int Outside(const std::vector<bool>& a, const std::vector<bool>& b, int width, int height)
{
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!a[static_cast<std::size_t>(y * width + x)])
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                           b[static_cast<std::size_t>(ny * width + nx)];
                }
            count += near ? 0 : 1;
        }
    return count;
}

class ZvviewTest : public ::testing::Test
{
protected:
    zyn::testkit::TempDir m_dir;
    std::string path(const char* name) const { return m_dir.File(name); }
};

} // namespace

TEST_F(ZvviewTest, ScreenshotOfAnAssemblyCoversWhatZvshotCovers)
{
    const std::string model = path("assembly.step");
    ASSERT_TRUE(zyn::testkit::WriteAssemblyStep(model, 2));
    // Kept beside the test program for a look.
    const std::string ours = std::string(ZVVIEW_TEST_OUT) + "/zvview_assembly.png";
    const std::string peer = std::string(ZVVIEW_TEST_OUT) + "/zvshot_assembly.png";
    const ProgramRun view = RunProgram(ZVVIEW_PROGRAM, {model, "--screenshot", ours, "--size", "800x600"});
    ASSERT_TRUE(view.exited);
    ASSERT_EQ(view.status, 0);
    const ProgramRun shot = RunProgram(ZVSHOT_PROGRAM, {model, "-o", peer});
    ASSERT_TRUE(shot.exited);
    ASSERT_EQ(shot.status, 0);

    const QImage a(QString::fromStdString(ours));
    const QImage b(QString::fromStdString(peer));
    ASSERT_EQ(a.size(), QSize(800, 600));
    ASSERT_EQ(b.size(), a.size());
    int ourCount = 0;
    int peerCount = 0;
    const std::vector<bool> ourMask = ModelMask(a, &ourCount);
    const std::vector<bool> peerMask = ModelMask(b, &peerCount);
    ASSERT_GT(ourCount, 1000) << "the model shows";
    // The model sits at the centre: its mask's centroid near the picture's.
    double cx = 0.0;
    double cy = 0.0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (ourMask[static_cast<std::size_t>(y * 800 + x)]) {
                cx += x;
                cy += y;
            }
    EXPECT_NEAR(cx / ourCount, 400.0, 40.0);
    EXPECT_NEAR(cy / ourCount, 300.0, 40.0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 599)})
        EXPECT_FALSE(ourMask[static_cast<std::size_t>(corner.y() * 800 + corner.x())]) << "background at the corner";
    const int mismatch = Outside(ourMask, peerMask, 800, 600) + Outside(peerMask, ourMask, 800, 600);
    EXPECT_LE(mismatch, peerCount / 100) << ourCount << " vs " << peerCount << " pixels";
}

TEST_F(ZvviewTest, FailuresExitNonZeroWithoutASignal)
{
    const std::string broken = path("broken.step");
    ASSERT_TRUE(zyn::testkit::WriteBytes(broken, "ISO-10303-21;\nHEADER;\nnot a step file"));
    const std::vector<std::vector<std::string>> rows = {
        {path("missing.step"), "--screenshot", path("a.png")},
        {broken, "--screenshot", path("b.png")},
        {"--size", "0x5"},
        {"--screenshot"},
        {"--bogus"},
    };
    for (const auto& args : rows) {
        const ProgramRun run = RunProgram(ZVVIEW_PROGRAM, args);
        EXPECT_TRUE(run.exited) << args.front();
        EXPECT_NE(run.status, 0) << args.front();
    }
}
