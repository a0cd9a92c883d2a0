/*
 * Checks geometries and their attributes on both sides of the scene. The front-end tests act on
 * nodes in a live scene and compare the change records that come out, as texts, with the expected
 * list; order counts. The back-end tests skip the scene and hand records straight to an
 * InternalBasicGeometry, then look at its attribute keys, its changed flag and the marks left on a
 * fake renderer. A record taken from the scene is gone from it, so setup records are dropped
 * before the step under test.
 */
#include "../../corelib/nodes/fake_renderer.h"
#include "../../corelib/nodes/scene_test_support.h"
#include "geometry_test_support.h"

#include "render/geometry/lyr_geometry.h"
#include "render/geometry/lyr_geometry_p.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_internalbasicgeometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace LYR;
using LYR::test::FailedCondition;
using LYR::test::FakeRenderer;
using LYR::test::LiveScene;

namespace {

using Texts = std::vector<std::string>;

struct RecordRow {
    const char* name;
    // Runs the case and returns the record texts, with the length of the attribute list added at
    // the end.
    std::function<Texts(LiveScene&, Geometry*)> act;
    Texts expected;
};

// GoogleTest finds this overload by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const RecordRow& row, std::ostream* os)
{
    *os << row.name;
}

const RecordRow kRecordRows[] = {
    {"AddingTwiceSendsOneRecord",
     [](LiveScene& scene, Geometry* g) {
         // Created without a parent, so the first add also makes it a child of the geometry. That
         // is why creation and child records come before the attribute record.
         auto* a = scene.Named(new GeometryTraits, "A");
         (void)scene.Take();
         g->AddGeometryTraits(a);
         // The repeat neither lengthens the list nor sends a record.
         g->AddGeometryTraits(a);
         Texts texts = scene.Take();
         texts.push_back(std::to_string(g->GetGeometryTraits().size()) + " listed");
         return texts;
     },
     {"created GeometryTraits A", "added G.children A/GeometryTraits", "added G.attribute A/GeometryTraits",
      "1 listed"}},
    {"DestroyedAttributeLeavesTheList",
     [](LiveScene& scene, Geometry* g) {
         auto* a = scene.Named(new GeometryTraits(g), "A");
         g->AddGeometryTraits(a);
         (void)scene.Take();
         // Deleting the attribute is enough: the geometry drops it from its list and reports that
         // before the child link and the node itself go.
         delete a;
         Texts texts = scene.Take();
         texts.push_back(std::to_string(g->GetGeometryTraits().size()) + " listed");
         return texts;
     },
     {"removed G.attribute A/GeometryTraits", "removed G.children A/GeometryTraits",
      "destroyed A: A/GeometryTraits", "0 listed"}},
    {"RemovingAnUnlistedAttributeStillSendsTheRecord",
     [](LiveScene& scene, Geometry* g) {
         // A child of the geometry that was never added as an attribute. The removal is still
         // reported, while the list stays empty.
         auto* a = scene.Named(new GeometryTraits(g), "A");
         (void)scene.Take();
         g->RemoveGeometryTraits(a);
         Texts texts = scene.Take();
         texts.push_back(std::to_string(g->GetGeometryTraits().size()) + " listed");
         return texts;
     },
     {"removed G.attribute A/GeometryTraits", "0 listed"}},
};

class GeometryRecordTest : public ::testing::TestWithParam<RecordRow>
{};

TEST_P(GeometryRecordTest, Records)
{
    LiveScene scene;
    auto* g = scene.Named(new Geometry(scene.Top()), "G");
    EXPECT_EQ(GetParam().act(scene, g), GetParam().expected);
}

// The row name becomes part of the test name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, GeometryRecordTest, ::testing::ValuesIn(kRecordRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryTest, CreationRecordListsTheAttributesInOrder)
{
    Geometry g;
    auto* a = new GeometryTraits;
    auto* b = new GeometryTraits;
    g.AddGeometryTraits(a);
    g.AddGeometryTraits(b);
    EXPECT_EQ(a->GetParent(), &g);
    // The geometry's own record comes first, ahead of those for its children, so the front one
    // holds the attribute keys.
    const auto records = lyr_CollectCreationRecords(&g);
    ASSERT_FALSE(records.empty());
    const auto created = lyr_RecordCast<NCreatedModification<BasicGeometryData>>(records.front());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->m_data.m_attributeKeys, (std::vector<NodeKey>{a->GetUniqueKey(), b->GetUniqueKey()}));
    // No bounding attribute was set, and the record says so with a null key.
    EXPECT_TRUE(created->m_data.m_boundingSizePosAttrKey.IsNull());
}

TEST(GeometryTest, NullAttributeIsRefused)
{
    Geometry g;
    // The check fails before the list is touched, so it is still empty after both calls.
    EXPECT_EQ(FailedCondition([&] { g.AddGeometryTraits(nullptr); }), "pTraits != nullptr");
    EXPECT_EQ(FailedCondition([&] { g.RemoveGeometryTraits(nullptr); }), "pTraits != nullptr");
    EXPECT_TRUE(g.GetGeometryTraits().empty());
}

TEST(GeometryTest, DestroyedSignalComesBeforeTheSceneLeaves)
{
    LiveScene scene;
    auto* g = scene.Named(new Geometry(scene.Top()), "G");
    Node receiver;
    std::vector<std::string> seen;
    Object::Connect(g, &Geometry::GeometryDestroyed, &receiver, [&](Geometry* which) {
        seen.push_back(which == g ? "signal with itself" : "signal with another");
        // Counts what the scene has reported by the time the signal arrives. Zero means that
        // listeners hear of the destruction before the removal records are sent.
        seen.push_back(std::to_string(scene.Take().size()) + " records before");
    });
    (void)scene.Take();
    delete g;
    EXPECT_EQ(seen, (Texts{"signal with itself", "0 records before"}));
    EXPECT_EQ(scene.Take(), (Texts{"removed P.children G/Geometry", "destroyed G: G/Geometry"}));
}

TEST(GeometryTraitsTest, VertexSizesBuffersAndData)
{
    LiveScene scene;
    auto* traits = scene.Named(new GeometryTraits(scene.Top()), "T");
    for (unsigned size : {1u, 4u, 6u, 9u, 16u}) {
        traits->SetVertexSize(size);
        EXPECT_EQ(traits->GetVertexSize(), size);
    }
    // 5 lies between the allowed 1 to 4 and 6. The refused call leaves the last good size, 16, in
    // place.
    EXPECT_EQ(FailedCondition([&] { traits->SetVertexSize(5); }),
              "(size >= 1 && size <= 4) || (size == 6) || (size == 9) || (size == 16)");
    EXPECT_EQ(traits->GetVertexSize(), 16u);
    auto* buffer = scene.Named(new GeometryBuffer(GeometryBuffer::IndexBuffer), "B");
    traits->SetGeometryBuffer(buffer);
    // A buffer without a parent is adopted by the attribute it is set on.
    EXPECT_EQ(buffer->GetParent(), traits);
    (void)scene.Take();
    buffer->SetData({1.0f, 2.0f});
    EXPECT_EQ(scene.Take(), (Texts{"updated B.data=type12"}));
    delete buffer;
    // The attribute forgets a deleted buffer and is not left with a dangling pointer.
    EXPECT_EQ(traits->GetGeometryBuffer(), nullptr);
}

// ---- Engine twin --------------------------------------------------------------------

std::shared_ptr<SceneModification> Updated(const char* name, const Variant& value)
{
    // The tests pass the record directly to the twin, whose key is not set here, so subject key 1
    // need not match it.
    auto record = std::make_shared<PropUpdatedModification>(NodeKey(1));
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    return record;
}

// Takes the concrete record type so that the name can be set, then returns it as the base type the
// twin accepts.
template <class R>
std::shared_ptr<SceneModification> Named(std::shared_ptr<R> record, const char* name)
{
    record->SetStaticPropertyName(name);
    return record;
}

TEST(InternalBasicGeometryTest, RecordTableAgainstARecordingRenderer)
{
    FakeRenderer renderer;
    InternalBasicGeometry twin;
    twin.SetRenderer(&renderer);
    Node holder;
    auto* a = new GeometryTraits(&holder);
    auto* b = new GeometryTraits(&holder);
    const NodeKey ka = a->GetUniqueKey(), kb = b->GetUniqueKey();
    struct Row {
        const char* name;
        std::shared_ptr<SceneModification> record;
        std::vector<NodeKey> keys;
        bool changed;
        NodeKey bounding;
    };
    // The rows share one twin and build on each other, so their order matters: "remove A" needs
    // both adds before it, and "remove absent A" needs that removal.
    const Row rows[] = {
        {"add A", Named(std::make_shared<PropNAddedModification>(NodeKey(1), a), "attribute"), {ka}, true, {}},
        {"add B", Named(std::make_shared<PropNAddedModification>(NodeKey(1), b), "attribute"), {ka, kb}, true, {}},
        {"add under another name",
         Named(std::make_shared<PropNAddedModification>(NodeKey(1), a), "children"),
         {ka, kb},
         false,
         {}},
        {"remove A", Named(std::make_shared<PropNRemovedModification>(NodeKey(1), a), "attribute"), {kb}, true, {}},
        {"remove absent A",
         Named(std::make_shared<PropNRemovedModification>(NodeKey(1), a), "attribute"),
         {kb},
         false,
         {}},
        {"bounding key", Updated("boundingSizePosAttr", Variant(ka)), {kb}, true, ka},
        {"bounding not a key", Updated("boundingSizePosAttr", Variant(3)), {kb}, true, {}},
        {"other property", Updated("enabled", Variant(true)), {kb}, false, {}},
    };
    for (const Row& row : rows) {
        // Marks and changed flag are reset so that a row shows its own effect and not that of the
        // row before.
        renderer.m_marks.clear();
        twin.SetChanged(false);
        twin.OnModification(row.record);
        EXPECT_EQ(twin.GetAttributeKeys(), row.keys) << row.name;
        EXPECT_EQ(twin.IsChanged(), row.changed) << row.name;
        EXPECT_EQ(twin.GetBoundingSizePosAttrKey(), row.bounding) << row.name;
        // The twin is marked once for each row, even where its changed flag stays false, as when
        // an absent key is removed.
        const std::vector<std::pair<unsigned, InternalNode*>> marked{{4u, &twin}};
        EXPECT_EQ(renderer.m_marks, marked) << row.name;
    }
    EXPECT_TRUE(twin.IsEnabled());
}

TEST(InternalBasicGeometryTest, InitialisesFromTheCreatedRecord)
{
    FakeRenderer renderer;
    InternalBasicGeometry twin;
    twin.SetRenderer(&renderer);
    Geometry g;
    auto* a = new GeometryTraits;
    g.AddGeometryTraits(a);
    twin.InitFromCreatedRecord(lyr_CollectCreationRecords(&g).front());
    EXPECT_EQ(twin.GetAttributeKeys(), std::vector<NodeKey>{a->GetUniqueKey()});
    EXPECT_TRUE(twin.IsChanged());
    // Initialising from the creation record marks the renderer once, just as a later change does.
    EXPECT_EQ(renderer.m_marks.size(), 1u);
}

TEST(InternalBasicGeometryTest, WithoutRendererARecordFailsItsCheck)
{
    InternalBasicGeometry twin;
    // The renderer is required even for a property name the geometry does not use.
    EXPECT_EQ(FailedCondition([&] { twin.OnModification(Updated("x", Variant(1))); }), "m_pRenderer != nullptr");
}

} // namespace
