// Shared by the measuring tests: kernel solids made from the test kit's shapes, their faces,
// edges and vertices picked by a point, and OpenCASCADE's own answers on the placed shapes.
#pragma once

#include "measurelist.h"

#include "occ/solid_impl.h"
#include "zyn/assembly.h"
#include "zyn/matrix.h"
#include "zyn/solid.h"
#include "zyn_testkit.h"

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <memory>

namespace mtest {

// The tools' calculation accuracy, passed by address.
inline const double kAcc = 0.35;

SPtr<MbSolid> Solid(const TopoDS_Shape& shape, double density = -1.0);

// The face, edge or vertex of the solid that holds p (a face or edge: in its interior).
MbFace* FaceAt(const MbSolid& solid, const gp_Pnt& p);
MbEdge* EdgeAt(const MbSolid& solid, const gp_Pnt& p);
MbVertex* VertexAt(const MbSolid& solid, const gp_Pnt& p);

// The item's own OpenCASCADE shape, placed by a row-vector matrix.
TopoDS_Shape PlacedShape(const MbSolid& solid, const MbTopologyItem& item, const MbMatrix3D& matrix);
TopoDS_Shape PlacedShape(const TopoDS_Shape& shape, const MbMatrix3D& matrix);
gp_Trsf Trsf(const MbMatrix3D& matrix);

// One measured object of a topology item.
std::shared_ptr<Measure::AbsMeasureObject> Topo(const MbTopologyItem* item,
                                                const MbMatrix3D& matrix = MbMatrix3D::identity);

// A turn about an axis through the origin, then a move.
MbMatrix3D Placement(const MbVector3D& axis, double angle, const MbVector3D& move);

// OpenCASCADE's minimum distance of two shapes.
double OccDistance(const TopoDS_Shape& a, const TopoDS_Shape& b);

// The F4 assembly in memory, its instances moved and turned: BOX at the origin, BOX at (0, 50, 0)
// turned a quarter about Z, CYL (already at (30, 0, 0)) lifted by 5 and tilted, and a
// sub-assembly holding one more BOX at (-40, 0, 0). Box density 2, cylinder density 7.85e-6.
struct Assembly {
    SPtr<MbSolid> box;
    SPtr<MbSolid> cylinder;
    SPtr<MbAssembly> assembly;
    // The solids' OpenCASCADE shapes placed as the assembly places them, with their densities.
    std::vector<std::pair<TopoDS_Shape, double>> placed;
};
Assembly MakeAssembly();

} // namespace mtest
