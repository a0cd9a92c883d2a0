#pragma once

// Makes an essence react to the mouse through the engine's picking: presses, releases, clicks
// and moves over the essence arrive as signals carrying the pick, entering and leaving as
// signals without arguments. Two switches (hover, drag) go to the picking back end; two
// states (pressed, mouse inside) follow the picks and are never sent back. One picker serves
// one essence (not shareable).

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"

namespace LYR {

class ObjectPickerFeaturePrivate;
class PickEventObject;

// The created record's data.
struct ObjectPickerData {
    bool hoverEnabled = false;
    bool dragEnabled = false;
};

class LYR_API ObjectPickerFeature : public Feature
{
    LYR_OBJECT(ObjectPickerFeature, Feature)
    LYR_PROPERTY("hoverEnabled", IsHoverEnabled, SetHoverEnabled, HoverEnabledModified)
    LYR_PROPERTY("dragEnabled", IsDragEnabled, SetDragEnabled, DragEnabledModified)
    LYR_PROPERTY_READ_NOTIFY("pressed", IsPressed, PressedModified)
    LYR_PROPERTY_READ_NOTIFY("containsMouse", GetContainsMouse, ContainsMouseModified)

public:
    LYR_SLOT("void SetHoverEnabled(bool hoverEnabled)", SetHoverEnabled)
    LYR_SLOT("void SetDragEnabled(bool dragEnabled)", SetDragEnabled)
    LYR_SIGNAL("void Pressed(PickEventObject* pPick)", Pressed)
    LYR_SIGNAL("void Released(PickEventObject* pPick)", Released)
    LYR_SIGNAL("void Clicked(PickEventObject* pPick)", Clicked)
    LYR_SIGNAL("void Moved(PickEventObject* pPick)", Moved)
    LYR_SIGNAL("void Entered()", Entered)
    LYR_SIGNAL("void Exited()", Exited)
    LYR_SIGNAL("void HoverEnabledModified(bool bHoverEnabled)", HoverEnabledModified)
    LYR_SIGNAL("void DragEnabledModified(bool bDragEnabled)", DragEnabledModified)
    LYR_SIGNAL("void PressedModified(bool bPressed)", PressedModified)
    LYR_SIGNAL("void ContainsMouseModified(bool bContainsMouse)", ContainsMouseModified)

public:
    explicit ObjectPickerFeature(Node* parent = nullptr);
    ~ObjectPickerFeature() override;

    [[nodiscard]] bool IsHoverEnabled() const;
    [[nodiscard]] bool IsDragEnabled() const;
    [[nodiscard]] bool IsPressed() const;
    [[nodiscard]] bool GetContainsMouse() const;
    // Each emits its notify signal when the value changes (which sends it to the back end).
    void SetHoverEnabled(bool hoverEnabled);
    void SetDragEnabled(bool dragEnabled);

    void Pressed(PickEventObject* pPick);
    void Released(PickEventObject* pPick);
    void Clicked(PickEventObject* pPick);
    void Moved(PickEventObject* pPick);
    void Entered();
    void Exited();
    void HoverEnabledModified(bool bHoverEnabled);
    void DragEnabledModified(bool bDragEnabled);
    void PressedModified(bool bPressed);
    void ContainsMouseModified(bool bContainsMouse);

    [[nodiscard]] ObjectPickerFeaturePrivate& lyr_d();
    [[nodiscard]] const ObjectPickerFeaturePrivate& lyr_d() const;

protected:
    ObjectPickerFeature(ObjectPickerFeaturePrivate& d, Node* parent);
    // The picking back end's records ("pressed", "released", "clicked", "moved" with the pick
    // as an Object-based shared pointer; "entered", "exited"). Others, and picks without an
    // event, are ignored.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
