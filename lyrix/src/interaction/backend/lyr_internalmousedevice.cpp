/*
 * Turns batches of mouse events into three button states and two drag axes. UpdateMouseState
 * writes this state under the device mutex; IsButtonPressed, GetSensitivity and IsDragging read it
 * under the same mutex, while GetAxisValue relies on its caller holding it. Creation and property
 * records supply the sensitivity that scales the movement. The functor takes nodes from the input
 * handler's mouse table, resets them before use and registers their handles, which Destroy
 * withdraws before it frees the slot.
 */
#include "interaction/backend/lyr_internalmousedevice_p.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalcoordtuning_p.h"
#include "interaction/frontend/lyr_mousedevice.h"

#include <cstring>

namespace LYR {

InternalMouseDevice::InternalMouseDevice() : AbsPhysicDeviceBackendNode(ReadOnly) {}

InternalMouseDevice::~InternalMouseDevice() = default;

void InternalMouseDevice::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<PhysicDeviceCreatedState<MouseDeviceData>>(record)) {
        // The lock ends with this block, so the base call below runs without it.
        MutexLocker locker(&GetDeviceMutex());
        m_sensitivity = created->m_data.m_sensitivity;
    }
    AbsPhysicDeviceBackendNode::InitFromCreatedRecord(record);
}

void InternalMouseDevice::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (!record)
        return;
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        // The front end names its property "sensitiveness".
        if (std::strcmp(name.c_str(), "sensitiveness") == 0 || std::strcmp(name.c_str(), "sensitivity") == 0) {
            const float sensitivity = detail::lyr_VariantToFloat(updated->PeekValue());
            MutexLocker locker(&GetDeviceMutex());
            m_sensitivity = sensitivity;
        }
        return;
    }
    if (record->GetKind() == KindPropertyNodeAdded || record->GetKind() == KindPropertyNodeRemoved)
        AbsPhysicDeviceBackendNode::OnModification(record);
}

float InternalMouseDevice::GetAxisValue(int axis)
{
    // Called with the device mutex held (GetProcessedAxisValue).
    switch (axis) {
    case 0:
        return m_axisX;
    case 1:
        return m_axisY;
    default:
        return 0.0f;
    }
}

bool InternalMouseDevice::IsButtonPressed(int buttonId)
{
    MutexLocker locker(&GetDeviceMutex());
    // The first matching bit decides: an id of 48 (16 + 32) reports the left button alone, even
    // when the middle one is down.
    if (buttonId & InputEvent::LeftButton)
        return m_left;
    if (buttonId & InputEvent::MiddleButton)
        return m_middle;
    if (buttonId & InputEvent::RightButton)
        return m_right;
    return false;
}

void InternalMouseDevice::UpdateMouseState(const std::vector<MouseEvent>& events)
{
    MutexLocker locker(&GetDeviceMutex());
    // The axes hold the movement of one batch; without this restart a resting mouse would go on
    // reporting its last drag.
    m_axisX = 0.0f;
    m_axisY = 0.0f;
    for (const MouseEvent& event : events) {
        const unsigned flags = event.GetFlags();
        // The flags replace all three states, so a press and its release in one batch end as
        // released.
        m_left = (flags & InputEvent::LeftButton) != 0;
        m_middle = (flags & InputEvent::MiddleButton) != 0;
        m_right = (flags & InputEvent::RightButton) != 0;
        const bool pressed = m_left || m_middle || m_right;
        const double x = event.GetWindowPos().GetX();
        const double y = event.GetWindowPos().GetY();
        // Movement counts only if a button was already down at the previous event, so the press
        // just sets the starting point and causes no jump. With sensitivity 0.1, a press at (100,
        // 50) and a move to (110, 45) add 1.0 to X and 0.5 to Y: a falling window y counts as
        // positive.
        if (m_dragging && pressed) {
            m_axisX += float((x - m_lastX) * double(m_sensitivity));
            m_axisY += float((m_lastY - y) * double(m_sensitivity));
        }
        m_dragging = pressed;
        m_lastX = x;
        m_lastY = y;
    }
}

float InternalMouseDevice::GetSensitivity()
{
    MutexLocker locker(&GetDeviceMutex());
    return m_sensitivity;
}

bool InternalMouseDevice::IsDragging()
{
    MutexLocker locker(&GetDeviceMutex());
    return m_dragging;
}

// Restores the values of the member initialisers, so a reused slot starts like a new device.
void InternalMouseDevice::ResetOwnState()
{
    m_axisX = 0.0f;
    m_axisY = 0.0f;
    m_left = m_right = m_middle = false;
    m_lastX = m_lastY = 0.0;
    m_dragging = false;
    m_sensitivity = 0.1f;
}

InternalMouseDeviceFunctor::InternalMouseDeviceFunctor(InputDevicesLyrix* aspect, InputHandler* handler)
    : m_pInputAspect(aspect), m_pInputHandler(handler)
{
}

InternalMouseDeviceFunctor::~InternalMouseDeviceFunctor() = default;

InternalNodeBasic* InternalMouseDeviceFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    auto& manager = m_pInputHandler->GetMouseDeviceManager();
    const Handle handle = manager.GetOrAcquireHandle(record->GetSubjectKey());
    InternalMouseDevice* device = manager.GetData(handle);
    // A reused slot keeps what its last device left.
    device->ResetDeviceState();
    device->SetInputAspect(m_pInputAspect);
    device->SetInputHandler(m_pInputHandler);
    m_pInputHandler->AddMouseDevice(handle);
    return device;
}

InternalNodeBasic* InternalMouseDeviceFunctor::Lookup(NodeKey key)
{
    return m_pInputHandler->GetMouseDeviceManager().LookupResource(key);
}

void InternalMouseDeviceFunctor::Destroy(NodeKey key)
{
    auto& manager = m_pInputHandler->GetMouseDeviceManager();
    // The handle is looked up by key, so this has to come before ReleaseResource gives the key's
    // slot back.
    m_pInputHandler->RemoveMouseDevice(manager.LookupHandle(key));
    manager.ReleaseResource(key);
}

} // namespace LYR
