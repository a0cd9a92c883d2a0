// The render container without a context: where objects sit after each of a sequence of adds,
// selections, moves and unlinks; the refusals and assertions that change nothing; counts, boxes
// and the show state; and the link to a space partitioning (walks, removal, clearing).

#include "recording_geometry.h"

#include "corelib/kernel/lyr_exception.h"
#include "graphics/lyr_frustum.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_rendercontainer_p.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_spacepartitioning.h"
#include "graphics/lyr_viewport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using namespace LYR;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using RcKeys = std::set<unsigned long long>;

// Where every object of a container sits, by key.
struct RcPlacement {
    RcKeys m_stored;
    RcKeys m_ordinary;
    RcKeys m_selection;
    // Members listed in each linked group. A group without members still has an entry with an
    // empty set, so linking or unlinking an empty group changes the placement.
    std::map<unsigned, RcKeys> m_groups;
    // The group an object belongs to, kept even while the object is selected. An object 40 added
    // selected to group 5 has the entry 40->5 here but is missing from m_groups[5], because it
    // sits in the selection list.
    std::map<unsigned long long, unsigned> m_groupOf;
    // Taken from the objects' own IsSelected, independently of the selection list, so that a
    // disagreement between the two shows.
    RcKeys m_stateSelected;

    // Compares keys only. That the lists point to the right copies is checked by
    // lyr_RcExpectConsistent.
    bool operator==(const RcPlacement& o) const
    {
        return m_stored == o.m_stored && m_ordinary == o.m_ordinary && m_selection == o.m_selection &&
               m_groups == o.m_groups && m_groupOf == o.m_groupOf && m_stateSelected == o.m_stateSelected;
    }
};

void lyr_RcPrintKeys(const char* name, const RcKeys& keys, std::ostream* os)
{
    *os << name << " {";
    for (auto k : keys)
        *os << " " << k;
    *os << " } ";
}

// GoogleTest calls this when a comparison of placements fails; it must stay in the namespace of
// RcPlacement to be found.
void PrintTo(const RcPlacement& p, std::ostream* os)
{
    lyr_RcPrintKeys("stored", p.m_stored, os);
    lyr_RcPrintKeys("ordinary", p.m_ordinary, os);
    lyr_RcPrintKeys("selection", p.m_selection, os);
    for (const auto& [id, keys] : p.m_groups) {
        *os << "group " << id << ": ";
        lyr_RcPrintKeys("", keys, os);
    }
    *os << "entries {";
    for (const auto& [k, id] : p.m_groupOf)
        *os << " " << k << "->" << id;
    *os << " } ";
    lyr_RcPrintKeys("render-state selected", p.m_stateSelected, os);
}

// Collects into a sorted set, so comparisons do not depend on the order in which the list is
// iterated.
RcKeys lyr_RcKeysOf(const RenderContainer::ObjectList& list)
{
    RcKeys keys;
    for (const auto& [key, object] : list)
        keys.insert(key.GetKey());
    return keys;
}

// Reads the container's private data instead of its queries, so an error in a query cannot hide a
// misplaced object.
RcPlacement lyr_RcPlacementOf(const RenderContainer& c)
{
    const RenderContainerPrivate& d = *c.lyr_d();
    RcPlacement p;
    for (const auto& [key, object] : d.m_viewObjectsHash) {
        p.m_stored.insert(key.GetKey());
        if (object.IsSelected())
            p.m_stateSelected.insert(key.GetKey());
    }
    p.m_ordinary = lyr_RcKeysOf(d.m_ordinaryObjects);
    p.m_selection = lyr_RcKeysOf(d.m_selectedObjects);
    for (const auto& [id, list] : d.m_shaderGroups)
        p.m_groups[id] = lyr_RcKeysOf(*list);
    for (const auto& [key, id] : d.m_shaderGroupOfObject)
        p.m_groupOf[key.GetKey()] = id;
    return p;
}

// Every listed pointer is the stored copy of its key, and every stored object sits in exactly the
// list its render state and group entry call for.
void lyr_RcExpectConsistent(const RenderContainer& c)
{
    const RenderContainerPrivate& d = *c.lyr_d();
    // The ordinary and selection lists come first, followed by one list per linked group. The
    // checks below walk them all alike.
    std::vector<const RenderContainer::ObjectList*> lists{&d.m_ordinaryObjects, &d.m_selectedObjects};
    for (const auto& [id, list] : d.m_shaderGroups)
        lists.push_back(list.get());
    for (const auto* list : lists) {
        for (const auto& [key, object] : *list) {
            const auto stored = d.m_viewObjectsHash.find(key);
            // Fatal, since the next line dereferences the iterator. It ends this function, and the
            // calling test continues.
            ASSERT_NE(stored, d.m_viewObjectsHash.end()) << "listed but not stored: " << key.GetKey();
            // Compares addresses: a list entry pointing to another copy would draw an object that
            // later changes by key no longer reach.
            EXPECT_EQ(object, &stored->second) << key.GetKey();
        }
    }
    for (const auto& [key, entry] : d.m_shaderGroupOfObject) {
        EXPECT_EQ(d.m_viewObjectsHash.count(key), 1u) << "group entry of an unstored key " << key.GetKey();
        EXPECT_EQ(d.m_shaderGroups.count(entry), 1u) << "entry names an unlinked group " << entry;
    }
    for (const auto& [key, object] : d.m_viewObjectsHash) {
        // Selection takes precedence over a group, and a group over the ordinary list.
        const RenderContainer::ObjectList* expected = &d.m_ordinaryObjects;
        const auto group = d.m_shaderGroupOfObject.find(key);
        if (object.IsSelected())
            expected = &d.m_selectedObjects;
        else if (group != d.m_shaderGroupOfObject.end())
            expected = d.m_shaderGroups.at(group->second).get();
        // Checks the absence from the other lists as well. For a selected object of group 7, with
        // groups 5 and 7 linked, the counts are 0 in the ordinary list, 1 in the selection and 0
        // in both groups.
        for (const auto* list : lists)
            EXPECT_EQ(list->count(key), list == expected ? 1u : 0u) << "object " << key.GetKey();
    }
}

// The object gets no geometry, since placement does not depend on one. Its name is "o" and the
// key, so key 10 is named "o10"; later tests compare these names.
RenderObject lyr_RcMakeObject(unsigned long long key, bool stateSelected = false)
{
    RenderObject object;
    object.SetUniqueKey(NodeKey(key));
    object.SetObjectName(String(("o" + std::to_string(key)).c_str()));
    // Marked before it is added, so AddObject itself has to notice the selection and choose the
    // list.
    if (stateSelected)
        object.SetSelect(true);
    return object;
}

// Runs f and returns the text of the assertion it raised, or an empty string if it raised none. An
// exception of another type passes through and fails the test.
std::string lyr_RcAssertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        return e.message().c_str();
    }
    return "";
}

// Ascending keys, so results listed in key order read A, B, C, D.
constexpr unsigned long long kRcA = 10, kRcB = 20, kRcC = 30, kRcD = 40, kRcE = 50;
// Neither 0 nor 1, as linking either of those is refused; 0 as a group means the ordinary list.
constexpr unsigned kRcG5 = 5, kRcG7 = 7;

TEST(RenderContainer, OperationSequenceKeepsEveryObjectInTheRightList)
{
    // A step acts on the container as the previous steps left it, so steps cannot be reordered or
    // removed without reworking the expectations after them. The ordinary list is not spelled out:
    // lyr_RcExpectConsistent derives it from the selection and the groups.
    struct Step {
        const char* name;
        std::function<void(RenderContainer&)> act;
        RcKeys selection;
        std::map<unsigned long long, unsigned> groupOf;
    };
    const std::vector<Step> steps = {
        {"link two groups; linking again is refused",
         [](RenderContainer& c) {
             EXPECT_TRUE(c.SetLinkShader(kRcG5));
             EXPECT_TRUE(c.SetLinkShader(kRcG7));
             // Refused because group 5 is already linked; the two calls after it are refused for
             // their ids, 0 and 1.
             EXPECT_FALSE(c.SetLinkShader(kRcG5));
             EXPECT_FALSE(c.SetLinkShader(0));
             EXPECT_FALSE(c.SetLinkShader(1));
         },
         {},
         {}},
        {"add one ordinary object and one per group",
         [](RenderContainer& c) {
             EXPECT_TRUE(c.AddObject(lyr_RcMakeObject(kRcA), 0));
             EXPECT_TRUE(c.AddObject(lyr_RcMakeObject(kRcB), kRcG5));
             EXPECT_TRUE(c.AddObject(lyr_RcMakeObject(kRcC), kRcG7));
         },
         {},
         {{kRcB, kRcG5}, {kRcC, kRcG7}}},
        {"an object added selected goes to the selection list and keeps its group",
         [](RenderContainer& c) { EXPECT_TRUE(c.AddObject(lyr_RcMakeObject(kRcD, true), kRcG5)); },
         {kRcD},
         {{kRcB, kRcG5}, {kRcC, kRcG7}, {kRcD, kRcG5}}},
        {"adding to a group never linked stores nothing",
         [](RenderContainer& c) {
             // Group 9 was never linked. The refusal has to come before the object is stored,
             // which the lookup on the next line confirms.
             EXPECT_FALSE(c.AddObject(lyr_RcMakeObject(kRcE), 9));
             EXPECT_EQ(c.GetObjectById(NodeKey(kRcE)), nullptr);
             EXPECT_TRUE(c.AddObject(lyr_RcMakeObject(kRcE), 0)); // the key is free for a later add
             // Takes E out again, so the expected placement equals that of the previous step.
             EXPECT_TRUE(c.RemoveViewObject(NodeKey(kRcE)));
         },
         {kRcD},
         {{kRcB, kRcG5}, {kRcC, kRcG7}, {kRcD, kRcG5}}},
        {"adding a stored key again keeps the first copy",
         [](RenderContainer& c) {
             RenderObject other = lyr_RcMakeObject(kRcA);
             other.SetObjectName("other");
             // The second copy differs in both name and group. The stored name must still be
             // "o10", and the expected entries below show that A did not join group 7.
             EXPECT_FALSE(c.AddObject(other, kRcG7));
             EXPECT_EQ(c.GetObjectById(NodeKey(kRcA))->GetObjectName(), String("o10"));
         },
         {kRcD},
         {{kRcB, kRcG5}, {kRcC, kRcG7}, {kRcD, kRcG5}}},
        {"moves: ordinary to a group, a group to ordinary",
         [](RenderContainer& c) {
             c.MoveObjectToShaderGroup(NodeKey(kRcA), kRcG7);
             // Moving to 0 removes B's entry instead of storing a 0, so B no longer appears in the
             // expected map.
             c.MoveObjectToShaderGroup(NodeKey(kRcB), 0);
         },
         {kRcD},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG5}}},
        {"select with true and with false",
         [](RenderContainer& c) {
             // The flag decides whether the object is marked by its render state: C, selected with
             // true, gets StateSelected, while B, selected with false, does not. Both end up in
             // the selection list.
             EXPECT_TRUE(c.SetSelectObject(NodeKey(kRcC), true));
             EXPECT_TRUE(c.SetSelectObject(NodeKey(kRcB), false));
             // An object that is already selected is refused, and so is an unknown key on the next
             // line.
             EXPECT_FALSE(c.SetSelectObject(NodeKey(kRcB), true));
             EXPECT_FALSE(c.SetSelectObject(NodeKey(99), true));
             EXPECT_EQ(c.GetObjectById(NodeKey(kRcC))->GetRenderState()->GetRenderingState(), StateSelected);
             EXPECT_NE(c.GetObjectById(NodeKey(kRcB))->GetRenderState()->GetRenderingState(), StateSelected);
         },
         {kRcB, kRcC, kRcD},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG5}}},
        {"unselect returns the object to its group",
         [](RenderContainer& c) {
             // C's entry for group 7 survived the selection, so it goes back to that group and not
             // to the ordinary list. The two refusals after it cover an object just unselected and
             // one that was not selected at all.
             EXPECT_TRUE(c.UnselectObject(NodeKey(kRcC)));
             EXPECT_FALSE(c.UnselectObject(NodeKey(kRcC)));
             EXPECT_FALSE(c.UnselectObject(NodeKey(kRcA)));
         },
         {kRcB, kRcD},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG5}}},
        {"a selected object moved between groups stays selected",
         [](RenderContainer& c) { c.MoveObjectToShaderGroup(NodeKey(kRcD), kRcG7); },
         {kRcB, kRcD},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG7}}},
        {"SelectAll(false) after SwitchVisibleState takes only the hidden-flag objects",
         [](RenderContainer& c) {
             c.SetVisibleObject(NodeKey(kRcA), false);
             c.SetVisibleObject(NodeKey(kRcD), false);
             c.SwitchVisibleState();
             // B was selected before this step and is not afterwards: its flag is on, so with the
             // show state switched it is not among the objects shown. The call replaces the
             // selection instead of adding to it.
             c.SelectAll(false);
         },
         {kRcA, kRcD},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG7}}},
        {"SelectAll(true) takes everything",
         [](RenderContainer& c) {
             // With true the flags and the show state play no part, so all four objects are taken
             // although the show state is still switched.
             c.SelectAll(true);
             EXPECT_EQ(c.GetSelectionCount(), 4u);
         },
         {kRcA, kRcB, kRcC, kRcD},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG7}}},
        {"unselect all",
         [](RenderContainer& c) {
             // Puts the show state and the flags back as well, so the remaining steps start from
             // the usual settings.
             c.SwitchVisibleState();
             c.SetVisibleAll();
             c.UnselectAll();
         },
         {},
         {{kRcA, kRcG7}, {kRcC, kRcG7}, {kRcD, kRcG7}}},
        {"unlinking a group with a selected member leaves it selected without a group",
         [](RenderContainer& c) {
             EXPECT_TRUE(c.SetSelectObject(NodeKey(kRcD), false));
             // Drops the entries of A, C and D together, including that of D, which sits in the
             // selection list and not in the group's own list. When D is unselected on a later
             // line it therefore goes to the ordinary list.
             EXPECT_TRUE(c.UnlinkShader(kRcG7));
             EXPECT_EQ(c.GetShaderGroup(NodeKey(kRcD)), 0u);
             EXPECT_TRUE(c.UnselectObject(NodeKey(kRcD)));
         },
         {},
         {}},
        {"a grouped selected object is removed from every list",
         [](RenderContainer& c) {
             // Group 5 is still linked, so B can rejoin it. Removal then has to clear the store,
             // the selection list and the group entry; an entry left behind would show in the
             // empty map expected below.
             c.MoveObjectToShaderGroup(NodeKey(kRcB), kRcG5);
             EXPECT_TRUE(c.SetSelectObject(NodeKey(kRcB), true));
             EXPECT_TRUE(c.RemoveViewObject(NodeKey(kRcB)));
             EXPECT_FALSE(c.RemoveViewObject(NodeKey(kRcB)));
             EXPECT_FALSE(c.IsExistViewObject3D(NodeKey(kRcB)));
         },
         {},
         {}},
    };

    // One container serves all steps.
    RenderContainer c;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(c);
        lyr_RcExpectConsistent(c);
        const RcPlacement p = lyr_RcPlacementOf(c);
        EXPECT_EQ(p.m_selection, step.selection);
        EXPECT_EQ(p.m_groupOf, step.groupOf);
        // This counts objects with a group, not linked groups: after the first step two groups are
        // linked and the count is 0.
        EXPECT_EQ(c.GetShaderGroupCount(), step.groupOf.size());
        EXPECT_EQ(c.GetSelectionCount(), step.selection.size());
    }
}

// A container with a bit of everything: A ordinary, B and C in group 5, D in group 7 and
// selected.
class RenderContainerFilled : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_c.SetLinkShader(kRcG5));
        ASSERT_TRUE(m_c.SetLinkShader(kRcG7));
        ASSERT_TRUE(m_c.AddObject(lyr_RcMakeObject(kRcA), 0));
        // C goes in before B, so a result that lists B first proves key order and not the order of
        // adding.
        ASSERT_TRUE(m_c.AddObject(lyr_RcMakeObject(kRcC), kRcG5));
        ASSERT_TRUE(m_c.AddObject(lyr_RcMakeObject(kRcB), kRcG5));
        ASSERT_TRUE(m_c.AddObject(lyr_RcMakeObject(kRcD), kRcG7));
        // Selected with false, so D is in the selection list without its render state being set to
        // StateSelected, and it keeps its entry for group 7.
        ASSERT_TRUE(m_c.SetSelectObject(NodeKey(kRcD), false));
    }

    RenderContainer m_c;
};

TEST_F(RenderContainerFilled, FailuresChangeNothing)
{
    // The expectation receives the action as a callable and runs it itself, because each kind of
    // failure has to be caught in its own way.
    struct Row {
        const char* name;
        std::function<void(RenderContainer&)> act;
        std::function<void(const std::function<void()>&)> expectFailure;
    };
    const auto asserts = [](const char* text) {
        return [text](const std::function<void()>& f) {
            // Empty if nothing was asserted, in which case the StartsWith check fails.
            const std::string message = lyr_RcAssertionText(f);
            EXPECT_THAT(message, StartsWith(text));
            // The message carries the source path and begins with the asserted expression, so
            // moving that source or rewording the condition also means changing the rows below.
            EXPECT_THAT(message, HasSubstr("src/graphics/lyr_rendercontainer"));
        };
    };
    const auto throwsOutOfRange = [](const std::function<void()>& f) {
        try {
            f();
            // Reached only when f returns normally, which would mean that the move was accepted.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid map<K, T> key");
        }
    };
    // The three moves to group 9 start from the three places an object can be: B from a group, D
    // from the selection and A from the ordinary list. In each case the target has to be looked up
    // before the object leaves its present place.
    const std::vector<Row> rows = {
        {"move of an unknown key", [](RenderContainer& c) { c.MoveObjectToShaderGroup(NodeKey(99), kRcG5); },
         asserts("it != d.m_viewObjectsHash.end()")},
        {"unlink of an unknown group", [](RenderContainer& c) { c.UnlinkShader(9); }, asserts("false")},
        {"move of an unselected object to a group never linked",
         [](RenderContainer& c) { c.MoveObjectToShaderGroup(NodeKey(kRcB), 9); }, throwsOutOfRange},
        {"move of a selected object to a group never linked",
         [](RenderContainer& c) { c.MoveObjectToShaderGroup(NodeKey(kRcD), 9); }, throwsOutOfRange},
        {"move of an ordinary object to a group never linked",
         [](RenderContainer& c) { c.MoveObjectToShaderGroup(NodeKey(kRcA), 9); }, throwsOutOfRange},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A snapshot by key. The consistency check at the end of the loop adds what it leaves out,
        // the pointers held in the lists.
        const RcPlacement before = lyr_RcPlacementOf(m_c);
        row.expectFailure([&] { row.act(m_c); });
        EXPECT_EQ(lyr_RcPlacementOf(m_c), before);
        lyr_RcExpectConsistent(m_c);
    }
}

TEST_F(RenderContainerFilled, QueriesCountObjectsNotGroups)
{
    EXPECT_EQ(m_c.GetSize(), 4u);
    EXPECT_FALSE(m_c.IsEmpty());
    // Three objects belong to two groups.
    EXPECT_EQ(m_c.GetShaderGroupCount(), 3u);
    EXPECT_EQ(m_c.GetShaderGroup(NodeKey(kRcD)), kRcG7);
    EXPECT_EQ(m_c.GetShaderGroup(NodeKey(kRcA)), 0u);
    EXPECT_TRUE(m_c.IsExistInShaderGroup(NodeKey(kRcD)));
    EXPECT_FALSE(m_c.IsExistInShaderGroup(NodeKey(kRcA)));
    EXPECT_THAT(m_c.GetObjectNamesOfShaderGroup(kRcG5), ElementsAre(String("o20"), String("o30")));
    EXPECT_TRUE(m_c.IsSelected(NodeKey(kRcD)));
    // Fatal, because the next line dereferences the first element.
    ASSERT_EQ(m_c.GetSelection()->size(), 1u);
    // The selection points to the stored object itself, not to a copy of it.
    EXPECT_EQ(m_c.GetSelection()->begin()->second, m_c.GetObjectById(NodeKey(kRcD)));

    std::vector<unsigned long long> keys;
    for (RenderObject* o : m_c.GetObjects())
        keys.push_back(o->GetUniqueKey().GetKey());
    EXPECT_THAT(keys, ElementsAre(kRcA, kRcB, kRcC, kRcD));

    // UnlinkAllShader empties every group; the selected member stays selected.
    EXPECT_TRUE(m_c.UnlinkAllShader());
    EXPECT_EQ(m_c.GetShaderGroupCount(), 0u);
    EXPECT_TRUE(m_c.IsSelected(NodeKey(kRcD)));
    lyr_RcExpectConsistent(m_c);
    // B and C fall back to the ordinary list beside A. D is missing because it is still in the
    // selection.
    EXPECT_EQ(lyr_RcPlacementOf(m_c).m_ordinary, (RcKeys{kRcA, kRcB, kRcC}));
}

TEST_F(RenderContainerFilled, ClearEmptiesEverything)
{
    // Switched beforehand, so the check near the end can tell a setting that survived Clear from
    // one reset to its default.
    m_c.SwitchVisibleState();
    m_c.Clear();
    EXPECT_TRUE(m_c.IsEmpty());
    EXPECT_EQ(m_c.GetSelectionCount(), 0u);
    EXPECT_EQ(m_c.GetShaderGroupCount(), 0u);
    // The key is unknown after Clear, so the selection is refused.
    EXPECT_FALSE(m_c.SetSelectObject(NodeKey(kRcA), true));
    // Groups are gone too: adding to one is refused until it is linked again.
    EXPECT_FALSE(m_c.AddObject(lyr_RcMakeObject(kRcA), kRcG5));
    EXPECT_FALSE(m_c.GetShowState()); // switches are not content
    lyr_RcExpectConsistent(m_c);
}

// Objects with boxes; the show state decides what is counted and boxed, not what is "visible".
TEST(RenderContainer, ShowStateCountsAndBoxes)
{
    // Keeps its default box from -1 to 1 on each axis. The geometries are declared before the
    // container and so outlive the objects that point to them.
    test::RecordingGeometry near;
    test::RecordingGeometry far;
    far.SetBox(MbCube(MbCartPoint3D(4.0, 4.0, 4.0), MbCartPoint3D(5.0, 6.0, 7.0)));
    test::RecordingGeometry none; // an invalid box counts for nothing
    none.SetBox(MbCube());

    RenderContainer c;
    // A container without objects gives an empty box.
    EXPECT_TRUE(c.GetBoundingBox(true).IsEmpty());
    ASSERT_TRUE(c.AddObject(RenderObject(&near, NodeKey(1)), 0));
    ASSERT_TRUE(c.AddObject(RenderObject(&far, NodeKey(2)), 0));
    ASSERT_TRUE(c.AddObject(RenderObject(&none, NodeKey(3)), 0));
    c.SetVisibleObject(NodeKey(2), false);
    c.SetVisibleObject(NodeKey(99), false); // unknown: nothing

    // Near and none: an object with an empty box is still counted, it just adds nothing to the
    // boxes below.
    EXPECT_EQ(c.GetShowObjectsCount(), 2);
    EXPECT_EQ(c.GetVisibleObjects().size(), 2u);
    // With false the box covers the objects shown, here near alone, as none has no valid box.
    EXPECT_EQ(c.GetBoundingBox(false), MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1)));
    // With true the hidden object counts too. The union takes its lower corner from near and its
    // upper corner, 5, 6, 7, from far.
    EXPECT_EQ(c.GetBoundingBox(true), MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(5, 6, 7)));

    c.SwitchVisibleState();
    EXPECT_FALSE(c.GetShowState());
    // The switched state shows the objects whose flag is off, which is far alone.
    EXPECT_EQ(c.GetShowObjectsCount(), 1);
    EXPECT_EQ(c.GetVisibleObjects().size(), 2u); // the flag, not the show state
    EXPECT_EQ(c.GetBoundingBox(false), MbCube(MbCartPoint3D(4, 4, 4), MbCartPoint3D(5, 6, 7)));

    c.SetInvisibleAll();
    // All three flags are now off and the show state is still switched, so everything is shown
    // while GetVisibleObjects, which goes by the flag, is empty.
    EXPECT_EQ(c.GetShowObjectsCount(), 3);
    EXPECT_TRUE(c.GetVisibleObjects().empty());
    c.SetVisibleAll();
    // The reverse case: all flags are on, so nothing is shown and the box of the shown objects is
    // empty.
    EXPECT_EQ(c.GetShowObjectsCount(), 0);
    EXPECT_TRUE(c.GetBoundingBox(false).IsEmpty());
}

TEST(RenderContainer, SwitchesAndForwarding)
{
    test::RecordingGeometry g;
    RenderContainer c;
    EXPECT_TRUE(c.IsVisible());
    EXPECT_TRUE(c.GetShowState());
    EXPECT_FALSE(c.IsLevelOfDetailEnabled());
    EXPECT_FALSE(c.IsSpacePartitioningUsed());
    EXPECT_EQ(c.GetSpacePartitioning(), nullptr);
    ASSERT_TRUE(c.AddObject(RenderObject(&g, NodeKey(1)), 0));
    c.SetLevelOfDetailEnabled(true, nullptr);
    EXPECT_TRUE(c.IsLevelOfDetailEnabled());
    c.SetVisible(false);
    EXPECT_FALSE(c.IsVisible());
    // Forwarded to the stored objects. The mode and the face are read back separately, so swapped
    // arguments would be caught.
    c.SetPolygonModeForAll(GL_FRONT, GL_LINE);
    EXPECT_EQ(c.GetObjectById(NodeKey(1))->GetPolygonMode(), static_cast<unsigned>(GL_LINE));
    EXPECT_EQ(c.GetObjectById(NodeKey(1))->GetRenderState()->GetPolyFaceMode(), static_cast<unsigned>(GL_FRONT));
    // The stored copy, not the caller's object.
    EXPECT_NE(c.GetObjectById(NodeKey(1)), nullptr);
    // An unknown key gives null, so callers have to check the result.
    EXPECT_EQ(c.GetObjectById(NodeKey(2)), nullptr);
}

// A partitioning that records what the container asks of it.
class RcRecordingPartitioning : public SpacePartitioning
{
public:
    explicit RcRecordingPartitioning(const std::shared_ptr<RenderContainer>& container)
        : SpacePartitioning(container)
    {
    }

    std::list<RenderObject*> GetIntersectedObjects(const MbCube&) override { return {}; }
    // Counts the walk and changes no object, so any visible state a test finds was set by the
    // container or by the test itself.
    void UpdateVisibilityObjects(const Frustum&) override { ++m_walks; }
    void BuildSpatialSplit() override {}
    void Clear() override { ++m_clears; }
    void RemoveObject(const RenderObject* object) override
    {
        // The object must still be alive and stored when it is announced.
        m_removed.push_back(object->GetUniqueKey().GetKey());
        m_removedAddresses.push_back(object);
    }

    int m_walks = 0;
    int m_clears = 0;
    std::vector<unsigned long long> m_removed;
    // Kept for comparing addresses only. The objects may be gone by the time a test looks, so
    // these pointers must not be dereferenced.
    std::vector<const RenderObject*> m_removedAddresses;
};

TEST(RenderContainer, TheViewportFormWalksOnlyAfterTheFrustumChanged)
{
    auto c = std::make_shared<RenderContainer>();
    auto tree = std::make_shared<RcRecordingPartitioning>(c);
    Viewport viewport;
    viewport.SetSizeViewport(100, 100, false);
    MbMatrix3D moved;
    moved.Move(MbVector3D(1.0, 2.0, 3.0));

    c->SetLinkSpatialSplit(tree);
    // The partitioning is linked, but its use is off by default, so nothing is walked.
    c->UpdateObjectVisibleState(&viewport, &moved);
    EXPECT_EQ(tree->m_walks, 0) << "use switched off";
    c->SetSpatialSplitUsage(true);
    c->UpdateObjectVisibleState(nullptr, &moved);
    EXPECT_EQ(tree->m_walks, 0) << "no viewport";
    c->UpdateObjectVisibleState(&viewport, &moved);
    c->UpdateObjectVisibleState(&viewport, &moved);
    // One walk for two identical calls. It also shows that the skipped calls above did not use up
    // the change: had they taken over the new matrix, the first of these two would have found
    // nothing new.
    EXPECT_EQ(tree->m_walks, 1) << "two frames without a change";
    MbMatrix3D other;
    other.Move(MbVector3D(0.0, 0.0, 1.0));
    // A different matrix changes the frustum, so the count goes from 1 to 2.
    c->UpdateObjectVisibleState(&viewport, &other);
    EXPECT_EQ(tree->m_walks, 2);

    // The frustum form walks whatever the switch says.
    c->SetSpatialSplitUsage(false);
    // Use has just been switched off and the frustum is unchanged since the last walk, yet this
    // form walks, taking the count to 3.
    c->UpdateObjectVisibleState(viewport.GetFrustum());
    EXPECT_EQ(tree->m_walks, 3);

    c->UnlinkSpacePartitioning();
    // With nothing linked the call has no effect, and the count stays at 3.
    c->UpdateObjectVisibleState(viewport.GetFrustum());
    EXPECT_EQ(tree->m_walks, 3);
}

TEST(RenderContainer, UnlinkingThePartitioningMakesEveryObjectFullyVisible)
{
    test::RecordingGeometry g;
    auto c = std::make_shared<RenderContainer>();
    ASSERT_TRUE(c->AddObject(RenderObject(&g, NodeKey(1)), 0));
    ASSERT_TRUE(c->AddObject(RenderObject(&g, NodeKey(2)), 0));
    // The two objects start in different states, neither of them fully visible, so the unlinking
    // has to reset both.
    c->GetObjectById(NodeKey(1))->SetStateVisible(RenderObject::Invisible);
    c->GetObjectById(NodeKey(2))->SetStateVisible(RenderObject::PartVisible);
    c->SetLinkSpatialSplit(std::make_shared<RcRecordingPartitioning>(c));
    c->SetSpatialSplitUsage(true);
    c->UnlinkSpacePartitioning();
    EXPECT_EQ(c->GetSpacePartitioning(), nullptr);
    // Unlinking also switches the use off, unlike Clear, which leaves the switch alone.
    EXPECT_FALSE(c->IsSpacePartitioningUsed());
    // Without this reset an object marked Invisible by the last walk would stay undrawn, as no
    // further walk would update it.
    EXPECT_EQ(c->GetObjectById(NodeKey(1))->GetVisibleState(), RenderObject::FullVisible);
    EXPECT_EQ(c->GetObjectById(NodeKey(2))->GetVisibleState(), RenderObject::FullVisible);
}

TEST(RenderContainer, RemovalAndClearingReachTheLinkedPartitioning)
{
    test::RecordingGeometry g;
    auto c = std::make_shared<RenderContainer>();
    auto tree = std::make_shared<RcRecordingPartitioning>(c);
    ASSERT_TRUE(c->AddObject(RenderObject(&g, NodeKey(1)), 0));
    ASSERT_TRUE(c->AddObject(RenderObject(&g, NodeKey(2)), 0));
    // Taken before the removal, since the lookup gives null afterwards. From then on it serves
    // only for comparing addresses.
    const RenderObject* stored = c->GetObjectById(NodeKey(1));
    c->SetLinkSpatialSplit(tree);
    c->SetSpatialSplitUsage(true);

    // A refused removal must not be announced to the partitioning.
    EXPECT_FALSE(c->RemoveViewObject(NodeKey(9)));
    EXPECT_TRUE(tree->m_removed.empty());
    EXPECT_TRUE(c->RemoveViewObject(NodeKey(1)));
    EXPECT_THAT(tree->m_removed, ElementsAre(1u));
    EXPECT_THAT(tree->m_removedAddresses, ElementsAre(stored));

    // Clear: the tree forgets its objects before they go, and is released; the use switch stays.
    c->Clear();
    EXPECT_EQ(tree->m_clears, 1);
    EXPECT_EQ(c->GetSpacePartitioning(), nullptr);
    EXPECT_TRUE(c->IsSpacePartitioningUsed());
    // Only the test's own pointer is left, so the container holds no reference to the
    // partitioning.
    EXPECT_EQ(tree.use_count(), 1);
    // Nothing to walk until a new partitioning is linked.
    Viewport viewport;
    // The use switch is still on here, but there is no partitioning, so the call must cope with
    // none being linked.
    c->UpdateObjectVisibleState(viewport.GetFrustum());
    EXPECT_EQ(tree->m_walks, 0);
}

TEST(RenderContainer, TheCuttingUtilIsTheContainersOwn)
{
    RenderContainer a;
    RenderContainer b;
    // Compares addresses: two containers sharing one cutting tool would cut each other's objects.
    EXPECT_NE(&a.GetCuttingUtil(), &b.GetCuttingUtil());
    const RenderContainer& ca = a;
    // The const and non-const forms return the same object, not a copy.
    EXPECT_EQ(&ca.GetCuttingUtil(), &a.GetCuttingUtil());
    EXPECT_TRUE(a.GetCuttingUtil().GetSectionPlanes().empty());
}

} // namespace
