// The model tree alone, off screen, over objects built by hand.
#include "tree_fixture.h"
#include "treepanel/gr_treemodelview.h"

#include "corelib/visual/lyr_pickselectionevent.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <vector>

using tree_test::FakeEditor;
using tree_test::ObjectTree;
using tree_test::TestObject;

namespace {

using Names = std::vector<std::string>;

// Builds one small tree for each case and records what the tree reports, so that a case acts on
// rows or objects and then compares rows, object visibility and the two records. SetUp connects
// the recorders before the first object is added, so a report sent while the tree is being filled
// would show up too. Objects and rows are told apart on purpose: a row can be partial while its
// object stays visible.
class TreeModelViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.setEditor(&m_editor);
        connect();
        // root ─ A(a1, a2) ─ B(b1, b2) ─ S: space instance (s1) ─ C
        m_objects.add("root", {}, GrModelType);
        // The parent is looked up by name with at(), which throws for an unknown name, so parents
        // have to be added before their children. Ids count up from 1 in this order: root is 1, A
        // is 2, and C, the last, is 10.
        m_objects.add("A", "root");
        m_objects.add("a1", "A", GrSolidType);
        m_objects.add("a2", "A", GrSolidType);
        m_objects.add("B", "root");
        m_objects.add("b1", "B", GrSolidType);
        m_objects.add("b2", "B", GrSolidType);
        // S is an object the tree gives no row, so s1 ends up directly under root's row. Root
        // therefore has four child rows, A, B, s1 and C, although B, A, S and C are its child
        // objects.
        m_objects.add("S", "root", GrSpaceInstanceType);
        m_objects.add("s1", "S", GrSolidType);
        m_objects.add("C", "root", GrSolidType);
    }

    void connect()
    {
        // Names are copied while the signal is handled, so the record stays readable after an
        // object is renamed or destroyed. One emission makes one inner list, in the order the tree
        // sent it, which lets the cases tell three reports of one object from one report of three.
        QObject::connect(&m_tree, &TreeModelView::signalTreeShowHideChanged,
                         [this](const std::list<GrObject*>& objects) {
                             Names names;
                             for (GrObject* object : objects)
                                 names.push_back(object->name().toStdString());
                             m_shown.push_back(names);
                         });
        // Keeps the flag beside the names: true asks the scene to replace its selection, false to
        // add to it.
        QObject::connect(&m_tree, &TreeModelView::signalTreeSelectionChangedRep,
                         [this](const std::set<SelectKey>& keys, bool clear) {
                             m_selections.push_back({namesOf(keys), clear});
                         });
    }

    // Translates keys back to names through the editor and drops keys that lead to no object.
    // Sorting makes the result independent of the key order of the set. The names are not made
    // unique, so two different keys of one object would give its name twice.
    Names namesOf(const std::set<SelectKey>& keys) const
    {
        Names names;
        for (const SelectKey& key : keys)
            if (GrObject* object = m_editor.findObjectByRepId(key.essenceKey()))
                names.push_back(object->name().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Reads the selection from the rows themselves, not from the reports. Sorting is by character
    // code, so capitals come first and the expected lists are written that way, as in C, a2, b1.
    Names selectedNames() const
    {
        Names names;
        for (QTreeWidgetItem* row : m_tree.selectedItems())
            names.push_back(static_cast<GrTreeObjectItem*>(row)->object()->name().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    void select(const Names& names)
    {
        // Blocking the tree's signals lets a case prepare a selection without adding to
        // m_selections. Each name given here must have a row: row() returns null for S, and the
        // call on it would crash.
        const QSignalBlocker blocker(&m_tree);
        m_tree.clearSelection();
        for (const std::string& name : names)
            m_objects.row(name)->setSelected(true);
    }

    // The box of the row, while visible() below asks the object. Cases check both, since
    // summarising children changes a parent's box but must leave its object alone.
    Qt::CheckState state(const std::string& name) const { return m_objects.row(name)->checkState(0); }
    bool visible(const std::string& name) const { return m_objects[name]->isVisible(); }

    SelectKey segmentKey(const std::string& name) const { return SelectKey(m_objects[name]->repId()); }
    // A key like the one a pick on a face produces, built from the object's representation key and
    // marked as a face. The tree has to resolve it to the row of the owning object, just as it
    // does for the plain key from segmentKey.
    SelectKey faceKey(const std::string& name) const
    {
        LYR::PickSelectionEvent pick(m_objects[name]->repId(), 0, LYR::NodeKey(), 3);
        pick.SetTypeObject(LYR::PickSelectionEvent::Face);
        return SelectKey(pick);
    }

    // The order of these members matters: m_objects is constructed with references to the tree and
    // the editor, so both must be declared before it, and it is destroyed before them.
    FakeEditor m_editor;
    TreeModelView m_tree;
    ObjectTree m_objects{m_tree, m_editor};
    std::vector<Names> m_shown;
    std::vector<std::pair<Names, bool>> m_selections;
};

TEST_F(TreeModelViewTest, RowsShowNameVisibilityAndNestingAndSkipSpaceInstances)
{
    EXPECT_EQ(m_tree.topLevelItemCount(), 1);
    EXPECT_TRUE(m_objects.row("root")->isExpanded());
    EXPECT_EQ(m_objects.row("a1")->parent(), m_objects.row("A"));
    EXPECT_EQ(m_objects.row("a1")->text(0), QStringLiteral("a1"));
    EXPECT_EQ(m_objects.row("a1")->foreground(0).color(), QColor(62, 62, 62));
    EXPECT_EQ(state("a1"), Qt::Checked);
    // The space instance has no row; its solid hangs under the nearest ancestor with one.
    EXPECT_EQ(m_objects.row("S"), nullptr);
    EXPECT_EQ(m_objects.row("s1")->parent(), m_objects.row("root"));

    // A hidden object arrives unchecked; a renamed one follows; unknown objects are ignored.
    m_objects.add("hidden", "C", GrSolidType, false);
    EXPECT_EQ(state("hidden"), Qt::Unchecked);
    m_objects["b1"]->setName(QStringLiteral("renamed"));
    // Changing the name on the object is followed by this call, which hands the tree the object
    // whose row text has to be read again.
    m_tree.slotChangedNameObject(m_objects["b1"]);
    EXPECT_EQ(m_objects.row("b1")->text(0), QStringLiteral("renamed"));
    m_tree.slotChangedNameObject(nullptr);
    m_tree.slotChangedNameObject(m_objects["S"]);
    m_tree.slotAppendItem(nullptr, m_objects["root"]);
    // Covers the filling in SetUp as well, because the recorders were connected first: adding,
    // hiding on arrival and renaming are not user actions and must not be reported.
    EXPECT_TRUE(m_shown.empty());
    EXPECT_TRUE(m_selections.empty());
}

// Children states come from the visibility of two grandchildren each; the parent's row starts
// unchecked and its own parent's row checked, so that a kept state still passes the walk on.
struct SummaryCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters and digits.
    const char* name;
    // One pair per child. Both true makes the child checked, both false unchecked, and a mixed
    // pair partial.
    std::vector<std::pair<bool, bool>> children; // grandchildren visibility
    Qt::CheckState parent;
};

class TreeSummaryTest : public ::testing::TestWithParam<SummaryCase>
{
};

TEST_P(TreeSummaryTest, ParentSummarisesChildrenAndTheWalkGoesToTheTop)
{
    const SummaryCase& c = GetParam();
    FakeEditor editor;
    TreeModelView tree;
    ObjectTree objects(tree, editor);
    objects.add("top", {}, GrModelType);
    objects.add("parent", "top");
    std::list<GrObject*> grandchildren;
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        const std::string child = "c" + std::to_string(i);
        objects.add(child, "parent");
        for (int g = 0; g < 2; ++g) {
            TestObject* leaf = objects.add(child + "g" + std::to_string(g), child, GrSolidType);
            // The leaf was added visible, so its row is checked. Changing the object afterwards
            // leaves row and object apart, which is the disagreement refreshTree has to settle.
            leaf->setVisible(g == 0 ? c.children[i].first : c.children[i].second);
            grandchildren.push_back(leaf);
        }
    }
    {
        // Without the blocker this write would count as a user's click and spread down to the
        // children, spoiling the state the case has just built.
        const QSignalBlocker blocker(&tree);
        objects.row("parent")->setCheckState(0, Qt::Unchecked);
    }
    int shown = 0;
    QObject::connect(&tree, &TreeModelView::signalTreeShowHideChanged, [&shown] { ++shown; });

    // Just the leaves are listed. The states of their parents, of "parent" and of "top" have to
    // follow from the walk upwards.
    tree.refreshTree(&grandchildren);

    EXPECT_EQ(objects.row("parent")->checkState(0), c.parent);
    // A lone partial child leaves its parent as it was.
    EXPECT_EQ(objects.row("top")->checkState(0), c.parent == Qt::PartiallyChecked ? Qt::Checked : c.parent);
    // Summaries never change an object's visibility.
    EXPECT_TRUE(objects["parent"]->isVisible());
    EXPECT_TRUE(objects["top"]->isVisible());
    EXPECT_EQ(shown, 0);
}

// Any mix of checked and unchecked children gives partial, and so does partial with unchecked,
// while partial with checked gives checked. When all children are partial the parent keeps its
// state: with {true, false} and {false, true} both children are partial, "parent" stays at the
// unchecked state forced before the refresh, and "top", which began checked, then takes unchecked
// from its one child.
INSTANTIATE_TEST_SUITE_P(
    Table, TreeSummaryTest,
    ::testing::Values(SummaryCase{"AllChecked", {{true, true}, {true, true}}, Qt::Checked},
                      SummaryCase{"AllUnchecked", {{false, false}, {false, false}}, Qt::Unchecked},
                      SummaryCase{"CheckedAndUnchecked", {{true, true}, {false, false}}, Qt::PartiallyChecked},
                      SummaryCase{"AllThreeKinds", {{true, true}, {false, false}, {true, false}},
                                  Qt::PartiallyChecked},
                      SummaryCase{"PartialAndUnchecked", {{true, false}, {false, false}}, Qt::PartiallyChecked},
                      SummaryCase{"PartialAndChecked", {{true, false}, {true, true}}, Qt::Checked},
                      SummaryCase{"AllPartialKeepsState", {{true, false}, {false, true}}, Qt::Unchecked}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

// A user's check-box change over the selection, and what it hides, shows and reports.
struct ClickCase {
    const char* name;
    Names hiddenBefore;    // objects hidden (with refreshed rows) before the click
    Names partialBefore;   // rows forced partial before the click
    Names selected;        // selection, in order
    std::string clicked;   // the row whose box the user changes
    Qt::CheckState to;     // its new state
    // One inner list per emission, compared in order. {{"a1"}, {"b1"}} means two signals with one
    // object each.
    std::vector<Names> reported;
    // Rows and objects left out of these two maps are not checked by the case.
    std::map<std::string, Qt::CheckState> rows;
    std::map<std::string, bool> visibility;
};

// Takes the parameter interface alone because the fixture already derives from Test; TestWithParam
// would bring in a second Test base.
class TreeClickTest : public TreeModelViewTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(TreeClickTest, ChangesSpreadAndReportOnePerAppliedRow)
{
    const ClickCase& c = GetParam();
    std::list<GrObject*> hidden;
    for (const std::string& name : c.hiddenBefore) {
        m_objects[name]->setVisible(false);
        hidden.push_back(m_objects[name]);
    }
    // Puts the rows in line with the objects just hidden. This must stay silent, since m_shown is
    // later compared as a whole and would otherwise hold extra entries.
    m_tree.refreshTree(&hidden);
    for (const std::string& name : c.partialBefore) {
        // Forces the box without the tree treating it as a click, so the partial state stays on
        // this row alone.
        const QSignalBlocker blocker(&m_tree);
        m_objects.row(name)->setCheckState(0, Qt::PartiallyChecked);
    }
    select(c.selected);

    // No blocker here: the change signal goes out and the tree handles the write as it would a
    // user's click, spreading it over the selection and down the subtrees.
    m_objects.row(c.clicked)->setCheckState(0, c.to);

    EXPECT_EQ(m_shown, c.reported);
    for (const auto& [name, expected] : c.rows)
        EXPECT_EQ(state(name), expected) << name;
    for (const auto& [name, expected] : c.visibility)
        EXPECT_EQ(visible(name), expected) << name;
    // A large change may be applied with repainting switched off, so it has to be on again when
    // the call returns.
    EXPECT_TRUE(m_tree.updatesEnabled());
}

// When the clicked row is selected, the change applies to the whole selection. Clearing a1 with
// a1, b1 and C selected hides three objects in three reports; a2 is still checked, so A turns
// partial while its object stays visible. When the clicked row is not selected, the selection is
// left alone: clearing a2 with b1 selected reports a2 and keeps b1 checked. With A and a1 both
// selected, a1 is covered by A and one report is sent.
INSTANTIATE_TEST_SUITE_P(
    Table, TreeClickTest,
    ::testing::Values(
        // Every ancestor of every applied row is brought up to date, not only the clicked row's.
        ClickCase{"ThreeSelectedInUnrelatedBranches",
                  {},
                  {},
                  {"a1", "b1", "C"},
                  "a1",
                  Qt::Unchecked,
                  {{"a1"}, {"b1"}, {"C"}},
                  {{"a1", Qt::Unchecked},
                   {"b1", Qt::Unchecked},
                   {"C", Qt::Unchecked},
                   {"A", Qt::PartiallyChecked},
                   {"B", Qt::PartiallyChecked},
                   {"root", Qt::PartiallyChecked}},
                  {{"a1", false}, {"b1", false}, {"C", false}, {"A", true}, {"B", true}}},
        ClickCase{"SelectedRowBelowAnotherIsNotReportedAgain",
                  {},
                  {},
                  {"A", "a1"},
                  "A",
                  Qt::Unchecked,
                  {{"A"}},
                  {{"A", Qt::Unchecked}, {"a1", Qt::Unchecked}, {"a2", Qt::Unchecked}},
                  {{"A", false}, {"a1", false}, {"a2", false}}},
        ClickCase{"ParentClearedTakesItsSubtree",
                  {},
                  {},
                  {},
                  "B",
                  Qt::Unchecked,
                  {{"B"}},
                  {{"B", Qt::Unchecked}, {"b1", Qt::Unchecked}, {"b2", Qt::Unchecked},
                   {"root", Qt::PartiallyChecked}},
                  {{"B", false}, {"b1", false}, {"b2", false}, {"root", true}}},
        ClickCase{"OneOfTwoChildrenLeavesParentPartialAndVisible",
                  {},
                  {},
                  {"b1"},
                  "a2",
                  Qt::Unchecked,
                  {{"a2"}},
                  {{"a2", Qt::Unchecked}, {"a1", Qt::Checked}, {"A", Qt::PartiallyChecked},
                   {"b1", Qt::Checked}},
                  {{"a2", false}, {"A", true}, {"b1", true}}},
        ClickCase{"PartialBoxClickedShowsAndChecksTheSubtree",
                  {"A"},
                  {"A"},
                  {},
                  "A",
                  Qt::Checked,
                  {{"A"}},
                  {{"A", Qt::Checked}, {"a1", Qt::Checked}, {"a2", Qt::Checked}, {"root", Qt::Checked}},
                  {{"A", true}, {"a1", true}, {"a2", true}}},
        ClickCase{"CheckingAHiddenObjectShowsIt",
                  {"a1"},
                  {},
                  {},
                  "a1",
                  Qt::Checked,
                  {{"a1"}},
                  {{"a1", Qt::Checked}, {"A", Qt::Checked}},
                  {{"a1", true}}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST_F(TreeModelViewTest, SceneSelectionBecomesTheTreeSelection)
{
    // A selection to start from, so that the next call proves that it replaces the old rows and
    // does not add to them.
    select({"a1", "b1"});

    // A face clicked in the view marks the object that owns it, and only that.
    m_tree.setSelection({faceKey("C")});
    EXPECT_EQ(selectedNames(), (Names{"C"}));

    // Rows whose objects left the scene selection leave the tree's; objects without a row and
    // keys of no object are skipped.
    m_tree.setSelection({segmentKey("b1"), segmentKey("C"), faceKey("a2"), segmentKey("S"),
                         SelectKey(tree_test::Key(999))});
    // Five keys give three rows: S has no row, and key number 999 belongs to no object, as the ids
    // here end at 10.
    EXPECT_EQ(selectedNames(), (Names{"C", "a2", "b1"}));

    // A face of no object marks nothing.
    LYR::PickSelectionEvent stray(tree_test::Key(999), 0, LYR::NodeKey(), 3);
    stray.SetTypeObject(LYR::PickSelectionEvent::Face);
    m_tree.setSelection({SelectKey(stray)});
    EXPECT_TRUE(selectedNames().empty());

    m_tree.setSelection({});
    EXPECT_TRUE(selectedNames().empty());
    // None of it is reported back.
    EXPECT_TRUE(m_selections.empty());
}

TEST_F(TreeModelViewTest, PressesDecideReplacingAndKeyboardAndSelectingKeepIt)
{
    m_tree.resize(300, 400);
    m_tree.show();
    // Mouse events are aimed at positions in the viewport, so the window must be up and laid out
    // first. A and B are expanded below because a row inside a collapsed parent has no rectangle
    // to click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
    m_objects.row("A")->setExpanded(true);
    m_objects.row("B")->setExpanded(true);
    // Worked out anew for every click, since row positions are relative to the viewport and move
    // when the tree scrolls.
    auto centre = [this](const std::string& name) { return m_tree.visualItemRect(m_objects.row(name)).center(); };

    // Before any press the tree's own selection adds to the scene's.
    m_tree.selectObjectItem(m_objects["a2"]);
    // Stops the case here if nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(m_selections.empty());
    EXPECT_EQ(m_selections.back(), std::make_pair(Names{"a2"}, false));
    EXPECT_EQ(m_tree.currentItem(), m_objects.row("a2"));

    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, centre("a1"));
    EXPECT_EQ(m_selections.back(), std::make_pair(Names{"a1"}, true));
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::ControlModifier, centre("b1"));
    // The report carries the whole selection, a1 and b1, not just the row added by the Ctrl click,
    // and asks the scene to add.
    EXPECT_EQ(m_selections.back(), std::make_pair(Names{"a1", "b1"}, false));
    EXPECT_FALSE(m_tree.replaceSelection());

    // The keyboard keeps the last press's choice.
    m_selections.clear();
    // Down moves from b1 to b2 and leaves b2 as the tree's one selected row. The scene is still
    // told to add, because the last press was the one with Ctrl. The record was cleared so that
    // back() can only be this key's report.
    QTest::keyClick(&m_tree, Qt::Key_Down);
    ASSERT_FALSE(m_selections.empty());
    EXPECT_EQ(m_selections.back(), std::make_pair(Names{"b2"}, false));

    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, centre("C"));
    // The plain click on C switched the choice back to replacing, so the same call that reported
    // false before any press now reports true.
    m_tree.selectObjectItem(m_objects["b2"]);
    EXPECT_EQ(m_selections.back(), std::make_pair(Names{"b2"}, true));
    EXPECT_EQ(selectedNames(), (Names{"b2"}));
    m_tree.selectObjectItem(m_objects["S"]); // no row: nothing
    EXPECT_EQ(selectedNames(), (Names{"b2"}));
}

struct EnablerCase {
    const char* name;
    Names selected;
    Names hidden;
    bool hide;
    bool show;
};

class TreeEnablerTest : public TreeModelViewTest, public ::testing::WithParamInterface<EnablerCase>
{
};

// Hiding is offered when some selected box is not unchecked, showing when some selected box is not
// checked. A partial box satisfies both, and an empty selection satisfies neither.
TEST_P(TreeEnablerTest, HideAndShowFollowTheSelectedBoxes)
{
    const EnablerCase& c = GetParam();
    std::list<GrObject*> hidden;
    for (const std::string& name : c.hidden) {
        m_objects[name]->setVisible(false);
        hidden.push_back(m_objects[name]);
    }
    m_tree.refreshTree(&hidden);
    select(c.selected);
    EXPECT_EQ(m_tree.isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr), c.hide);
    EXPECT_EQ(m_tree.isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr), c.show);
    // A code other than the two above is answered with true whatever is selected, even in the case
    // with no selection.
    EXPECT_TRUE(m_tree.isEnablerTreeAction(static_cast<int>(0xF0000017u), nullptr));
}

// In the Partial case a1 is hidden and a2 is not, so the refresh makes A partial, and selecting A
// alone enables both actions.
INSTANTIATE_TEST_SUITE_P(Table, TreeEnablerTest,
                         ::testing::Values(EnablerCase{"NothingSelected", {}, {}, false, false},
                                           EnablerCase{"OnlyUnchecked", {"a1", "b1"}, {"a1", "b1"}, false, true},
                                           EnablerCase{"OnlyChecked", {"a1"}, {}, true, false},
                                           EnablerCase{"Partial", {"A"}, {"a1"}, true, true},
                                           EnablerCase{"CheckedAndUnchecked", {"a1", "b1"}, {"b1"}, true, true}),
                         [](const ::testing::TestParamInfo<EnablerCase>& info) { return info.param.name; });

TEST_F(TreeModelViewTest, RemovingATopLevelRowLeavesTheOthers)
{
    m_objects.add("other", {}, GrModelType);
    m_objects.add("o1", "other", GrSolidType);
    GrObject* root = m_objects["root"];
    GrObject* a1 = m_objects["a1"];

    // Removes rows only; the objects stay alive in m_objects, so root and a1 can still be looked
    // up afterwards. The null entry in the list has to be skipped.
    m_tree.deleteNodes(IUnitDeletion::DeleteTreeItems, {root, nullptr});

    EXPECT_EQ(m_tree.topLevelItemCount(), 1);
    EXPECT_EQ(m_tree.itemOf(root), nullptr);
    EXPECT_EQ(m_tree.itemOf(a1), nullptr);
    EXPECT_EQ(m_objects.row("o1")->parent(), m_objects.row("other"));
    EXPECT_EQ(m_objects.row("o1")->text(0), QStringLiteral("o1"));

    // After this the lookup from object to row must be empty as well: o1 still exists, and a
    // leftover entry would point to a deleted row.
    m_tree.deleteAllNodes(IUnitDeletion::DeleteTreeItems);
    EXPECT_EQ(m_tree.topLevelItemCount(), 0);
    EXPECT_EQ(m_tree.itemOf(m_objects["o1"]), nullptr);
}

TEST_F(TreeModelViewTest, RemovingAnObjectWithoutRowTakesItsDescendantsRows)
{
    // Fetched now because destroy("S") also forgets and deletes s1; the pointer may be used only
    // until then.
    GrObject* s1 = m_objects["s1"];
    // Makes the row to be removed a selected one, so that the last check of the case also proves
    // that losing it is not reported as a selection change.
    select({"s1"});

    // S has no row of its own, so the tree has to find the rows of its descendants, here s1 under
    // root, which goes from four child rows to three. Rows go first and objects second, since a
    // row keeps a pointer to its object.
    m_tree.deleteNodes(IUnitDeletion::DeleteTreeItems, {m_objects["S"]});
    EXPECT_EQ(m_tree.itemOf(s1), nullptr);
    m_objects.destroy("S");

    // Every remaining row still reaches a live object (the sanitizer build watches this).
    EXPECT_EQ(m_objects.row("root")->childCount(), 3);
    m_tree.refreshTree(nullptr);
    m_objects.row("C")->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(visible("C"));
    EXPECT_TRUE(m_selections.empty());
}

TEST_F(TreeModelViewTest, RefreshBringsBoxesInLineWithoutReporting)
{
    m_objects["B"]->setVisible(false);
    m_objects["s1"]->setVisible(false);
    // The null entry and S, which has no row, must be passed over without stopping the work on B
    // and s1 behind them.
    const std::list<GrObject*> changed{nullptr, m_objects["S"], m_objects["B"], m_objects["s1"]};

    m_tree.refreshTree(&changed);

    EXPECT_EQ(state("B"), Qt::Unchecked);
    EXPECT_EQ(state("b1"), Qt::Unchecked);
    EXPECT_EQ(state("s1"), Qt::Unchecked);
    EXPECT_EQ(state("A"), Qt::Checked);
    // Of root's child rows A and C are checked, B and s1 unchecked, which makes root partial.
    EXPECT_EQ(state("root"), Qt::PartiallyChecked);
    EXPECT_TRUE(visible("root"));
    EXPECT_TRUE(m_shown.empty());

    // Without a list the rows that disagree with their objects are found.
    m_objects["B"]->setVisible(true);
    m_objects["s1"]->setVisible(true);
    m_tree.refreshTree(nullptr);
    EXPECT_EQ(state("B"), Qt::Checked);
    EXPECT_EQ(state("b2"), Qt::Checked);
    EXPECT_EQ(state("root"), Qt::Checked);
    const std::list<GrObject*> none;
    // An empty list is valid input and must leave the boxes as they are.
    m_tree.refreshTree(&none);
    EXPECT_EQ(state("root"), Qt::Checked);
}

// Big assemblies: a fit request per batch of rows, one selection change for many rows and one
// write per row, whatever the number of rows.
class CountingPanel : public QWidget
{
public:
    int m_fits = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == TreeModelView::FitRequestEvent) {
            ++m_fits;
            // Returning true marks the request as handled here; other events go on to QWidget.
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(TreeModelViewScale, TenThousandRowsStayLinear)
{
    FakeEditor editor;
    CountingPanel panel;
    // The panel is the tree's parent, so it deletes the tree and is the widget that receives its
    // fit requests.
    auto* tree = new TreeModelView(&panel);
    tree->setEditor(&editor);
    ObjectTree objects(*tree, editor);
    std::list<GrObject*> all;
    all.push_back(objects.add("root", {}, GrModelType));
    for (int a = 0; a < 100; ++a) {
        const std::string assembly = "A" + std::to_string(a);
        all.push_back(objects.add(assembly, "root"));
        for (int s = 0; s < 100; ++s)
            all.push_back(objects.add(assembly + "s" + std::to_string(s), assembly, GrSolidType));
    }
    QCoreApplication::processEvents();
    // Adding 1 + 100 + 100 * 100 = 10101 rows in one go leads to a single request, delivered once
    // events are processed. The row added next must lead to a second one, so the first delivery
    // has to make the tree ready to ask again.
    EXPECT_EQ(panel.m_fits, 1);
    objects.add("late", "root", GrSolidType);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.m_fits, 2);
    // "late" is not in the list, hence the extra one: 10102 rows.
    const int rows = static_cast<int>(all.size()) + 1;

    int writes = 0;
    // Connected after the rows are built, so the count covers just the writes caused by the
    // changes below.
    QObject::connect(tree->model(), &QAbstractItemModel::dataChanged, [&writes] { ++writes; });
    objects.row("root")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(writes, rows);
    EXPECT_FALSE(objects["A99s99"]->isVisible());

    std::set<SelectKey> keys;
    for (GrObject* object : all)
        keys.insert(SelectKey(object->repId()));
    QSignalSpy selectionChanges(tree->selectionModel(), &QItemSelectionModel::selectionChanged);
    tree->setSelection(keys);
    // Selecting row by row would emit once per row; the rows have to be selected in one step.
    EXPECT_EQ(selectionChanges.count(), 1);
    EXPECT_EQ(tree->selectedItems().size(), rows - 1);

    objects["root"]->setVisible(true);
    writes = 0;
    tree->refreshTree(&all);
    // The list holds 10101 objects but 10102 rows are written, because "late" is reached through
    // root. A listed row whose parent is listed too must not be written twice.
    EXPECT_EQ(writes, rows);
    EXPECT_EQ(objects.row("A50s50")->checkState(0), Qt::Checked);
}

} // namespace
