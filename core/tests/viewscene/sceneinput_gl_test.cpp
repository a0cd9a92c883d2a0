// The scene's input and camera in a shown view over a built model: Qt mouse and key events reach
// the current tool converted, behind the guards; the wheel zooms with a reduced level of detail
// that one full repaint ends; zoom to fit and the standard views.

#include "view_fixture.h"

#include "viewactions/gr_actioninterfaceex.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_scene.h"
#include "services/gr_globalflags.h"

#include "corelib/kernel/lyr_event.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_processmanager.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_viewevent.h"

#include "zyn/assembly.h"
#include "zyn/model.h"
#include "zyn/solid.h"

#include "occ/solid_impl.h"
#include "zyn_testkit.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>

#include <cmath>
#include <memory>
#include <vector>

// Named, not anonymous: the unity build puts the program's files together.
namespace sceneinput {

// Puts a built model into a view inside an MDI subwindow, sends Qt mouse, wheel and key events to
// its scene, and checks what the current tool and the camera make of them. Shown assembles view,
// scene and document; its build step has to succeed before a test relies on the model. Events are
// sent synchronously, so their effect on the tool and the camera can be read on the next line. The
// reduced level of detail that a wheel step starts ends later, in the event loop, and tests wait
// for that. The working-tree flag is global, so the fixture resets it around each test.
MbModel* TwoBoxesModel()
{
    return core_gltest::TwoInstancesModel(100.0);
}

// Counts the immediate repaints it is asked for.
class CountingScene : public GrGraphicsScene
{
public:
    explicit CountingScene(QObject* parent) : GrGraphicsScene({}, parent, false) {}
    int m_fullRepaints = 0;
    // Deferred requests pass through uncounted, so the counter shows forced repaints alone; the
    // base class still does the work in both cases.
    void UpdateWindow(bool now) override
    {
        if (now)
            ++m_fullRepaints;
        GrGraphicsScene::UpdateWindow(now);
    }
    using GrGraphicsScene::wheelEvent;
};

// One flat record serves both kinds of event: a mouse entry leaves the key at 0, a key entry
// leaves button, modifiers and position at 0.
struct Seen {
    int type;
    int button;
    int modifiers;
    double x;
    double y;
    int key;
};

// Records what reaches it; refuses mouse events while `m_refuse` is set.
class RecordingTool : public ActionInterfaceEx
{
public:
    explicit RecordingTool(LYR::GraphicView* view) : ActionInterfaceEx(L"Recording", view) {}
    std::vector<Seen> m_seen;
    bool m_refuse = false;
    void record(LYR::OMouseEvent& e)
    {
        // Recorded before the refusal, so a refused event still shows up in the list.
        m_seen.push_back({e.GetType(), e.GetButton(), int(e.GetModifiers()), e.GetScreenPos().x, e.GetScreenPos().y, 0});
        if (m_refuse)
            e.Ignore();
    }
    void MousePressEvent(LYR::OMouseEvent& e) override { record(e); }
    void MouseMoveEvent(LYR::OMouseEvent& e) override { record(e); }
    void MouseReleaseEvent(LYR::OMouseEvent& e) override { record(e); }
    // The refusal flag has no effect on keys, and a key's modifiers are not kept: the 0 in that
    // field says nothing about the event.
    void KeyPressEvent(LYR::OKeyEvent& e) override { m_seen.push_back({e.GetType(), 0, 0, 0, 0, e.GetKey()}); }
    void KeyReleaseEvent(LYR::OKeyEvent& e) override { m_seen.push_back({e.GetType(), 0, 0, 0, 0, e.GetKey()}); }
};

struct Shown : core_gltest::ViewInSubWindow<GrGraphicsView, CountingScene> {
    explicit Shown(QMdiArea& area)
        : ViewInSubWindow(area, {400, 300}, [](QObject* parent) { return new CountingScene(parent); })
    {
        sub->show();
    }
    // Returns void because the ASSERT macros need it. They leave only this function, so a failure
    // here is reported but the calling test runs on.
    void build()
    {
        GrObjectBuilder builder(document);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(TwoBoxesModel())};
        builder.calcCountObjects(models);
        ASSERT_TRUE(builder.buildGrModel(models));
        // The spy has to be connected before the rebuild starts, or a signal sent early would be
        // missed and the wait below would time out.
        QSignalSpy finished(scene, &GrGraphicsScene::finishBuild);
        scene->slotStartRebuildAllReps(document->graphicsModel());
        ASSERT_TRUE(core_gltest::WaitFor([&] { return finished.count() > 0; }, 30000));
        // A finished build does not by itself show that the engine is ready, so that is awaited
        // separately.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return scene->isEngineInitialized(); }));
    }
    LYR::Camera& camera() const { return *scene->GetViewPort()->GetCamera(); }
};

class SceneInputGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable reads as an empty array, so unset and empty both stop the test here.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(700, 500);
        m_area->show();
        // The mouse tests wait for the scene to become active, so its window is activated here.
        m_area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));
        GrGlobalFlags::SetWorkingTreeModel(false);
    }
    void TearDown() override
    {
        // Repeated here because a test that fails between setting the flag and clearing it would
        // otherwise leave the guard on for the next one.
        GrGlobalFlags::SetWorkingTreeModel(false);
        m_area.reset();
        // Lets events left over from closing the windows be handled before the next test starts.
        QTest::qWait(20);
    }
    std::unique_ptr<QMdiArea> m_area;
};

// Delivers the event straight to the scene, past any view, and returns whether a handler accepted
// it.
bool SendMouse(QGraphicsScene* scene, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
               QPointF at)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setButton(button);
    // Qt reports the buttons still held after the event, so a release carries none, while a press
    // carries the pressed button.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setModifiers(modifiers);
    // Events start out accepted; without this the result would be true even if no handler had
    // touched the event.
    event.setAccepted(false);
    QCoreApplication::sendEvent(scene, &event);
    return event.isAccepted();
}

// One notch of a usual mouse wheel is a delta of 120, positive when turned away from the user. The
// position is the middle of the 400 by 300 view that Shown asks for.
void SendWheel(QGraphicsScene* scene, int delta, Qt::Orientation orientation = Qt::Vertical)
{
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setScenePos(QPointF(200, 150));
    event.setDelta(delta);
    event.setOrientation(orientation);
    event.setAccepted(false);
    QCoreApplication::sendEvent(scene, &event);
}

double Distance(const LYR::Camera& camera)
{
    return camera.DistanceCameraToTarget();
}

// Compares the cosine of the angle, so length does not matter. The limit of 1 - 1e-6 allows about
// 0.0014 radians, or 0.08 degrees. Opposite vectors give -1 and fail, and a zero vector is refused
// before the division.
bool SameDirection(const MbVector3D& a, const MbVector3D& b)
{
    const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    return la > 0 && lb > 0 && (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb) > 1.0 - 1e-6;
}

TEST_F(SceneInputGLTest, MouseEventsReachTheToolConverted)
{
    Shown shown(*m_area);
    shown.build();
    // Mouse events do not reach a tool in an inactive scene, so sending them earlier would record
    // nothing.
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->isActive(); }));
    auto* tool = new RecordingTool(shown.scene);
    shown.scene->SetCurrentAction(tool);

    // The first four fields describe what is sent, the other four what is expected of it.
    struct Row {
        QEvent::Type qtType;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool refuse;
        int type;
        int lyrButton;
        int lyrModifiers;
        bool acceptedBack;
    };
    const int shift = LYR::ShiftModifier;
    const int control = LYR::ControlModifier;
    // Types are 1 for press, 2 for release and 3 for move. Shift with Alt arrives as Shift alone,
    // Control with Meta as Control alone, and a button with no counterpart, such as the back
    // button, as 0.
    const Row rows[] = {
        {QEvent::GraphicsSceneMousePress, Qt::LeftButton, Qt::NoModifier, false, 1, 1, 0, true},
        {QEvent::GraphicsSceneMousePress, Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier, false, 1, 2, shift, true},
        {QEvent::GraphicsSceneMousePress, Qt::BackButton, Qt::ControlModifier | Qt::MetaModifier, false, 1, 0, control,
         true},
        {QEvent::GraphicsSceneMouseMove, Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier, false, 3, 0,
         shift | control, true},
        {QEvent::GraphicsSceneMouseMove, Qt::NoButton, Qt::NoModifier, true, 3, 0, 0, true},
        // The view's handler accepts what a tool took, refused or not; a release's acceptance
        // is never copied back.
        {QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, Qt::NoModifier, false, 2, 1, 0, false},
    };
    for (const Row& row : rows) {
        // Emptied for each row, so a size of one shows that a single Qt event made a single tool
        // event.
        tool->m_seen.clear();
        tool->m_refuse = row.refuse;
        const bool accepted = SendMouse(shown.scene, row.qtType, row.button, row.modifiers, QPointF(12.5, 40.25));
        ASSERT_EQ(tool->m_seen.size(), 1u) << row.qtType;
        const Seen& seen = tool->m_seen[0];
        EXPECT_EQ(seen.type, row.type);
        EXPECT_EQ(seen.button, row.lyrButton) << row.button;
        EXPECT_EQ(seen.modifiers, row.lyrModifiers) << int(row.modifiers);
        // Both coordinates have a fraction that binary holds exactly, so rounding to whole pixels
        // on the way would show up here.
        EXPECT_DOUBLE_EQ(seen.x, 12.5);
        EXPECT_DOUBLE_EQ(seen.y, 40.25);
        EXPECT_EQ(accepted, row.acceptedBack) << row.qtType << " refuse " << row.refuse;
    }
}

TEST_F(SceneInputGLTest, GuardsKeepMouseFromTheToolButKeysPass)
{
    Shown shown(*m_area);
    shown.build();
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->isActive(); }));
    auto* tool = new RecordingTool(shown.scene);
    shown.scene->SetCurrentAction(tool);

    // While this is set, mouse and wheel input is held back; the key events further down are sent
    // with it still on.
    GrGlobalFlags::SetWorkingTreeModel(true);
    SendMouse(shown.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, Qt::NoModifier, QPointF(1, 1));
    SendMouse(shown.scene, QEvent::GraphicsSceneMouseMove, Qt::NoButton, Qt::NoModifier, QPointF(1, 1));
    SendMouse(shown.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, Qt::NoModifier, QPointF(1, 1));
    EXPECT_TRUE(tool->m_seen.empty()) << "the model tree is being worked with";
    // Taken before the blocked wheel step and used again after the flag is cleared, where the same
    // step must bring the camera nearer.
    const double before = Distance(shown.camera());
    SendWheel(shown.scene, 120);
    EXPECT_DOUBLE_EQ(Distance(shown.camera()), before);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.scene, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.scene, &release);
    ASSERT_EQ(tool->m_seen.size(), 2u) << "keys pass unguarded";
    // Key events continue the type numbers: 4 is a press and 5 a release.
    EXPECT_EQ(tool->m_seen[0].type, 4);
    EXPECT_EQ(tool->m_seen[0].key, int(Qt::Key_F5));
    EXPECT_EQ(tool->m_seen[1].type, 5);
    GrGlobalFlags::SetWorkingTreeModel(false);

    // The tree left: the same input reaches the tool and the camera again.
    tool->m_seen.clear();
    SendMouse(shown.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, Qt::NoModifier, QPointF(1, 1));
    SendMouse(shown.scene, QEvent::GraphicsSceneMouseMove, Qt::NoButton, Qt::NoModifier, QPointF(1, 1));
    SendMouse(shown.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, Qt::NoModifier, QPointF(1, 1));
    EXPECT_EQ(tool->m_seen.size(), 3u);
    SendWheel(shown.scene, 120);
    EXPECT_LT(Distance(shown.camera()), before);
    // The last wheel step started a reduced level of detail; its end is awaited before the test
    // goes on to the second scene.
    QTRY_VERIFY(!shown.scene->isWheelLevelOfDetailActive());

    // A scene no window shows is not active.
    GrGraphicsScene hidden({}, nullptr, false);
    // Asserted because the empty record below says something about the guard only if this scene
    // really is inactive.
    ASSERT_FALSE(hidden.isActive());
    auto* unseen = new RecordingTool(&hidden);
    hidden.SetCurrentAction(unseen);
    SendMouse(&hidden, QEvent::GraphicsSceneMousePress, Qt::LeftButton, Qt::NoModifier, QPointF(1, 1));
    EXPECT_TRUE(unseen->m_seen.empty());
}

// The embedded view as a host control makes it: its scene from its own factory.
class HostedView : public GrGraphicsViewEmbeded
{
public:
    using GrGraphicsViewEmbeded::crateScene;
};

TEST_F(SceneInputGLTest, EmbeddedViewNeverMakesATreePanel)
{
    auto* view = new HostedView();
    view->resize(400, 300);
    QMdiSubWindow* sub = m_area->addSubWindow(view);
    view->init();
    auto* document = new GrDocument(view);
    GrGraphicsScene* scene = view->crateScene();
    view->setDocument(document);
    view->setScene(scene);
    document->init();
    view->createActionDefault(true);
    sub->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Activation is delivered by hand, so the check does not depend on a window manager activating
    // the window.
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(scene, &activation);
    QTest::qWait(20);

    EXPECT_FALSE(scene->isModelTreeVisible());
    // Qt wraps a widget placed in a graphics scene in a proxy item, so a panel would be found here
    // even if the visibility flag missed it.
    for (QGraphicsItem* item : scene->items())
        EXPECT_EQ(dynamic_cast<QGraphicsProxyWidget*>(item), nullptr) << "no panel in an embedded view";
    view->close();
}

TEST_F(SceneInputGLTest, WheelStepsZoomWithOneLevelOfDetailPeriodEndedByOneFullRepaint)
{
    Shown shown(*m_area);
    shown.build();
    std::shared_ptr<LYR::RenderContainer> container = shown.scene->GetSceneContent()->GetContainer();
    // Building may leave the level of detail reduced. That has to end before the counter is
    // zeroed, or its repaint would be counted as the wheel's.
    QTRY_VERIFY(!container->IsLevelOfDetailEnabled());
    shown.scene->m_fullRepaints = 0;
    const double start = Distance(shown.camera());

    for (int i = 0; i < 5; ++i)
        SendWheel(shown.scene, 120);
    // Each step divides the distance by 1.28. Five steps divide it by 1.28^5, about 3.436, so a
    // distance of 1000 becomes about 291.
    EXPECT_NEAR(Distance(shown.camera()), start / std::pow(1.28, 5), start * 1e-9);
    // Nothing has returned to the event loop since the first step, so the period is still open
    // here.
    EXPECT_TRUE(container->IsLevelOfDetailEnabled());
    EXPECT_TRUE(shown.scene->isWheelLevelOfDetailActive());
    QTRY_VERIFY(!shown.scene->isWheelLevelOfDetailActive());
    EXPECT_FALSE(container->IsLevelOfDetailEnabled());
    // Gives a surplus repaint time to arrive; five steps must share a single one, not end in one
    // each.
    QTest::qWait(50);
    EXPECT_EQ(shown.scene->m_fullRepaints, 1);

    // A step out divides by 0.78125; a zero or horizontal step does nothing at all.
    const double zoomed = Distance(shown.camera());
    SendWheel(shown.scene, -120);
    EXPECT_NEAR(Distance(shown.camera()), zoomed * 1.28, zoomed * 1e-9);
    QTRY_VERIFY(!shown.scene->isWheelLevelOfDetailActive());
    const double out = Distance(shown.camera());
    // No waiting in between: a step that is ignored must not even start the reduced level of
    // detail.
    SendWheel(shown.scene, 0);
    SendWheel(shown.scene, -120, Qt::Horizontal);
    SendWheel(shown.scene, 120, Qt::Horizontal);
    EXPECT_DOUBLE_EQ(Distance(shown.camera()), out);
    EXPECT_FALSE(shown.scene->isWheelLevelOfDetailActive());
    EXPECT_FALSE(container->IsLevelOfDetailEnabled());

    // Not while a camera process runs.
    LYR::ProcessManager* processes = shown.scene->GetInteractorManager();
    LYR::CameraEvent at(10, 10);
    processes->ActivateProcess(LYR::ProcessManager::PanProcess, &at);
    ASSERT_TRUE(processes->IsExistActiveProcess());
    SendWheel(shown.scene, 120);
    EXPECT_DOUBLE_EQ(Distance(shown.camera()), out);
    EXPECT_FALSE(shown.scene->isWheelLevelOfDetailActive());
    // Ends the pan again so that the scene is not closed with a process still running.
    processes->DeactivateProcess();
}

TEST_F(SceneInputGLTest, ZoomFitFitsTheBoxOrTheWholeContent)
{
    Shown shown(*m_area);
    shown.build();
    LYR::Camera& camera = shown.camera();
    LYR::Viewport* viewport = shown.scene->GetViewPort();
    const MbCube whole = shown.scene->GetSceneContent()->GetBoundingBox();
    ASSERT_FALSE(whole.IsEmpty());

    // An empty box fits the whole content.
    camera.SetZoom(3.0);
    const LYR::Camera start(camera);
    shown.scene->zoomFit(MbCube(), false);
    LYR::Camera reference(start);
    {
        // The expected result is worked out on the viewport's own camera, as that is the one
        // ZoomToFit changes: save it, start from the same place, fit, copy the result and put the
        // saved state back.
        LYR::Camera* own = viewport->GetCamera();
        const LYR::Camera saved(*own);
        own->Init(start);
        viewport->ZoomToFit(whole, 1.8);
        reference.Init(*own);
        // Without this the comparison below would hold whatever zoomFit did, because `own` and
        // `camera` are the same object.
        own->Init(saved);
    }
    EXPECT_TRUE(camera == reference);

    // A box the camera already fits: the whole content instead.
    const MbCube part(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 5, 5));
    // The camera is first fitted to the part, so the following zoomFit of that same part finds
    // nothing to change and turns to the whole content.
    viewport->ZoomToFit(part, 1.8);
    const LYR::Camera fittedPart(camera);
    shown.scene->zoomFit(part, false);
    EXPECT_FALSE(camera == fittedPart);
    EXPECT_TRUE(camera == reference);

    // Animated ends where instant does.
    camera.Init(start);
    shown.scene->zoomFit(part, false);
    const LYR::Camera instant(camera);
    // Both runs start from the same camera. The result is read right after the call, so the
    // animated move has to be complete when zoomFit returns.
    camera.Init(start);
    shown.scene->zoomFit(part, true);
    EXPECT_NEAR(camera.GetPosition().x, instant.GetPosition().x, 1e-6);
    EXPECT_NEAR(camera.GetPosition().y, instant.GetPosition().y, 1e-6);
    EXPECT_NEAR(camera.GetPosition().z, instant.GetPosition().z, 1e-6);
    EXPECT_NEAR(Distance(camera), Distance(instant), 1e-6);
}

// The model is left unbuilt on purpose: with an empty bounding box neither the given box nor the
// content offers anything to fit.
TEST_F(SceneInputGLTest, ZoomFitWithNothingToFitLeavesTheCamera)
{
    Shown shown(*m_area);
    ASSERT_TRUE(core_gltest::WaitFor([&] { return shown.scene->isEngineInitialized(); }));
    ASSERT_TRUE(shown.scene->GetSceneContent()->GetBoundingBox().IsEmpty());
    const LYR::Camera start(shown.camera());
    shown.scene->zoomFit(MbCube(), true);
    shown.scene->zoomFit(MbCube(), false);
    EXPECT_TRUE(shown.camera() == start);
}

TEST_F(SceneInputGLTest, SevenStandardViewsLookAlongTheirDirections)
{
    Shown shown(*m_area);
    shown.build();
    for (int o = LYR::FrontView; o <= LYR::IsoXYZView; ++o) {
        const auto orientation = static_cast<LYR::Orientation>(o);
        // Copied before the scene turns, so the expected directions come from the camera's own
        // SetViewOrientation. Only forward and up are compared; position and zoom are left open.
        LYR::Camera expected(shown.camera());
        expected.SetViewOrientation(orientation);
        shown.scene->setOrientation(orientation);
        QTest::qWait(10);
        EXPECT_TRUE(SameDirection(shown.camera().GetForward(), expected.GetForward())) << "orientation " << o;
        EXPECT_TRUE(SameDirection(shown.camera().GetUpVector(), expected.GetUpVector())) << "orientation " << o;
    }
}

TEST_F(SceneInputGLTest, ChangeViewMovesToTheCameraWhateverTheFlag)
{
    Shown shown(*m_area);
    shown.build();
    for (bool flag : {false, true}) {
        LYR::Camera target(shown.camera());
        // Each pass orbits away from where the camera stands at that moment, the second with the
        // opposite second angle, so the camera has a real way to go both times.
        target.Orbit(0.4, flag ? 0.2 : -0.2);
        shown.scene->changeView(target, flag);
        EXPECT_NEAR(shown.camera().GetPosition().x, target.GetPosition().x, 1e-6) << flag;
        EXPECT_NEAR(shown.camera().GetPosition().y, target.GetPosition().y, 1e-6) << flag;
        EXPECT_NEAR(shown.camera().GetPosition().z, target.GetPosition().z, 1e-6) << flag;
        // Checked without waiting: once changeView returns, the camera has arrived and full detail
        // is back.
        EXPECT_FALSE(shown.scene->GetSceneContent()->GetContainer()->IsLevelOfDetailEnabled());
    }
}

} // namespace sceneinput
