// zvshot: one model file to one picture through the whole library, as the viewer draws it,
// with the time each phase takes.
//
//   zvshot [model] [-o out.png] [--check] [--surface native|test] [--corner 0-3]
//
// Without a model it draws an assembly of the kernel's test kit. --check draws in shaded mode
// and compares the picture with OpenCASCADE's own meshes drawn with the same camera. --corner puts
// the orientation marker top left (0), top right (1), bottom left (2) or bottom right (3, the
// default). A picture that shows nothing of the model is written, but the exit status says so.

#include "zvshot_child.h"
#include "zvshot_floor.h"
#include "zvshot_pipeline.h"

#include "zyn_testkit.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace zvshot;

constexpr int kShadedMode = 0;
// Share of the floor's covered pixels the picture may differ in.
constexpr double kCoverageTolerance = 0.01;
// Two surfaces' pictures: share of pixels off by more than this much.
constexpr double kAgreementShare = 0.01;
constexpr int kAgreementLevel = 3;
// Applied to both pictures in RunCheck, so the floor and the shot are split into model and
// background by the same measure.
constexpr int kBackgroundLevel = kBackgroundTolerance;

// Exit statuses.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNothingShown = 3;

struct Arguments {
    // Left empty, it makes main write and draw the test kit's assembly.
    std::string model;
    std::string output = "zvshot.png";
    bool check = false;
    // Empty unless --surface was given; ChooseSurface then decides by itself.
    std::optional<Surface> surface;
    // -1 means that --corner was not given; main hands the value on to the drawing options as it
    // is.
    int corner = -1;
};

// The long help goes to stdout only, where it was asked for; after a mistake stderr gets just the
// one usage line, below the error message.
void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "usage: zvshot [model] [-o out.png] [--check] [--surface native|test] [--corner 0-3]\n");
    if (to != stdout)
        return;
    std::fprintf(
        to, "\nDraws the model (without one: the test kit's five-part assembly) as the viewer does, fitted\n"
            "in the isometric view, into an 800 x 600 PNG (default zvshot.png), and prints each phase's time.\n"
            "\n"
            "  -o out.png          where the picture goes\n"
            "  --check             also compare the picture with OpenCASCADE's own meshes\n"
            "  --surface KIND      native: the library's own off-screen surface (needs a display);\n"
            "                      test: the test platform's EGL surfaceless context\n"
            "  --corner N          the orientation marker's corner: 0 top left, 1 top right,\n"
            "                      2 bottom left, 3 bottom right (default)\n"
            "\n"
            "Exit status: 0 the picture shows the model; 1 the model could not be read or drawn, or the\n"
            "check failed; 2 a bad command line; 3 the picture was written but shows nothing of the model.\n");
}

// 0: go on; otherwise the exit status.
int ParseArguments(int argc, char** argv, Arguments& args)
{
    bool haveModel = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            PrintUsage(stdout);
            // 0 would mean "go on", so help returns a negative value, which main turns into exit
            // status 0.
            return -1;
        }
        if (a == "-o" || a == "--surface" || a == "--corner") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zvshot: %s needs a value\n", a.c_str());
                return kExitUsage;
            }
            // Moving `i` on here takes the value out of the loop's sight, so it is never read as
            // an option or a model, even when it starts with a dash.
            const std::string value = argv[++i];
            if (a == "-o") {
                args.output = value;
            } else if (a == "--corner") {
                // The length is tested first, so value[0] is looked at only when there is exactly
                // one character; '2' then becomes 2 below, while "10" is refused.
                if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                    std::fprintf(stderr, "zvshot: unknown corner \"%s\" (0 to 3)\n", value.c_str());
                    return kExitUsage;
                }
                args.corner = value[0] - '0';
            } else if (value == "native") {
                args.surface = Surface::Native;
            } else if (value == "test") {
                args.surface = Surface::Test;
            } else {
                std::fprintf(stderr, "zvshot: unknown surface \"%s\" (native or test)\n", value.c_str());
                return kExitUsage;
            }
        } else if (a == "--check") {
            args.check = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zvshot: unknown option \"%s\"\n", a.c_str());
            PrintUsage(stderr);
            return kExitUsage;
        } else if (haveModel) {
            std::fprintf(stderr, "zvshot: one model at a time (\"%s\" is a second)\n", a.c_str());
            return kExitUsage;
        } else {
            // An empty argument also lands here, and `args.model` stays empty. `haveModel` is kept
            // apart from the string so that a further argument is still refused as a second model.
            args.model = a;
            haveModel = true;
        }
    }
    return 0;
}

// The surface to draw on; nullopt (with a message) when the one asked for is not there.
std::optional<Surface> ChooseSurface(const Arguments& args)
{
    // A surface named on the command line is never swapped for another: if it is missing, the run
    // fails. Without one, the native surface is tried only when DISPLAY is set and not empty, and
    // a failed try is reported before falling back.
    std::string why;
    if (args.surface) {
        if (IsSurfaceAvailable(*args.surface, why))
            return args.surface;
        std::fprintf(stderr, "zvshot: --surface %s is not available: %s\n",
                     *args.surface == Surface::Native ? "native" : "test", why.c_str());
        return std::nullopt;
    }
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        if (IsSurfaceAvailable(Surface::Native, why))
            return Surface::Native;
        std::fprintf(stderr, "zvshot: the native surface is not available (%s); drawing on the test surface\n",
                     why.c_str());
    }
    // Not probed here, unlike the native surface, because there is nothing left to fall back to.
    return Surface::Test;
}

void PrintReport(const ShotReport& r, long peakKb)
{
    std::printf("application: %.1f ms\n", r.applicationMs);
    std::printf("load: %.1f ms (%ld items, read while the view is set up)\n", r.loadMs, r.items);
    std::printf("view: %.1f ms (800 x 600 off-screen target)\n", r.viewMs);
    std::printf("scene build: %.1f ms (%ld segments, %ld leaves, %ld distinct representations)\n", r.sceneBuildMs,
                r.segments, r.leaves, r.representations);
    std::printf("tessellation: %.1f ms (%d geometries, %ld triangles, sag %.6g)\n", r.tessellationMs,
                r.buildMaximum, r.triangles, r.sag);
    std::printf("first frame: %.1f ms\n", r.firstFrameMs);
    std::printf("time to first frame: %.1f ms\n", r.totalMs);
    // `peakKb` is in units of 1024 bytes: 262144 prints as 256.0 MiB.
    std::printf("peak memory: %.1f MiB\n", double(peakKb) / 1024.0);
}

// False, with the reason on stderr, when the picture shows nothing of the model.
bool ReportShowsModel(const ShotReport& r, int width, int height)
{
    if (r.ShowsModel(width, height))
        return true;
    // The most telling reason comes first: a note from loading, then a scene without leaves, and
    // last the bare pixel count for a scene that had leaves but hardly showed.
    if (!r.loadNote.empty())
        std::fprintf(stderr, "zvshot: the picture shows nothing of the model: %s\n", r.loadNote.c_str());
    else if (r.leaves == 0)
        std::fprintf(stderr,
                     "zvshot: the picture shows nothing of the model: the scene draws solids and meshes, the "
                     "model's top-level items are of kind %s\n",
                     r.itemKinds.c_str());
    else
        std::fprintf(stderr, "zvshot: the picture shows nothing of the model (%ld pixels off the background)\n",
                     r.coveredPixels);
    return false;
}

bool WritePicture(const ShotReport& r, const std::string& path)
{
    std::string error;
    if (!WritePng(r.image, path, error)) {
        std::fprintf(stderr, "zvshot: %s\n", error.c_str());
        return false;
    }
    std::printf("written: %s\n", path.c_str());
    return true;
}

// Zoom to fit leaves a margin: every pixel of the four borders is background.
bool BordersAreBackground(const ShotReport& r)
{
    // An image without pixels has no border to judge and counts as a failure.
    const Image& image = r.image;
    if (image.IsEmpty())
        return false;
    long touched = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < image.height; ++y) {
        const bool edgeRow = y == 0 || y == image.height - 1;
        // The top and bottom rows are scanned pixel by pixel, the others only at both ends: with a
        // width of 800 the step is 799, so x is 0, then 799, then out of range. The lower limit of
        // 1 keeps an image one pixel wide from looping forever on a step of 0.
        for (int x = 0; x < image.width; x += edgeRow ? 1 : std::max(1, image.width - 1)) {
            if (Near(image.At(x, y), r.background, kAgreementLevel))
                continue;
            // The old count is tested, so only the first offending pixel sets the position, while
            // all of them are counted.
            if (touched++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (touched == 0)
        return true;
    std::printf("check: the model reaches the border in %ld pixels, the first at (%d, %d) from the bottom left\n",
                touched, firstX, firstY);
    return false;
}

// Draws on the test surface first and takes that picture as the one to write and to compare with
// the others. Failures to draw or write return at once; failed comparisons are collected in
// `passed`, so one run prints every result. The surface and corner in `args` are not used here.
int RunCheck(const Arguments& args)
{
    ShotOptions options;
    options.model = args.model;
    options.renderMode = kShadedMode;
    options.surface = Surface::Test;
    long peakKb = 0;
    const ShotReport test = RunShotInChild(options, &peakKb);
    if (!test.ok) {
        std::fprintf(stderr, "zvshot: %s\n", test.error.c_str());
        return kExitFailed;
    }
    PrintReport(test, peakKb);
    // Written before the comparisons, so that a failing check still leaves the picture to look at.
    if (!args.output.empty() && !WritePicture(test, args.output))
        return kExitFailed;
    if (!ReportShowsModel(test, test.image.width, test.image.height))
        return kExitNothingShown;
    // Later results are joined to this one with "and", so a model touching the border fails the
    // check even if both comparisons pass.
    bool passed = BordersAreBackground(test);

    // The native surface first: the floor starts threads, and the drawing runs in forked children.
    std::string why;
    // A machine without the native surface can still pass; the comparison is reported as left out.
    if (IsSurfaceAvailable(Surface::Native, why)) {
        options.surface = Surface::Native;
        const ShotReport native = RunShotInChild(options);
        if (!native.ok) {
            std::fprintf(stderr, "zvshot: the native surface failed: %s\n", native.error.c_str());
            return kExitFailed;
        }
        // At 800 x 600 there are 480000 pixels, so up to 4800 of them may be off by more than 3.
        const double share = DifferingPixelShare(native.image, test.image, kAgreementLevel);
        const bool agree = share <= kAgreementShare;
        std::printf(
            "check: native and test surfaces differ in %.3f %% of pixels by more than %d (at most %.1f %%): "
            "%s\n",
            100.0 * share, kAgreementLevel, 100.0 * kAgreementShare, agree ? "passed" : "FAILED");
        passed = passed && agree;
    } else {
        std::printf("check: native surface not compared (%s)\n", why.c_str());
    }
    // Sag, camera matrix, background and size come from the finished test shot, so a difference in
    // coverage cannot stem from another view or a coarser mesh setting.
    FloorOptions floor;
    floor.path = args.model;
    floor.sag = test.sag;
    floor.matrix = test.matrix;
    floor.background = test.background;
    floor.width = test.image.width;
    floor.height = test.image.height;
    floor.parallel = false; // only the picture counts here
    // Has to stay after the last RunShotInChild: a fork copies only the calling thread, and a lock
    // held by another thread at that moment would stay locked in the child.
    const FloorReport reference = RunFloor(floor);
    if (!reference.ok) {
        std::fprintf(stderr, "zvshot: the OpenCASCADE floor failed: %s\n", reference.error.c_str());
        return kExitFailed;
    }
    // Both masks get the same background, level and marker rectangle, so the orientation marker is
    // treated alike in the two pictures.
    const CoverageComparison coverage =
        CompareCoverage(CoverageMask(reference.image, test.background, kBackgroundLevel, test.marker),
                        CoverageMask(test.image, test.background, kBackgroundLevel, test.marker));
    // A floor that covers nothing proves nothing, hence the first condition. With 100000 covered
    // pixels, up to 1000 may differ.
    const bool covers = coverage.covered > 0 && coverage.DifferingShare() <= kCoverageTolerance;
    std::printf("check: the floor covers %ld pixels, zvshot %ld; %ld differ (%.3f %%, at most %.1f %%): %s\n",
                coverage.covered, coverage.candidate, coverage.differing, 100.0 * coverage.DifferingShare(),
                100.0 * kCoverageTolerance, covers ? "passed" : "FAILED");
    passed = passed && covers;

    std::printf("check: %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the locale from the user's environment; the decimal separator in the printed times
    // follows it.
    std::setlocale(LC_ALL, "");
    Arguments args;
    // The status is 0 to go on, negative after help and positive for a bad command line.
    if (const int status = ParseArguments(argc, argv, args))
        return status < 0 ? 0 : status;

    // Without a model: the test kit's assembly, written for this run.
    std::unique_ptr<zyn::testkit::TempDir> kitDir;
    if (args.model.empty()) {
        // Held by a pointer declared outside this block, because the file in the folder is read
        // only later, by RunCheck or RunShot.
        kitDir = std::make_unique<zyn::testkit::TempDir>();
        args.model = kitDir->File("assembly.step");
        if (!zyn::testkit::WriteAssemblyStep(args.model, 2)) {
            std::fprintf(stderr, "zvshot: cannot write the test kit's assembly\n");
            return kExitFailed;
        }
        std::printf("model: none given; drawing the test kit's assembly (5 parts)\n");
    } else {
        std::printf("model: %s\n", args.model.c_str());
    }

    if (args.check)
        return RunCheck(args);

    const std::optional<Surface> surface = ChooseSurface(args);
    if (!surface)
        return kExitFailed;
    std::printf("surface: %s\n", *surface == Surface::Native ? "native" : "test");
    ShotOptions options;
    options.model = args.model;
    options.surface = *surface;
    options.markerCorner = args.corner;
    // Drawn in this process, not in a child as in RunCheck, so PeakMemoryKb below measures the
    // process that did the work.
    const ShotReport report = RunShot(options);
    if (!report.ok) {
        std::fprintf(stderr, "zvshot: %s\n", report.error.c_str());
        return kExitFailed;
    }
    PrintReport(report, PeakMemoryKb());
    if (!WritePicture(report, args.output))
        return kExitFailed;
    return ReportShowsModel(report, options.width, options.height) ? 0 : kExitNothingShown;
}
