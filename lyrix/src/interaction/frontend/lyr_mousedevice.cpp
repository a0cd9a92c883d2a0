/*
 * Describes a mouse through the common input device interface: how many axes and buttons it has,
 * their names and the ids behind those names. All of these are fixed. The one value that changes
 * is the sensitivity: the setter drops tiny changes, then stores and emits, and the created record
 * copies the current value.
 */
#include "interaction/frontend/lyr_mousedevice.h"

#include "interaction/frontend/lyr_absinputdevice_p.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LYR {

class MouseDevicePrivate : public AbsInputDevicePrivate
{
public:
    float m_sensitiveness = 0.1f;
};

LYR_OBJECT_IMPL(MouseDevice)

MouseDevice::MouseDevice(Node* parent) : AbsInputDevice(*new MouseDevicePrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

MouseDevice::~MouseDevice() = default;

int MouseDevice::GetCoordinateCount() const
{
    return 2;
}

int MouseDevice::GetButtonCount() const
{
    return 3;
}

std::vector<String> MouseDevice::GetCoordinateNames() const
{
    return {String("X"), String("Y")};
}

std::vector<String> MouseDevice::GetButtonNames() const
{
    return {String("Left"), String("Right"), String("Center")};
}

// The comparison is case-sensitive. 0 is a valid id, so callers must test for -1 and not for zero.
int MouseDevice::GetCoordinateId(const String& name) const
{
    if (std::strcmp(name.c_str(), "X") == 0)
        return X;
    if (std::strcmp(name.c_str(), "Y") == 0)
        return Y;
    return -1;
}

// The ids are bits, not positions in GetButtonNames: "Right" is second in that list but has id 64.
// Check for -1 before using the result as a mask, since -1 has all bits set.
int MouseDevice::GetButtonId(const String& name) const
{
    if (std::strcmp(name.c_str(), "Left") == 0)
        return 16;
    if (std::strcmp(name.c_str(), "Center") == 0)
        return 32;
    if (std::strcmp(name.c_str(), "Right") == 0)
        return 64;
    return -1;
}

float MouseDevice::GetSensitiveness() const
{
    return lyr_d().m_sensitiveness;
}

void MouseDevice::SetSensitiveness(float sensitiveness)
{
    MouseDevicePrivate& d = lyr_d();
    const float old = d.m_sensitiveness;
    // The tolerance is relative. From 0.1, a new value of 0.1000005 differs by 0.0000005, which
    // times 100000 is 0.05, below 0.1, so it is dropped; 0.11 gives about 1000 and is stored. If
    // either value is 0 the minimum is 0, so only an equal value is dropped.
    if (std::min(std::fabs(sensitiveness), std::fabs(old)) >= std::fabs(sensitiveness - old) * 100000.0f)
        return;
    d.m_sensitiveness = sensitiveness;
    OnSensitivenessModified(sensitiveness);
}

void MouseDevice::OnSensitivenessModified(float sensitiveness)
{
    lyr_Emit(&MouseDevice::OnSensitivenessModified, sensitiveness);
}

void MouseDevice::SceneModificationEvent(const std::shared_ptr<SceneModification>&) {}

std::shared_ptr<NCreatedModificationBasic> MouseDevice::CreateNodeModification() const
{
    auto record = std::make_shared<PhysicDeviceCreatedState<MouseDeviceData>>(const_cast<MouseDevice*>(this));
    record->m_data.m_sensitivity = lyr_d().m_sensitiveness;
    return record;
}

MouseDevicePrivate& MouseDevice::lyr_d()
{
    return static_cast<MouseDevicePrivate&>(AbsInputDevice::lyr_d());
}

const MouseDevicePrivate& MouseDevice::lyr_d() const
{
    return static_cast<const MouseDevicePrivate&>(AbsInputDevice::lyr_d());
}

} // namespace LYR
