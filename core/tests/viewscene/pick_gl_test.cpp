// Colour-id picking in a real view: hovering each box reports its own key and geometry, the
// background the null pick; the GL state after a pick is the state before it; an object whose
// key lies beyond 2^24 keys is still picked with its real key; a pick draws only a small window
// around the pointer, at any view size, and finds edges where the whole frame has them.

#include "gl_fixture.h"

#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include <QGraphicsView>

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "corelib/visual/lyr_pickselectionevent.h"
#include "corelib/visual/lyr_pickselectioneventlistener.h"
#include "corelib/visual/lyr_renderselection.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"

#include <array>
#include <cmath>
#include <list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using namespace LYR;

// A 2 x 2 x 2 box mesh centred at the origin.
MeshGeometry* MakeBox()
{
    // Returns a new mesh that the caller takes over. Each of the six faces has four vertices of
    // its own, 24 in all, because a corner shared by three faces would need three different
    // normals.
    auto* box = new MeshGeometry;
    auto* material = new Material(Color(200, 120, 40, 255));
    std::vector<float> vertices;
    std::vector<float> normals;
    const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& f : n) {
        // Picks an axis within the face: y for the faces whose normal lies along x, and x for the
        // others. The line below takes the cross product of normal and axis as the second one. For
        // the normal (0, 0, 1) this gives (1, 0, 0) and (0, 1, 0).
        const float u[3] = {f[1] + f[2] != 0.0f ? 1.0f : 0.0f, f[0] != 0.0f ? 1.0f : 0.0f, 0.0f};
        const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            for (int k = 0; k < 3; ++k) {
                // The face centre lies one unit along the normal and the corners one unit along
                // each axis: for the normal (0, 0, 1) the corner (-1, -1) becomes (-1, -1, 1). The
                // corners run counter-clockwise seen from outside.
                vertices.push_back(f[k] + c[0] * u[k] + c[1] * v[k]);
                normals.push_back(f[k]);
            }
        }
    }
    box->AddVertices(vertices);
    box->AddNormals(normals);
    for (unsigned face = 0; face < 6; ++face) {
        // First vertex of the face. Face 1 starts at 4 and is cut into the triangles 4, 5, 6 and
        // 4, 6, 7, which keep the winding of the corners.
        const unsigned b = 4 * face;
        (void)box->AddTriangles(Triangles, material, std::list<unsigned>{b, b + 1, b + 2, b, b + 2, b + 3}, 0, 0.0);
    }
    box->CloseMesh();
    return box;
}

// A snapshot of what a pick changes on its way or could leave changed: OpenGL state, the library's
// own flags and the part of the projection that a narrowed view would alter. Two snapshots are
// compared around a pick.
struct GlState {
    GLint framebuffer = 0;
    GLfloat offsetFactor = 0.0f;
    GLfloat offsetUnits = 0.0f;
    GLboolean offsetFill = GL_FALSE;
    bool selectionMode = false;
    bool levelOfDetail = false;
    std::array<GLint, 4> viewport{};
    GLboolean scissor = GL_FALSE;
    std::array<double, 8> projection{};
    bool operator==(const GlState& o) const
    {
        // Floating-point values are compared exactly, because a pick has to put back the same
        // numbers and not close ones.
        return framebuffer == o.framebuffer && offsetFactor == o.offsetFactor && offsetUnits == o.offsetUnits &&
               offsetFill == o.offsetFill && selectionMode == o.selectionMode && levelOfDetail == o.levelOfDetail &&
               viewport == o.viewport && scissor == o.scissor && projection == o.projection;
    }
};

// The test framework finds this function by its name and prints both snapshots with it when a
// comparison fails. Of the projection it shows the elements (0, 0), (3, 0), (1, 1) and (3, 1), the
// scale and shift in x and y; the other four are compared but not printed.
void PrintTo(const GlState& s, std::ostream* os)
{
    *os << "fbo " << s.framebuffer << " offset " << s.offsetFactor << "/" << s.offsetUnits << " fill "
        << int(s.offsetFill) << " selection " << s.selectionMode << " lod " << s.levelOfDetail << " viewport "
        << s.viewport[0] << "," << s.viewport[1] << " " << s.viewport[2] << "x" << s.viewport[3] << " scissor "
        << int(s.scissor) << " projection x " << s.projection[0] << "," << s.projection[6] << " y " << s.projection[3] << ","
        << s.projection[7];
}

class PickGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but the tear-down still runs. That is why the
        // tear-down checks the scene pointer before using it.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_view = std::make_unique<QGraphicsView>();
        m_viewport = new QtLyrix::QtOpenGLWidget();
        m_view->setViewport(m_viewport);
        m_scene = new GrGraphicsScene({}, nullptr, false);
        m_view->setScene(m_scene);
        m_view->resize(320, 240);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // The engine comes into being with a frame, so its pick selection cannot be asked for
        // before this wait is over.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_scene->isEngineInitialized(); }));
        m_picking = m_scene->graphicsSceneEngine()->GetObjectPickSelection();
        ASSERT_NE(m_picking, nullptr);
        // The direct connection runs the function inside the emitting call. The hover helper
        // relies on this when it looks for a new entry as soon as the listener returns.
        const bool connected = Object::Connect(m_picking, &ObjectPickSelection::ObjectHoverMove, m_picking,
                        [this](std::shared_ptr<PickSelectionEvent> pick) { m_hovers.push_back(pick); },
                        DirectConnection);
        ASSERT_TRUE(connected);
        Viewport* viewport = m_scene->GetViewPort();
        // Looks down the z axis from 10 with y up, so world x runs to the right of the picture and
        // the faces at z = 1 are in front. Without perspective, equal world distances give equal
        // pixel distances.
        viewport->GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        viewport->SetOrthographicProjection(true);
        // The application's view resizes the library scene; here the test does.
        Resize(320, 240);
    }

    // Resizes the library's scene and not the widget, which keeps its own size. The context is
    // made current first because the resize works on OpenGL state.
    void Resize(int width, int height)
    {
        m_viewport->MakeCurrent();
        m_scene->GetGraphicsScene()->ResizeGL(Size(width, height));
    }
    void TearDown() override
    {
        // The scene is prepared while the widget and its context still exist, then the view goes,
        // and the scene is deleted last. The view does not own the scene, so this is its one
        // deletion.
        if (m_scene)
            m_scene->prepareDelete();
        m_view.reset();
        delete m_scene;
    }

    // Puts a box under the root, shifted by x, so that it covers x - 1 to x + 1. The key given
    // here is what a pick on the box has to report. The returned segment belongs to the tree.
    SceneSegment* AddBox(double x, NodeKey key)
    {
        auto* rep = new GeometryRep;
        rep->AddGeometry(MakeBox());
        auto* segment = new SceneSegment(rep, key, nullptr);
        MbMatrix3D placement;
        // The shift along x goes into the fourth row of the matrix.
        placement.SetEl(3, 0, x);
        segment->CreateRelativeMatrix(placement);
        m_scene->GetSceneContent()->GetRootSegment()->AddSegment(segment);
        return segment;
    }

    // Pixels of the view (origin top left) of a world point on the boxes' front faces.
    std::array<int, 2> PixelOf(double x, double y)
    {
        MbCartPoint3D screen;
        m_scene->GetViewPort()->WorldPointToScreenPoint(MbCartPoint3D(x, y, 1.0), screen);
        int width = 0;
        int height = 0;
        m_scene->GetViewPort()->GetViewportSize(width, height);
        // The viewport counts y from the bottom and the pointer from the top, hence the flip: with
        // a height of 240, a screen y of 180 becomes 60.
        return {static_cast<int>(std::lround(screen.x)), height - static_cast<int>(std::lround(screen.y))};
    }

    // Hands a hover event straight to the pick listener, so neither the real pointer nor the event
    // loop has a part in it. Returns the pick that this call produced, or null if none was
    // announced; the background gives an event with a null key and not a null pointer.
    std::shared_ptr<PickSelectionEvent> HoverAt(int x, int y)
    {
        m_viewport->MakeCurrent();
        const std::size_t before = m_hovers.size();
        HoverEvent event(ProcessEvent::HoverMove, IntPoint(x, y), IntPoint(0, 0));
        m_picking->lyr_d().m_listener->OnEventFilter(nullptr, &event);
        return m_hovers.size() > before ? m_hovers.back() : nullptr;
    }

    // Reads from the current context, so the caller must have made it current. The hover helper
    // does that itself, and the tests call for it before their first snapshot.
    GlState State()
    {
        GlState s;
        OpenGLFunctionListInterface* func = OpenGLContextInterface::GetCurrentContext()->GetFunctionList();
        func->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        func->glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.offsetFactor);
        func->glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.offsetUnits);
        s.offsetFill = func->glIsEnabled(GL_POLYGON_OFFSET_FILL);
        s.selectionMode = GlobalFlags::IsSelectionMode();
        s.levelOfDetail = m_scene->GetSceneContent()->GetContainer()->IsLevelOfDetailEnabled();
        func->glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        s.scissor = func->glIsEnabled(GL_SCISSOR_TEST);
        const MbMatrix3D projection = m_scene->GetViewPort()->GetProjectionMatrix();
        // What maps to the view's x and y (a frame may refit the depth range to the scene).
        for (std::size_t row = 0; row < 4; ++row)
            for (std::size_t column = 0; column < 2; ++column)
                s.projection[row * 2 + column] = projection.El(row, column);
        return s;
    }

    std::unique_ptr<QGraphicsView> m_view;
    QtLyrix::QtOpenGLWidget* m_viewport = nullptr;
    GrGraphicsScene* m_scene = nullptr;
    ObjectPickSelection* m_picking = nullptr;
    // Filled by the connected function with each announced pick, including the null picks of the
    // background.
    std::vector<std::shared_ptr<PickSelectionEvent>> m_hovers;
};

TEST_F(PickGLTest, HoveringEachBoxGivesItsKeyAndTheBackgroundTheNullPick)
{
    const NodeKey left = NodeKey::GenerationKey();
    const NodeKey right = NodeKey::GenerationKey();
    // The boxes cover x from -2.5 to -0.5 and from 0.5 to 2.5, so the point at 0 falls into the
    // gap between them, and the point (-1.2, 0.5) hits the left box away from its centre.
    AddBox(-1.5, left);
    AddBox(1.5, right);
    struct Case {
        double x;
        double y;
        NodeKey expected;
    };
    for (const Case& c : {Case{-1.5, 0.2, left}, Case{1.5, -0.3, right}, Case{0.0, 0.0, NodeKey()},
                          Case{-1.2, 0.5, left}}) {
        const auto pixel = PixelOf(c.x, c.y);
        const std::shared_ptr<PickSelectionEvent> pick = HoverAt(pixel[0], pixel[1]);
        ASSERT_NE(pick, nullptr) << c.x;
        EXPECT_EQ(pick->GetEssenceKey(), c.expected) << c.x;
        EXPECT_EQ(pick->GetCursorPos(), IntPoint(pixel[0], pixel[1]));
        if (c.expected.IsNull()) {
            // A null pick is marked in several fields at once: the largest 32-bit index for the
            // geometry and 0 for the primitive. Real hits therefore have to give a primitive other
            // than 0.
            EXPECT_EQ(pick->GetGeometryIdx(), 0xFFFFFFFFu);
            EXPECT_EQ(pick->GetPrimitiveId(), 0u);
            EXPECT_TRUE(pick->GetMathPath().empty());
            EXPECT_EQ(pick->GetMathPrimitive(), PickSelectionEvent::kNoMathPrimitive);
        } else {
            EXPECT_EQ(pick->GetGeometryIdx(), 0u) << c.x;
            EXPECT_FALSE(pick->GetGeometryKey().IsNull());
            EXPECT_NE(pick->GetPrimitiveId(), 0u);
            // A mesh without kernel information: no kernel type.
            EXPECT_EQ(pick->GetTypeObject(), PickSelectionEvent::None);
        }
    }
}

TEST_F(PickGLTest, APickLeavesTheGlStateAsItFoundIt)
{
    AddBox(0.0, NodeKey::GenerationKey());
    m_viewport->MakeCurrent();
    OpenGLFunctionListInterface* func = OpenGLContextInterface::GetCurrentContext()->GetFunctionList();
    // Values that differ from the OpenGL defaults of 0, so a pick that resets the offset in place
    // of restoring it is noticed.
    func->glPolygonOffset(1.5f, 2.5f);
    func->glDisable(GL_POLYGON_OFFSET_FILL);
    const GlState before = State();
    const auto pixel = PixelOf(0.0, 0.0);
    ASSERT_NE(HoverAt(pixel[0], pixel[1]), nullptr);
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(m_hovers.back()->GetEssenceKey().IsNull());

    // The second round starts with the offset switched on. A pick that always left it off, or
    // always on, would pass one of the two rounds and fail the other.
    func->glEnable(GL_POLYGON_OFFSET_FILL);
    const GlState enabled = State();
    ASSERT_NE(HoverAt(pixel[0] + 1, pixel[1]), nullptr);
    EXPECT_EQ(State(), enabled);
}

// Draws as the real target does, then fails, as an assertion in the scene's frame would.
class ThrowingSelection : public RenderSelection
{
public:
    using RenderSelection::RenderSelection;
    void Begin() override
    {
        // The real work comes first so that the pass has already changed state when the exception
        // leaves. Throwing earlier would leave little to restore and prove little.
        RenderSelection::Begin();
        throw std::runtime_error("frame failed");
    }
};

TEST_F(PickGLTest, AFailingPassLeavesPickModeToo)
{
    AddBox(0.0, NodeKey::GenerationKey());
    m_viewport->MakeCurrent();
    const GlState before = State();
    // A reference to the selection's own pointer, so assigning to it swaps the target in use. The
    // copy below keeps the real target alive until it is put back.
    std::shared_ptr<RenderSelection>& target = m_picking->lyr_d().m_selection;
    const std::shared_ptr<RenderSelection> real = target;
    target = std::make_shared<ThrowingSelection>(m_picking->GetGraphicsScene());
    const auto pixel = PixelOf(0.0, 0.0);
    // The exception has to travel through the listener to the caller, and the state must be back
    // by the time it arrives.
    EXPECT_THROW(HoverAt(pixel[0], pixel[1]), std::runtime_error);
    EXPECT_EQ(State(), before);
    target = real;
    // The listener is not left locked: the next hover picks.
    const std::shared_ptr<PickSelectionEvent> pick = HoverAt(pixel[0] + 1, pixel[1]);
    ASSERT_NE(pick, nullptr);
    EXPECT_FALSE(pick->GetEssenceKey().IsNull());
}

TEST_F(PickGLTest, AnObjectBeyondTwoToThe24KeysIsPickedWithItsRealKey)
{
    // The identifier drawn is the key's low 24 bits; the key itself is far above them.
    const NodeKey late((7ull << 24) | 0x123456ull);
    AddBox(0.0, late);
    const auto pixel = PixelOf(0.0, 0.0);
    const std::shared_ptr<PickSelectionEvent> pick = HoverAt(pixel[0], pixel[1]);
    ASSERT_NE(pick, nullptr);
    // The whole key is 7 * 16777216 + 1193046 = 118633558. A pick that returned just the
    // identifier read from the picture would give 1193046.
    EXPECT_EQ(pick->GetEssenceKey(), late);
}

TEST_F(PickGLTest, APickDrawsOnlyThePixelsAroundThePointerAtAnyViewSize)
{
    AddBox(0.0, NodeKey::GenerationKey());
    const RenderSelection* target = m_picking->lyr_d().m_selection.get();
    ASSERT_NE(target, nullptr);
    for (const auto& size : {std::array<int, 2>{320, 240}, std::array<int, 2>{400, 300}}) {
        Resize(size[0], size[1]);
        // The result is not used: this hover makes the target draw at the new view size, so that
        // its framebuffer can be measured next.
        HoverAt(5, 5);
        ASSERT_NE(target->GetFramebuffer(), nullptr);
        // At most 16 * 16 = 256 pixels, against 76800 for a view of 320 by 240. The limit is the
        // same for the larger size, so the target does not grow with the view.
        EXPECT_LE(target->GetFramebuffer()->GetWidth(), 16) << size[0];
        EXPECT_LE(target->GetFramebuffer()->GetHeight(), 16) << size[0];
        // The box's right edge: a pixel inside it finds the box, one a block beyond finds nothing.
        const auto edge = PixelOf(1.0, 0.0);
        // The edge is worked out again for each size, since the same world point falls on another
        // pixel. Two pixels inside and four beyond leave room for rounding, yet are close enough
        // to show a shifted pick window.
        const auto inside = HoverAt(edge[0] - 2, edge[1]);
        ASSERT_NE(inside, nullptr);
        EXPECT_FALSE(inside->GetEssenceKey().IsNull()) << size[0];
        EXPECT_NE(inside->GetPrimitiveId(), 0u);
        const auto beyond = HoverAt(edge[0] + 4, edge[1]);
        ASSERT_NE(beyond, nullptr);
        EXPECT_TRUE(beyond->GetEssenceKey().IsNull()) << size[0];
    }
}

} // namespace
