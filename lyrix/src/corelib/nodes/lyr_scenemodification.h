#pragma once

// Change records: the only channel between front-end nodes and their back-end twins.
// A record is built and filled by one thread, handed on as a shared pointer and never
// changed afterwards (but for its delivery flags, property name and value before it is
// sent). Receivers check the class before they read a concrete record: lyr_RecordCast.

#include "corelib/kernel/lyr_flags.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

namespace LYR {

class MetaObject;
class Node;

// One bit per kind, so that observers can subscribe with a mask.
enum ModificationKind : std::int32_t {
    KindNodeCreated = 1,
    KindNodeDestroyed = 2,
    KindPropertyNodeAdded = 4,
    KindPropertyNodeRemoved = 8,
    KindPropertyUpdated = 16,
    KindComponentAdded = 32,
    KindComponentRemoved = 64,
    KindAll = 0xffff,
};

enum DeliveryFlag : std::int32_t {
    DeliverToBackEnd = 1,
    DeliverToFrontEnd = 2,
};
using DeliveryFlags = Flags<DeliveryFlag>;

// A node key with the class meta object a record gives for it.
using NodeKeyClass = std::pair<NodeKey, const MetaObject*>;

namespace detail {

// Room for a record's private part inside the record itself, so that a record made with
// std::make_shared is one allocation. A base class, so that it exists before the record's
// base classes take the private part.
// Pointer alignment suffices for the private parts and keeps the records small.
constexpr std::size_t kRecordAlignment = alignof(void*);

template <std::size_t Size>
struct RecordStorage {
    alignas(kRecordAlignment) unsigned char m_recordStorage[Size];
};

} // namespace detail

class SceneModificationPrivate;
class NCreatedModificationBasicPrivate;
class NDestroyedModificationPrivate;
class PropNAddedBasicPrivate;
class PropNNameAddedBasicPrivate;
class PropNAddedModificationPrivate;
class PropNRemovedBasicPrivate;
class PropNNameRemovedBasicPrivate;
class PropNRemovedModificationPrivate;
class PropUpdatedBasicPrivate;
class PropNNameUpdatedBasicPrivate;
class PropUpdatedModificationPrivate;
class ComponentAddedModifyPrivate;
class ComponentRemovedModifyPrivate;

class LYR_API SceneModification
{
public:
    virtual ~SceneModification();
    SceneModification(const SceneModification&) = delete;
    SceneModification& operator=(const SceneModification&) = delete;

    [[nodiscard]] NodeKey GetSubjectKey() const;
    [[nodiscard]] ModificationKind GetKind() const;
    // New records have DeliverToBackEnd; back-end senders set theirs before sending.
    [[nodiscard]] DeliveryFlags GetDeliveryFlags() const;
    void SetDeliveryFlags(DeliveryFlags flags);

protected:
    SceneModification(SceneModificationPrivate& d, ModificationKind kind, NodeKey subject);

    SceneModificationPrivate* m_d;
};

// The record that announces a node to the engine. Expects a node with a meta object
// (lyr_Assert "lastStaticMetaobject" otherwise).
class LYR_API NCreatedModificationBasic : private detail::RecordStorage<64>, public SceneModification
{
public:
    explicit NCreatedModificationBasic(Node* node);

    // Null when the node has no parent node.
    [[nodiscard]] NodeKey GetParentKey() const;
    [[nodiscard]] const MetaObject* GetNodeMetaObject() const;
    [[nodiscard]] bool IsNodeEnabled() const;

protected:
    NCreatedModificationBasic(NCreatedModificationBasicPrivate& d, Node* node);

private:
    void Fill(Node* node);
    NCreatedModificationBasicPrivate& lyr_d() const;
};

// A node-created record with the data T that the node's class fills.
template <class T>
class NCreatedModification : public NCreatedModificationBasic
{
public:
    explicit NCreatedModification(Node* node) : NCreatedModificationBasic(node) {}

    T m_data{};
};

class LYR_API NDestroyedModification : private detail::RecordStorage<64>, public SceneModification
{
public:
    // `nodes`: the subtree in pre-order, each with the class of its last created record.
    NDestroyedModification(Node* root, const std::vector<NodeKeyClass>& nodes);
    NDestroyedModification(Node* root, std::vector<NodeKeyClass>&& nodes);

    [[nodiscard]] std::vector<NodeKeyClass> GetDestroyedNodes() const;

private:
    NDestroyedModificationPrivate& lyr_d() const;
};

class LYR_API PropNAddedBasic : public SceneModification
{
protected:
    PropNAddedBasic(PropNAddedBasicPrivate& d, NodeKey subject);
};

class LYR_API PropNNameAddedBasic : public PropNAddedBasic
{
public:
    [[nodiscard]] String GetPropertyName() const;
    void SetPropertyName(const String& name);
    // Without a copy: `name` must outlive the record (a literal or a meta property's name).
    void SetStaticPropertyName(const char* name);

protected:
    PropNNameAddedBasic(PropNNameAddedBasicPrivate& d, NodeKey subject);
};

class LYR_API PropNAddedModification : private detail::RecordStorage<72>, public PropNNameAddedBasic
{
public:
    PropNAddedModification(NodeKey subject, Node* added);

    [[nodiscard]] NodeKey GetAddedNodeKey() const;
    [[nodiscard]] const MetaObject* GetAddedMetaObject() const;

private:
    PropNAddedModificationPrivate& lyr_d() const;
};

class LYR_API PropNRemovedBasic : public SceneModification
{
protected:
    PropNRemovedBasic(PropNRemovedBasicPrivate& d, NodeKey subject);
};

class LYR_API PropNNameRemovedBasic : public PropNRemovedBasic
{
public:
    [[nodiscard]] String GetPropertyName() const;
    void SetPropertyName(const String& name);
    // Without a copy: `name` must outlive the record (a literal or a meta property's name).
    void SetStaticPropertyName(const char* name);

protected:
    PropNNameRemovedBasic(PropNNameRemovedBasicPrivate& d, NodeKey subject);
};

class LYR_API PropNRemovedModification : private detail::RecordStorage<72>, public PropNNameRemovedBasic
{
public:
    PropNRemovedModification(NodeKey subject, Node* removed);

    [[nodiscard]] NodeKey GetRemovedNodeKey() const;
    // The class the removed node was announced with; null if it never was.
    [[nodiscard]] const MetaObject* GetRemovedMetaObject() const;

private:
    PropNRemovedModificationPrivate& lyr_d() const;
};

class LYR_API PropUpdatedBasic : public SceneModification
{
protected:
    PropUpdatedBasic(PropUpdatedBasicPrivate& d, NodeKey subject);
};

class LYR_API PropNNameUpdatedBasic : public PropUpdatedBasic
{
public:
    [[nodiscard]] String GetPropertyName() const;
    void SetPropertyName(const String& name);
    // Without a copy: `name` must outlive the record (a literal or a meta property's name).
    void SetStaticPropertyName(const char* name);

protected:
    PropNNameUpdatedBasic(PropNNameUpdatedBasicPrivate& d, NodeKey subject);
};

class LYR_API PropUpdatedModification : private detail::RecordStorage<104>, public PropNNameUpdatedBasic
{
public:
    explicit PropUpdatedModification(NodeKey subject);

    [[nodiscard]] Variant GetValue() const;
    // The value without a copy, for receivers that only look.
    [[nodiscard]] const Variant& PeekValue() const;
    void SetValue(const Variant& value);

private:
    PropUpdatedModificationPrivate& lyr_d() const;
};

class LYR_API ComponentAddedModify : private detail::RecordStorage<64>, public SceneModification
{
public:
    ComponentAddedModify(Node* essence, Node* feature);

    [[nodiscard]] NodeKey GetComponentKey() const;
    [[nodiscard]] const MetaObject* GetComponentMetaObject() const;

private:
    ComponentAddedModifyPrivate& lyr_d() const;
};

class LYR_API ComponentRemovedModify : private detail::RecordStorage<64>, public SceneModification
{
public:
    ComponentRemovedModify(Node* essence, Node* feature);

    [[nodiscard]] NodeKey GetComponentKey() const;
    [[nodiscard]] const MetaObject* GetComponentMetaObject() const;

private:
    ComponentRemovedModifyPrivate& lyr_d() const;
};

// The record as a T when it is one; null otherwise (a null record included). Receivers
// use it rather than trusting the kind: a record of another class means nothing to them.
template <class T>
[[nodiscard]] std::shared_ptr<T> lyr_RecordCast(const std::shared_ptr<SceneModification>& record)
{
    return std::dynamic_pointer_cast<T>(record);
}

// Kind, subject and flags, for test failure messages.
LYR_API void PrintTo(const SceneModification& record, std::ostream* os);

} // namespace LYR
