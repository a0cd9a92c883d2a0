#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "corelib/visual/lyr_objectpickerfeature.h"

namespace LYR {

class LYR_API ObjectPickerFeaturePrivate : public FeaturePrivate
{
public:
    enum PickKind { Press, Release, Click, Move };

    [[nodiscard]] ObjectPickerFeature& lyr_p() const { return *static_cast<ObjectPickerFeature*>(m_pObject); }

    // This picker's own reaction; whether the event still wants a taker is the caller's.
    void HandlePress(PickEventObject* pick);
    void HandleRelease(PickEventObject* pick);
    void SetPressed(bool pressed);
    void SetContainsMouse(bool contains);
    // Offers the event to the first picker of each ancestor essence while it is not accepted.
    void PassToAncestors(PickEventObject* pick, PickKind kind);

    bool m_hoverEnabled = false;
    bool m_dragEnabled = false;
    bool m_pressed = false;
    bool m_containsMouse = false;
    bool m_lastPressAccepted = true;
};

} // namespace LYR
