#pragma once

// A plain polyline geometry for the tests: the wireframe base with its box and line draw.

#include "opengl/lyr_opengl.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

namespace LYR::test {

class PolylineGeometry : public WireframeGeometry
{
public:
    explicit PolylineGeometry(bool pureWireframe = true) : WireframeGeometry(*new WireframeGeometryPrivate, nullptr)
    {
        SetWireframe(pureWireframe);
    }

    const MbCube& GetBoundingBox() override { return GetWireBoundingBox(); }
    Wireframe& Lines() { return lyr_d().m_wireframe; }
    int m_draws = 0;

protected:
    void OpenGLDraw(const RenderState& state) override
    {
        ++m_draws;
        if (!IsWireframeEmpty())
            OGLDrawWireframe(state, GL_LINE_STRIP);
    }
};

} // namespace LYR::test
