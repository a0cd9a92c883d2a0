// zvshot's command line on bad input: every row ends with a clear message on stderr and its
// exit status, never a signal. The program runs as a child process, as a user starts it.

#include "program_run.h"
#include "zyn_testkit.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using app_test::ProgramRun;

// Runs zvshot with `args`, its stderr collected through `errorFile`, stdout discarded.
ProgramRun RunZvshot(const std::vector<std::string>& args, const std::string& errorFile)
{
    return app_test::RunProgram(ZVSHOT_PROGRAM, args, errorFile);
}

TEST(Zvshot, BadInputGivesAMessageAndAnExitStatus)
{
    zyn::testkit::TempDir dir;
    const std::string broken = dir.File("broken.step");
    ASSERT_TRUE(zyn::testkit::WriteBytes(broken, "ISO-10303-21;\nHEADER;\nthis is not STEP\n"));
    const std::string truncated = dir.File("truncated.igs");
    ASSERT_TRUE(zyn::testkit::WriteTruncatedIges(truncated, 0.3));
    const std::string empty = dir.File("empty.stl");
    ASSERT_TRUE(zyn::testkit::WriteBytes(empty, ""));
    const std::string text = dir.File("notes.txt");
    ASSERT_TRUE(zyn::testkit::WriteBytes(text, "a model? no\n"));
    const std::string out = dir.File("out.png");

    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message; // part of stderr
    };
    const std::vector<Row> rows = {
        {"missing file", {dir.File("nothere.step"), "-o", out}, 1, "does not exist"},
        {"a folder", {dir.Path(), "-o", out}, 1, "is not a regular file"},
        {"unknown format", {text, "-o", out}, 1, "no format the kernel reads"},
        {"broken STEP", {broken, "-o", out}, 1, "broken.step"},
        // What is left of the file holds no shape: read, but nothing to show.
        {"truncated IGES", {truncated, "-o", out}, 3, "truncated.igs"},
        {"empty STL", {empty, "-o", out}, 1, "empty.stl"},
        {"unknown option", {"--frobnicate"}, 2, "unknown option"},
        {"unknown surface", {"--surface", "paper"}, 2, "unknown surface"},
        {"unknown corner", {"--corner", "4"}, 2, "unknown corner"},
        {"option without value", {"-o"}, 2, "needs a value"},
        {"two models", {broken, empty}, 2, "one model at a time"},
        {"unwritable picture", {"--surface", "test", "-o", dir.File("no/such/folder/out.png")}, 1, "cannot write"},
    };
    for (const Row& row : rows) {
        const ProgramRun run = RunZvshot(row.args, dir.File("errors.txt"));
        EXPECT_TRUE(run.exited) << row.name << ": died of signal " << run.status << "\n" << run.errors;
        EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.errors;
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << row.name << ": " << run.errors;
        EXPECT_EQ(run.errors.find("zvshot: "), 0u) << row.name << ": " << run.errors;
    }
}

// The pixel at the picture's centre as (r, g, b); false when the PNG cannot be read.
bool CentrePixel(const std::string& png, int rgb[3])
{
    FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, png.c_str(), PNG_DEFAULT);
    if (!bitmap)
        return false;
    RGBQUAD colour{};
    const bool read = FreeImage_GetPixelColor(bitmap, FreeImage_GetWidth(bitmap) / 2,
                                              FreeImage_GetHeight(bitmap) / 2, &colour) != FALSE;
    FreeImage_Unload(bitmap);
    rgb[0] = colour.rgbRed;
    rgb[1] = colour.rgbGreen;
    rgb[2] = colour.rgbBlue;
    return read;
}

// Faces that close a shell are sewn into a solid and drawn, as the viewer reads them; a file
// with nothing to draw writes its picture and says so with exit status 3.
TEST(Zvshot, LooseFacesAreSewnAndAnEmptyPictureIsNoSuccess)
{
    zyn::testkit::TempDir dir;
    const std::string faces = dir.File("faces.igs");
    ASSERT_TRUE(zyn::testkit::WriteBoxFacesIges(faces));
    const std::string curve = dir.File("curve.igs");
    ASSERT_TRUE(zyn::testkit::WriteCurveIges(curve));

    const std::string drawn = dir.File("faces.png");
    const ProgramRun box = RunZvshot({faces, "--surface", "test", "-o", drawn}, dir.File("errors.txt"));
    ASSERT_TRUE(box.exited) << box.errors;
    EXPECT_EQ(box.status, 0) << box.errors;
    int rgb[3] = {0, 0, 0};
    ASSERT_TRUE(CentrePixel(drawn, rgb));
    // The background is (40, 60, 90).
    EXPECT_TRUE(std::abs(rgb[0] - 40) > 8 || std::abs(rgb[1] - 60) > 8 || std::abs(rgb[2] - 90) > 8)
        << rgb[0] << " " << rgb[1] << " " << rgb[2];

    const std::string empty = dir.File("curve.png");
    const ProgramRun line = RunZvshot({curve, "--surface", "test", "-o", empty}, dir.File("errors.txt"));
    ASSERT_TRUE(line.exited) << line.errors;
    EXPECT_EQ(line.status, 3) << line.errors;
    EXPECT_NE(line.errors.find("zvshot: the picture shows nothing of the model"), std::string::npos) << line.errors;
    EXPECT_TRUE(CentrePixel(empty, rgb)) << "the picture is written all the same";
}

} // namespace
