#pragma once

// zvshot's pipeline: a model file to one drawn frame, as the viewer does it. The model is read
// through the kernel, the tessellation sag set to 0.0001 of its largest extent, one view set up
// (a graphics-scene engine painted into an 800 x 600 framebuffer object), the model walked into
// the scene content under a fresh build, the library's event loop run until the build reports
// every mesh, the frustum tree rebuilt, the camera turned to the isometric view fitted to the
// model, and one frame drawn and finished.
//
// Runs on the calling thread, which becomes the application thread; once per process.

#include "zvshot_image.h"

#include <array>
#include <string>

namespace zvshot {

enum class Surface {
    Test,   // the test platform's EGL surfaceless compatibility context
    Native, // the library's own off-screen area and a context from the platform integration
};

// A frame shows the model when more than this share of its pixels differ from the background.
constexpr double kMinimumCoveredShare = 0.001;
// How far a pixel may be from the background colour and still count as background.
constexpr int kBackgroundTolerance = 8;

// The import settings the viewer reads models with: faces that close a shell are sewn into
// solids, within this precision.
constexpr bool kImportAutostitch = true;
constexpr double kImportAutostitchPrecision = 0.3;

struct ShotOptions {
    std::string model;
    Surface surface = Surface::Test;
    int width = 800;
    int height = 600;
    int renderMode = -1;   // a LYR::RenderMode; < 0 keeps the view's default
    int markerCorner = -1; // the orientation marker's corner (0 to 3); < 0 keeps the default
    bool keepImage = true;
};

struct ShotReport {
    bool ok = false;
    std::string error;
    // Phases in milliseconds.
    double applicationMs = 0.0;  // the application object and the platform integration
    double loadMs = 0.0;         // the kernel's import, on its own thread
    double viewMs = 0.0;         // context, target and view set up, beside the import
    double sceneBuildMs = 0.0;   // the walk into segments
    double tessellationMs = 0.0; // until the build has every mesh
    double firstFrameMs = 0.0;   // frustum tree, camera, settling ticks, the frame
    double totalMs = 0.0;        // time to first frame
    // Counts.
    long items = 0;           // top-level kernel items
    long segments = 0;        // under the content's root
    long leaves = 0;          // segments with a representation
    long representations = 0; // distinct ones
    long triangles = 0;       // over the distinct representations
    int buildMaximum = 0;     // geometries the build waited for
    std::string itemKinds;    // the top-level items' kinds, e.g. "507 505"
    std::string loadNote;     // why the model read holds nothing to draw, when it does not
    double sag = 0.0;
    long coveredPixels = 0; // of the frame, off the background, outside the orientation marker
    PixelRect marker;       // the orientation marker's corner square, which is not the model
    // World to clip space of the drawn frame, row-vector order.
    std::array<double, 16> matrix{};
    Rgb background;
    Image image;

    // Whether the frame shows something of the model (a drawn frame with enough covered pixels).
    [[nodiscard]] bool ShowsModel(int width, int height) const
    {
        return ok && double(coveredPixels) > kMinimumCoveredShare * double(width) * double(height);
    }
};

// Whether `surface` can be used in this build and on this machine (`why` says why not).
[[nodiscard]] bool IsSurfaceAvailable(Surface surface, std::string& why);

[[nodiscard]] ShotReport RunShot(const ShotOptions& options);

// Peak resident memory of this process in KiB.
[[nodiscard]] long PeakMemoryKb();

} // namespace zvshot
