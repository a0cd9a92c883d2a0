/*
 * Keeps both ends of the link between an essence and its features: AddFeature enters each in the
 * other's list, and RemoveFeatureNode undoes both. RemoveFeature, the destructor and the hook on a
 * feature's destruction all end in RemoveFeatureNode, so each way out sends the same record. A
 * scene's tables hold the same links as pairs of keys.
 */
#include "corelib/nodes/lyr_essence.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_feature.h"
#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/nodes/lyr_scenenodetables.h"

#include <algorithm>

namespace LYR {

LYR_OBJECT_IMPL(Essence)

Essence::Essence(Node* parent) : Essence(*new EssencePrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

Essence::Essence(EssencePrivate& d, Node* parent) : Node(d, parent) {}

// The copy has the source's key, not a new one. Without a parent it joins no scene here.
Essence::Essence(const Essence& other) : Essence(*new EssencePrivate(other.GetUniqueKey()), nullptr)
{
    Object::operator=(other);
}

Essence& Essence::operator=(const Essence& other)
{
    Node::operator=(other);
    return *this;
}

Essence::~Essence()
{
    // Done before ~Node runs, while the essence still has its watcher and its place in the scene
    // to report the removals.
    try {
        // In order, without a copy: each removal takes the first feature out of the list.
        std::vector<Feature*>& features = lyr_d().m_features;
        while (!features.empty()) {
            const std::size_t before = features.size();
            RemoveFeature(features.front());
            if (features.size() >= before)
                break;
        }
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

EssencePrivate& Essence::lyr_d()
{
    return static_cast<EssencePrivate&>(Node::lyr_d());
}

const EssencePrivate& Essence::lyr_d() const
{
    return static_cast<const EssencePrivate&>(Node::lyr_d());
}

void Essence::AddFeature(Feature* pFeature)
{
    if (!pFeature)
        Bugcheck::nullPointer("pFeature", __FILE__, __LINE__);
    EssencePrivate& d = lyr_d();
    if (std::find(d.m_features.begin(), d.m_features.end(), pFeature) != d.m_features.end())
        return;
    // Parented before the component-added record goes out, so that a feature new to a live scene
    // has been announced by the time that record names it.
    if (!pFeature->GetParent())
        pFeature->SetParent(this);
    d.m_features.push_back(pFeature);
    Node* featureNode = pFeature;
    EssencePrivate* self = &d;
    // The hook holds bare pointers to both ends. RemoveFeatureNode takes it off again, and ~Node
    // disconnects what an essence still has.
    d.AddNodeDestroyedHook(featureNode, [self, featureNode] { self->RemoveFeatureNode(featureNode); });
    if (d.m_pWatcher)
        d.NotifyWatcher(std::make_shared<ComponentAddedModify>(this, pFeature));
    // SetParent above may have registered the feature while its essence list was still empty, so
    // this call puts the pair into the scene tables.
    pFeature->lyr_d().AddEssence(this);
}

void Essence::RemoveFeature(Feature* pFeature)
{
    if (!pFeature)
        Bugcheck::nullPointer("pFeature", __FILE__, __LINE__);
    lyr_d().RemoveFeatureNode(pFeature);
}

std::vector<Feature*> Essence::GetFeatures() const
{
    return lyr_d().m_features;
}

Essence* Essence::GetParentEssence() const
{
    // Plain nodes on the way up are passed over: with essence A over a plain node over essence B,
    // B gets A.
    for (Node* node = GetParentNode(); node; node = node->GetParentNode()) {
        if (auto* essence = dynamic_cast<Essence*>(node))
            return essence;
    }
    return nullptr;
}

std::shared_ptr<NCreatedModificationBasic> Essence::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<EssenceData>>(const_cast<Essence*>(this));
    if (const Essence* parent = GetParentEssence())
        record->m_data.m_parentEssenceKey = parent->GetUniqueKey();
    const std::vector<Feature*>& features = lyr_d().m_features;
    record->m_data.m_features.reserve(features.size());
    for (const Feature* feature : features) {
        const MetaObject* lastStaticMetaobject = feature->GetMetaObject();
        LYR_ASSERT(lastStaticMetaobject);
        record->m_data.m_features.emplace_back(feature->GetUniqueKey(), lastStaticMetaobject);
    }
    return record;
}

// ---- EssencePrivate --------------------------------------------------------------------

EssencePrivate::EssencePrivate() = default;

EssencePrivate::EssencePrivate(NodeKey key) : NodePrivate(key) {}

void EssencePrivate::RemoveFeatureNode(Node* feature)
{
    auto& essence = static_cast<Essence&>(lyr_p());
    // ~Node still works on the private part, so this cast holds even when the Feature part is
    // already gone.
    auto& featureD = static_cast<FeaturePrivate&>(feature->lyr_d());
    featureD.RemoveEssence(&essence);
    if (m_pWatcher)
        NotifyWatcher(std::make_shared<ComponentRemovedModify>(&essence, feature));
    // Compared as Node pointers, because the argument may no longer be a Feature to cast down to.
    auto it = std::find_if(m_features.begin(), m_features.end(),
                           [feature](Feature* held) { return static_cast<Node*>(held) == feature; });
    if (it != m_features.end())
        m_features.erase(it);
    RemoveNodeDestroyedHook(feature);
}

void EssencePrivate::RelateFeatures(SceneNodeTables& tables)
{
    const NodeKey essenceKey = GetUniqueKey();
    for (const Feature* feature : m_features) {
        const NodeKey featureKey = feature->GetUniqueKey();
        // The Once variant, because RegisterRelations of a feature in the same subtree may have
        // written the pair before.
        tables.AddFeatureEntityOnce(featureKey, essenceKey);
    }
}

} // namespace LYR
