#pragma once

// Coordinates: logical axes whose value, from -1 to 1, the engine computes every tick as the
// clamped sum of their listeners; a location listener reads one axis of its device.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"
#include "interaction/frontend/lyr_absinputdevice.h"

#include <memory>
#include <vector>

namespace LYR {

class AbsCoordinateListenerPrivate;
class CoordinatePrivate;
class CoordLocationListenerPrivate;

// The payload of a coordinate's created record.
struct CoordinateData {
    std::vector<NodeKey> m_inputKeys;
};

// The payload of a location listener's created record.
struct InternalCoordLocationData {
    NodeKey m_sourceDevice;
    int m_location = -1;
};

class LYR_API AbsCoordinateListener : public Node
{
    LYR_OBJECT(AbsCoordinateListener, Node)
    LYR_PROPERTY("pInteractionDevice", GetInteractionDevice, SetInteractionDevice, OnInteractionDeviceModified)

public:
    LYR_SLOT("void SetInteractionDevice(AbsInputDevice* pInteractionDevice)", SetInteractionDevice)
    LYR_SIGNAL("void OnInteractionDeviceModified(AbsInputDevice* pInteractionDevice)", OnInteractionDeviceModified)

public:
    ~AbsCoordinateListener() override;

    [[nodiscard]] AbsInputDevice* GetInteractionDevice() const;
    // A parentless device becomes the listener's child; a destroyed one is cleared (the
    // signal then carries null).
    void SetInteractionDevice(AbsInputDevice* pInteractionDevice);
    void OnInteractionDeviceModified(AbsInputDevice* pInteractionDevice);

    [[nodiscard]] AbsCoordinateListenerPrivate& lyr_d();
    [[nodiscard]] const AbsCoordinateListenerPrivate& lyr_d() const;

protected:
    AbsCoordinateListener(AbsCoordinateListenerPrivate& d, Node* parent);
};

class LYR_API CoordLocationListener : public AbsCoordinateListener
{
    LYR_OBJECT(CoordLocationListener, AbsCoordinateListener)
    LYR_PROPERTY("loc", GetLocation, SetLocation, OnLocationModified)

public:
    LYR_SLOT("void SetLocation(int loc)", SetLocation)
    LYR_SIGNAL("void OnLocationModified(int loc)", OnLocationModified)

public:
    // Location -1: no axis.
    explicit CoordLocationListener(Node* parent = nullptr);
    ~CoordLocationListener() override;

    [[nodiscard]] int GetLocation() const;
    void SetLocation(int loc);
    void OnLocationModified(int loc);

    [[nodiscard]] CoordLocationListenerPrivate& lyr_d();
    [[nodiscard]] const CoordLocationListenerPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

class LYR_API Coordinate : public Node
{
    LYR_OBJECT(Coordinate, Node)
    LYR_PROPERTY_READ_NOTIFY("value", GetValue, ValueModified)

public:
    LYR_SIGNAL("void ValueModified(float value)", ValueModified)

public:
    // Value 0, no listeners.
    explicit Coordinate(Node* parent = nullptr);
    ~Coordinate() override;

    // A listed or null listener changes nothing; a parentless one becomes the coordinate's
    // child; a watched coordinate sends "input". Removal keeps the others' order.
    void AddInput(AbsCoordinateListener* input);
    void RemoveInput(AbsCoordinateListener* input);
    [[nodiscard]] std::vector<AbsCoordinateListener*> GetInputs() const;
    [[nodiscard]] float GetValue() const;

    void ValueModified(float value);

    [[nodiscard]] CoordinatePrivate& lyr_d();
    [[nodiscard]] const CoordinatePrivate& lyr_d() const;

protected:
    // "value" records set the value (int and double converted, other kinds 0); anything else
    // is ignored.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
