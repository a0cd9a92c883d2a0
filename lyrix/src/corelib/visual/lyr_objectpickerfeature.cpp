/*
 * Turns pick records from the back end into signals on the picker and keeps its pressed and hover
 * state. SceneModificationEvent sorts the records by property name. A pick that the receivers do
 * not accept climbs the parent essences until a picker there accepts it. Whether the last press
 * was accepted decides who answers the release. Hover and drag settings go the other way, to the
 * back end, through the creation record and the change signals.
 */
#include "corelib/visual/lyr_objectpickerfeature.h"

#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/visual/lyr_objectpickerfeature_p.h"
#include "corelib/visual/lyr_pickeventobject.h"

#include <cstring>
#include <memory>

namespace LYR {

namespace {

// The pick a record carries, or null. The back end stores it as a shared pointer to an
// Object, so the class can be checked before use.
PickEventObject* lyr_PickOfRecord(const PropUpdatedModification& record)
{
    const Variant& value = record.PeekValue();
    // Another value type, a null pointer or an object of another class all give null, and the
    // caller then drops the record.
    if (value.GetType() != VariantType::SharedPtr)
        return nullptr;
    const std::shared_ptr<void> pointer = value.GetSharedPtr();
    return dynamic_cast<PickEventObject*>(static_cast<Object*>(pointer.get()));
}

// First in the order of the feature list; further pickers on the same essence get no passed-on
// picks.
ObjectPickerFeature* lyr_FirstPicker(const Essence& essence)
{
    for (Feature* feature : essence.GetFeatures())
        if (auto* picker = dynamic_cast<ObjectPickerFeature*>(feature))
            return picker;
    return nullptr;
}

} // namespace

// ---- ObjectPickerFeaturePrivate ----------------------------------------------------------

void ObjectPickerFeaturePrivate::HandlePress(PickEventObject* pick)
{
    lyr_p().Pressed(pick);
    // Read after the signal, so it holds what the slots decided. HandleRelease and the release
    // branch of SceneModificationEvent rely on it.
    m_lastPressAccepted = pick->IsAccepted();
    // A second accepted press without a release emits Pressed again, but PressedModified only
    // once.
    if (m_lastPressAccepted && !m_pressed)
        SetPressed(true);
}

void ObjectPickerFeaturePrivate::HandleRelease(PickEventObject* pick)
{
    // A picker that declined the last press, or never had one, stays silent on release.
    if (!m_lastPressAccepted)
        return;
    lyr_p().Released(pick);
    if (m_pressed)
        SetPressed(false);
}

void ObjectPickerFeaturePrivate::SetPressed(bool pressed)
{
    // Stored before the signal, so a slot that calls IsPressed sees the new value.
    m_pressed = pressed;
    // A state the picks drive: not sent back to the back end.
    ObjectPickerFeature& p = lyr_p();
    // The former setting is kept and put back, so a block the caller had set itself stays in
    // force.
    const bool wasBlocked = p.SetBlockNotifications(true);
    p.PressedModified(pressed);
    p.SetBlockNotifications(wasBlocked);
}

void ObjectPickerFeaturePrivate::SetContainsMouse(bool contains)
{
    // Repeated records for the same state emit no second ContainsMouseModified.
    if (contains == m_containsMouse)
        return;
    m_containsMouse = contains;
    ObjectPickerFeature& p = lyr_p();
    const bool wasBlocked = p.SetBlockNotifications(true);
    p.ContainsMouseModified(contains);
    p.SetBlockNotifications(wasBlocked);
}

// Climbs from the first essence that holds this picker and offers the pick to the first picker of
// each parent. With essence C under B under A, and pickers on C and A only, B is skipped and A is
// asked next. The walk ends when the pick is accepted or no parent is left; a picker outside any
// essence passes nothing on.
void ObjectPickerFeaturePrivate::PassToAncestors(PickEventObject* pick, PickKind kind)
{
    const std::vector<Essence*> essences = lyr_p().GetEssences();
    if (essences.empty())
        return;
    for (Essence* essence = essences.front(); !pick->IsAccepted() && essence->GetParentEssence();) {
        // The step up comes before the lookup, so the picker that has just handled the pick is not
        // asked twice. It also lets the continue below move on, as the loop header has no step of
        // its own.
        essence = essence->GetParentEssence();
        ObjectPickerFeature* picker = lyr_FirstPicker(*essence);
        if (!picker)
            continue;
        switch (kind) {
        case Press:
            // Press and release use the handlers, not the bare signals, so each ancestor keeps its
            // own pressed state and ignores a release whose press it declined. Click and move have
            // no state and are emitted directly.
            picker->lyr_d().HandlePress(pick);
            break;
        case Release:
            picker->lyr_d().HandleRelease(pick);
            break;
        case Click:
            picker->Clicked(pick);
            break;
        case Move:
            picker->Moved(pick);
            break;
        }
    }
}

// ---- ObjectPickerFeature -----------------------------------------------------------------

ObjectPickerFeature::ObjectPickerFeature(Node* parent)
    : ObjectPickerFeature(*new ObjectPickerFeaturePrivate, parent)
{
    // Called only here; the constructor that takes a private object leaves this step out.
    lyr_d().JoinOnConstruction();
}

ObjectPickerFeature::ObjectPickerFeature(ObjectPickerFeaturePrivate& d, Node* parent) : Feature(d, parent)
{
    // Fits PassToAncestors, which follows only the first essence of the picker.
    d.m_shareable = false;
}

ObjectPickerFeature::~ObjectPickerFeature() = default;

bool ObjectPickerFeature::IsHoverEnabled() const
{
    return lyr_d().m_hoverEnabled;
}

bool ObjectPickerFeature::IsDragEnabled() const
{
    return lyr_d().m_dragEnabled;
}

bool ObjectPickerFeature::IsPressed() const
{
    return lyr_d().m_pressed;
}

bool ObjectPickerFeature::GetContainsMouse() const
{
    return lyr_d().m_containsMouse;
}

void ObjectPickerFeature::SetHoverEnabled(bool hoverEnabled)
{
    // An unchanged value emits nothing, so a slot that sets the same value again does not start a
    // loop.
    if (hoverEnabled == lyr_d().m_hoverEnabled)
        return;
    lyr_d().m_hoverEnabled = hoverEnabled;
    HoverEnabledModified(hoverEnabled);
}

void ObjectPickerFeature::SetDragEnabled(bool dragEnabled)
{
    if (dragEnabled == lyr_d().m_dragEnabled)
        return;
    lyr_d().m_dragEnabled = dragEnabled;
    DragEnabledModified(dragEnabled);
}

// Entered and exited are handled before the pick is read, because they need none. The other names
// need a pick, and a record with an unknown name has no effect.
void ObjectPickerFeature::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    if (!record || record->GetKind() != KindPropertyUpdated)
        return;
    const std::shared_ptr<PropUpdatedModification> updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated)
        return;
    ObjectPickerFeaturePrivate& d = lyr_d();
    const String name = updated->GetPropertyName();
    if (name == String("entered")) {
        // A slot on Entered still reads false from GetContainsMouse. On exit the order is
        // reversed, so the state is already false when Exited is emitted.
        Entered();
        d.SetContainsMouse(true);
        return;
    }
    if (name == String("exited")) {
        d.SetContainsMouse(false);
        Exited();
        return;
    }
    PickEventObject* pick = lyr_PickOfRecord(*updated);
    if (!pick)
        return;
    // Keeps the pick alive while slots run, whatever they do with the record.
    const std::shared_ptr<void> hold = updated->PeekValue().GetSharedPtr();
    if (name == String("pressed")) {
        d.HandlePress(pick);
        if (!pick->IsAccepted())
            d.PassToAncestors(pick, ObjectPickerFeaturePrivate::Press);
    } else if (name == String("released")) {
        // Suppose the press was declined here and accepted by the parent. This picker then has
        // m_lastPressAccepted false and the parent has it true, so the release takes the else
        // branch and the parent emits Released and drops its pressed state.
        if (d.m_lastPressAccepted) {
            d.HandleRelease(pick);
        } else {
            // PassToAncestors stops at an accepted pick, so one that arrives with the flag set
            // would otherwise reach no ancestor.
            pick->SetAccepted(false);
            d.PassToAncestors(pick, ObjectPickerFeaturePrivate::Release);
        }
    } else if (name == String("clicked")) {
        Clicked(pick);
        if (!pick->IsAccepted())
            d.PassToAncestors(pick, ObjectPickerFeaturePrivate::Click);
    } else if (name == String("moved")) {
        Moved(pick);
        if (!pick->IsAccepted())
            d.PassToAncestors(pick, ObjectPickerFeaturePrivate::Move);
    }
}

// Carries only the two settings; pressed and contains-mouse stay out, as they follow from picks.
// The const_cast is needed because the method is const while the record takes a non-const node.
std::shared_ptr<NCreatedModificationBasic> ObjectPickerFeature::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<ObjectPickerData>>(const_cast<ObjectPickerFeature*>(this));
    record->m_data.hoverEnabled = lyr_d().m_hoverEnabled;
    record->m_data.dragEnabled = lyr_d().m_dragEnabled;
    return record;
}

// Calling a signal method emits it: the body passes its own member pointer to lyr_Emit, which
// identifies the signal. The signals below work the same way, so pointer and method must match.
void ObjectPickerFeature::Pressed(PickEventObject* pPick)
{
    lyr_Emit(&ObjectPickerFeature::Pressed, pPick);
}

void ObjectPickerFeature::Released(PickEventObject* pPick)
{
    lyr_Emit(&ObjectPickerFeature::Released, pPick);
}

void ObjectPickerFeature::Clicked(PickEventObject* pPick)
{
    lyr_Emit(&ObjectPickerFeature::Clicked, pPick);
}

void ObjectPickerFeature::Moved(PickEventObject* pPick)
{
    lyr_Emit(&ObjectPickerFeature::Moved, pPick);
}

void ObjectPickerFeature::Entered()
{
    lyr_Emit(&ObjectPickerFeature::Entered);
}

void ObjectPickerFeature::Exited()
{
    lyr_Emit(&ObjectPickerFeature::Exited);
}

void ObjectPickerFeature::HoverEnabledModified(bool bHoverEnabled)
{
    lyr_Emit(&ObjectPickerFeature::HoverEnabledModified, bHoverEnabled);
}

void ObjectPickerFeature::DragEnabledModified(bool bDragEnabled)
{
    lyr_Emit(&ObjectPickerFeature::DragEnabledModified, bDragEnabled);
}

// SetPressed emits this with notifications blocked, unlike the hover and drag signals, which the
// setters emit without a block.
void ObjectPickerFeature::PressedModified(bool bPressed)
{
    lyr_Emit(&ObjectPickerFeature::PressedModified, bPressed);
}

void ObjectPickerFeature::ContainsMouseModified(bool bContainsMouse)
{
    lyr_Emit(&ObjectPickerFeature::ContainsMouseModified, bContainsMouse);
}

// The cast holds because the constructors accept nothing but an ObjectPickerFeaturePrivate or a
// class derived from it.
ObjectPickerFeaturePrivate& ObjectPickerFeature::lyr_d()
{
    return static_cast<ObjectPickerFeaturePrivate&>(Feature::lyr_d());
}

const ObjectPickerFeaturePrivate& ObjectPickerFeature::lyr_d() const
{
    return static_cast<const ObjectPickerFeaturePrivate&>(Feature::lyr_d());
}

LYR_OBJECT_IMPL(ObjectPickerFeature)

} // namespace LYR
