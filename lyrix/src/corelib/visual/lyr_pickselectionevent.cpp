/*
 * Constructs pick events; what the longer constructor does not take, such as cursor, type and
 * flags, keeps its in-class default until set.
 */
#include "corelib/visual/lyr_pickselectionevent.h"

namespace LYR {

PickSelectionEvent::PickSelectionEvent() = default;

PickSelectionEvent::PickSelectionEvent(const NodeKey& essenceKey, int geometryIndex, NodeKey geometryKey,
                                       unsigned primitiveId)
    : m_essenceKey(essenceKey), m_geometryIndex(geometryIndex), m_geometryKey(geometryKey), m_primitiveId(primitiveId)
{
}

} // namespace LYR
