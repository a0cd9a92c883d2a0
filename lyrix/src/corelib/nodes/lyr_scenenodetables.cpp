/*
 * Answers key lookups for a scene and hands the current master to what registers. The tables are
 * read and written inside a scoped lock, while the master pointer is a separate atomic that needs
 * none. Registration stores the entry and sets its watcher in one locked step, and unregistration
 * removes the entry and clears the watcher in the same way. Lookups copy their results out before
 * the lock is released, so the caller must see to it that a returned node is still alive when it
 * is used.
 */
#include "corelib/nodes/lyr_scenenodetables.h"

#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_nodekeytable_p.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"

namespace LYR {

namespace {

// Scoped shared lock: an early return or an exception releases it too.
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

struct SceneNodeTables::KeyTables {
    detail::NodeKeyTable<Node*> m_frontEnds;
    detail::NodeKeyTable<NodeKey> m_featureEntities;
};

SceneNodeTables::SceneNodeTables(Object* engine) : m_pEngine(engine), m_keyTables(std::make_unique<KeyTables>()) {}

// Defaulted here because deleting through the unique_ptr needs the complete KeyTables.
SceneNodeTables::~SceneNodeTables() = default;

void SceneNodeTables::SetMaster(AbstractMaster* master)
{
    // Release pairs with the acquire in GetMaster, so a thread that sees the pointer also sees
    // what was written to the master before. Entries registered earlier keep the watcher they
    // have.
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
    const NodeKey key = node->GetUniqueKey();
    // A second node with the same key is not stored, yet it gets the watcher below.
    m_keyTables->m_frontEnds.InsertIfAbsent(key, node);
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
        // The reverse entry goes first, while `it` still names the twin; erasing from a multimap
        // leaves range.second valid.
        m_backEndKeys.erase(it->second);
        it = m_backEnds.erase(it);
    }
    // Only the first node of a key is in the table.
    m_keyTables->m_frontEnds.EraseIf(key, [node](Node* entry) { return entry == node; });
    node->lyr_d().SetWatcher(nullptr);
}

Node* SceneNodeTables::LookupFrontEnd(NodeKey key) const
{
    ReadLocker locker(m_lock);
    Node* const* node = m_keyTables->m_frontEnds.FindFirst(key);
    return node ? *node : nullptr;
}

std::vector<Node*> SceneNodeTables::LookupFrontEnds(const std::vector<NodeKey>& keys) const
{
    std::vector<Node*> nodes;
    // Reserved before the lock is taken, so that this allocation does not hold up writers. Entry i
    // answers keys[i], repeated keys included.
    nodes.reserve(keys.size());
    ReadLocker locker(m_lock);
    for (NodeKey key : keys) {
        Node* const* node = m_keyTables->m_frontEnds.FindFirst(key);
        nodes.push_back(node ? *node : nullptr);
    }
    return nodes;
}

void SceneNodeTables::AddFeatureEntity(NodeKey feature, NodeKey essence)
{
    WriteLocker locker(m_lock);
    // No test for duplicates: adding a pair twice stores it twice.
    m_keyTables->m_featureEntities.Insert(feature, essence);
}

bool SceneNodeTables::HasFeatureEntity(NodeKey feature, NodeKey essence) const
{
    ReadLocker locker(m_lock);
    bool found = false;
    m_keyTables->m_featureEntities.ForEach(feature,
                                           [&found, essence](NodeKey entry) { found = found || entry == essence; });
    return found;
}

// With essences A and B present, adding C sets `others` to 2 and returns true; adding A returns
// false and leaves `others` untouched.
bool SceneNodeTables::AddFeatureEntityOnce(NodeKey feature, NodeKey essence, std::size_t* others)
{
    WriteLocker locker(m_lock);
    std::size_t count = 0;
    bool found = false;
    m_keyTables->m_featureEntities.ForEach(feature, [&count, &found, essence](NodeKey entry) {
        found = found || entry == essence;
        ++count;
    });
    if (found)
        return false;
    if (others)
        *others = count;
    m_keyTables->m_featureEntities.Insert(feature, essence);
    return true;
}

void SceneNodeTables::RemoveFeatureEntity(NodeKey feature, NodeKey essence)
{
    WriteLocker locker(m_lock);
    m_keyTables->m_featureEntities.EraseIf(feature, [essence](NodeKey entry) { return entry == essence; });
}

std::vector<NodeKey> SceneNodeTables::GetFeatureEntities(NodeKey feature) const
{
    std::vector<NodeKey> essences;
    ReadLocker locker(m_lock);
    m_keyTables->m_featureEntities.ForEach(feature, [&essences](NodeKey entry) { essences.push_back(entry); });
    return essences;
}

void SceneNodeTables::RegisterBackEnd(WatchedInterface* watched, NodeKey key)
{
    if (!watched)
        return;
    WriteLocker locker(m_lock);
    // Twins under the same key sit side by side, whereas m_backEndKeys holds one key per twin, the
    // latest.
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
    // Other twins of the key stay; the watcher below is cleared even if no entry matched.
    for (auto it = range.first; it != range.second;)
        it = it->second == watched ? m_backEnds.erase(it) : std::next(it);
    m_backEndKeys.erase(watched);
    watched->SetWatcher(nullptr);
}

} // namespace LYR
