#pragma once

#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_node_p.h"

#include <vector>

namespace LYR {

class LYR_API EssencePrivate : public NodePrivate
{
public:
    EssencePrivate();
    explicit EssencePrivate(NodeKey key);

    // The work of Essence::RemoveFeature on a node that is still, or was, a feature: the
    // destroyed-signal hook runs it while the feature is already down to its Node part.
    void RemoveFeatureNode(Node* feature);

    void RelateFeatures(SceneNodeTables& tables) override;

    std::vector<Feature*> m_features;
};

} // namespace LYR
