/*
 * Stores the two values that PickingSettings reads; a new object starts with triangle picking.
 */
#pragma once

#include "corelib/nodes/lyr_node_p.h"
#include "render/internal/lyr_pickingsettings.h"

namespace LYR {

class LYR_API PickingSettingsPrivate : public NodePrivate
{
public:
    int m_pickMethod = PickingSettings::TrianglePicking;
    int m_pickResultMode = 0;
};

} // namespace LYR
