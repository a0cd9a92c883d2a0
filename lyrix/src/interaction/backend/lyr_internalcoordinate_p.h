#pragma once

// The twins of coordinates and coordinate listeners.

#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "interaction/backend/lyr_inputhandler_p.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace LYR {

class AbsPhysicDeviceBackendNode;
class InputHandler;

class LYR_API InternalCoordinate : public InternalNodeBasic
{
public:
    InternalCoordinate();
    ~InternalCoordinate() override;

    // Node-added and node-removed "input" change the listener keys; then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] std::vector<NodeKey> GetInputs() const { return m_inputKeys; }
    // Worker thread. A "value" record to the front end when the value changes; two works
    // writing one coordinate in a tick do not tear it (the last one wins).
    void SetValue(float value);
    [[nodiscard]] float GetValue() const { return m_value.load(); }
    // No listeners, value 0, disabled.
    void Reset();

private:
    std::vector<NodeKey> m_inputKeys;
    std::atomic<float> m_value{0.0f};
};

class LYR_API AbsInternalCoordListener : public InternalNodeBasic
{
public:
    ~AbsInternalCoordListener() override;

    // "sourceDevice" or "pInteractionDevice" set the source device from a node key (anything
    // else clears it); then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // Disabled, no device.
    virtual void Cleanup();
    // This tick's contribution; worker thread.
    [[nodiscard]] virtual float Process(InputHandler* handler, std::int64_t time) = 0;

    // The device's twin in the first integration that knows it; null without a device.
    [[nodiscard]] AbsPhysicDeviceBackendNode* FindPhysicalDevice(InputHandler* handler) const;
    [[nodiscard]] NodeKey GetSourceDeviceKey() const { return m_sourceDevice; }

protected:
    AbsInternalCoordListener();
    // The source key of a created record whose payload the subclass knows.
    void SetSourceDeviceKey(NodeKey key) { m_sourceDevice = key; }

private:
    NodeKey m_sourceDevice;
};

class LYR_API InternalCoordLocationListener : public AbsInternalCoordListener
{
public:
    InternalCoordLocationListener();
    ~InternalCoordLocationListener() override;

    // "loc" or "location" (an int; another kind is ignored); then the base.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // Location 0 first.
    void Cleanup() override;
    // 0 when disabled, without an axis (-1) or without a device; else the device's processed
    // value of the axis.
    [[nodiscard]] float Process(InputHandler* handler, std::int64_t time) override;

    [[nodiscard]] int GetLocation() const { return m_location; }
    void Reset() { Cleanup(); }

private:
    int m_location = 0;
};

namespace detail {

// The coordinate sum as the front end may see it: within [-1, 1], NaN as 0.
[[nodiscard]] LYR_API float lyr_ClampAxis(float sum);

} // namespace detail

} // namespace LYR
