/*
 * Tests GeometryRep by itself, with no engine or back end: who owns a listed geometry, how the
 * list follows its destruction, and what assignment, replacing and shifting do to it. A geometry
 * without a parent becomes a child of the representation that adds it, while one with a parent, or
 * one added in reference mode, is merely listed. Assigned representations share one name and one
 * list but keep their own children, so destroying one of them shortens the list for the others.
 * Replies are passed straight to the event handler through ProbeRep.
 */
#include "geometry_test_support.h"

#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace LYR;
using LYR::test::FailedCondition;

namespace {

// Counts destructions through the geometry's own signal.
class DestroyCounter
{
public:
    // The lambda keeps the counter's address, so the counter must not move while it watches.
    // Pointers are stored in order of destruction and are good for comparing only, since their
    // geometries are going away.
    void Watch(Geometry* geometry)
    {
        Object::Connect(geometry, &Geometry::GeometryDestroyed, &m_receiver,
                        [this](Geometry* g) { m_destroyed.push_back(g); });
    }
    std::vector<Geometry*> m_destroyed;

private:
    Node m_receiver;
};

// Nine floats make three vertices, the count the tests check later. With no parent given, the
// caller must pass the mesh to a representation or delete it.
MeshGeometry* MeshWithVertices(Node* parent = nullptr)
{
    auto* mesh = new MeshGeometry(parent);
    mesh->AddVertices({0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
    return mesh;
}

class UpdateCounter final : public MeshGeometry
{
public:
    void UpdateGeometry() override { ++m_updates; }
    int m_updates = 0;
};

// Exposes the reply handler the Messenger calls.
class ProbeRep final : public GeometryRep
{
public:
    using GeometryRep::GeometryRep;
    using GeometryRep::SceneModificationEvent;
};

} // namespace

TEST(GeometryRepTest, NewRepresentationIsEmptyAndAlone)
{
    GeometryRep rep;
    EXPECT_TRUE(rep.IsEmpty());
    EXPECT_FALSE(rep.IsLoaded());
    EXPECT_TRUE(rep.IsReferenceEmpty());
    EXPECT_EQ(rep.GetRepType(), 1);
    EXPECT_EQ(rep.GetPrimitiveType(), Triangles);
    EXPECT_TRUE(rep.GetBoundingBox().IsEmpty());
    // An empty box still counts as valid, so emptiness and validity have to be asked separately.
    EXPECT_TRUE(rep.IsBoundingBoxValid());
    EXPECT_EQ(rep.GetGeometryBuilder(), nullptr);
}

TEST(GeometryRepTest, ConstructorWithGeometryTakesItsName)
{
    // Created on the heap because the representation becomes its parent and destroys it.
    auto* mesh = new MeshGeometry();
    mesh->SetObjectName("body");
    GeometryRep rep(mesh, nullptr);
    EXPECT_EQ(rep.GetGeometryCount(), 1u);
    EXPECT_EQ(rep.GetNameRep(), String("body"));
    EXPECT_EQ(mesh->GetParent(), &rep);
    EXPECT_TRUE(rep.IsLoaded());
}

TEST(GeometryRepTest, GeometryWithAParentIsOnlyListed)
{
    // Declared before the representation and so destroyed after it; the mesh is still there when
    // the list goes.
    Node owner;
    auto* mesh = new MeshGeometry(&owner);
    GeometryRep rep;
    rep.AddGeometry(mesh);
    EXPECT_EQ(rep.GetGeometryCount(), 1u);
    EXPECT_EQ(mesh->GetParent(), &owner);
    EXPECT_TRUE(rep.IsGeometryInRep(mesh));
    EXPECT_EQ(rep.GetGeomByKey(mesh->GetUniqueKey()), mesh);
    // Not watched: its owner detaches it before destroying it.
    rep.DetachGeometry(mesh);
    EXPECT_TRUE(rep.IsEmpty());
}

TEST(GeometryRepTest, DestroyedChildLeavesTheList)
{
    GeometryRep rep;
    auto* mesh = new MeshGeometry();
    rep.AddGeometry(mesh);
    // Nothing tells the representation directly; it watches the geometries it has adopted and
    // drops one when it is destroyed.
    delete mesh;
    EXPECT_TRUE(rep.IsEmpty());
}

// Destroying a child also removes it from the list, so the list changes while the empty ones are
// being deleted. Placing them on both sides of the full one shows that none is skipped or
// destroyed twice.
TEST(GeometryRepTest, DeleteEmptyGeometryDestroysEachEmptyOneOnce)
{
    GeometryRep rep;
    DestroyCounter counter;
    auto* empty1 = new MeshGeometry();
    auto* full = MeshWithVertices();
    auto* empty2 = new MeshGeometry();
    for (MeshGeometry* g : {empty1, full, empty2}) {
        counter.Watch(g);
        rep.AddGeometry(g);
    }
    rep.DeleteEmptyGeometry();
    EXPECT_EQ(counter.m_destroyed, (std::vector<Geometry*>{empty1, empty2}));
    ASSERT_EQ(rep.GetGeometryCount(), 1u);
    EXPECT_EQ(rep.GetGeomAt(0), full);
    EXPECT_EQ(rep.GetVertexCount(), 3u);
}

TEST(GeometryRepTest, GetGeomAtChecksTheIndex)
{
    GeometryRep rep;
    rep.AddGeometry(new MeshGeometry());
    // With one geometry the only valid index is 0. The text must match the condition in GetGeomAt
    // exactly, so a change to that expression has to be made here too.
    EXPECT_EQ(FailedCondition([&] { (void)rep.GetGeomAt(1); }), "index < lyr_d().Geometries().size()");
}

TEST(GeometryRepTest, AssignedRepresentationsShareNameListAndGroup)
{
    // Held by pointer so that it can be destroyed before b, which shows what the remaining member
    // of the group keeps.
    auto a = std::make_unique<GeometryRep>();
    GeometryRep b;
    a->AddGeometry(new MeshGeometry());
    b = *a;
    EXPECT_TRUE(*a == b);
    EXPECT_FALSE(a->IsReferenceEmpty());
    EXPECT_FALSE(b.IsReferenceEmpty());
    b.SetNameRep(String("shared"));
    EXPECT_EQ(a->GetNameRep(), String("shared"));
    EXPECT_TRUE(b.IsLoaded());
    // Called on b, so the mesh becomes b's child, although the shared list shows it to both.
    b.AddGeometry(MeshWithVertices());
    EXPECT_EQ(a->GetGeometryCount(), 2u);
    EXPECT_EQ(b.GetGeometryCount(), 2u);

    // a's child goes with a and leaves the shared list; b's stays.
    a.reset();
    EXPECT_TRUE(b.IsReferenceEmpty());
    ASSERT_EQ(b.GetGeometryCount(), 1u);
    EXPECT_EQ(b.GetVertexCount(), 3u);

    GeometryRep c;
    EXPECT_FALSE(c == b);
    const GeometryRep& same = b;
    b = same; // self-assignment: nothing
    EXPECT_TRUE(b.IsReferenceEmpty());
}

TEST(GeometryRepTest, ReplaceRepWithAnEmptyRepresentation)
{
    GeometryRep rep;
    rep.AddGeometry(new MeshGeometry());
    GeometryRep empty;
    empty.SetNameRep(String("other"));
    // Takes the mesh over from the representation. Clearing the parent on the next line leaves
    // kept as its single owner, so it is not deleted twice.
    const std::unique_ptr<Geometry> kept(rep.GetGeomAt(0));
    kept->SetParent(nullptr);
    rep.ReplaceRep(&empty);
    EXPECT_TRUE(rep.IsEmpty());
    EXPECT_EQ(rep.GetNameRep(), String("other"));
    EXPECT_EQ(rep.GetRepType(), 1);
    EXPECT_TRUE(rep.IsLoaded()) << "the loaded flag stays as it was";
}

TEST(GeometryRepTest, ReplaceRepAndShiftMoveTheGeometries)
{
    GeometryRep source;
    auto* mesh = MeshWithVertices();
    source.AddGeometry(mesh);
    GeometryRep target;
    // Moves the list instead of sharing it: the source ends up empty, and the target counts as
    // loaded.
    target.ReplaceRep(&source);
    EXPECT_TRUE(source.IsEmpty());
    ASSERT_EQ(target.GetGeometryCount(), 1u);
    EXPECT_TRUE(target.IsLoaded());

    GeometryRep third;
    third.ShiftGeometryFromRep(&target);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(third.GetGeomAt(0), mesh);
    // The parent moves along with the list entry, so the mesh now lives and dies with the last
    // representation.
    EXPECT_EQ(mesh->GetParent(), &third);
}

TEST(GeometryRepTest, GeometryReplyNeedsAListedPointer)
{
    ProbeRep rep;
    auto* listed = new UpdateCounter();
    rep.AddGeometry(listed);
    UpdateCounter stranger;
    auto reply = [&rep](const Variant& value) {
        auto record = std::make_shared<PropUpdatedModification>(rep.GetUniqueKey());
        record->SetStaticPropertyName("geometry");
        record->SetValue(value);
        rep.SceneModificationEvent(record);
    };
    // A number, a null pointer and an unlisted address are all ignored. A pointer is cast to
    // Geometry before it becomes void, because the void pointer must hold the address of the
    // Geometry part, which is what the list is compared with.
    reply(Variant(5));
    reply(Variant(static_cast<void*>(nullptr)));
    reply(Variant(static_cast<void*>(static_cast<Geometry*>(&stranger))));
    EXPECT_EQ(stranger.m_updates, 0);
    EXPECT_EQ(listed->m_updates, 0);
    reply(Variant(static_cast<void*>(static_cast<Geometry*>(listed))));
    EXPECT_EQ(listed->m_updates, 1);
}

TEST(GeometryRepTest, ReferenceModeOnlyListsGeometries)
{
    auto owner = std::make_unique<GeometryRep>();
    auto* owned = MeshWithVertices();
    owner->AddGeometry(owned);

    auto loose = std::make_unique<MeshGeometry>();
    {
        GeometryRep referrer;
        // Set before AddGeometry, since the mode decides whether the geometry is adopted. If it
        // were, both the referrer and the unique pointer would delete it.
        referrer.lyr_d().m_referenceMode = true;
        referrer.AddGeometry(loose.get());
        EXPECT_EQ(loose->GetParent(), nullptr);
        EXPECT_TRUE(referrer.IsGeometryInRep(loose.get()));
        EXPECT_TRUE(referrer.GetChildren().empty());
        // Sharing another's list takes over none of its geometries.
        referrer = *owner;
        // The count is 1 and not 2: the assignment replaces the referrer's own list, so the loose
        // mesh is no longer in it.
        EXPECT_EQ(referrer.GetGeometryCount(), 1u);
        EXPECT_EQ(owned->GetParent(), owner.get());
    }
    // The referrer has gone and destroyed nothing.
    EXPECT_EQ(loose->GetParent(), nullptr);
    EXPECT_EQ(owner->GetGeometryCount(), 1u);
    EXPECT_EQ(owner->GetVertexCount(), 3u);

    // The owner's destruction watch keeps the shared list right for both.
    GeometryRep referrer;
    referrer.lyr_d().m_referenceMode = true;
    referrer = *owner;
    delete owned;
    EXPECT_TRUE(owner->IsEmpty());
    EXPECT_TRUE(referrer.IsEmpty());
}
