#pragma once

#include "corelib/nodes/lyr_scsegmentdata.h"

#include <list>
#include <set>

namespace LYR {

class SceneSegmentDataPrivate
{
public:
    // Instance data sharing m_pDataReference; shared by them, null until a reference is set.
    int* m_pDataCount = nullptr;
    SceneSegmentRef* m_pDataReference = nullptr;
    // Not owned, in creation order.
    std::list<SceneSegment*> m_segments;
    MbMatrix3D m_matrix;
    String m_name;
};

class SceneSegmentRefPrivate
{
public:
    std::set<SceneSegmentData*> m_dataSet;
    AbsGeometryRep* m_pRepresentation = nullptr;
    String m_name;
};

} // namespace LYR
