/*
 * Ties a front-end node to its scene, which knows it by key in the scene tables and hears of it
 * through a watcher. A subtree that joins is registered in the tables, then announced with created
 * records, then reported by its parent in AddChild; LeaveScene sends its records first and
 * unregisters last. m_pSceneTables, m_announced and m_parentKey remember how far a node has come,
 * and the joining and leaving steps test them so as not to repeat themselves. Property changes
 * reach the node as its own notify signals and leave as property-updated records under its key.
 */
#include "corelib/nodes/lyr_node.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification_p.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/thread/lyr_mutex.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace LYR {

namespace {

const char* const kChildren = "children";

// The slot of a destroyed-signal hook. Its identity is the pair (listener, watched node),
// so that the listener can take exactly its own hook away again.
class HookStorage final : public AbsStorageFunction
{
public:
    // Just two pointers, as the base is given the raw bytes of this struct as the identity.
    struct Identity {
        const void* m_listener;
        const void* m_watched;
    };

    HookStorage(const Identity& identity, std::function<void()> action)
        : AbsStorageFunction(typeid(HookStorage), &identity, sizeof identity), m_identity(identity),
          m_action(std::move(action))
    {
    }

    void Call(const BasicObject*, AbsStorageTuple*) const override
    {
        // Storages made only as a key for disconnecting carry no action.
        if (m_action)
            m_action();
    }
    [[nodiscard]] std::unique_ptr<AbsStorageFunction> Clone() const override
    {
        return std::make_unique<HookStorage>(m_identity, m_action);
    }

private:
    Identity m_identity;
    std::function<void()> m_action;
};

using NodeDestroyedStorage = Internal::StorageFunction<void (Node::*)()>;

// The signal of every destroyed-signal hook, shared by all of them (never freed, so that
// hooks of nodes destroyed at exit still find it).
const AbsStorageFunction& lyr_NodeDestroyedSignal()
{
    static const NodeDestroyedStorage* const signal = new NodeDestroyedStorage(&Node::NodeDestroyed);
    return *signal;
}

// The slot of one property-tracking connection. The node itself receives its notify
// signals, so every connection reaches its own node; the storage carries the property,
// and compares equal to another for the same property index.
class TrackedPropertyStorage final : public AbsStorageFunction
{
public:
    TrackedPropertyStorage(int index, const MetaProperty& property)
        : AbsStorageFunction(typeid(TrackedPropertyStorage), &index, sizeof index), m_property(property)
    {
    }

    // Whatever the signal's arguments: the receiver is the node the connection was made for.
    void Call(const BasicObject* receiver, AbsStorageTuple*) const override
    {
        if (receiver)
            static_cast<Node*>(const_cast<BasicObject*>(receiver))->lyr_d().OnPropertyModified(m_property);
    }
    [[nodiscard]] std::unique_ptr<AbsStorageFunction> Clone() const override
    {
        return std::make_unique<TrackedPropertyStorage>(*this);
    }

private:
    // Kept whole, so that a signal needs no lookup by index; the identity is still the index
    // alone.
    MetaProperty m_property;
};

} // namespace

// ---- Node ------------------------------------------------------------------------------

LYR_OBJECT_IMPL(Node)

Node::Node(Node* parent) : Node(*new NodePrivate, parent)
{
    // Joining calls the virtual CreateNodeModification, so it waits for the body of this
    // constructor. Done in the protected one, it would announce a subclass with the record of its
    // base.
    lyr_d().JoinOnConstruction();
}

Node::Node(const String& name) : Node(*new NodePrivate, nullptr)
{
    SetObjectName(name);
}

Node::Node(NodeKey key, const String& name) : Node(*new NodePrivate(key), nullptr)
{
    SetObjectName(name);
}

// The copy shares the source's key but starts with a null custom key and without a parent.
Node::Node(const Node& other) : Node(*new NodePrivate(other.GetUniqueKey()), nullptr)
{
    Object::operator=(other);
}

Node::Node(NodePrivate& d, Node* parent) : Object(d, parent) {}

Node& Node::operator=(const Node& other)
{
    Object::operator=(other);
    SetUniqueKey(other.GetUniqueKey());
    return *this;
}

Node::~Node()
{
    NodePrivate& d = lyr_d();
    try {
        // The hooks this node set on others go first, so that none of them can call into a
        // listener that is half destroyed.
        for (Node* other : d.m_destroyedHooks) {
            const HookStorage key({&d, other}, nullptr);
            lyr_DisconnectHook(other, this, key);
        }
        d.m_destroyedHooks.clear();
        // Listeners hear of the end while the node is still in its scene, so the component-removed
        // records of essences go out before the destroyed record from LeaveScene.
        if (!IsSignalsBlocked())
            NodeDestroyed();
        else
            d.LeaveListenersSilently();
        // The private part is still whole here, so the UnregisterRelations of a feature runs
        // although the Feature part is gone.
        d.LeaveScene(true);
    } catch (...) {
        // Nothing leaves a destructor; what could not be sent is lost.
    }
}

NodePrivate& Node::lyr_d()
{
    return static_cast<NodePrivate&>(Object::lyr_d());
}

const NodePrivate& Node::lyr_d() const
{
    return static_cast<const NodePrivate&>(Object::lyr_d());
}

NodeKey Node::GetUniqueKey() const
{
    return lyr_d().GetUniqueKey();
}

void Node::SetUniqueKey(NodeKey key)
{
    MutexLocker locker(GetMutex());
    lyr_d().m_uniqueKey.store(key, std::memory_order_relaxed);
}

NodeKey Node::GetCustomKey() const
{
    return lyr_d().m_customKey.load(std::memory_order_relaxed);
}

void Node::SetCustomKey(NodeKey key)
{
    // GetCustomKey reads without this lock: the atomic gives it the old or the new key whole, and
    // the mutex puts writers in line.
    MutexLocker locker(GetMutex());
    lyr_d().m_customKey.store(key, std::memory_order_relaxed);
}

Node* Node::GetParentNode() const
{
    // Also null under a parent that is an Object but not a Node; such a node counts as one without
    // a parent here.
    return dynamic_cast<Node*>(GetParent());
}

void Node::SetParent(Node* parent)
{
    NodePrivate& d = lyr_d();
    // The same parent is not enough to return early. A node that got its parent in the protected
    // constructor has no m_parentKey yet, and then ChangeParent still has to bring it in.
    if (parent == GetParentNode() && (!parent || d.m_parentKey == parent->GetUniqueKey()))
        return;
    // Refused before the old parent lets the node go.
    lyr_CheckNewParent(this, parent);
    d.ChangeParent(parent);
}

bool Node::SetBlockNotifications(bool block)
{
    NodePrivate& d = lyr_d();
    // Returned so that a caller can put the former state back, which keeps nested blocks working.
    const bool previous = d.m_notificationsBlocked;
    d.m_notificationsBlocked = block;
    return previous;
}

bool Node::IsNotificationsBlocked() const
{
    return lyr_d().m_notificationsBlocked;
}

void Node::NodeDestroyed()
{
    lyr_Emit(&Node::NodeDestroyed);
}

void Node::SceneModificationEvent(const std::shared_ptr<SceneModification>&)
{
    Bugcheck::debugger("SceneModificationEvent should have been subclassed", __FILE__, __LINE__);
}

std::shared_ptr<NCreatedModificationBasic> Node::CreateNodeModification() const
{
    return std::make_shared<NCreatedModificationBasic>(const_cast<Node*>(this));
}

bool Node::lyr_ConnectHook(Node* sender, Node* receiver, std::unique_ptr<AbsStorageFunction> slot)
{
    // Direct, because the action has to run inside the destructor of the sender; later the node
    // would be gone.
    return ConnectSharedWorker(sender, lyr_NodeDestroyedSignal(), receiver, std::move(slot),
                               ConnectionInner::Direct, false, DuplicateRule::SameSignalAndSlot);
}

bool Node::lyr_DisconnectHook(Node* sender, Node* receiver, const AbsStorageFunction& slot)
{
    return DisconnectWorker(sender, &lyr_NodeDestroyedSignal(), receiver, &slot);
}

bool Node::lyr_ConnectTracker(Node* node, const AbsStorageFunction& signal, const AbsStorageFunction& slot)
{
    return ConnectSharedWorker(node, signal, node, slot, ConnectionInner::Direct, false,
                               DuplicateRule::SameSignalAndSlot);
}

bool Node::lyr_DisconnectTracker(Node* node, const AbsStorageFunction& signal, const AbsStorageFunction& slot)
{
    return DisconnectWorker(node, &signal, node, &slot);
}

// ---- Walks -----------------------------------------------------------------------------

std::shared_ptr<NCreatedModificationBasic> NodePrivate::Announce(Node* node)
{
    std::shared_ptr<NCreatedModificationBasic> record = node->CreateNodeModification();
    NodePrivate& d = node->lyr_d();
    // Kept for the destroyed record: once ~Node runs, the node can no longer name its own class.
    d.m_pClassMetaObject = record->GetNodeMetaObject();
    d.m_announced = true;
    return record;
}

std::vector<std::shared_ptr<NCreatedModificationBasic>> lyr_CollectCreationRecords(Node* root)
{
    std::vector<std::shared_ptr<NCreatedModificationBasic>> records;
    lyr_ForEachNode(root, [&records](Node* node) { records.push_back(NodePrivate::Announce(node)); });
    return records;
}

std::vector<NodeKeyClass> lyr_CollectNodes(Node* root)
{
    std::vector<NodeKeyClass> nodes;
    lyr_ForEachNode(root, [&nodes](Node* node) {
        NodePrivate& d = node->lyr_d();
        nodes.emplace_back(d.GetUniqueKey(), d.m_pClassMetaObject);
        // With the flag down, a child destroyed after its parent sends no second destroyed record,
        // and a node that joins a scene again is announced anew.
        d.m_announced = false;
    });
    return nodes;
}

void lyr_RegisterSubtree(Node* root, SceneNodeTables& tables)
{
    lyr_ForEachNode(root, [&tables](Node* node) {
        NodePrivate& d = node->lyr_d();
        d.m_pSceneTables = &tables;
        // Cleared on joining, so that a later change of watcher disconnects the tracking again.
        d.m_leavingForGood = false;
        tables.RegisterFrontEnd(node);
        d.RegisterRelations(tables);
    });
}

NodeVisitor::~NodeVisitor() = default;

// ---- NodePrivate -----------------------------------------------------------------------

NodePrivate::NodePrivate() : NodePrivate(NodeKey::GenerationKey()) {}

NodePrivate::NodePrivate(NodeKey key) : m_uniqueKey(key), m_customKey(NodeKey()) {}

NodePrivate::~NodePrivate() = default;

void NodePrivate::SetWatcher(AbstractMaster* watcher)
{
    // A node that leaves for good keeps its connections, which end with the node itself. Setting
    // the same watcher again is harmless, as ConnectPropertyTracking returns when already
    // connected.
    if (m_pWatcher && watcher != m_pWatcher && !m_leavingForGood)
        DisconnectPropertyTracking();
    m_pWatcher = watcher;
    if (watcher)
        ConnectPropertyTracking();
}

void NodePrivate::NotifyWatcher(const std::shared_ptr<SceneModification>& modification)
{
    LYR_ASSERT(modification);
    // A block holds back property updates alone. Created, destroyed and child records still go
    // out, since the receivers have to follow the tree.
    if (m_notificationsBlocked && modification->GetKind() == KindPropertyUpdated)
        return;
    if (!m_pWatcher)
        return;
    if (AbsMessenger* messenger = m_pWatcher->GetMessenger())
        messenger->AddToPackage(modification);
}

void NodePrivate::NotifyPropertyChange(const char* name, const Variant& value)
{
    // NotifyWatcher would drop the record as well; testing here saves building it.
    if (m_notificationsBlocked)
        return;
    auto record = std::make_shared<PropUpdatedModification>(GetUniqueKey());
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    NotifyWatcher(record);
}

void NodePrivate::AddChild(Node* pChildNode)
{
    LYR_ASSERT(pChildNode);
    LYR_ASSERT_X(pChildNode->GetParent() == &lyr_p(), "NodePrivate::AddChild", "not a child of this node");
    // Set even outside a scene, as SetParent and ChangeParent compare this key to tell whether the
    // parent has taken the node in.
    pChildNode->lyr_d().m_parentKey = GetUniqueKey();
    if (!m_pSceneTables)
        return;
    if (m_pWatcher) {
        auto record = std::make_shared<PropNAddedModification>(GetUniqueKey(), pChildNode);
        record->SetStaticPropertyName(kChildren);
        NotifyWatcher(record);
    }
    SceneNodeTables& tables = *m_pSceneTables;
    // Covers features that lie outside the attached subtree, which its registration walk does not
    // visit.
    lyr_ForEachNode(pChildNode, [&tables](Node* node) { node->lyr_d().RelateFeatures(tables); });
}

void NodePrivate::RemoveChild(Node* childNode)
{
    LYR_ASSERT(childNode);
    LYR_ASSERT_X(childNode->GetParent() == &lyr_p(), "NodePrivate::RemoveChild", "not a child of this node");
    // A watched parent refuses before anything changes, so that the child stays attached
    // with its parent key and still reports its removal when it is destroyed.
    if (m_pWatcher)
        LYR_ASSERT(0);
    childNode->lyr_d().m_parentKey = NodeKey();
}

void NodePrivate::ChangeParent(Node* parent)
{
    Node& self = lyr_p();
    Node* old = self.GetParentNode();
    // Worked out before RemoveChild clears m_parentKey, or each move would look like a first
    // attachment. A node without a parent, or with one that never took it in, gives true; a move
    // between two parents gives false, and the subtree is not registered and announced again.
    const bool needsAttach = !old || m_parentKey != old->GetUniqueKey();
    if (old && m_announced) {
        old->lyr_d().RemoveChild(&self);
        // RemoveChild has cleared m_parentKey by now, so LeaveScene sends the destroyed record
        // without a child-removed one.
        if (!parent)
            LeaveScene();
    }
    // Qualified, because Node::SetParent would lead back here.
    self.Object::SetParent(parent);
    Node* now = self.GetParentNode();
    if (!now)
        return;
    NodePrivate& nowD = now->lyr_d();
    // Registered, then announced, and only then added: the child-added record from AddChild must
    // not name a node whose created record is still to come.
    if (needsAttach) {
        if (nowD.m_pSceneTables)
            lyr_RegisterSubtree(&self, *nowD.m_pSceneTables);
        if (nowD.m_announced)
            AnnounceSubtree();
    }
    nowD.AddChild(&self);
}

void NodePrivate::JoinOnConstruction()
{
    Node* parent = lyr_p().GetParentNode();
    if (!parent)
        return;
    NodePrivate& parentD = parent->lyr_d();
    m_parentKey = parentD.GetUniqueKey();
    // Taken from the parent at once, because JoinParentScene and AnnounceSubtree do their work
    // through this pointer.
    m_pSceneTables = parentD.m_pSceneTables;
    if (m_pSceneTables)
        JoinParentScene();
}

void NodePrivate::JoinParentScene()
{
    Node* parent = lyr_p().GetParentNode();
    if (m_announced || !parent)
        return;
    if (m_pSceneTables)
        lyr_RegisterSubtree(&lyr_p(), *m_pSceneTables);
    AnnounceSubtree();
    parent->lyr_d().AddChild(&lyr_p());
}

void NodePrivate::AnnounceSubtree()
{
    // The records of the whole subtree go through the watcher of this node, so the nodes below
    // need none of their own for it.
    if (m_announced || !m_pSceneTables)
        return;
    // Each record goes out as the walk makes it: the same order as collecting them first.
    lyr_ForEachNode(&lyr_p(), [this](Node* node) { NotifyWatcher(NodePrivate::Announce(node)); });
}

void NodePrivate::LeaveScene(bool forGood)
{
    Node& self = lyr_p();
    // A null parent key means that no parent counts this node as a child, so there is no removal
    // to report.
    if (m_pWatcher && !m_parentKey.IsNull()) {
        auto record = std::make_shared<PropNRemovedModification>(m_parentKey, &self);
        record->SetStaticPropertyName(kChildren);
        NotifyWatcher(record);
    }
    // Sent before the walk below, while the nodes are still registered. The record lists the key
    // and class of each node in the subtree, so one is enough for all of them.
    if (m_announced)
        NotifyWatcher(std::make_shared<NDestroyedModification>(&self, lyr_CollectNodes(&self)));
    lyr_ForEachNode(&self, [forGood](Node* node) {
        NodePrivate& d = node->lyr_d();
        if (!d.m_pSceneTables)
            return;
        // Set before the tables let the node go, so that a change of watcher from here on already
        // finds it in SetWatcher.
        d.m_leavingForGood = forGood;
        d.UnregisterRelations(*d.m_pSceneTables);
        d.m_pSceneTables->UnregisterFrontEnd(node);
        d.m_pSceneTables = nullptr;
    });
}

void NodePrivate::AddNodeDestroyedHook(Node* other, std::function<void()> action)
{
    if (!other)
        return;
    // One hook for each watched node: a second call replaces the action instead of adding another.
    RemoveNodeDestroyedHook(other);
    auto slot = std::make_unique<HookStorage>(HookStorage::Identity{this, other}, std::move(action));
    // Listed only when connected, because the list is what the destructor and
    // RemoveNodeDestroyedHook go by.
    if (Node::lyr_ConnectHook(other, &lyr_p(), std::move(slot)))
        m_destroyedHooks.push_back(other);
}

void NodePrivate::RemoveNodeDestroyedHook(Node* other)
{
    auto it = std::find(m_destroyedHooks.begin(), m_destroyedHooks.end(), other);
    if (it == m_destroyedHooks.end())
        return;
    // The pair of pointers finds the connected hook; the action plays no part in the comparison.
    const HookStorage key({this, other}, nullptr);
    Node::lyr_DisconnectHook(other, &lyr_p(), key);
    m_destroyedHooks.erase(it);
}

namespace {

// The properties that tracking follows: those of the node's class and its bases below
// Object, which come first in index order.
int lyr_TrackedPropertyCount(const MetaObject& meta)
{
    // If a class counts 6 properties and Object 1 of them, 5 are tracked, with the indices 0 to 4.
    return meta.GetPropCount() - Object::GetStaticMetaObject().GetPropCount();
}

// The tracking storages of one class: for each tracked property with a notify signal, that
// signal and the slot. Shared by the connections of all the class's nodes.
struct TrackedProperty {
    std::unique_ptr<AbsStorageFunction> m_signal;
    std::unique_ptr<TrackedPropertyStorage> m_slot;
};
struct TrackedProperties {
    std::string m_className;
    int m_propCount = 0;
    std::vector<TrackedProperty> m_properties;
};

// The storages of a class, made at its first tracking connection and found by its
// meta-object. They are never freed, as connections borrow them until their nodes go (at
// exit too). An entry whose class no longer matches (a meta-object of an unloaded library
// whose address came round again) is replaced, the old one kept for its connections.
const std::vector<TrackedProperty>& lyr_TrackedProperties(const MetaObject& meta)
{
    struct Cache {
        std::mutex m_mutex;
        std::unordered_map<const MetaObject*, std::unique_ptr<TrackedProperties>> m_classes;
        std::vector<std::unique_ptr<TrackedProperties>> m_replaced;
    };
    static Cache* const cache = new Cache;
    const char* const className = meta.GetClassName();
    const int propCount = meta.GetPropCount();
    std::lock_guard<std::mutex> lock(cache->m_mutex);
    std::unique_ptr<TrackedProperties>& entry = cache->m_classes[&meta];
    if (entry && (entry->m_propCount != propCount || entry->m_className != className))
        cache->m_replaced.push_back(std::move(entry));
    // Also true after the move above, which leaves the entry null to be filled again.
    if (!entry) {
        auto made = std::make_unique<TrackedProperties>();
        made->m_className = className;
        made->m_propCount = propCount;
        const int count = lyr_TrackedPropertyCount(meta);
        for (int index = 0; index < count; ++index) {
            const MetaProperty property = meta.GetPropByIndex(index);
            // A property without a notify signal gets no entry, so tracking does not report its
            // changes.
            if (const AbsStorage* notify = property.lyr_GetNotify())
                made->m_properties.push_back(
                    {notify->Clone(), std::make_unique<TrackedPropertyStorage>(index, property)});
        }
        // Stored once complete, so that an exception during the loop leaves no half-filled list in
        // the cache.
        entry = std::move(made);
    }
    // The reference outlives the lock. The entry sits behind a unique_ptr, so growth of the map
    // moves the pointer and not the list.
    return entry->m_properties;
}

} // namespace

void NodePrivate::ConnectPropertyTracking()
{
    if (m_trackingConnected)
        return;
    Node& self = lyr_p();
    const std::vector<TrackedProperty>& tracked = lyr_TrackedProperties(*self.GetMetaObject());
    // Connected from the first attempt on, so that a failure midway is undone in full.
    m_trackingConnected = true;
    for (const TrackedProperty& property : tracked) {
        const bool connection = Node::lyr_ConnectTracker(&self, *property.m_signal, *property.m_slot);
        LYR_ASSERT(connection);
    }
}

void NodePrivate::DisconnectPropertyTracking()
{
    if (!m_trackingConnected)
        return;
    m_trackingConnected = false;
    Node& self = lyr_p();
    // The class is looked up through the node, so this has to run while the node still has its
    // full type; in ~Node it would find the storages of another class.
    for (const TrackedProperty& property : lyr_TrackedProperties(*self.GetMetaObject()))
        Node::lyr_DisconnectTracker(&self, *property.m_signal, *property.m_slot);
}

void NodePrivate::OnPropertyModified(int index)
{
    OnPropertyModified(lyr_p().GetMetaObject()->GetPropByIndex(index));
}

void NodePrivate::OnPropertyModified(const MetaProperty& property)
{
    if (m_notificationsBlocked)
        return;
    Node& self = lyr_p();
    // Reads the current value instead of using the signal's argument, so a notify signal without
    // arguments serves as well.
    Variant value = property.Read(&self);
    // A node-valued property travels as the node's key.
    if (value.GetType() == VariantType::ObjectPtr) {
        // A null pointer, or an object that is not a node, fails the cast and travels unchanged.
        if (const Node* node = dynamic_cast<const Node*>(value.GetObjectPtr()))
            value = node->GetUniqueKey();
    }
    NotifyPropertyChange(property.GetName(), value);
}

// A plain node has no relations, so these four do nothing. Features override the two registering
// steps and LeaveListenersSilently, essences override RelateFeatures.
void NodePrivate::RegisterRelations(SceneNodeTables&) {}

void NodePrivate::UnregisterRelations(SceneNodeTables&) {}

void NodePrivate::RelateFeatures(SceneNodeTables&) {}

void NodePrivate::LeaveListenersSilently() {}

} // namespace LYR
