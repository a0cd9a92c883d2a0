/*
 * Passes picking results on as property records and keeps the three flags the picking work tests.
 * The event methods all end in Report, which uses the event's name as the property name and the
 * pick event as its value. Press and release also flip the pressed flag. The two switches come
 * first from the created record, later from property updates.
 */
#include "render/picking/lyr_internalobjectpicker.h"

#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/visual/lyr_objectpickerfeature.h"
#include "corelib/visual/lyr_pickeventobject.h"

#include <cstring>

namespace LYR {

InternalObjectPicker::InternalObjectPicker() : InternalNode(ReadWrite) {}

InternalObjectPicker::~InternalObjectPicker() = default;

void InternalObjectPicker::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<ObjectPickerData>>(record);
    if (!created)
        return;
    m_hoverEnabled = created->m_data.hoverEnabled;
    m_dragEnabled = created->m_data.dragEnabled;
}

void InternalObjectPicker::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const Variant& value = updated->PeekValue();
        const String name = updated->GetPropertyName();
        // A value of another type leaves both switches as they are.
        if (value.GetType() == VariantType::Bool) {
            if (std::strcmp(name.c_str(), "hoverEnabled") == 0)
                m_hoverEnabled = value.GetBool();
            else if (std::strcmp(name.c_str(), "dragEnabled") == 0)
                m_dragEnabled = value.GetBool();
        }
    }
    InternalNodeBasic::OnModification(record);
}

void InternalObjectPicker::Report(const char* name, const std::shared_ptr<PickEventObject>& event)
{
    auto record = std::make_shared<PropUpdatedModification>(GetNodeKey());
    record->SetDeliveryFlags(DeliveryFlags(DeliverToBackEnd) | DeliverToFrontEnd);
    record->SetStaticPropertyName(name);
    // Entered and exited pass null, so their records go out without a value being set.
    if (event)
        record->SetValue(Variant(std::static_pointer_cast<Object>(event)));
    NotifyModification(record);
}

void InternalObjectPicker::OnPressed(const std::shared_ptr<PickEventObject>& event)
{
    // Set before the report, so whoever handles the record already finds the picker pressed.
    m_pressed = true;
    Report("pressed", event);
}

void InternalObjectPicker::OnReleased(const std::shared_ptr<PickEventObject>& event)
{
    // Once this is cleared, a second hit on the same picker within one release no longer counts as
    // a click.
    m_pressed = false;
    Report("released", event);
}

void InternalObjectPicker::OnClicked(const std::shared_ptr<PickEventObject>& event)
{
    Report("clicked", event);
}

void InternalObjectPicker::OnMoved(const std::shared_ptr<PickEventObject>& event)
{
    Report("moved", event);
}

void InternalObjectPicker::OnEntered()
{
    Report("entered", nullptr);
}

void InternalObjectPicker::OnExited()
{
    Report("exited", nullptr);
}

void InternalObjectPicker::ReleaseResources()
{
    m_pressed = false;
    m_hoverEnabled = false;
    m_dragEnabled = false;
}

} // namespace LYR
