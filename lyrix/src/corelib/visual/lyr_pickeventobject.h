#pragma once

// One ray pick, as the picking back end reports it to an object picker: the cursor position,
// the hit in world coordinates and in those of the essence that holds the picker, and the ray
// parameter of the hit. A slot that does not want the event marks it not accepted; the picker
// then offers it to the pickers of the ancestor essences. PickPoligonEvent adds the triangle.

#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <zyn/values2d.h>
#include <zyn/values3d.h>

namespace LYR {

LYR_DECLARE_TYPE_NAME(MbVector3D, "MbVector3D")

class PickEventObjectPrivate;
class PickPoligonEventPrivate;

class LYR_API PickEventObject : public Object
{
    LYR_OBJECT(PickEventObject, Object)

public:
    LYR_PROPERTY("bAccepted", IsAccepted, SetAccepted, AcceptedModified)
    LYR_PROPERTY_READ("worldIntersection", GetWorldIntersection)
    LYR_PROPERTY_READ("localIntersection", GetLocalIntersection)
    LYR_PROPERTY_READ("position", GetPosition)
    LYR_PROPERTY_READ("distance", GetDistance)
    LYR_SLOT("void SetAccepted(bool bAccepted)", SetAccepted)
    LYR_SIGNAL("void AcceptedModified(bool bAccepted)", AcceptedModified)

public:
    // Accepted, at the origin, distance -1.
    PickEventObject();
    PickEventObject(const MbCartPoint& position, const MbVector3D& worldIntersection,
                    const MbVector3D& localIntersection, float distance);
    // The other's pick data in a private part of its own; no parent, no connections.
    PickEventObject(const PickEventObject& other);
    PickEventObject& operator=(const PickEventObject&) = delete;
    ~PickEventObject() override;

    [[nodiscard]] bool IsAccepted() const;
    // Emits AcceptedModified when the value changes.
    void SetAccepted(bool bAccepted);
    void AcceptedModified(bool bAccepted);

    [[nodiscard]] MbCartPoint GetPosition() const;
    [[nodiscard]] MbVector3D GetWorldIntersection() const;
    [[nodiscard]] MbVector3D GetLocalIntersection() const;
    [[nodiscard]] float GetDistance() const;

    [[nodiscard]] PickEventObjectPrivate& lyr_d();
    [[nodiscard]] const PickEventObjectPrivate& lyr_d() const;

protected:
    PickEventObject(ObjectPrivate& d, Object* parent);
};

class LYR_API PickPoligonEvent : public PickEventObject
{
    LYR_OBJECT(PickPoligonEvent, PickEventObject)

public:
    LYR_PROPERTY_READ("poligonIndex", GetPoligonIndex)
    LYR_PROPERTY_READ("vertex1Index", GetVertex1Index)
    LYR_PROPERTY_READ("vertex2Index", GetVertex2Index)
    LYR_PROPERTY_READ("vertex3Index", GetVertex3Index)

public:
    PickPoligonEvent();
    // The vertex indices in the order the triangle walk hands them over: vertex 1 is the
    // triangle's last corner.
    PickPoligonEvent(const MbCartPoint& position, const MbVector3D& worldIntersection,
                     const MbVector3D& localIntersection, float distance, unsigned poligonIndex,
                     unsigned vertex1Index, unsigned vertex2Index, unsigned vertex3Index);
    PickPoligonEvent(const PickPoligonEvent& other);
    PickPoligonEvent& operator=(const PickPoligonEvent&) = delete;
    ~PickPoligonEvent() override;

    [[nodiscard]] unsigned GetPoligonIndex() const;
    [[nodiscard]] unsigned GetVertex1Index() const;
    [[nodiscard]] unsigned GetVertex2Index() const;
    [[nodiscard]] unsigned GetVertex3Index() const;

    [[nodiscard]] PickPoligonEventPrivate& lyr_d();
    [[nodiscard]] const PickPoligonEventPrivate& lyr_d() const;
};

} // namespace LYR
