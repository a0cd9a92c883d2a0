// The model-tree panel of a main-window view: made once at the first activation, shown and hidden
// with one leave event per real change, selections passed between tree and editor; and a picture
// of a view with its panel and two capped section planes, for a person to look at.

#include "view_fixture.h"

#include "shell/gr_treemodelview.h"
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

#include <QGraphicsProxyWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidgetItemIterator>

#include <memory>
#include <set>

namespace {

// Counts the leave events a widget gets.
class LeaveCounter : public QObject
{
public:
    int leaves = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Leave)
            ++leaves;
        return false;
    }
};

struct PanelShown : core_gltest::ViewInSubWindow<> {
    explicit PanelShown(QMdiArea& area)
        : ViewInSubWindow(area, {640, 480}, [](QObject* parent) { return new GrGraphicsScene({}, parent, true); })
    {
        QObject::connect(document, &GrDocument::signalAppendObject, scene, &GrGraphicsScene::slotAppendItem);
        sub->showMaximized();
    }

    void activate()
    {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(scene, &activation);
    }
    int proxies() const
    {
        int count = 0;
        for (QGraphicsItem* item : scene->items())
            if (dynamic_cast<QGraphicsProxyWidget*>(item) && !item->parentItem())
                ++count;
        return count;
    }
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

// Two instances of one box, 40 apart along x, built into the view; with `rows`, the tree hears of
// each object as a read's loader tells it.
void buildTwoBoxes(PanelShown& shown, bool rows = false)
{
    GrObjectBuilder builder(shown.document);
    if (rows)
        QObject::connect(&builder, &GrObjectBuilder::signalAppendObject, shown.document,
                         &GrDocument::signalAppendObject);
    std::vector<SPtr<MbModel>> models{SPtr<MbModel>(core_gltest::TwoInstancesModel(40.0))};
    builder.calcCountObjects(models);
    ASSERT_TRUE(builder.buildGrModel(models));
    ASSERT_TRUE(QMetaObject::invokeMethod(shown.document, "finishReadFile", Q_ARG(bool, true)));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !shown.scene->isBuilding(); }, 30000));
}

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
    QEvent deactivation(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(shown.scene, &deactivation);
    shown.activate();
    EXPECT_EQ(shown.proxies(), 1);
    ASSERT_TRUE(shown.tree());
    EXPECT_TRUE(shown.scene->isModelTreeVisible());

    QWidget* panel = shown.tree()->window();
    LeaveCounter counter;
    panel->installEventFilter(&counter);
    shown.scene->setModelTreeVisible(false);
    EXPECT_FALSE(shown.scene->isModelTreeVisible());
    EXPECT_EQ(counter.leaves, 1);
    shown.scene->setModelTreeVisible(false);
    EXPECT_EQ(counter.leaves, 1) << "hiding a hidden panel sends nothing";
    shown.scene->setModelTreeVisible(true);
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
    const SelectKey a(segments[0]), b(segments[1]), c(segments[2]);
    selection->select(std::set<SelectKey>{a}, false);

    std::vector<bool> treeSilent;
    QObject::connect(selection, &SelectManager::signalSelectionChanged, tree,
                     [&](bool) { treeSilent.push_back(tree->signalsBlocked()); });
    emit tree->signalTreeSelectionChangedRep({b}, true);
    auto selectedKeys = [selection] {
        std::set<unsigned long long> keys;
        for (const SelectKey& key : selection->selectionList())
            keys.insert(key.essenceKey().GetKey());
        return keys;
    };
    EXPECT_EQ(selectedKeys(), (std::set<unsigned long long>{b.essenceKey().GetKey()})) << "cleared first";
    emit tree->signalTreeSelectionChangedRep({c}, false);
    EXPECT_EQ(selectedKeys(), (std::set<unsigned long long>{b.essenceKey().GetKey(), c.essenceKey().GetKey()})) << "added to";
    ASSERT_FALSE(treeSilent.empty());
    for (bool silent : treeSilent)
        EXPECT_TRUE(silent);
    EXPECT_FALSE(tree->signalsBlocked());

    // Two segments selected in the scene: going to the tree changes nothing there.
    tree->clearSelection();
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
    buildTwoBoxes(shown, true);
    TreeModelView* tree = shown.tree();
    ASSERT_TRUE(tree);
    GrObject* assembly = shown.document->graphicsModel()->firstChild();
    ASSERT_TRUE(assembly);
    GrObject* first = assembly->firstChild();
    ASSERT_TRUE(first);
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !row; ++it)
        if (auto* objectRow = dynamic_cast<GrTreeObjectItem*>(*it); objectRow && objectRow->object() == first)
            row = objectRow;
    ASSERT_TRUE(row);
    tree->clearSelection();
    row->setSelected(true);
    ASSERT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_TRUE(tree->isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr));
    EXPECT_FALSE(tree->isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr));

    shown.scene->editor()->setVisible({first}, false);
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(tree->isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr)) << "Show is offered";
    EXPECT_FALSE(tree->isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr));

    shown.scene->editor()->setVisible({first}, true);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_FALSE(tree->isEnablerTreeAction(TreeModelView::ShowSelectedCode, nullptr));
    EXPECT_TRUE(tree->isEnablerTreeAction(TreeModelView::HideSelectedCode, nullptr));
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
    ASSERT_TRUE(planes->add(&across));
    const MbSectionPlane* framed = planes->add(&along);
    ASSERT_TRUE(framed);
    planes->setInteractiveMode(framed, true);
    planes->setEnabled(true);
    shown.scene->zoomFit(MbCube(), false);
    for (int frame = 0; frame < 3; ++frame) {
        shown.scene->UpdateWindow(true);
        QTest::qWait(50);
    }
    const QImage picture = m_area->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../core_tree_panel_planes.png");
    EXPECT_TRUE(picture.save(path));
    std::printf("tree panel and section planes: %s\n", qPrintable(path));
}

} // namespace
