/*
 * Keeps a scene's frame graph root, render policy and picking choices, and packs them into the
 * record from which the back end is created. The picking values live in a separate object that the
 * constructor makes and the destructor drops; the getters and the record read through it.
 */
#include "render/frontend/lyr_rendersettings.h"

#include "render/framegraph/lyr_framegraphnode.h"
#include "render/frontend/lyr_rendersettings_p.h"

namespace LYR {

LYR_OBJECT_IMPL(RenderSettings)

RenderSettings::RenderSettings(Node* parent) : Feature(*new RenderSettingsPrivate, parent)
{
    RenderSettingsPrivate& d = lyr_d();
    // Made before the node joins, because CreateNodeModification and the picking getters
    // dereference this pointer without a check.
    d.m_pPickingSettings = std::make_unique<PickingSettings>();
    d.JoinOnConstruction();
}

RenderSettings::~RenderSettings()
{
    lyr_d().m_pPickingSettings.reset();
}

FrameGraphNode* RenderSettings::GetActiveFrameGraph() const
{
    return lyr_d().m_pActiveFrameGraph;
}

void RenderSettings::SetActiveFrameGraph(FrameGraphNode* root)
{
    RenderSettingsPrivate& d = lyr_d();
    if (root == d.m_pActiveFrameGraph)
        return;
    // A root that already has a parent stays where it is in the tree. The previous root is neither
    // deleted nor detached, and null merely clears the choice.
    if (root && !root->GetParent())
        root->SetParent(this);
    d.m_pActiveFrameGraph = root;
}

int RenderSettings::GetRenderPolicy() const
{
    return lyr_d().m_renderPolicy;
}

PickingSettings* RenderSettings::GetPickingSettings() const
{
    return lyr_d().m_pPickingSettings.get();
}

int RenderSettings::GetPickMethod() const
{
    return lyr_d().m_pPickingSettings->GetPickMethod();
}

int RenderSettings::GetPickResultMode() const
{
    return lyr_d().m_pPickingSettings->GetPickResultMode();
}

std::shared_ptr<NCreatedModificationBasic> RenderSettings::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<RenderSettingsData>>(const_cast<RenderSettings*>(this));
    const RenderSettingsPrivate& d = lyr_d();
    // Without an active graph the record keeps its default-constructed key.
    if (d.m_pActiveFrameGraph)
        record->m_data.m_activeFrameGraphKey = d.m_pActiveFrameGraph->GetUniqueKey();
    record->m_data.m_renderPolicy = d.m_renderPolicy;
    record->m_data.m_pickMethod = d.m_pPickingSettings->GetPickMethod();
    record->m_data.m_pickResultMode = d.m_pPickingSettings->GetPickResultMode();
    return record;
}

RenderSettingsPrivate& RenderSettings::lyr_d()
{
    return static_cast<RenderSettingsPrivate&>(Feature::lyr_d());
}

const RenderSettingsPrivate& RenderSettings::lyr_d() const
{
    return static_cast<const RenderSettingsPrivate&>(Feature::lyr_d());
}

RenderSettingsPrivate::RenderSettingsPrivate() = default;

RenderSettingsPrivate::~RenderSettingsPrivate() = default;

} // namespace LYR
