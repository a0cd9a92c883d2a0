#pragma once

// The base of every physical-device twin: raw axis values and button states from the device,
// processed axis values through the coordinate settings bound to each axis (dead band, then a
// moving average of three reads).

#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_internalnodebasic_p.h"
#include "corelib/thread/lyr_mutex.h"

#include <cstdint>
#include <vector>

namespace LYR {

class InputDevicesLyrix;
class InputHandler;
class InternalCoordTuning;

namespace detail {

// A moving average with a running float sum, updated sample by sample.
class MovingAverage
{
public:
    explicit MovingAverage(int capacity = 3) : m_capacity(capacity), m_samples(std::size_t(capacity), 0.0f) {}
    void AddSample(float x);
    [[nodiscard]] float GetAverage() const { return m_count == 0 ? 0.0f : m_sum / float(m_count); }

private:
    int m_capacity;
    int m_count = 0;
    int m_next = 0;
    float m_sum = 0.0f;
    std::vector<float> m_samples;
};

struct AxisBinding {
    std::int32_t m_axis;
    NodeKey m_settingKey;
};

struct AxisAverage {
    std::int32_t m_axis;
    MovingAverage m_average;
};

// The dead band of a processed value, in single precision.
[[nodiscard]] LYR_API float lyr_ApplyDeadBand(float value, float deadBand);

} // namespace detail

class LYR_API AbsPhysicDeviceBackendNodePrivate : public InternalNodeBasicPrivate
{
public:
    explicit AbsPhysicDeviceBackendNodePrivate(InternalNodeBasic::AccessMode mode);

    std::vector<NodeKey> m_pendingSettingKeys;
    std::vector<detail::AxisBinding> m_bindings;
    std::vector<detail::AxisAverage> m_averages;
    InputDevicesLyrix* m_pInputAspect = nullptr;
    // Where the settings' twins are found; null finds none.
    InputHandler* m_pInputHandler = nullptr;
    // Container works of one tick may read one device at once: bindings, averages and the
    // device's own state change under it.
    Mutex m_deviceMutex;
};

class LYR_API AbsPhysicDeviceBackendNode : public InternalNodeBasic
{
public:
    ~AbsPhysicDeviceBackendNode() override;

    // Node-added "axisSettings" binds the setting's coordinates; node-removed "axisSettings"
    // drops its bindings; then the base ("enabled").
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // The pending setting keys become the record's axis-setting keys.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // Disabled, no bindings, no averages, no aspect; pending keys stay.
    virtual void Cleanup();
    // The raw value; called with the device mutex held.
    [[nodiscard]] virtual float GetAxisValue(int axis) = 0;
    [[nodiscard]] virtual bool IsButtonPressed(int buttonId) = 0;

    // Bindings brought up to date, the raw value smoothed and put through the dead band of
    // the axis's first binding; an axis without one (or whose setting is gone) reads raw.
    [[nodiscard]] float GetProcessedAxisValue(int axis);

    void SetInputAspect(InputDevicesLyrix* aspect);
    void SetInputHandler(InputHandler* handler);
    // Back to the state of a fresh slot: the factory's first step on a reused element.
    void ResetDeviceState();

    [[nodiscard]] std::vector<detail::AxisBinding> GetBindings();
    [[nodiscard]] Mutex& GetDeviceMutex() { return lyr_d().m_deviceMutex; }

    [[nodiscard]] AbsPhysicDeviceBackendNodePrivate& lyr_d();
    [[nodiscard]] const AbsPhysicDeviceBackendNodePrivate& lyr_d() const;

protected:
    explicit AbsPhysicDeviceBackendNode(AccessMode mode);
    explicit AbsPhysicDeviceBackendNode(AbsPhysicDeviceBackendNodePrivate& d);
    // The device's own state for a fresh slot; called under the device mutex.
    virtual void ResetOwnState() {}

private:
    [[nodiscard]] InternalCoordTuning* LookupSetting(NodeKey key) const;
    void RefreshBindingsLocked();
    void BindLocked(NodeKey settingKey);
};

} // namespace LYR
