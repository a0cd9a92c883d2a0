/*
 * Turns the raw axis readings of an input device into smoothed, dead-banded values, following axis
 * settings that are bound to axes by node key. Creation only stores the setting keys; they are
 * resolved into axis bindings through the input handler at the first read, while settings added or
 * removed later adjust whichever list is in use. Each read then looks up the axis's binding,
 * averages if the setting asks for it and applies the dead band. One device mutex guards the keys,
 * bindings, averages and handler pointers.
 */
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_internalcoordtuning_p.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LYR {

namespace detail {

void MovingAverage::AddSample(float x)
{
    // Once the buffer is full, m_next points at the oldest sample, which must leave the sum before
    // it is overwritten below. With capacity 3 and samples 1, 2, 3, 4, the 4 replaces the 1 and
    // the sum goes from 6 to 9.
    if (m_count == m_capacity)
        m_sum -= m_samples[std::size_t(m_next)];
    else
        ++m_count;
    m_samples[std::size_t(m_next)] = x;
    m_sum += x;
    if (++m_next == m_capacity)
        m_next = 0;
}

// Rescales what lies outside the band so that the output starts at 0 at its edge instead of
// jumping, and an input of 1 still gives 1. With a band of 0.2, 0.15 gives 0, 0.6 gives (0.6 -
// 0.2) / 0.8 = 0.5, and -0.6 gives -0.5. The band has to stay below 1, as 1 - deadBand is the
// divisor.
float lyr_ApplyDeadBand(float value, float deadBand)
{
    if (double(std::fabs(deadBand)) <= 1e-12)
        return value;
    if (std::fabs(value) <= deadBand)
        return 0.0f;
    const float sign = value > 0.0f ? 1.0f : -1.0f;
    return (value - sign * deadBand) / (1.0f - deadBand);
}

} // namespace detail

AbsPhysicDeviceBackendNodePrivate::AbsPhysicDeviceBackendNodePrivate(InternalNodeBasic::AccessMode mode)
    : InternalNodeBasicPrivate(mode)
{
}

AbsPhysicDeviceBackendNode::AbsPhysicDeviceBackendNode(AccessMode mode)
    : AbsPhysicDeviceBackendNode(*new AbsPhysicDeviceBackendNodePrivate(mode))
{
}

AbsPhysicDeviceBackendNode::AbsPhysicDeviceBackendNode(AbsPhysicDeviceBackendNodePrivate& d) : InternalNodeBasic(d)
{
}

AbsPhysicDeviceBackendNode::~AbsPhysicDeviceBackendNode() = default;

void AbsPhysicDeviceBackendNode::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<PhysicDeviceCreatedStateBase>(record)) {
        AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
        MutexLocker locker(&d.m_deviceMutex);
        // Only the keys are kept here; no setting is looked up until RefreshBindingsLocked runs.
        d.m_pendingSettingKeys = created->GetAxisSettingKeys();
    }
}

void AbsPhysicDeviceBackendNode::OnModification(const std::shared_ptr<SceneModification>& record)
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    if (const auto added = lyr_RecordCast<PropNAddedModification>(record)) {
        if (std::strcmp(added->GetPropertyName().c_str(), "axisSettings") == 0) {
            MutexLocker locker(&d.m_deviceMutex);
            // Keys still pending are bound at the first read; one added meanwhile joins them,
            // or the refresh would drop its binding.
            if (!d.m_pendingSettingKeys.empty())
                d.m_pendingSettingKeys.push_back(added->GetAddedNodeKey());
            else
                BindLocked(added->GetAddedNodeKey());
        }
    } else if (const auto removed = lyr_RecordCast<PropNRemovedModification>(record)) {
        if (std::strcmp(removed->GetPropertyName().c_str(), "axisSettings") == 0) {
            const NodeKey key = removed->GetRemovedNodeKey();
            MutexLocker locker(&d.m_deviceMutex);
            // The key may still be pending or already bound, so both lists are purged; a key left
            // pending could be bound again by the next refresh.
            auto& pending = d.m_pendingSettingKeys;
            pending.erase(std::remove(pending.begin(), pending.end(), key), pending.end());
            auto& bindings = d.m_bindings;
            bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                          [key](const detail::AxisBinding& b) { return b.m_settingKey == key; }),
                           bindings.end());
        }
    }
    // The base class sees every record, whether or not it was handled above, and by now the device
    // mutex is released.
    InternalNodeBasic::OnModification(record);
}

// Disables the device and drops its bindings and averages, but keeps the pending keys and the
// input handler, which ResetDeviceState clears as well.
void AbsPhysicDeviceBackendNode::Cleanup()
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    MutexLocker locker(&d.m_deviceMutex);
    d.SetEnabled(false);
    d.m_bindings.clear();
    d.m_averages.clear();
    d.m_pInputAspect = nullptr;
}

void AbsPhysicDeviceBackendNode::ResetDeviceState()
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    MutexLocker locker(&d.m_deviceMutex);
    d.SetEnabled(false);
    d.m_pendingSettingKeys.clear();
    d.m_bindings.clear();
    d.m_averages.clear();
    d.m_pInputAspect = nullptr;
    d.m_pInputHandler = nullptr;
    // Runs with the device mutex still held.
    ResetOwnState();
}

float AbsPhysicDeviceBackendNode::GetProcessedAxisValue(int axis)
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    MutexLocker locker(&d.m_deviceMutex);
    RefreshBindingsLocked();
    NodeKey settingKey = NodeKey::ZERO;
    // The first binding found for the axis decides which setting applies.
    for (const detail::AxisBinding& binding : d.m_bindings) {
        if (binding.m_axis == axis) {
            settingKey = binding.m_settingKey;
            break;
        }
    }
    const float raw = GetAxisValue(axis);
    if (settingKey == NodeKey::ZERO)
        return raw;
    // A setting destroyed since it was bound leaves the axis unbound.
    const InternalCoordTuning* setting = LookupSetting(settingKey);
    if (!setting)
        return raw;
    float value = raw;
    if (setting->IsSmooth()) {
        // Averages are created on the first smoothed read of an axis, with a window of 3 samples.
        // A sample is added per call, so the window advances with reads, not with time.
        auto it = std::find_if(d.m_averages.begin(), d.m_averages.end(),
                               [axis](const detail::AxisAverage& a) { return a.m_axis == axis; });
        if (it == d.m_averages.end())
            it = d.m_averages.insert(d.m_averages.end(), detail::AxisAverage{axis, detail::MovingAverage(3)});
        it->m_average.AddSample(raw);
        value = it->m_average.GetAverage();
    }
    // The dead band comes after the averaging, so it judges the smoothed value rather than single
    // noisy samples.
    return detail::lyr_ApplyDeadBand(value, setting->GetDeadband());
}

void AbsPhysicDeviceBackendNode::SetInputAspect(InputDevicesLyrix* aspect)
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    MutexLocker locker(&d.m_deviceMutex);
    d.m_pInputAspect = aspect;
}

void AbsPhysicDeviceBackendNode::SetInputHandler(InputHandler* handler)
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    MutexLocker locker(&d.m_deviceMutex);
    d.m_pInputHandler = handler;
}

// Returns a copy, which the caller can use after the mutex is released.
std::vector<detail::AxisBinding> AbsPhysicDeviceBackendNode::GetBindings()
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    MutexLocker locker(&d.m_deviceMutex);
    RefreshBindingsLocked();
    return d.m_bindings;
}

// Reads the handler pointer without locking, so callers must hold the device mutex. Without a
// handler the result is null, and axes then read raw.
InternalCoordTuning* AbsPhysicDeviceBackendNode::LookupSetting(NodeKey key) const
{
    InputHandler* handler = lyr_d().m_pInputHandler;
    return handler ? handler->GetAxisSettingManager().LookupResource(key) : nullptr;
}

void AbsPhysicDeviceBackendNode::RefreshBindingsLocked()
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    if (d.m_pendingSettingKeys.empty())
        return;
    std::vector<detail::AxisBinding> bindings;
    for (const NodeKey key : d.m_pendingSettingKeys) {
        // A key that names no setting binds nothing.
        if (const InternalCoordTuning* setting = LookupSetting(key)) {
            for (const int axis : setting->GetCoords())
                bindings.push_back({axis, key});
        }
    }
    // Replaces the whole list and empties the pending keys, including those that resolved to
    // nothing: they are not tried again, so the handler has to be set before the first read.
    d.m_bindings = std::move(bindings);
    d.m_pendingSettingKeys.clear();
}

void AbsPhysicDeviceBackendNode::BindLocked(NodeKey settingKey)
{
    AbsPhysicDeviceBackendNodePrivate& d = lyr_d();
    const InternalCoordTuning* setting = LookupSetting(settingKey);
    if (!setting)
        return;
    for (const int axis : setting->GetCoords()) {
        // A newly added setting takes over axes that are already bound. If A covers axes 0 and 1
        // and B is added for axis 1, axis 0 stays with A and axis 1 moves to B.
        auto it = std::find_if(d.m_bindings.begin(), d.m_bindings.end(),
                               [axis](const detail::AxisBinding& b) { return b.m_axis == axis; });
        if (it != d.m_bindings.end())
            it->m_settingKey = settingKey;
        else
            d.m_bindings.push_back({axis, settingKey});
    }
}

AbsPhysicDeviceBackendNodePrivate& AbsPhysicDeviceBackendNode::lyr_d()
{
    // The cast holds because both constructors hand the base a private object of this type or one
    // derived from it.
    return static_cast<AbsPhysicDeviceBackendNodePrivate&>(InternalNodeBasic::lyr_d());
}

const AbsPhysicDeviceBackendNodePrivate& AbsPhysicDeviceBackendNode::lyr_d() const
{
    return static_cast<const AbsPhysicDeviceBackendNodePrivate&>(InternalNodeBasic::lyr_d());
}

} // namespace LYR
