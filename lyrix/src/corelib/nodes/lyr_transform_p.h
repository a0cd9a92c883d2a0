/*
 * Holds a transform's state on top of the feature's: unit scale, zero translation and a
 * default-constructed matrix at first.
 */
#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/nodes/lyr_transform.h"

namespace LYR {

class LYR_API TransformPrivate : public FeaturePrivate
{
public:
    TransformPrivate();
    explicit TransformPrivate(NodeKey key);

    MbVector3D m_scale3D{1.0, 1.0, 1.0};
    MbVector3D m_translation{0.0, 0.0, 0.0};
    MbMatrix3D m_matrix;
};

} // namespace LYR
