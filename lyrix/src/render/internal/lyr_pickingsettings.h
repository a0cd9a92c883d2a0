#pragma once

// How ray picking reports its hits. A render-settings feature holds one, outside the node
// tree: its values reach the back end in the settings' created record.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

namespace LYR {

class PickingSettingsPrivate;

class LYR_API PickingSettings : public Node
{
    LYR_OBJECT(PickingSettings, Node)

public:
    // Per triangle (1) or per object (any other value).
    enum PickMethod : int { BoundingVolumePicking = 0, TrianglePicking = 1 };

    explicit PickingSettings(Node* parent = nullptr);
    ~PickingSettings() override;

    // 1: hits per triangle.
    [[nodiscard]] int GetPickMethod() const;
    // 0.
    [[nodiscard]] int GetPickResultMode() const;

    [[nodiscard]] PickingSettingsPrivate& lyr_d();
    [[nodiscard]] const PickingSettingsPrivate& lyr_d() const;
};

} // namespace LYR
