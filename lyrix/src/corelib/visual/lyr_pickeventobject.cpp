#include "corelib/visual/lyr_pickeventobject.h"

namespace LYR {

PickEventObject::PickEventObject() = default;

PickEventObject::PickEventObject(const IntPoint& position, double distance, const MbCartPoint3D& localIntersection,
                                 const MbCartPoint3D& worldIntersection)
    : m_position(position), m_distance(distance), m_localIntersection(localIntersection),
      m_worldIntersection(worldIntersection)
{
}

PickEventObject::~PickEventObject() = default;

void PickEventObject::SetAccepted(bool bAccepted)
{
    if (bAccepted == m_accepted)
        return;
    m_accepted = bAccepted;
    AcceptedModified(bAccepted);
}

void PickEventObject::AcceptedModified(bool bAccepted)
{
    lyr_Emit(&PickEventObject::AcceptedModified, bAccepted);
}

LYR_OBJECT_IMPL(PickEventObject)

} // namespace LYR
