#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/internal/lyr_pickingsettings.h"

#include <memory>

namespace LYR {

class LYR_API RenderSettingsPrivate : public FeaturePrivate
{
public:
    RenderSettingsPrivate();
    ~RenderSettingsPrivate() override;

    FrameGraphNode* m_pActiveFrameGraph = nullptr;
    int m_renderPolicy = RenderSettings::Always;
    // Outside the node tree: its values travel in the settings' created record.
    std::unique_ptr<PickingSettings> m_pPickingSettings;
};

} // namespace LYR
