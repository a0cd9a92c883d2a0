/*
 * Turns mouse drags into camera steps made by the view's process manager. The shared m_state
 * carries the phase from handler to handler: 0 is idle, 1 dragging, 2 finished and about to stop,
 * 3 spinning after the release. The four tools differ in their constructor arguments; the orbit
 * alone also overrides the two hooks, beforePress and keepsRunningAfterRelease, and turns the
 * camera itself from awake while the state is 3. A press must come first, because moves are
 * dropped in any state but 1.
 */
#include "viewactions/gr_actionnavigation.h"

#include "services/gr_globalflags.h"
#include "services/vlog.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_event.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "interaction/lyr_prcameraorbit.h"
#include "interaction/lyr_processmanager.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_graphicview.h"
#include "viewer/lyr_viewevent.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <cmath>
#include <exception>

namespace {

// Radians in one degree, so 90 degrees become about 1.5708; awake needs it because the orbit's
// angles are converted before they reach the camera.
constexpr double kDegree = M_PI / 180.0;

bool pressesDrag(const LYR::OMouseEvent& event)
{
    return event.GetButton() == LYR::LeftButton || event.GetButton() == LYR::MiddleButton;
}

} // namespace

ActionNavigation::ActionNavigation(unsigned int code, const std::wstring& name, IEditorDocument* editor,
                                   int processId, int cursor, bool sendsBox, bool hidesEdges)
    : ActionBase(static_cast<int>(code), name, editor), m_processId(processId), m_cursor(cursor),
      m_sendsBox(sendsBox), m_hidesEdges(hidesEdges)
{
}

ActionNavigation::~ActionNavigation() = default;

LYR::ActionType ActionNavigation::GetTypeAction()
{
    return static_cast<LYR::ActionType>(uniqueId().uniqueIdentifier());
}

// Null without a view or a manager, so callers check the result before each use.
LYR::ProcessManager* ActionNavigation::processes() const
{
    return m_view ? m_view->GetInteractorManager() : nullptr;
}

// Any link from the view to the container may be missing; the switch is then skipped silently. The
// shared pointer keeps the container alive for the length of the call.
void ActionNavigation::setLevelOfDetail(bool on)
{
    LYR::SceneContent* content = m_view ? m_view->GetSceneContent() : nullptr;
    const std::shared_ptr<LYR::RenderContainer> container = content ? content->GetContainer() : nullptr;
    if (container)
        container->SetLevelOfDetailEnabled(on, m_view->GetViewPort());
}

void ActionNavigation::Start(int state)
{
    ActionBase::Start(state);
    m_state = 0;
    UpdateMouseButtonHints();
}

void ActionNavigation::Stop(bool update)
{
    ActionBase::Stop(update);
    if (update)
        Redraw();
}

// Acts only in state 2, which MouseReleaseEvent sets just before calling it; a call while idle,
// dragging or spinning does nothing.
void ActionNavigation::Trigger()
{
    if (m_state == 2)
        Stop(true);
}

void ActionNavigation::UpdateMouseCursor()
{
    // States 0 and 1 show the tool's cursor; a finished or spinning tool leaves the cursor as it
    // is.
    if (m_state < 2 && m_view)
        m_view->SetMouseCursor(static_cast<LYR::CursorType>(m_cursor));
}

void ActionNavigation::MousePressEvent(LYR::OMouseEvent& event)
{
    if (!pressesDrag(event))
        return;
    // Must run before the process is activated below: the orbit clears its old angles here and
    // shuts down a process that is still spinning.
    beforePress();
    m_state = 1;
    const MbCartPoint3D& at = event.GetScreenPos();
    LYR::CameraEvent drag(at.x, at.y);
    LYR::SceneContent* content = m_view ? m_view->GetSceneContent() : nullptr;
    if (m_sendsBox && content)
        drag.SetBoundingBox(content->GetBoundingBox());
    if (LYR::ProcessManager* manager = processes())
        manager->ActivateProcess(m_processId, &drag);
    setLevelOfDetail(true);
    Redraw();
}

void ActionNavigation::MouseMoveEvent(LYR::OMouseEvent& event)
{
    // Only state 1 feeds the process, so moving the pointer over a spinning orbit, state 3, does
    // not disturb it.
    LYR::ProcessManager* manager = processes();
    if (m_state != 1 || !manager || !manager->IsExistActiveProcess())
        return;
    const MbCartPoint3D& at = event.GetScreenPos();
    LYR::CameraEvent step(at.x, at.y);
    manager->MoveActivateProcess(&step);
    // Edges are hidden from the first move on, not at the press, so a plain click leaves them
    // drawn.
    if (m_hidesEdges && GrGlobalFlags::isHideEdges())
        LYR::GlobalFlags::SetHideEdges(true);
    Redraw();
}

void ActionNavigation::MouseReleaseEvent(LYR::OMouseEvent&)
{
    // A true answer skips the whole clean-up below: the process stays active and the level of
    // detail stays reduced for as long as the spin goes on.
    if (keepsRunningAfterRelease())
        return;
    LYR::ProcessManager* manager = processes();
    if (manager && manager->IsExistActiveProcess())
        manager->DeactivateProcess();
    setLevelOfDetail(false);
    if (m_hidesEdges)
        LYR::GlobalFlags::SetHideEdges(false);
    Redraw();
    // A command goes back to idle and waits for the next drag. Any other tool moves to state 2,
    // the one state in which Trigger stops it.
    if (isAsCommand()) {
        m_state = 0;
        return;
    }
    m_state = 2;
    Trigger();
}

ActionPanoramic::ActionPanoramic(IEditorDocument* editor)
    : ActionNavigation(0xF0000013U, L"ActionPanoramic", editor, LYR::ProcessManager::PanProcess, 23, false, true)
{
}

ActionRotate::ActionRotate(IEditorDocument* editor)
    : ActionNavigation(0xF0000014U, L"ActionRotate", editor, LYR::ProcessManager::RotateProcess, 24, true, true)
{
}

ActionZoom::ActionZoom(IEditorDocument* editor)
    : ActionNavigation(0xF0000016U, L"ActionZoom", editor, LYR::ProcessManager::ZoomProcess, 25, true, false)
{
}

ActionOrbit::ActionOrbit(IEditorDocument* editor)
    : ActionNavigation(0xF0000015U, L"ActionOrbit", editor, LYR::ProcessManager::OrbitProcess, 24, true, true)
{
}

ActionOrbit::~ActionOrbit() = default;

void ActionOrbit::Start(int state)
{
    ActionNavigation::Start(state);
    // Dropping the earlier connection first keeps a second Start from leaving two of them, which
    // would turn the camera twice at each wake-up.
    if (m_dispatcher)
        disconnect(m_dispatcher, &QAbstractEventDispatcher::awake, this, &ActionOrbit::awake);
    m_dispatcher = QAbstractEventDispatcher::instance();
    // The tool is the connection's context: a deleted tool leaves no connection behind.
    if (m_dispatcher)
        connect(m_dispatcher, &QAbstractEventDispatcher::awake, this, &ActionOrbit::awake);
}

void ActionOrbit::Stop(bool update)
{
    // The base Stop is called directly, not ActionNavigation's, so that the one redraw comes last,
    // after the process is off and full detail is back.
    ActionBase::Stop(update);
    if (m_dispatcher)
        disconnect(m_dispatcher, &QAbstractEventDispatcher::awake, this, &ActionOrbit::awake);
    m_dispatcher = nullptr;
    LYR::ProcessManager* manager = processes();
    if (manager && manager->IsExistActiveProcess())
        manager->DeactivateProcess();
    if (m_view && m_view->GetSceneContent())
        setLevelOfDetail(false);
    if (update)
        Redraw();
}

void ActionOrbit::beforePress()
{
    LYR::ProcessManager* manager = processes();
    auto* orbit = manager ? dynamic_cast<LYR::PrCameraOrbit*>(manager->GetProcess(LYR::ProcessManager::OrbitProcess))
                          : nullptr;
    if (!orbit)
        return;
    // The last drag's angles go with every press, so a click without motion never spins.
    orbit->ResetAngles();
    // Only a running orbit is ended here; a different active process is left alone.
    if (manager->GetActiveProcessId() == LYR::ProcessManager::OrbitProcess)
        manager->DeactivateProcess();
}

// Asked at release while the process is still active, which awake requires later. Without the
// option, the orbit process or a non-zero angle it answers false, and the release finishes the
// drag in the usual way.
bool ActionOrbit::keepsRunningAfterRelease()
{
    if (!GrGlobalFlags::isContinuesOrbit())
        return false;
    LYR::ProcessManager* manager = processes();
    auto* orbit = manager ? dynamic_cast<LYR::PrCameraOrbit*>(manager->GetProcess(LYR::ProcessManager::OrbitProcess))
                          : nullptr;
    if (!orbit)
        return false;
    double a = 0.0, b = 0.0, c = 0.0;
    orbit->GetAngles(a, b, c);
    if (a == 0.0 && b == 0.0 && c == 0.0)
        return false;
    m_state = 3;
    return true;
}

// One step of the spin, adding the same angles at each wake-up: with a = 2, fifty calls add up to
// 100 degrees. The state, the option and the active process are tested anew each time, so a change
// in any one of them halts the turning. Exceptions are caught here because Qt does not support
// them passing through a signal's emission.
void ActionOrbit::awake()
{
    try {
        LYR::ProcessManager* manager = processes();
        if (m_state != 3 || !GrGlobalFlags::isContinuesOrbit() || !manager ||
            manager->GetActiveProcessId() != LYR::ProcessManager::OrbitProcess)
            return;
        auto* orbit = dynamic_cast<LYR::PrCameraOrbit*>(manager->GetActiveProcess());
        LYR::Camera* turned = camera();
        if (!orbit || !turned)
            return;
        double a = 0.0, b = 0.0, c = 0.0;
        orbit->GetAngles(a, b, c);
        turned->Orbit(a * kDegree, b * kDegree);
        turned->Roll(c * kDegree);
        Redraw();
        // Holds the thread for at least 10 ms a step, which limits the spin to about 100 steps a
        // second.
        QThread::msleep(10);
    } catch (const std::exception& e) {
        VLOG_HERE().level2(QStringLiteral("orbit spin: %1").arg(QString::fromUtf8(e.what())));
    }
}
