/*
 * Passes records both ways between the change arbiter and a back-end node. ReceiveModification of
 * the private part hands a delivered record to the node's virtual OnModification, and
 * NotifyModification sends one out through the watcher. Key, enabled flag, mode and watcher live
 * in the private part; sending needs the ReadWrite mode, receiving does not.
 */
#include "corelib/nodes/lyr_internalnodebasic.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_internalnodebasic_p.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <cstring>

namespace LYR {

InternalNodeBasic::InternalNodeBasic(AccessMode mode) : InternalNodeBasic(*new InternalNodeBasicPrivate(mode)) {}

InternalNodeBasic::InternalNodeBasic(InternalNodeBasicPrivate& d) : m_d(&d)
{
    // Has to be set before the first record arrives, since ReceiveModification calls through it
    // unchecked.
    d.m_pOwner = this;
}

InternalNodeBasic::~InternalNodeBasic()
{
    // The destructor is virtual, so the larger private part of a subclass goes whole.
    delete m_d;
}

void InternalNodeBasic::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (!record || record->GetKind() != KindPropertyUpdated)
        return;
    const auto update = lyr_RecordCast<PropUpdatedModification>(record);
    if (!update || std::strcmp(update->GetPropertyName().c_str(), "enabled") != 0)
        return;
    const Variant& value = update->PeekValue();
    // An integer 1 is not a Bool and so disables. The call goes to the virtual SetEnabled of the
    // private part, so an override there sees changes from records as well as direct ones.
    m_d->SetEnabled(value.GetType() == VariantType::Bool && value.GetBool());
}

void InternalNodeBasic::InitFromCreatedRecord(const std::shared_ptr<SceneModification>&) {}

NodeKey InternalNodeBasic::GetNodeKey() const
{
    return m_d->m_nodeKey;
}

void InternalNodeBasic::SetNodeKey(NodeKey key)
{
    m_d->m_nodeKey = key;
}

bool InternalNodeBasic::IsEnabled() const
{
    return m_d->m_enabled;
}

void InternalNodeBasic::SetEnabled(bool enabled)
{
    m_d->SetEnabled(enabled);
}

void InternalNodeBasic::NotifyModification(const std::shared_ptr<SceneModification>& record)
{
    m_d->NotifyWatcher(record);
}

InternalNodeBasicPrivate::InternalNodeBasicPrivate(InternalNodeBasic::AccessMode mode) : m_mode(mode) {}

InternalNodeBasicPrivate::~InternalNodeBasicPrivate() = default;

void InternalNodeBasicPrivate::ReceiveModification(const std::shared_ptr<SceneModification>& record)
{
    m_pOwner->OnModification(record);
}

void InternalNodeBasicPrivate::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

void InternalNodeBasicPrivate::SetWatcher(AbstractMaster* watcher)
{
    LYR_ASSERT(m_mode == InternalNodeBasic::ReadWrite);
    m_pWatcher = watcher;
}

void InternalNodeBasicPrivate::NotifyWatcher(const std::shared_ptr<SceneModification>& record)
{
    LYR_ASSERT(m_mode == InternalNodeBasic::ReadWrite);
    // Without a watcher the record is dropped, but the mode is checked first all the same.
    if (m_pWatcher)
        m_pWatcher->ReceiveModification(record);
}

} // namespace LYR
