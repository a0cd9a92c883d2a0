#pragma once

// The floor zvshot is measured against: the same file read, transferred and meshed by
// OpenCASCADE alone (one BRepMesh_IncrementalMesh per distinct shape, the kernel layer's
// deflections, as many threads as the machine has), one vertex and index buffer pair per
// distinct shape and one glDrawElements per instance, drawn with a given camera into an
// 800 x 600 framebuffer object of an EGL surfaceless compatibility context, ended by glFinish.

#include "zvshot_image.h"

#include <array>
#include <string>

namespace zvshot {

struct FloorOptions {
    std::string path;                // STEP, IGES or STL
    double sag = 0.0;                // linear deflection; <= 0: 0.0001 of the largest extent
    std::array<double, 16> matrix{}; // world to clip space, row-vector order (p' = p * M)
    Rgb background{255, 255, 255};
    int width = 800;
    int height = 600;
    bool keepImage = true;
    // Mesh as the kernel layer does: distinct shapes side by side, one thread each. A reference
    // drawing that only needs the picture can mesh on one thread.
    bool parallel = true;
    // Each shape on TBB's threads too: what the layer does only when the kernel's multithreaded
    // mode allows parallel meshing inside one item (not in the viewer's mode).
    bool parallelInsideShape = false;
};

struct FloorReport {
    bool ok = false;
    std::string error;
    double contextMs = 0.0;
    double readMs = 0.0;     // the file parsed
    double transferMs = 0.0; // the shapes made
    double meshMs = 0.0;
    double frameMs = 0.0; // buffers filled and the frame drawn
    double totalMs = 0.0; // time to first frame
    long distinctShapes = 0;
    long instances = 0;
    long triangles = 0;
    Image image;
};

[[nodiscard]] FloorReport RunFloor(const FloorOptions& options);

} // namespace zvshot
