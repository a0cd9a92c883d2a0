// Scene segments without a context: sharing counters of instance data and references, the
// segment tree, placements, scene membership with view objects in the scene's container, and
// the answers that used to be assertions (insertion checks, replaced representations).

#include "scene_test_support.h"
#include "scenesegment_test_support.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scenesegment_p.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "corelib/nodes/lyr_scsegmentdata_p.h"
#include "corelib/nodes/lyr_transform.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "rendering/lyr_scenecontentprivate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace LYR;
using LYR::test::AssertedCondition;
using LYR::test::SegLoadedRep;
using LYR::test::SegNodeWatch;
using LYR::test::SegOffsetOf;
using LYR::test::SegTranslation;

using ::testing::HasSubstr;

using Offset = std::array<double, 3>;

// One row of the edge-case table: the name labels failures, and the function builds its own
// objects and holds its own expectations.
struct SegCase {
    const char* m_name;
    std::function<void()> m_run;
};

// The whole assertion message (conditions with parentheses of their own are cut by
// AssertedCondition).
template <class F>
std::string lyr_SegAssertMessage(F&& f)
{
    // The text is copied into a std::string before the exception goes away. An empty result means
    // that no assertion fired.
    try {
        f();
    } catch (const AssertionViolationException& e) {
        return e.message().c_str();
    }
    return std::string();
}

// Each feature that is a Transform adds 1, any other 0. This tells a replaced floating matrix from
// one stacked on another.
int lyr_SegTransformCount(const SceneSegment& segment)
{
    int count = 0;
    for (Feature* feature : segment.GetFeatures())
        count += dynamic_cast<Transform*>(feature) != nullptr;
    return count;
}

// The table is built once, on the first call. Each row is a function of its own, so an ASSERT that
// fails inside ends that row and the following rows still run.
const std::vector<SegCase>& lyr_SegEdgeCases()
{
    static const std::vector<SegCase> cases = {
        {"segments of one data share the counter of the first; the last one frees the data",
         [] {
             // The cast picks the constructor, since a bare nullptr would fit the one taking a
             // representation as well. The data comes from new because its last segment deletes
             // it.
             auto* data = new SceneSegmentData(static_cast<SceneSegmentRef*>(nullptr));
             auto* first = new SceneSegment(data, nullptr, nullptr, 0);
             auto* second = new SceneSegment(data, nullptr, nullptr, 0);
             // The pointers are compared first: two separate counters that both read 2 would pass
             // the value check alone.
             EXPECT_EQ(first->lyr_d().m_pSegmentRefCount, second->lyr_d().m_pSegmentRefCount);
             EXPECT_EQ(*first->lyr_d().m_pSegmentRefCount, 2);
             EXPECT_EQ(data->GetSegmentCount(), 2);
             delete first;
             EXPECT_EQ(second->GetSegmentData(), data);
             EXPECT_EQ(data->GetSegmentCount(), 1);
             // The counter has to outlive the segment that was made first: it drops from 2 to 1
             // and is still used by the second.
             EXPECT_EQ(*second->lyr_d().m_pSegmentRefCount, 1);
             delete second; // frees the data; ASan reports a leak or a double free
         }},
        {"two data of one reference share a counter of 2; the reference dies with the last, its "
         "representation does not",
         [] {
             auto* rep = SegLoadedRep("part");
             SegNodeWatch repWatch(rep);
             auto* a = new SceneSegmentData(static_cast<AbsGeometryRep*>(rep));
             // Building from the reference of the first data joins its counter, which goes from 1
             // to 2, and takes over the name "part".
             auto* b = new SceneSegmentData(a->GetDataReference());
             EXPECT_EQ(a->GetDataUseCount(), 2);
             EXPECT_EQ(a->lyr_d().m_pDataCount, b->lyr_d().m_pDataCount);
             EXPECT_EQ(b->GetName(), String("part"));
             SceneSegmentRef* ref = a->GetDataReference();
             delete a;
             // The deleted data was the head of the reference, so the head has to move on to the
             // one that is left.
             EXPECT_EQ(ref->GetHeadDataSegment(), b);
             EXPECT_EQ(b->GetDataUseCount(), 1);
             delete b;
             EXPECT_TRUE(repWatch.IsAlive());
             // No segment ever took this representation over, so the test deletes it by hand.
             delete rep;
         }},
        {"a data made from a name takes the reference's name only while its own is empty",
         [] {
             // These two data have no segments, so nothing else deletes them and they can live on
             // the stack.
             SceneSegmentData named("own");
             SceneSegmentData unnamed{String()};
             EXPECT_EQ(named.GetDataReference(), nullptr);
             auto* ref = new SceneSegmentRef(String("ref"));
             named.SetReference(ref);
             unnamed.SetReference(ref);
             EXPECT_EQ(named.GetName(), String("own"));
             EXPECT_EQ(unnamed.GetName(), String("ref"));
             // Both data hold the reference now, hence 2. Setting a reference is allowed only
             // while the data has none, so the next call asserts even though it passes the same
             // one.
             EXPECT_EQ(named.GetDataUseCount(), 2);
             EXPECT_EQ(AssertedCondition([&] { named.SetReference(ref); }), "d.m_pDataReference == nullptr");
         }},
        {"Move puts the new matrix on the left; segments follow only on UpdateDataAbsoluteMatrix",
         [] {
             auto* data = new SceneSegmentData(static_cast<SceneSegmentRef*>(nullptr));
             // The data is moved before the segment exists, and the segment takes over that
             // placement when it is built.
             data->Translate(1.0, 0.0, 0.0);
             auto* segment = new SceneSegment(data, nullptr, nullptr, 0);
             EXPECT_EQ(SegOffsetOf(segment->GetAbsoluteMatrix()), (Offset{1.0, 0.0, 0.0}));
             // The relative matrix reads (1, 2, 0) at once, while the segment stays at (1, 0, 0)
             // until the update below passes the change on.
             data->Move(SegTranslation(0.0, 2.0, 0.0));
             EXPECT_EQ(SegOffsetOf(data->GetRelativeMatrix()), (Offset{1.0, 2.0, 0.0}));
             EXPECT_EQ(SegOffsetOf(segment->GetAbsoluteMatrix()), (Offset{1.0, 0.0, 0.0}));
             data->UpdateDataAbsoluteMatrix();
             EXPECT_EQ(SegOffsetOf(segment->GetAbsoluteMatrix()), (Offset{1.0, 2.0, 0.0}));
             // This was the data's only segment, so the data goes with it.
             delete segment;
         }},
        {"SegmentCreated twice fails; SegmentDeleted of a stranger does nothing",
         [] {
             SceneSegment segment;
             SceneSegment stranger;
             // A default-built segment brings its own data and is already entered there. That is
             // why entering it again asserts and why the count is 1 at the end.
             SceneSegmentData* data = segment.GetSegmentData();
             EXPECT_EQ(AssertedCondition([&] { data->SegmentCreated(&segment); }), "it == d.m_segments.end()");
             data->SegmentDeleted(&stranger);
             EXPECT_EQ(data->GetSegmentCount(), 1);
         }},
        {"a reference without representation is empty and not loaded",
         [] {
             SceneSegmentRef ref{String("r")};
             EXPECT_TRUE(ref.IsEmptyRep());
             EXPECT_FALSE(ref.IsLoadedRep());
             EXPECT_EQ(ref.GetNameRep(), String());
         }},
        {"adding a child that has a parent leaves both trees unchanged",
         [] {
             SceneSegment a, b;
             auto* child = new SceneSegment(&a);
             // The refusal is silent here, whereas InsertSegment asserts for a child that has a
             // parent.
             b.AddSegment(child);
             EXPECT_EQ(child->GetParentSegment(), &a);
             EXPECT_EQ(a.GetCountOfSegment(), 1);
             EXPECT_EQ(b.GetCountOfSegment(), 0);
             EXPECT_TRUE(child->IsRootSegment()); // true with a parent, as InsertSegment expects
             EXPECT_FALSE(a.IsRootSegment());
         }},
        {"InsertSegment at the count appends; at -1 it fails and changes nothing",
         [] {
             SceneSegment parent;
             auto* first = new SceneSegment(&parent);
             auto* last = new SceneSegment;
             // With one child present, index 1 equals the count and is still valid. After the
             // insertion at 0 the order is front, first, last.
             parent.InsertSegment(1, last);
             EXPECT_EQ(parent.GetSegmentAt(1), last);
             auto* front = new SceneSegment;
             parent.InsertSegment(0, front);
             EXPECT_EQ(parent.GetIndexOf(front), 0);
             EXPECT_EQ(parent.GetIndexOf(first), 1);
             auto* stray = new SceneSegment;
             EXPECT_EQ(AssertedCondition([&] { parent.InsertSegment(-1, stray); }),
                       "d.m_subSegments.size() >= index");
             EXPECT_EQ(parent.GetCountOfSegment(), 3);
             EXPECT_EQ(stray->GetParentSegment(), nullptr);
             EXPECT_EQ(AssertedCondition([&] { parent.InsertSegment(0, first); }), "!pChild->IsRootSegment()");
             // The failed insertion left this segment without a parent, so no tree deletes it.
             delete stray;
         }},
        {"a segment cannot become its own descendant",
         [] {
             SceneSegment root;
             auto* child = new SceneSegment(&root);
             // The root has no parent, so the check for an existing parent would let it through;
             // only the walk along the line of ancestors stops the cycle.
             EXPECT_EQ(AssertedCondition([&] { child->AddSegment(&root); }),
                       "!lyr_IsSegmentInLine(pSegment, this)");
             // A segment counts as part of its own line, so it cannot be inserted into itself
             // either.
             EXPECT_EQ(AssertedCondition([&] { root.InsertSegment(0, &root); }),
                       "!lyr_IsSegmentInLine(pChild, this)");
             EXPECT_EQ(root.GetCountOfSegment(), 1);
             EXPECT_FALSE(root.HasParent());
         }},
        {"absolute = relative x parent's absolute",
         [] {
             SceneSegment root;
             root.GetSegmentData()->Translate(10.0, 0.0, 0.0);
             // Changing the data does not reach the segment by itself. Without this refresh the
             // child would be placed against the root's old matrix and miss the 10 in x.
             root.RefreshAbsoluteMatrix();
             auto* data = new SceneSegmentData(static_cast<SceneSegmentRef*>(nullptr));
             data->Translate(0.0, 1.0, 0.0);
             SceneSegment* child = root.AddSegment(data);
             EXPECT_EQ(SegOffsetOf(child->GetAbsoluteMatrix()), (Offset{10.0, 1.0, 0.0}));
         }},
        {"a floating matrix ignores the data's matrix until it is removed",
         [] {
             SceneSegment segment;
             segment.CreateRelativeMatrix(SegTranslation(0.0, 0.0, 5.0));
             // The second call replaces the first matrix: one Transform remains and the offset is
             // 7, not 12.
             segment.CreateRelativeMatrix(SegTranslation(0.0, 0.0, 7.0));
             EXPECT_EQ(lyr_SegTransformCount(segment), 1);
             EXPECT_TRUE(segment.IsFloating());
             segment.GetSegmentData()->Translate(3.0, 0.0, 0.0);
             segment.GetSegmentData()->UpdateDataAbsoluteMatrix();
             EXPECT_EQ(SegOffsetOf(segment.GetAbsoluteMatrix()), (Offset{0.0, 0.0, 7.0}));
             segment.RemoveRelativeMatrix();
             // The data's shift of 3 had been kept all along and takes effect once the floating
             // matrix is gone.
             EXPECT_EQ(SegOffsetOf(segment.GetAbsoluteMatrix()), (Offset{3.0, 0.0, 0.0}));
             EXPECT_TRUE(segment.GetRelativeMatrix().IsSingle());
         }},
        {"RemoveEmptySubSegment drops leaves without representation and keeps emptied inner ones",
         [] {
             SceneContent scene;
             SceneSegment* root = scene.GetRootSegment();
             // The tree is root with inner and shownLeaf, and inner with bareLeaf. Dropping
             // bareLeaf turns inner into a leaf without representation, but the same call does not
             // drop it as well.
             auto* inner = new SceneSegment(root);
             auto* bareLeaf = new SceneSegment(inner);
             auto* shownLeaf = new SceneSegment(SegLoadedRep("leaf"), root);
             // The key is read now because the segment no longer exists when the scene is asked
             // about it.
             const NodeKey bareKey = bareLeaf->GetUniqueKey();
             SegNodeWatch bare(bareLeaf);
             root->RemoveEmptySubSegment();
             EXPECT_FALSE(bare.IsAlive());
             EXPECT_FALSE(scene.IsExistSegment(bareKey));
             EXPECT_EQ(root->GetSegmets(), (std::list<SceneSegment*>{inner, shownLeaf}));
             EXPECT_FALSE(inner->HasSegments());
         }},
        {"a segment without view object is visible while one sub-segment is",
         [] {
             SceneSegment parent;
             auto* a = new SceneSegment(&parent);
             auto* b = new SceneSegment(&parent);
             // Both sub-segments are hidden first, so that showing one of them alone decides the
             // parent's answer.
             a->SetVisible(false);
             b->SetVisible(false);
             EXPECT_FALSE(parent.IsVisible());
             b->SetVisible(true);
             EXPECT_TRUE(parent.IsVisible());
         }},
        {"materials are counted once over the sub-tree",
         [] {
             auto* shared = new Material;
             auto* other = new Material;
             SceneSegment parent;
             auto* two = new SceneSegment(SegLoadedRep("two", LYR::test::SegUnitBox(), {shared, other}));
             EXPECT_EQ(two->GetMaterialCount(), 2u);
             delete two;
             auto* third = new Material;
             new SceneSegment(SegLoadedRep("a", LYR::test::SegUnitBox(), {third}), &parent);
             auto* b = new SceneSegment(SegLoadedRep("b"), &parent);
             auto* bRep = dynamic_cast<GeometryRep*>(b->GetSegmentRef()->GetRepresentation());
             ASSERT_NE(bRep, nullptr);
             // The material already used by the first sub-segment goes into the geometry of the
             // second too, so the parent finds it twice and has to report 1.
             static_cast<WireframeGeometry*>(bRep->GetGeomAt(0))->AddMaterial(third);
             EXPECT_EQ(parent.GetMaterialCount(), 1u);
         }},
        {"UpdateSegmentCount numbers the sub-tree in pre-order",
         [] {
             SceneSegment root;
             auto* a = new SceneSegment(&root);
             auto* b = new SceneSegment(&root);
             // Counting starts at the number passed in: the root gets 0, its children 1 and 2 in
             // their order, and 3 comes back.
             EXPECT_EQ(root.UpdateSegmentCount(0), 3u);
             EXPECT_EQ(root.GetSegmentCount(), 0u);
             EXPECT_EQ(a->GetSegmentCount(), 1u);
             EXPECT_EQ(b->GetSegmentCount(), 2u);
             EXPECT_EQ(root.GetCountSegmentsOfLine(), 3);
         }},
        {"removed from its parent, a segment leaves the scene and can be added elsewhere",
         [] {
             SceneContent scene;
             SceneSegment* root = scene.GetRootSegment();
             auto* left = new SceneSegment(root);
             auto* right = new SceneSegment(root);
             auto* part = new SceneSegment(SegLoadedRep("part"), left);
             const NodeKey key = part->GetUniqueKey();
             // The view object must exist at this point, or its absence after the removal would
             // prove nothing.
             ASSERT_TRUE(part->HasViewObject3D());
             EXPECT_TRUE(left->RemoveSegment(part));
             EXPECT_EQ(part->GetParentSegment(), nullptr);
             EXPECT_FALSE(part->HasViewObject3D());
             EXPECT_FALSE(scene.IsExistSegment(key));
             EXPECT_EQ(part->GetParent(), left); // keeps its Object parent
             // The segment has no parent segment any more, so it is accepted although its Object
             // parent is still the old one. Joining the tree gives it a view object and its scene
             // entry again.
             right->AddSegment(part);
             EXPECT_TRUE(part->HasViewObject3D());
             EXPECT_TRUE(scene.IsExistSegment(key));
         }},
        {"a non-default render state survives leaving the scene and returns with the view object",
         [] {
             SceneContent scene;
             SceneSegment* root = scene.GetRootSegment();
             auto* part = new SceneSegment(SegLoadedRep("part"), root);
             RenderState state;
             // A value of 0.5 makes the state differ from the default, which is what the last
             // expectation of this case looks for.
             state.SetSpecialMaterialTransparency(0.5f);
             part->SetRenderStates(state);
             root->RemoveSegment(part);
             // Outside the scene there is no view object to hold the state, so the segment keeps
             // it. Once the segment is back, its own pointer is null and the view object carries
             // the state.
             ASSERT_NE(part->GetRenderState(), nullptr);
             root->AddSegment(part);
             EXPECT_EQ(part->GetRenderState(), nullptr);
             RenderObject* object = scene.GetContainer()->GetObjectById(part->GetUniqueKey());
             ASSERT_NE(object, nullptr);
             EXPECT_FALSE(object->GetRenderState()->IsRenderStateDefault());
         }},
        {"a new view object starts at the segment's placement",
         [] {
             SceneContent scene;
             auto* data = new SceneSegmentData(static_cast<AbsGeometryRep*>(SegLoadedRep("part")));
             // The shift is set before the segment is added, so the view object has to pick it up
             // on creation rather than through a later update.
             data->Translate(4.0, 0.0, 0.0);
             SceneSegment* part = scene.GetRootSegment()->AddSegment(data);
             RenderObject* object = scene.GetContainer()->GetObjectById(part->GetUniqueKey());
             ASSERT_NE(object, nullptr);
             EXPECT_EQ(SegOffsetOf(object->GetMatrix()), (Offset{4.0, 0.0, 0.0}));
         }},
    };
    return cases;
}

TEST(SceneSegmentTest, EdgeCases)
{
    for (const SegCase& row : lyr_SegEdgeCases()) {
        SCOPED_TRACE(row.m_name);
        row.m_run();
    }
}

TEST(SceneSegmentTest, CanInsertToSegmentAnswersWithoutAsserting)
{
    // root(A) -> mid(B) -> leaf(C); candidates show A, B, C, D or nothing.
    SceneSegment root(SegLoadedRep("A"));
    auto* mid = new SceneSegment(SegLoadedRep("B"), &root);
    auto* leaf = new SceneSegment(SegLoadedRep("C"), mid);
    // Each candidate gets new data on the reference of an existing segment. It shows the same
    // thing without being part of the tree.
    auto make = [](SceneSegment* showing) {
        return std::make_unique<SceneSegment>(new SceneSegmentData(showing->GetSegmentRef()), nullptr, nullptr, 0);
    };
    SceneSegment other(SegLoadedRep("D"));
    const std::unique_ptr<SceneSegment> showsRoot = make(&root);
    const std::unique_ptr<SceneSegment> showsMid = make(mid);
    const std::unique_ptr<SceneSegment> showsOther = make(&other);
    SceneSegment noRep;
    struct Row {
        const char* m_name;
        SceneSegment* m_target;
        SceneSegment* m_candidate;
        bool m_expected;
    };
    // The target's own reference and those of its ancestors are refused, since the content would
    // then contain itself. Descendants do not matter: C may go into the root. That leaf already
    // has a parent and is still accepted, so the answer rests on references alone.
    const Row rows[] = {
        {"same reference", mid, showsMid.get(), false},
        {"an ancestor's reference", leaf, showsRoot.get(), false},
        {"the parent's reference", leaf, showsMid.get(), false},
        {"an unrelated reference", leaf, showsOther.get(), true},
        {"a descendant's reference into its ancestor", &root, leaf, true},
        {"a candidate whose reference holds nothing", leaf, &noRep, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        EXPECT_EQ(row.m_target->CanInsertToSegment(row.m_candidate), row.m_expected);
    }
}

TEST(SceneSegmentTest, TenSegmentsOnOneReferenceGetTheReplacedRepresentation)
{
    SceneContent scene;
    auto* firstRep = SegLoadedRep("first");
    auto* data = new SceneSegmentData(static_cast<AbsGeometryRep*>(firstRep));
    std::vector<SceneSegment*> segments;
    for (int i = 0; i < 10; ++i)
        segments.push_back(scene.GetRootSegment()->AddSegment(new SceneSegmentData(data)));
    // The data served only as a pattern for the ten copies. They share its reference, which
    // therefore survives this delete.
    delete data;
    SceneSegmentRef* ref = segments.front()->GetSegmentRef();
    // Ten segments hang on one reference, so the scene counts ten segments but a single
    // representation.
    EXPECT_EQ(ref->GetSceneSegmentsSet().size(), 10u);
    EXPECT_EQ(scene.GetCount(), 10u);
    EXPECT_EQ(scene.GetRepCount(), 1u);

    // Every segment holds the representation as a feature; replacing it takes it off them all.
    SegNodeWatch oldWatch(firstRep);
    auto* secondRep = SegLoadedRep("second");
    // The call goes to one segment, but the representation belongs to the shared reference, so all
    // ten change.
    segments.front()->SetRepresentation(secondRep);
    EXPECT_FALSE(oldWatch.IsAlive());
    EXPECT_EQ(ref->GetRepresentation(), secondRep);
    for (SceneSegment* segment : segments) {
        RenderObject* object = scene.GetContainer()->GetObjectById(segment->GetUniqueKey());
        ASSERT_NE(object, nullptr);
        // Each view object must show the geometry of the new representation; one left with the old
        // would point to something deleted.
        EXPECT_EQ(object->GetGeometryByIndex(0), secondRep->GetGeomAt(0));
    }
}

TEST(SceneSegmentTest, AnUnloadedRepresentationLeavesTheSegmentsWithoutViewObjects)
{
    SceneContent scene;
    auto* part = new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
    ASSERT_TRUE(part->HasViewObject3D());
    // A representation built this way holds no geometry and does not count as loaded. The
    // reference still takes it, but there is nothing to make a view object from.
    auto* unloaded = new GeometryRep;
    part->SetRepresentation(unloaded);
    EXPECT_FALSE(part->HasViewObject3D());
    EXPECT_EQ(part->GetSegmentRef()->GetRepresentation(), unloaded);
}

TEST(SceneSegmentTest, TheRepresentationOutlivesTheSegmentThatOwnedIt)
{
    SceneContent scene;
    auto* owner = new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
    // The second segment has data of its own on the same reference, so the representation is still
    // needed when the first one goes.
    auto* sharer = scene.GetRootSegment()->AddSegment(new SceneSegmentData(owner->GetSegmentRef()));
    AbsGeometryRep* rep = owner->GetSegmentRef()->GetRepresentation();
    // The representation is an Object child of the first segment and would be destroyed with it,
    // so its parent has to change to the remaining segment during the delete.
    ASSERT_EQ(rep->GetParent(), owner);
    SegNodeWatch watch(rep);
    delete owner;
    EXPECT_TRUE(watch.IsAlive());
    EXPECT_EQ(rep->GetParent(), sharer);
    EXPECT_EQ(sharer->GetSegmentRef()->GetRepresentation(), rep);
    EXPECT_TRUE(sharer->HasViewObject3D());
}

TEST(SceneSegmentTest, BrokenPreconditionsAssertAndChangeNothing)
{
    SceneContent scene;
    SceneContent otherScene;
    auto* inOther = new SceneSegment(otherScene.GetRootSegment());
    auto* loose = new SceneSegment;
    SceneSegment* root = scene.GetRootSegment();
    // Removing the segment and then setting the descriptor by hand gives one that has no parent
    // but belongs to another scene. That way the scene check is the one that fails.
    otherScene.GetRootSegment()->RemoveSegment(inOther);
    inOther->SetSceneDescriptor(otherScene.lyr_d().m_pSceneDescriptor);
    EXPECT_THAT(lyr_SegAssertMessage([&] { root->AddSegment(inOther); }),
                HasSubstr("(pSegment->lyr_d().m_pSceneDescriptor == nullptr) || (d.m_pSceneDescriptor == "
                          "pSegment->lyr_d().m_pSceneDescriptor)"));
    EXPECT_EQ(root->GetCountOfSegment(), 0);
    // This segment was never added anywhere, so its parent is null and not the root.
    EXPECT_EQ(AssertedCondition([&] { root->RemoveSegment(loose); }), "pSegment->lyr_d().m_pParent == this");
    EXPECT_EQ(AssertedCondition([&] { root->SwapSegment(0, 1); }), "false");
    // A second segment under a key the scene holds already.
    auto* twin = new SceneSegment(root->GetUniqueKey(), nullptr);
    EXPECT_EQ(AssertedCondition([&] { twin->SetSceneDescriptor(scene.lyr_d().m_pSceneDescriptor); }),
              "!IsExistEntranceNode(pSegment->GetUniqueKey())");
    // The refused call leaves the newcomer without a scene, and the key still leads to the segment
    // that held it first.
    EXPECT_EQ(twin->GetSceneDescriptor(), nullptr);
    EXPECT_EQ(scene.GetSegment(root->GetUniqueKey()), root);
    // None of the three has a parent segment, so they are deleted by hand. This happens while both
    // scenes still exist, as one of them still carries a scene's descriptor.
    delete twin;
    delete loose;
    delete inOther;
}

} // namespace
