#pragma once

// The colour-id picking component of a view: bound once to its graphics scene, it filters
// the scene's pointer events through the engine's event-filter service, picks on hover moves by
// drawing the scene in identifier colours, and reports hover, press and release with the pick.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class GraphicsScene;
class ObjectPickSelectionPrivate;
class PickSelectionEvent;

class LYR_API ObjectPickSelection : public AbsLyrixComponent
{
    LYR_OBJECT(ObjectPickSelection, AbsLyrixComponent)
    LYR_PROPERTY("hoverEnabled", IsHoverEnabled, SetHoverEnabled, HoverEnabledModified)

public:
    LYR_SLOT("void SetHoverEnabled(bool hoverEnabled)", SetHoverEnabled)
    LYR_SIGNAL("void ObjectPressed(std::shared_ptr<PickSelectionEvent> pPick)", ObjectPressed)
    LYR_SIGNAL("void ObjectHoverMove(std::shared_ptr<PickSelectionEvent> pPick)", ObjectHoverMove)
    LYR_SIGNAL("void ObjectReleased(std::shared_ptr<PickSelectionEvent> pPick)", ObjectReleased)
    LYR_SIGNAL("void HoverEnabledModified(bool bHoverEnabled)", HoverEnabledModified)

public:
    static constexpr int kEventFilterPriority = 512;

    explicit ObjectPickSelection(Object* parent = nullptr);
    ~ObjectPickSelection() override;

    // Registers the component's event filter with the engine's event-filter service.
    void OnInstalled() override;
    void OnUninstalled() override;

    [[nodiscard]] bool IsHoverEnabled() const;
    // Emits HoverEnabledModified when the value changes.
    void SetHoverEnabled(bool hoverEnabled);
    void HoverEnabledModified(bool bHoverEnabled);
    void ObjectPressed(std::shared_ptr<PickSelectionEvent> pPick);
    void ObjectHoverMove(std::shared_ptr<PickSelectionEvent> pPick);
    void ObjectReleased(std::shared_ptr<PickSelectionEvent> pPick);

    [[nodiscard]] GraphicsScene* GetGraphicsScene() const;

    [[nodiscard]] ObjectPickSelectionPrivate& lyr_d();
    [[nodiscard]] const ObjectPickSelectionPrivate& lyr_d() const;
};

} // namespace LYR
