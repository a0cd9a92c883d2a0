// The model-tree panel in a document view's scene under X: its size and fitting, the grip, the
// colours, the pointer flag, and the rows a built model brings.
#include "gl_fixture.h"
#include "tree_fixture.h"

#include "services/gr_actionfactory.h"
#include "services/gr_globalflags.h"
#include "services/gr_options.h"
#include "treepanel/gr_treebutton.h"
#include "treepanel/gr_treemodelview.h"
#include "treepanel/gr_treeviewpanel.h"
#include "viewactions/gr_actionenabler.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "occ/solid_impl.h"
#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "zyn_testkit.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsSceneWheelEvent>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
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
    // Just two solids are made, and all six instances below are built on them. Each assembly holds
    // box, cylinder, box, because odd i picks the cylinder, at x = 0, 40 and 80. The second
    // assembly repeats the row at y = 60.
    auto* box = zyn::detail::MakeSolid(zyn::testkit::MakeBox());
    auto* cylinder = zyn::detail::MakeSolid(zyn::testkit::MakeCylinder());
    auto* model = new MbModel();
    for (int a = 0; a < 2; ++a) {
        auto* assembly = new MbAssembly();
        for (int i = 0; i < 3; ++i) {
            MbSolid* solid = i % 2 ? cylinder : box;
            assembly->AddItem(*new MbInstance(
                *solid, MbPlacement3D(MbCartPoint3D(40.0 * i, 60.0 * a, 0.0), MbVector3D(0, 0, 1))));
        }
        // The two assemblies get the different names 10 and 11.
        model->AddItem(*assembly, SimpleName(10 + a));
    }
    // The caller receives a bare pointer and has to take it over; load() does so by putting it
    // into an SPtr.
    return model;
}

// Each test gets its own area, view, document, scene and panel. The working-tree flag and the
// options are shared by the whole process, so SetUp resets the flag and a test that changes
// options has to put them back.
class PanelGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here or in open() skips the test body, but TearDown still runs. That
        // is why closeDocument() accepts a view that was not created.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        // A queued connection, such as the one in load(), can only carry argument types known to
        // Qt's meta-type system.
        qRegisterMetaType<GrObject*>("GrObject*");
        GrGlobalFlags::SetWorkingTreeModel(false);
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(800, 600);
        m_area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));
        open();
    }
    void TearDown() override
    {
        // The document goes while the window around it still exists. The wait after the area is
        // gone lets pending events and deferred deletions run before the next test starts.
        closeDocument();
        m_area.reset();
        QTest::qWait(20);
    }

    // A document view as the main window shows one, with its panel.
    void open()
    {
        m_view = new GrGraphicsView();
        m_view->resize(640, 480);
        // The area takes ownership of the view through its sub-window, so the fixture does not
        // delete the view itself.
        m_sub = m_area->addSubWindow(m_view);
        m_view->init();
        m_document = new GrDocument(m_view);
        m_scene = new GrGraphicsScene({}, m_view, false);
        m_view->setDocument(m_document);
        m_view->setScene(m_scene);
        m_document->init();
        m_view->createActionDefault(true);
        // The view has to be maximized and exposed before the panel is made, because the tests
        // compare the panel with the scene rectangle and send events through the shown viewport.
        m_sub->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
        m_panel = TreeViewPanel::createInScene(m_scene, m_view->editorDocument());
        ASSERT_NE(m_panel, nullptr);
        m_tree = m_panel->treeModelView();
        QTest::qWait(20);
    }

    // The view is closed and its scene goes first: a tool stopped while the scene goes reads
    // the view, which must still be whole then.
    void closeDocument()
    {
        // A test may close the document itself and TearDown then calls this again. Either the
        // view's QPointer is null by then and the call returns, or the scene's QPointer is null
        // and deleting it does nothing.
        if (!m_view)
            return;
        m_view->close();
        m_view->setScene(nullptr);
        delete m_scene;
    }

    // Takes over the model and turns it into tree rows. On return the queued rows have been
    // delivered, so a test can look at the tree at once.
    void load(MbModel* model)
    {
        GrObjectBuilder builder(m_document);
        // Rows arrive queued, as they do from the loader's thread.
        QObject::connect(&builder, &GrObjectBuilder::signalAppendObject, m_tree, &TreeModelView::slotAppendItem,
                         Qt::QueuedConnection);
        // The SPtr holds the model for the length of this call. The wait at the end lies inside
        // that span, so rows are added while the builder and the model still exist.
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(model)};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
        QTest::qWait(50);
    }

    // Turns a point in one of the panel's widgets into a viewport point. Panel coordinates are
    // used directly as scene coordinates, which holds only while the proxy sits at the scene
    // origin without a transform.
    QPoint viewPoint(QWidget* widget, QPoint local) const
    {
        return m_view->mapFromScene(QPointF(widget->mapTo(m_panel, local)));
    }

    // Sends the move straight to the viewport, so that it is handled before the call returns. In
    // Qt a move has no button of its own; the buttons held down go into the separate buttons
    // argument.
    void sendMove(QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, at, m_view->viewport()->mapToGlobal(at), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
    }

    // Drags the grip by dx viewport pixels in two steps: 30 gives moves to +15 and +30 and a
    // release at +30. Each position is counted from the press point, so the grip's own movement
    // during the drag does not add up.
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
    // Guarded pointers, because closing the view or deleting the scene can end these objects
    // before the fixture goes.
    QPointer<GrGraphicsView> m_view;
    QMdiSubWindow* m_sub = nullptr;
    GrDocument* m_document = nullptr;
    QPointer<GrGraphicsScene> m_scene;
    // The panel and its tree live in a proxy of the scene, so both pointers are dead after
    // closeDocument().
    TreeViewPanel* m_panel = nullptr;
    TreeModelView* m_tree = nullptr;
};

TEST_F(PanelGLTest, NewPanelIsAsWideAsSetAndAsTallAsItsRows)
{
    load(SampleModel());
    ASSERT_GT(m_tree->topLevelItemCount(), 0);
    const QGraphicsProxyWidget* proxy = m_panel->proxyWidget();
    EXPECT_EQ(proxy->scene(), m_scene);
    // Items have a z value of 0 unless told otherwise, so 0.1 puts the panel above those.
    EXPECT_DOUBLE_EQ(proxy->zValue(), 0.1);
    EXPECT_EQ(proxy->pos(), QPointF(0, 0));
    EXPECT_EQ(m_panel->width(), 250);
    EXPECT_EQ(m_panel->titleBar()->label()->text(), QStringLiteral("Feature manager"));
    EXPECT_EQ(m_panel->titleBar()->closeButton()->primitiveElement(), QStyle::PE_IndicatorTabClose);

    // Every row shows, with no room to spare and no scroll bar.
    EXPECT_LT(m_panel->height(), m_scene->sceneRect().height());
    // Follows the last child of each expanded row down to the lowest row on show. A collapsed row
    // ends the walk, since its children have no visible rectangle.
    QTreeWidgetItem* last = m_tree->topLevelItem(0);
    while (last->childCount() && last->isExpanded())
        last = last->child(last->childCount() - 1);
    const QRect lastRect = m_tree->visualItemRect(last);
    EXPECT_LE(lastRect.bottom(), m_tree->viewport()->height());
    // The free space below the last row is less than one more row. With rows 20 high and a last
    // bottom at 95, a viewport of 100 passes both checks, while one of 120 fails this one.
    EXPECT_GT(lastRect.bottom() + lastRect.height(), m_tree->viewport()->height());

    // Pictures for a person to look at, taken only when the variable names a file. The block
    // changes the tree, so it comes after the checks.
    if (!qEnvironmentVariableIsEmpty("ZV_TREE_SCREENSHOT")) {
        // The spy is set up before the rebuild starts, so that an early finish is not missed.
        QSignalSpy finished(m_scene, &GrGraphicsScene::finishBuild);
        m_scene->slotStartRebuildAllReps(m_document->graphicsModel());
        ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
        m_tree->topLevelItem(0)->child(0)->setExpanded(true);
        m_tree->topLevelItem(0)->child(0)->child(1)->setCheckState(0, Qt::Unchecked);
        QTest::qWait(300);
        const QString path = qEnvironmentVariable("ZV_TREE_SCREENSHOT");
        const QPixmap shot = m_area->screen()->grabWindow(m_area->winId());
        shot.save(path);
        // The panel's corner, enlarged, to look at the title bar, grip and boxes.
        const QPoint corner = m_view->viewport()->mapTo(m_area.get(), m_view->mapFromScene(QPointF(0, 0)));
        // The cut is the panel's width plus 10 by 120 pixels, enlarged three times: a panel of 250
        // gives 780 by 360. The fast transformation keeps pixel edges hard instead of smoothing
        // them.
        shot.copy(QRect(corner, QSize(m_panel->width() + 10, 120)))
            .scaled(3 * (m_panel->width() + 10), 360, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_zoom.png")));
    }
}

TEST_F(PanelGLTest, TallTreeFillsTheSceneWithItsScrollBarInTheStrip)
{
    tree_test::FakeEditor editor;
    tree_test::ObjectTree objects(*m_tree, editor);
    objects.add("top", {}, GrModelType);
    // With its parent this makes 81 rows, more than the scene has room for.
    for (int i = 0; i < 80; ++i)
        objects.add("solid" + std::to_string(i), "top", GrSolidType);
    QTest::qWait(50);
    // The scroll bar moves over once it has shown.
    m_tree->collapseItem(objects.row("top"));
    m_tree->expandItem(objects.row("top"));
    QTest::qWait(50);

    // The panel stops growing at the scene's height, and the tree scrolls from there on.
    EXPECT_EQ(m_panel->height(), static_cast<int>(m_scene->sceneRect().height()));
    QScrollBar* bar = m_panel->stripScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar has been moved out of the tree into the strip, which lies to the left of the rows.
    EXPECT_EQ(bar->parentWidget(), m_panel->scrollStrip());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_LT(m_panel->scrollStrip()->x(), m_tree->x());
    if (!qEnvironmentVariableIsEmpty("ZV_TREE_SCREENSHOT")) {
        m_tree->verticalScrollBar()->setValue(20);
        QTest::qWait(100);
        // The suffix keeps this picture from overwriting the one the first test saves under the
        // same variable.
        m_area->screen()->grabWindow(m_area->winId()).save(
            qEnvironmentVariable("ZV_TREE_SCREENSHOT").replace(QStringLiteral(".png"), QStringLiteral("_tall.png")));
    }

    // One row is left after the collapse, so the bar has to hide and the panel has to shrink
    // again.
    m_tree->collapseItem(objects.row("top"));
    QTest::qWait(30);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_LT(m_panel->height(), m_scene->sceneRect().height());
}

TEST_F(PanelGLTest, GripWidensAndNarrowsAtTheSceneOrigin)
{
    // A new panel is 250 wide, so 30 more gives 280.
    drag(30);
    EXPECT_EQ(m_panel->width(), 280);
    EXPECT_EQ(m_panel->proxyWidget()->pos(), QPointF(0, 0));
    EXPECT_FALSE(m_panel->titleBar()->handle()->isDragging());

    // Far past the left edge the panel keeps its minimum width.
    drag(-1000);
    // Taken literally the drag would end at 280 - 1000 = -720. The exact minimum depends on style
    // and font, so the checks give bounds instead of a number.
    EXPECT_GE(m_panel->width(), m_panel->minimumSizeHint().width());
    EXPECT_GT(m_panel->width(), 0);
    EXPECT_LT(m_panel->width(), 280);
    EXPECT_EQ(m_panel->proxyWidget()->pos(), QPointF(0, 0));
}

TEST_F(PanelGLTest, CloseButtonTriggersTheCloseAction)
{
    QAction toggle(QStringLiteral("Show/Hide Feature Manager"), nullptr);
    toggle.setCheckable(true);
    toggle.setChecked(true);
    // Listens to triggered, which a plain setChecked() does not emit. The proxy therefore hides
    // only if the button really triggers the action.
    QObject::connect(&toggle, &QAction::triggered, m_panel->proxyWidget(),
                     [this](bool checked) { m_panel->proxyWidget()->setVisible(checked); });
    m_panel->setCloseAction(&toggle);
    GrCloseButton* button = m_panel->titleBar()->closeButton();
    EXPECT_EQ(button->sizeHint(), QSize(button->style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth),
                                        button->style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight)));

    // The click goes in at the viewport and reaches the button through scene and proxy, as a
    // user's click does.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(button, button->rect().center()));
    QTest::qWait(20);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_FALSE(m_panel->proxyWidget()->isVisible());
}

TEST_F(PanelGLTest, SceneShorterThanTheTitleBarStillFits)
{
    load(SampleModel());
    m_scene->setSceneRect(QRectF(0, 0, 640, 8));
    QTest::qWait(30);
    // The panel may stay taller than the scene only as far as its own minimum asks. With a minimum
    // of 30 the limit is 30, with one of 5 it is 8.
    EXPECT_LE(m_panel->height(), std::max(8, m_panel->minimumSizeHint().height()));
    EXPECT_EQ(m_panel->width(), 250);

    // Squeezing must leave no trace: with room again the panel returns to the height of its rows,
    // which is below 480.
    m_scene->setSceneRect(QRectF(0, 0, 640, 480));
    QTest::qWait(30);
    EXPECT_GT(m_panel->height(), m_panel->titleBar()->height());
    EXPECT_LT(m_panel->height(), 480);
}

TEST_F(PanelGLTest, ColoursFollowTheBackgroundOptions)
{
    auto* environment =
        dynamic_cast<EnvironmentOption*>(ContainerOptions::instanceOpt()->option(EnvironmentOption::nameOption()));
    ASSERT_NE(environment, nullptr);
    // The options belong to the whole process, so the old colours are kept and restored at the
    // end. The checks in between are EXPECTs, which let the test run on to that point.
    const QColor top = environment->topGradientColor();
    const QColor bottom = environment->buttomGradientColor();
    environment->setTopGradientColor(QColor(59, 197, 255));
    environment->setButtomGradientColor(QColor(255, 255, 255));

    OptionChangedEvent changed(EnvironmentOption::nameOption());
    QCoreApplication::sendEvent(m_tree, &changed); // as the scene forwards it
    // The panel takes the mean of both gradient colours, channel by channel: (59 + 255) / 2 = 157,
    // (197 + 255) / 2 = 226 and (255 + 255) / 2 = 255.
    const QColor mean(157, 226, 255);
    EXPECT_EQ(m_panel->titleBar()->color(), mean);
    EXPECT_EQ(m_panel->titleBar()->handle()->color(), mean);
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
    // No mouse event comes with the hiding, so the flag has to be cleared by the hiding itself.
    m_panel->proxyWidget()->setVisible(false);
    EXPECT_FALSE(GrGlobalFlags::IsWorkingTreeModel());
    m_panel->proxyWidget()->setVisible(true);

    // The document closed from the keyboard while the pointer is over its panel.
    moveIn();
    ASSERT_TRUE(GrGlobalFlags::IsWorkingTreeModel());
    closeDocument();
    EXPECT_FALSE(GrGlobalFlags::IsWorkingTreeModel());
}

TEST_F(PanelGLTest, WheelOverTheSceneWaitsWhileThePointerIsOverThePanel)
{
    const QPoint inside = viewPoint(m_tree, QPoint(20, 5));
    const QPoint outside = m_view->mapFromScene(QPointF(500, 300));
    LYR::Camera& camera = *m_scene->GetViewPort()->GetCamera();
    // What reaches the scene past its items, as a wheel the tree does not take.
    auto wheel = [&] {
        // The event is sent to the scene directly with a position beside the panel, so the flag
        // alone, not the place of the wheel, can hold the zoom back.
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setScenePos(QPointF(500, 300));
        event.setDelta(120);
        event.setOrientation(Qt::Vertical);
        event.setAccepted(false);
        QCoreApplication::sendEvent(m_scene, &event);
    };

    sendMove(outside, Qt::NoButton);
    sendMove(inside, Qt::NoButton);
    sendMove(inside + QPoint(2, 0), Qt::NoButton);
    ASSERT_TRUE(GrGlobalFlags::IsWorkingTreeModel());
    const double before = camera.DistanceCameraToTarget();
    wheel();
    EXPECT_DOUBLE_EQ(camera.DistanceCameraToTarget(), before);

    sendMove(outside, Qt::NoButton);
    ASSERT_FALSE(GrGlobalFlags::IsWorkingTreeModel());
    wheel();
    // The same wheel now brings the camera nearer, which shows that the first one was held back
    // and not merely without effect.
    EXPECT_LT(camera.DistanceCameraToTarget(), before);
    // The wheel switches a level-of-detail mode on for a while; the test waits for its end before
    // the scene is torn down.
    QTRY_VERIFY(!m_scene->isWheelLevelOfDetailActive());
}

TEST_F(PanelGLTest, RowsOfALoadedThousandObjectAssemblyArriveFromTheLoaderThread)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("thousand.zyn"));
    {
        // The model lives in this block only, so the rows checked later come from the file that
        // was read.
        SPtr<MbModel> model(new MbModel());
        auto* box = zyn::detail::MakeSolid(zyn::testkit::MakeBox());
        auto* assembly = new MbAssembly();
        // Forty columns by 25 rows: i = 999 lands in column 39 and row 24, at x = 585 and y = 840.
        for (int i = 0; i < 1000; ++i)
            assembly->AddItem(*new MbInstance(*box, MbPlacement3D(MbCartPoint3D(15.0 * (i % 40), 35.0 * (i / 40), 0.0),
                                                                   MbVector3D(0, 0, 1))));
        model->AddItem(*assembly);
        ASSERT_EQ(zyn::ExportIntoFile(*model, file.toStdWString()), cnv_Success);
    }
    // The default connection type decides at each emit: a signal from the loader's thread is
    // queued to the tree's thread, so widgets are touched only there.
    QObject::connect(m_document, &GrDocument::signalAppendObject, m_tree, &TreeModelView::slotAppendItem);
    ASSERT_TRUE(m_document->readFile({file}));
    BaseGraphicsReaderWriter* loader = m_document->GetLoaderOrWriterDocument();
    ASSERT_NE(loader, nullptr);
    // readFile() has only prepared the loader, which leaves time to attach the spy before the
    // thread starts.
    QSignalSpy loaded(m_document, &GrDocument::loadedModel);
    loader->start(QThread::LowPriority);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return loaded.count() > 0; }, 60000));
    // The model can be reported as loaded while rows still wait in the event queue.
    QTest::qWait(50);

    ASSERT_EQ(m_tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->childCount(), 1000);
    m_tree->expandItem(root->child(0));
    QTest::qWait(30);
    EXPECT_EQ(m_panel->height(), static_cast<int>(m_scene->sceneRect().height()));
}

TEST_F(PanelGLTest, ContextMenuShowsWhatTheEnablerKnows)
{
    ActionEnabler* enabler = m_scene->actionEnabler();
    ASSERT_NE(enabler, nullptr);
    // Drops the actions the scene already registered, so that the menu can hold just the one entry
    // added below.
    enabler->clearActions();
    UIAction remove(QIcon(), QStringLiteral("Delete Selected Features"), static_cast<LYR::ActionType>(0xF000001Fu),
                    nullptr);
    enabler->addAction(&remove);

    QStringList entries;
    // The timer has to be armed before the request. The open menu keeps sendEvent() from
    // returning, and the timer fires inside the menu's own event loop, reads the entries and
    // closes it.
    QTimer::singleShot(100, [&entries] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
            menu->close();
        }
    });
    const QPoint at(30, 40);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, m_view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(m_panel, &request);
    EXPECT_EQ(entries, QStringList{QStringLiteral("Delete Selected Features")});

    // An enabler that knows nothing gives no menu at all.
    enabler->clearActions();
    bool popup = false;
    QTimer::singleShot(100, [&popup] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            popup = true;
            menu->close();
        }
    });
    QApplication::sendEvent(m_panel, &request);
    // Without a menu sendEvent() returns at once, so the test waits past the 100 ms of the timer,
    // which writes to a local variable.
    QTest::qWait(150);
    EXPECT_FALSE(popup);
}

} // namespace
