#pragma once

// The event filter through which the pointer events of a scene reach its colour-id picking:
// hover moves to a new position pick, presses and releases report the last pick with their own
// flags. Every event passes on to the other filters and to the scene.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class ObjectPickSelection;
class PickSelectionEventListenerPrivate;

class LYR_API PickSelectionEventListener : public Object
{
    LYR_OBJECT(PickSelectionEventListener, Object)

public:
    explicit PickSelectionEventListener(ObjectPickSelection* owner = nullptr);
    ~PickSelectionEventListener() override;

    void SetOwner(ObjectPickSelection* owner);
    [[nodiscard]] ObjectPickSelection* GetOwner() const;

    // Always false.
    bool OnEventFilter(Object* watched, ProcessEvent* event) override;

    [[nodiscard]] PickSelectionEventListenerPrivate& lyr_listener_d() const { return *m_p; }

private:
    PickSelectionEventListenerPrivate* m_p;
};

} // namespace LYR
