/*
 * Holds the feature's side of its link to essences, with the overrides that carry it into the
 * scene tables.
 */
#pragma once

#include "corelib/nodes/lyr_feature.h"
#include "corelib/nodes/lyr_node_p.h"

#include <vector>

namespace LYR {

class LYR_API FeaturePrivate : public NodePrivate
{
public:
    FeaturePrivate();
    explicit FeaturePrivate(NodeKey key);

    void AddEssence(Essence* essence);
    void RemoveEssence(Essence* essence);

    void RegisterRelations(SceneNodeTables& tables) override;
    void UnregisterRelations(SceneNodeTables& tables) override;
    void LeaveListenersSilently() override;

    bool m_shareable = true;
    // Not owned; an essence takes itself out in its destructor.
    std::vector<Essence*> m_essences;
};

} // namespace LYR
