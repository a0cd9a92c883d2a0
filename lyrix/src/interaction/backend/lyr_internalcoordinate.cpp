/*
 * Holds the back-end values of coordinates and finds what each listener adds to them. A listener
 * stores a source device key, resolves it through the handler's device integrations on every call
 * and reads one axis of that device. The update work sums the listeners of a coordinate, clamps
 * the sum with lyr_ClampAxis and passes it to SetValue, which reports changes to the front end.
 * Records edit the listener keys, the device and the location between these runs.
 */
#include "interaction/backend/lyr_internalcoordinate_p.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalcommand_p.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LYR {

namespace detail {

float lyr_ClampAxis(float sum)
{
    // NaN needs its own test because std::clamp compares with < and would let it through. SetValue
    // relies on this too: NaN never equals itself, so it would count as a change on every tick. A
    // sum of 1.5 becomes 1, and -0.3 stays.
    if (std::isnan(sum))
        return 0.0f;
    return std::clamp(sum, -1.0f, 1.0f);
}

} // namespace detail

// ---- InternalCoordinate ----------------------------------------------------------------

InternalCoordinate::InternalCoordinate() : InternalNodeBasic(ReadWrite) {}

InternalCoordinate::~InternalCoordinate() = default;

// Writes 0 directly rather than through SetValue, so no "value" record leaves for a slot that is
// being cleared.
void InternalCoordinate::Reset()
{
    SetEnabled(false);
    m_inputKeys.clear();
    m_value.store(0.0f);
}

void InternalCoordinate::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModification<CoordinateData>>(record))
        m_inputKeys = created->m_data.m_inputKeys;
}

// A listener key added twice stays in the list twice and counts twice in the sum: a listener at
// 0.4 then contributes 0.8.
void InternalCoordinate::OnModification(const std::shared_ptr<SceneModification>& record)
{
    detail::lyr_ApplyListRecord(record, "input", m_inputKeys);
    InternalNodeBasic::OnModification(record);
}

void InternalCoordinate::SetValue(float value)
{
    // The atomic exchange returns the previous value, so the comparison is with exactly the value
    // replaced. The test is exact, without a tolerance: 0.5 after 0.5 sends nothing, while the
    // smallest difference sends a record.
    if (m_value.exchange(value) == value)
        return;
    auto record = std::make_shared<PropUpdatedModification>(GetNodeKey());
    record->SetDeliveryFlags(DeliveryFlags(DeliverToBackEnd) | DeliverToFrontEnd);
    record->SetStaticPropertyName("value");
    record->SetValue(Variant(value));
    NotifyModification(record);
}

// ---- Listeners -------------------------------------------------------------------------

AbsInternalCoordListener::AbsInternalCoordListener() : InternalNodeBasic(ReadOnly) {}

AbsInternalCoordListener::~AbsInternalCoordListener() = default;

void AbsInternalCoordListener::Cleanup()
{
    SetEnabled(false);
    m_sourceDevice = NodeKey::ZERO;
}

// Takes nothing from the record: the payload type belongs to the subclass, which passes the device
// key on through SetSourceDeviceKey.
void AbsInternalCoordListener::InitFromCreatedRecord(const std::shared_ptr<SceneModification>&) {}

void AbsInternalCoordListener::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        // The front end's property is "pInteractionDevice".
        if (std::strcmp(name.c_str(), "pInteractionDevice") == 0 || std::strcmp(name.c_str(), "sourceDevice") == 0) {
            const Variant& value = updated->PeekValue();
            m_sourceDevice = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey::ZERO;
        }
    }
    InternalNodeBasic::OnModification(record);
}

// The lookup is repeated on each call and no pointer is kept, so a changed device key or set of
// integrations takes effect at the next Process. The first integration that returns a device wins.
AbsPhysicDeviceBackendNode* AbsInternalCoordListener::FindPhysicalDevice(InputHandler* handler) const
{
    if (!handler || m_sourceDevice == NodeKey::ZERO)
        return nullptr;
    for (InputDeviceIntegration* integration : handler->GetDeviceIntegrations()) {
        if (AbsPhysicDeviceBackendNode* device = integration ? integration->GetPhysicDevice(m_sourceDevice) : nullptr)
            return device;
    }
    return nullptr;
}

InternalCoordLocationListener::InternalCoordLocationListener() = default;

InternalCoordLocationListener::~InternalCoordLocationListener() = default;

// Resets its own field and then lets the base disable the node and clear the device. Reset calls
// this method, so a reused slot passes through both levels.
void InternalCoordLocationListener::Cleanup()
{
    m_location = 0;
    AbsInternalCoordListener::Cleanup();
}

void InternalCoordLocationListener::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModification<InternalCoordLocationData>>(record)) {
        m_location = created->m_data.m_location;
        SetSourceDeviceKey(created->m_data.m_sourceDevice);
    }
    AbsInternalCoordListener::InitFromCreatedRecord(record);
}

// A location of another kind, even a float 2.0, leaves the old one in place, whereas a device
// value of the wrong kind clears the device. The base call handles the device names, so it must
// run for every record.
void InternalCoordLocationListener::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        const Variant& value = updated->PeekValue();
        if ((std::strcmp(name.c_str(), "loc") == 0 || std::strcmp(name.c_str(), "location") == 0) &&
            value.GetType() == VariantType::Int)
            m_location = value.GetInt();
    }
    AbsInternalCoordListener::OnModification(record);
}

float InternalCoordLocationListener::Process(InputHandler* handler, std::int64_t)
{
    // Returning 0 makes a disabled or unassigned listener neutral in the sum, and the device is
    // not looked up for it. Only -1 means no axis; other locations go to the device as they are.
    if (!IsEnabled() || m_location == -1)
        return 0.0f;
    AbsPhysicDeviceBackendNode* device = FindPhysicalDevice(handler);
    return device ? device->GetProcessedAxisValue(m_location) : 0.0f;
}

} // namespace LYR
