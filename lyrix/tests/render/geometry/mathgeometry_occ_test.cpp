/*
 * Runs real solids from the kernel through the path a representation uses: SetMathItem prepares a
 * builder, RunLoaderAndReply runs it and delivers the mesh as a property update, and the
 * MathGeometry is then compared with the solid's topology. The first test checks groups, edges,
 * vertices, maps and volume of a cylinder. The second changes the sag after that first build and
 * lets the geometry's data buffer do the rebuild, in the order generate, then set.
 */
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "render/geometry/lyr_meshloader.h"
#include "render/geometry/lyr_vertexsdata_p.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <zyn/mesh.h>
#include <zyn/solid.h>
#include <zyn/topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace LYR;

namespace {

// The using declaration makes the event handler public, so the tests can deliver the reply
// themselves without an engine.
class OccProbeRepresentation final : public MathRepresentation
{
public:
    using MathRepresentation::SceneModificationEvent;
};

// What the engine does with the representation's builder: run it and send the mesh back.
void RunLoaderAndReply(OccProbeRepresentation& rep)
{
    const std::shared_ptr<GeometryBuilder> builder = rep.GetGeometryBuilder();
    ASSERT_NE(builder, nullptr);
    // The record is addressed by the representation's own key and names the property it updates;
    // the mesh travels as its value.
    auto record = std::make_shared<PropUpdatedModification>(rep.GetUniqueKey());
    record->SetStaticPropertyName("meshgeometry");
    record->SetValue(Variant(const_cast<MbItem*>(builder->CreateMesh())));
    rep.SceneModificationEvent(record);
}

} // namespace

TEST(MathGeometryOccTest, CylinderBuildsOneGroupPerFaceWithBothMaps)
{
    SPtr<MbSolid> solid(zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()));
    OccProbeRepresentation rep;
    int built = 0;
    Object::Connect(&rep, &MathRepresentation::BuildCompleted, &rep, [&built] { ++built; });
    rep.SetMathItem(solid.get(), 0.1);
    RunLoaderAndReply(rep);
    // Checked before the geometry is used: the handler has to signal completion exactly once for a
    // single reply.
    ASSERT_EQ(built, 1);
    MathGeometry& g = *rep.GetMathGeometry();

    EXPECT_EQ(g.GetArrayIDsPrimitives().size(), solid->GetFacesCount());
    for (std::size_t i = 0; i < solid->GetFacesCount(); ++i) {
        // The hash of a face's name is the kernel id in the maps, so the lookup goes from hash to
        // group and back to the same hash.
        const unsigned hash = solid->GetFace(i)->GetName().Hash();
        const MathGeometry::InfoPrimitive group = g.QueryGeomByMath(hash);
        EXPECT_EQ(group.kind, 3);
        EXPECT_EQ(g.QueryMathByGeometry(group.id), (MathGeometry::InfoPrimitive{3, hash}));
    }
    // Every real edge but the seam is a polyline.
    int edges = 0;
    int polylines = 0;
    for (std::size_t i = 0; i < solid->GetEdgesCount(); ++i) {
        // Degenerate edges are left out of the count, since they have no length to draw as a line.
        if (solid->GetEdge(i)->IsDegenerate())
            continue;
        ++edges;
        const MathGeometry::InfoPrimitive line = g.QueryGeomByMath(solid->GetEdge(i)->GetName().Hash());
        if (line.kind == 2)
            ++polylines;
        else
            EXPECT_EQ(line, MathGeometry::InfoPrimitive{});
    }
    // A cylinder has one seam, so one edge fewer than counted. The next check rules out polylines
    // that belong to no edge.
    EXPECT_EQ(polylines, edges - 1);
    EXPECT_EQ(g.GetPolylineCount(), polylines);
    EXPECT_EQ(g.GetPoints().GetPointCount(), static_cast<int>(solid->GetVerticesCount()));
    for (std::size_t i = 0; i < solid->GetVerticesCount(); ++i)
        EXPECT_EQ(g.QueryGeomByMath(solid->GetVertex(i)->GetName().Hash()).kind, 1);

    // The exact volume is about 785.4, and 2 percent allows about 15.7 for the flat facets
    // standing in for the curved side.
    const double exact = M_PI * 5.0 * 5.0 * 10.0;
    EXPECT_NEAR(g.GetVolume(), exact, exact * 0.02);
}

TEST(MathGeometryOccTest, FinerSagRebuildsThroughTheBuffer)
{
    SPtr<MbSolid> solid(zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()));
    OccProbeRepresentation rep;
    rep.SetMathItem(solid.get(), 0.5);
    RunLoaderAndReply(rep);
    MathGeometry& g = *rep.GetMathGeometry();
    // Saved as plain numbers, because g refers to the same geometry that is rebuilt below.
    const unsigned coarse = g.GetFaceCount();
    const int lines = g.GetPolylineCount();

    rep.SetVisualSag(0.01);
    // The buffer's pool work and its "data" reply.
    (void)g.GetDataBuffer()->GetDataGenerator()->GenerateData();
    g.GetDataBuffer()->SetData({});
    // A smaller sag means more triangles on the curved side, while groups, polylines and points
    // follow the topology and keep their numbers.
    EXPECT_GT(g.GetFaceCount(), coarse);
    EXPECT_EQ(g.GetArrayIDsPrimitives().size(), solid->GetFacesCount());
    EXPECT_EQ(g.GetPolylineCount(), lines);
    EXPECT_EQ(g.GetPoints().GetPointCount(), static_cast<int>(solid->GetVerticesCount()));
}
