/*
 * Checks how a math geometry turns a kernel mesh into triangles, wires, points and two-way id
 * maps, and how a math representation drives it. A mesh arrives in one of two ways: a sag change
 * queues a generator on the data buffer that leaves its mesh pending, or a test calls
 * SetPendingMesh itself. Conversion then follows from the buffer's SetData or from UpdateGeometry,
 * and BuildCompleted reports it. Kernel use counts are compared along the way, since a reference
 * kept too long or dropped too early would show there.
 */
#include "corelib/kernel/lyr_color.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "kernel_mesh_test_util.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "render/geometry/lyr_meshbuilder.h"
#include "render/geometry/lyr_meshloader.h"
#include "render/geometry/lyr_vertexsdata_p.h"
#include "rendering/lyr_material.h"

#include <zyn/attribute_kinds.h>
#include <zyn/constants.h>
#include <zyn/mesh.h>

#include <gtest/gtest.h>

#include <memory>

using namespace LYR;

namespace {

// The names differ from one another, so a lookup by name can match one primitive of the test mesh.
// 0x99 is left free for the lookup that must find nothing.
constexpr unsigned kMathGridA = 0x1A;
constexpr unsigned kMathGridB = 0x2B;
constexpr unsigned kMathEdge = 0x3C;
constexpr unsigned kMathApex = 0x4D;

// The y offset keeps edges apart while x and z stay the same. Edges at y = 0 and y = 1 together
// span (0, 0, 0) to (4, 1, 2), the box a later test expects.
void AddMathEdge(MbMesh& mesh, unsigned name, double y)
{
    MbPolygon3D& edge = mesh.AddPolygon();
    edge.SetPrimitiveName(name);
    edge.AddPoint(MbCartPoint3D(0, y, 0));
    edge.AddPoint(MbCartPoint3D(4, y, 2));
}

// Two triangle grids, one edge, one apex.
SPtr<MbMesh> MakeMathMesh()
{
    SPtr<MbMesh> mesh(new MbMesh(false));
    MbGrid& a = mesh->AddGrid();
    a.SetPrimitiveName(kMathGridA);
    // Three points go into each of the two grids, which is where the 3 + 3 = 6 vertices expected
    // after conversion come from.
    test::AddGridPoints(a, 3, 0.0f);
    a.AddTriangle(0, 1, 2);
    MbGrid& b = mesh->AddGrid();
    b.SetPrimitiveName(kMathGridB);
    test::AddGridPoints(b, 3, 1.0f);
    // The corners run in the opposite order to the first grid's, so the two triangles differ in
    // winding as well as in position.
    b.AddTriangle(2, 1, 0);
    AddMathEdge(*mesh, kMathEdge, 0.0);
    mesh->AddApex(MbCartPoint3D(1, 2, 3))->SetPrimitiveName(kMathApex);
    return mesh;
}

// Edges only: no grid, so nothing in the mesh part.
SPtr<MbMesh> MakeEdgeMesh()
{
    SPtr<MbMesh> mesh(new MbMesh(false));
    AddMathEdge(*mesh, kMathEdge, 0.0);
    // The name becomes 0x3D, which no other primitive uses, so the two edges stay distinguishable.
    AddMathEdge(*mesh, kMathEdge + 1, 1.0);
    mesh->AddApex(MbCartPoint3D(1, 2, 3))->SetPrimitiveName(kMathApex);
    return mesh;
}

// Filled by the lambdas of CountSignals. They keep a reference to this struct, so it must still
// exist whenever the watched object emits.
struct SignalCounts {
    int built = 0;
    int sagModified = 0;
    double lastSag = 0.0;
};

// A template because the geometry and the representation both offer these two signals. Calls made
// before connecting are not counted, so the place of this call in a test decides what the counters
// cover.
template <class T>
void CountSignals(T* object, SignalCounts& counts)
{
    Object::Connect(object, &T::BuildCompleted, object, [&counts] { ++counts.built; });
    Object::Connect(object, &T::VisualSagModified, object, [&counts](double sag) {
        ++counts.sagModified;
        counts.lastSag = sag;
    });
}

// The using-declaration makes the event handler public, so a test can deliver records directly
// without a scene or a render thread.
class ProbeMathRepresentation final : public MathRepresentation
{
public:
    using MathRepresentation::SceneModificationEvent;
};

// Builds the record by which a property change reaches a representation. The node key is the same
// in every record, so the property name and the value are what tell the replies apart.
std::shared_ptr<SceneModification> MathReply(const char* name, const Variant& value)
{
    auto record = std::make_shared<PropUpdatedModification>(NodeKey(1));
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    return record;
}

} // namespace

TEST(MathGeometryTest, NewGeometryHasItsBufferAttributeAndPlaceholder)
{
    MathGeometry g;
    GeometryBuffer* buffer = g.GetDataBuffer();
    GeometryTraits* position = g.GetPositionAttribute();
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(buffer->GetType(), GeometryBuffer::VertexBuffer);
    EXPECT_TRUE(buffer->IsSyncData());
    EXPECT_EQ(buffer->GetParent(), &g);
    EXPECT_EQ(position->GetParent(), &g);
    EXPECT_EQ(position->GetName(), String("vertexPosition"));
    EXPECT_EQ(position->GetVertexBaseType(), 7);
    EXPECT_EQ(position->GetVertexSize(), 3u);
    EXPECT_EQ(position->GetByteStride(), 3u);
    EXPECT_EQ(position->GetAttributeType(), 0);
    EXPECT_EQ(position->GetGeometryBuffer(), buffer);
    ASSERT_EQ(g.GetMaterialCount(), 1u);
    // Compared by value: a new geometry already carries one default material, the placeholder that
    // a mesh colour may later replace.
    EXPECT_TRUE(*g.GetHeadMaterial() == Material());
    EXPECT_EQ(g.GetMathItem(), nullptr);
    EXPECT_DOUBLE_EQ(g.GetVisualSag(), Math::visualSag);
    // A failed lookup returns a value-initialised pair instead of failing, in both directions.
    // Later tests use the same value to mean "not found".
    EXPECT_EQ(g.QueryGeomByMath(kMathGridA), MathGeometry::InfoPrimitive{});
    EXPECT_EQ(g.QueryMathByGeometry(1), MathGeometry::InfoPrimitive{});
}

TEST(MathGeometryTest, ItemIsHeldByOneReference)
{
    SPtr<MbMesh> first(new MbMesh(false));
    SPtr<MbMesh> second(new MbMesh(false));
    {
        MathGeometry g;
        g.SetMathItem(first.get(), 0.5);
        // Two references: the test's own pointer and the one the geometry took.
        EXPECT_EQ(first->GetUseCount(), 2u);
        g.SetMathItem(first.get(), 0.7); // the same item: sag kept too
        EXPECT_DOUBLE_EQ(g.GetVisualSag(), 0.5);
        EXPECT_EQ(first->GetUseCount(), 2u);
        // Replacing the item must release the old one and take the new one, so the counts swap
        // from 2 and 1 to 1 and 2.
        g.SetMathItem(second.get(), 0.25);
        EXPECT_EQ(first->GetUseCount(), 1u);
        EXPECT_EQ(second->GetUseCount(), 2u);
        EXPECT_EQ(g.GetMathItem(), second.get());
        EXPECT_DOUBLE_EQ(g.GetVisualSag(), 0.25);
    }
    // Destroying the geometry gives its reference back.
    EXPECT_EQ(second->GetUseCount(), 1u);
}

// One case of setting the sag: whether an item is present, the value requested, and whether the
// request should take effect.
struct SagRow {
    const char* name;
    bool withItem;
    double newSag;
    bool changes;
};

class MathGeometrySagTest : public ::testing::TestWithParam<SagRow>
{};

TEST_P(MathGeometrySagTest, ChangeQueuesOneGenerator)
{
    const SagRow& row = GetParam();
    SPtr<MbMesh> item(new MbMesh(false));
    MathGeometry g;
    if (row.withItem)
        g.SetMathItem(item.get(), 0.1);
    const double before = g.GetVisualSag();
    SignalCounts counts;
    // Connected after the item is set, so the counters see just what SetVisualSag causes.
    CountSignals(&g, counts);
    g.SetVisualSag(row.newSag);
    // The cast of an absent generator gives null, so this one pointer serves both the rejected and
    // the accepted rows.
    const auto builder = std::dynamic_pointer_cast<MeshBuilder>(g.GetDataBuffer()->GetDataGenerator());
    if (!row.changes) {
        EXPECT_EQ(counts.sagModified, 0);
        EXPECT_DOUBLE_EQ(g.GetVisualSag(), before);
        EXPECT_EQ(builder, nullptr);
        return;
    }
    EXPECT_EQ(counts.sagModified, 1);
    EXPECT_DOUBLE_EQ(counts.lastSag, row.newSag);
    EXPECT_DOUBLE_EQ(g.GetVisualSag(), row.newSag);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetItem(), item.get());
    EXPECT_DOUBLE_EQ(builder->GetSag(), row.newSag);
}

// The rows bracket an absolute tolerance of about 1e-5 around the starting sag 0.1: 0.100009 is
// 9e-6 away and changes nothing, 0.100011 is 1.1e-5 away and queues a generator. Without an item
// even 0.5 is ignored, since there is nothing to tessellate.
INSTANTIATE_TEST_SUITE_P(Rows, MathGeometrySagTest,
                         ::testing::Values(SagRow{"NoItem", false, 0.5, false},
                                           SagRow{"WithinTolerance", true, 0.100009, false},
                                           SagRow{"Changed", true, 0.2, true},
                                           SagRow{"JustBeyondTolerance", true, 0.100011, true}),
                         [](const ::testing::TestParamInfo<SagRow>& info) { return info.param.name; });

TEST(MathGeometryTest, GeneratorLeavesItsMeshForTheDataReply)
{
    SPtr<MbMesh> item = MakeMathMesh();
    MathGeometry g;
    g.SetMathItem(item.get(), 0.1);
    // The change from 0.1 to 0.2 is what puts a generator on the buffer; the line below would have
    // none to run otherwise.
    g.SetVisualSag(0.2);
    SignalCounts counts;
    CountSignals(&g, counts);
    // What the pool thread and the buffer's "data" reply do.
    (void)g.GetDataBuffer()->GetDataGenerator()->GenerateData();
    EXPECT_TRUE(g.HasPendingMesh());
    // The payload is empty because the mesh travels as the pending mesh, not as buffer bytes.
    // Setting the data is the cue that makes the geometry convert it.
    g.GetDataBuffer()->SetData({});
    EXPECT_EQ(counts.built, 1);
    EXPECT_FALSE(g.HasPendingMesh());
    EXPECT_EQ(g.GetVertexCount(), 6u);
}

TEST(MathGeometryTest, UpdateConvertsThePendingMeshOnce)
{
    MathGeometry g;
    SignalCounts counts;
    CountSignals(&g, counts);
    // Without a pending mesh the update is a no-op and must not announce a build.
    g.UpdateGeometry();
    EXPECT_EQ(counts.built, 0);

    SPtr<MbMesh> mesh = MakeMathMesh();
    g.SetPendingMesh(mesh.get());
    g.UpdateGeometry();
    EXPECT_EQ(counts.built, 1);
    // Back to the test's own reference: the conversion releases the pending mesh once its contents
    // are taken over.
    EXPECT_EQ(mesh->GetUseCount(), 1u);
    EXPECT_EQ(g.GetVertexCount(), 6u);
    EXPECT_EQ(g.GetPolylineCount(), 1);
    EXPECT_EQ(g.GetPoints().GetPointCount(), 1);

    const MathGeometry::InfoPrimitive gridA = g.QueryGeomByMath(kMathGridA);
    const MathGeometry::InfoPrimitive gridB = g.QueryGeomByMath(kMathGridB);
    // The kind tells the primitive sorts apart: 3 for a grid, 2 for an edge and 1 for an apex, as
    // the checks below show.
    EXPECT_EQ(gridA.kind, 3);
    EXPECT_EQ(gridB.kind, 3);
    // A round trip: the id found for a kernel name must lead back to the same kind and name.
    EXPECT_EQ(g.QueryMathByGeometry(gridA.id), (MathGeometry::InfoPrimitive{3, kMathGridA}));
    EXPECT_EQ(g.QueryMathByGeometry(gridB.id), (MathGeometry::InfoPrimitive{3, kMathGridB}));
    EXPECT_EQ(g.QueryGeomByMath(kMathEdge).kind, 2);
    EXPECT_EQ(g.QueryGeomByMath(kMathApex).kind, 1);
    EXPECT_EQ(g.QueryMathByGeometry(g.QueryGeomByMath(kMathApex).id), (MathGeometry::InfoPrimitive{1, kMathApex}));
    EXPECT_EQ(g.QueryGeomByMath(0x99), MathGeometry::InfoPrimitive{});

    // Consumed: a second update keeps what is there.
    g.UpdateGeometry();
    EXPECT_EQ(counts.built, 1);
    EXPECT_EQ(g.GetVertexCount(), 6u);
}

TEST(MathGeometryTest, RebuildReplacesTrianglesAndMaps)
{
    MathGeometry g;
    // The temporary pointer dies at the end of this statement, so the geometry must hold a
    // reference of its own for the update below to have a mesh.
    g.SetPendingMesh(MakeMathMesh().get());
    g.UpdateGeometry();
    // Kept from the first build to show later that ids are not reused: after the rebuild it must
    // resolve to nothing.
    const unsigned firstGroup = g.QueryGeomByMath(kMathGridA).id;
    g.SetPendingMesh(MakeMathMesh().get());
    g.UpdateGeometry();
    EXPECT_EQ(g.GetVertexCount(), 6u);
    EXPECT_EQ(g.GetPolylineCount(), 1);
    EXPECT_EQ(g.GetPoints().GetPointCount(), 1);
    EXPECT_EQ(g.QueryMathByGeometry(firstGroup), MathGeometry::InfoPrimitive{});
    // One id per grid of the second mesh; 4 would mean that the first build's groups were left in
    // place.
    EXPECT_EQ(g.GetArrayIDsPrimitives().size(), 2u);
}

TEST(MathGeometryTest, EdgeOnlyRebuildDoesNotDoubleAndBoxIsTheWires)
{
    MathGeometry g;
    SignalCounts counts;
    CountSignals(&g, counts);
    g.SetPendingMesh(MakeEdgeMesh().get());
    g.UpdateGeometry();
    g.SetPendingMesh(MakeEdgeMesh().get());
    g.UpdateGeometry();
    EXPECT_EQ(counts.built, 2);
    // Emptiness here concerns triangles. The mesh still has two polylines and a point, and two
    // builds must not turn them into four and two.
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(g.GetPolylineCount(), 2);
    EXPECT_EQ(g.GetPoints().GetPointCount(), 1);
    // The apex at (1, 2, 3) does not widen the box: the maxima stay at y = 1 and z = 2, which come
    // from the edges.
    const MbCube& box = g.GetBoundingBox();
    EXPECT_DOUBLE_EQ(box.pmin.x, 0.0);
    EXPECT_DOUBLE_EQ(box.pmax.x, 4.0);
    EXPECT_DOUBLE_EQ(box.pmax.y, 1.0);
    EXPECT_DOUBLE_EQ(box.pmax.z, 2.0);
}

// Even a mesh with no primitives has to end in BuildCompleted, or a listener waiting for the build
// would never hear of its end.
TEST(MathGeometryTest, EmptyMeshStillCompletes)
{
    MathGeometry g;
    SignalCounts counts;
    CountSignals(&g, counts);
    g.SetPendingMesh(SPtr<MbMesh>(new MbMesh(false)).get());
    g.UpdateGeometry();
    EXPECT_EQ(counts.built, 1);
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_TRUE(g.IsWireframeEmpty());
}

TEST(MathGeometryTest, PlaceholderGivesWayToTheMeshColour)
{
    MathGeometry g;
    SPtr<MbMesh> mesh = MakeMathMesh();
    // The kernel colour keeps red in its lowest byte, so 0x0000FF is expected as red, Color(255,
    // 0, 0, 255), not blue.
    mesh->AddAttribute(new MbColorAttribute(0x0000FF));
    g.SetPendingMesh(mesh.get());
    g.UpdateGeometry();
    ASSERT_EQ(g.GetMaterialCount(), 1u);
    EXPECT_EQ(g.GetHeadMaterial()->GetDiffuse(), Color(255, 0, 0, 255));
}

// The counterpart of the placeholder test: a material set explicitly outranks the mesh colour. The
// pointer is compared, so an equal copy would not pass.
TEST(MathGeometryTest, ChosenHeadMaterialStays)
{
    MathGeometry g;
    auto* chosen = new Material(Color(0, 255, 0, 255));
    g.ReplaceMainMaterial(chosen);
    SPtr<MbMesh> mesh = MakeMathMesh();
    mesh->AddAttribute(new MbColorAttribute(0x0000FF));
    g.SetPendingMesh(mesh.get());
    g.UpdateGeometry();
    ASSERT_EQ(g.GetMaterialCount(), 1u);
    EXPECT_EQ(g.GetHeadMaterial(), chosen);
}

TEST(MathGeometryTest, LateGeneratorWritesNothingAfterTheGeometryIsGone)
{
    SPtr<MbMesh> item = MakeMathMesh();
    // Declared outside the block so that it outlives the geometry, as a job still running on
    // another thread would.
    std::shared_ptr<GeometryBufferDataGenerator> generator;
    {
        MathGeometry g;
        g.SetMathItem(item.get(), 0.1);
        g.SetVisualSag(0.3);
        generator = g.GetDataBuffer()->GetDataGenerator();
        ASSERT_NE(generator, nullptr);
    }
    EXPECT_TRUE(generator->GenerateData().empty());
    // The item is itself a mesh and would be passed on untouched, so a late result kept anywhere
    // would appear as a third reference.
    EXPECT_EQ(item->GetUseCount(), 2u); // ours and the generator's
}

TEST(MathRepresentationTest, OwnsOneMathGeometryAndRelaysItsSignals)
{
    MathRepresentation rep;
    ASSERT_EQ(rep.GetGeometryCount(), 1u);
    MathGeometry* g = rep.GetMathGeometry();
    ASSERT_NE(dynamic_cast<MathGeometry*>(rep.GetGeomAt(0)), nullptr);
    EXPECT_EQ(g->GetParent(), &rep);
    EXPECT_EQ(rep.GetPrimitiveType(), Triangles);

    SignalCounts counts;
    CountSignals(&rep, counts);
    SPtr<MbMesh> item(new MbMesh(false));
    rep.SetMathItem(item.get(), 0.1);
    rep.SetVisualSag(0.4);
    // One signal after both calls: giving the item with its initial sag is not reported as a sag
    // change.
    EXPECT_EQ(counts.sagModified, 1);
    EXPECT_DOUBLE_EQ(rep.GetVisualSag(), 0.4);
    // The build happens in the geometry, yet the counters hang on the representation, so a count
    // of 1 proves the relay.
    g->SetPendingMesh(MakeMathMesh().get());
    g->UpdateGeometry();
    EXPECT_EQ(counts.built, 1);
}

TEST(MathRepresentationTest, ItemGoesToTheGeometryAndANewLoader)
{
    MathRepresentation rep;
    SPtr<MbMesh> first(new MbMesh(false));
    SPtr<MbMesh> second(new MbMesh(false));
    rep.SetMathItem(first.get(), 0.25);
    const auto loader = std::dynamic_pointer_cast<MeshLoader>(rep.GetGeometryBuilder());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetItem(), first.get());
    EXPECT_DOUBLE_EQ(loader->GetSag(), 0.25);
    EXPECT_EQ(rep.GetMathItem(), first.get());

    rep.SetMathItem(first.get(), 0.5); // the same item: no new build
    // Compares the pointers, not the contents: the existing loader must stay in place.
    EXPECT_EQ(rep.GetGeometryBuilder(), loader);

    rep.SetMathItem(second.get(), 0.25); // another item with the same sag: a new build
    const auto next = std::dynamic_pointer_cast<MeshLoader>(rep.GetGeometryBuilder());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetItem(), second.get());
}

TEST(MathRepresentationTest, MeshReplyIsConvertedOtherRecordsAreNot)
{
    ProbeMathRepresentation rep;
    SignalCounts counts;
    CountSignals(&rep, counts);
    SPtr<MbMesh> mesh = MakeMathMesh();

    // Three replies that must be ignored: the right value under another name, the right name with
    // a value of another type, and the right name with a null item. The casts to MbItem* matter
    // because the variant is built from the pointer's static type.
    rep.SceneModificationEvent(MathReply("geometry", Variant(static_cast<MbItem*>(mesh.get()))));
    rep.SceneModificationEvent(MathReply("meshgeometry", Variant(std::vector<float>{1.0f})));
    rep.SceneModificationEvent(MathReply("meshgeometry", Variant(static_cast<MbItem*>(nullptr))));
    EXPECT_EQ(counts.built, 0);
    EXPECT_TRUE(rep.GetMathGeometry()->IsEmpty());

    rep.SceneModificationEvent(MathReply("meshgeometry", Variant(static_cast<MbItem*>(mesh.get()))));
    EXPECT_EQ(counts.built, 1);
    EXPECT_EQ(rep.GetMathGeometry()->GetVertexCount(), 6u);
    EXPECT_EQ(rep.GetMathGeometry()->QueryGeomByMath(kMathGridB).kind, 3);
    // Once converted, neither the record nor the representation may still hold the mesh.
    EXPECT_EQ(mesh->GetUseCount(), 1u);
}
