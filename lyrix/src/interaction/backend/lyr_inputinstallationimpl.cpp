/*
 * Backs the single installation an input handler may hold and stores the object whose mouse events
 * are to be filtered. That pointer comes from the creation record and can be replaced by a later
 * property update; the handler picks it up on its next tick. The functor keeps no table: the
 * handler's own installation pointer is what it creates into, looks up and clears.
 */
#include "interaction/backend/lyr_inputinstallationimpl_p.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"

#include <cstring>

namespace LYR {

InputInstallationImpl::InputInstallationImpl() : InternalNodeBasic(ReadOnly) {}

InputInstallationImpl::~InputInstallationImpl() = default;

void InputInstallationImpl::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    // A record of another type leaves the source as it was, null on a new twin.
    if (const auto created = lyr_RecordCast<NCreatedModification<InputSettingsData>>(record))
        m_pEventSource = created->m_data.m_pEventTranslator;
}

void InputInstallationImpl::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        // A change of source is taken under "eventTranslator" below; an update named "eventSource"
        // trips the assertion.
        if (std::strcmp(name.c_str(), "eventSource") == 0)
            lyr_Assert("eventSource", "interaction/backend/lyr_inputinstallationimpl", __LINE__);
        if (std::strcmp(name.c_str(), "eventTranslator") == 0) {
            const Variant& value = updated->PeekValue();
            if (value.GetType() == VariantType::NodeKey) {
                // A translator that is a node arrives as its key, which names no object here.
                Bugcheck::Warning("InputInstallationImpl: an event translator given by node key is ignored",
                                  __FILE__, __LINE__);
            } else if (value.GetType() == VariantType::ObjectPtr) {
                Object* translator = value.GetObjectPtr();
                // Setting the same translator again leaves the listener alone. A null one lets the
                // old source go, and later ticks attach nothing.
                if (translator != m_pEventSource) {
                    // Kept because the setter must be told which source to leave, and the member
                    // is about to change.
                    Object* old = m_pEventSource;
                    m_pEventSource = translator;
                    // The next tick attaches the new source.
                    if (m_pInputHandler && m_pInputHandler->GetInputInstallation() == this && old)
                        m_pInputHandler->GetEventSourceSetter()->UnsetEventSource(old);
                }
            }
            return;
        }
    }
    InternalNodeBasic::OnModification(record);
}

InputInstallationFunctor::InputInstallationFunctor(InputHandler* handler) : m_pInputHandler(handler) {}

InputInstallationFunctor::~InputInstallationFunctor() = default;

InternalNodeBasic* InputInstallationFunctor::Create(const std::shared_ptr<SceneModification>&)
{
    // The first installation stays in place until it is destroyed.
    if (m_pInputHandler->GetInputInstallation())
        return nullptr;
    // The record is not read here, so the source is null until InitFromCreatedRecord runs; a tick
    // before that offers null, which the setter ignores.
    auto* installation = new InputInstallationImpl();
    installation->SetInputHandler(m_pInputHandler);
    m_pInputHandler->SetInputInstallation(installation);
    return installation;
}

InternalNodeBasic* InputInstallationFunctor::Lookup(NodeKey key)
{
    InputInstallationImpl* installation = m_pInputHandler->GetInputInstallation();
    return installation && installation->GetNodeKey() == key ? installation : nullptr;
}

void InputInstallationFunctor::Destroy(NodeKey key)
{
    InputInstallationImpl* installation = m_pInputHandler->GetInputInstallation();
    // A record that got no twin also has a key, and destroying that key must not delete the
    // installation in use.
    if (!installation || installation->GetNodeKey() != key)
        return;
    // Cleared before the delete, because the handler still reads the old twin's source to detach
    // from it.
    m_pInputHandler->SetInputInstallation(nullptr);
    delete installation;
}

} // namespace LYR
