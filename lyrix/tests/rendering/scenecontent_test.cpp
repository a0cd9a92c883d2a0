// The scene content without a context: the registry, the two selections, counts over shared
// references, the root's hand-out and replacement, and every way a scene is torn down with a
// single owner of its root (run under ASan for double frees and dead descriptors).

#include "../corelib/nodes/scene_test_support.h"
#include "../corelib/nodes/scenesegment_test_support.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scenesegment_p.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "rendering/lyr_scenecontent.h"
#include "rendering/lyr_scenecontentprivate.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <set>

namespace {

using namespace LYR;
using LYR::test::AssertedCondition;
using LYR::test::SegLoadedRep;
using LYR::test::SegNodeWatch;

// One named scenario with its own checks. Both tests below run such rows in a loop and trace the
// name, so a failure tells which scenario it belongs to.
struct ScCase {
    const char* m_name;
    std::function<void()> m_run;
};

// Reduces the container's selection to plain key numbers, so that it can be compared as a set with
// the keys of the group selection.
std::set<unsigned long long> lyr_ScSelectedKeys(const RenderContainer& container)
{
    std::set<unsigned long long> keys;
    for (const auto& entry : *container.GetSelection())
        keys.insert(entry.first.GetKey());
    return keys;
}

const std::vector<ScCase>& lyr_ScEdgeCases()
{
    static const std::vector<ScCase> cases = {
        {"a fresh content: its root registered, no view object, empty, up (0, 0, 1)",
         [] {
             SceneContent scene;
             // The root is registered like any other segment, so it counts in GetSegmentCount, but
             // GetCount leaves it out: 1 against 0 for a fresh scene.
             EXPECT_EQ(scene.GetSegmentCount(), 1u);
             EXPECT_EQ(scene.GetSegment(scene.GetRootSegment()->GetUniqueKey()), scene.GetRootSegment());
             EXPECT_EQ(scene.GetCount(), 0u);
             EXPECT_TRUE(scene.IsEmpty());
             const MbVector3D up = scene.GetUpVector();
             EXPECT_EQ(up.x, 0.0);
             EXPECT_EQ(up.y, 0.0);
             EXPECT_EQ(up.z, 1.0);
         }},
        {"a copy shares the scene; destroying it leaves the scene intact",
         [] {
             SceneContent scene;
             // Constructing a segment with a parent links it into the tree and registers it with
             // the scene. The tree owns it from then on, so these cases never delete it
             // themselves.
             new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
             {
                 SceneContent copy(scene);
                 EXPECT_TRUE(copy == scene);
                 EXPECT_EQ(copy.GetRootSegment(), scene.GetRootSegment());
             }
             // The part alone gives 1, and the part with the root gives 2. Both would change if
             // the copy's destructor had torn down the shared scene.
             EXPECT_EQ(scene.GetCount(), 1u);
             EXPECT_EQ(scene.GetSegmentCount(), 2u);
         }},
        {"selecting a segment with three shown descendants: group 1, container 4; unselect clears all",
         [] {
             SceneContent scene;
             // The tree is g with children a and b, and c under a. Selecting g records one segment
             // in the group selection but selects the view objects of g, a, b and c in the
             // container, hence 1 and 4.
             auto* group = new SceneSegment(SegLoadedRep("g"), scene.GetRootSegment());
             auto* a = new SceneSegment(SegLoadedRep("a"), group);
             new SceneSegment(SegLoadedRep("b"), group);
             new SceneSegment(SegLoadedRep("c"), a);
             scene.SelectSegment(group);
             EXPECT_EQ(scene.GetSelectionSize(), 1u);
             EXPECT_EQ(scene.GetContainer()->GetSelectionCount(), 4u);
             // Unselecting by the group's key has to undo the descendants too. Otherwise three
             // view objects would stay selected with no group entry to release them.
             scene.UnselectSegment(group->GetUniqueKey());
             EXPECT_EQ(scene.GetSelectionSize(), 0u);
             EXPECT_EQ(scene.GetContainer()->GetSelectionCount(), 0u);
         }},
        {"SelectAllSegments makes the group selection the container's selection",
         [] {
             SceneContent scene;
             auto* a = new SceneSegment(SegLoadedRep("a"), scene.GetRootSegment());
             new SceneSegment(SegLoadedRep("b"), a);
             // Selecting one segment leaves the two selections with different sizes, whereas this
             // call has to make them equal. The root is in neither, so a and b give 2.
             scene.SelectAllSegments();
             std::set<unsigned long long> group;
             for (SceneSegment* s : scene.GetSelectedSegments())
                 group.insert(s->GetUniqueKey().GetKey());
             EXPECT_EQ(group, lyr_ScSelectedKeys(*scene.GetContainer()));
             EXPECT_EQ(group.size(), 2u);
         }},
        {"minimum selection: a parent with its child gives the parent; two siblings give both",
         [] {
             SceneContent scene;
             auto* parent = new SceneSegment(SegLoadedRep("p"), scene.GetRootSegment());
             auto* child = new SceneSegment(SegLoadedRep("c"), parent);
             auto* sibling = new SceneSegment(SegLoadedRep("s"), parent);
             // The child is covered by its selected ancestor, so only the parent remains in the
             // minimum selection.
             scene.SelectSegment(parent);
             scene.SelectSegment(child);
             EXPECT_EQ(scene.GetMinimumSelectedSegments(), (std::list<SceneSegment*>{parent}));
             // Selections add up, so the first one must go. With the parent still selected, the
             // two siblings below would again be reduced to it.
             scene.UnselectAllSegments();
             scene.SelectSegment(child);
             scene.SelectSegment(sibling);
             // The common parent is not selected itself, so nothing stands in for the two children
             // and both are kept.
             EXPECT_EQ(scene.GetMinimumSelectedSegments().size(), 2u);
         }},
        {"ten segments on one representation count as one",
         [] {
             SceneContent scene;
             // The loop starts at 1, so the first segment and nine more make ten. Each further one
             // is built from the first one's segment reference and therefore shares its
             // representation and body.
             auto* first = new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
             for (int i = 1; i < 10; ++i)
                 scene.GetRootSegment()->AddSegment(new SceneSegmentData(first->GetSegmentRef()));
             EXPECT_EQ(scene.GetCount(), 10u);
             EXPECT_EQ(scene.GetRepCount(), 1u);
             EXPECT_EQ(scene.GetBodyCount(), 1u);
             // The ten segments share one reference and the root has its own, which makes 2.
             EXPECT_EQ(scene.GetReferenceSegments().size(), 2u); // the root's empty one too
         }},
        {"DetachRootSegment hands out the tree without registrations or view objects",
         [] {
             SceneContent scene;
             SceneSegment* oldRoot = scene.GetRootSegment();
             auto* part = new SceneSegment(SegLoadedRep("part"), oldRoot);
             // The caller owns the detached tree, hence the unique_ptr. It is declared after the
             // scene and so is destroyed before it.
             std::unique_ptr<SceneSegment> detached(scene.DetachRootSegment());
             EXPECT_EQ(detached.get(), oldRoot);
             EXPECT_NE(scene.GetRootSegment(), oldRoot);
             // A new empty root has already taken the old one's place, so the scene still has one
             // registered segment.
             EXPECT_EQ(scene.GetSegmentCount(), 1u);
             EXPECT_EQ(scene.GetCount(), 0u);
             // Detaching has to reach the descendants as well. A part that kept its descriptor
             // would still refer to a scene it no longer belongs to.
             EXPECT_EQ(part->GetSceneDescriptor(), nullptr);
             EXPECT_FALSE(part->HasViewObject3D());
         }},
        {"RebuildFrustumTree with culling off leaves the container without partitioning",
         [] {
             // The flag is global to the process, so its value is put back at the end for the
             // cases that follow. The checks between are EXPECT ones, which do not return, so the
             // restore is reached even when one fails.
             const bool before = GlobalFlags::IsFrustumCulling();
             SceneContent scene;
             new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
             GlobalFlags::SetFrustumCulling(true);
             scene.RebuildFrustumTree();
             EXPECT_NE(scene.GetContainer()->GetSpacePartitioning(), nullptr);
             // The partitioning built with the flag on must be removed by the next rebuild, not
             // left in place out of date.
             GlobalFlags::SetFrustumCulling(false);
             scene.RebuildFrustumTree();
             EXPECT_EQ(scene.GetContainer()->GetSpacePartitioning(), nullptr);
             GlobalFlags::SetFrustumCulling(before);
         }},
        {"hide, show and reverse act on the container's selection",
         [] {
             SceneContent scene;
             auto* a = new SceneSegment(SegLoadedRep("a"), scene.GetRootSegment());
             auto* b = new SceneSegment(SegLoadedRep("b"), scene.GetRootSegment());
             scene.SelectSegment(a);
             scene.HideSelectedSegments();
             EXPECT_FALSE(a->IsVisible());
             EXPECT_TRUE(b->IsVisible());
             // Hiding a did not take it out of the selection, so the reversal still finds it and
             // shows it again. The unselected b keeps its visibility throughout.
             scene.ReverseSelectedSegmentsState();
             EXPECT_TRUE(a->IsVisible());
             EXPECT_EQ(scene.GetVisibleObjects().size(), 2u);
         }},
        {"an unregistered key: selecting does nothing, lookup answers null, unselecting asserts",
         [] {
             SceneContent scene;
             // With no parent and no descriptor, this segment has never been registered with the
             // scene.
             SceneSegment stray;
             scene.SelectSegment(&stray);
             EXPECT_EQ(scene.GetSelectionSize(), 0u);
             EXPECT_EQ(scene.GetSegment(stray.GetUniqueKey()), nullptr);
             // The comparison is with the literal text of the asserted condition, so renaming the
             // iterator or the map in the library means changing this string too.
             EXPECT_EQ(AssertedCondition([&] { scene.UnselectSegment(stray.GetUniqueKey()); }),
                       "iEntrance != m_segmentMap.end()");
         }},
    };
    return cases;
}

TEST(SceneContentTest, EdgeCases)
{
    for (const ScCase& row : lyr_ScEdgeCases()) {
        SCOPED_TRACE(row.m_name);
        row.m_run();
    }
}

// Each path ends with the root destroyed exactly once and no segment reaching a dead scene.
TEST(SceneContentTest, TeardownPathsHaveOneOwner)
{
    const ScCase paths[] = {
        {"the last content destroys its root and the tree",
         [] {
             // The watch lives on the heap and is declared outside the block so that it can be
             // asked after the scene has gone.
             SegNodeWatch* watch = nullptr;
             {
                 SceneContent scene;
                 new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
                 watch = new SegNodeWatch(scene.GetRootSegment());
             }
             EXPECT_FALSE(watch->IsAlive());
             delete watch;
         }},
        {"copies: the root goes with the last of them, whichever it is",
         [] {
             auto* scene = new SceneContent;
             SegNodeWatch watch(scene->GetRootSegment());
             SceneContent copy(*scene);
             SceneContent other;
             // Three contents now share one scene, and the one that other was constructed with is
             // dropped by this assignment.
             other = *scene;
             delete scene;
             EXPECT_TRUE(watch.IsAlive());
             // Each of the three leaves in a different way: by deletion, by assignment from a
             // temporary, and by Clear. Only the last departure may destroy the root.
             copy = SceneContent();
             EXPECT_TRUE(watch.IsAlive());
             other.Clear();
             EXPECT_FALSE(watch.IsAlive());
         }},
        {"Clear on the last content destroys the old scene",
         [] {
             SceneContent scene;
             SegNodeWatch watch(scene.GetRootSegment());
             scene.Clear();
             EXPECT_FALSE(watch.IsAlive());
             // Clear leaves the content with a fresh scene, whose new root is the one registered
             // segment.
             EXPECT_EQ(scene.GetSegmentCount(), 1u);
         }},
        {"a root replaced through one copy is the root of every copy",
         [] {
             SceneContent scene;
             SceneContent copy(scene);
             auto* root = new SceneSegment;
             // The scene takes ownership of the new root. The copy sees it at once because the
             // root belongs to the shared scene, not to each content.
             scene.ReplaceRootSegment(root);
             EXPECT_EQ(copy.GetRootSegment(), root);
         }},
        {"a detached root outlives its scene without reaching it",
         [] {
             SceneSegment* detached = nullptr;
             {
                 SceneContent scene;
                 new SceneSegment(SegLoadedRep("part"), scene.GetRootSegment());
                 detached = scene.DetachRootSegment();
             }
             // The scene is already gone, so the destructors of the root and its part must not try
             // to unregister from it.
             delete detached;
         }},
        {"a segment registered outside the root's tree forgets the dead scene",
         [] {
             auto* loose = new SceneSegment;
             {
                 SceneContent scene;
                 // Setting the descriptor directly registers the segment without giving it a
                 // parent in the tree. The scene's destruction therefore does not delete it, but
                 // has to clear its descriptor, or the pointer would be left dangling.
                 loose->SetSceneDescriptor(scene.lyr_d().m_pSceneDescriptor);
                 EXPECT_TRUE(scene.IsExistSegment(loose->GetUniqueKey()));
             }
             EXPECT_EQ(loose->GetSceneDescriptor(), nullptr);
             delete loose;
         }},
        {"a root destroyed from outside is no longer the scene's",
         [] {
             SceneContent scene;
             // The root unregisters itself and its place in the scene becomes null. Counting must
             // cope with that null root, and the scene's own destructor must not delete it a
             // second time.
             delete scene.GetRootSegment();
             EXPECT_EQ(scene.GetRootSegment(), nullptr);
             EXPECT_EQ(scene.GetSegmentCount(), 0u);
             EXPECT_EQ(scene.GetFaceCount(), 0u);
         }},
        {"a lent root: replacing or dropping it is refused; the last content only detaches it",
         [] {
             auto* scene = new SceneContent;
             // The borrower keeps the root in a tree of its own, as the scene engine does.
             auto* borrower = new SceneSegment;
             SceneSegment* root = scene->LendRootSegment();
             new SceneSegment(SegLoadedRep("part"), root);
             // The borrower becomes the parent and thereby the owner, which is why deleting it at
             // the end destroys the root.
             root->SetParent(borrower);
             SegNodeWatch watch(root);
             // Replacing or detaching is refused whenever the root is lent. Clear is refused only
             // for the last content, so its condition also tests that the share count is 1.
             const char* lent = "!d.m_pSceneDescriptor->m_rootLent";
             EXPECT_EQ(AssertedCondition([&] { scene->Clear(); }),
                       "!(d.m_pSceneDescriptor->m_shareCount == 1 && d.m_pSceneDescriptor->m_rootLent)");
             // ReplaceRootSegment would take ownership of its argument. A segment on the stack
             // works here only because the assertion stops the call first.
             SceneSegment refused;
             EXPECT_EQ(AssertedCondition([&] { scene->ReplaceRootSegment(&refused); }), lent);
             EXPECT_EQ(AssertedCondition([&] { (void)scene->DetachRootSegment(); }), lent);
             // The three refused calls must have changed nothing: the same root is in place and
             // its part is still counted.
             EXPECT_EQ(scene->GetRootSegment(), root);
             EXPECT_EQ(scene->GetCount(), 1u);
             // This is the last content, yet the root survives because it is lent. Only its link
             // to the scene is cut.
             delete scene;
             EXPECT_TRUE(watch.IsAlive());
             EXPECT_EQ(root->GetSceneDescriptor(), nullptr);
             delete borrower;
             EXPECT_FALSE(watch.IsAlive());
         }},
        {"a root given back is the content's again",
         [] {
             SceneContent scene;
             SegNodeWatch watch(scene.GetRootSegment());
             (void)scene.LendRootSegment();
             // Once the root is returned, Clear may destroy it again, whereas for a lent root the
             // same call would raise the assertion.
             scene.ReturnRootSegment();
             EXPECT_FALSE(scene.IsRootSegmentLent());
             scene.Clear();
             EXPECT_FALSE(watch.IsAlive());
         }},
    };
    for (const ScCase& path : paths) {
        SCOPED_TRACE(path.m_name);
        path.m_run();
    }
}

} // namespace
