/*
 * Keeps the chain from an input device to a logical axis value on the frontend side: a listener
 * points at one device, the location listener adds an axis index, and a coordinate lists its
 * listeners. Configuration goes out as created records that name nodes by key. The value comes the
 * other way, in a property record that SceneModificationEvent converts, stores and announces. The
 * device and location setters compare first, store next and emit last, so a slot that reads back
 * sees the new state and one that sets the same value again ends the chain.
 */
#include "interaction/frontend/lyr_coordinate.h"

#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/frontend/lyr_inputlist_p.h"

#include <cstring>

namespace LYR {

class AbsCoordinateListenerPrivate : public NodePrivate
{
public:
    // A destroyed hook is registered while this is set, so whatever changes the pointer has to
    // move the hook with it.
    AbsInputDevice* m_pDevice = nullptr;
};

class CoordLocationListenerPrivate : public AbsCoordinateListenerPrivate
{
public:
    int m_location = -1;
};

class CoordinatePrivate : public NodePrivate
{
public:
    std::vector<AbsCoordinateListener*> m_inputs;
    // Stored as received: the range -1 to 1 is kept by the sender, not here.
    float m_value = 0.0f;
};

LYR_OBJECT_IMPL(AbsCoordinateListener)

AbsCoordinateListener::AbsCoordinateListener(AbsCoordinateListenerPrivate& d, Node* parent) : Node(d, parent) {}

AbsCoordinateListener::~AbsCoordinateListener()
{
    // Done in the base destructor so that each concrete listener gets it; the hook's callback
    // captures this and must not outlive the listener.
    AbsCoordinateListenerPrivate& d = lyr_d();
    if (d.m_pDevice)
        d.RemoveNodeDestroyedHook(d.m_pDevice);
}

AbsInputDevice* AbsCoordinateListener::GetInteractionDevice() const
{
    return lyr_d().m_pDevice;
}

void AbsCoordinateListener::SetInteractionDevice(AbsInputDevice* pInteractionDevice)
{
    AbsCoordinateListenerPrivate& d = lyr_d();
    if (pInteractionDevice == d.m_pDevice)
        return;
    // Has to run while m_pDevice still names the old device. If the hook on device A stayed after
    // a switch to B, destroying A would call the setter with null and drop B.
    if (d.m_pDevice)
        d.RemoveNodeDestroyedHook(d.m_pDevice);
    if (pInteractionDevice && !pInteractionDevice->GetParent())
        pInteractionDevice->SetParent(this);
    d.m_pDevice = pInteractionDevice;
    // When the device is destroyed, the callback re-enters this setter with null: m_pDevice is
    // still set, so the early return does not apply, and the hook is removed, the pointer cleared
    // and the signal emitted in one pass.
    if (pInteractionDevice)
        d.AddNodeDestroyedHook(pInteractionDevice, [this] { SetInteractionDevice(nullptr); });
    OnInteractionDeviceModified(pInteractionDevice);
}

void AbsCoordinateListener::OnInteractionDeviceModified(AbsInputDevice* pInteractionDevice)
{
    lyr_Emit(&AbsCoordinateListener::OnInteractionDeviceModified, pInteractionDevice);
}

AbsCoordinateListenerPrivate& AbsCoordinateListener::lyr_d()
{
    return static_cast<AbsCoordinateListenerPrivate&>(Node::lyr_d());
}

const AbsCoordinateListenerPrivate& AbsCoordinateListener::lyr_d() const
{
    return static_cast<const AbsCoordinateListenerPrivate&>(Node::lyr_d());
}

LYR_OBJECT_IMPL(CoordLocationListener)

CoordLocationListener::CoordLocationListener(Node* parent)
    : AbsCoordinateListener(*new CoordLocationListenerPrivate, parent)
{
    // The abstract base leaves this call to the concrete class, since the record to create is the
    // concrete class's own.
    lyr_d().JoinOnConstruction();
}

CoordLocationListener::~CoordLocationListener() = default;

int CoordLocationListener::GetLocation() const
{
    return lyr_d().m_location;
}

void CoordLocationListener::SetLocation(int loc)
{
    CoordLocationListenerPrivate& d = lyr_d();
    if (loc == d.m_location)
        return;
    d.m_location = loc;
    OnLocationModified(loc);
}

void CoordLocationListener::OnLocationModified(int loc)
{
    lyr_Emit(&CoordLocationListener::OnLocationModified, loc);
}

std::shared_ptr<NCreatedModificationBasic> CoordLocationListener::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<InternalCoordLocationData>>(
        const_cast<CoordLocationListener*>(this));
    const CoordLocationListenerPrivate& d = lyr_d();
    // A listener without a device is written as the zero key, so the reader needs no separate
    // flag.
    record->m_data.m_sourceDevice = d.m_pDevice ? d.m_pDevice->GetUniqueKey() : NodeKey::ZERO;
    record->m_data.m_location = d.m_location;
    return record;
}

CoordLocationListenerPrivate& CoordLocationListener::lyr_d()
{
    // Unchecked cast, valid because the constructor passes a CoordLocationListenerPrivate up to
    // Node; a derived class would have to pass a private type derived from it.
    return static_cast<CoordLocationListenerPrivate&>(Node::lyr_d());
}

const CoordLocationListenerPrivate& CoordLocationListener::lyr_d() const
{
    return static_cast<const CoordLocationListenerPrivate&>(Node::lyr_d());
}

LYR_OBJECT_IMPL(Coordinate)

Coordinate::Coordinate(Node* parent) : Node(*new CoordinatePrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

Coordinate::~Coordinate()
{
    CoordinatePrivate& d = lyr_d();
    detail::lyr_UnhookListed(d, d.m_inputs);
}

void Coordinate::AddInput(AbsCoordinateListener* input)
{
    detail::lyr_AddListed(lyr_d(), lyr_d().m_inputs, input, "input", [this, input] { RemoveInput(input); });
}

void Coordinate::RemoveInput(AbsCoordinateListener* input)
{
    detail::lyr_RemoveListed(lyr_d(), lyr_d().m_inputs, input, "input");
}

std::vector<AbsCoordinateListener*> Coordinate::GetInputs() const
{
    return lyr_d().m_inputs;
}

float Coordinate::GetValue() const
{
    return lyr_d().m_value;
}

void Coordinate::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated || std::strcmp(updated->GetPropertyName().c_str(), "value") != 0)
        return;
    const Variant& value = updated->PeekValue();
    // Starts at 0 so that a kind without a case resets the coordinate: a bool arriving while the
    // value is 0.5 stores 0 and emits 0, while an int 1 stores 1.
    float number = 0.0f;
    switch (value.GetType()) {
    case VariantType::Float:
        number = value.GetFloat();
        break;
    case VariantType::Double:
        number = float(value.GetDouble());
        break;
    case VariantType::Int:
        number = float(value.GetInt());
        break;
    default:
        break;
    }
    CoordinatePrivate& d = lyr_d();
    // A repeated value ends here, so an axis held at 0.5 emits once and not again for each record.
    if (number == d.m_value)
        return;
    d.m_value = number;
    ValueModified(number);
}

void Coordinate::ValueModified(float value)
{
    lyr_Emit(&Coordinate::ValueModified, value);
}

std::shared_ptr<NCreatedModificationBasic> Coordinate::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<CoordinateData>>(const_cast<Coordinate*>(this));
    record->m_data.m_inputKeys = detail::lyr_KeysOf(lyr_d().m_inputs);
    return record;
}

CoordinatePrivate& Coordinate::lyr_d()
{
    return static_cast<CoordinatePrivate&>(Node::lyr_d());
}

const CoordinatePrivate& Coordinate::lyr_d() const
{
    return static_cast<const CoordinatePrivate&>(Node::lyr_d());
}

} // namespace LYR
