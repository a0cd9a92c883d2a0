// The model-tree panel of a main-window view: made once at the first activation, shown and hidden
// with one leave event per real change, selections passed between tree and editor; and a picture
// of a view with its panel and two capped section planes (saved into $ZV_SHOT_DIR when set).

#include "view_fixture.h"

#include "treepanel/gr_treebutton.h"
#include "treepanel/gr_treemodelview.h"
#include "treepanel/gr_treeviewpanel.h"
#include "viewdocument/gr_cuttingvisualmodel.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewdocument/mb_sectionplane.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_selectkey.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "rendering/lyr_scenecontent.h"

#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <QAction>
#include <QGraphicsProxyWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTreeWidgetItemIterator>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include <memory>
#include <set>

namespace {

// Counts the leave events a widget gets.
class LeaveCounter : public QObject
{
public:
    // Only leave events sent to the watched object itself count. A test reads the running total
    // after each step and compares it with the step before.
    int leaves = 0;

protected:
    // An event filter sees an event before its target does, so the count is already up to date
    // when the call that sent the event returns.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Leave)
            ++leaves;
        // False passes the event on, so the panel handles it as usual and counting does not change
        // the behaviour under test.
        return false;
    }
};

// Adds to the fixture what the tree tests need: the document's new objects reach the scene, and
// the scene can be activated on demand. The base owns the set-up and closes the view at the end.
struct PanelShown : core_gltest::ViewInSubWindow<> {
    // An empty action factory gives a scene without commands. Tests that look at the commands use
    // the other constructor and hand in a factory of their own.
    explicit PanelShown(QMdiArea& area)
        : PanelShown(area, [](QObject* parent) { return new GrGraphicsScene({}, parent, true); })
    {
    }
    PanelShown(QMdiArea& area, const std::function<GrGraphicsScene*(QObject*)>& makeScene)
        : ViewInSubWindow(area, {640, 480}, makeScene)
    {
        // Second link of the chain from builder to document to scene; buildTwoBoxes makes the
        // first. Without it the built objects would not get as far as the tree.
        QObject::connect(document, &GrDocument::signalAppendObject, scene, &GrGraphicsScene::slotAppendItem);
        sub->showMaximized();
    }

    // Sends the event straight to the scene. sendEvent is synchronous, so the panel can be checked
    // on the next line and nothing depends on the window manager giving the window focus.
    void activate()
    {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(scene, &activation);
    }
    // Counts only proxies without a parent item, so a proxy nested in another item does not pass
    // for a second panel.
    int proxies() const
    {
        int count = 0;
        for (QGraphicsItem* item : scene->items())
            if (dynamic_cast<QGraphicsProxyWidget*>(item) && !item->parentItem())
                ++count;
        return count;
    }
    // Looks through the children of every embedded widget, as the tree sits inside the panel. The
    // result is null until the first activation has made the panel, so callers check it before
    // use.
    TreeModelView* tree() const
    {
        for (QGraphicsItem* item : scene->items())
            if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item))
                if (QWidget* widget = proxy->widget())
                    if (auto* found = widget->findChild<TreeModelView*>())
                        return found;
        return nullptr;
    }
};

// Two instances of one box, 40 apart along x, built into the view.
void buildTwoBoxes(PanelShown& shown)
{
    // The builder lives only for this function, and its connection to the document ends with it.
    // An ASSERT here leaves just this helper, not the calling test, so callers check what they
    // need afterwards.
    GrObjectBuilder builder(shown.document);
    // As the document's loader does: each new object reaches the tree.
    QObject::connect(&builder, &GrObjectBuilder::signalAppendObject, shown.document, &GrDocument::signalAppendObject);
    std::vector<SPtr<MbModel>> models{SPtr<MbModel>(core_gltest::TwoInstancesModel(40.0))};
    builder.calcCountObjects(models);
    ASSERT_TRUE(builder.buildGrModel(models));
    // Called by name through the meta-object: the method must stay invokable with one bool
    // argument. A name or signature that no longer matches makes invokeMethod return false and
    // fails here, not at compile time.
    ASSERT_TRUE(QMetaObject::invokeMethod(shown.document, "finishReadFile", Q_ARG(bool, true)));
    // The scene can still be building after the call above, so events are processed until it is
    // done, for at most 30 seconds. Segment keys and tree rows are read only after this.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !shown.scene->isBuilding(); }, 30000));
}

// Collects keys depth first, each child before its own descendants. The key of the starting
// segment is left out: a root with children P and Q, where P has a child R, gives P, R, Q.
void collectKeys(const LYR::SceneSegment* segment, std::vector<LYR::NodeKey>& keys)
{
    for (const LYR::SceneSegment* child : segment->GetSegmets()) {
        keys.push_back(child->GetUniqueKey());
        collectKeys(child, keys);
    }
}

class TreePanelGLTest : public core_gltest::MdiAreaTest
{
protected:
    TreePanelGLTest() : MdiAreaTest({800, 600}) {}
};

TEST_F(TreePanelGLTest, MadeOnceAtTheFirstActivationAndShownOnRealChangesOnly)
{
    PanelShown shown(*m_area);
    EXPECT_FALSE(shown.scene->isModelTreeVisible());
    EXPECT_TRUE(shown.scene->isEnablerTreeAction(0, nullptr)) << "no panel yet";
    shown.scene->setModelTreeVisible(true);
    EXPECT_FALSE(shown.scene->isModelTreeVisible()) << "nothing to show before the panel exists";

    shown.activate();
    // A second activation after a deactivation must find the panel already there; a panel made per
    // activation would give two proxies.
    QEvent deactivation(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(shown.scene, &deactivation);
    shown.activate();
    EXPECT_EQ(shown.proxies(), 1);
    ASSERT_TRUE(shown.tree());
    EXPECT_TRUE(shown.scene->isModelTreeVisible());

    // window() climbs from the tree to the top widget inside the proxy, which is the panel. The
    // leave events go to that widget, so the filter must sit on it and not on the tree.
    QWidget* panel = shown.tree()->window();
    LeaveCounter counter;
    panel->installEventFilter(&counter);
    shown.scene->setModelTreeVisible(false);
    EXPECT_FALSE(shown.scene->isModelTreeVisible());
    EXPECT_EQ(counter.leaves, 1);
    shown.scene->setModelTreeVisible(false);
    EXPECT_EQ(counter.leaves, 1) << "hiding a hidden panel sends nothing";
    shown.scene->setModelTreeVisible(true);
    // Showing sends a leave event too. The total runs 1 after hiding, still 1 after hiding again,
    // and 2 after showing.
    EXPECT_EQ(counter.leaves, 2);
    panel->removeEventFilter(&counter);
}

TEST_F(TreePanelGLTest, ATreeSelectionReachesTheEditorWithTheTreeSilent)
{
    PanelShown shown(*m_area);
    shown.activate();
    buildTwoBoxes(shown);
    TreeModelView* tree = shown.tree();
    ASSERT_TRUE(tree);
    SelectManager* selection = shown.scene->editor()->selectManager();
    ASSERT_TRUE(selection);
    std::vector<LYR::NodeKey> segments;
    collectKeys(shown.scene->GetSceneContent()->GetRootSegment(), segments);
    ASSERT_GE(segments.size(), 3u);
    // Three different segments: the first is selected beforehand so that clearing can be seen, the
    // second replaces it and the third is added.
    const SelectKey a(segments[0]), b(segments[1]), c(segments[2]);
    selection->select(std::set<SelectKey>{a}, false);

    std::vector<bool> treeSilent;
    // Notes at each selection change whether the tree's signals are blocked. If they were not,
    // marking rows in answer to the change could send the same selection round again.
    QObject::connect(selection, &SelectManager::signalSelectionChanged, tree,
                     [&](bool) { treeSilent.push_back(tree->signalsBlocked()); });
    // Emitted by the test in place of a click. The flag decides between replacing and adding: true
    // turns the first key's selection into the second key alone, false then gives the second and
    // third together.
    emit tree->signalTreeSelectionChangedRep({b}, true);
    // Compares plain key numbers in a set, so the order of the selection list does not matter.
    auto selectedKeys = [selection] {
        std::set<unsigned long long> keys;
        for (const SelectKey& key : selection->selectionList())
            keys.insert(key.essenceKey().GetKey());
        return keys;
    };
    EXPECT_EQ(selectedKeys(), (std::set<unsigned long long>{b.essenceKey().GetKey()})) << "cleared first";
    emit tree->signalTreeSelectionChangedRep({c}, false);
    EXPECT_EQ(selectedKeys(), (std::set<unsigned long long>{b.essenceKey().GetKey(), c.essenceKey().GetKey()})) << "added to";
    // With no change recorded the loop below would pass without checking anything.
    ASSERT_FALSE(treeSilent.empty());
    for (bool silent : treeSilent)
        EXPECT_TRUE(silent);
    // The block is lifted again afterwards; otherwise the user's next click in the tree would go
    // unheard.
    EXPECT_FALSE(tree->signalsBlocked());

    // Two segments selected in the scene: going to the tree changes nothing there.
    selection->unselectAll(true);
    ASSERT_TRUE(tree->selectedItems().isEmpty());
    // Selected through the scene content and not through the selection manager, so the tree is
    // still empty when the scene is asked to go to it.
    shown.scene->GetSceneContent()->SelectSegment(segments[1]);
    shown.scene->GetSceneContent()->SelectSegment(segments[2]);
    ASSERT_EQ(shown.scene->getSelectionSize(), 2u);
    shown.scene->displaySelectObjectToTree();
    EXPECT_TRUE(tree->selectedItems().isEmpty());
}

// Hiding and showing through the editor (the view's and the tree's menu commands) moves the
// tree's boxes and the show and hide commands with it.
TEST_F(TreePanelGLTest, HideAndShowThroughTheEditorReachTheTree)
{
    PanelShown shown(*m_area);
    shown.activate();
    buildTwoBoxes(shown);
    TreeModelView* tree = shown.tree();
    ASSERT_TRUE(tree);
    // The model's first child is the assembly, and the assembly's first child is one of the two
    // box instances.
    GrObject* assembly = shown.document->graphicsModel()->firstChild();
    ASSERT_TRUE(assembly);
    GrObject* first = assembly->firstChild();
    ASSERT_TRUE(first);
    QTreeWidgetItem* row = nullptr;
    // The row is found by the object it stands for, not by its text, which two instances of one
    // box could share. Rows of another type fail the cast and are passed over.
    for (QTreeWidgetItemIterator it(tree); *it && !row; ++it)
        if (auto* objectRow = dynamic_cast<GrTreeObjectItem*>(*it); objectRow && objectRow->object() == first)
            row = objectRow;
    ASSERT_TRUE(row);
    // Leaves exactly one row selected, so the answers about the show and hide commands below
    // depend on this object alone.
    tree->clearSelection();
    row->setSelected(true);
    ASSERT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_TRUE(tree->isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr));
    EXPECT_FALSE(tree->isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr));

    // The change comes from the editor, not from a click on the check box. The row must follow it,
    // and the two commands must swap: only the one that would change something is enabled.
    shown.scene->editor()->setVisible({first}, false);
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(tree->isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr)) << "Show is offered";
    EXPECT_FALSE(tree->isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr));

    shown.scene->editor()->setVisible({first}, true);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_FALSE(tree->isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr));
    EXPECT_TRUE(tree->isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr));
}

// The scene's two tree commands, as the command table makes them.
struct TreeCommands {
    // Parent of every action made here, so the actions go when this struct goes. The factory
    // captures `this`, so the struct must stay in place, and be declared before the scene that
    // uses it.
    QObject owner;
    QPointer<QAction> toggle;
    QPointer<QAction> goTo;
    std::function<QAction*(LYR::ActionType)> factory()
    {
        // Each requested code gets an action, but only the two tree commands are kept for the
        // tests.
        return [this](LYR::ActionType code) -> QAction* {
            auto* action = new QAction(&owner);
            // The codes have their top bit set, so as signed 32-bit values they are negative:
            // 0xF0000011 is -268435439. Comparing as unsigned matches the literal either way.
            if (static_cast<std::uint32_t>(code) == 0xF0000011u) {
                // An action that is not checkable reports isChecked() as false whatever is set, so
                // the check mark tests need this.
                action->setCheckable(true);
                toggle = action;
            } else if (static_cast<std::uint32_t>(code) == 0xF0000012u) {
                goTo = action;
            }
            return action;
        };
    }
};

TEST_F(TreePanelGLTest, TheFeatureManagerCommandIsCheckedExactlyWhileThePanelShows)
{
    TreeCommands commands;
    auto factory = commands.factory();
    PanelShown shown(*m_area, [&](QObject* parent) { return new GrGraphicsScene(factory, parent, true); });
    // The scene asks for its commands while it is constructed, so the action is there before any
    // activation.
    ASSERT_TRUE(commands.toggle);
    // The sub-window's activation checks the command before the panel exists.
    shown.scene->afterActivated();
    shown.activate();
    ASSERT_TRUE(shown.scene->isModelTreeVisible());
    EXPECT_TRUE(commands.toggle->isChecked()) << "the panel shows from the start";

    // One click on the panel's own close button hides it.
    TreeViewPanel* panel = qobject_cast<TreeViewPanel*>(shown.tree()->window());
    ASSERT_TRUE(panel);
    panel->titleBar()->closeButton()->click();
    EXPECT_FALSE(shown.scene->isModelTreeVisible());
    EXPECT_FALSE(commands.toggle->isChecked());
    // One trigger of the command shows it again.
    commands.toggle->trigger();
    EXPECT_TRUE(shown.scene->isModelTreeVisible());
    EXPECT_TRUE(commands.toggle->isChecked());
    // Hidden by other means, the check mark follows too.
    shown.scene->setModelTreeVisible(false);
    EXPECT_FALSE(commands.toggle->isChecked());
    // Another activation takes the check mark from the hidden panel's state and must not switch it
    // back on.
    shown.scene->afterActivated();
    EXPECT_FALSE(commands.toggle->isChecked());
}

TEST_F(TreePanelGLTest, AFaceSelectedInTheViewMarksItsOwnerAndGoToFindsIt)
{
    TreeCommands commands;
    auto factory = commands.factory();
    PanelShown shown(*m_area, [&](QObject* parent) { return new GrGraphicsScene(factory, parent, true); });
    shown.activate();
    buildTwoBoxes(shown);
    TreeModelView* tree = shown.tree();
    ASSERT_TRUE(tree);
    SelectManager* selection = shown.scene->editor()->selectManager();
    ASSERT_TRUE(selection);
    std::vector<LYR::NodeKey> segments;
    collectKeys(shown.scene->GetSceneContent()->GetRootSegment(), segments);
    ASSERT_GE(segments.size(), 3u);
    // Maps a segment's key to the object it draws; null when no object answers to the key.
    auto ownerOf = [&](LYR::NodeKey key) { return shown.scene->editor()->findObjectByRepId(key); };
    auto selectedObjects = [tree] {
        // The cast is unchecked, so only object rows may be selected while this is used.
        std::set<GrObject*> objects;
        for (QTreeWidgetItem* row : tree->selectedItems())
            objects.insert(static_cast<GrTreeObjectItem*>(row)->object());
        return objects;
    };
    // Keeps the segments whose object has a row in the tree; for the others there would be nothing
    // to mark.
    std::vector<LYR::NodeKey> owned;
    for (LYR::NodeKey key : segments)
        if (ownerOf(key) && tree->itemOf(ownerOf(key)))
            owned.push_back(key);
    ASSERT_GE(owned.size(), 2u);

    // The first object as a whole, then a face of the second.
    selection->select(std::set<SelectKey>{SelectKey(owned[0])}, true);
    EXPECT_EQ(selectedObjects(), (std::set<GrObject*>{ownerOf(owned[0])}));
    LYR::PickSelectionEvent face(owned[1], 0, LYR::NodeKey(), 2);
    // Makes the key name a face of the segment instead of the whole. Rows stand for objects, so
    // the tree has to go from the face to its owner.
    face.SetTypeObject(LYR::PickSelectionEvent::Face);
    selection->unselectAll(false);
    selection->select(std::set<SelectKey>{SelectKey(face)}, true);
    ASSERT_EQ(selection->selectionList().size(), 1u);
    EXPECT_EQ(selectedObjects(), (std::set<GrObject*>{ownerOf(owned[1])})) << "the face's owner, alone";

    // Going to the feature from the face's selection makes its owner the tree's current row.
    tree->clearSelection();
    // Clearing the selection leaves the current row as it was, and a leftover current row could
    // satisfy the check below by chance.
    tree->setCurrentItem(nullptr);
    ASSERT_TRUE(commands.goTo);
    commands.goTo->trigger();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(static_cast<GrTreeObjectItem*>(tree->currentItem())->object(), ownerOf(owned[1]));

    // Clearing in the editor must empty the tree's selection as well.
    selection->unselectAll(true);
    EXPECT_TRUE(tree->selectedItems().isEmpty());
}

TEST_F(TreePanelGLTest, PictureOfTwoCappedPlanesAndThePanel)
{
    PanelShown shown(*m_area);
    shown.activate();
    buildTwoBoxes(shown);
    GrCuttingVisualModel* planes = shown.document->getCuttingModel();
    ASSERT_TRUE(planes);
    MbSectionPlane across;
    across.setPlacement(MbPlacement3D(MbCartPoint3D(0, 0, 15), MbVector3D(0, 0, -1)));
    MbSectionPlane along;
    along.setPlacement(MbPlacement3D(MbCartPoint3D(0, 10, 0), MbVector3D(0, -1, 0)));
    // The pointers returned by add, not the addresses of the local planes, are what the later
    // calls to setInteractiveMode and modify take.
    const MbSectionPlane* first = planes->add(&across);
    ASSERT_TRUE(first);
    const MbSectionPlane* framed = planes->add(&along);
    ASSERT_TRUE(framed);
    ASSERT_TRUE(first->isClosed() && framed->isClosed()) << "planes cap their cuts unless told not to";
    // Set before the first picture and left alone, so whatever it draws is the same in both
    // pictures and drops out of the comparison.
    planes->setInteractiveMode(framed, true);
    planes->setEnabled(true);
    // Fitted once for both pictures. Another fit in between could move the model and make pixels
    // differ for reasons other than the caps.
    shown.scene->zoomFit(MbCube(), false);
    const auto draw = [&] {
        // Three forced redraws, each followed by 50 ms of event processing, let pending updates
        // settle before the grab. RGB32 drops alpha, so only visible colour is compared later.
        for (int frame = 0; frame < 3; ++frame) {
            shown.scene->UpdateWindow(true);
            QTest::qWait(50);
        }
        return m_area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage picture = draw();
    ASSERT_FALSE(picture.isNull());

    // The panel lists the model with its assembly, at the top left of the view.
    TreeModelView* tree = shown.tree();
    ASSERT_TRUE(tree);
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QStringList rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        rows << (*it)->text(0);
    EXPECT_GE(rows.size(), 2) << rows.join(QLatin1Char(',')).toStdString();
    const QRect panel = shown.tree()->window()->geometry();
    EXPECT_GT(panel.height(), 40) << "the panel is as tall as its rows";

    // The same planes without caps: the caps are what changes, inside the model and away from
    // the panel.
    for (const MbSectionPlane* plane : {first, framed}) {
        // The model hands out const planes, so a changed copy is passed back together with the
        // plane it replaces.
        MbSectionPlane open(*plane);
        open.setClosed(false);
        planes->modify(plane, open);
    }
    const QImage uncapped = draw();
    // Must hold before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(uncapped.size(), picture.size());
    int changed = 0;
    int changedInPanel = 0;
    // The panel's rectangle is relative to the view, the picture covers the whole MDI area. With
    // the view at (4, 30), a panel at (0, 0) starts at (4, 30) in the picture.
    const QPoint panelOffset = shown.view->mapTo(m_area.get(), QPoint(0, 0));
    const QRect panelInArea = panel.translated(panelOffset);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == uncapped.pixel(x, y))
                continue;
            ++changed;
            if (panelInArea.contains(x, y))
                ++changedInPanel;
        }
    }
    EXPECT_GT(changed, 500) << "the caps cover the cut faces";
    // A single differing pixel fails here: the caps must neither show through the panel nor be
    // drawn over it.
    EXPECT_EQ(changedInPanel, 0);

    // Reached even when the counts above fail, since those are EXPECTs, so the pictures can help
    // to find the cause. The directory must exist; save does not create it.
    if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
        const QString path = QStringLiteral("%1/tree-panel-capped-planes.png").arg(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(picture.save(path));
        EXPECT_TRUE(uncapped.save(QStringLiteral("%1/tree-panel-open-planes.png").arg(QString::fromLocal8Bit(dir))));
    }
}

} // namespace
