#pragma once

// The back-end twin of an ObjectPickerFeature: its hover and drag switches and whether it is
// pressed. The ray picking reports presses, releases, clicks, moves, entries and exits
// through it; each report travels to the feature as a change record.

#include "corelib/lyr_export.h"
#include "render/internal/lyr_internalnode.h"

#include <atomic>
#include <memory>

namespace LYR {

class PickEventObject;

class LYR_API InternalObjectPicker : public InternalNode
{
public:
    InternalObjectPicker();
    ~InternalObjectPicker() override;

    // Takes the switches of the feature's created record.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // "hoverEnabled" and "dragEnabled" follow the feature.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] bool IsPressed() const { return m_pressed.load(); }
    [[nodiscard]] bool IsHoverEnabled() const { return m_hoverEnabled.load(); }
    [[nodiscard]] bool IsDragEnabled() const { return m_dragEnabled.load(); }

    void OnPressed(const std::shared_ptr<PickEventObject>& event);
    void OnReleased(const std::shared_ptr<PickEventObject>& event);
    void OnClicked(const std::shared_ptr<PickEventObject>& event);
    void OnMoved(const std::shared_ptr<PickEventObject>& event);
    void OnEntered();
    void OnExited();

    // The key was released: a reused slot starts unpressed with both switches off.
    void ReleaseResources();

private:
    void Report(const char* name, const std::shared_ptr<PickEventObject>& event);

    // Read by the picking work on pool threads, written by records on the engine thread.
    std::atomic<bool> m_pressed{false};
    std::atomic<bool> m_hoverEnabled{false};
    std::atomic<bool> m_dragEnabled{false};
};

} // namespace LYR
