/*
 * Pans the camera through the shared lyr_PanActivate and lyr_PanMotion, and separately builds a
 * small input graph in its constructor. One mouse device serves a left-button input command and
 * two axis listeners; the command and both coordinates sit in one container. The frame action's
 * triggered signal runs lyr_OnProcessed, which reads the graph without moving the camera.
 */
#include "interaction/lyr_prcamerapanv2.h"

#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_commandcontainer.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/lyr_prcamera_p.h"
#include "interaction/lyr_processmanager_p.h"
#include "logic/lyr_frameaction.h"

namespace LYR {

// The nine nodes start without a parent; the wiring gives each one an owner in the tree.
class PrCameraPanV2Private : public ProcessPrivate
{
public:
    MouseDevice* m_pMouse = new MouseDevice(nullptr);
    FrameAction* m_pFrameAction = new FrameAction(nullptr);
    CommandContainer* m_pContainer = new CommandContainer(nullptr);
    Command* m_pCommand = new Command(nullptr);
    InputCommand* m_pInputCommand = new InputCommand(nullptr);
    Coordinate* m_pX = new Coordinate(nullptr);
    CoordLocationListener* m_pXListener = new CoordLocationListener(nullptr);
    Coordinate* m_pY = new Coordinate(nullptr);
    CoordLocationListener* m_pYListener = new CoordLocationListener(nullptr);
};

LYR_OBJECT_IMPL(PrCameraPanV2)

PrCameraPanV2::PrCameraPanV2(Viewport* viewport, Node* parent) : Process(*new PrCameraPanV2Private, parent)
{
    // The Process constructor used here takes only the private record and the parent, so the
    // viewport is set separately. While it is null, the shared pan functions reject every event.
    SetViewport(viewport);
    PrCameraPanV2Private& d = lyr_d();
    d.m_pInputCommand->SetButtons({InputEvent::LeftButton});
    // The input command and both listeners must get the same mouse, or the button and the axes
    // would be read from different devices.
    d.m_pInputCommand->SetInteractionDevice(d.m_pMouse);
    d.m_pCommand->AddInput(d.m_pInputCommand);
    d.m_pXListener->SetLocation(MouseDevice::X);
    d.m_pXListener->SetInteractionDevice(d.m_pMouse);
    d.m_pX->AddInput(d.m_pXListener);
    d.m_pYListener->SetLocation(MouseDevice::Y);
    d.m_pYListener->SetInteractionDevice(d.m_pMouse);
    d.m_pY->AddInput(d.m_pYListener);
    d.m_pContainer->AddCommand(d.m_pCommand);
    d.m_pContainer->AddCoordinate(d.m_pX);
    d.m_pContainer->AddCoordinate(d.m_pY);
    (void)Object::Connect(d.m_pFrameAction, "triggered(float)", this, "lyr_OnProcessed(float)");
    // Only the frame action and the container become features; the command and the coordinates are
    // reached through the container.
    AddFeature(d.m_pFrameAction);
    AddFeature(d.m_pContainer);
    // Into the parent's scene once the graph is complete, so its created records carry it.
    d.JoinOnConstruction();
}

PrCameraPanV2::~PrCameraPanV2() = default;

void PrCameraPanV2::Activate(ProcessEvent* event)
{
    // Stores the last point from which the first Motion measures its step; without it, that step
    // starts from whatever point the process holds.
    lyr_PanActivate(*this, event);
}

bool PrCameraPanV2::Motion(ProcessEvent* event)
{
    return lyr_PanMotion(*this, event);
}

// Connected by its signature as text, so a rename must also be made in the Connect call and in the
// header's LYR_PRIVATE_SLOT.
void PrCameraPanV2::lyr_OnProcessed(float)
{
    const PrCameraPanV2Private& d = lyr_d();
    if (!d.m_pCommand->IsActive())
        return;
    (void)d.m_pX->GetValue();
    (void)d.m_pY->GetValue();
}

// This and the following getters hand out nodes that stay in the process's tree; callers must not
// delete them, since the private record keeps plain pointers.
MouseDevice* PrCameraPanV2::GetMouseDevice() const
{
    return lyr_d().m_pMouse;
}

FrameAction* PrCameraPanV2::GetFrameAction() const
{
    return lyr_d().m_pFrameAction;
}

CommandContainer* PrCameraPanV2::GetCommandContainer() const
{
    return lyr_d().m_pContainer;
}

Command* PrCameraPanV2::GetCommand() const
{
    return lyr_d().m_pCommand;
}

Coordinate* PrCameraPanV2::GetCoordinateX() const
{
    return lyr_d().m_pX;
}

Coordinate* PrCameraPanV2::GetCoordinateY() const
{
    return lyr_d().m_pY;
}

// The downcast holds because the constructor hands Process a PrCameraPanV2Private. The Process::
// qualifier is needed, as a plain lyr_d() would call itself.
PrCameraPanV2Private& PrCameraPanV2::lyr_d()
{
    return static_cast<PrCameraPanV2Private&>(Process::lyr_d());
}

const PrCameraPanV2Private& PrCameraPanV2::lyr_d() const
{
    return static_cast<const PrCameraPanV2Private&>(Process::lyr_d());
}

} // namespace LYR
