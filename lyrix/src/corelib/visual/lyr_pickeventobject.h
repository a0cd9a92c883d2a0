#pragma once

// One pick under the cursor, as the picking back end reports it to an object picker: the
// cursor position, the distance along the ray and the hit in local and world coordinates.
// A slot that does not want the event marks it not accepted; the picker then offers it to
// the pickers of the ancestor essences.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <zyn/values3d.h>

namespace LYR {

class LYR_API PickEventObject : public Object
{
    LYR_OBJECT(PickEventObject, Object)

public:
    LYR_SLOT("void SetAccepted(bool bAccepted)", SetAccepted)
    LYR_SIGNAL("void AcceptedModified(bool bAccepted)", AcceptedModified)
    LYR_PROPERTY_NOTIFY("bAccepted", AcceptedModified)

public:
    // Accepted.
    PickEventObject();
    PickEventObject(const IntPoint& position, double distance, const MbCartPoint3D& localIntersection,
                    const MbCartPoint3D& worldIntersection);
    ~PickEventObject() override;

    [[nodiscard]] bool IsAccepted() const { return m_accepted; }
    // Emits AcceptedModified when the value changes.
    void SetAccepted(bool bAccepted);
    void AcceptedModified(bool bAccepted);

    [[nodiscard]] IntPoint GetPosition() const { return m_position; }
    [[nodiscard]] double GetDistance() const { return m_distance; }
    [[nodiscard]] MbCartPoint3D GetLocalIntersection() const { return m_localIntersection; }
    [[nodiscard]] MbCartPoint3D GetWorldIntersection() const { return m_worldIntersection; }

private:
    IntPoint m_position;
    double m_distance = 0.0;
    MbCartPoint3D m_localIntersection;
    MbCartPoint3D m_worldIntersection;
    bool m_accepted = true;
};

} // namespace LYR
