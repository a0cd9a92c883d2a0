#pragma once

#include "graphics/lyr_renderobject.h"
#include "render/geometry/lyr_geometryrep.h"

#include <vector>

namespace LYR {

class OpenGLContextInterface;

class LYR_API RenderObjectPrivate
{
public:
    RenderObjectPrivate();
    RenderObjectPrivate(const RenderObjectPrivate&) = delete;
    RenderObjectPrivate& operator=(const RenderObjectPrivate&) = delete;

    // Everything but the key, the picking colour and the full matrix.
    void CopyFrom(const RenderObjectPrivate& other);
    void SetKey(NodeKey key);
    // New geometries show until the culling says otherwise.
    void SyncGeometryFlags();

    void CalcBoundingBox();
    // 0 to 100, or 110 for a geometry too small to draw (pixel culling on). `cull` is false for
    // a geometry that ignores pixel culling.
    [[nodiscard]] int CalcChoseLevelOfDetail(const MbCube& box, const Viewport* viewport, bool dynamic,
                                             bool cull) const;
    [[nodiscard]] int CalcChoseLevelOfDetailOrientedBoundBox(const MbCube& box, const Viewport* viewport,
                                                             bool dynamic, bool cull) const;
    // The polygon mode, then the full or own matrix onto the context's model-view stack.
    void SetVisualisationMode(OpenGLContextInterface* context);

    GeometryRep m_rep;
    MbCube m_boundingBox;
    MbMatrix3D m_matrix;
    MbMatrix3D m_fullMatrix;
    bool m_useFullMatrix = true;
    bool m_boundingBoxValid = false;
    RenderState m_renderState;
    bool m_visible = true;
    std::array<std::uint8_t, 4> m_colorId{};
    int m_levelOfDetail;
    RenderObject::VisibleState m_visibleState = RenderObject::FullVisible;
    std::vector<bool> m_geomVisible;
    String m_name;
    NodeKey m_key;

private:
    [[nodiscard]] int ChooseLevel(double size, const MbCube& box, const Viewport* viewport, bool dynamic,
                                  bool cull) const;
};

} // namespace LYR
