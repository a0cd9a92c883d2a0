#pragma once

// The render-settings feature of a scene's top essence: the active frame graph, the render
// policy and the picking choices. Its values reach the back end in its created record only.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

namespace LYR {

class FrameGraphNode;
class PickingSettings;
class RenderSettingsPrivate;

// The data of a render-settings created record.
struct RenderSettingsData {
    NodeKey m_activeFrameGraphKey;
    int m_renderPolicy = 1;
    int m_pickMethod = 1;
    int m_pickResultMode = 0;
};

class LYR_API RenderSettings : public Feature
{
    LYR_OBJECT(RenderSettings, Feature)

public:
    enum RenderPolicy : int { OnDemand = 0, Always = 1 };

    explicit RenderSettings(Node* parent = nullptr);
    ~RenderSettings() override;

    [[nodiscard]] FrameGraphNode* GetActiveFrameGraph() const;
    // A root without parent becomes the settings' child; the same root changes nothing.
    // Sends no record: the back end keeps the graph it was created with.
    void SetActiveFrameGraph(FrameGraphNode* root);
    [[nodiscard]] int GetRenderPolicy() const;
    // Never null; owned by the settings, outside the node tree.
    [[nodiscard]] PickingSettings* GetPickingSettings() const;
    [[nodiscard]] int GetPickMethod() const;
    [[nodiscard]] int GetPickResultMode() const;

    [[nodiscard]] RenderSettingsPrivate& lyr_d();
    [[nodiscard]] const RenderSettingsPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
