// Test models for the kernel layer, made at test time with OpenCASCADE.
#pragma once

#include "zyn/codes.h"

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <string>

namespace zyn::testkit {

// A directory removed with its content when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Box 10x20x30 at the origin: volume 6000, area 2200, 6 faces, 12 edges, 8 vertices.
TopoDS_Shape MakeBox();
// Cylinder r 5, h 10, base centre at (30, 0, 0): volume 250*pi.
TopoDS_Shape MakeCylinder();
// Frustum r 6 -> 2, h 10 at the origin.
TopoDS_Shape MakeFrustum();
// The box without its top face, as five loose faces.
TopoDS_Shape MakeOpenBoxFaces();
// One planar face 10x10.
TopoDS_Shape MakeFreeFace();
// The frustum of MakeFrustum turned 30 degrees about z, every face converted to a B-spline
// surface: its tight box is -6..6 in x and y and 0..10 in z, while the control points of its
// circles lie well outside it.
TopoDS_Shape MakeSplineSolid();
// Plates 10x10x1: the lower at the origin; the upper 5 above it, tilted by `tiltDegrees` about its
// lower edge along X (the gap between them stays 5 at that edge).
TopoDS_Shape MakeLowerPlate();
TopoDS_Shape MakeUpperPlate(double tiltDegrees);
// Box 10x20x30 at the origin with every edge rounded by `radius`.
TopoDS_Shape MakeFilletedBox(double radius = 2.0);
// A wavy B-spline face over [0, 10]² in x and y, lifted by `lift` in z.
TopoDS_Shape MakeBSplineFace(double lift, double phase = 0.0);

// ".step", ".igs", ".stl" or ".wrl"; empty for the other formats.
const char* Extension(MbeModelExchangeFormat format);

// Writes one shape as STEP, IGES, STL or VRML (the last two meshed at `sag` first). False on
// failure and for the other formats.
bool WriteShape(const TopoDS_Shape& shape, MbeModelExchangeFormat format, const std::string& path,
                double sag = 0.1);

// Assembly "ASM": BOX-1 at the origin, BOX-2 at (0, 50, 0), CYL-1 at (30, 0, 0); parts BOX (red)
// and CYL (blue, top face green). `extraBoxes` more instances of BOX follow along +X.
bool WriteAssemblyStep(const std::string& path, int extraBoxes = 0);
bool WriteAssemblyIges(const std::string& path);
// The 10x20x30 box of MakeBox, scaled by `scale`, as six separate trimmed surfaces, no solid or
// shell.
bool WriteBoxFacesIges(const std::string& path, double scale = 1.0);
// An IGES file holding one straight curve and nothing else.
bool WriteCurveIges(const std::string& path);

// Hostile and real-world inputs, each made from what the writers above produce.
// An IGES file with solids cut off after `fraction` of its length (an interrupted download).
bool WriteTruncatedIges(const std::string& path, double fraction = 0.9);
// The STEP assembly whose product ASM holds itself: its shape representation maps itself.
bool WriteSelfUsingStep(const std::string& path);
// A valid STEP file with one extra record nesting `depth` parentheses.
bool WriteDeepNestedStep(const std::string& path, int depth = 200000);
// The IGES assembly with a transformation entity that names itself as its parent transformation.
bool WriteSelfTransformIges(const std::string& path);
// The STEP assembly with its parts in separate files "BOX.stp" and "CYL.stp" beside `path`, which
// refers to them by relative names.
bool WriteAssemblyStepExternal(const std::string& path);
// A binary STL file claiming `facets` facets, as long as that many need, and sparse: its body is
// zeros that take no disk space. False when the file system keeps no sparse files.
bool WriteSparseStl(const std::string& path, std::uint32_t facets);
// An ASCII STL file with two solids, "first" (two facets) and "second" (one facet).
std::string TwoSolidAsciiStl();

std::string ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);

} // namespace zyn::testkit
