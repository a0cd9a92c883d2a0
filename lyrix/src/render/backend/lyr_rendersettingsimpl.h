#pragma once

// The back-end twin of RenderSettings, one per renderer, and the node maps that make it and
// register it with the renderer.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "render/internal/lyr_internalnode.h"

#include <memory>

namespace LYR {

class AbsRenderer;

class LYR_API RenderSettingsImpl final : public InternalNode
{
public:
    RenderSettingsImpl();
    ~RenderSettingsImpl() override;

    // Copies the RenderSettingsData of the created record.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] int GetRenderPolicy() const { return m_renderPolicy; }
    [[nodiscard]] int GetPickMethod() const { return m_pickMethod; }
    [[nodiscard]] int GetPickResultMode() const { return m_pickResultMode; }
    [[nodiscard]] NodeKey GetActiveFrameGraphKey() const { return m_activeFrameGraphKey; }

private:
    int m_renderPolicy = 1;
    int m_pickMethod = 1;
    int m_pickResultMode = 0;
    NodeKey m_activeFrameGraphKey;
};

// The node maps of RenderSettings: the renderer's single settings twin. A second settings
// node of the scene is reported ("Renderer settings already exists") and gets no twin.
// The renderer must outlive the functor's use; the functor deletes the twin it made.
class LYR_API RenderSettingsFunctor final : public InternalNodeMaps
{
public:
    explicit RenderSettingsFunctor(AbsRenderer* renderer);
    ~RenderSettingsFunctor() override;

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    // The renderer's settings when they are the key's; null otherwise.
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override;
    // Takes the key's settings from the renderer and deletes them.
    void Destroy(NodeKey key) override;

private:
    AbsRenderer* m_pRenderer;
    std::unique_ptr<RenderSettingsImpl> m_settings;
};

} // namespace LYR
