#pragma once

// The keyboard's twins (device and handler), their factories, and the library's device
// integration, which finds the keyboard or mouse twin behind a device key.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"
#include "interaction/frontend/lyr_keyboarddevice.h"

#include <array>
#include <cstdint>

namespace LYR {

class InputHandler;

class LYR_API KeyboardDeviceImpl : public AbsPhysicDeviceBackendNode
{
public:
    KeyboardDeviceImpl();
    ~KeyboardDeviceImpl() override;

    // Every record is ignored, "enabled" included.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // The base's, then every key released.
    void Cleanup() override;
    // 0 for every axis.
    [[nodiscard]] float GetAxisValue(int axis) override;
    // The key's state bit; a code without one reads released.
    [[nodiscard]] bool IsButtonPressed(int keyCode) override;

    void SetFocusHandler(NodeKey handlerKey);
    [[nodiscard]] NodeKey GetFocusHandler();
    // Where a keyboard feed sets key states; a code without a bit changes nothing.
    void SetKeyPressed(int keyCode, bool pressed);

    // The key's bit as word * 32 + bit, or -1 for a code without one.
    [[nodiscard]] static int KeyBit(int keyCode);

protected:
    void ResetOwnState() override;

private:
    NodeKey m_focusHandler;
    std::array<std::uint32_t, 5> m_keyStates{};
};

class LYR_API KeyboardHandlerImpl : public InternalNodeBasic
{
public:
    KeyboardHandlerImpl();
    ~KeyboardHandlerImpl() override;

    // "sourceDevice" (a node key; a handler with focus asks the new device) and "focus" (kept;
    // true asks for focus); then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    // An enabled handler whose source is a keyboard device becomes that device's focus handler.
    void RequestFocus();
    void SetInputHandler(InputHandler* handler) { m_pInputHandler = handler; }
    [[nodiscard]] NodeKey GetSourceDeviceKey() const { return m_sourceDevice; }
    // A reused slot starts here.
    void Reset();

private:
    InputHandler* m_pInputHandler = nullptr;
    NodeKey m_sourceDevice;
    bool m_focus = false;
};

class LYR_API KeyboardDeviceFunctor : public InternalNodeMaps
{
public:
    KeyboardDeviceFunctor(InputDevicesLyrix* aspect, InputHandler* handler);
    ~KeyboardDeviceFunctor() override;

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    void Destroy(NodeKey key) override;

private:
    InputDevicesLyrix* m_pInputAspect;
    InputHandler* m_pInputHandler;
};

class LYR_API KeyboardHandlerFunctor : public InternalNodeMaps
{
public:
    explicit KeyboardHandlerFunctor(InputHandler* handler);
    ~KeyboardHandlerFunctor() override;

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    void Destroy(NodeKey key) override;

private:
    InputHandler* m_pInputHandler;
};

// The library's integration: keyboard and mouse, whose twins live in the handler's tables.
class LYR_API KeyboardMouseCommonDeviceUnion : public InputDeviceIntegration
{
    LYR_OBJECT(KeyboardMouseCommonDeviceUnion, InputDeviceIntegration)

public:
    explicit KeyboardMouseCommonDeviceUnion(InputHandler* handler);
    ~KeyboardMouseCommonDeviceUnion() override;

    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) override;
    [[nodiscard]] Object* CreatePhysicDevice(const String& name) override;
    [[nodiscard]] std::vector<NodeKey> GetPhysicDeviceKeys() const override;
    // The keyboard twin of the key, else its mouse twin, else null.
    [[nodiscard]] AbsPhysicDeviceBackendNode* GetPhysicDevice(NodeKey key) const override;
    // "Keyboard", "Mouse".
    [[nodiscard]] std::vector<String> GetDeviceNames() const override;
    void OnInitialize() override;

private:
    InputHandler* m_pInputHandler;
};

} // namespace LYR
