// Buffer round trips of polylines and mesh data, and a polyline's id pass read back as
// pixels, on a compatibility context under Xvfb.

#include "../../corelib/nodes/scene_test_support.h"
#include "geometry_gl_fixture.h"
#include "geometry_test_support.h"
#include "polyline_geometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "render/geometry/lyr_meshdata.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <array>

namespace {

using namespace LYR;
using LYR::test::GeometryGLTest;
using LYR::test::PolylineGeometry;

// Switching buffers on moves the polylines out of client memory at the draw, and switching them
// off brings them back; positions, indices and colours must come through unchanged.
TEST_F(GeometryGLTest, PolylineBufferRoundTrip)
{
    PolylineGeometry g;
    (void)g.AddPoligonGroup({0, 0, 0, 1, 0, 0});
    (void)g.AddPoligonGroup({0, 1, 0, 1, 1, 0, 2, 2, 0});
    // The two polylines have 2 + 3 = 5 vertices, and four floats of colour for each make 20.
    g.AddWireframeColors(std::vector<float>(20, 0.5f));
    // Taken while the data is still on the client, as the reference for both later comparisons.
    const std::vector<float> positions = g.GetWireFrameVertexPositions();
    g.SetUseVertexBufferObjects(true);
    RenderState state;
    g.DoRender(state);
    EXPECT_TRUE(g.IsValid());
    EXPECT_TRUE(g.Lines().HasVertexBuffer());
    EXPECT_TRUE(g.Lines().GetPositionsData().empty());
    EXPECT_FALSE(g.IsWireframeEmpty());
    // The client array is empty by now, so these positions have to come out of the buffer.
    EXPECT_EQ(g.GetWireFrameVertexPositions(), positions);
    // Offsets count bytes into the index buffer: the first polyline has 2 indices of 4 bytes, so
    // the second starts at 8.
    EXPECT_EQ(g.Lines().GetByteOffsets(), (std::vector<std::ptrdiff_t>{0, 8}));

    g.SetUseVertexBufferObjects(false);
    EXPECT_FALSE(g.Lines().HasVertexBuffer());
    EXPECT_EQ(g.Lines().GetPositionsData(), positions);
    EXPECT_EQ(g.Lines().GetIndices(), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    EXPECT_EQ(g.Lines().GetColors(), std::vector<float>(20, 0.5f));
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GeometryGLTest, APolylineAfterTheFirstDrawIsRefused)
{
    PolylineGeometry g;
    (void)g.AddPoligonGroup({0, 0, 0, 1, 0, 0});
    RenderState state;
    g.DoRender(state);
    const unsigned before = static_cast<unsigned>(lyr_NextPolygonGroupId());
    // The draw above prepared the geometry, which closes it to new polylines. The refusal comes
    // before anything is stored, so count and offsets below still describe one polyline.
    EXPECT_EQ(LYR::test::FailedCondition([&] { (void)g.AddPoligonGroup({1, 1, 1}); }), "!m_prepared");
    EXPECT_EQ(g.GetPolylineCount(), 1);
    EXPECT_EQ(g.Lines().GetOffsets(), std::vector<int>{0});
    (void)before;
    g.DoRender(state);
    // Clearing reopens a drawn geometry: the next polyline is accepted, and a count of 1 shows
    // that the old one is gone.
    g.Clear();
    (void)g.AddPoligonGroup({1, 1, 1});
    EXPECT_EQ(g.GetPolylineCount(), 1);
}

TEST_F(GeometryGLTest, PassFilterFollowsTheWireframeColour)
{
    PolylineGeometry g;
    (void)g.AddPoligonGroup({0, 0, 0, 1, 0, 0});
    RenderState state;
    state.SetRenderingMode(ModeShadedWithEdges);
    g.DoRender(state);
    state.SetRenderingMode(ModeTransparent);
    g.DoRender(state);
    // Two draws in two modes, but only one got past the filter.
    EXPECT_EQ(g.m_draws, 1);
    // An alpha of 128 makes the colour translucent. Again one of the two modes draws, which takes
    // the total from 1 to 2.
    g.SetWireframeColor(Color(0, 0, 0, 128));
    g.DoRender(state);
    state.SetRenderingMode(ModeShadedWithEdges);
    g.DoRender(state);
    EXPECT_EQ(g.m_draws, 2);

    PolylineGeometry mesh(false);
    (void)mesh.AddPoligonGroup({0, 0, 0, 1, 0, 0});
    mesh.SetObjectName("Named");
    mesh.DoRender(state);
    mesh.DoRender(state);
    // Two draws leave a single material, named after the object. The assertion stops the test
    // before the head material is dereferenced if there is none.
    ASSERT_EQ(mesh.GetMaterialCount(), 1u);
    EXPECT_EQ(mesh.GetHeadMaterial()->GetObjectName(), String("Named"));
}

TEST_F(GeometryGLTest, IdPassDrawsTheLowBytesOfTheGroupId)
{
    // Client arrays and buffers are separate drawing paths and must give the same id colours.
    for (bool buffers : {false, true}) {
        PolylineGeometry g;
        // 197121 is 3 * 65536 + 2 * 256 + 1, so its bytes from the lowest up are 1, 2, 3 and land
        // in red, green and blue.
        g.Lines().AddPolyline({-1, 0, 0, 1, 0, 0}, 197121u);
        g.SetUseVertexBufferObjects(buffers);
        ::glClearColor(0, 0, 0, 0);
        ::glClear(GL_COLOR_BUFFER_BIT);
        RenderState state;
        state.SetRenderingState(StatePrimitiveSelection);
        // Selection mode is global state, so it is on just for this draw; left on, it would reach
        // the next round.
        GlobalFlags::SetSelectionMode(true);
        g.DoRender(state);
        GlobalFlags::SetSelectionMode(false);
        // With identity matrices the line runs across the middle of the 64 x 64 target, through
        // this pixel.
        const auto rgba = Pixel(32, 32);
        EXPECT_EQ(rgba[0], 1) << buffers;
        EXPECT_EQ(rgba[1], 2) << buffers;
        EXPECT_EQ(rgba[2], 3) << buffers;
        EXPECT_EQ(lyr_ReadUInt24LE(rgba.data()), 197121u & 0xFFFFFFu);
    }
}

TEST_F(GeometryGLTest, ColoursThatDoNotCoverEveryVertexAreNotDrawn)
{
    PolylineGeometry g;
    g.SetWireframeColor(Color(255, 0, 0, 255));
    g.SetLineWidth(5.0);
    (void)g.AddPoligonGroup({-1, 0, 0, 1, 0, 0});
    // Four floats colour one vertex, while two vertices need eight. The short array is passed over
    // and the line takes the red wireframe colour; blue in the pixel would mean that the array was
    // used.
    g.AddWireframeColors({0, 0, 1, 1}); // one vertex of two
    ::glClearColor(0, 0, 0, 0);
    ::glClear(GL_COLOR_BUFFER_BIT);
    RenderState state;
    g.DoRender(state);
    const auto rgba = Pixel(32, 32);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
}

TEST_F(GeometryGLTest, MeshDataBufferRoundTrip)
{
    MeshData d;
    *d.GetPositionsData() = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    *d.GetNormalsData() = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    d.AddLevelDetail(0.0);
    *d.GetIndicesData(0) = {0, 1, 2};
    d.NormalizePositionSize();
    d.SetUseVertexBufferObjects(true);
    EXPECT_TRUE(d.GetPositionsData()->empty());
    EXPECT_TRUE(d.GetNormalsData()->empty());
    // The count is in floats, not vertices: three vertices of three coordinates give 9. It stays
    // valid while the client array is empty.
    EXPECT_EQ(d.GetPositionCount(), 9);
    EXPECT_EQ(d.GetPositions(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(d.GetIndices(0), (std::vector<unsigned>{0, 1, 2}));
    // Fills the client arrays again for editing, with buffer use still switched on.
    d.CopyToClientSide();
    (*d.GetPositionsData())[0] = 10;
    // Passing true keeps the edit: position 0 reads 10 afterwards, not the 1 uploaded first.
    d.ReleaseClientSide(true);
    EXPECT_EQ(d.GetPositions()[0], 10.0f);
    EXPECT_EQ(d.GetPositionCount(), 9);
    d.SetUseVertexBufferObjects(false);
    EXPECT_FALSE(d.HasVertexBuffer());
    EXPECT_EQ(d.GetPositionsData()->size(), 9u);
    EXPECT_EQ(*d.GetNormalsData(), (std::vector<float>{0, 0, 1, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(*d.GetIndicesData(0), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(GeometryGLTest, FewerNormalsThanPositionsReadBackTheirOwnCount)
{
    MeshData d;
    *d.GetPositionsData() = std::vector<float>(30, 1.0f);
    *d.GetNormalsData() = {0, 0, 1};
    d.NormalizePositionSize();
    d.SetUseVertexBufferObjects(true);
    // There are 30 position floats but 3 normal floats. A read sized by the positions would ask
    // for 27 floats too many.
    EXPECT_EQ(d.GetNormals(), (std::vector<float>{0, 0, 1}));
    d.SetUseVertexBufferObjects(false);
    EXPECT_EQ(*d.GetNormalsData(), (std::vector<float>{0, 0, 1}));
}

TEST_F(GeometryGLTest, TransformedBufferMeshKeepsItsBox)
{
    MeshGeometry m;
    m.AddVertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    m.AddNormals({0, 0, 1, 0, 0, 1, 0, 0, 1});
    (void)m.AddTriangles(Triangles, nullptr, std::list<unsigned>{0, 1, 2}, 0, 0.0);
    (void)m.AddPoligonGroup({0, 0, 0, 1, 0, 0});
    m.CloseMesh();
    m.SetUseVertexBufferObjects(true);
    RenderState state;
    m.DoRender(state);
    ASSERT_TRUE(m.GetMeshData()->HasVertexBuffer());
    // Without this the move below could work on client arrays and the test would say nothing about
    // buffers.
    ASSERT_TRUE(m.GetMeshData()->GetPositionsData()->empty());
    MbMatrix3D move;
    move.Move(10.0, 0.0, 0.0);
    m.TransformVerticesByMatrix(move);
    EXPECT_TRUE(m.GetMeshData()->GetPositionsData()->empty());
    EXPECT_EQ(m.GetPositions(), (std::vector<float>{10, 0, 0, 11, 0, 0, 10, 1, 0}));
    // The box follows the move: x goes from 0..1 to 10..11, while y still ends at 1.
    const MbCube& box = m.GetBoundingBox();
    EXPECT_DOUBLE_EQ(box.pmin.x, 10.0);
    EXPECT_DOUBLE_EQ(box.pmax.y, 1.0);
    EXPECT_EQ(m.GetWireFrameVertexPositions(), (std::vector<float>{10, 0, 0, 11, 0, 0}));
    m.ReverseNormals();
    // Index 2 is the z of the first normal, turned from 1 to -1 although the client array stays
    // empty.
    EXPECT_EQ(m.GetNormals()[2], -1.0f);
    EXPECT_TRUE(m.GetMeshData()->GetNormalsData()->empty());
}

} // namespace
