#pragma once

#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_scenesegment.h"

#include <list>

namespace LYR {

class LYR_API SceneSegmentPrivate : public EssencePrivate
{
public:
    SceneSegmentPrivate();
    explicit SceneSegmentPrivate(NodeKey key);
    ~SceneSegmentPrivate() override;

    // Relative matrix: the floating one when present, else the instance data's.
    [[nodiscard]] MbMatrix3D ComputeAbsoluteMatrix() const;
    // Unregisters the sub-tree, keeping a non-default render state of the view object for
    // re-entry.
    void LeaveScene();
    // The representation of the reference when it is a GeometryRep.
    [[nodiscard]] GeometryRep* GetGeometryRep() const;
    // Attaches a segment whose tree and scene checks passed.
    void LinkChild(SceneSegment* child, std::list<SceneSegment*>::iterator where);

    SceneSegment& Self() const { return static_cast<SceneSegment&>(lyr_p()); }

    SceneDescriptor* m_pSceneDescriptor = nullptr;
    int* m_pSegmentRefCount = nullptr;
    SceneSegmentData* m_pSegmentData = nullptr;
    SceneSegment* m_pParent = nullptr;
    std::list<SceneSegment*> m_subSegments;
    MbMatrix3D m_absoluteMatrix;
    unsigned m_segmentNumber = 0;
    bool m_visible = true;
    RenderState* m_pRenderState = nullptr;
    bool m_independentCreation = true;
    MbMatrix3D* m_pFloatingMatrix = nullptr;
};

} // namespace LYR
