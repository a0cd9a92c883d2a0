#pragma once

// Private parts of the change records; each derives from the private part of its public
// class's base.

#include "corelib/nodes/lyr_scenemodification.h"

namespace LYR {

class LYR_API SceneModificationPrivate
{
public:
    virtual ~SceneModificationPrivate();

    SceneModification* m_pOwner = nullptr;
    NodeKey m_subjectKey;
    DeliveryFlags m_deliveryFlags{DeliverToBackEnd};
    ModificationKind m_kind = KindAll;
    // Built in the record's own storage: destroyed, not deleted, with the record.
    bool m_embedded = false;
};

class LYR_API NCreatedModificationBasicPrivate : public SceneModificationPrivate
{
public:
    NodeKey m_parentKey;
    const MetaObject* m_pMetaObject = nullptr;
    bool m_nodeEnabled = true;
};

class LYR_API NDestroyedModificationPrivate : public SceneModificationPrivate
{
public:
    std::vector<NodeKeyClass> m_destroyedNodes;
};

class LYR_API PropNAddedBasicPrivate : public SceneModificationPrivate
{};

class LYR_API PropNNameAddedBasicPrivate : public PropNAddedBasicPrivate
{
public:
    PropNNameAddedBasicPrivate() = default;
    ~PropNNameAddedBasicPrivate() override;
    PropNNameAddedBasicPrivate(const PropNNameAddedBasicPrivate&) = delete;
    PropNNameAddedBasicPrivate& operator=(const PropNNameAddedBasicPrivate&) = delete;

    // The property name: static text (a literal or a meta property's name) kept as a
    // pointer, or an owned String copy. The flag comes first so that it fits in the base's
    // padding: one pointer more keeps the records small.
    bool m_nameOwned = false;
    const void* m_pName = nullptr;
};

class LYR_API PropNAddedModificationPrivate : public PropNNameAddedBasicPrivate
{
public:
    NodeKey m_addedKey;
    const MetaObject* m_pAddedMetaObject = nullptr;
};

class LYR_API PropNRemovedBasicPrivate : public SceneModificationPrivate
{};

class LYR_API PropNNameRemovedBasicPrivate : public PropNRemovedBasicPrivate
{
public:
    PropNNameRemovedBasicPrivate() = default;
    ~PropNNameRemovedBasicPrivate() override;
    PropNNameRemovedBasicPrivate(const PropNNameRemovedBasicPrivate&) = delete;
    PropNNameRemovedBasicPrivate& operator=(const PropNNameRemovedBasicPrivate&) = delete;

    // The property name: static text (a literal or a meta property's name) kept as a
    // pointer, or an owned String copy. The flag comes first so that it fits in the base's
    // padding: one pointer more keeps the records small.
    bool m_nameOwned = false;
    const void* m_pName = nullptr;
};

class LYR_API PropNRemovedModificationPrivate : public PropNNameRemovedBasicPrivate
{
public:
    NodeKey m_removedKey;
    const MetaObject* m_pRemovedMetaObject = nullptr;
};

class LYR_API PropUpdatedBasicPrivate : public SceneModificationPrivate
{};

class LYR_API PropNNameUpdatedBasicPrivate : public PropUpdatedBasicPrivate
{
public:
    PropNNameUpdatedBasicPrivate() = default;
    ~PropNNameUpdatedBasicPrivate() override;
    PropNNameUpdatedBasicPrivate(const PropNNameUpdatedBasicPrivate&) = delete;
    PropNNameUpdatedBasicPrivate& operator=(const PropNNameUpdatedBasicPrivate&) = delete;

    // The property name: static text (a literal or a meta property's name) kept as a
    // pointer, or an owned String copy. The flag comes first so that it fits in the base's
    // padding: one pointer more keeps the records small.
    bool m_nameOwned = false;
    const void* m_pName = nullptr;
};

class LYR_API PropUpdatedModificationPrivate : public PropNNameUpdatedBasicPrivate
{
public:
    Variant m_value;
};

class LYR_API ComponentAddedModifyPrivate : public SceneModificationPrivate
{
public:
    NodeKey m_essenceKey;
    NodeKey m_componentKey;
    const MetaObject* m_pComponentMetaObject = nullptr;
};

class LYR_API ComponentRemovedModifyPrivate : public SceneModificationPrivate
{
public:
    NodeKey m_essenceKey;
    NodeKey m_componentKey;
    const MetaObject* m_pComponentMetaObject = nullptr;
};

} // namespace LYR
