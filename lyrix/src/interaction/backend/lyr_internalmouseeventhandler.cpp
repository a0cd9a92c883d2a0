/*
 * Carries mouse and wheel events from the back end to the front end as property records, and
 * remembers the key of the device they are wanted from. Creation and update records set that key;
 * the two send methods wrap an event object in a Variant and pass it through one shared helper.
 * The functor draws the nodes from the input handler's table and resets them before they are used.
 */
#include "interaction/backend/lyr_internalmouseeventhandler_p.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/frontend/lyr_mouseeventhandler.h"
#include "interaction/frontend/lyr_mouseeventobject.h"

#include <cstring>

namespace LYR {

namespace {

// The record is addressed with the handler's own node key, which ties the event to the matching
// front-end node.
void Send(InternalMouseEventHandler& handler, const char* name, const Variant& value)
{
    auto record = std::make_shared<PropUpdatedModification>(handler.GetNodeKey());
    record->SetDeliveryFlags(DeliveryFlags(DeliverToBackEnd) | DeliverToFrontEnd);
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    handler.NotifyModification(record);
}

} // namespace

InternalMouseEventHandler::InternalMouseEventHandler() : InternalNodeBasic(ReadWrite) {}

InternalMouseEventHandler::~InternalMouseEventHandler() = default;

// Also clears the input handler pointer, so SetInputHandler has to come after this call, as it
// does in Create.
void InternalMouseEventHandler::Reset()
{
    SetEnabled(false);
    m_sourceDevice = NodeKey::ZERO;
    m_pInputHandler = nullptr;
}

void InternalMouseEventHandler::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    // A record of another type leaves the source key as Reset set it.
    if (const auto created = lyr_RecordCast<NCreatedModification<MouseEventHandlerData>>(record))
        m_sourceDevice = created->m_data.m_sourceDevice;
}

void InternalMouseEventHandler::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        // The front end's property is "sourceDevice".
        if (std::strcmp(name.c_str(), "sourceDevice") == 0 || std::strcmp(name.c_str(), "device") == 0) {
            const Variant& value = updated->PeekValue();
            m_sourceDevice = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey::ZERO;
        }
    }
    // The base gets the record in any case, including the updates already used above.
    InternalNodeBasic::OnModification(record);
}

// The event travels as an Object, so that the front end can check its class.
void InternalMouseEventHandler::SendMouseEvent(const std::shared_ptr<MouseEventObject>& event)
{
    // A null event sends nothing, so the front end gets no empty record.
    if (event)
        Send(*this, "mouse", Variant(std::static_pointer_cast<Object>(event)));
}

void InternalMouseEventHandler::SendWheelEvent(const std::shared_ptr<WheelEventObject>& event)
{
    if (event)
        Send(*this, "wheel", Variant(std::static_pointer_cast<Object>(event)));
}

InternalMouseEventHandlerFunctor::InternalMouseEventHandlerFunctor(InputHandler* handler) : m_pInputHandler(handler)
{
}

InternalMouseEventHandlerFunctor::~InternalMouseEventHandlerFunctor() = default;

InternalNodeBasic* InternalMouseEventHandlerFunctor::Create(const std::shared_ptr<SceneModification>& record)
{
    InternalMouseEventHandler* handler =
        m_pInputHandler->GetMouseHandlerManager().GetOrCreateResource(record->GetSubjectKey());
    // GetOrCreateResource may return a slot that served another key; its old device key must go
    // before the created record is read.
    handler->Reset();
    handler->SetInputHandler(m_pInputHandler);
    return handler;
}

InternalNodeBasic* InternalMouseEventHandlerFunctor::Lookup(NodeKey key)
{
    return m_pInputHandler->GetMouseHandlerManager().LookupResource(key);
}

void InternalMouseEventHandlerFunctor::Destroy(NodeKey key)
{
    m_pInputHandler->GetMouseHandlerManager().ReleaseResource(key);
}

} // namespace LYR
