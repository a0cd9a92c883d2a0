// Triangle-mesh drawing on a compatibility context: which passes draw which faces, the id and
// outline colours, and the state left behind.

#include "mesh_draw_gl_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "graphics/lyr_cuttingutil.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_meshdata.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/mesh.h>

#include <array>
#include <list>
#include <memory>
#include <ostream>

namespace {

using namespace LYR;
using LYR::test::MeshDrawGLTest;

// One drawing setup and the number of primitives it should generate.
struct PassRow {
    const char* name;
    RenderMode mode;
    RenderingState renderingState;
    // Marks the state as selected without naming any primitive. A transparent material then moves
    // from the transparent to the opaque pass, unless the rendering state is StateSelected.
    bool selected;
    bool transparent;
    bool selectionMode;
    // Fill supplies two triangles and one segment, so 3 means faces and edge, 2 faces alone, 1 the
    // edge alone, 0 a skipped pass and 4 both faces drawn twice.
    GLuint primitives;
};

// Found by the test framework through argument-dependent lookup; failures then show the row's name
// instead of its raw bytes.
void PrintTo(const PassRow& row, std::ostream* os)
{
    *os << row.name;
}

// The base is already a fixture, so the parameter comes from WithParamInterface, which adds no
// second test base class.
class MeshPassTest : public MeshDrawGLTest, public ::testing::WithParamInterface<PassRow>
{};

} // namespace

TEST_P(MeshPassTest, DrawsTheFacesAndEdgesOfThePass)
{
    const PassRow& row = GetParam();
    // Both vertex paths must give the same counts. A fresh mesh for each path keeps anything
    // prepared by the first from helping the second.
    for (bool buffers : {false, true}) {
        MeshGeometry mesh;
        auto* material = new Material;
        if (row.transparent)
            material->SetOpacity(0.5);
        std::array<unsigned, 2> ids{};
        Fill(mesh, material, ids);
        mesh.SetUseVertexBufferObjects(buffers);
        RenderState state;
        state.SetRenderingMode(row.mode);
        // SetSelected marks the state selected whatever its argument.
        if (row.selected)
            state.SetSelected(true);
        state.SetRenderingState(row.renderingState);
        // Half opacity makes an opaque material belong to the transparent pass under
        // StateSpecialTransparency: the opaque pass with edges is left with 1 segment, and the
        // transparent pass draws the 2 faces.
        state.SetSpecialMaterialTransparency(0.5f);
        GlobalFlags::SetSelectionMode(row.selectionMode);
        // The query counts primitives before face culling, so the outline pass gives 2 faces times
        // 2 draws = 4 even though half of them are culled.
        EXPECT_EQ(CountPrimitives(mesh, state), row.primitives) << (buffers ? "buffers" : "client arrays");
        // A second draw only binds and draws again.
        EXPECT_EQ(CountPrimitives(mesh, state), row.primitives) << (buffers ? "buffers" : "client arrays");
        // The flag is global and outlives the mesh and the state, so it is put back before
        // anything else draws.
        GlobalFlags::SetSelectionMode(false);
        GLboolean on = GL_TRUE;
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) {
            ::glGetBooleanv(array, &on);
            EXPECT_EQ(on, GL_FALSE) << "client array " << array << " left on";
        }
        // Starts at -1 so that a query which failed to write would not pass for "nothing bound". A
        // buffer left bound would make later client-array pointers be read as offsets into it.
        GLint bound = -1;
        ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        ::glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_FALSE(::glIsEnabled(GL_CULL_FACE));
    }
}

// Two triangles and one edge segment; the outline pass draws every face twice.
INSTANTIATE_TEST_SUITE_P(
    Passes, MeshPassTest,
    ::testing::Values(
        PassRow{"ShadedFacesOnly", ModeShaded, StateDefault, false, false, false, 2},
        PassRow{"ShadedWithEdges", ModeShadedWithEdges, StateDefault, false, false, false, 3},
        PassRow{"EdgesOnly", ModeWireframe, StateDefault, false, false, false, 1},
        PassRow{"HiddenLine", ModeHiddenLinesRemoved, StateDefault, false, false, false, 3},
        PassRow{"OpaqueInTransparentPass", ModeTransparent, StateDefault, false, false, false, 0},
        PassRow{"TransparentInOpaquePass", ModeShaded, StateDefault, false, true, false, 0},
        PassRow{"TransparentInTransparentPass", ModeTransparent, StateDefault, false, true, false, 2},
        PassRow{"SelectedTransparentInOpaquePass", ModeShaded, StateDefault, true, true, false, 2},
        PassRow{"SelectedTransparentInTransparentPass", ModeTransparent, StateDefault, true, true, false, 0},
        // Selected without selected primitives: drawn as if unselected.
        PassRow{"StateSelectedTransparentInOpaquePass", ModeShaded, StateSelected, true, true, false, 0},
        PassRow{"StateSelectedTransparentInTransparentPass", ModeTransparent, StateSelected, true, true, false, 2},
        PassRow{"SpecialTransparencyOutsideItsPass", ModeShadedWithEdges, StateSpecialTransparency, false, false,
                false, 1},
        PassRow{"SpecialTransparencyInItsPass", ModeTransparent, StateSpecialTransparency, false, false, false, 2},
        PassRow{"IdentifierPass", ModeShaded, StatePrimitiveSelection, false, false, true, 2},
        PassRow{"BodySelectionPass", ModeShaded, StateBodySelection, false, false, true, 2},
        PassRow{"OutlinePass", ModeOutline, StateDefault, false, false, false, 4}),
    [](const ::testing::TestParamInfo<PassRow>& info) { return std::string(info.param.name); });

TEST_F(MeshDrawGLTest, IdentifierPassDrawsTheLowBytesLeastSignificantFirst)
{
    for (bool buffers : {false, true}) {
        MeshGeometry mesh;
        std::array<unsigned, 2> ids{};
        // No material is given: the identifier pass takes its colours from the primitive ids.
        Fill(mesh, nullptr, ids);
        mesh.SetUseVertexBufferObjects(buffers);
        ::glClearColor(0, 0, 0, 0);
        ::glClear(GL_COLOR_BUFFER_BIT);
        RenderState state;
        state.SetRenderingState(StatePrimitiveSelection);
        GlobalFlags::SetSelectionMode(true);
        mesh.DoRender(state);
        GlobalFlags::SetSelectionMode(false);
        // (48, 16) lies in the first triangle, (16, 48) in the second.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(48, 16).data()), ids[0] & 0xFFFFFFu) << buffers;
        // Three colour channels carry 24 bits, so ids are compared without their upper byte. An id
        // of 0x010203 appears as red 3, green 2 and blue 1.
        EXPECT_EQ(lyr_ReadUInt24LE(Pixel(16, 48).data()), ids[1] & 0xFFFFFFu) << buffers;
    }
}

TEST_F(MeshDrawGLTest, OutlineCodesOfFrontAndBackFaces)
{
    // The code has one bit for selection, so the front and back checks run for both settings.
    for (bool selected : {false, true}) {
        MeshGeometry mesh;
        auto* material = new Material;
        std::array<unsigned, 2> ids{};
        Fill(mesh, material, ids);
        RenderState state;
        state.SetRenderingMode(ModeOutline);
        if (selected)
            state.SetSelected(true);
        // The mesh key fills the upper half and the material key is added below it. With mesh key
        // 2 and material key 5, v is 0x020005; larger mesh keys lose their high bits in the cast.
        const std::uint32_t v =
            std::uint32_t(mesh.GetUniqueKey().GetKey() * 65536ull + material->GetUniqueKey().GetKey());
        // The top bit of the 24 that fit the colour is kept for selection, which leaves 23 bits
        // for the keys.
        const std::uint32_t sel = selected ? 0x800000u : 0u;
        for (bool back : {false, true}) {
            ::glClearColor(0, 0, 0, 1);
            ::glClear(GL_COLOR_BUFFER_BIT);
            ::glLoadIdentity();
            if (back)
                ::glScalef(-1.0f, 1.0f, 1.0f); // mirrored: the same faces now face away
            mesh.DoRender(state);
            // The centre lies on the diagonal shared by both triangles, but they have the same
            // mesh and material, so it does not matter which one covers the pixel.
            const auto rgba = Pixel(32, 32);
            // Back faces show the complement of the front code. For v = 0x020005 the front is
            // 0x020005 and the back 0x7DFFFA; when selected, they become 0x820005 and 0xFDFFFA.
            const std::uint32_t expected = ((back ? ~v : v) & 0x7FFFFFu) | sel;
            EXPECT_EQ(lyr_ReadUInt24LE(rgba.data()), expected) << "selected " << selected << " back " << back;
            // The target was cleared to alpha 1, so a zero here has been written by the draw
            // itself.
            EXPECT_EQ(rgba[3], 0) << "alpha";
        }
        ::glLoadIdentity();
        GLint front = 0;
        ::glGetIntegerv(GL_FRONT_FACE, &front);
        // Telling front from back depends on winding and culling, so both settings must return to
        // their defaults or later meshes would lose faces.
        EXPECT_EQ(front, GL_CCW);
        EXPECT_FALSE(::glIsEnabled(GL_CULL_FACE));
    }
}

TEST_F(MeshDrawGLTest, EdgesOnlyDrawsTheWireframeColourWithLightingRestored)
{
    MeshGeometry mesh;
    std::array<unsigned, 2> ids{};
    Fill(mesh, new Material, ids);
    // Red on a black background: the red channel alone tells whether a pixel was touched by the
    // edge.
    mesh.SetWireframeColor(Color(255, 0, 0, 255));
    ::glClearColor(0, 0, 0, 1);
    ::glClear(GL_COLOR_BUFFER_BIT);
    RenderState state;
    state.SetRenderingMode(ModeWireframe);
    // Kept for the last check, which reads the earlier lighting state from the return value of
    // oglAllowLighting.
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    mesh.DoRender(state);
    // The edge lies on the boundary of rows 31 and 32.
    const auto upper = Pixel(32, 32);
    const auto lower = Pixel(32, 31);
    // The edge at y = 0 falls exactly between two pixel rows, and either may be filled, so the row
    // that received colour is examined.
    const auto& rgba = upper[0] != 0 ? upper : lower;
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(Pixel(32, 8)[0], 0) << "no faces in edges-only mode";
    // The single material switched lighting on before the draw; the edges leave it so.
    EXPECT_TRUE(ctx->oglAllowLighting(false));
}

// An empty triangle part must not end the draw early, since the wires still have to appear.
TEST_F(MeshDrawGLTest, KernelGeometryWithOnlyEdgesDrawsThemUnlit)
{
    MathGeometry geometry;
    // The mesh holds a single polygon and no grid, so the conversion yields wires alone, which the
    // assertion after the update confirms.
    SPtr<MbMesh> kernelMesh(new MbMesh(false));
    MbPolygon3D& edge = kernelMesh->AddPolygon();
    edge.AddPoint(MbCartPoint3D(-1, 0, 0));
    edge.AddPoint(MbCartPoint3D(1, 0, 0));
    geometry.SetPendingMesh(kernelMesh.get());
    geometry.UpdateGeometry();
    ASSERT_TRUE(geometry.IsEmpty());
    ::glClearColor(1, 1, 1, 1);
    ::glClear(GL_COLOR_BUFFER_BIT);
    // Lighting is switched on first so that its restoration can be observed; had it been off, a
    // draw that lost it would look correct.
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    (void)ctx->oglAllowLighting(true);
    RenderState state;
    EXPECT_EQ(CountPrimitives(geometry, state), 1u);
    const auto upper = Pixel(32, 32);
    const auto lower = Pixel(32, 31);
    // The background is white here because the edge is expected to be black; the row that is no
    // longer white is the one it hit.
    const auto& rgba = upper[0] != 255 ? upper : lower;
    EXPECT_EQ(rgba[0], 0) << "the kernel edges are black";
    EXPECT_EQ(Pixel(32, 8)[0], 255);
    EXPECT_TRUE(ctx->oglAllowLighting(false)) << "lighting restored";
}

TEST_F(MeshDrawGLTest, SelectedPrimitiveMovesTheLevelToZeroForGood)
{
    MeshGeometry mesh;
    auto* material = new Material;
    // Level 0 gets two triangle lists and level 1 gets one, so the primitive count reveals which
    // level was drawn.
    mesh.AddVertices({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    mesh.AddNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    const unsigned first = mesh.AddTriangles(Triangles, material, std::list<unsigned>{0, 1, 2}, 0, 0.0);
    (void)mesh.AddTriangles(Triangles, material, std::list<unsigned>{0, 2, 3}, 0, 0.0);
    (void)mesh.AddTriangles(Triangles, material, std::list<unsigned>{0, 1, 2}, 1, 0.5);
    mesh.CloseMesh();
    // Moves the mesh to the coarse level; the assertion below makes sure of it, as the rest of the
    // test would prove nothing from level 0.
    mesh.SetLevelDetail(100);
    ASSERT_EQ(mesh.lyr_d().m_currentLod, 1u);
    RenderState plain;
    EXPECT_EQ(CountPrimitives(mesh, plain), 1u) << "level 1 has one triangle";

    RenderState state;
    state.SetSelected(true);
    // The id belongs to a list of level 0, so the coarse level cannot show it. The draw therefore
    // has to change the level before it looks for the selected list.
    state.AddSelectedPrimitiveId(first, state.GetCurrentBodyIndex());
    // One selected and one unselected triangle, both from level 0.
    EXPECT_EQ(CountPrimitives(mesh, state), 2u);
    // Drawing changes the mesh itself, not just the output, so a later draw with an unselected
    // state also uses level 0.
    EXPECT_EQ(mesh.lyr_d().m_currentLod, 0u);
    // The transparent pass skips the selected list, and the other one is opaque.
    state.SetRenderingMode(ModeTransparent);
    EXPECT_EQ(CountPrimitives(mesh, state), 0u);
    EXPECT_EQ(CountPrimitives(mesh, plain), 2u) << "still level 0";
}

TEST_F(MeshDrawGLTest, SpecialMaterialPerPrimitiveChoosesThePassOfEachList)
{
    MeshGeometry mesh;
    std::array<unsigned, 2> ids{};
    Fill(mesh, new Material, ids);
    auto* glass = new Material;
    // Half opacity moves whichever list uses this material to the transparent pass.
    glass->SetOpacity(0.5);
    RenderState state;
    state.SetRenderingState(StatePrimitiveMaterials);
    // The override is keyed by primitive id together with body index, so the other list keeps its
    // own opaque material.
    state.AddSpecialMaterial(ids[1], glass, state.GetCurrentBodyIndex());
    // Of the two lists, the overridden one is left out here and appears in the transparent pass
    // below, so the two passes together draw each list once.
    EXPECT_EQ(CountPrimitives(mesh, state), 1u) << "the opaque list in the opaque pass";
    state.SetRenderingMode(ModeTransparent);
    EXPECT_EQ(CountPrimitives(mesh, state), 1u) << "the special list in the transparent pass";
    // Above level 0 there are no identifiers: the material pass.
    MeshGeometry coarse;
    auto* material = new Material;
    coarse.AddVertices({-1, -1, 0, 1, -1, 0, 1, 1, 0});
    coarse.AddNormals({0, 0, 1, 0, 0, 1, 0, 0, 1});
    (void)coarse.AddTriangles(Triangles, material, std::list<unsigned>{0, 1, 2}, 0, 0.0);
    (void)coarse.AddTriangles(Triangles, material, std::list<unsigned>{0, 1, 2}, 1, 0.5);
    coarse.CloseMesh();
    // Selects level 1, whose list is not addressed by the special material set above; its one
    // triangle must be drawn in the opaque pass with its own material.
    coarse.SetLevelDetail(100);
    state.SetRenderingMode(ModeShaded);
    EXPECT_EQ(CountPrimitives(coarse, state), 1u);
}

namespace {

// The fixture's target with 8 stencil bits (section caps count faces in the stencil), seen
// through an orthographic box: world x and y in [-2, 2]; larger z is nearer the eye.
class MeshCutGLTest : public MeshDrawGLTest
{
protected:
    // The base setup comes first because it provides the context and the framebuffer changed here.
    // The projection maps 4 world units to 64 pixels, so a pixel column is (x + 2) * 16 and the
    // cube from -1 to 1 begins at column 16 and ends before 48.
    void SetUp() override
    {
        MeshDrawGLTest::SetUp();
        auto* f = lyr_test::lyr_CurrentFunctions();
        f->glGenRenderbuffers(1, &m_depthStencil);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 64, 64);
        // One combined attachment takes the place of separate depth and stencil buffers; the
        // completeness check below guards against a mix the driver rejects.
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
        ASSERT_EQ(f->glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glOrtho(-2, 2, -2, 2, -10, 10);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
    }
    // Detached and deleted before the base teardown, while the context that owns the buffer is
    // still in place.
    void TearDown() override
    {
        auto* f = lyr_test::lyr_CurrentFunctions();
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        f->glDeleteRenderbuffers(1, &m_depthStencil);
        MeshDrawGLTest::TearDown();
    }

    // The closed cube [-1, 1]³ with outward counter-clockwise faces, in one material.
    static void FillCube(MeshGeometry& mesh, Material* material)
    {
        mesh.AddVertices({-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1});
        // One zero normal for each of the 8 corners: 8 * 3 = 24 floats.
        mesh.AddNormals(std::vector<float>(24, 0.0f));
        // Two triangles for each of the 6 sides. The surface has to be closed and wound
        // consistently outward, because a cap is found by counting faces in the stencil and a gap
        // would spoil the count.
        const std::list<unsigned> faces{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                        1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
        (void)mesh.AddTriangles(Triangles, material, faces, 0, 0.0);
        mesh.CloseMesh();
    }

    // One frame as the render container drives the planes around a geometry.
    static void DrawCut(MeshGeometry& mesh, CuttingUtil& cutting, RenderMode mode)
    {
        ::glClearColor(0, 0, 0, 1);
        ::glClearStencil(0);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The planes are prepared before the draw, which receives them through the cutting tool of
        // the state. The box passed next matches the cube of FillCube and has to change with it.
        cutting.PrepareClipMode(MbMatrix3D());
        // A failed assertion leaves this helper but not the calling test, which then goes on to
        // read a merely cleared target.
        ASSERT_TRUE(cutting.PreparePlanesStates(MbCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1))));
        RenderState state;
        state.SetRenderingMode(mode);
        state.SetCuttingTool(&cutting);
        mesh.DoRender(state);
    }

    // Alpha is dropped, so the comparisons depend on the visible colour alone.
    static std::array<unsigned char, 3> Rgb(int x, int y)
    {
        const auto rgba = Pixel(x, y);
        return {rgba[0], rgba[1], rgba[2]};
    }

    GLuint m_depthStencil = 0;
};

} // namespace

TEST_F(MeshCutGLTest, ClipPlaneHoldsWhileTheFacesAreDrawn)
{
    for (bool buffers : {false, true}) {
        MeshGeometry mesh;
        FillCube(mesh, new Material(Color(255, 0, 0, 255)));
        mesh.SetUseVertexBufferObjects(buffers);
        CuttingUtil cutting;
        // Keeps x >= 0.
        (void)cutting.AddSectionPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)));
        // The removed half shows the black clear colour: column 24 would be red if the plane were
        // enabled too late or switched off before the faces were drawn.
        DrawCut(mesh, cutting, ModeHiddenLinesRemoved);
        // Columns 16..47 show the cube; 40 is at x = 0.5, 24 at x = -0.5.
        EXPECT_EQ(Rgb(40, 32), (std::array<unsigned char, 3>{255, 0, 0})) << buffers;
        EXPECT_EQ(Rgb(24, 32), (std::array<unsigned char, 3>{0, 0, 0})) << buffers;
        EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0)) << "clip mode off after the draw, " << buffers;
        // Without the tool the whole cube is drawn.
        RenderState plain;
        // The target is not cleared in between. Column 24 was black after the cut draw, so red
        // there now can come from this draw alone and shows that no clipping lingers.
        plain.SetRenderingMode(ModeHiddenLinesRemoved);
        mesh.DoRender(plain);
        EXPECT_EQ(Rgb(24, 32), (std::array<unsigned char, 3>{255, 0, 0})) << buffers;
    }
}

TEST_F(MeshCutGLTest, ShadedModesCapTheCutAndHiddenLineDoesNot)
{
    const std::array<unsigned char, 3> green = {0, 255, 0};
    for (bool buffers : {false, true}) {
        MeshGeometry mesh;
        FillCube(mesh, new Material(Color(255, 0, 0, 255)));
        mesh.SetUseVertexBufferObjects(buffers);
        CuttingUtil cutting;
        // Keeps z <= 0: the near half goes, and the eye looks into the cube.
        const SectionPlaneId plane =
            cutting.AddSectionPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, -1)));
        // Lit or not, the cap shows its emission only.
        auto cap = std::make_shared<Material>(Color(0, 0, 0, 255));
        // With the diffuse, ambient and specular parts black, lighting adds nothing and the exact
        // comparison with green holds.
        cap->SetAmbient(Color(0, 0, 0, 255));
        cap->SetSpecular(Color(0, 0, 0, 255));
        cap->SetEmission(Color(0, 255, 0, 255));
        cutting.SetSurfaceMaterial(plane, cap);
        for (RenderMode mode : {ModeShaded, ModeShadedWithEdges}) {
            DrawCut(mesh, cutting, mode);
            // Pixel (32, 32) is the world origin, in the middle of the cut. Without a cap the eye
            // would look through the opening at the far wall.
            EXPECT_EQ(Rgb(32, 32), green) << "mode " << mode << ", " << buffers;
            // Column 8 is x = 8 / 16 - 2 = -1.5, beyond the cube. Green there would mean that the
            // cap was not confined to the section.
            EXPECT_EQ(Rgb(8, 32), (std::array<unsigned char, 3>{0, 0, 0})) << "outside the cube, " << buffers;
            EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0));
        }
        // The same tool is used again, so the missing cap is due to the mode and not to a
        // different plane or material.
        DrawCut(mesh, cutting, ModeHiddenLinesRemoved);
        EXPECT_NE(Rgb(32, 32), green) << "no caps in the hidden-line view, " << buffers;
        // Left on, the stencil test could reject fragments of whatever is drawn next.
        EXPECT_FALSE(::glIsEnabled(GL_STENCIL_TEST));
    }
}
