#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "render/frontend/lyr_rendersettings.h"

namespace LYR {

class LYR_API RenderSettingsPrivate : public FeaturePrivate
{
public:
    RenderSettingsPrivate();

    FrameGraphNode* m_pActiveFrameGraph = nullptr;
    int m_renderPolicy = RenderSettings::Always;
    int m_pickMethod = 1;
    int m_pickResultMode = 0;
};

} // namespace LYR
