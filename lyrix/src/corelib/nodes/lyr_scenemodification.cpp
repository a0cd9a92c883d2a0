/*
 * Builds the records that tell receivers about nodes created or destroyed, properties changed and
 * components added or removed. Each concrete record constructs its private part in m_recordStorage
 * and passes it up the constructor chain to SceneModification, which sets owner, kind and subject
 * and later destroys the part. The constructors read keys and meta objects from the nodes and
 * store no node pointer. A property name sits in an untyped pointer whose ownership flag tells an
 * owned String from a static character string.
 */
#include "corelib/nodes/lyr_scenemodification.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification_p.h"

#include <new>
#include <ostream>

namespace LYR {

namespace {

// The private part of a record in the record's own storage.
template <class Private, std::size_t Size>
Private& lyr_Embed(unsigned char (&storage)[Size])
{
    // This runs while the base constructor's arguments are evaluated, before the storage member is
    // initialised, so that member must have no initializer: it would overwrite the part made here.
    // The checks stop the build when a private type outgrows the storage.
    static_assert(sizeof(Private) <= Size, "the record's storage is too small");
    static_assert(alignof(Private) <= detail::kRecordAlignment, "the record's storage is not aligned enough");
    auto* d = new (storage) Private;
    // Tells ~SceneModification to run the destructor only, since this memory belongs to the record
    // and was not allocated separately.
    d->m_embedded = true;
    return *d;
}

// The flag decides how the pointer is read: as a String when owned, as a zero-terminated character
// string otherwise. The caller gets a String by value, an empty one when no name is set.
String lyr_GetName(const void* name, bool owned)
{
    if (!name)
        return String();
    return owned ? *static_cast<const String*>(name) : String(static_cast<const char*>(name));
}

// A static name is only forgotten, not deleted. Pointer and flag are reset together, so a second
// call finds nothing to free.
void lyr_ClearName(const void*& name, bool& owned)
{
    if (owned)
        delete static_cast<const String*>(name);
    name = nullptr;
    owned = false;
}

// The copy comes before the clearing for two reasons: if the allocation throws, the old name
// stays, and `value` may refer to the very String that the clearing deletes.
void lyr_SetName(const void*& name, bool& owned, const String& value)
{
    auto* copy = new String(value);
    lyr_ClearName(name, owned);
    name = copy;
    owned = true;
}

template <class Private>
void lyr_FillComponent(Private& d, Node* essence, Node* feature)
{
    // The callers' base initializers have already run by now, which is why they test essence for
    // null themselves before asking for its key.
    LYR_ASSERT(essence);
    LYR_ASSERT(feature);
    d.m_essenceKey = essence->GetUniqueKey();
    d.m_componentKey = feature->GetUniqueKey();
    d.m_pComponentMetaObject = feature->GetMetaObject();
}

} // namespace

SceneModificationPrivate::~SceneModificationPrivate() = default;

// Takes the private part from the derived record, embedded or on the heap, and fills in only the
// fields common to all kinds.
SceneModification::SceneModification(SceneModificationPrivate& d, ModificationKind kind, NodeKey subject) : m_d(&d)
{
    d.m_pOwner = this;
    d.m_kind = kind;
    d.m_subjectKey = subject;
}

SceneModification::~SceneModification()
{
    // Both branches destroy the part through its base type and rely on a virtual destructor to
    // reach what the derived part holds, such as an owned name.
    if (m_d->m_embedded)
        m_d->~SceneModificationPrivate();
    else
        delete m_d;
}

NodeKey SceneModification::GetSubjectKey() const
{
    return m_d->m_subjectKey;
}

ModificationKind SceneModification::GetKind() const
{
    return m_d->m_kind;
}

DeliveryFlags SceneModification::GetDeliveryFlags() const
{
    return m_d->m_deliveryFlags;
}

void SceneModification::SetDeliveryFlags(DeliveryFlags flags)
{
    m_d->m_deliveryFlags = flags;
}

// ---- node created ----------------------------------------------------------------------

NCreatedModificationBasic::NCreatedModificationBasic(Node* node)
    : SceneModification(lyr_Embed<NCreatedModificationBasicPrivate>(m_recordStorage), KindNodeCreated,
                        node ? node->GetUniqueKey() : NodeKey())
{
    Fill(node);
}

// For derived records that bring a private part of their own, extended from the basic one.
NCreatedModificationBasic::NCreatedModificationBasic(NCreatedModificationBasicPrivate& d, Node* node)
    : SceneModification(d, KindNodeCreated, node ? node->GetUniqueKey() : NodeKey())
{
    Fill(node);
}

void NCreatedModificationBasic::Fill(Node* node)
{
    LYR_ASSERT(node);
    NCreatedModificationBasicPrivate& d = lyr_d();
    // A node without a parent leaves the parent key at its default.
    if (Node* parent = node->GetParentNode())
        d.m_parentKey = parent->GetUniqueKey();
    const MetaObject* lastStaticMetaobject = node->GetMetaObject();
    LYR_ASSERT(lastStaticMetaobject);
    d.m_pMetaObject = lastStaticMetaobject;
    d.m_nodeEnabled = true;
}

NCreatedModificationBasicPrivate& NCreatedModificationBasic::lyr_d() const
{
    return static_cast<NCreatedModificationBasicPrivate&>(*m_d);
}

NodeKey NCreatedModificationBasic::GetParentKey() const
{
    return lyr_d().m_parentKey;
}

const MetaObject* NCreatedModificationBasic::GetNodeMetaObject() const
{
    return lyr_d().m_pMetaObject;
}

bool NCreatedModificationBasic::IsNodeEnabled() const
{
    return lyr_d().m_nodeEnabled;
}

// ---- node destroyed --------------------------------------------------------------------

NDestroyedModification::NDestroyedModification(Node* root, const std::vector<NodeKeyClass>& nodes)
    : SceneModification(lyr_Embed<NDestroyedModificationPrivate>(m_recordStorage), KindNodeDestroyed,
                        root ? root->GetUniqueKey() : NodeKey())
{
    // Copies the list, where the other constructor moves it. A null root is accepted and gives a
    // default subject key.
    lyr_d().m_destroyedNodes = nodes;
}

NDestroyedModification::NDestroyedModification(Node* root, std::vector<NodeKeyClass>&& nodes)
    : SceneModification(lyr_Embed<NDestroyedModificationPrivate>(m_recordStorage), KindNodeDestroyed,
                        root ? root->GetUniqueKey() : NodeKey())
{
    lyr_d().m_destroyedNodes = std::move(nodes);
}

NDestroyedModificationPrivate& NDestroyedModification::lyr_d() const
{
    return static_cast<NDestroyedModificationPrivate&>(*m_d);
}

// Each call copies the whole list, so take it once before a loop.
std::vector<NodeKeyClass> NDestroyedModification::GetDestroyedNodes() const
{
    return lyr_d().m_destroyedNodes;
}

// ---- node added ------------------------------------------------------------------------

PropNAddedBasic::PropNAddedBasic(PropNAddedBasicPrivate& d, NodeKey subject)
    : SceneModification(d, KindPropertyNodeAdded, subject)
{
}

PropNNameAddedBasic::PropNNameAddedBasic(PropNNameAddedBasicPrivate& d, NodeKey subject)
    : PropNAddedBasic(d, subject)
{
}

PropNNameAddedBasicPrivate::~PropNNameAddedBasicPrivate()
{
    lyr_ClearName(m_pName, m_nameOwned);
}

String PropNNameAddedBasic::GetPropertyName() const
{
    const auto& d = static_cast<const PropNNameAddedBasicPrivate&>(*m_d);
    return lyr_GetName(d.m_pName, d.m_nameOwned);
}

void PropNNameAddedBasic::SetPropertyName(const String& name)
{
    auto& d = static_cast<PropNNameAddedBasicPrivate&>(*m_d);
    lyr_SetName(d.m_pName, d.m_nameOwned, name);
}

// Keeps the pointer and not the characters, so they must outlive the record, as a string literal
// does. Clearing first frees an earlier owned name and resets the flag; with the flag left set,
// GetPropertyName would read the characters as a String.
void PropNNameAddedBasic::SetStaticPropertyName(const char* name)
{
    auto& d = static_cast<PropNNameAddedBasicPrivate&>(*m_d);
    lyr_ClearName(d.m_pName, d.m_nameOwned);
    d.m_pName = name;
}

PropNAddedModification::PropNAddedModification(NodeKey subject, Node* added)
    : PropNNameAddedBasic(lyr_Embed<PropNAddedModificationPrivate>(m_recordStorage), subject)
{
    LYR_ASSERT(added);
    lyr_d().m_addedKey = added->GetUniqueKey();
    lyr_d().m_pAddedMetaObject = added->GetMetaObject();
}

PropNAddedModificationPrivate& PropNAddedModification::lyr_d() const
{
    return static_cast<PropNAddedModificationPrivate&>(*m_d);
}

NodeKey PropNAddedModification::GetAddedNodeKey() const
{
    return lyr_d().m_addedKey;
}

const MetaObject* PropNAddedModification::GetAddedMetaObject() const
{
    return lyr_d().m_pAddedMetaObject;
}

// ---- node removed ----------------------------------------------------------------------

PropNRemovedBasic::PropNRemovedBasic(PropNRemovedBasicPrivate& d, NodeKey subject)
    : SceneModification(d, KindPropertyNodeRemoved, subject)
{
}

PropNNameRemovedBasic::PropNNameRemovedBasic(PropNNameRemovedBasicPrivate& d, NodeKey subject)
    : PropNRemovedBasic(d, subject)
{
}

// Frees the name only if SetPropertyName made it; static characters are left alone.
PropNNameRemovedBasicPrivate::~PropNNameRemovedBasicPrivate()
{
    lyr_ClearName(m_pName, m_nameOwned);
}

String PropNNameRemovedBasic::GetPropertyName() const
{
    const auto& d = static_cast<const PropNNameRemovedBasicPrivate&>(*m_d);
    return lyr_GetName(d.m_pName, d.m_nameOwned);
}

void PropNNameRemovedBasic::SetPropertyName(const String& name)
{
    auto& d = static_cast<PropNNameRemovedBasicPrivate&>(*m_d);
    lyr_SetName(d.m_pName, d.m_nameOwned, name);
}

void PropNNameRemovedBasic::SetStaticPropertyName(const char* name)
{
    auto& d = static_cast<PropNNameRemovedBasicPrivate&>(*m_d);
    lyr_ClearName(d.m_pName, d.m_nameOwned);
    d.m_pName = name;
}

PropNRemovedModification::PropNRemovedModification(NodeKey subject, Node* removed)
    : PropNNameRemovedBasic(lyr_Embed<PropNRemovedModificationPrivate>(m_recordStorage), subject)
{
    LYR_ASSERT(removed);
    lyr_d().m_removedKey = removed->GetUniqueKey();
    // Reads the stored pointer because a virtual call would answer for the base class when made
    // from a base destructor of a node going away.
    lyr_d().m_pRemovedMetaObject = removed->lyr_d().m_pClassMetaObject;
}

PropNRemovedModificationPrivate& PropNRemovedModification::lyr_d() const
{
    return static_cast<PropNRemovedModificationPrivate&>(*m_d);
}

NodeKey PropNRemovedModification::GetRemovedNodeKey() const
{
    return lyr_d().m_removedKey;
}

const MetaObject* PropNRemovedModification::GetRemovedMetaObject() const
{
    return lyr_d().m_pRemovedMetaObject;
}

// ---- property updated ------------------------------------------------------------------

PropUpdatedBasic::PropUpdatedBasic(PropUpdatedBasicPrivate& d, NodeKey subject)
    : SceneModification(d, KindPropertyUpdated, subject)
{
}

PropNNameUpdatedBasic::PropNNameUpdatedBasic(PropNNameUpdatedBasicPrivate& d, NodeKey subject)
    : PropUpdatedBasic(d, subject)
{
}

PropNNameUpdatedBasicPrivate::~PropNNameUpdatedBasicPrivate()
{
    lyr_ClearName(m_pName, m_nameOwned);
}

String PropNNameUpdatedBasic::GetPropertyName() const
{
    const auto& d = static_cast<const PropNNameUpdatedBasicPrivate&>(*m_d);
    return lyr_GetName(d.m_pName, d.m_nameOwned);
}

// The record keeps its own copy, so `name` may go afterwards; an earlier name, owned or static, is
// replaced.
void PropNNameUpdatedBasic::SetPropertyName(const String& name)
{
    auto& d = static_cast<PropNNameUpdatedBasicPrivate&>(*m_d);
    lyr_SetName(d.m_pName, d.m_nameOwned, name);
}

void PropNNameUpdatedBasic::SetStaticPropertyName(const char* name)
{
    auto& d = static_cast<PropNNameUpdatedBasicPrivate&>(*m_d);
    lyr_ClearName(d.m_pName, d.m_nameOwned);
    d.m_pName = name;
}

// Only the subject is fixed here. Name and value follow through the setters and should be in place
// before the record is passed on, because receivers share the one object by shared pointer.
PropUpdatedModification::PropUpdatedModification(NodeKey subject)
    : PropNNameUpdatedBasic(lyr_Embed<PropUpdatedModificationPrivate>(m_recordStorage), subject)
{
}

PropUpdatedModificationPrivate& PropUpdatedModification::lyr_d() const
{
    return static_cast<PropUpdatedModificationPrivate&>(*m_d);
}

Variant PropUpdatedModification::GetValue() const
{
    return lyr_d().m_value;
}

// Avoids the copy that GetValue makes, but the reference ends with the record and shows the new
// value after a SetValue.
const Variant& PropUpdatedModification::PeekValue() const
{
    return lyr_d().m_value;
}

void PropUpdatedModification::SetValue(const Variant& value)
{
    lyr_d().m_value = value;
}

// ---- components ------------------------------------------------------------------------

ComponentAddedModify::ComponentAddedModify(Node* essence, Node* feature)
    : SceneModification(lyr_Embed<ComponentAddedModifyPrivate>(m_recordStorage), KindComponentAdded,
                        essence ? essence->GetUniqueKey() : NodeKey())
{
    lyr_FillComponent(lyr_d(), essence, feature);
}

ComponentAddedModifyPrivate& ComponentAddedModify::lyr_d() const
{
    return static_cast<ComponentAddedModifyPrivate&>(*m_d);
}

NodeKey ComponentAddedModify::GetComponentKey() const
{
    return lyr_d().m_componentKey;
}

const MetaObject* ComponentAddedModify::GetComponentMetaObject() const
{
    return lyr_d().m_pComponentMetaObject;
}

ComponentRemovedModify::ComponentRemovedModify(Node* essence, Node* feature)
    : SceneModification(lyr_Embed<ComponentRemovedModifyPrivate>(m_recordStorage), KindComponentRemoved,
                        essence ? essence->GetUniqueKey() : NodeKey())
{
    // The feature must still be whole when this record is made, since its meta object is asked for
    // by an ordinary call and not read from a stored pointer as in PropNRemovedModification.
    lyr_FillComponent(lyr_d(), essence, feature);
}

ComponentRemovedModifyPrivate& ComponentRemovedModify::lyr_d() const
{
    return static_cast<ComponentRemovedModifyPrivate&>(*m_d);
}

NodeKey ComponentRemovedModify::GetComponentKey() const
{
    return lyr_d().m_componentKey;
}

const MetaObject* ComponentRemovedModify::GetComponentMetaObject() const
{
    return lyr_d().m_pComponentMetaObject;
}

// Has the signature GoogleTest looks for when it prints a value, so a failed comparison shows
// kind, subject key and flags; a subject key of 42 appears as "subject 42". The cast makes the
// flags print as an integer.
void PrintTo(const SceneModification& record, std::ostream* os)
{
    *os << "{kind " << record.GetKind() << ", subject " << record.GetSubjectKey().GetKey() << ", flags "
        << static_cast<int>(record.GetDeliveryFlags()) << "}";
}

} // namespace LYR
