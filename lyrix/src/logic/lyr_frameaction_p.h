/*
 * Adds no state to the feature's private part; it only gives frame actions a private type.
 */
#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "logic/lyr_frameaction.h"

namespace LYR {

class LYR_API FrameActionPrivate : public FeaturePrivate
{};

} // namespace LYR
