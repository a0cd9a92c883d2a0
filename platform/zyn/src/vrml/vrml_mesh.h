// Triangles of VRML geometry nodes in their own coordinates (private to the layer).
#pragma once

#include "vrml/vrml_nodes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zyn::detail {

struct VrmlVec {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Triangles of one colour: the grid of a mesh item.
struct VrmlMeshGroup {
    bool m_hasColour = false;
    std::uint32_t m_rgb = 0;      // red + 256*green + 65536*blue
    std::vector<float> m_points;  // xyz
    std::vector<float> m_normals; // xyz, one per point
    std::vector<std::uint32_t> m_triangles;
};

// A polyline of an IndexedLineSet.
struct VrmlPolyline {
    std::int64_t m_colour = -1;   // packed like VrmlMeshGroup::m_rgb; -1: none of its own
    std::vector<double> m_points; // xyz, two points or more
};

struct VrmlLocalMesh {
    std::vector<VrmlMeshGroup> m_groups;
    std::vector<VrmlPolyline> m_polylines;
    std::vector<double> m_apexes; // xyz of a PointSet's points
    std::size_t m_triangles = 0;
    std::size_t m_badFaces = 0;        // faces that name coordinates the node does not have
    bool m_roughTriangulation = false; // the work budget ran out; remaining concave faces were fanned
    bool m_cornerCuts = false;         // faces without an ear (outlines that cross themselves) were cut
                                       // corner by corner: every corner kept, no triangle lost
    bool m_coloursMerged = false;      // too many distinct colours: similar ones were merged
};

// Work left for the costly steps of one read, shared by all nodes.
struct VrmlMeshWork {
    std::size_t m_earClipBudget = 0; // steps and point-in-triangle tests
    std::size_t m_smoothBudget = 0;  // face-normal comparisons for crease angles
};

// How a polygon was triangulated.
enum class VrmlTriangulation {
    kExact,      // ear clipping (or a convex fan) over the outline
    kCornerCuts, // somewhere no ear was left (the outline crosses itself): a convex corner was cut
    kWorkLimit,  // the work budget ran out and the rest was fanned, maybe outside the outline
};

// Triangulates one polygon, keeping its winding; indices refer to `polygon`. Concave polygons
// are ear-clipped in their best-fit plane; where no ear is left, a convex corner is cut. Each
// step and each point test spends one unit of `budget`; once it is spent the rest is fanned.
// Polygons with area always give n - 2 triangles; polygons without area give none.
VrmlTriangulation VrmlTriangulate(const std::vector<VrmlVec>& polygon, std::vector<std::uint32_t>& triangles,
                                  std::size_t& budget);

enum class VrmlGeometryKind { kMesh, kUnsupported };

// Triangles, polyline points and apexes: what a mesh costs to keep.
[[nodiscard]] std::size_t VrmlElements(const VrmlLocalMesh& mesh);

// Triangles of an IndexedFaceSet, Box, Cone, Cylinder or Sphere node, polylines of an
// IndexedLineSet, points of a PointSet; kUnsupported for other geometry (ElevationGrid,
// Extrusion, Text, unknown types).
VrmlGeometryKind VrmlBuildGeometry(const VrmlNode& geometry, VrmlMeshWork& work, VrmlLocalMesh& out);

} // namespace zyn::detail
