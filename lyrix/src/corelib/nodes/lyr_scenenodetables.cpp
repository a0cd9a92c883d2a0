#include "corelib/nodes/lyr_scenenodetables.h"

#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"

#include <algorithm>

namespace LYR {

namespace {

class ReadLocker
{
public:
    explicit ReadLocker(ReadWriteLock& lock) : m_lock(lock) { m_lock.lockForRead(); }
    ~ReadLocker() { m_lock.unlock(); }
    ReadLocker(const ReadLocker&) = delete;
    ReadLocker& operator=(const ReadLocker&) = delete;

private:
    ReadWriteLock& m_lock;
};

class WriteLocker
{
public:
    explicit WriteLocker(ReadWriteLock& lock) : m_lock(lock) { m_lock.lockForWrite(); }
    ~WriteLocker() { m_lock.unlock(); }
    WriteLocker(const WriteLocker&) = delete;
    WriteLocker& operator=(const WriteLocker&) = delete;

private:
    ReadWriteLock& m_lock;
};

} // namespace

SceneNodeTables::SceneNodeTables(Object* engine) : m_pEngine(engine) {}

SceneNodeTables::~SceneNodeTables() = default;

void SceneNodeTables::SetMaster(AbstractMaster* master)
{
    m_pMaster.store(master, std::memory_order_release);
}

AbstractMaster* SceneNodeTables::GetMaster() const
{
    return m_pMaster.load(std::memory_order_acquire);
}

void SceneNodeTables::RegisterFrontEnd(Node* node)
{
    if (!node)
        return;
    WriteLocker locker(m_lock);
    m_frontEnds.emplace(node->GetUniqueKey(), node);
    if (AbstractMaster* master = GetMaster())
        node->lyr_d().SetWatcher(master);
}

void SceneNodeTables::UnregisterFrontEnd(Node* node)
{
    if (!node)
        return;
    WriteLocker locker(m_lock);
    const NodeKey key = node->GetUniqueKey();
    auto range = m_backEnds.equal_range(key);
    for (auto it = range.first; it != range.second;) {
        it->second->SetWatcher(nullptr);
        m_backEndKeys.erase(it->second);
        it = m_backEnds.erase(it);
    }
    auto front = m_frontEnds.find(key);
    if (front != m_frontEnds.end() && front->second == node)
        m_frontEnds.erase(front);
    node->lyr_d().SetWatcher(nullptr);
}

Node* SceneNodeTables::LookupFrontEnd(NodeKey key) const
{
    ReadLocker locker(m_lock);
    auto it = m_frontEnds.find(key);
    return it == m_frontEnds.end() ? nullptr : it->second;
}

std::vector<Node*> SceneNodeTables::LookupFrontEnds(const std::vector<NodeKey>& keys) const
{
    std::vector<Node*> nodes;
    nodes.reserve(keys.size());
    ReadLocker locker(m_lock);
    for (NodeKey key : keys) {
        auto it = m_frontEnds.find(key);
        nodes.push_back(it == m_frontEnds.end() ? nullptr : it->second);
    }
    return nodes;
}

void SceneNodeTables::AddFeatureEntity(NodeKey feature, NodeKey essence)
{
    WriteLocker locker(m_lock);
    m_featureEntities.emplace(feature, essence);
}

bool SceneNodeTables::HasFeatureEntity(NodeKey feature, NodeKey essence) const
{
    ReadLocker locker(m_lock);
    auto range = m_featureEntities.equal_range(feature);
    return std::any_of(range.first, range.second, [essence](const auto& pair) { return pair.second == essence; });
}

bool SceneNodeTables::AddFeatureEntityOnce(NodeKey feature, NodeKey essence, std::size_t* others)
{
    WriteLocker locker(m_lock);
    auto range = m_featureEntities.equal_range(feature);
    std::size_t count = 0;
    for (auto it = range.first; it != range.second; ++it, ++count) {
        if (it->second == essence)
            return false;
    }
    if (others)
        *others = count;
    m_featureEntities.emplace_hint(range.second, feature, essence);
    return true;
}

void SceneNodeTables::RemoveFeatureEntity(NodeKey feature, NodeKey essence)
{
    WriteLocker locker(m_lock);
    auto range = m_featureEntities.equal_range(feature);
    for (auto it = range.first; it != range.second;)
        it = it->second == essence ? m_featureEntities.erase(it) : std::next(it);
}

std::vector<NodeKey> SceneNodeTables::GetFeatureEntities(NodeKey feature) const
{
    std::vector<NodeKey> essences;
    ReadLocker locker(m_lock);
    auto range = m_featureEntities.equal_range(feature);
    for (auto it = range.first; it != range.second; ++it)
        essences.push_back(it->second);
    return essences;
}

void SceneNodeTables::RegisterBackEnd(WatchedInterface* watched, NodeKey key)
{
    if (!watched)
        return;
    WriteLocker locker(m_lock);
    m_backEnds.emplace(key, watched);
    m_backEndKeys[watched] = key;
    if (AbstractMaster* master = GetMaster())
        watched->SetWatcher(master);
}

void SceneNodeTables::UnregisterBackEnd(WatchedInterface* watched, NodeKey key)
{
    if (!watched)
        return;
    WriteLocker locker(m_lock);
    auto range = m_backEnds.equal_range(key);
    for (auto it = range.first; it != range.second;)
        it = it->second == watched ? m_backEnds.erase(it) : std::next(it);
    m_backEndKeys.erase(watched);
    watched->SetWatcher(nullptr);
}

} // namespace LYR
