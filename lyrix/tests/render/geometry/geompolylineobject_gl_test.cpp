// Letter strokes on a compatibility context: they read the real fixed-function model-view, which
// the context's matrix emulation keeps loaded, and draw facing the screen wherever the model-view
// turns; the model-view is left as it was.

#include "geometry_gl_fixture.h"

#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_geompolylineobject.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/constants.h>
#include <zyn/matrix.h>

#include <array>
#include <memory>

namespace {

using namespace LYR;
using LYR::test::GeometryGLTest;

std::array<double, 16> ModelView()
{
    std::array<double, 16> m{};
    ::glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

bool IsLit(const std::array<unsigned char, 4>& p)
{
    return p[0] > 128;
}

TEST_F(GeometryGLTest, TheEmulationIssuesTheRealMatrixCalls)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    MbMatrix3D a;
    a.RotateAbout(MbVector3D(0, 0, 1), 0.3);
    a.Move(1, 2, 3);
    MbMatrix3D b;
    b.Scale(0.5, 2.0, 1.5);
    context->oglMatrixMode(GL_MODELVIEW);
    context->oglLoadMatrix(a);
    context->oglMultMatrix(b);
    const MbMatrix3D expected = b * a;
    const std::array<double, 16> real = ModelView();
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(real[i], expected.GetData()[i], 1e-6) << i; // OpenGL keeps floats
    context->oglLoadIdentity();
}

// A horizontal stroke under a model-view turned a quarter about z and moved right: drawn facing the
// screen it stays horizontal, through the moved origin; the primitive kind draws the same way.
TEST_F(GeometryGLTest, StrokesStayHorizontalUnderATurnedModelView)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    for (const bool primitive : {false, true}) {
        SCOPED_TRACE(primitive ? "GeomSymbolPrimitive" : "GeomSymbolMarker");
        ::glClearColor(0, 0, 0, 1);
        ::glClear(GL_COLOR_BUFFER_BIT);
        MbMatrix3D turned;
        turned.RotateAbout(MbVector3D(0, 0, 1), Math::PI / 2.0);
        turned.Move(0.25, 0.0, 0.0);
        context->oglMatrixMode(GL_MODELVIEW);
        context->oglLoadMatrix(turned);
        const std::array<double, 16> before = ModelView();

        std::unique_ptr<GeomLineSegmentObject> stroke;
        const MbCartPoint3D from(-0.5, 0.0, 0.0);
        const MbCartPoint3D to(0.5, 0.0, 0.0);
        if (primitive)
            stroke = std::make_unique<GeomSymbolPrimitive>(from, to);
        else
            stroke = std::make_unique<GeomSymbolMarker>(from, to);
        stroke->SetWireframeColor(Color(255, 0, 0, 255));
        RenderState state;
        stroke->DoRender(state);

        // 64 x 64 pixels over -1..1: the stroke runs from x 0.25 - 0.5 to 0.25 + 0.5 at y 0.
        EXPECT_TRUE(IsLit(Pixel(27, 32)) || IsLit(Pixel(27, 31)));
        EXPECT_TRUE(IsLit(Pixel(53, 32)) || IsLit(Pixel(53, 31)));
        EXPECT_FALSE(IsLit(Pixel(40, 44))) << "turned with the model-view it would stand upright";
        EXPECT_FALSE(IsLit(Pixel(10, 32))) << "it stands where the origin lands";
        EXPECT_EQ(ModelView(), before);
        context->oglLoadIdentity();
    }
}

TEST_F(GeometryGLTest, ACircleDrawsAsOneClosedStrip)
{
    GeomCircleObject circle(0.75);
    circle.SetDeviation(0.001);
    circle.SetWireframeColor(Color(255, 0, 0, 255));
    ::glClearColor(0, 0, 0, 1);
    ::glClear(GL_COLOR_BUFFER_BIT);
    RenderState state;
    circle.DoRender(state);
    // The rim at the four compass points, and nothing at the centre.
    EXPECT_TRUE(IsLit(Pixel(56, 32)) || IsLit(Pixel(55, 32)));
    EXPECT_TRUE(IsLit(Pixel(8, 32)) || IsLit(Pixel(7, 32)));
    EXPECT_TRUE(IsLit(Pixel(32, 56)) || IsLit(Pixel(32, 55)));
    EXPECT_TRUE(IsLit(Pixel(32, 8)) || IsLit(Pixel(32, 7)));
    EXPECT_FALSE(IsLit(Pixel(32, 32)));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
