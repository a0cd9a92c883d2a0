/*
 * Keeps the list of essences that use a feature and, while the feature is in a scene, mirrors it
 * as key pairs in the scene tables. Essence drives the list: AddFeature ends in AddEssence, and
 * RemoveFeatureNode begins with RemoveEssence. RegisterRelations writes the pairs of a feature
 * that enters a scene with essences already listed, and UnregisterRelations takes them out when it
 * leaves.
 */
#include "corelib/nodes/lyr_feature.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/nodes/lyr_scenenodetables.h"

#include <algorithm>

namespace LYR {

namespace {

const char* const kNotShareable = "Trying to assign a non shareable component to more than one Entity";

} // namespace

LYR_OBJECT_IMPL(Feature)

Feature::Feature(Node* parent) : Feature(*new FeaturePrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

Feature::Feature(NodeKey key, const String& name) : Feature(*new FeaturePrivate(key), nullptr)
{
    SetObjectName(name);
}

Feature::Feature(FeaturePrivate& d, Node* parent) : Node(d, parent) {}

// m_shareable is not copied: a source with false still gives a copy with true, under the same key.
Feature::Feature(const Feature& other) : Feature(*new FeaturePrivate(other.GetUniqueKey()), nullptr)
{
    Object::operator=(other);
}

Feature& Feature::operator=(const Feature& other)
{
    Node::operator=(other);
    return *this;
}

Feature::~Feature() = default;

FeaturePrivate& Feature::lyr_d()
{
    return static_cast<FeaturePrivate&>(Node::lyr_d());
}

const FeaturePrivate& Feature::lyr_d() const
{
    return static_cast<const FeaturePrivate&>(Node::lyr_d());
}

bool Feature::IsShareable() const
{
    return lyr_d().m_shareable;
}

void Feature::SetShareable(bool bShareable)
{
    FeaturePrivate& d = lyr_d();
    if (d.m_shareable == bShareable)
        return;
    // Stored before the signal, so that a slot calling IsShareable reads the new value. Essences
    // already listed are not checked again.
    d.m_shareable = bShareable;
    ShareableModified(bShareable);
}

void Feature::ShareableModified(bool bShareable)
{
    // As the notify signal of bShareable, this is also what property tracking listens to in a
    // watched feature.
    lyr_Emit(&Feature::ShareableModified, bShareable);
}

std::vector<Essence*> Feature::GetEssences() const
{
    return lyr_d().m_essences;
}

// ---- FeaturePrivate --------------------------------------------------------------------

FeaturePrivate::FeaturePrivate() = default;

FeaturePrivate::FeaturePrivate(NodeKey key) : NodePrivate(key) {}

void FeaturePrivate::AddEssence(Essence* essence)
{
    // No check for duplicates here: Essence::AddFeature returns early for a feature it already
    // holds.
    m_essences.push_back(essence);
    if (!m_pSceneTables)
        return;
    const NodeKey featureKey = GetUniqueKey();
    const NodeKey essenceKey = essence->GetUniqueKey();
    std::size_t others = 0;
    if (!m_pSceneTables->AddFeatureEntityOnce(featureKey, essenceKey, &others))
        return;
    // Reported only; the second relation is recorded all the same.
    if (!m_shareable && others > 0)
        Bugcheck::Warning(kNotShareable, __FILE__, __LINE__);
}

void FeaturePrivate::RemoveEssence(Essence* essence)
{
    if (m_pSceneTables)
        m_pSceneTables->RemoveFeatureEntity(GetUniqueKey(), essence->GetUniqueKey());
    // An essence that is not listed changes nothing, which RemoveFeature needs for a feature it
    // does not hold.
    m_essences.erase(std::remove(m_essences.begin(), m_essences.end(), essence), m_essences.end());
}

void FeaturePrivate::RegisterRelations(SceneNodeTables& tables)
{
    const NodeKey featureKey = GetUniqueKey();
    for (const Essence* essence : m_essences) {
        const NodeKey essenceKey = essence->GetUniqueKey();
        // The pair may be there already, as RelateFeatures of an attached essence writes it too.
        if (tables.HasFeatureEntity(featureKey, essenceKey))
            continue;
        // Tested before the pair is added: with essences A and B listed, A finds no entry, B finds
        // A and is reported, and both are recorded.
        if (!m_shareable && !tables.GetFeatureEntities(featureKey).empty())
            Bugcheck::debugger(kNotShareable, __FILE__, __LINE__);
        tables.AddFeatureEntity(featureKey, essenceKey);
    }
}

void FeaturePrivate::UnregisterRelations(SceneNodeTables& tables)
{
    // The list itself stays, so a feature that enters a scene again gets its pairs back.
    const NodeKey featureKey = GetUniqueKey();
    for (const Essence* essence : m_essences)
        tables.RemoveFeatureEntity(featureKey, essence->GetUniqueKey());
}

void FeaturePrivate::LeaveListenersSilently()
{
    // NodeDestroyed is not emitted, so the essences' hooks do not run: leave them here, with
    // the records the hooks would have sent.
    const std::vector<Essence*> essences = m_essences;
    // Walks the copy, because RemoveFeatureNode erases each essence from m_essences as it goes.
    for (Essence* essence : essences)
        essence->lyr_d().RemoveFeatureNode(&lyr_p());
}

} // namespace LYR
