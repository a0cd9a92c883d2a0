/*
 * Supplies the start-up step of device integrations, a factory without entries, and the collection
 * of setting keys for a physical device's record. Initialize stores the component before it calls
 * OnInitialize, so an override can already use GetInputAspect.
 */
#include "interaction/frontend/lyr_inputdeviceintegration.h"

#include "interaction/frontend/lyr_absinputdevice.h"
#include "interaction/frontend/lyr_coordtuning.h"

namespace LYR {

LYR_OBJECT_IMPL(InputDeviceIntegration)

InputDeviceIntegration::InputDeviceIntegration(Object* parent) : Object(parent) {}

InputDeviceIntegration::~InputDeviceIntegration() = default;

void InputDeviceIntegration::Initialize(InputDevicesLyrix* aspect)
{
    m_pInputAspect = aspect;
    OnInitialize();
}

std::vector<String> InputDeviceIntegrationFactory::GetKeys()
{
    return {};
}

InputDeviceIntegration* InputDeviceIntegrationFactory::Create(const String&, const std::vector<String>&)
{
    return nullptr;
}

PhysicDeviceCreatedStateBase::PhysicDeviceCreatedStateBase(Node* device) : NCreatedModificationBasic(device)
{
    if (const auto* input = dynamic_cast<const AbsInputDevice*>(device)) {
        // The keys are copied during construction; settings added to the device later do not
        // appear in this record.
        for (const CoordTuning* setting : input->GetCoordinateSettings())
            m_axisSettingKeys.push_back(setting->GetUniqueKey());
    }
}

PhysicDeviceCreatedStateBase::~PhysicDeviceCreatedStateBase() = default;

} // namespace LYR
