// Test models for the kernel layer, made at test time with OpenCASCADE.
#pragma once

#include "zyn/codes.h"

#include <TopoDS_Shape.hxx>

#include <string>

namespace zyn::testkit {

// A directory removed with its content when the object goes.
class TempDir {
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

// ".step", ".igs", ".stl" or ".wrl"; empty for the other formats.
const char* Extension(MbeModelExchangeFormat format);

// Writes one shape as STEP, IGES, STL or VRML (the last two meshed at `sag` first). False on
// failure and for the other formats.
bool WriteShape(const TopoDS_Shape& shape, MbeModelExchangeFormat format, const std::string& path, double sag = 0.1);

// Assembly "ASM": BOX-1 at the origin, BOX-2 at (0, 50, 0), CYL-1 at (30, 0, 0); parts BOX (red)
// and CYL (blue, top face green). `extraBoxes` more instances of BOX follow along +X.
bool WriteAssemblyStep(const std::string& path, int extraBoxes = 0);
bool WriteAssemblyIges(const std::string& path);

std::string ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace zyn::testkit
