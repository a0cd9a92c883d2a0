// A document's graphic objects built into the scene of a graphics view, and the views that show
// them: shared representations under their instances' placements, one end of build per build, the
// kernel mode restored after overlapping builds, a factor change during a build applied after it,
// only the active sub-window painting, shaders loaded once a context is stored, the frame-rate text.

#include "view_fixture.h"

#include "viewdocument/gr_buildreps.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewdocument/gr_sagfactor.h"
#include "viewdocument/gr_solidobject.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"
#include "viewscene/gr_scenecontainers.h"
#include "services/gr_options.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_scenecontent.h"

#include "zyn/assembly.h"
#include "zyn/attribute_kinds.h"
#include "zyn/constants.h"
#include "zyn/model.h"
#include "zyn/solid.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <QCursor>
#include <QGLShaderProgram>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// An assembly of two instances of one box, 100 apart along x.
MbModel* TwoInstancesModel(MbSolid** shared = nullptr)
{
    // The tests below measure against this spacing of 100: one reads it back from the second
    // instance's matrix, another expects a bounding box wider than 100. Changing it means changing
    // those expectations too.
    return core_gltest::TwoInstancesModel(100.0, shared);
}

// Stands in for the real view so that a test can ask whether a view has drawn. It adds a counter
// and leaves the painting to the base class.
class CountingView : public GrGraphicsView
{
public:
    int m_paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Paint events that reach an inactive view are not counted, so a count of zero means that
        // no paint arrived while the view was active with OpenGL 2.1 at hand. The base handler
        // runs either way.
        if (isActiveView() && hasOpenGl21())
            ++m_paints;
        GrGraphicsView::paintEvent(event);
    }
};

// A view set up as the viewer sets one up, in a sub-window of an MDI area.
struct Shown : core_gltest::ViewInSubWindow<CountingView> {
    explicit Shown(QMdiArea& area)
        : ViewInSubWindow(area, {320, 240}, [](QObject* parent) { return new GrGraphicsScene({}, parent, false); })
    {
        // Showing does not turn the event loop, so a test that continues at once still holds a
        // view that has not painted. The never-painted test depends on this.
        sub->show();
    }
    // Takes the model over: the raw pointer goes into a counted pointer here, so the caller must
    // not delete it afterwards. Call it before starting a build, since it fills the document's
    // graphics model that the build then walks.
    void fill(MbModel* model)
    {
        GrObjectBuilder builder(document);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(model)};
        builder.calcCountObjects(models);
        // A fatal assertion leaves just this function. The calling test is marked as failed but
        // runs on with a document that may be empty.
        ASSERT_TRUE(builder.buildGrModel(models));
    }
};

class BuildGLTest : public core_gltest::MdiAreaTest
{
protected:
    BuildGLTest() : MdiAreaTest({700, 500}) {}
};

// Copies the list into a vector so that the tests can index the children and compare their count.
// The pointers still belong to the scene's tree and are good only while those segments stand.
std::vector<LYR::SceneSegment*> Children(const LYR::SceneSegment* segment)
{
    const std::list<LYR::SceneSegment*> list = segment->GetSegmets();
    return {list.begin(), list.end()};
}

} // namespace

// Walks the tree from the root through the assembly and the instances to the solids. Each instance
// has its own child segment, while the two children refer to one common segment that holds the
// meshes.
TEST_F(BuildGLTest, TwoInstancesOfOneSolidShareOneRepresentationUnderTheirPlacements)
{
    Shown shown(*m_area);
    MbSolid* solid = nullptr;
    shown.fill(TwoInstancesModel(&solid));
    // The spy is attached before the build starts because a build can end inside the starting
    // call, as the test of a document without a model shows. A later spy would miss that signal.
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
    // The loop turns a little longer after the first signal so that a second one, if sent, would
    // arrive before the count is compared with 1.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);

    LYR::SceneSegment* root = shown.scene->GetSceneContent()->GetRootSegment();
    EXPECT_EQ(root->GetObjectName(), LYR::String("MbModel"));
    const auto assemblies = Children(root);
    ASSERT_EQ(assemblies.size(), 1u);
    EXPECT_EQ(assemblies[0]->GetCustomKey(), LYR::NodeKey(7));
    const auto instances = Children(assemblies[0]);
    ASSERT_EQ(instances.size(), 2u);
    std::vector<LYR::SceneSegment*> solids;
    for (LYR::SceneSegment* instance : instances) {
        const auto below = Children(instance);
        ASSERT_EQ(below.size(), 1u);
        solids.push_back(below[0]);
        EXPECT_EQ(below[0]->GetCustomKey(), LYR::NodeKey(solid->GetItemName()));
    }
    // Checked first because two null references would also compare equal, and the sharing test
    // below would then pass without any shared representation.
    ASSERT_NE(solids[0]->GetSegmentRef(), nullptr);
    EXPECT_EQ(solids[0]->GetSegmentRef(), solids[1]->GetSegmentRef()) << "one tessellation for both";
    // The shift along x sits in element (3, 0) or (0, 3), depending on whether vectors are rows or
    // columns, and the other element is 0. The sum is 100 + 0 either way, so the check does not
    // depend on the convention.
    EXPECT_NEAR(instances[1]->GetRelativeMatrix().El(3, 0) + instances[1]->GetRelativeMatrix().El(0, 3), 100.0,
                1e-9)
        << "the second instance's placement";
}

// Adds one object to a scene that is already built, and checks that its segment hangs below the
// instance's segment and so inherits its placement, with the root's children unchanged.
TEST_F(BuildGLTest, AnObjectAddedUnderAnInstanceLandsUnderItsSegment)
{
    Shown shown(*m_area);
    shown.fill(TwoInstancesModel());
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));

    // The second instance's object, whose segment carries the placement 100 along x.
    GrModel* root = shown.document->graphicsModel();
    // The graph mirrors the model: the first child of the root is the assembly, whose last child
    // is the second of the two instances.
    auto* assembly = dynamic_cast<GrCompositeObject*>(root->firstChild());
    ASSERT_NE(assembly, nullptr);
    auto* instance = dynamic_cast<GrCompositeObject*>(assembly->lastChild());
    ASSERT_NE(instance, nullptr);
    const std::size_t before = Children(shown.scene->GetSceneContent()->GetRootSegment()).size();

    auto* added = new GrSolidObject(zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()), 99);
    // The object joins the graph before the scene hears of it, so that graph and scene agree on
    // its parent when its representation is built. From here on the test does not delete it.
    ASSERT_TRUE(instance->appendChild(added));
    shown.scene->addNode(IUnitAddition::AddRepresentation, added, instance);
    // Waits on the building state and not on the spy, whose count is already above zero from the
    // first build and would end the wait at once.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return !shown.scene->isBuilding(); }, 30000));

    LYR::SceneContent* content = shown.scene->GetSceneContent();
    ASSERT_TRUE(content->IsExistSegment(added->repId()));
    LYR::SceneSegment* segment = content->GetSegment(added->repId());
    EXPECT_EQ(segment->GetParentSegment(), content->GetSegment(instance->repId())) << "under its instance";
    EXPECT_EQ(Children(content->GetRootSegment()).size(), before) << "nothing new under the root";
    // Two children: the segment of the shared box that the first build put there, and that of the
    // added cylinder.
    EXPECT_EQ(Children(content->GetSegment(instance->repId())).size(), 2u);
}

// Needs no model and no build: the editor document and the idle action are there as soon as the
// view has been set up.
TEST_F(BuildGLTest, TheDefaultToolAndTheFacadeServeTheView)
{
    Shown shown(*m_area);
    ASSERT_NE(shown.view->editorDocument(), nullptr);
    EXPECT_EQ(shown.view->editorDocument()->view(), shown.view);
    EXPECT_EQ(shown.view->editorDocument()->getDocument(), shown.document);
    EXPECT_EQ(shown.view->editorDocument()->scene(), shown.scene);
    EXPECT_FALSE(shown.view->editorDocument()->embeded());
    LYR::ActionInterface* idle = shown.scene->GetDefaultAction();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetTypeAction(), LYR::DefaultActionType);
    // Emitted by hand in place of a tool. The cursor is read from the viewport because in a scroll
    // area that is the widget under the pointer, and it can be read at once since the slot runs
    // within the emit.
    emit shown.scene->signalChangeCursor(QCursor(Qt::CrossCursor));
    EXPECT_EQ(shown.view->viewport()->cursor().shape(), Qt::CrossCursor) << "on the viewport";
}

// With nothing filled in, the build has no object to work on. It must still announce its end, or
// whoever waits for the signal would wait for good.
TEST_F(BuildGLTest, ADocumentWithoutAModelEndsItsBuildOnce)
{
    Shown shown(*m_area);
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    const MbCartPoint3D before = shown.scene->GetViewPort() ? MbCartPoint3D() : MbCartPoint3D();
    (void)before;
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    // No loop turn has happened since the call, so the signal came from inside the slot. The same
    // count after 50 ms shows that no queued second signal follows.
    EXPECT_EQ(finished.count(), 1);
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(shown.scene->isBuilding());
}

// Two starts without a loop turn between them, so the first build is still under way when the
// second begins. One build object may exist at a time, and the pair gives one end signal.
TEST_F(BuildGLTest, ASecondBuildReplacesTheFirstAndEndsOnce)
{
    Shown shown(*m_area);
    shown.fill(TwoInstancesModel());
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    EXPECT_EQ(BuildReps::aliveCount(), 1);
    shown.document->graphicsModel()->setDirty(true);
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    EXPECT_EQ(BuildReps::aliveCount(), 1) << "never two builds alive";
    ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
    QTest::qWait(50);
    // A count of 2 would mean that the replaced build had announced an end as well.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(BuildGLTest, AFactorChangedDuringABuildAppliesAfterItsEnd)
{
    Shown shown(*m_area);
    shown.fill(TwoInstancesModel());
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    // The rest of the test has a meaning only while the build runs, so it stops here if the build
    // has already ended.
    ASSERT_TRUE(shown.scene->isBuilding());
    OptionChangedEvent change(QString::fromStdWString(kSagFactorName), 0.0008);
    // Sending, unlike posting, delivers the event before the call returns. The stored value can
    // therefore be read on the next line, and the build has had no loop turn in which to end by
    // itself.
    QCoreApplication::sendEvent(shown.scene, &change);
    // Stored at once, in the model that a save writes.
    EXPECT_DOUBLE_EQ(sagFactorAttribute(*shown.scene->getMathModel())->GetValue(), 0.0008);
    EXPECT_EQ(finished.count(), 0) << "the build is not ended early";
    ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
    // Time for the tessellation with the new factor to run, so that a further end signal caused by
    // it would be seen by the count.
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 1) << "re-tessellation ends no build";

    // Damaged values change nothing.
    OptionChangedEvent bad(QString::fromStdWString(kSagFactorName), -1.0);
    // A negative factor is refused before it reaches the model: the attribute keeps 0.0008 from
    // the first event.
    QCoreApplication::sendEvent(shown.scene, &bad);
    EXPECT_DOUBLE_EQ(sagFactorAttribute(*shown.scene->getMathModel())->GetValue(), 0.0008);
}

TEST_F(BuildGLTest, KernelModeReturnsAfterTwoViewsOverlappingBuilds)
{
    // The mode is global to the kernel. A known start value that differs from the one used while
    // building makes it possible to tell a restored mode from one left behind. The check at the
    // end expects this same value.
    Math::SetMultithreadedMode(mtm_SmartSafety);
    {
        // The inner scope destroys both views before the last two checks, which need all builds
        // gone.
        Shown first(*m_area);
        Shown second(*m_area);
        first.fill(TwoInstancesModel());
        second.fill(TwoInstancesModel());
        QSignalSpy a(first.scene, &GrGraphicsScene::finishBuild);
        QSignalSpy b(second.scene, &GrGraphicsScene::finishBuild);
        first.scene->slotStartRebuildAllReps(first.document->graphicsModel());
        second.scene->slotStartRebuildAllReps(second.document->graphicsModel());
        // Both builds have started by now. The second one met a mode already switched by the
        // first, so if it alone remembered what it found and put that back, the kernel would stay
        // in the building mode.
        EXPECT_EQ(Math::MultithreadedMode(), mtm_Items);
        // Waits for the second view's signal and not for the first's, which may or may not have
        // come by then.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return b.count() > 0; }, 30000));
        // The first view's build goes first, the second's stays.
        first.view->close();
        // The second build has already signalled its end here, yet the mode is still expected to
        // be the building one. The hold thus outlasts the signal, and the final checks find it
        // released once no build object is alive.
        EXPECT_EQ(Math::MultithreadedMode(), mtm_Items) << "the second build still holds it";
    }
    EXPECT_EQ(BuildReps::aliveCount(), 0);
    EXPECT_EQ(Math::MultithreadedMode(), mtm_SmartSafety);
}

// Closes the view straight after the start, without a loop turn, and expects the build object to
// be gone when the close returns, not at some later turn.
TEST_F(BuildGLTest, ClosingTheViewDuringABuildIsClean)
{
    auto shown = std::make_unique<Shown>(*m_area);
    shown->fill(TwoInstancesModel());
    shown->scene->slotStartRebuildAllReps(shown->document->graphicsModel());
    shown->view->close();
    EXPECT_EQ(BuildReps::aliveCount(), 0);
    // Turns the loop with the view closed but its fixture still standing, so that work queued by
    // the ended build has a chance to arrive. Only then is the fixture destroyed, which is why it
    // is held by a pointer.
    QTest::qWait(200);
    shown.reset();
}

TEST_F(BuildGLTest, OnlyTheActiveSubWindowPaints)
{
    Shown first(*m_area);
    Shown second(*m_area);
    // The counters are cleared first so that paints caused by the activation are left out. An
    // update only schedules a paint, hence the wait before the counts are read.
    const auto paintBoth = [&] {
        first.view->m_paints = 0;
        second.view->m_paints = 0;
        first.view->viewport()->update();
        second.view->viewport()->update();
        QTest::qWait(150);
    };
    m_area->setActiveSubWindow(first.sub);
    QTest::qWait(50);
    ASSERT_EQ(m_area->currentSubWindow(), first.sub);
    paintBoth();
    EXPECT_GT(first.view->m_paints, 0);
    EXPECT_EQ(second.view->m_paints, 0);
    // The roles are swapped to show that painting follows the activation and not the order in
    // which the views were made.
    m_area->setActiveSubWindow(second.sub);
    QTest::qWait(50);
    paintBoth();
    EXPECT_EQ(first.view->m_paints, 0);
    EXPECT_GT(second.view->m_paints, 0);
}

// Pixels of the frame that differ from the background at the left end of their row.
int ModelPixels(const QImage& image)
{
    // Samples every second pixel in both directions, about a quarter of them: a 320 by 240 image
    // gives 160 * 120 = 19200 samples, and a count of 500 stands for some 2000 pixels. Pixel 1 of
    // the same row is the reference, so a background that changes from top to bottom is not
    // counted. The model must stay clear of the left edge. A null image has no rows and gives 0.
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != image.pixel(1, y))
                ++count;
    return count;
}

TEST_F(BuildGLTest, AViewThatHasNotPaintedEndsItsBuildAndDrawsItWhenShown)
{
    // Off the area, the pointer paints no view through an enter event.
    QCursor::setPos(m_area->frameGeometry().bottomRight() + QPoint(40, 40));
    // The pixel count below was set with multisampled edges.
    auto* performance =
        dynamic_cast<PerformanceOption*>(ContainerOptions::instanceOpt()->option(PerformanceOption::nameOption()));
    ASSERT_NE(performance, nullptr);
    const bool antialiasing = performance->isAntialiasing();
    performance->setAntialiasing(true);
    // The option belongs to a container shared by the whole process, and a fatal assertion returns
    // from the middle of the test. The destructor puts the old value back on each way out, so
    // later tests do not inherit the change.
    struct Restore {
        PerformanceOption* option;
        bool value;
        ~Restore() { option->setAntialiasing(value); }
    } restore{performance, antialiasing};
    // Each round makes fresh views, because a view that has painted once can no longer show the
    // state under test.
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden sub-window" : "inactive sub-window");
        Shown front(*m_area);
        Shown back(*m_area);
        // No loop turn since it was shown: the view behind has never painted.
        m_area->setActiveSubWindow(front.sub);
        if (hidden)
            back.sub->hide();
        // The precondition of the test: without a first frame the engine has not been set up, so
        // the build has to get by without it.
        ASSERT_FALSE(back.scene->isEngineInitialized());
        back.fill(TwoInstancesModel());
        QSignalSpy finished(back.scene, &GrGraphicsScene::finishBuild);
        back.scene->slotStartRebuildAllReps(back.document->graphicsModel());
        ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
        EXPECT_EQ(back.view->m_paints, 0) << "ended without a frame";
        EXPECT_FALSE(back.scene->isBuilding());
        const MbCube box = back.scene->GetSceneContent()->GetBoundingBox();
        ASSERT_FALSE(box.IsEmpty()) << "the meshes are there";
        // The placements lie 100 apart and the box adds its own width, so a box round both
        // instances is wider than 100.
        EXPECT_GT(box.pmax.x - box.pmin.x, 100.0) << "both instances";

        if (hidden)
            back.sub->show();
        m_area->setActiveSubWindow(back.sub);
        // Requests a frame even if the activation brings none. The counter was still 0 before, so
        // the wait ends with the view's first counted paint.
        back.view->viewport()->update();
        ASSERT_TRUE(core_gltest::WaitFor([&] { return back.view->m_paints > 0; }));
        QTest::qWait(100);
        auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(back.view->viewport());
        ASSERT_NE(widget, nullptr);
        const QImage image = widget->grabFramebuffer();
        ASSERT_FALSE(image.isNull());
        // Writes the image when the variable names a directory, as unpainted-build-0.png for the
        // inactive case and unpainted-build-1.png for the hidden one. The result of saving is
        // ignored, so a bad directory does not fail the test.
        if (const char* dir = std::getenv("ZV_SHOT_DIR"))
            image.save(QStringLiteral("%1/unpainted-build-%2.png").arg(QString::fromLocal8Bit(dir)).arg(hidden));
        EXPECT_GT(ModelPixels(image), 500) << "the model is drawn";
    }
}

// The set-up is tied to a show with a real size: showing at 0 by 0 leaves the view uninitialised,
// a later show at 100 by 100 initialises it, and a further request returns false.
TEST_F(BuildGLTest, AnEmptySizedShowDoesNotInitialise)
{
    QWidget top;
    top.resize(200, 200);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    auto* view = new GrGraphicsView(&top);
    view->resize(0, 0);
    view->show();
    EXPECT_FALSE(view->isInitialized());
    // A visible widget gets no new show event from another show call, so it has to be hidden
    // before the second attempt.
    view->hide();
    view->resize(100, 100);
    view->show();
    EXPECT_TRUE(view->isInitialized());
    EXPECT_FALSE(view->init()) << "once";
}

TEST_F(BuildGLTest, ShadersLoadOnceAfterTheContextIsStored)
{
    Shown shown(*m_area);
    // The first frame sets up the engine, so the loop has to turn before the shaders can be asked
    // for.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->isEngineInitialized(); }));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->shadersLoaded(); }));
    QGLShaderProgram* program = shown.scene->outlineProgram();
    EXPECT_NE(program, nullptr) << "the outline program compiles";
    // Repaints within the call instead of scheduling, so the comparison below is made after the
    // paint request has been handled. Programs loaded anew would be expected at another address.
    shown.view->viewport()->repaint();
    EXPECT_EQ(shown.scene->outlineProgram(), program) << "not loaded again";
}

TEST_F(BuildGLTest, FrameRateTextCountsEarlierFramesAndRestartsEveryHundred)
{
    Shown shown(*m_area);
    // With the overlay off the call returns nothing and counts no frame. Had it counted one, the
    // 500 ms call below would show 4.00 and not 2.00.
    EXPECT_TRUE(shown.scene->frameRateText(1000).isEmpty()) << "overlay off";
    // The same call switches the overlay on here and off again at the end of the test.
    shown.scene->calculateFps();
    ASSERT_TRUE(shown.scene->isFrameRateShown());
    EXPECT_TRUE(shown.scene->frameRateText(0).isEmpty()) << "elapsed 0 shows nothing";
    // One frame counted; the next at 500 ms shows 2 fps.
    EXPECT_TRUE(shown.scene->frameRateText(500).startsWith(QStringLiteral("2.00 fps; ")));
    // Two frames are counted when the loop starts, the one at 0 ms and the one at 500 ms. Its 98
    // calls bring the count to 100, so the next call at 1000 ms shows 100 * 1000 / 1000 = 100.00,
    // and the one after it starts again from 1.
    for (int i = 2; i < 100; ++i)
        (void)shown.scene->frameRateText(1000);
    // 100 frames counted: this one shows them, then the count restarts.
    EXPECT_TRUE(shown.scene->frameRateText(1000).startsWith(QStringLiteral("100.00 fps")));
    EXPECT_TRUE(shown.scene->frameRateText(1000).startsWith(QStringLiteral("1.00 fps")));
    shown.scene->calculateFps();
    EXPECT_FALSE(shown.scene->isFrameRateShown());
}

TEST_F(BuildGLTest, EnvironmentWithoutGradientPaintsTheTopColour)
{
    Shown shown(*m_area);
    auto* environment =
        dynamic_cast<EnvironmentOption*>(ContainerOptions::instanceOpt()->option(EnvironmentOption::nameOption()));
    ASSERT_NE(environment, nullptr);
    // A full copy of the shared option, written back right after the event. The scene takes the
    // colours while it handles the event, so the later frame still shows them, and no assertion in
    // between can leave the option changed.
    const EnvironmentOption saved = *environment;
    environment->setGradientColor(false);
    environment->setTopGradientColor(QColor(10, 200, 30));
    OptionChangedEvent change(EnvironmentOption::nameOption());
    QCoreApplication::sendEvent(shown.scene, &change);
    *environment = saved;
    auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(shown.view->viewport());
    ASSERT_NE(widget, nullptr);
    QTest::qWait(100);
    const QImage image = widget->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    // Two opposite corners, each a little inside the image. A gradient would give them different
    // colours, so both matching the top colour shows a plain background. The tolerance of 3 allows
    // for rounding in the frame.
    for (const QPoint p : {QPoint(2, 2), QPoint(image.width() - 3, image.height() - 3)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_NEAR(c.red(), 10, 3);
        EXPECT_NEAR(c.green(), 200, 3);
        EXPECT_NEAR(c.blue(), 30, 3);
    }
}

namespace {

// A scene whose engine set-up fails the way a library assertion does.
class ThrowingScene : public GrGraphicsScene
{
public:
    ThrowingScene() : GrGraphicsScene({}, nullptr, false) {}
    int m_tries = 0;

protected:
    // Counts the attempt before throwing, so the counter rises even though the set-up never
    // succeeds. As the engine stays uninitialised, the next frame tries again.
    void initializationEngine() override
    {
        ++m_tries;
        throw std::runtime_error("assertion in the library");
    }
};

} // namespace

TEST_F(BuildGLTest, AThrowingDrawIsCaughtAndPaintingGoesOn)
{
    QGraphicsView view;
    view.setViewport(new LYR::QtLyrix::QtOpenGLWidget());
    auto* scene = new ThrowingScene();
    view.setScene(scene);
    view.resize(200, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return scene->m_tries > 0; }));
    // Several frames may have passed since the wait ended, so the next attempt is measured against
    // the count taken now and not against 1.
    const int tries = scene->m_tries;
    view.viewport()->update();
    ASSERT_TRUE(core_gltest::WaitFor([&] { return scene->m_tries > tries; })) << "the next frame is tried again";
    // The view does not own its scene, and this one has no parent, so the test deletes it. It is
    // prepared first, while the viewport still exists, then detached so that the view holds no
    // pointer to it, and then deleted.
    scene->prepareDelete();
    view.setScene(nullptr);
    delete scene;
}

TEST(ExportCommentDataTest, ZeroCameraPositionOrUpVectorIsNotValid)
{
    // A fresh object has zero coordinates throughout. A zero camera position counts as not set, as
    // does an up vector of no length, which gives no direction.
    Viewer::ExportCommentData data;
    EXPECT_EQ(data.type(), Viewer::CommentData);
    EXPECT_FALSE(data.IsValidPosition());
    EXPECT_FALSE(data.IsValidTarget());
    EXPECT_FALSE(data.IsValidUpVector());
    data.cameraPosition = MbCartPoint3D(1, 2, 3);
    data.cameraUp = MbVector3D(0, 0, 1);
    EXPECT_TRUE(data.IsValidPosition());
    EXPECT_TRUE(data.IsValidUpVector());
    // The copy has to carry the camera along: it was set on the source and not on the copy.
    const Viewer::ExportCommentData copy = data;
    EXPECT_TRUE(copy.IsValidPosition());
}

// A copy of a shared part with a colour of its own (on its instance, as a saved file brings it)
// is drawn in that colour from a representation of its own; the other copy keeps the part's.
TEST_F(BuildGLTest, ACopyWithItsOwnColourIsDrawnInItWhileTheOtherKeepsThePartsColour)
{
    QCursor::setPos(m_area->frameGeometry().bottomRight() + QPoint(40, 40));
    Shown shown(*m_area);
    MbModel* model = TwoInstancesModel();
    auto* assembly = dynamic_cast<MbAssembly*>(model->GetItem(0));
    ASSERT_NE(assembly, nullptr);
    // The colour goes on the instance and not on the solid, which both instances share and which
    // would turn both red. It is set before the model is handed to the builder. The low byte is
    // the red channel.
    assembly->GetItem(0)->SetColor(0x0000FFu); // red
    shown.fill(model);
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));

    const auto instances = Children(Children(shown.scene->GetSceneContent()->GetRootSegment()).at(0));
    ASSERT_EQ(instances.size(), 2u);
    const LYR::SceneSegment* coloured = Children(instances[0]).at(0);
    const LYR::SceneSegment* plain = Children(instances[1]).at(0);
    // The opposite of the uncoloured case, where the two references are equal: a common
    // representation could not show two colours.
    EXPECT_NE(coloured->GetSegmentRef(), plain->GetSegmentRef());

    shown.view->viewport()->update();
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.view->m_paints > 0; }));
    QTest::qWait(100);
    auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(shown.view->viewport());
    ASSERT_NE(widget, nullptr);
    const QImage image = widget->grabFramebuffer();
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        image.save(QStringLiteral("%1/own-colour-copy.png").arg(QString::fromLocal8Bit(dir)));
    int red = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            // The limits are loose because lighting changes the brightness of red from face to
            // face. The step of 2 is the same as in the pixel count of the model, so the two
            // numbers can be compared.
            red += c.red() > 120 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    const int model_ = ModelPixels(image);
    EXPECT_GT(model_, 500) << "the model is drawn";
    // With 1000 model samples, for example, more than 200 and fewer than 800 have to be red. Both
    // copies red or neither red falls outside that range.
    EXPECT_GT(red, model_ / 5) << "the coloured copy is red";
    EXPECT_LT(red, model_ * 4 / 5) << "the other copy is not";
}
