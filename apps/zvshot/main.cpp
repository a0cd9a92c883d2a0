// zvshot: one model file to one picture through the whole library, as the viewer draws it,
// with the time each phase takes.
//
//   zvshot [model] [-o out.png] [--check] [--surface native|test] [--corner 0-3]
//
// Without a model it draws an assembly of the kernel's test kit. --check draws in shaded mode
// and compares the picture with OpenCASCADE's own meshes drawn with the same camera. --corner puts
// the orientation marker top left (0), top right (1), bottom left (2) or bottom right (3, the
// default).

#include "zvshot_child.h"
#include "zvshot_floor.h"
#include "zvshot_pipeline.h"

#include "zyn_testkit.h"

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
constexpr int kBackgroundLevel = 8;

struct Arguments {
    std::string model;
    std::string output = "zvshot.png";
    bool check = false;
    std::optional<Surface> surface;
    int corner = -1;
};

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "usage: zvshot [model] [-o out.png] [--check] [--surface native|test] [--corner 0-3]\n");
}

// 0: go on; otherwise the exit status.
int ParseArguments(int argc, char** argv, Arguments& args)
{
    bool haveModel = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            PrintUsage(stdout);
            return -1;
        }
        if (a == "-o" || a == "--surface" || a == "--corner") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zvshot: %s needs a value\n", a.c_str());
                return 2;
            }
            const std::string value = argv[++i];
            if (a == "-o") {
                args.output = value;
            } else if (a == "--corner") {
                if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                    std::fprintf(stderr, "zvshot: unknown corner \"%s\" (0 to 3)\n", value.c_str());
                    return 2;
                }
                args.corner = value[0] - '0';
            } else if (value == "native") {
                args.surface = Surface::Native;
            } else if (value == "test") {
                args.surface = Surface::Test;
            } else {
                std::fprintf(stderr, "zvshot: unknown surface \"%s\" (native or test)\n", value.c_str());
                return 2;
            }
        } else if (a == "--check") {
            args.check = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zvshot: unknown option \"%s\"\n", a.c_str());
            PrintUsage(stderr);
            return 2;
        } else if (haveModel) {
            std::fprintf(stderr, "zvshot: one model at a time (\"%s\" is a second)\n", a.c_str());
            return 2;
        } else {
            args.model = a;
            haveModel = true;
        }
    }
    return 0;
}

// The surface to draw on; nullopt (with a message) when the one asked for is not there.
std::optional<Surface> ChooseSurface(const Arguments& args)
{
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
    std::printf("peak memory: %.1f MiB\n", double(peakKb) / 1024.0);
    if (r.leaves == 0)
        std::fprintf(stderr,
                     "zvshot: warning: the picture shows nothing of the model: the scene draws solids and meshes, "
                     "the model's top-level items are of kind %s\n",
                     r.itemKinds.c_str());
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

bool CornersAreBackground(const ShotReport& r)
{
    const Image& image = r.image;
    const int w = image.width - 1;
    const int h = image.height - 1;
    for (const auto& corner : {std::pair<int, int>{0, 0}, {w, 0}, {0, h}, {w, h}}) {
        if (!Near(image.At(corner.first, corner.second), r.background, kAgreementLevel)) {
            const Rgb c = image.At(corner.first, corner.second);
            std::printf("check: corner (%d, %d) is (%d, %d, %d), not the background\n", corner.first, corner.second,
                        c.r, c.g, c.b);
            return false;
        }
    }
    return true;
}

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
        return 1;
    }
    PrintReport(test, peakKb);
    if (!args.output.empty() && !WritePicture(test, args.output))
        return 1;
    bool passed = CornersAreBackground(test);

    // The native surface first: the floor starts threads, and the drawing runs in forked children.
    std::string why;
    if (IsSurfaceAvailable(Surface::Native, why)) {
        options.surface = Surface::Native;
        const ShotReport native = RunShotInChild(options);
        if (!native.ok) {
            std::fprintf(stderr, "zvshot: the native surface failed: %s\n", native.error.c_str());
            return 1;
        }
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
    FloorOptions floor;
    floor.path = args.model;
    floor.sag = test.sag;
    floor.matrix = test.matrix;
    floor.background = test.background;
    floor.width = test.image.width;
    floor.height = test.image.height;
    floor.parallel = false; // only the picture counts here
    const FloorReport reference = RunFloor(floor);
    if (!reference.ok) {
        std::fprintf(stderr, "zvshot: the OpenCASCADE floor failed: %s\n", reference.error.c_str());
        return 1;
    }
    const CoverageComparison coverage =
        CompareCoverage(CoverageMask(reference.image, test.background, kBackgroundLevel),
                        CoverageMask(test.image, test.background, kBackgroundLevel));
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
    std::setlocale(LC_ALL, "");
    Arguments args;
    if (const int status = ParseArguments(argc, argv, args))
        return status < 0 ? 0 : status;

    // Without a model: the test kit's assembly, written for this run.
    std::unique_ptr<zyn::testkit::TempDir> kitDir;
    if (args.model.empty()) {
        kitDir = std::make_unique<zyn::testkit::TempDir>();
        args.model = kitDir->File("assembly.step");
        if (!zyn::testkit::WriteAssemblyStep(args.model, 2)) {
            std::fprintf(stderr, "zvshot: cannot write the test kit's assembly\n");
            return 1;
        }
        std::printf("model: none given; drawing the test kit's assembly (5 parts)\n");
    } else {
        std::printf("model: %s\n", args.model.c_str());
    }

    if (args.check)
        return RunCheck(args);

    const std::optional<Surface> surface = ChooseSurface(args);
    if (!surface)
        return 1;
    std::printf("surface: %s\n", *surface == Surface::Native ? "native" : "test");
    ShotOptions options;
    options.model = args.model;
    options.surface = *surface;
    options.markerCorner = args.corner;
    const ShotReport report = RunShot(options);
    if (!report.ok) {
        std::fprintf(stderr, "zvshot: %s\n", report.error.c_str());
        return 1;
    }
    PrintReport(report, PeakMemoryKb());
    return WritePicture(report, args.output) ? 0 : 1;
}
