#pragma once

// Front-end scene nodes. A node carries its NodeKey and reports every change of itself as
// a change record towards the engine, whose back-end twin of the node never touches it.
// Nodes belong to the application thread: they are built, changed and destroyed there.
//
// A node joins a scene when it is attached below a node of a live scene (SetParent, or a
// constructor given such a parent) and leaves it when it is destroyed. The records go
// out in this order: the created records of the attached subtree in pre-order, then the
// parent's "children" node-added record; on destruction NodeDestroyed (whose listeners
// send their own records first), the parent's "children" node-removed record, then one
// destroyed record for the whole subtree.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <memory>
#include <utility>
#include <vector>

namespace LYR {

class Messenger;
class NodePrivate;

class LYR_API Node : public Object
{
    LYR_OBJECT(Node, Object)

public:
    LYR_SIGNAL("void NodeDestroyed()", NodeDestroyed)

public:
    // With a parent node of a live scene, the node joins that scene once it is fully
    // constructed (classes derived from Node join at the end of their own public
    // constructors), so its created record carries its own class and data.
    explicit Node(Node* parent = nullptr);
    explicit Node(const String& name);
    // A node with the given unique key instead of a new one.
    Node(NodeKey key, const String& name);
    // An Object copy whose unique key is the other's; no other node state is copied.
    Node(const Node& other);
    // Object assignment, then the other's unique key.
    Node& operator=(const Node& other);
    // Emits NodeDestroyed (unless signals are blocked), then leaves the scene. Children
    // deleted afterwards send nothing.
    ~Node() override;

    [[nodiscard]] NodeKey GetUniqueKey() const;
    // Touches no table and sends nothing: the engine keeps the key the node joined with.
    void SetUniqueKey(NodeKey key);
    // A key for the node's users; the node machinery never reads it.
    [[nodiscard]] NodeKey GetCustomKey() const;
    void SetCustomKey(NodeKey key);

    // The Object parent when it is a node, else null.
    [[nodiscard]] Node* GetParentNode() const;
    // Moves the node below `parent` (null: detaches it). An announced node whose parent
    // has a watcher cannot move: lyr_Assert "0" fails, and nothing changes.
    void SetParent(Node* parent);

    // Blocks property-updated records only; returns the previous state.
    bool SetBlockNotifications(bool block);
    [[nodiscard]] bool IsNotificationsBlocked() const;

    void NodeDestroyed();

    [[nodiscard]] NodePrivate& lyr_d();
    [[nodiscard]] const NodePrivate& lyr_d() const;

protected:
    // For derived classes; never joins a scene: the public constructor of the most
    // derived class does so at the end of its body (NodePrivate::JoinOnConstruction).
    Node(NodePrivate& d, Node* parent);

    // A record from the back end for this node, delivered by the Messenger on the
    // application thread. The base ignores it.
    virtual void SceneModificationEvent(const std::shared_ptr<SceneModification>& record);

private:
    friend class Messenger;
    friend class NodePrivate;
    friend LYR_API std::vector<std::shared_ptr<NCreatedModificationBasic>> lyr_CollectCreationRecords(Node* root);

    // The record that announces the node; a class whose back-end twin needs data
    // returns an NCreatedModification<T>.
    [[nodiscard]] virtual std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const;

    // Hooks and property tracking connect through the connection store directly, each
    // connection with its own receiver and data.
    static bool lyr_ConnectHook(Node* sender, Node* receiver, std::unique_ptr<AbsStorageFunction> slot);
    static bool lyr_DisconnectHook(Node* sender, Node* receiver, const AbsStorageFunction& slot);
    // Both storages are shared by every node of a class and live as long as the process.
    static bool lyr_ConnectTracker(Node* node, const AbsStorageFunction& signal, const AbsStorageFunction& slot);
    static bool lyr_DisconnectTracker(Node* node, const AbsStorageFunction& signal, const AbsStorageFunction& slot);
};

// Node-valued properties carry this type name.
LYR_DECLARE_TYPE_NAME(Node, "Node")

// Announces every node of the subtree of `root` (pre-order): its created record, whose
// class is stored in the node, which counts as announced from then on.
LYR_API std::vector<std::shared_ptr<NCreatedModificationBasic>> lyr_CollectCreationRecords(Node* root);
// Every node of the subtree of `root` (pre-order) with its stored class; each counts as no
// longer announced.
LYR_API std::vector<NodeKeyClass> lyr_CollectNodes(Node* root);

// A pre-order, depth-first walk over the nodes below a root. Children that are not nodes
// are skipped with everything below them. During each call the path holds the chain
// from the root to the visited node.
class LYR_API NodeVisitor
{
public:
    virtual ~NodeVisitor();

    template <class Functor>
    void Traverse(Node* root, Functor&& functor);

    [[nodiscard]] const std::vector<Node*>& GetPath() const { return m_path; }

private:
    std::vector<Node*> m_path;
    // Per level: the index of the next child to look at.
    std::vector<std::size_t> m_next;
};

template <class Functor>
void NodeVisitor::Traverse(Node* root, Functor&& functor)
{
    m_path.assign(1, root);
    m_next.clear();
    if (!root)
        return;
    functor(root);
    m_next.push_back(0);
    // Iterative, so that a deep chain cannot exhaust the stack.
    while (!m_next.empty()) {
        const std::vector<Object*>& children = m_path.back()->GetChildren();
        std::size_t& next = m_next.back();
        Node* child = nullptr;
        while (next < children.size() && !child)
            child = dynamic_cast<Node*>(children[next++]);
        if (!child) {
            m_next.pop_back();
            if (m_path.size() > 1)
                m_path.pop_back();
            continue;
        }
        m_path.push_back(child);
        functor(child);
        m_next.push_back(0);
    }
}

} // namespace LYR
