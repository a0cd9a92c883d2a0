#pragma once

// A family of physical input devices that the input component consults every tick for works
// and whenever a twin needs the device back end behind a device key; and the created record of
// every physical device, carrying the keys of its coordinate settings.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class AbsPhysicDeviceBackendNode;
class InputDevicesLyrix;
class LyrixWork;
class Node;

class LYR_API InputDeviceIntegration : public Object
{
    LYR_OBJECT(InputDeviceIntegration, Object)

public:
    explicit InputDeviceIntegration(Object* parent = nullptr);
    ~InputDeviceIntegration() override;

    // Stores the aspect, then OnInitialize.
    void Initialize(InputDevicesLyrix* aspect);
    [[nodiscard]] InputDevicesLyrix* GetInputAspect() const { return m_pInputAspect; }

    // Engine thread, while the tick's works are collected.
    [[nodiscard]] virtual std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) = 0;
    [[nodiscard]] virtual Object* CreatePhysicDevice(const String& name) = 0;
    [[nodiscard]] virtual std::vector<NodeKey> GetPhysicDeviceKeys() const = 0;
    // The device back end behind `key`, or null; from works on the pool.
    [[nodiscard]] virtual AbsPhysicDeviceBackendNode* GetPhysicDevice(NodeKey key) const = 0;
    [[nodiscard]] virtual std::vector<String> GetDeviceNames() const = 0;
    virtual void OnInitialize() = 0;

private:
    InputDevicesLyrix* m_pInputAspect = nullptr;
};

// Where integrations of further device families come from. The library ships none: no names,
// and creation gives null.
class LYR_API InputDeviceIntegrationFactory
{
public:
    [[nodiscard]] static std::vector<String> GetKeys();
    // A new integration owned by the caller, or null.
    [[nodiscard]] static InputDeviceIntegration* Create(const String& name, const std::vector<String>& arguments);
};

// The created record of a physical device: its settings' keys in its list order.
class LYR_API PhysicDeviceCreatedStateBase : public NCreatedModificationBasic
{
public:
    // `device` should be an AbsInputDevice; any other node gives no keys.
    explicit PhysicDeviceCreatedStateBase(Node* device);
    ~PhysicDeviceCreatedStateBase() override;

    [[nodiscard]] std::vector<NodeKey> GetAxisSettingKeys() const { return m_axisSettingKeys; }

private:
    std::vector<NodeKey> m_axisSettingKeys;
};

template <class T>
class PhysicDeviceCreatedState : public PhysicDeviceCreatedStateBase
{
public:
    explicit PhysicDeviceCreatedState(Node* device) : PhysicDeviceCreatedStateBase(device) {}
    T m_data{};
};

} // namespace LYR
