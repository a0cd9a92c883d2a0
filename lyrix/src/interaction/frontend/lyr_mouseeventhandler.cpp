/*
 * Receives property records sent to the handler node and emits the mouse and wheel events they
 * hold as signals. SceneModificationEvent selects by property name, checks the class of the
 * carried object and, for mouse events, picks the signal from the event type. The signals carry
 * raw pointers that the record keeps alive during the emission, so a slot that needs the event
 * later should copy it. The source device takes no part in this path: it is named by key in the
 * created record, and incoming events are not compared with it here.
 */
#include "interaction/frontend/lyr_mouseeventhandler.h"

#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/frontend/lyr_mouseeventobject.h"

#include <cstring>

namespace LYR {

class MouseEventHandlerPrivate : public FeaturePrivate
{
public:
    MouseDevice* m_pSourceDevice = nullptr;
    bool m_includesMouse = false;
    // The same object the record carried, not a copy, so an applied mark set by a MouseDown slot
    // shows here too.
    std::shared_ptr<MouseEventObject> m_lastPress;
};

LYR_OBJECT_IMPL(MouseEventHandler)

MouseEventHandler::MouseEventHandler(Node* parent) : Feature(*new MouseEventHandlerPrivate, parent)
{
    // Cleared before JoinOnConstruction, so that the joining step already sees a feature that
    // cannot be shared.
    lyr_d().m_shareable = false;
    lyr_d().JoinOnConstruction();
}

MouseEventHandler::~MouseEventHandler() = default;

MouseDevice* MouseEventHandler::GetSourceDevice() const
{
    return lyr_d().m_pSourceDevice;
}

void MouseEventHandler::SetSourceDevice(MouseDevice* pMouseDevice)
{
    MouseEventHandlerPrivate& d = lyr_d();
    if (pMouseDevice == d.m_pSourceDevice)
        return;
    if (d.m_pSourceDevice)
        d.RemoveNodeDestroyedHook(d.m_pSourceDevice);
    // A device that already has a parent keeps it, so several handlers can name one device without
    // taking it from each other.
    if (pMouseDevice && !pMouseDevice->GetParent())
        pMouseDevice->SetParent(this);
    d.m_pSourceDevice = pMouseDevice;
    // A destroyed device must not stay in m_pSourceDevice, because CreateNodeModification calls
    // GetUniqueKey on it. The hook enters this setter again with null, which unhooks, stores null
    // and emits.
    if (pMouseDevice)
        d.AddNodeDestroyedHook(pMouseDevice, [this] { SetSourceDevice(nullptr); });
    SourceDeviceModified(pMouseDevice);
}

bool MouseEventHandler::IsIncludesMouse() const
{
    return lyr_d().m_includesMouse;
}

// Protected, so outside callers can read the flag and hear of its changes through the property but
// cannot set it there.
void MouseEventHandler::SetIncludesMouse(bool includesMouse)
{
    MouseEventHandlerPrivate& d = lyr_d();
    if (includesMouse == d.m_includesMouse)
        return;
    d.m_includesMouse = includesMouse;
    IncludesMouseModified(includesMouse);
}

std::shared_ptr<MouseEventObject> MouseEventHandler::GetLastPress() const
{
    return lyr_d().m_lastPress;
}

void MouseEventHandler::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated)
        return;
    const String name = updated->GetPropertyName();
    // The record holds the event object alive through the emission.
    const Variant& value = updated->PeekValue();
    // Event objects travel as Objects; one of another class is ignored.
    const std::shared_ptr<Object> object = value.GetType() == VariantType::SharedPtr
                                               ? std::static_pointer_cast<Object>(value.GetSharedPtr())
                                               : nullptr;
    if (std::strcmp(name.c_str(), "wheel") == 0) {
        if (const auto wheel = std::dynamic_pointer_cast<WheelEventObject>(object))
            Wheel(wheel.get());
        return;
    }
    if (std::strcmp(name.c_str(), "mouse") != 0)
        return;
    const auto mouse = std::dynamic_pointer_cast<MouseEventObject>(object);
    if (!mouse)
        return;
    // The three buttons share one signal for each action, so a slot that must tell a left press
    // from a right one reads GetType of the event.
    switch (mouse->GetType()) {
    case ProcessEvent::LeftButtonPress:
    case ProcessEvent::MiddleButtonPress:
    case ProcessEvent::RightButtonPress:
        // Stored before the signal, so that a MouseDown slot calling GetLastPress gets this press
        // and not the one before. Releases, moves and double clicks leave it alone.
        lyr_d().m_lastPress = mouse;
        MouseDown(mouse.get());
        break;
    case ProcessEvent::LeftButtonRelease:
    case ProcessEvent::MiddleButtonRelease:
    case ProcessEvent::RightButtonRelease:
        MouseUp(mouse.get());
        break;
    case ProcessEvent::LeftButtonDblClick:
    case ProcessEvent::MiddleButtonDblClick:
    case ProcessEvent::RightButtonDblClick:
        MouseDblClicked(mouse.get());
        break;
    case ProcessEvent::MouseMove:
        MouseMove(mouse.get());
        break;
    default:
        break;
    }
}

std::shared_ptr<NCreatedModificationBasic> MouseEventHandler::CreateNodeModification() const
{
    auto record =
        std::make_shared<NCreatedModification<MouseEventHandlerData>>(const_cast<MouseEventHandler*>(this));
    const MouseDevice* device = lyr_d().m_pSourceDevice;
    // NodeKey::ZERO tells the receiver that no device is set.
    record->m_data.m_sourceDevice = device ? device->GetUniqueKey() : NodeKey::ZERO;
    return record;
}

// Calling a signal method is what emits it: the method hands its own address to lyr_Emit to say
// which signal is meant, so the two names must match when one is added.
void MouseEventHandler::SourceDeviceModified(MouseDevice* pMouseDevice)
{
    lyr_Emit(&MouseEventHandler::SourceDeviceModified, pMouseDevice);
}

void MouseEventHandler::IncludesMouseModified(bool includesMouse)
{
    lyr_Emit(&MouseEventHandler::IncludesMouseModified, includesMouse);
}

void MouseEventHandler::MouseDown(MouseEventObject* pMouse)
{
    lyr_Emit(&MouseEventHandler::MouseDown, pMouse);
}

void MouseEventHandler::MouseMove(MouseEventObject* pMouse)
{
    lyr_Emit(&MouseEventHandler::MouseMove, pMouse);
}

void MouseEventHandler::MouseUp(MouseEventObject* pMouse)
{
    lyr_Emit(&MouseEventHandler::MouseUp, pMouse);
}

void MouseEventHandler::Wheel(WheelEventObject* pWheel)
{
    lyr_Emit(&MouseEventHandler::Wheel, pWheel);
}

void MouseEventHandler::MouseDblClicked(MouseEventObject* pMouse)
{
    lyr_Emit(&MouseEventHandler::MouseDblClicked, pMouse);
}

MouseEventHandlerPrivate& MouseEventHandler::lyr_d()
{
    return static_cast<MouseEventHandlerPrivate&>(Feature::lyr_d());
}

const MouseEventHandlerPrivate& MouseEventHandler::lyr_d() const
{
    return static_cast<const MouseEventHandlerPrivate&>(Feature::lyr_d());
}

} // namespace LYR
