// The apex points of a kernel-item geometry on a compatibility context: in which passes they
// are drawn, their pick colours and highlight rings, and the state they leave behind.

#include "mesh_draw_gl_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_vertexsdata_p.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/mesh.h>

#include <array>
#include <ostream>
#include <string>

namespace {

using namespace LYR;

// Kernel names of the apexes and the grid, used to look up their geometry ids once the mesh has
// been converted.
constexpr unsigned kApexCentre = 0x51;
constexpr unsigned kApexCorner = 0x52;
constexpr unsigned kApexGrid = 0x53;

// Two apexes: one at the centre of the 64 x 64 target (pixel 32, 32), one at (48, 48);
// optionally a grid covering the whole target.
SPtr<MbMesh> lyr_ApexMesh(bool withFaces)
{
    SPtr<MbMesh> mesh(new MbMesh(false));
    if (withFaces) {
        MbGrid& grid = mesh->AddGrid();
        grid.SetPrimitiveName(kApexGrid);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            MbFloatPoint3D p;
            p.x = c[0];
            p.y = c[1];
            MbFloatVector3D n;
            n.z = 1.0f;
            grid.AddPoint(p, n);
        }
        // Two triangles sharing the 0-2 diagonal fill the square, so the faces count as 2
        // primitives in the draw counts below.
        grid.AddTriangle(0, 1, 2);
        grid.AddTriangle(0, 2, 3);
    }
    mesh->AddApex(MbCartPoint3D(0, 0, 0))->SetPrimitiveName(kApexCentre);
    // Coordinates from -1 to 1 span the 64 pixels, so 0.5 lands at (0.5 + 1) / 2 * 64 = 48.
    mesh->AddApex(MbCartPoint3D(0.5, 0.5, 0))->SetPrimitiveName(kApexCorner);
    return mesh;
}

class ApexDrawGLTest : public LYR::test::MeshDrawGLTest
{
protected:
    // Order matters: the mesh is handed over first, UpdateGeometry turns it into groups and
    // points, and the ids can be looked up after that. They are kept in the fixture because the
    // tests both mark points by id and compare pixels with them.
    void Build(MathGeometry& geometry, bool withFaces, bool buffers)
    {
        geometry.SetPendingMesh(lyr_ApexMesh(withFaces).get());
        geometry.UpdateGeometry();
        geometry.SetUseVertexBufferObjects(buffers);
        m_centre = geometry.QueryGeomByMath(kApexCentre).id;
        m_corner = geometry.QueryGeomByMath(kApexCorner).id;
    }

    // Clears the colour alone; the depth buffer keeps what earlier draws left in it.
    static void ClearTo(float grey)
    {
        ::glClearColor(grey, grey, grey, 1);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }

    static GLfloat PointSize()
    {
        GLfloat size = 0;
        ::glGetFloatv(GL_POINT_SIZE, &size);
        return size;
    }

    static std::array<unsigned char, 3> Rgb(const std::array<unsigned char, 4>& rgba)
    {
        return {rgba[0], rgba[1], rgba[2]};
    }

    unsigned m_centre = 0;
    unsigned m_corner = 0;
};

// Says which apexes are marked before the draw and how: by a selected primitive id or by a special
// material.
enum class Mark { None, CentreSelected, CentreSelectedCornerSpecial, BothSpecial };

// One pass to draw: the mode and state set on the RenderState, the global selection flag, the
// marks and the number of primitives expected from the draw.
struct ApexRow {
    const char* name;
    RenderMode mode;
    RenderingState renderingState;
    bool selectionMode;
    Mark mark;
    GLuint points;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const ApexRow& row, std::ostream* os)
{
    *os << row.name;
}

class ApexPassTest : public ApexDrawGLTest, public ::testing::WithParamInterface<ApexRow>
{};

} // namespace

TEST_P(ApexPassTest, DrawsThePointsOfThePass)
{
    const ApexRow& row = GetParam();
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    // The vertex-buffer path and the client-array path have to agree, so both run against the same
    // expected count.
    for (bool buffers : {false, true}) {
        MathGeometry geometry;
        Build(geometry, false, buffers);
        RenderState state;
        state.SetRenderingMode(row.mode);
        state.SetRenderingState(row.renderingState);
        // Selection takes two steps: the state is flagged as selected, and the point's id is added
        // for the current body.
        if (row.mark == Mark::CentreSelected || row.mark == Mark::CentreSelectedCornerSpecial) {
            state.SetSelected(true);
            state.AddSelectedPrimitiveId(m_centre, state.GetCurrentBodyIndex());
        }
        if (row.mark == Mark::CentreSelectedCornerSpecial || row.mark == Mark::BothSpecial)
            state.AddSpecialMaterial(m_corner, new Material(Color(0, 255, 0, 255)), state.GetCurrentBodyIndex());
        if (row.mark == Mark::BothSpecial)
            state.AddSpecialMaterial(m_centre, new Material(Color(255, 0, 0, 255)), state.GetCurrentBodyIndex());
        // This flag is global and outlives the RenderState, so it is cleared again after the
        // draws, before the next pass or test can see it.
        GlobalFlags::SetSelectionMode(row.selectionMode);
        (void)ctx->oglAllowLighting(true);
        const char* path = buffers ? "buffers" : "client arrays";
        EXPECT_EQ(CountPrimitives(geometry, state), row.points) << path;
        // Drawing the same geometry again shows that nothing kept or changed by the first draw
        // alters the second.
        EXPECT_EQ(CountPrimitives(geometry, state), row.points) << path << ", second draw";
        GlobalFlags::SetSelectionMode(false);

        EXPECT_EQ(PointSize(), 1.0f) << path;
        // The call returns the previous setting. Lighting was switched on before the draws, so
        // true here means they put it back; the call itself then switches it off.
        EXPECT_TRUE(ctx->oglAllowLighting(false)) << path << ": lighting restored";
        // Starts at the failing value, so a query that wrote nothing could not pass as an array
        // that is off. The binding below starts at -1 for the same reason.
        GLboolean on = GL_TRUE;
        for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY}) {
            ::glGetBooleanv(array, &on);
            EXPECT_EQ(on, GL_FALSE) << path << ": client array " << array << " left on";
        }
        GLint bound = -1;
        ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        // With a buffer still bound, OpenGL would take the pointers of later client arrays as
        // offsets into that buffer.
        EXPECT_EQ(bound, 0) << path;
    }
}

// Two apex points and nothing else.
INSTANTIATE_TEST_SUITE_P(
    Passes, ApexPassTest,
    ::testing::Values(ApexRow{"InvisibleInNormalDrawing", ModeShaded, StateDefault, false, Mark::None, 0},
                      ApexRow{"InvisibleWithEdges", ModeShadedWithEdges, StateDefault, false, Mark::None, 0},
                      ApexRow{"BodySelectionPass", ModeShaded, StateBodySelection, true, Mark::None, 2},
                      ApexRow{"OtherSelectionModeState", ModeShaded, StateDefault, true, Mark::None, 2},
                      ApexRow{"PrimitiveIdPass", ModeShaded, StatePrimitiveSelection, true, Mark::None, 2},
                      // A ring and a centre per marked point.
                      ApexRow{"SelectedPoint", ModeShaded, StateDefault, false, Mark::CentreSelected, 2},
                      ApexRow{"SelectedAndHighlightedPoints", ModeShaded, StateDefault, false,
                              Mark::CentreSelectedCornerSpecial, 4},
                      ApexRow{"HighlightShowsTheFirstPointOnly", ModeShaded, StatePrimitiveMaterials, false,
                              Mark::BothSpecial, 2},
                      ApexRow{"NoHighlightWithoutSpecialMaterials", ModeShaded, StatePrimitiveMaterials, false,
                              Mark::None, 0},
                      ApexRow{"OutlinePass", ModeOutline, StateDefault, false, Mark::None, 0}),
    [](const ::testing::TestParamInfo<ApexRow>& info) { return std::string(info.param.name); });

TEST_F(ApexDrawGLTest, PickPassDrawsTheLowIdBytesAndLeavesDepthTestOn)
{
    for (bool buffers : {false, true}) {
        MathGeometry geometry;
        Build(geometry, false, buffers);
        ::glDisable(GL_DEPTH_TEST);
        // Black reads back as 0, which tells the background from a drawn id.
        ClearTo(0);
        RenderState state;
        state.SetRenderingState(StatePrimitiveSelection);
        GlobalFlags::SetSelectionMode(true);
        geometry.DoRender(state);
        GlobalFlags::SetSelectionMode(false);
        // The id is written as a colour with its lowest byte in red: 0x123456 becomes red 0x56,
        // green 0x34, blue 0x12. Three channels hold 24 bits, hence the mask on the expected id.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(32, 32).data()), m_centre & 0xFFFFFFu) << buffers;
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(48, 48).data()), m_corner & 0xFFFFFFu) << buffers;
        // Ten pixels wide: 27..36 around the centre.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(27, 32).data()), m_centre & 0xFFFFFFu) << buffers;
        // Two pixels left of the point's first column, 27, so the background must still be there.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(25, 32).data()), 0u) << buffers;
        // Depth testing was switched off before the draw, so finding it on here is the pass's own
        // doing.
        EXPECT_TRUE(::glIsEnabled(GL_DEPTH_TEST)) << buffers;
        EXPECT_EQ(PointSize(), 1.0f) << buffers;
    }
}

TEST_F(ApexDrawGLTest, MarkedPointsAreABlackRingAroundTheirColourUnlit)
{
    // The colour the selection material leaves current.
    SelectionMaterial::glPerform();
    // The expected colour is read back from the context, not written down here, so the test
    // follows the selection material if its colour changes.
    GLfloat selection[4] = {};
    ::glGetFloatv(GL_CURRENT_COLOR, selection);
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 * 255 + 0.5 = 128, where a plain
    // cast would give 127.
    const std::array<unsigned char, 3> selectionRgb = {static_cast<unsigned char>(selection[0] * 255.0f + 0.5f),
                                                       static_cast<unsigned char>(selection[1] * 255.0f + 0.5f),
                                                       static_cast<unsigned char>(selection[2] * 255.0f + 0.5f)};
    const std::array<unsigned char, 3> black = {0, 0, 0};
    const std::array<unsigned char, 3> white = {255, 255, 255};
    for (bool buffers : {false, true}) {
        MathGeometry geometry;
        Build(geometry, false, buffers);
        // A white background keeps the black ring apart from the pixels that were never drawn.
        ClearTo(1);
        RenderState state;
        // The two points are marked in different ways so that one draw covers both: the centre as
        // selected, the corner by a special material.
        state.SetSelected(true);
        state.AddSelectedPrimitiveId(m_centre, state.GetCurrentBodyIndex());
        // The state deletes the special materials it leaves.
        state.AddSpecialMaterial(m_corner, new Material(Color(0, 255, 0, 255)), state.GetCurrentBodyIndex());
        geometry.DoRender(state);
        // A lit draw would shade the colour, so an exact match also shows that the point was drawn
        // unlit.
        EXPECT_EQ(Rgb(Pixel(32, 32)), selectionRgb) << buffers;
        // The ring is ten pixels wide, so 27 and 36 are its first and last columns around 32, and
        // 25 lies outside.
        EXPECT_EQ(Rgb(Pixel(27, 32)), black) << buffers;
        EXPECT_EQ(Rgb(Pixel(36, 32)), black) << buffers;
        EXPECT_EQ(Rgb(Pixel(25, 32)), white) << buffers;
        EXPECT_EQ(Rgb(Pixel(48, 48)), (std::array<unsigned char, 3>{0, 255, 0})) << buffers;
        // The same ring around the corner point starts at 48 - 5 = 43.
        EXPECT_EQ(Rgb(Pixel(43, 48)), black) << buffers;
    }
}

TEST_F(ApexDrawGLTest, HighlightPassLeavesThePointSizeAtOne)
{
    for (bool buffers : {false, true}) {
        MathGeometry geometry;
        Build(geometry, false, buffers);
        ClearTo(1);
        RenderState state;
        // In this state the points are drawn for their special materials, with the selection flag
        // left alone, so the point size is checked on that path as well.
        state.SetRenderingState(StatePrimitiveMaterials);
        state.AddSpecialMaterial(m_centre, new Material(Color(0, 255, 0, 255)), state.GetCurrentBodyIndex());
        geometry.DoRender(state);
        EXPECT_EQ(Rgb(Pixel(32, 32)), (std::array<unsigned char, 3>{0, 255, 0})) << buffers;
        EXPECT_EQ(Rgb(Pixel(27, 32)), (std::array<unsigned char, 3>{0, 0, 0})) << buffers;
        // Rings need a larger size than the OpenGL default of 1. A size left behind would enlarge
        // points drawn later by code that never sets its own.
        EXPECT_EQ(PointSize(), 1.0f) << buffers;
    }
}

TEST_F(ApexDrawGLTest, PointsFollowTheFacesInTheSelectionPasses)
{
    for (bool buffers : {false, true}) {
        MathGeometry geometry;
        Build(geometry, true, buffers);
        ASSERT_FALSE(geometry.IsEmpty());
        RenderState state;
        // With a default state and nothing marked, the apexes are skipped and just the two
        // triangles remain.
        EXPECT_EQ(CountPrimitives(geometry, state), 2u) << "faces only, " << buffers;
        state.SetRenderingState(StatePrimitiveSelection);
        GlobalFlags::SetSelectionMode(true);
        // The picking renderer draws unlit; the faces' own draw left lighting on.
        (void)OpenGLContextInterface::GetCurrentContext()->oglAllowLighting(false);
        // The two triangles plus the two apex points, which this pass draws without any marks.
        EXPECT_EQ(CountPrimitives(geometry, state), 4u) << "faces and points, " << buffers;
        // The points come last, so they stay visible over the faces.
        ::glDisable(GL_DEPTH_TEST);
        ClearTo(0);
        geometry.DoRender(state);
        GlobalFlags::SetSelectionMode(false);
        // Face and point cover this pixel at the same depth, so the point's id shows that it won
        // over the face.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(32, 32).data()), m_centre & 0xFFFFFFu) << buffers;
        // Pixel (8, 56) is clear of both points, which cover columns 27 to 36 and 43 to 52, so it
        // shows the id of the face group.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(8, 56).data()), geometry.QueryGeomByMath(kApexGrid).id & 0xFFFFFFu)
            << buffers;
    }
}

TEST_F(ApexDrawGLTest, PointPassesRequireAContext)
{
    VertexsData points;
    // The last argument is the point's id, the same 7 that is selected below, so the selection
    // pass has a point to draw.
    points.AddPoint(0, 0, 0, 7);
    RenderState state;
    state.AddSelectedPrimitiveId(7, state.GetCurrentBodyIndex());
    // Released after the points and the state are set up, so the draw calls alone run without a
    // current context.
    m_context->m_context->DoneCurrent();
    const std::string expected = "(ctx != nullptr) && ctx->IsValid()";
    // The message is searched for the condition and not compared whole, as it may hold other text
    // around it.
    EXPECT_NE(lyr_test::lyr_AssertionMessage([&] { points.DrawIds(state, GL_POINTS, false); }).find(expected),
              std::string::npos);
    EXPECT_NE(lyr_test::lyr_AssertionMessage([&] {
                  points.DrawSelectedPrimitives(state, GL_POINTS, false);
              }).find(expected),
              std::string::npos);
    EXPECT_NE(lyr_test::lyr_AssertionMessage([&] {
                  points.DrawSpecialMaterials(state, GL_POINTS, false);
              }).find(expected),
              std::string::npos);
    // Made current again so that later OpenGL calls have a context to work with.
    ASSERT_TRUE(m_context->MakeCurrent());
}
