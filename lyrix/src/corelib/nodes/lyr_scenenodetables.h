#pragma once

// The engine's directory of a scene: front-end nodes and read-write back-end twins by
// key, and which essences hold which feature. Shared by the application thread, the
// engine thread and the worker pool under one recursive read-write lock.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/thread/lyr_readwritelock.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace LYR {

class AbstractMaster;
class Node;
class Object;
class WatchedInterface;

class LYR_API SceneNodeTables
{
public:
    explicit SceneNodeTables(Object* engine = nullptr);
    ~SceneNodeTables();
    SceneNodeTables(const SceneNodeTables&) = delete;
    SceneNodeTables& operator=(const SceneNodeTables&) = delete;

    [[nodiscard]] Object* GetEngine() const { return m_pEngine; }

    // The arbiter given as watcher to what registers while it is set; set and cleared
    // while the engine does not simulate.
    void SetMaster(AbstractMaster* master);
    [[nodiscard]] AbstractMaster* GetMaster() const;

    // Keeps the first node of a key; the node gets the arbiter as its watcher.
    void RegisterFrontEnd(Node* node);
    // Also drops the back-end twins of the node's key (clearing their watchers); the node
    // loses its watcher. Another node registered under the same key stays.
    void UnregisterFrontEnd(Node* node);
    [[nodiscard]] Node* LookupFrontEnd(NodeKey key) const;
    // One entry per key, null where no node is registered.
    [[nodiscard]] std::vector<Node*> LookupFrontEnds(const std::vector<NodeKey>& keys) const;

    // The relation is a multimap: callers test with HasFeatureEntity first.
    void AddFeatureEntity(NodeKey feature, NodeKey essence);
    [[nodiscard]] bool HasFeatureEntity(NodeKey feature, NodeKey essence) const;
    // Test and add under one lock: adds the relation unless it exists and says whether it
    // did; `others` (if given) receives how many essences the feature had before.
    bool AddFeatureEntityOnce(NodeKey feature, NodeKey essence, std::size_t* others = nullptr);
    // Removes every pair (feature, essence).
    void RemoveFeatureEntity(NodeKey feature, NodeKey essence);
    [[nodiscard]] std::vector<NodeKey> GetFeatureEntities(NodeKey feature) const;

    // Several twins per key (one per component); each gets the arbiter as its watcher.
    void RegisterBackEnd(WatchedInterface* watched, NodeKey key);
    void UnregisterBackEnd(WatchedInterface* watched, NodeKey key);

private:
    // The front ends (the first node of each key) and the feature -> essence relation, in
    // flat tables kept out of this header.
    struct KeyTables;

    Object* m_pEngine;
    std::unique_ptr<KeyTables> m_keyTables;
    std::multimap<NodeKey, WatchedInterface*> m_backEnds;
    std::map<WatchedInterface*, NodeKey> m_backEndKeys;
    std::atomic<AbstractMaster*> m_pMaster{nullptr};
    mutable ReadWriteLock m_lock{Mutex::Recursive};
};

} // namespace LYR
