// The view commands on a shown view over a built model: the handler's start rules, the navigation
// tools' drags (process, level of detail, hidden edges), the scene's temporary middle-button tool,
// the orbit's spin, the one-shot view commands and the posted default-tool command.

#include "../vieweditor/facade_fixture.h"

#include "services/gr_globalflags.h"
#include "services/gr_ieditorgetter.h"
#include "viewactions/gr_actioncomment3d.h"
#include "viewactions/gr_actionhandlerbase.h"
#include "viewactions/gr_actionnavigation.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"

#include "corelib/common/lyr_globalflags.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_processmanager.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_viewevent.h"

#include <QGraphicsSceneMouseEvent>

namespace tools_test {

using facade_test::Facade;

// The codes have their top bit set and do not fit a positive int, so the value passes through int
// first: 0xF0000013 becomes -268435437.
LYR::ActionType Code(unsigned int value)
{
    return static_cast<LYR::ActionType>(static_cast<int>(value));
}

// Hands the handler one fixed editor, which it does not own. A null editor is allowed and gives
// the case of no open document.
class Getter : public IEditorGetter
{
public:
    explicit Getter(IEditorDocument* editor) : m_editor(editor) {}
    IEditorDocument* editorDocument() override { return m_editor; }

private:
    IEditorDocument* m_editor;
};

// The handler's protected parts for the checks.
class Handler : public ActionHandlerBase
{
public:
    using ActionHandlerBase::ActionHandlerBase;
    using ActionHandlerBase::CreateAction;
};

// Each test gets its own built model, shown scene and handler. The flags and the current editor
// are static, though, so SetUp gives them known values and TearDown clears what could leak into
// the next test.
class ToolsGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        m_facade = std::make_unique<Facade>(false, true);
        m_facade->fill();
        m_facade->build();
        // The tools drive the scene's camera and processes, so no test starts before the engine is
        // up.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return scene()->isEngineInitialized(); }));
        IEditorDocument::setCurrentEditor(m_facade->editor);
        m_getter = std::make_unique<Getter>(m_facade->editor);
        m_handler = std::make_unique<Handler>(m_getter.get());
        // Two different switches are involved: the GrGlobalFlags one is the user's option, the LYR
        // one is the state a drag turns on and off. They start out opposite, so a change of the
        // second can be seen.
        GrGlobalFlags::SetContinuesOrbit(false);
        GrGlobalFlags::SetHideEdges(true);
        LYR::GlobalFlags::SetHideEdges(false);
    }
    void TearDown() override
    {
        GrGlobalFlags::SetContinuesOrbit(false);
        LYR::GlobalFlags::SetHideEdges(false);
        // The static pointer is cleared before the facade that holds the editor goes away.
        IEditorDocument::setCurrentEditor(nullptr);
        // The handler goes before the facade because it works on the editor and the scene inside
        // it.
        m_handler.reset();
        m_facade.reset();
        // Runs the event loop for a moment so that events left over from this test are handled
        // before the next one begins.
        QTest::qWait(20);
    }

    GrGraphicsScene* scene() const { return m_facade->scene; }
    // Gives the live camera, which changes under the caller. To compare two moments a test has to
    // take a copy first.
    LYR::Camera& camera() const { return *scene()->GetViewPort()->GetCamera(); }
    LYR::ProcessManager& processes() const { return *scene()->GetInteractorManager(); }
    bool lod() const { return scene()->GetSceneContent()->GetContainer()->IsLevelOfDetailEnabled(); }
    // The tools run from the bottom to the top; the last one is the current tool. The list is
    // empty when only the default tool is at work.
    std::vector<LYR::ActionInterface*> stack() const { return scene()->GetEventHandler()->GetActions(); }

    // Calls the scene's engine handlers directly, without a Qt event, so neither window focus nor
    // the scene's own choice of a middle-button tool plays a part. Any type other than press and
    // move is sent as a release.
    void Mouse(LYR::Event::Type type, double x, double y, LYR::MouseButton button = LYR::LeftButton)
    {
        LYR::OMouseEvent event(type, MbCartPoint3D(x, y, 0.0), button, LYR::NoModifier);
        if (type == LYR::Event::MousePress)
            scene()->MousePressEvent(event);
        else if (type == LYR::Event::MouseMove)
            scene()->MouseMoveEvent(event);
        else
            scene()->MouseReleaseEvent(event);
    }
    // Leaves the button down on purpose: the caller checks the state in mid-drag and sends the
    // release itself. The drag goes through the midpoint, so from 160, 120 to 210, 160 it passes
    // 185, 140.
    void Drag(double fromX, double fromY, double toX, double toY, LYR::MouseButton button = LYR::LeftButton)
    {
        Mouse(LYR::Event::MousePress, fromX, fromY, button);
        Mouse(LYR::Event::MouseMove, (fromX + toX) / 2, (fromY + toY) / 2, button);
        Mouse(LYR::Event::MouseMove, toX, toY, button);
    }

    std::unique_ptr<Facade> m_facade;
    std::unique_ptr<Getter> m_getter;
    std::unique_ptr<Handler> m_handler;
};

// The comparison is exact, so even the smallest change of the camera counts as motion.
bool Moved(const LYR::Camera& before, const LYR::Camera& after)
{
    return !(before == after);
}

TEST_F(ToolsGLTest, EachNavigationToolDrivesItsProcessWhileDragging)
{
    // hidesEdges tells whether the tool touches the edge switch at all; zoom is the one that does
    // not.
    struct Row {
        unsigned int code;
        int process;
        bool hidesEdges;
    };
    const Row rows[] = {
        {0xF0000013U, LYR::ProcessManager::PanProcess, true},
        {0xF0000014U, LYR::ProcessManager::RotateProcess, true},
        {0xF0000015U, LYR::ProcessManager::OrbitProcess, true},
        {0xF0000016U, LYR::ProcessManager::ZoomProcess, false},
    };
    for (const Row& row : rows) {
        // Each tool runs with the option on and off, eight passes in all, and each pass ends with
        // an empty stack so the next one starts a tool instead of stopping it.
        for (bool option : {true, false}) {
            SCOPED_TRACE(testing::Message() << std::hex << row.code << " hide-edges option " << option);
            GrGlobalFlags::SetHideEdges(option);
            // Reset on each pass, since the zoom pass leaves the switch on.
            LYR::GlobalFlags::SetHideEdges(false);
            LYR::ActionInterface* tool = m_handler->SetCurrentAction(Code(row.code));
            ASSERT_NE(tool, nullptr);
            ASSERT_EQ(scene()->GetCurrentAction(), tool);
            EXPECT_EQ(tool->GetTypeAction(), Code(row.code));

            // A right press is no drag; a move without a press does nothing.
            Mouse(LYR::Event::MousePress, 200, 150, LYR::RightButton);
            // The right press must leave no process behind, or the move that follows would turn
            // the camera.
            EXPECT_FALSE(processes().IsExistActiveProcess());
            // A copy from before both the stray move and the real drag; it serves as the reference
            // for both checks.
            const LYR::Camera start(camera());
            Mouse(LYR::Event::MouseMove, 230, 170);
            EXPECT_FALSE(Moved(start, camera()));

            Drag(160, 120, 210, 160);
            EXPECT_EQ(processes().GetActiveProcessId(), row.process);
            // State 1 means dragging and state 0 idle.
            EXPECT_EQ(tool->GetState(), 1);
            // The level of detail is lowered only for the drag; the release below has to turn it
            // off again.
            EXPECT_TRUE(lod());
            EXPECT_TRUE(Moved(start, camera()));
            // Edges are hidden only if the tool does so and the option allows it: pan with the
            // option off and zoom with it on both give false.
            EXPECT_EQ(LYR::GlobalFlags::IsHideEdges(), row.hidesEdges && option);

            // Forced on so that the effect of the release shows even when the drag never set it.
            // Pan, rotate and orbit clear it whatever the option says; zoom leaves it on.
            LYR::GlobalFlags::SetHideEdges(true);
            Mouse(LYR::Event::MouseRelease, 210, 160);
            EXPECT_FALSE(processes().IsExistActiveProcess());
            EXPECT_FALSE(lod());
            EXPECT_EQ(LYR::GlobalFlags::IsHideEdges(), !row.hidesEdges) << "zoom leaves the switch";
            EXPECT_EQ(tool->GetState(), 0);
            EXPECT_EQ(scene()->GetCurrentAction(), tool) << "a command stays";

            // The same command again stops it.
            EXPECT_EQ(m_handler->SetCurrentAction(Code(row.code)), nullptr);
            // A null result alone would not prove the stop, as an unknown code gives null too; the
            // empty stack does.
            EXPECT_TRUE(stack().empty());
        }
    }
}

TEST_F(ToolsGLTest, MiddleDragMakesATemporaryToolThatEndsAtReleaseKeepingTheSelection)
{
    // The events below go through Qt to the scene, so the window and the scene are made active
    // first.
    m_facade->view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_facade->view()));
    ASSERT_TRUE(core_gltest::WaitFor([&] { return scene()->isActive(); }));
    SelectManager* selection = m_facade->editor->selectManager();
    ASSERT_NE(selection, nullptr);
    const SelectKey key = ObjectMapper::toRepresent(m_facade->editor, m_facade->cylinder()->id());
    ASSERT_TRUE(key.isValid());
    // One selected object is the witness: stopping the temporary tool must not clear it.
    selection->select(key, false);
    ASSERT_EQ(selection->selectionList().size(), 1u);

    // Sends a complete Qt event to the scene, the path on which it makes its own tool. sendEvent
    // returns after the handling, so the checks can follow at once.
    auto send = [&](QEvent::Type type, Qt::KeyboardModifiers modifiers, QPointF at) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setButton(Qt::MiddleButton);
        // As in real events, the button that has just gone up is no longer among those held down.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MiddleButton);
        event.setModifiers(modifiers);
        event.setAccepted(false);
        QCoreApplication::sendEvent(scene(), &event);
    };
    struct Row {
        Qt::KeyboardModifiers modifiers;
        unsigned int code;
        int process;
    };
    // The modifier held at the press picks the tool: none gives rotate, Shift gives pan.
    for (const Row& row : {Row{Qt::NoModifier, 0xF0000014U, LYR::ProcessManager::RotateProcess},
                           Row{Qt::ShiftModifier, 0xF0000013U, LYR::ProcessManager::PanProcess}}) {
        SCOPED_TRACE(testing::Message() << std::hex << row.code);
        const LYR::Camera start(camera());
        send(QEvent::GraphicsSceneMousePress, row.modifiers, QPointF(150, 100));
        // Looked up anew on each pass and not used after the release, because the tool does not
        // outlive it.
        auto* tool = dynamic_cast<ActionNavigation*>(scene()->GetCurrentAction());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetTypeAction(), Code(row.code));
        // This is what tells the temporary tool from one started by a command, which stays after
        // its drag.
        EXPECT_FALSE(tool->isAsCommand());
        // The process runs from the press on, before the first move arrives.
        EXPECT_EQ(processes().GetActiveProcessId(), row.process);
        send(QEvent::GraphicsSceneMouseMove, row.modifiers, QPointF(190, 130));
        EXPECT_TRUE(Moved(start, camera()));
        send(QEvent::GraphicsSceneMouseRelease, row.modifiers, QPointF(190, 130));
        EXPECT_TRUE(stack().empty()) << "the temporary tool is gone";
        // With an empty stack the current action falls back to the default one.
        EXPECT_EQ(scene()->GetCurrentAction(), scene()->GetDefaultAction());
        EXPECT_FALSE(processes().IsExistActiveProcess());
        EXPECT_EQ(selection->selectionList().size(), 1u) << "its stop keeps the selection";
    }

    // With the orbit command stacked no temporary tool is made: the press goes to the orbit.
    LYR::ActionInterface* orbit = m_handler->SetCurrentAction(Code(0xF0000015U));
    ASSERT_NE(orbit, nullptr);
    // Rotate takes the place of orbit, so at the press it is the current action and the single
    // entry in the stack.
    m_handler->SetCurrentAction(Code(0xF0000014U));
    LYR::ActionInterface* rotate = scene()->GetCurrentAction();
    ASSERT_EQ(rotate->GetTypeAction(), Code(0xF0000014U));
    send(QEvent::GraphicsSceneMousePress, Qt::NoModifier, QPointF(150, 100));
    // A temporary tool would have made this two.
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(scene()->GetCurrentAction(), rotate);
    send(QEvent::GraphicsSceneMouseRelease, Qt::NoModifier, QPointF(150, 100));
    EXPECT_EQ(scene()->GetCurrentAction(), rotate) << "a command stays after its drag";
}

TEST_F(ToolsGLTest, ContinuousOrbitSpinsUntilAPressOrStop)
{
    GrGlobalFlags::SetContinuesOrbit(true);
    LYR::ActionInterface* orbit = m_handler->SetCurrentAction(Code(0xF0000015U));
    ASSERT_NE(orbit, nullptr);
    Drag(150, 120, 190, 140);
    Mouse(LYR::Event::MouseRelease, 190, 140);
    // State 3 is the spin: the button is up, yet the process stays active and goes on turning the
    // camera.
    EXPECT_EQ(orbit->GetState(), 3);
    EXPECT_EQ(processes().GetActiveProcessId(), LYR::ProcessManager::OrbitProcess);
    const LYR::Camera released(camera());
    // No more mouse events are sent here, so any change within the three seconds comes from the
    // spin itself.
    EXPECT_TRUE(core_gltest::WaitFor([&] { return Moved(released, camera()); }, 3000)) << "keeps turning";

    // A click without motion ends the spin.
    Mouse(LYR::Event::MousePress, 190, 140);
    EXPECT_EQ(orbit->GetState(), 1);
    Mouse(LYR::Event::MouseRelease, 190, 140);
    EXPECT_EQ(orbit->GetState(), 0);
    EXPECT_FALSE(processes().IsExistActiveProcess());
    const LYR::Camera still(camera());
    // Long enough for a spin that is still running to move the camera and fail the next check.
    QTest::qWait(100);
    EXPECT_FALSE(Moved(still, camera()));

    // Spinning again, the command's stop ends it for good.
    Drag(150, 120, 190, 140);
    Mouse(LYR::Event::MouseRelease, 190, 140);
    ASSERT_EQ(orbit->GetState(), 3);
    // Repeating the command has to end the running process and restore the level of detail,
    // although no release is coming to do it.
    EXPECT_EQ(m_handler->SetCurrentAction(Code(0xF0000015U)), nullptr);
    EXPECT_FALSE(processes().IsExistActiveProcess());
    EXPECT_FALSE(lod());
    const LYR::Camera stopped(camera());
    QTest::qWait(100);
    EXPECT_FALSE(Moved(stopped, camera()));

    // Without continuous orbit a release always ends the drag.
    GrGlobalFlags::SetContinuesOrbit(false);
    // The pointer is taken again, since the earlier tool was removed when its command stopped.
    orbit = m_handler->SetCurrentAction(Code(0xF0000015U));
    Drag(150, 120, 190, 140);
    Mouse(LYR::Event::MouseRelease, 190, 140);
    EXPECT_EQ(orbit->GetState(), 0);
    EXPECT_FALSE(processes().IsExistActiveProcess());
}

TEST_F(ToolsGLTest, StartRulesOfTheCommands)
{
    // Orbit twice: on, then off.
    LYR::ActionInterface* orbit = m_handler->SetCurrentAction(Code(0xF0000015U));
    ASSERT_NE(orbit, nullptr);
    // The handler and its caller see the same tool: what the start returned is what the handler
    // reports as current.
    EXPECT_EQ(m_handler->GetCurrentAction(), orbit);
    EXPECT_EQ(m_handler->SetCurrentAction(Code(0xF0000015U)), nullptr);
    EXPECT_TRUE(stack().empty());

    // Orbit, then pan: pan replaces orbit.
    m_handler->SetCurrentAction(Code(0xF0000015U));
    LYR::ActionInterface* pan = m_handler->SetCurrentAction(Code(0xF0000013U));
    ASSERT_NE(pan, nullptr);
    // One entry, not two: a navigation tool replaces another one instead of stacking on it.
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(stack()[0], pan);
    m_handler->SetCurrentAction(Code(0xF0000013U));
    ASSERT_TRUE(stack().empty());

    // The comment tool, then orbit: orbit stacks over it; removing orbit starts the comment again.
    auto* comment = dynamic_cast<ActionComment3D*>(m_handler->SetCurrentAction(Code(0xF0000020U)));
    ASSERT_NE(comment, nullptr);
    // Set by hand so that the return to 0 further down proves the restart; a tool merely resumed
    // would still be in state 1.
    comment->SetState(1);
    m_handler->SetCurrentAction(Code(0xF0000015U));
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_EQ(stack()[0], comment);
    // The comment tool stays at the bottom of the stack, suspended, while orbit is on top.
    EXPECT_TRUE(comment->IsSuspend());
    m_handler->SetCurrentAction(Code(0xF0000015U));
    ASSERT_EQ(stack().size(), 1u);
    EXPECT_EQ(m_handler->GetCurrentAction(), comment);
    EXPECT_EQ(comment->GetState(), 0);

    // Codes no tool belongs to make nothing.
    for (unsigned int code : {0xF0000011U, 0xF0000012U, 0xF000001BU, 0xF0000023U, 1U})
        EXPECT_EQ(m_handler->CreateAction(Code(code)), nullptr) << std::hex << code;
    // An unknown code returns null like a stop does, but leaves the stack alone: the comment tool
    // is still there.
    EXPECT_EQ(m_handler->SetCurrentAction(Code(0xF0000011U)), nullptr);
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(ToolsGLTest, ViewCommandsLeaveNoToolAndSetTheRenderMode)
{
    // The slots are called through member pointers, so one loop covers the four render modes.
    struct Row {
        void (ActionHandlerBase::*slot)();
        int mode;
    };
    const Row rows[] = {
        {&ActionHandlerBase::slotWireframeView, LYR::ModeWireframe},
        {&ActionHandlerBase::slotHiddenLinesRemovedView, LYR::ModeHiddenLinesRemoved},
        {&ActionHandlerBase::slotShadedRenderView, LYR::ModeShaded},
        {&ActionHandlerBase::slotDimmedWireframeImageView, LYR::ModeShadedWithEdges},
    };
    for (const Row& row : rows) {
        (m_handler.get()->*row.slot)();
        EXPECT_EQ(scene()->GetRenderMode(), row.mode);
        // The command does its work at once and leaves no tool behind.
        EXPECT_TRUE(stack().empty());
    }

    // Moves the camera away from a fitted view; otherwise fitting might change nothing and the
    // check would fail.
    camera().SetZoom(4.0);
    const LYR::Camera zoomed(camera());
    m_handler->slotZoomFitView();
    EXPECT_TRUE(Moved(zoomed, camera()));
    EXPECT_TRUE(stack().empty());

    // The perspective command flips the projection, so the test compares with the value before and
    // does not assume which one the view starts with.
    const bool orthographic = scene()->GetViewPort()->IsOrthographicProjection();
    m_handler->slotPerspectiveView();
    EXPECT_NE(scene()->GetViewPort()->IsOrthographicProjection(), orthographic);
    m_handler->slotFrontView();
    EXPECT_TRUE(stack().empty());

    // Zoom to an empty selection only stops.
    const LYR::Camera before(camera());
    m_handler->slotZoomToSelectionView();
    EXPECT_FALSE(Moved(before, camera()));
    EXPECT_TRUE(stack().empty());

    // Hide and show the selection.
    SelectManager* selection = m_facade->editor->selectManager();
    // Both commands below work on the selection, so the cylinder is selected first; it must stay
    // selected while hidden for the second command to bring it back.
    selection->select(ObjectMapper::toRepresent(m_facade->editor, m_facade->cylinder()->id()), false);
    m_handler->slotHideSelectedObjects();
    EXPECT_FALSE(m_facade->cylinder()->isVisible());
    m_handler->slotShowSelectedObjectsInTree();
    EXPECT_TRUE(m_facade->cylinder()->isVisible());
    EXPECT_TRUE(stack().empty());
}

TEST_F(ToolsGLTest, TheDefaultToolCommandIsPostedAndRemovesTheTopTool)
{
    m_handler->SetCurrentAction(Code(0xF0000013U));
    ASSERT_EQ(stack().size(), 1u);
    m_handler->slotDefaultView();
    // The command only posts an event, so right after the call the pan tool is still in the stack;
    // the wait below runs the event loop that delivers it.
    EXPECT_EQ(stack().size(), 1u) << "not before the event arrives";
    EXPECT_TRUE(core_gltest::WaitFor([&] { return stack().empty(); }, 3000));
    EXPECT_EQ(scene()->GetCurrentAction(), scene()->GetDefaultAction());

    // Without an editor nothing happens at all.
    Getter none(nullptr);
    Handler idle(&none);
    EXPECT_EQ(idle.SetCurrentAction(Code(0xF0000015U)), nullptr);
    idle.slotDefaultView();
    // Lets anything that was posted arrive while the idle handler is still alive.
    QTest::qWait(20);
}

} // namespace tools_test
