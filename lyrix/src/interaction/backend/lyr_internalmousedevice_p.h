#pragma once

// The mouse's twin: each tick's mouse events become button states and two drag axes.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_event.h"
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"

#include <vector>

namespace LYR {

class InputHandler;

class LYR_API InternalMouseDevice : public AbsPhysicDeviceBackendNode
{
public:
    InternalMouseDevice();
    ~InternalMouseDevice() override;

    // "sensitiveness" (or "sensitivity") sets the sensitivity from a number; added and removed
    // "axisSettings" as the base handles them; everything else is ignored.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // The sensitivity of the MouseDeviceData payload, then the base's setting keys.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // 0 the horizontal drag, 1 the vertical one; any other axis 0.
    [[nodiscard]] float GetAxisValue(int axis) override;
    // Bit 16 the left button, else bit 32 the middle one, else bit 64 the right one.
    [[nodiscard]] bool IsButtonPressed(int buttonId) override;

    // Engine thread, once per tick. An empty tick zeroes the axes and keeps the rest.
    void UpdateMouseState(const std::vector<MouseEvent>& events);

    [[nodiscard]] float GetSensitivity();
    [[nodiscard]] bool IsDragging();

protected:
    void ResetOwnState() override;

private:
    float m_axisX = 0.0f;
    float m_axisY = 0.0f;
    bool m_left = false;
    bool m_right = false;
    bool m_middle = false;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    bool m_dragging = false;
    float m_sensitivity = 0.1f;
};

class LYR_API InternalMouseDeviceFunctor : public InternalNodeMaps
{
public:
    InternalMouseDeviceFunctor(InputDevicesLyrix* aspect, InputHandler* handler);
    ~InternalMouseDeviceFunctor() override;

    // A full table (255 live mice) fails through the handle table's assertion.
    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    void Destroy(NodeKey key) override;

private:
    InputDevicesLyrix* m_pInputAspect;
    InputHandler* m_pInputHandler;
};

} // namespace LYR
