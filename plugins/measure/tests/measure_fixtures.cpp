/*
 * Builds the solids, placements and reference shapes the measuring tests compare against. Items
 * are found by their geometric distance to a point, and expected values come from OpenCASCADE
 * shapes moved by the same matrices that place the kernel objects. Matrices follow the row-vector
 * convention, with the translation in row 3.
 */
#include "measure_fixtures.h"

#include "occ/occ_common.h"
#include "zyn/attribute_kinds.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <TopoDS_Vertex.hxx>

namespace mtest {

SPtr<MbSolid> Solid(const TopoDS_Shape& shape, double density)
{
    SPtr<MbSolid> s(zyn::detail::MakeSolid(shape));
    // A negative density, the default, leaves the solid without the attribute, whereas 0.0
    // attaches one.
    if (density >= 0.0)
        s->AddAttribute(new MbDensityAttribute(density));
    return s;
}

namespace {

// Returns the first item closer to p than 1e-7, or null. For a 10 x 20 x 30 box at the origin, (5,
// 10, 0) is 0 from the bottom face and at least 5 from the others. A point on a shared edge
// touches two faces, and the lower index wins.
template <class T>
T* ItemAt(const MbSolid& solid, const gp_Pnt& p, std::size_t count, T* (MbSolid::*get)(std::size_t) const)
{
    const TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(p).Vertex();
    for (std::size_t i = 0; i < count; ++i) {
        T* item = (solid.*get)(i);
        const TopoDS_Shape sub = PlacedShape(solid, *item, MbMatrix3D::identity);
        BRepExtrema_DistShapeShape d(v, sub);
        if (d.IsDone() && d.Value() < 1e-7)
            return item;
    }
    return nullptr;
}

} // namespace

MbFace* FaceAt(const MbSolid& solid, const gp_Pnt& p)
{
    return ItemAt(solid, p, solid.GetFacesCount(), &MbSolid::GetFace);
}
MbEdge* EdgeAt(const MbSolid& solid, const gp_Pnt& p)
{
    return ItemAt(solid, p, solid.GetEdgesCount(), &MbSolid::GetEdge);
}
MbVertex* VertexAt(const MbSolid& solid, const gp_Pnt& p)
{
    return ItemAt(solid, p, solid.GetVerticesCount(), &MbSolid::GetVertex);
}

gp_Trsf Trsf(const MbMatrix3D& matrix)
{
    gp_Trsf t;
    zyn::detail::RowsToTrsf(matrix.GetData(), t);
    return t;
}

TopoDS_Shape PlacedShape(const TopoDS_Shape& shape, const MbMatrix3D& matrix)
{
    // The last argument asks for a copy of the geometry, so the result does not share it with the
    // source shape.
    return BRepBuilderAPI_Transform(shape, Trsf(matrix), Standard_True).Shape();
}

TopoDS_Shape PlacedShape(const MbSolid& solid, const MbTopologyItem& item, const MbMatrix3D& matrix)
{
    const zyn::detail::ShapeData& data = *solid.Impl().m_data;
    // The index is looked up in this solid's own shape tables, so the item must belong to the
    // solid passed with it.
    const int index = static_cast<int>(item.GetIndex());
    switch (item.IsA()) {
    case tt_Vertex:
        return PlacedShape(data.Vertices()(index), matrix);
    case tt_Face:
        return PlacedShape(data.Faces()(index), matrix);
    // Whatever is neither a vertex nor a face is looked up as an edge.
    default:
        return PlacedShape(data.Edges()(index), matrix);
    }
}

std::shared_ptr<Measure::AbsMeasureObject> Topo(const MbTopologyItem* item, const MbMatrix3D& matrix)
{
    const Measure::MeasureObjectList list = Measure::createTopologyMeasures(item, matrix, QString());
    // Only the first object is handed out; an empty list gives null.
    return list.isEmpty() ? nullptr : list.front();
}

MbMatrix3D Placement(const MbVector3D& axis, double angle, const MbVector3D& move)
{
    MbMatrix3D m;
    // The order matters: with a quarter turn about Z and a move of (0, 50, 0), the origin stays
    // put in the turn and ends at (0, 50, 0). Moved first, it would be swung onto the X axis.
    m.RotateAbout(axis, angle);
    m.Move(move);
    return m;
}

double OccDistance(const TopoDS_Shape& a, const TopoDS_Shape& b)
{
    BRepExtrema_DistShapeShape d(a, b);
    // No distance is negative, so -1 marks a failed computation.
    return d.IsDone() ? d.Value() : -1.0;
}

Assembly MakeAssembly()
{
    Assembly a;
    a.box = Solid(zyn::testkit::MakeBox(), 2.0);
    a.cylinder = Solid(zyn::testkit::MakeCylinder(), 7.85e-6);
    a.assembly = SPtr<MbAssembly>(new MbAssembly());
    const MbMatrix3D turned = Placement(MbVector3D(0, 0, 1), M_PI / 2, MbVector3D(0, 50, 0));
    const MbMatrix3D tilted = Placement(MbVector3D(1, 0, 0), 0.3, MbVector3D(0, 0, 5));
    const MbMatrix3D left = Placement(MbVector3D(0, 0, 1), 0.0, MbVector3D(-40, 0, 0));
    // Rows 0 and 1 supply the axis directions and row 3 the origin, which is (0, 50, 0) for the
    // turned box.
    const auto place = [](const MbMatrix3D& m) {
        return MbPlacement3D(m.GetRow(0), m.GetRow(1), MbCartPoint3D(m.El(3, 0), m.El(3, 1), m.El(3, 2)));
    };
    a.assembly->AddItem(*new MbInstance(*a.box, MbPlacement3D()));
    a.assembly->AddItem(*new MbInstance(*a.box, place(turned)));
    a.assembly->AddItem(*new MbInstance(*a.cylinder, place(tilted)));
    MbAssembly* sub = new MbAssembly();
    sub->AddItem(*new MbInstance(*a.box, place(left)));
    // The sub-assembly itself is not moved, so its box keeps the placement given inside it.
    a.assembly->AddItem(*new MbInstance(*sub, MbPlacement3D()));
    const TopoDS_Shape box = zyn::testkit::MakeBox();
    // Listed in the order the instances were added, each shape moved by the matrix of its instance
    // and paired with the density of its solid.
    a.placed = {{box, 2.0},
                {PlacedShape(box, turned), 2.0},
                {PlacedShape(zyn::testkit::MakeCylinder(), tilted), 7.85e-6},
                {PlacedShape(box, left), 2.0}};
    return a;
}

} // namespace mtest
