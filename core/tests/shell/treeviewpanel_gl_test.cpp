// The model-tree panel in a document view's scene under X: its size and fitting, the grip, the
// colours, the pointer flag, and the rows a built model brings.
#include "gl_fixture.h"
#include "tree_fixture.h"

#include "shell/gr_globalflags.h"
#include "shell/gr_options.h"
#include "shell/gr_treebutton.h"
#include "shell/gr_treemodelview.h"
#include "shell/gr_treeviewpanel.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

#include "occ/solid_impl.h"
#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "zyn_testkit.h"

#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Two assemblies of boxes and cylinders side by side.
MbModel* SampleModel()
{
    // The two solids are shared: the six instances below refer to them and differ only in their
    // placement.
    auto* box = zyn::detail::MakeSolid(zyn::testkit::MakeBox());
    auto* cylinder = zyn::detail::MakeSolid(zyn::testkit::MakeCylinder());
    auto* model = new MbModel();
    for (int a = 0; a < 2; ++a) {
        auto* assembly = new MbAssembly();
        // i = 0, 1, 2 gives box, cylinder, box at x = 0, 40 and 80; the second assembly repeats
        // the row at y = 60.
        for (int i = 0; i < 3; ++i) {
            MbSolid* solid = i % 2 ? cylinder : box;
            assembly->AddItem(*new MbInstance(
                *solid, MbPlacement3D(MbCartPoint3D(40.0 * i, 60.0 * a, 0.0), MbVector3D(0, 0, 1))));
        }
        model->AddItem(*assembly, SimpleName(10 + a));
    }
    return model;
}

// Gives each case a fresh document view with its panel inside an MDI area. The area owns the
// sub-window, which owns the view; the raw pointers only refer to objects that go down with them.
class PanelGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset and an empty DISPLAY both stop here, before a window is made.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        // Queued connections look argument types up by name. Without this the rows sent in load()
        // would never reach the tree.
        qRegisterMetaType<GrObject*>("GrObject*");
        // The flag belongs to the process, so a case that ended with the pointer over its panel
        // could leave it set.
        GrGlobalFlags::SetWorkingTreeModel(false);
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(800, 600);
        m_area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));
        open();
    }
    void TearDown() override
    {
        m_area.reset();
        // Lets deletions that were posted for later run before the next case builds its windows.
        QTest::qWait(20);
    }

    // A document view as the main window shows one, with its panel.
    void open()
    {
        m_view = new GrGraphicsView();
        m_view->resize(640, 480);
        m_sub = m_area->addSubWindow(m_view);
        m_view->init();
        m_document = new GrDocument(m_view);
        m_scene = new GrGraphicsScene({}, m_view, false);
        m_view->setDocument(m_document);
        m_view->setScene(m_scene);
        m_document->init();
        m_view->createActionDefault(true);
        m_sub->showMaximized();
        // The view has to be on screen at its maximized size before the panel is made, as the
        // cases compare the panel with the scene's size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
        m_panel = TreeViewPanel::createInScene(m_scene, m_view->editorDocument());
        ASSERT_NE(m_panel, nullptr);
        m_tree = m_panel->treeModelView();
        QTest::qWait(20);
    }

    // Builds the model into the document and brings its rows into the tree. The shared pointer
    // takes the model over, so callers pass a new one and do not delete it.
    void load(MbModel* model)
    {
        GrObjectBuilder builder(m_document);
        // Rows arrive queued, as they do from the loader's thread.
        QObject::connect(&builder, &GrObjectBuilder::signalAppendObject, m_tree, &TreeModelView::slotAppendItem,
                         Qt::QueuedConnection);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(model)};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
        // The queued rows are delivered only when the event loop turns; without the wait the tree
        // would still be empty on return.
        QTest::qWait(50);
    }

    // Goes from the widget to the panel, then through the scene to the viewport. Panel coordinates
    // can stand for scene coordinates only because the panel's proxy sits at the scene origin.
    QPoint viewPoint(QWidget* widget, QPoint local) const
    {
        return m_view->mapFromScene(QPointF(widget->mapTo(m_panel, local)));
    }

    // Built by hand so that the move carries the held buttons a drag needs. sendEvent delivers it
    // before returning, so the effect can be checked at once.
    void sendMove(QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, at, m_view->viewport()->mapToGlobal(at), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
    }

    // Moves the grip by dx in two steps: drag(30) passes through +15 and ends at +30. The start
    // point is taken once, before the press, because the grip moves along with the panel's edge.
    void drag(int dx)
    {
        TitleHandle* handle = m_panel->titleBar()->handle();
        const QPoint from = viewPoint(handle, handle->rect().center());
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        sendMove(from + QPoint(dx / 2, 0), Qt::LeftButton);
        sendMove(from + QPoint(dx, 0), Qt::LeftButton);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
        QTest::qWait(30);
    }

    std::unique_ptr<QMdiArea> m_area;
    GrGraphicsView* m_view = nullptr;
    QMdiSubWindow* m_sub = nullptr;
    GrDocument* m_document = nullptr;
    GrGraphicsScene* m_scene = nullptr;
    TreeViewPanel* m_panel = nullptr;
    TreeModelView* m_tree = nullptr;
};

TEST_F(PanelGLTest, NewPanelIsAsWideAsSetAndAsTallAsItsRows)
{
    load(SampleModel());
    ASSERT_GT(m_tree->topLevelItemCount(), 0);
    const QGraphicsProxyWidget* proxy = m_panel->proxyWidget();
    EXPECT_EQ(proxy->scene(), m_scene);
    EXPECT_DOUBLE_EQ(proxy->zValue(), 0.1);
    EXPECT_EQ(proxy->pos(), QPointF(0, 0));
    EXPECT_EQ(m_panel->width(), 250);
    EXPECT_EQ(m_panel->titleBar()->label()->text(), QStringLiteral("Feature manager"));
    EXPECT_EQ(m_panel->titleBar()->closeButton()->primitiveElement(), QStyle::PE_IndicatorTabClose);

    // Every row shows, with no room to spare and no scroll bar.
    EXPECT_LT(m_panel->height(), m_scene->sceneRect().height());
    // Finds the lowest row on show by taking the last child for as long as the item has children
    // and is expanded.
    QTreeWidgetItem* last = m_tree->topLevelItem(0);
    while (last->childCount() && last->isExpanded())
        last = last->child(last->childCount() - 1);
    const QRect lastRect = m_tree->visualItemRect(last);
    // The last row fits, and one more row would not. With a row 20 high whose bottom is at 199,
    // the viewport height has to be from 199 to 218.
    EXPECT_LE(lastRect.bottom(), m_tree->viewport()->height());
    EXPECT_GT(lastRect.bottom() + lastRect.height(), m_tree->viewport()->height());

    // Optional picture for a person to look at: the variable holds the path to save to. The checks
    // above do not depend on it.
    if (!qEnvironmentVariableIsEmpty("ZV_TREE_SCREENSHOT")) {
        // Listens before the rebuild starts, so a signal sent early is not missed.
        QSignalSpy finished(m_scene, &GrGraphicsScene::finishBuild);
        m_scene->slotStartRebuildAllReps(m_document->graphicsModel());
        ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
        m_tree->topLevelItem(0)->child(0)->setExpanded(true);
        m_tree->topLevelItem(0)->child(0)->child(1)->setCheckState(0, Qt::Unchecked);
        QTest::qWait(300);
        m_area->screen()->grabWindow(m_area->winId()).save(qEnvironmentVariable("ZV_TREE_SCREENSHOT"));
    }
}

TEST_F(PanelGLTest, TallTreeFillsTheSceneWithItsScrollBarInTheStrip)
{
    tree_test::FakeEditor editor;
    tree_test::ObjectTree objects(*m_tree, editor);
    objects.add("top", {}, GrModelType);
    // With the top row this makes 81 rows, more than the scene has height for.
    for (int i = 0; i < 80; ++i)
        objects.add("solid" + std::to_string(i), "top", GrSolidType);
    QTest::qWait(50);
    // The scroll bar moves over once it has shown.
    m_tree->collapseItem(objects.row("top"));
    m_tree->expandItem(objects.row("top"));
    QTest::qWait(50);

    // The height follows the rows only up to the height of the scene; from there on the tree
    // scrolls.
    EXPECT_EQ(m_panel->height(), static_cast<int>(m_scene->sceneRect().height()));
    QScrollBar* bar = m_panel->stripScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar is no longer a child of the tree: it sits in a strip of the panel to the left of the
    // rows.
    EXPECT_EQ(bar->parentWidget(), m_panel->scrollStrip());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_LT(m_panel->scrollStrip()->x(), m_tree->x());

    // One row remains, so the bar has to hide and the panel has to shrink again.
    m_tree->collapseItem(objects.row("top"));
    QTest::qWait(30);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_LT(m_panel->height(), m_scene->sceneRect().height());
}

TEST_F(PanelGLTest, GripWidensAndNarrowsAtTheSceneOrigin)
{
    drag(30);
    // The starting width of 250 plus the 30 dragged.
    EXPECT_EQ(m_panel->width(), 280);
    EXPECT_EQ(m_panel->proxyWidget()->pos(), QPointF(0, 0));
    EXPECT_FALSE(m_panel->titleBar()->handle()->isDragging());

    // Far past the left edge the panel keeps its minimum width.
    drag(-1000);
    // Taken literally the drag would give 280 - 1000, a negative width, so the lower limit must
    // take over while the panel still ends up narrower than before.
    EXPECT_GE(m_panel->width(), m_panel->minimumSizeHint().width());
    EXPECT_GT(m_panel->width(), 0);
    EXPECT_LT(m_panel->width(), 280);
    EXPECT_EQ(m_panel->proxyWidget()->pos(), QPointF(0, 0));
}

TEST_F(PanelGLTest, ColoursFollowTheBackgroundOptions)
{
    auto* environment =
        dynamic_cast<EnvironmentOption*>(ContainerOptions::instanceOpt()->option(EnvironmentOption::nameOption()));
    ASSERT_NE(environment, nullptr);
    // The options object is shared by the process, so the colours are kept here and put back at
    // the end for the cases that follow.
    const QColor top = environment->topGradientColor();
    const QColor bottom = environment->buttomGradientColor();
    environment->setTopGradientColor(QColor(59, 197, 255));
    environment->setButtomGradientColor(QColor(255, 255, 255));

    OptionChangedEvent changed(EnvironmentOption::nameOption());
    QCoreApplication::sendEvent(m_tree, &changed); // as the scene forwards it
    // The middle of the two gradient colours, channel by channel: (59 + 255) / 2 = 157, (197 +
    // 255) / 2 = 226 and (255 + 255) / 2 = 255.
    const QColor mean(157, 226, 255);
    EXPECT_EQ(m_panel->titleBar()->color(), mean);
    EXPECT_EQ(m_panel->titleBar()->handle()->color(), mean);
    // The title text uses the same colour at half the brightness, which keeps it readable on its
    // own background.
    EXPECT_EQ(m_panel->titleBar()->label()->palette().color(QPalette::Inactive, QPalette::WindowText),
              mean.darker(200));

    environment->setTopGradientColor(top);
    environment->setButtomGradientColor(bottom);
}

TEST_F(PanelGLTest, PointerOverThePanelSetsTheFlagUntilItLeavesOrThePanelGoes)
{
    const QPoint inside = viewPoint(m_tree, QPoint(20, 5));
    // At x = 500 the point is well to the right of the 250 wide panel.
    const QPoint outside = m_view->mapFromScene(QPointF(500, 300));
    // The pointer enters with its first move inside and moves on.
    auto moveIn = [&] {
        // Starting outside makes each call a real entry, wherever the previous step left the
        // pointer.
        sendMove(outside, Qt::NoButton);
        sendMove(inside, Qt::NoButton);
        sendMove(inside + QPoint(2, 0), Qt::NoButton);
    };
    sendMove(outside, Qt::NoButton);
    moveIn();
    EXPECT_TRUE(GrGlobalFlags::IsWorkingTreeModel());
    sendMove(outside, Qt::NoButton);
    EXPECT_FALSE(GrGlobalFlags::IsWorkingTreeModel());

    // Hidden while the pointer is over it.
    moveIn();
    ASSERT_TRUE(GrGlobalFlags::IsWorkingTreeModel());
    // No mouse move tells the panel that the pointer has left, so hiding has to clear the flag by
    // itself.
    m_panel->proxyWidget()->setVisible(false);
    EXPECT_FALSE(GrGlobalFlags::IsWorkingTreeModel());
    m_panel->proxyWidget()->setVisible(true);

    // The document closed from the keyboard while the pointer is over its panel.
    moveIn();
    ASSERT_TRUE(GrGlobalFlags::IsWorkingTreeModel());
    // Takes the view and the panel down with it and removes the sub-window from the area, so
    // TearDown does not delete it again. The fixture's other pointers are dangling from here on
    // and must not be used.
    delete m_sub;
    EXPECT_FALSE(GrGlobalFlags::IsWorkingTreeModel());
}

} // namespace
