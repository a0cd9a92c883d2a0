// The render back end's jobs over real twins: the handle table and world-transform slots, the
// position attribute read for the local spheres, world transforms and world spheres, the pick
// drain of a tick, and a large tree computed through the parallel map while an engine ticks.

#include "../../corelib/engine/engine_test_support.h"
#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_transform.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/backend/lyr_renderworks.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/frontend/lyr_graphicsrenderer_p.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_geometry.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryfunctors_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"
#include "viewer/lyr_base_application.h"

#include <zyn/matrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LYR;

constexpr double kPi = 3.14159265358979323846;

// The checks do not stop the test, so a wrong point shows all of its coordinates that are off. The
// large-tree test passes a wider tolerance for the centres of world spheres.
void ExpectPoint(const MbCartPoint3D& p, double x, double y, double z, double eps = 1e-6)
{
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
    EXPECT_NEAR(p.z, z, eps);
}

// Transform changes the point in place, so the work is done on a copy and the caller's point stays
// as it was.
MbCartPoint3D Placed(const MbCartPoint3D& p, const MbMatrix3D& m)
{
    MbCartPoint3D q = p;
    q.Transform(m);
    return q;
}

// Twins made as the engine makes them (functor, key, created record), without an engine:
// essences through the entity functor, geometry twins straight into their managers.
class BackendTwins
{
public:
    // The functor keeps the addresses of the renderer and the managers. Both are declared before
    // it, so they are built earlier and destroyed later than the functor; keep that order when
    // adding members.
    BackendTwins() : m_entities(&m_renderer, &m_managers) {}

    // The parent is passed on by key in the created record, so it must have been added before.
    // Without a parent the record keeps its default key and the essence is a root. The twin takes
    // its key from the front essence, which is kept in m_essences so that it outlives the record.
    InternalEssence* AddEssence(InternalEssence* parent, std::vector<NodeKeyClass> features = {})
    {
        m_essences.push_back(std::make_unique<Essence>());
        auto record = std::make_shared<NCreatedModification<EssenceData>>(m_essences.back().get());
        if (parent)
            record->m_data.m_parentEssenceKey = parent->GetNodeKey();
        record->m_data.m_features = std::move(features);
        auto* essence = static_cast<InternalEssence*>(m_entities.Create(record));
        essence->SetNodeKey(record->GetSubjectKey());
        essence->SetEnabled(true);
        essence->InitFromCreatedRecord(record);
        return essence;
    }
    // Releases the back-end twin alone; the front essence stays in m_essences. The pointer passed
    // in must not be read as that essence afterwards, because its slot can be handed out again.
    void DestroyEssence(InternalEssence* essence) { m_entities.Destroy(essence->GetNodeKey()); }

    NodeKey AddBuffer(const std::vector<float>& data)
    {
        GeometryBufferData d;
        d.m_data = data;
        return AddTwin(*m_managers.GetGeometryBufferManager(), d, true);
    }
    NodeKey AddAttribute(const GeometryTraitsData& data)
    {
        return AddTwin(*m_managers.GetAttributeManager(), data);
    }
    // An empty bounding key means that no attribute is singled out for the bounds, and the
    // bounding work then has to pick one by name or position in the list.
    NodeKey AddGeometry(const std::vector<NodeKey>& attributes, NodeKey bounding = {})
    {
        BasicGeometryData d;
        d.m_attributeKeys = attributes;
        d.m_boundingSizePosAttrKey = bounding;
        return AddTwin(*m_managers.GetBasicGeometryManager(), d);
    }
    // The geometry key is not checked, which lets a test build a representation whose geometry
    // does not exist.
    NodeKey AddRepresentation(NodeKey geometry)
    {
        GeometryRepData d;
        d.m_geometryKey = geometry;
        return AddTwin(*m_managers.GetGeometryRepManager(), d, true);
    }
    NodeKey AddTransform(const MbMatrix3D& matrix, bool enabled = true)
    {
        TransformData d;
        d.m_matrix = matrix;
        const NodeKey key = AddTwin(*m_managers.GetTransformManager(), d);
        // AddTwin enables each twin it makes, so a disabled transform has to be switched off after
        // it was created.
        m_managers.GetTransformManager()->Lookup(key)->SetEnabled(enabled);
        return key;
    }
    // A float attribute of three components over a new buffer.
    static GeometryTraitsData Positions(NodeKey buffer, unsigned count, const char* name = "vertexPosition")
    {
        // The count is in vertices, not floats: nine floats make a count of 3. Stride, offset and
        // base type keep their defaults unless the test changes them.
        GeometryTraitsData d;
        d.m_bufferKey = buffer;
        d.m_name = String(name);
        d.m_vertexSize = 3;
        d.m_count = count;
        return d;
    }

    // Fills the local spheres from the geometry below the root. A new work is made for each call,
    // so nothing is carried over from an earlier run.
    void ComputeBounds(InternalEssence* root)
    {
        ComputeBoundingSizeWork work;
        work.SetRoot(root);
        work.SetNodeManagers(&m_managers);
        work.Run();
    }
    // The matrices must be computed first, since the second work places the local spheres with
    // them. That work gets no root and finds the essences through the managers. Call ComputeBounds
    // before this, or the local spheres it starts from are still those of new essences.
    void UpdateWorld(InternalEssence* root)
    {
        UpdateWorldTransformWork world;
        world.SetRoot(root);
        world.Run();
        UpdateBoundingSizeWork update;
        update.SetNodeManagers(&m_managers);
        update.Run();
    }

    BaseApplication m_application;
    GraphicsRenderer m_renderer;
    NodeManagers m_managers;

private:
    template <class Table, class Data>
    NodeKey AddTwin(Table& table, const Data& data, bool managed = false)
    {
        // The key is newly generated, so GetOrCreate makes a twin here and does not find an older
        // one.
        const NodeKey key = NodeKey::GenerationKey();
        auto* twin = table.GetOrCreate(key);
        // The SetManager call is compiled only for tables derived from GeometryResourceManager;
        // for other tables the managed flag has no effect.
        if constexpr (std::is_base_of_v<GeometryResourceManager, Table>) {
            if (managed)
                twin->SetManager(&table);
        }
        twin->SetRenderer(&m_renderer);
        twin->SetNodeKey(key);
        twin->SetEnabled(true);
        // The shared node is there just because a record has to be made from one. The twin is
        // known by the generated key set above, whereas an essence takes the key of its own front
        // node.
        auto record = std::make_shared<NCreatedModification<Data>>(&m_recordNode);
        record->m_data = data;
        twin->InitFromCreatedRecord(record);
        return key;
    }

    RenderEntityFunctor m_entities;
    Node m_recordNode;
    std::vector<std::unique_ptr<Essence>> m_essences;
};

NodeKeyClass RepFeature(NodeKey key)
{
    return {key, &GeometryRep::GetStaticMetaObject()};
}
NodeKeyClass TransformFeature(NodeKey key)
{
    return {key, &Transform::GetStaticMetaObject()};
}

// ---- Handles and slots ---------------------------------------------------------------------

TEST(NodeManagerHandlesTest, SlotsAndCountersOfTheEssenceAndWorldTransformTables)
{
    BackendTwins twins;
    EntityManager& entities = *twins.m_managers.GetEntityManager();
    WorldTransformManager& worlds = *twins.m_managers.GetWorldTransformManager();

    InternalEssence* first = twins.AddEssence(nullptr);
    // Kept by value, because the checks after the essence is destroyed need the old handle when
    // the twin can no longer be asked for it.
    const Handle handle = first->GetHandle();
    EXPECT_EQ(qHandle::Layout<16>::Index(handle), 0u) << "a fresh table hands out index 0 first";
    // Counters start at 1, so even index 0 gives a handle other than 0, the value LookupHandle
    // returns for a key it does not know.
    EXPECT_EQ(qHandle::Layout<16>::Counter(handle), 1u);
    ASSERT_NE(first->GetWorldTransform(), nullptr);
    EXPECT_TRUE(first->GetWorldTransform()->IsSingle()) << "identity on acquisition";
    ASSERT_NE(first->GetLocalBoundingVolume(), nullptr);
    EXPECT_EQ(first->GetLocalBoundingVolume()->GetNodeKey(), first->GetNodeKey());
    EXPECT_EQ(first->GetLocalBoundingVolume()->GetRadius(), 0.0f);
    ExpectPoint(first->GetWorldBoundingVolumeWithChildren()->GetCenter(), 0, 0, 0);

    // A world slot left with a matrix in it comes back as the identity.
    first->GetWorldTransform()->Move(5, 5, 5);
    // The key is saved before the essence is destroyed, since the twin's slot is given back then.
    const NodeKey firstKey = first->GetNodeKey();
    twins.DestroyEssence(first);
    EXPECT_EQ(entities.GetData(handle), nullptr) << "a released handle resolves to nothing";
    EXPECT_EQ(entities.LookupHandle(firstKey), 0u);
    // Destroying the essence gave back its world-transform slot as well, without a separate call.
    EXPECT_EQ(worlds.GetCount(), 0u);

    InternalEssence* second = twins.AddEssence(nullptr);
    // Only the addresses are compared. The same address does not mean the same essence: the
    // counter, now 2 and not 1, is what tells the two apart and keeps the old handle from reaching
    // the new one.
    EXPECT_EQ(second, first) << "the slot is reused";
    EXPECT_EQ(qHandle::Layout<16>::Index(second->GetHandle()), 0u);
    EXPECT_EQ(qHandle::Layout<16>::Counter(second->GetHandle()), 2u) << "with the next counter";
    EXPECT_EQ(entities.GetData(handle), nullptr) << "the old handle stays stale";
    ASSERT_NE(second->GetWorldTransform(), nullptr);
    // The matrix moved by (5, 5, 5) was left behind in the slot, so an identity here shows that a
    // slot is reset when it is acquired again.
    EXPECT_TRUE(second->GetWorldTransform()->IsSingle());
    EXPECT_EQ(second->GetLocalBoundingVolume()->GetNodeKey(), second->GetNodeKey());

    RenderEntityFunctor functor(&twins.m_renderer, &twins.m_managers);
    EXPECT_EQ(functor.Lookup(NodeKey(123456789)), nullptr);
    // A destroy for a key without a twin is accepted and does nothing.
    EXPECT_NO_THROW(functor.Destroy(NodeKey(123456789)));
}

TEST(NodeManagerHandlesTest, AParentDestroyedBeforeItsChildrenLeavesThemTheirSlots)
{
    BackendTwins twins;
    InternalEssence* root = twins.AddEssence(nullptr);
    InternalEssence* a = twins.AddEssence(root);
    InternalEssence* b = twins.AddEssence(a);
    InternalEssence* c = twins.AddEssence(a);
    const NodeKey bKey = b->GetNodeKey();
    const NodeKey cKey = c->GetNodeKey();
    // The children are listed in the order in which they were created.
    EXPECT_EQ(a->GetChildren(), (std::vector<InternalEssence*>{b, c}));
    EXPECT_EQ(root->GetChildren().size(), 1u);
    // An essence created under a parent that already lists it is listed once.
    a->AddChildHandle(b->GetHandle());
    EXPECT_EQ(a->GetChildHandles().size(), 2u);

    // Destroy records arrive parent first: the children keep their slots until their own.
    twins.DestroyEssence(a);
    EXPECT_TRUE(root->GetChildren().empty());
    // The child finds its parent by looking it up, so after the parent's destruction it gets null
    // and not a pointer to a freed slot.
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(twins.m_managers.GetEntityManager()->Lookup(bKey), b);
    EXPECT_NO_THROW(twins.DestroyEssence(b));
    EXPECT_NO_THROW(twins.DestroyEssence(c));
    EXPECT_EQ(twins.m_managers.GetEntityManager()->Lookup(cKey), nullptr);
    // Of the four essences just the root is left, and the world-transform table agrees with the
    // entity table.
    EXPECT_EQ(twins.m_managers.GetEntityManager()->GetCount(), 1u);
    EXPECT_EQ(twins.m_managers.GetWorldTransformManager()->GetCount(), 1u);
}

// ---- Local spheres --------------------------------------------------------------------------

TEST(ComputeBoundingSizeWorkTest, ThePositionAttributeIsReadAsItsUnitsSay)
{
    // Nine floats: three vertices (0,0,0) (2,0,0) (1,1,0) read tightly; with a stride of four
    // floats, vertices start at floats 0 and 4.
    const std::vector<float> tight = {0, 0, 0, 2, 0, 0, 1, 1, 0};
    // The nines are filler between the vertices, which start at floats 0, 4 and 8. Reading this
    // data without the stride would pull them into the sphere and change its radius.
    const std::vector<float> padded = {0, 0, 0, 9, 2, 0, 0, 9, 1, 1, 0, 9};
    struct Case {
        const char* m_name;
        std::vector<float> m_data;
        unsigned m_count;
        // Counted in floats, like the offset, although the attribute members they are stored in
        // are named m_byteStride and m_byteOffset. A stride of 0 means tightly packed vertices.
        unsigned m_stride;
        unsigned m_offset;
        // The table uses 7 for floats, the type that is read, and 8 for doubles.
        int m_baseType;
        MbCartPoint3D m_center;
        float m_radius;
    };
    // All three vertices lie at distance 1 from (1, 0, 0), which gives the sphere expected in the
    // good rows. The row with a count of 1000 holds eight floats, so two whole vertices are read,
    // (0, 0, 0) and (2, 0, 0), and the sphere is the same; the trailing pair of 50 is ignored.
    const Case cases[] = {
        {"stride 0, offset 0, three vertices", tight, 3, 0, 0, 7, {1, 0, 0}, 1.0f},
        {"stride 4 floats", padded, 3, 4, 0, 7, {1, 0, 0}, 1.0f},
        {"offset in floats", {7, 7, 0, 0, 0, 2, 0, 0, 1, 1, 0}, 3, 0, 2, 7, {1, 0, 0}, 1.0f},
        // A count beyond the data reads only the vertices wholly inside it.
        {"count beyond the buffer", {0, 0, 0, 2, 0, 0, 50, 50}, 1000, 0, 0, 7, {1, 0, 0}, 1.0f},
        {"offset beyond the buffer", tight, 3, 0, 100, 7, {0, 0, 0}, 0.0f},
        {"empty buffer", {}, 3, 0, 0, 7, {0, 0, 0}, 0.0f},
        {"doubles are not read", tight, 3, 0, 0, 8, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Each row starts with new twins, so a radius of 0 means that nothing was computed and not
        // that an older sphere was kept.
        BackendTwins twins;
        GeometryTraitsData attribute = BackendTwins::Positions(twins.AddBuffer(c.m_data), c.m_count);
        attribute.m_byteStride = c.m_stride;
        attribute.m_byteOffset = c.m_offset;
        attribute.m_vertexBaseType = c.m_baseType;
        const NodeKey rep = twins.AddRepresentation(twins.AddGeometry({twins.AddAttribute(attribute)}));
        InternalEssence* root = twins.AddEssence(nullptr);
        InternalEssence* mesh = twins.AddEssence(root, {RepFeature(rep)});
        // Below the mesh: an essence whose own geometry is fine.
        const NodeKey childRep = twins.AddRepresentation(twins.AddGeometry(
            {twins.AddAttribute(BackendTwins::Positions(twins.AddBuffer({0, 0, 0, 0, 4, 0}), 2))}));
        InternalEssence* below = twins.AddEssence(mesh, {RepFeature(childRep)});

        twins.ComputeBounds(root);
        ExpectPoint(mesh->GetLocalBoundingVolume()->GetCenter(), c.m_center.x, c.m_center.y, c.m_center.z);
        EXPECT_FLOAT_EQ(mesh->GetLocalBoundingVolume()->GetRadius(), c.m_radius);
        // An empty buffer or an offset past its end leaves the mesh with a zero sphere but lets
        // the walk go on, so the essence below still gets 2 from its points (0, 0, 0) and (0, 4,
        // 0). A wrong base type stops the walk, and that essence stays at 0.
        const bool typeFails = c.m_baseType != 7;
        EXPECT_EQ(below->GetLocalBoundingVolume()->GetRadius(), typeFails ? 0.0f : 2.0f)
            << "a failed type test ends the subtree";
        // The changed flag is cleared when the mesh was dealt with, even if it had no vertices to
        // read, and stays set when the type test failed.
        EXPECT_EQ(mesh->IsGeometryChanged(), typeFails);
    }
}

TEST(ComputeBoundingSizeWorkTest, ThePositionAttributeIsFoundByKeyThenNameThenLastKey)
{
    struct Case {
        const char* m_name;
        std::vector<const char*> m_names; // one attribute each, over its own buffer
        int m_bounding;                   // index of the bounding attribute, -1 for none
        int m_expected;                   // whose data the sphere shows, -1 for none
    };
    // In the first row attribute 0 has the default name and still loses to the bounding key. The
    // second row has two attributes of that name, and the earlier one is taken.
    const Case cases[] = {
        {"the bounding attribute first", {"vertexPosition", "other"}, 1, 1},
        {"the first named vertexPosition", {"normal", "vertexPosition", "vertexPosition"}, -1, 1},
        {"two of other names: the second", {"normal", "colour"}, -1, 1},
        {"no attribute at all", {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        BackendTwins twins;
        std::vector<NodeKey> keys;
        for (std::size_t i = 0; i < c.m_names.size(); ++i) {
            // Attribute i spans x from 0 to 2 (i + 1).
            const float x = 2.0f * float(i + 1);
            // Attribute i gives a sphere of radius i + 1, so the radius alone tells which
            // attribute was read: 2 means the one at index 1.
            keys.push_back(
                twins.AddAttribute(BackendTwins::Positions(twins.AddBuffer({0, 0, 0, x, 0, 0}), 2, c.m_names[i])));
        }
        const NodeKey bounding = c.m_bounding >= 0 ? keys[std::size_t(c.m_bounding)] : NodeKey();
        const NodeKey rep = twins.AddRepresentation(twins.AddGeometry(keys, bounding));
        // The mesh has no parent and is itself the root of the walk, which shows that the root's
        // own geometry is computed too.
        InternalEssence* mesh = twins.AddEssence(nullptr, {RepFeature(rep)});
        twins.ComputeBounds(mesh);
        const float expected = c.m_expected < 0 ? 0.0f : float(c.m_expected + 1);
        EXPECT_FLOAT_EQ(mesh->GetLocalBoundingVolume()->GetRadius(), expected);
    }
}

TEST(ComputeBoundingSizeWorkTest, MissingPiecesAndTwoChildrenThroughTheParallelMap)
{
    BackendTwins twins;
    InternalEssence* root = twins.AddEssence(nullptr);
    // No representation; a representation whose geometry is gone; an attribute whose buffer
    // is gone (ends its subtree); a good mesh. Four children: the parallel map runs them.
    InternalEssence* bare = twins.AddEssence(root);
    // No geometry was added under key 99, and no buffer under key 98 below, so both lookups come
    // back empty.
    InternalEssence* orphanRep = twins.AddEssence(root, {RepFeature(twins.AddRepresentation(NodeKey(99)))});
    const NodeKey noBuffer = twins.AddAttribute(BackendTwins::Positions(NodeKey(98), 3));
    InternalEssence* bufferless =
        twins.AddEssence(root, {RepFeature(twins.AddRepresentation(twins.AddGeometry({noBuffer})))});
    const NodeKey goodRep = twins.AddRepresentation(
        twins.AddGeometry({twins.AddAttribute(BackendTwins::Positions(twins.AddBuffer({0, 0, 0, 0, 0, 6}), 2))}));
    InternalEssence* good = twins.AddEssence(root, {RepFeature(goodRep)});
    // The two essences share the good representation and differ in what is missing above them. A
    // missing representation lets the walk go on, so underBare gets radius 3; a missing buffer
    // ends it, so underBufferless stays at 0.
    InternalEssence* underBufferless = twins.AddEssence(bufferless, {RepFeature(goodRep)});
    InternalEssence* underBare = twins.AddEssence(bare, {RepFeature(goodRep)});

    EXPECT_NO_THROW(twins.ComputeBounds(root));
    EXPECT_EQ(orphanRep->GetLocalBoundingVolume()->GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(good->GetLocalBoundingVolume()->GetRadius(), 3.0f);
    // The two vertices are (0, 0, 0) and (0, 0, 6), so the sphere lies halfway between them with a
    // radius of 3.
    ExpectPoint(good->GetLocalBoundingVolume()->GetCenter(), 0, 0, 3);
    EXPECT_FLOAT_EQ(underBare->GetLocalBoundingVolume()->GetRadius(), 3.0f) << "no geometry goes on below";
    EXPECT_EQ(underBufferless->GetLocalBoundingVolume()->GetRadius(), 0.0f) << "no buffer ends the subtree";

    // Without managers or root the work does nothing.
    ComputeBoundingSizeWork idle;
    EXPECT_NO_THROW(idle.Run());
}

// ---- World transforms and world spheres ------------------------------------------------------

TEST(UpdateWorldTransformWorkTest, TheLocalPlacementComesFirstThenTheParents)
{
    BackendTwins twins;
    // A quarter turn about z and a shift along x do not commute, so the points below tell the
    // order. The child's origin goes to (1, 0, 0) by its own shift and to (0, 1, 0) by the
    // parent's turn; the other order would leave it at (1, 0, 0).
    MbMatrix3D turn;
    turn.RotateAbout(MbVector3D(0, 0, 1), kPi / 2);
    MbMatrix3D shift;
    shift.Move(1, 0, 0);
    InternalEssence* root = twins.AddEssence(nullptr);
    InternalEssence* parent = twins.AddEssence(root, {TransformFeature(twins.AddTransform(turn))});
    InternalEssence* child = twins.AddEssence(parent, {TransformFeature(twins.AddTransform(shift))});
    InternalEssence* plain = twins.AddEssence(child);
    // Has a shift of its own, so it would end at (0, 2, 0) if the disabled transform were applied.
    InternalEssence* disabled = twins.AddEssence(child, {TransformFeature(twins.AddTransform(shift, false))});
    // The child's mesh: a sphere of radius 1 about its origin.
    const NodeKey rep = twins.AddRepresentation(
        twins.AddGeometry({twins.AddAttribute(BackendTwins::Positions(twins.AddBuffer({-1, 0, 0, 1, 0, 0}), 2))}));
    // The mesh is added to the twin after it was created, not through the features of its created
    // record.
    child->AddComponent(rep, &GeometryRep::GetStaticMetaObject());

    // The local spheres have to be there before UpdateWorld, which places them in the world.
    twins.ComputeBounds(root);
    twins.UpdateWorld(root);
    // The child's origin, moved along x and then turned with its parent, ends on y.
    ExpectPoint(Placed(MbCartPoint3D(0, 0, 0), *child->GetWorldTransform()), 0, 1, 0);
    ExpectPoint(Placed(MbCartPoint3D(1, 0, 0), *child->GetWorldTransform()), 0, 2, 0);
    EXPECT_TRUE(plain->GetWorldTransform()->IsSame(*child->GetWorldTransform(), 1e-12))
        << "no transform: the parent's";
    EXPECT_TRUE(disabled->GetWorldTransform()->IsSame(*child->GetWorldTransform(), 1e-12))
        << "a disabled transform counts as absent";
    EXPECT_TRUE(root->GetWorldTransform()->IsSingle());

    ExpectPoint(child->GetWorldBoundingVolume()->GetCenter(), 0, 1, 0);
    // The placement turns and shifts but does not scale, so the radius stays that of the local
    // sphere.
    EXPECT_FLOAT_EQ(child->GetWorldBoundingVolume()->GetRadius(), 1.0f);
    ExpectPoint(child->GetWorldBoundingVolumeWithChildren()->GetCenter(), 0, 1, 0);
    EXPECT_FLOAT_EQ(child->GetWorldBoundingVolumeWithChildren()->GetRadius(), 1.0f) << "children not merged in";
    EXPECT_EQ(child->GetWorldBoundingVolume()->GetNodeKey(), child->GetNodeKey());

    // A walk that starts below the root starts from the parent's world matrix.
    parent->GetWorldTransform()->Init();
    // The parent's world matrix was just reset to the identity while its transform still holds the
    // quarter turn. The child's origin ends at (1, 0, 0), not at (0, 1, 0), so the walk reads the
    // parent's stored matrix and does not work it out again. A partial walk therefore needs a
    // parent that is up to date.
    UpdateWorldTransformWork partial;
    partial.SetRoot(child);
    partial.Run();
    ExpectPoint(Placed(MbCartPoint3D(0, 0, 0), *child->GetWorldTransform()), 1, 0, 0);
}

// ---- The tick's jobs and the pick drain --------------------------------------------------------

TEST(GraphicsRendererPickDrainTest, EveryTickDrainsThePickFilter)
{
    BaseApplication application;
    GraphicsRenderer renderer;
    PickEventFilter& filter = *renderer.lyr_d().m_pPickEventFilter;
    // A whole click with a move in it is put into the filter, so there is something for the drain
    // to take out.
    for (const auto type :
         {ProcessEvent::LeftButtonPress, ProcessEvent::MouseMove, ProcessEvent::LeftButtonRelease}) {
        MouseEvent event(type);
        filter.OnEventFilter(nullptr, &event);
    }
    // A quiet tick: no dirty bits, still the drain.
    const auto works = renderer.RenderBinJobs();
    // Nothing is marked dirty, so the pick job is the one job left in the list.
    ASSERT_EQ(works.size(), 1u);
    EXPECT_EQ(works.front(), renderer.GetColorPickWork());
    for (const auto& work : works)
        work->Run();
    // The job has already taken the events, so taking them again yields nothing.
    EXPECT_TRUE(renderer.TakePickEvents().empty());
}

// ---- A large tree while an engine ticks ---------------------------------------------------------

// The direct renderer's back-end kinds over the test's managers, and each tick the world
// transform, bounding computation and world update works, the update after the other two.
class BoundingComponent : public AbsLyrixComponent
{
public:
    BoundingComponent(lyr_test::GatedFrames& frames, AbsRenderer& renderer, NodeManagers& managers)
        : m_frames(frames), m_renderer(renderer), m_managers(managers)
    {
        // The update work places local spheres with world matrices, so it needs the results of
        // both others. Those two do not depend on each other and may run at the same time. The
        // dependencies are set once, as the same three work objects are handed out in each tick.
        m_update->AddDependency(m_world);
        m_update->AddDependency(m_compute);
        m_compute->SetNodeManagers(&managers);
        m_update->SetNodeManagers(&managers);
    }
    void OnInstalled() override
    {
        // With the gated frames as the frame service, the test decides through Step when the
        // engine may tick.
        GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        NodeManagers* managers = &m_managers;
        AbsRenderer* renderer = &m_renderer;
        // Each kind ties a front-end type to the functor that makes its twins in the test's own
        // managers, which is why the test can read the results there. The kinds are installed
        // before the test sets the top essence, so its nodes find their functors.
        InstallInternalKind(Essence::GetStaticMetaObject(),
                            std::make_shared<RenderEntityFunctor>(renderer, managers));
        InstallInternalKind(Transform::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalTransform, TransformManager>>(
                                managers->GetTransformManager(), renderer));
        InstallInternalKind(GeometryTraits::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalGeometryTraits, AttributeManager>>(
                                managers->GetAttributeManager(), renderer));
        InstallInternalKind(
            GeometryBuffer::GetStaticMetaObject(),
            std::make_shared<GeometryBufferFunctor>(managers->GetGeometryBufferManager(), renderer));
        InstallInternalKind(Geometry::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalBasicGeometry, BasicGeometryManager>>(
                                managers->GetBasicGeometryManager(), renderer));
        InstallInternalKind(GeometryRep::GetStaticMetaObject(),
                            std::make_shared<GeometryRepFunctor>(managers->GetGeometryRepManager(), renderer));
    }
    void OnEngineStarting() override
    {
        // The root's twin is looked up once and both works keep the pointer. That holds here
        // because the test replaces a feature of the root, never the root essence itself.
        InternalEssence* root = m_managers.GetEntityManager()->Lookup(GetTopEssenceKey());
        m_world->SetRoot(root);
        m_compute->SetRoot(root);
    }
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t) override
    {
        // The update work stands first in the list and still runs last: the dependencies set in
        // the constructor decide, not the position.
        return {m_update, m_world, m_compute};
    }

private:
    lyr_test::GatedFrames& m_frames;
    AbsRenderer& m_renderer;
    NodeManagers& m_managers;
    std::shared_ptr<UpdateWorldTransformWork> m_world = std::make_shared<UpdateWorldTransformWork>();
    std::shared_ptr<ComputeBoundingSizeWork> m_compute = std::make_shared<ComputeBoundingSizeWork>();
    std::shared_ptr<UpdateBoundingSizeWork> m_update = std::make_shared<UpdateBoundingSizeWork>();
};

// A box mesh whose position buffer holds its eight corners (the drawing does not need them).
GeometryRep* lyr_CornerBox(double half)
{
    auto* box = new BoxGeometry(2 * half, 2 * half, 2 * half);
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i) {
        // The three lowest bits of i choose the signs of x, y and z, so i = 5 gives (half, -half,
        // half) and the eight values give each corner once.
        corners.push_back(float(i & 1 ? half : -half));
        corners.push_back(float(i & 2 ? half : -half));
        corners.push_back(float(i & 4 ? half : -half));
    }
    for (GeometryTraits* traits : box->GetGeometryTraits()) {
        if (traits->GetName() == GeometryTraits::GetDefaultPositionName()) {
            traits->GetGeometryBuffer()->SetData(corners);
            // The count has to match the new data: 24 floats are eight vertices.
            traits->SetCount(8);
        }
    }
    auto* rep = new GeometryRep;
    rep->AddGeometry(box);
    return rep;
}

TEST(BoundingWorksEngineTest, ATreeOfTwoThousandEssencesWhileTheEngineTicks)
{
    BaseApplication application;
    lyr_test::GatedFrames frames;
    GraphicsRenderer renderer;
    NodeManagers managers;
    auto engine = std::make_unique<LyrixEngine>();
    engine->ComponentInstallation(new BoundingComponent(frames, renderer, managers));

    // 2,047 essences, two children each down to the leaves, every one a unit box moved by
    // (1, 0, 0) from its parent.
    auto root = std::make_shared<Essence>();
    std::vector<Essence*> level{root.get()};
    std::vector<Essence*> all{root.get()};
    MbMatrix3D step;
    step.Move(1, 0, 0);
    // Each round adds a level twice as wide as the last one, so the size runs through 1, 3, 7 and
    // so on; 1,023 is still below 2000, and the loop ends at 2,047 with the leaves at depth 10.
    while (all.size() < 2000) {
        std::vector<Essence*> next;
        for (Essence* parent : level) {
            for (int k = 0; k < 2; ++k) {
                auto* child = new Essence(parent);
                auto* placement = new Transform();
                placement->SetMatrix(step);
                child->AddFeature(placement);
                child->AddFeature(lyr_CornerBox(0.5));
                next.push_back(child);
                all.push_back(child);
            }
        }
        // The next round hangs its children on the level just made, not on the whole tree.
        level = next;
    }
    auto* rootPlacement = new Transform();
    root->AddFeature(rootPlacement);
    engine->SetTopEssence(root);

    // Ticks run while the root's placement is replaced between them (a transform's matrix
    // reaches the back end in its created record only).
    for (int tick = 0; tick < 12; ++tick) {
        MbMatrix3D lift;
        lift.Move(0, 0, double(tick));
        // The feature is taken off the root before it is deleted, so the essence never lists a
        // deleted transform.
        root->RemoveFeature(rootPlacement);
        delete rootPlacement;
        rootPlacement = new Transform();
        // The matrix is set before the feature is added, so that it is already in place when the
        // transform is announced to the back end.
        rootPlacement->SetMatrix(lift);
        root->AddFeature(rootPlacement);
        // The posted changes are delivered before the next tick is let through. The last round has
        // tick 11, which is where the z of 11 in the checks below comes from.
        BaseApplication::OnProcessSendPostedEvents();
        frames.Step();
    }

    // Each essence sits at (depth, 0, 11); its world sphere is its local one placed there and
    // holds its box's placed corners.
    EntityManager& entities = *managers.GetEntityManager();
    // Stops the test here if twins are missing or left over, before 2,047 lookups would each
    // report it.
    ASSERT_EQ(entities.GetCount(), all.size());
    int checked = 0;
    for (Essence* essence : all) {
        const InternalEssence* twin = entities.Lookup(essence->GetUniqueKey());
        ASSERT_NE(twin, nullptr);
        int depth = 0;
        // Counts the steps up to the root. Each step is one shift by 1 along x, so the depth is
        // also the expected x of the essence.
        for (const Essence* e = essence; e != root.get(); e = e->GetParentEssence())
            ++depth;
        const MbCartPoint3D origin = Placed(MbCartPoint3D(0, 0, 0), *twin->GetWorldTransform());
        ExpectPoint(origin, depth, 0, 11);
        // The root has a placement but no box, so it has no sphere to check and would fail the
        // radius test below.
        if (essence == root.get())
            continue;
        const Sphere& local = *twin->GetLocalBoundingVolume();
        const Sphere& world = *twin->GetWorldBoundingVolume();
        // Rules out a sphere that was never computed, which has radius 0. A sphere that holds the
        // corners of a unit box needs a radius of about 0.87.
        ASSERT_GT(local.GetRadius(), 0.5f);
        const MbCartPoint3D center = Placed(local.GetCenter(), *twin->GetWorldTransform());
        ExpectPoint(world.GetCenter(), center.x, center.y, center.z, 1e-5);
        // All placements in the tree are shifts, so the radius must not change on the way to the
        // world.
        EXPECT_NEAR(world.GetRadius(), local.GetRadius(), 1e-5);
        for (int i = 0; i < 8; ++i) {
            // For depth 3 and i = 5 the corner is (3.5, -0.5, 11.5).
            const MbCartPoint3D corner(depth + (i & 1 ? 0.5 : -0.5), i & 2 ? 0.5 : -0.5, 11 + (i & 4 ? 0.5 : -0.5));
            EXPECT_LE(corner.DistanceToPoint(world.GetCenter()), world.GetRadius() + 1e-5);
        }
        ++checked;
    }
    // Shows that the loop checked the spheres of all 2,046 essences below the root.
    EXPECT_EQ(checked, int(all.size()) - 1);
    // The component refers to the frames, the renderer and the managers, so the engine goes first
    // while these locals still exist.
    engine.reset();
}

} // namespace
