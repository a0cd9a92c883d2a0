#pragma once

// Private part of LYR::Node: the node's side of the scene, the watcher protocol and the
// steps by which a node joins and leaves a scene. Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace LYR {

class SceneNodeTables;

class LYR_API NodePrivate : public ObjectPrivate, public WatchedInterface
{
public:
    NodePrivate();
    explicit NodePrivate(NodeKey key);
    ~NodePrivate() override;

    // The public node. Valid from the Node constructor to the end of the Node destructor.
    [[nodiscard]] Node& lyr_p() const { return *static_cast<Node*>(m_pObject); }

    // Watcher protocol. Expects a record (lyr_Assert "modification"). Records are handed
    // to the watcher's Messenger at once; without watcher or Messenger they are dropped,
    // and while notifications are blocked property-updated records are dropped too.
    void SetWatcher(AbstractMaster* watcher) override;
    void NotifyWatcher(const std::shared_ptr<SceneModification>& record) override;

    // A property-updated record for the node (nothing while notifications are blocked).
    // `name` must outlive the record: a literal or a meta property's name.
    void NotifyPropertyChange(const char* name, const Variant& value);

    // Scene steps. AddChild and RemoveChild expect a child of this node (lyr_Assert);
    // RemoveChild under a watched node fails lyr_Assert "0" before it changes anything.
    void AddChild(Node* child);
    void RemoveChild(Node* child);
    void ChangeParent(Node* parent);
    void JoinParentScene();
    void AnnounceSubtree();
    // `forGood`: the subtree's root is being destroyed.
    void LeaveScene(bool forGood = false);
    // The end of a public constructor given a parent: records the parent and joins its
    // scene, now that the node has its own class.
    void JoinOnConstruction();
    // The created record of a node, which counts as announced with that record's class.
    static std::shared_ptr<NCreatedModificationBasic> Announce(Node* node);

    // Calls `action` when `other` emits NodeDestroyed; one hook per other node.
    void AddNodeDestroyedHook(Node* other, std::function<void()> action);
    void RemoveNodeDestroyedHook(Node* other);

    // Property tracking: every notify signal of the properties below Object becomes a
    // property-updated record. Expects connections to succeed (lyr_Assert "connection").
    void ConnectPropertyTracking();
    void DisconnectPropertyTracking();
    void OnPropertyModified(int index);
    // The same, with the property already at hand.
    void OnPropertyModified(const MetaProperty& property);

    // Relations of the node in the tables it joins or leaves (features and essences).
    virtual void RegisterRelations(SceneNodeTables& tables);
    virtual void UnregisterRelations(SceneNodeTables& tables);
    // The relations of an essence's features, for a subtree attached below a live node.
    virtual void RelateFeatures(SceneNodeTables& tables);
    // Destroyed with its signals blocked: what NodeDestroyed's listeners would have done.
    virtual void LeaveListenersSilently();

    [[nodiscard]] NodeKey GetUniqueKey() const { return m_uniqueKey.load(std::memory_order_relaxed); }

    std::atomic<NodeKey> m_uniqueKey;
    std::atomic<NodeKey> m_customKey;
    NodeKey m_parentKey;
    SceneNodeTables* m_pSceneTables = nullptr;
    AbstractMaster* m_pWatcher = nullptr;
    const MetaObject* m_pClassMetaObject = nullptr;
    bool m_notificationsBlocked = false;
    bool m_announced = false;
    bool m_trackingConnected = false;
    // Set on a subtree that leaves its scene because its root is destroyed: its tracking
    // connections go with the nodes, and records without watcher are dropped meanwhile.
    bool m_leavingForGood = false;
    // The nodes this one has a destroyed-signal hook on (the actions live in the hooks).
    std::vector<Node*> m_destroyedHooks;
};

// Calls `f` for every node of the subtree of `root`, in pre-order (as NodeVisitor, without
// the path and without allocating for a leaf).
template <class F>
void lyr_ForEachNode(Node* root, F&& f)
{
    if (!root)
        return;
    f(root);
    if (root->GetChildren().empty())
        return;
    struct Level {
        Node* node;
        std::size_t next;
    };
    std::vector<Level> stack{{root, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        const std::vector<Object*>& children = level.node->GetChildren();
        Node* child = nullptr;
        while (level.next < children.size() && !child)
            child = dynamic_cast<Node*>(children[level.next++]);
        if (!child) {
            stack.pop_back();
            continue;
        }
        f(child);
        if (!child->GetChildren().empty())
            stack.push_back({child, 0});
    }
}

// Registers every node of the subtree of `root` in `tables` (with the relations of
// features to the essences that hold them).
LYR_API void lyr_RegisterSubtree(Node* root, SceneNodeTables& tables);

} // namespace LYR
