// Render objects on a compatibility context: picking colours read back from a framebuffer
// object, the matrices a draw leaves on the context's model-view stack, and section planes that
// skip geometries.

#include "gltest_fixture.h"
#include "recording_geometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingutil.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"

#include <zyn/placement.h>

#include <array>
#include <memory>

namespace {

using namespace LYR;
using LYR::test::DrawLog;
using LYR::test::RecordingGeometry;

// The target is kPickSide pixels square and SetUp loads identity matrices, so x from -1 to 1 spans
// pixels 0 to 64. Pixel 16 therefore lies in the middle of the left half and pixel 48 in the
// middle of the right half; the read positions in the tests depend on this size.
constexpr int kPickSide = 64;

using Pixel = std::array<GLubyte, 3>;

class RenderObjectGLTest : public lyr_test::GLTest
{
protected:
    RenderObjectGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        // With culling on, a draw may skip a geometry for its size on screen, which would disturb
        // the colours and the log checked here. TearDown puts the previous value back.
        GlobalFlags::SetPixelCulling(false);
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kPickSide, kPickSide);
        // A failed assertion ends SetUp here and gtest then skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(m_target->IsComplete());
        ::glViewport(0, 0, kPickSide, kPickSide);
        ::glDisable(GL_DEPTH_TEST);
        ::glDisable(GL_LIGHTING);
        ::glDisable(GL_DITHER);
        ::glDisable(GL_BLEND);
        // With both matrices the identity, box coordinates are clip coordinates. The model-view
        // mode is selected last and stays current, and its identity is what the stack check
        // compares against later.
        Context()->oglMatrixMode(GL_PROJECTION);
        Context()->oglLoadIdentity();
        Context()->oglMatrixMode(GL_MODELVIEW);
        Context()->oglLoadIdentity();
        ::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        ::glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        // The switch is global, so it is cleared here even when a test stops half way with it on.
        GlobalFlags::SetSelectionMode(false);
        GlobalFlags::SetPixelCulling(m_pixelCulling);
        auto* f = lyr_test::lyr_CurrentFunctions();
        // The default framebuffer is bound again before the target is released, while the context
        // is still alive.
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    static OpenGLContextInterface* Context() { return OpenGLContextInterface::GetCurrentContext(); }

    static Pixel ReadPixel(int x, int y)
    {
        ::glFinish();
        // Starts at zero, so a read that GL rejects yields black and not stray memory.
        GLubyte rgba[4] = {};
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // The box's xy rectangle at its middle depth, in the current colour.
    static void FillXY(const MbCube& box)
    {
        // The current colour is left as the render object set it, which is how a pixel reveals the
        // picking colour in force at the geometry's draw.
        const double z = (box.pmin.z + box.pmax.z) * 0.5;
        ::glBegin(GL_QUADS);
        ::glVertex3d(box.pmin.x, box.pmin.y, z);
        ::glVertex3d(box.pmax.x, box.pmin.y, z);
        ::glVertex3d(box.pmax.x, box.pmax.y, z);
        ::glVertex3d(box.pmin.x, box.pmax.y, z);
        ::glEnd();
    }

    // Geometries covering the left and the right half of the view.
    void MakeHalves()
    {
        // The two boxes have no depth and meet at x = 0, so the quads share no pixel and both
        // objects can be drawn without a clear in between.
        m_left.SetBox(MbCube(MbCartPoint3D(-1.0, -1.0, 0.0), MbCartPoint3D(0.0, 1.0, 0.0)));
        m_right.SetBox(MbCube(MbCartPoint3D(0.0, -1.0, 0.0), MbCartPoint3D(1.0, 1.0, 0.0)));
        m_left.SetDrawHook(FillXY);
        m_right.SetDrawHook(FillXY);
    }

    // Read while the fixture is constructed, before SetUp switches culling off.
    const bool m_pixelCulling = GlobalFlags::IsPixelCulling();
    // Declared before the target and the geometries, so the context is destroyed after them. The
    // log likewise outlives the two geometries that hold its address.
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    DrawLog m_log;
    RecordingGeometry m_left{&m_log};
    RecordingGeometry m_right{&m_log};
};

TEST_F(RenderObjectGLTest, ObjectKeysReadBackAsTheirPickingColours)
{
    MakeHalves();
    // The low byte of the key becomes red: 0x030201 gives red 1, green 2, blue 3, and 0x0C0B0A
    // gives 10, 11, 12.
    RenderObject a(&m_left, NodeKey(0x030201));
    RenderObject b(&m_right, NodeKey(0x0C0B0A));
    GlobalFlags::SetSelectionMode(true);
    a.OGLDrawGivenMode(ModeShaded, false, nullptr, nullptr);
    b.OGLDrawGivenMode(ModeShaded, false, nullptr, nullptr);
    // Exact equality is possible because SetUp turns off lighting, blending and dithering, each of
    // which could alter the written bytes.
    EXPECT_EQ(ReadPixel(16, 32), (Pixel{1, 2, 3}));
    EXPECT_EQ(ReadPixel(48, 32), (Pixel{10, 11, 12}));
}

TEST_F(RenderObjectGLTest, BodyPickingColoursEachGeometryByItsOwnKey)
{
    MakeHalves();
    m_left.SetUniqueKey(NodeKey(0x030201));
    m_right.SetUniqueKey(NodeKey(0xFF0C0B0Aull)); // only the low three bytes become the colour
    // The object has a key of its own. If body picking used it, both halves would read 34, 34, 34.
    RenderObject object(&m_left, NodeKey(0x222222));
    object.AddGeometry(&m_right);
    GlobalFlags::SetSelectionMode(true);
    object.OGLDrawBodySelectionMode();
    EXPECT_EQ(ReadPixel(16, 32), (Pixel{1, 2, 3}));
    EXPECT_EQ(ReadPixel(48, 32), (Pixel{10, 11, 12}));
}

TEST_F(RenderObjectGLTest, PrimitivePickingDrawsOnlyTheMatchingGeometry)
{
    MakeHalves();
    // The key is wider than 32 bits while the pick argument is its low word: 0x70000000AB reduces
    // to 0xAB, which must match.
    m_right.SetUniqueKey(NodeKey(0x70000000ABull));
    RenderObject object(&m_left);
    object.AddGeometry(&m_right);
    GlobalFlags::SetSelectionMode(true);
    ::glColor3ub(200, 0, 0);
    // The result is the index of the matching geometry. Primitive picking leaves the current
    // colour to the caller, so the right half shows the red set above and the left half keeps the
    // clear colour.
    EXPECT_EQ(object.OGLDrawPrimitiveSelectionMode(0xAB), 1u);
    EXPECT_EQ(ReadPixel(16, 32), (Pixel{0, 0, 0}));
    EXPECT_EQ(ReadPixel(48, 32), (Pixel{200, 0, 0}));
}

TEST_F(RenderObjectGLTest, DrawsApplyTheFullOrTheOwnMatrixAndRestoreTheStack)
{
    Viewport viewport;
    viewport.SetSizeViewport(kPickSide, kPickSide, false);
    // The eye is off the z axis, so the view both rotates and moves. Multiplying it with the
    // object's translation in the wrong order would then give a different matrix.
    viewport.GetCamera()->Init(MbCartPoint3D(1.0, 2.0, 10.0), MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0));
    const MbMatrix3D cameraView = viewport.GetCamera()->GetModelViewMatrix();
    RenderObject object(&m_left);
    object.Translate(3.0, 0.0, 0.0);
    const MbMatrix3D own = object.GetMatrix();
    // Runs one draw against an empty log and returns the model-view matrix recorded while the
    // geometry was drawn. When nothing was recorded it returns a default matrix, since back() on
    // an empty log is undefined.
    const auto drawnWith = [&](const auto& draw) {
        m_log.clear();
        draw();
        EXPECT_TRUE(Context()->GetModelViewMatrix().IsSingle()) << "the stack is restored";
        EXPECT_EQ(m_log.size(), 1u);
        return m_log.empty() ? MbMatrix3D() : m_log.back().m_modelView;
    };

    EXPECT_TRUE(drawnWith([&] { object.OGLDrawGivenMode(ModeShaded, false, nullptr, nullptr); }).IsSame(own, 1e-12))
        << "no viewport: the full matrix stays the identity, the own matrix applies";
    // The own matrix stands on the left and acts first: the object is placed in the world, then
    // taken into the camera's frame.
    EXPECT_TRUE(drawnWith([&] {
                    object.OGLDrawGivenMode(ModeShaded, false, &viewport, nullptr);
                }).IsSame(own * cameraView, 1e-9));
    // The render state keeps the camera's matrix alone, without the object's placement.
    EXPECT_TRUE(object.GetRenderState()->GetModelViewMatrix().IsSame(cameraView, 1e-12));
    EXPECT_EQ(object.GetRenderState()->GetScale(), viewport.GetScale());

    // Body picking draws in the own placement and leaves the full matrix in use, reset.
    GlobalFlags::SetSelectionMode(true);
    EXPECT_TRUE(drawnWith([&] { object.OGLDrawBodySelectionMode(); }).IsSame(own, 1e-12));
    EXPECT_TRUE(object.IsUseFullMatrix());
    EXPECT_TRUE(object.GetFullMatrix().IsSingle());
    GlobalFlags::SetSelectionMode(false);

    // With the full matrix out of use the camera is left out even though a viewport is passed, and
    // the full matrix remains the identity.
    object.SetUseFullMatrix(false);
    EXPECT_TRUE(
        drawnWith([&] { object.OGLDrawGivenMode(ModeShaded, false, &viewport, nullptr); }).IsSame(own, 1e-12));
    EXPECT_TRUE(object.GetFullMatrix().IsSingle());
}

TEST_F(RenderObjectGLTest, PolygonModeOfTheRenderStateIsSet)
{
    RenderObject object(&m_left);
    object.SetPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    EXPECT_EQ(object.GetPolygonMode(), static_cast<unsigned>(GL_LINE));
    // The setter stores the mode in the object; the draw hands it to GL and leaves it set, so it
    // can be queried afterwards.
    object.OGLDrawGivenMode(ModeWireframe, false, nullptr, nullptr);
    // GL_POLYGON_MODE returns two values on this context, front first and then back, so the array
    // needs two elements.
    GLint modes[2] = {};
    ::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_LINE);
    ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(RenderObjectGLTest, SectionPlanesSkipGeometriesTheyRemoveAfterPlacement)
{
    // Keeps z >= 0.
    CuttingUtil cutting;
    // A zero result means that no plane was added, and the rest of the test would then have
    // nothing to cut with.
    ASSERT_NE(cutting.AddSectionPlane(MbPlacement3D(MbCartPoint3D(), MbVector3D(0.0, 0.0, 1.0))), 0u);
    cutting.PrepareClipMode(MbMatrix3D());
    // This box spans z -3 to -2, wholly on the removed side. The next spans -1 to 1 and crosses
    // the plane, so it must still be drawn.
    m_left.SetBox(MbCube(MbCartPoint3D(-1.0, -1.0, -3.0), MbCartPoint3D(1.0, 1.0, -2.0)));
    m_right.SetBox(MbCube(MbCartPoint3D(-1.0, -1.0, -1.0), MbCartPoint3D(1.0, 1.0, 1.0)));
    RenderObject object(&m_left);
    object.AddGeometry(&m_right);

    object.OGLDrawGivenMode(ModeShaded, false, nullptr, &cutting);
    ASSERT_EQ(m_log.size(), 1u) << "the box below the plane is removed, the cut one kept";
    EXPECT_EQ(m_log[0].m_geometry, &m_right);
    // The body index is the position in the object's list, so skipping geometry 0 does not
    // renumber geometry 1.
    EXPECT_EQ(m_log[0].m_bodyIndex, 1);
    EXPECT_EQ(m_log[0].m_cutting, &cutting);

    // Moved up by the object's placement, both boxes stay.
    m_log.clear();
    // The boxes now span z 2 to 3 and 4 to 6. The test against the plane has to use placed boxes,
    // since the unplaced first box would still be removed.
    object.Translate(0.0, 0.0, 5.0);
    object.OGLDrawGivenMode(ModeShaded, false, nullptr, &cutting);
    EXPECT_EQ(m_log.size(), 2u);

    // Without planes the render state carries no cutting utility.
    m_log.clear();
    // The same object was just drawn with planes, so the pointer from that draw must be replaced
    // by null and not kept.
    object.OGLDrawGivenMode(ModeShaded, false, nullptr, nullptr);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0].m_cutting, nullptr);
}

} // namespace
