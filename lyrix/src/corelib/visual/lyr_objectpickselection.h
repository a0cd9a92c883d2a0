#pragma once

// The colour-id picking component of a view: bound once to its graphics scene, it filters
// the scene's pointer events through the engine's event-filter service.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"

namespace LYR {

class GraphicsScene;
class ObjectPickSelectionPrivate;

class LYR_API ObjectPickSelection : public AbsLyrixComponent
{
    LYR_OBJECT(ObjectPickSelection, AbsLyrixComponent)
    LYR_PROPERTY("hoverEnabled", IsHoverEnabled, SetHoverEnabled, HoverEnabledModified)

public:
    LYR_SLOT("void SetHoverEnabled(bool hoverEnabled)", SetHoverEnabled)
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

    [[nodiscard]] GraphicsScene* GetGraphicsScene() const;

    [[nodiscard]] ObjectPickSelectionPrivate& lyr_d();
    [[nodiscard]] const ObjectPickSelectionPrivate& lyr_d() const;
};

} // namespace LYR
