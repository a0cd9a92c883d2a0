/*
 * Keeps the back-end state of commands, button inputs and command containers in step with the
 * records sent to them. A created record fills the key lists, later records edit them, and Reset
 * empties a slot before it serves another node. In each update work the keys of a container lead
 * to its commands, the commands ask their inputs through Process, and SetActive stores the
 * combined flag and reports a change. The container factory also maintains the list of live
 * handles, which must change together with the table.
 */
#include "interaction/backend/lyr_internalcommand_p.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_commandcontainer.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"

#include <algorithm>
#include <cstring>

namespace LYR {

namespace detail {

// The result tells whether the record was meant for this list, not whether the list changed:
// removing a key that is absent still returns true. Duplicates are kept, so a key added twice
// needs two removals to disappear.
bool lyr_ApplyListRecord(const std::shared_ptr<SceneModification>& record, const char* name,
                         std::vector<NodeKey>& keys)
{
    if (const auto added = lyr_RecordCast<PropNAddedModification>(record)) {
        if (std::strcmp(added->GetPropertyName().c_str(), name) != 0)
            return false;
        keys.push_back(added->GetAddedNodeKey());
        return true;
    }
    if (const auto removed = lyr_RecordCast<PropNRemovedModification>(record)) {
        if (std::strcmp(removed->GetPropertyName().c_str(), name) != 0)
            return false;
        // Only the first equal key goes: {A, B, A} without A becomes {B, A}, and the order of the
        // rest is kept.
        const auto it = std::find(keys.begin(), keys.end(), removed->GetRemovedNodeKey());
        if (it != keys.end())
            keys.erase(it);
        return true;
    }
    return false;
}

} // namespace detail

// ---- InternalCommandContainer ----------------------------------------------------------

InternalCommandContainer::InternalCommandContainer() : InternalNodeBasic(ReadOnly) {}

InternalCommandContainer::~InternalCommandContainer() = default;

// Leaves nothing of the slot's former node behind. InitFromCreatedRecord assigns the lists only
// when the payload matches, so without this step old keys could survive.
void InternalCommandContainer::Reset()
{
    SetEnabled(false);
    m_coordinateKeys.clear();
    m_commandKeys.clear();
}

void InternalCommandContainer::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModification<CommandContainerData>>(record)) {
        m_commandKeys = created->m_data.m_commandKeys;
        m_coordinateKeys = created->m_data.m_coordinateKeys;
    }
}

void InternalCommandContainer::OnModification(const std::shared_ptr<SceneModification>& record)
{
    // The "action" list is tried only when the record did not belong to "axis". Other records,
    // such as an update of "enabled", match neither and matter only to the base call below.
    if (!detail::lyr_ApplyListRecord(record, "axis", m_coordinateKeys))
        detail::lyr_ApplyListRecord(record, "action", m_commandKeys);
    InternalNodeBasic::OnModification(record);
}

// ---- InternalCommand -------------------------------------------------------------------

InternalCommand::InternalCommand() : InternalNodeBasic(ReadWrite) {}

InternalCommand::~InternalCommand() = default;

// Stores the flag directly instead of through SetActive, so clearing a slot sends no record in the
// name of the old node.
void InternalCommand::Reset()
{
    SetEnabled(false);
    m_inputKeys.clear();
    m_active.store(false);
}

void InternalCommand::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModification<CommandData>>(record))
        m_inputKeys = created->m_data.m_inputKeys;
}

// The result of the list step is ignored because the base sees the record in either case.
void InternalCommand::OnModification(const std::shared_ptr<SceneModification>& record)
{
    detail::lyr_ApplyListRecord(record, "input", m_inputKeys);
    InternalNodeBasic::OnModification(record);
}

void InternalCommand::SetActive(bool active)
{
    // The exchange writes the new flag and returns the old one in a single atomic step. If two
    // works set true over false at the same time, only one of them reads false and sends the
    // record; a plain load followed by a store could send two.
    if (m_active.exchange(active) == active)
        return;
    auto record = std::make_shared<PropUpdatedModification>(GetNodeKey());
    record->SetDeliveryFlags(DeliveryFlags(DeliverToBackEnd) | DeliverToFrontEnd);
    record->SetStaticPropertyName("active");
    record->SetValue(Variant(active));
    NotifyModification(record);
}

// ---- Input commands --------------------------------------------------------------------

AbsInternalInputCommand::AbsInternalInputCommand() : InternalNodeBasic(ReadOnly) {}

AbsInternalInputCommand::~AbsInternalInputCommand() = default;

InternalInputCommand::InternalInputCommand() = default;

InternalInputCommand::~InternalInputCommand() = default;

// With the zero device key, Process returns false until a created or updated record names a
// device.
void InternalInputCommand::Reset()
{
    SetEnabled(false);
    m_buttons.clear();
    m_sourceDevice = NodeKey::ZERO;
}

void InternalInputCommand::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModification<InputCommandData>>(record)) {
        m_buttons = created->m_data.m_buttons;
        m_sourceDevice = created->m_data.m_sourceDevice;
    }
}

// Only updated records are read here; any other kind passes straight to the base.
void InternalInputCommand::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        // The local string must outlive the pointer taken from it on the next line, which both
        // name comparisons use.
        const String propertyName = updated->GetPropertyName();
        const char* name = propertyName.c_str();
        const Variant& value = updated->PeekValue();
        if (std::strcmp(name, "pDevice") == 0) {
            m_sourceDevice = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey::ZERO;
        } else if (std::strcmp(name, "buttons") == 0) {
            // The setter sends the list as numbers; property tracking cannot carry it and
            // sends an empty value, which must not wipe the list.
            if (value.GetType() == VariantType::VariantVector) {
                // The new list is built aside and then replaces the old one whole. Items that are
                // not numbers are dropped, so {1, text, 3} gives {1, 3}. An empty list does clear
                // the buttons, unlike an empty value.
                std::vector<int> buttons;
                for (const Variant& item : value.GetVariantVector()) {
                    const VariantType type = item.GetType();
                    if (type == VariantType::Int || type == VariantType::Float || type == VariantType::Double)
                        buttons.push_back(item.GetInt());
                }
                m_buttons = std::move(buttons);
            } else if (value.GetType() == VariantType::FloatVector) {
                // The conversion to int cuts off any fraction, so 2.9 becomes button 2.
                std::vector<int> buttons;
                for (const float item : value.GetFloatVector())
                    buttons.push_back(int(item));
                m_buttons = std::move(buttons);
            }
        }
    }
    AbsInternalInputCommand::OnModification(record);
}

// Works as an OR over the buttons: with buttons 1 and 3 configured and only 3 held, the result is
// true. An empty list gives false. The time is not used.
bool InternalInputCommand::Process(InputHandler* handler, std::int64_t)
{
    if (!handler || m_sourceDevice == NodeKey::ZERO)
        return false;
    AbsPhysicDeviceBackendNode* device = nullptr;
    // Null integrations are passed over. The search ends at the first integration that returns a
    // device, so the order of the integrations decides if several know the key.
    for (InputDeviceIntegration* integration : handler->GetDeviceIntegrations()) {
        device = integration ? integration->GetPhysicDevice(m_sourceDevice) : nullptr;
        if (device)
            break;
    }
    if (!device)
        return false;
    for (const int button : m_buttons) {
        if (device->IsButtonPressed(button))
            return true;
    }
    return false;
}

// ---- Containers' table and factory ----------------------------------------------------

void CommandContainerManager::AddLiveHandle(Handle handle)
{
    // The check keeps each handle in the list once, so a repeated Create that yields the same
    // handle does not make the container appear twice.
    if (std::find(m_liveHandles.begin(), m_liveHandles.end(), handle) == m_liveHandles.end())
        m_liveHandles.push_back(handle);
}

// Erasing closes the gap without reordering, which keeps the remaining handles in creation order.
// An unknown handle changes nothing.
void CommandContainerManager::RemoveLiveHandle(Handle handle)
{
    const auto it = std::find(m_liveHandles.begin(), m_liveHandles.end(), handle);
    if (it != m_liveHandles.end())
        m_liveHandles.erase(it);
}

CommandContainerNodeFunctor::CommandContainerNodeFunctor(CommandContainerManager* manager) : m_pManager(manager)
{
}

CommandContainerNodeFunctor::~CommandContainerNodeFunctor() = default;

// The handle is needed for the live list as well as for the data, so it is acquired first and then
// resolved. A handle without data returns null before the list is touched, and a container is
// reset before it becomes visible there.
InternalNodeBasic* CommandContainerNodeFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    const Handle handle = m_pManager->GetOrAcquireHandle(record->GetSubjectKey());
    InternalCommandContainer* container = m_pManager->GetData(handle);
    if (!container)
        return nullptr;
    container->Reset();
    m_pManager->AddLiveHandle(handle);
    return container;
}

InternalNodeBasic* CommandContainerNodeFunctor::Lookup(NodeKey key)
{
    return m_pManager->LookupResource(key);
}

void CommandContainerNodeFunctor::Destroy(NodeKey key)
{
    // The handle has to be read before the release, while the key still leads to it. Zero means
    // the key has no handle, and then the live list stays as it is.
    const Handle handle = m_pManager->LookupHandle(key);
    if (handle != 0)
        m_pManager->RemoveLiveHandle(handle);
    m_pManager->ReleaseResource(key);
}

} // namespace LYR
