// Hovering and clicking in a real view with the picking wired to the selection manager: the
// hovered box turns yellow and the other keeps its colour; a left click selects the hovered box.
// With ZV_SCREENSHOT_DIR set the frames are written there as PNG files.

#include "../viewscene/gl_fixture.h"
#include "selection_fixture.h"

#include "vieweditor/gr_selectmanager.h"
#include "viewscene/gr_qtopenglwidget.h"

#include <QDir>
#include <QGraphicsView>
#include <QImage>

#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "corelib/visual/lyr_pickselectioneventlistener.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"

#include <array>
#include <cmath>
#include <list>
#include <vector>

using namespace selection_test;

namespace {

// Makes a cube from -1 to 1 on each axis. Corners are not shared between faces: each face has four
// vertices of its own, 24 in all, so that it can have its own flat normal.
LYR::MeshGeometry* MakeBlueBox()
{
    auto* box = new LYR::MeshGeometry;
    auto* material = new LYR::Material(LYR::Color(60, 90, 200, 255));
    std::vector<float> vertices;
    std::vector<float> normals;
    const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& f : n) {
        // u is an axis lying in the face: x for the faces along y and z, y for those along x. v is
        // the cross product of the normal and u. For the normal (0, 0, 1) this gives u = (1, 0, 0)
        // and v = (0, 1, 0).
        const float u[3] = {f[1] + f[2] != 0.0f ? 1.0f : 0.0f, f[0] != 0.0f ? 1.0f : 0.0f, 0.0f};
        const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        // The corners run counter-clockwise seen from outside, since u cross v is the normal
        // again. For the face z = 1 they are (-1, -1), (1, -1), (1, 1) and (-1, 1).
        for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            for (int k = 0; k < 3; ++k) {
                vertices.push_back(f[k] + c[0] * u[k] + c[1] * v[k]);
                normals.push_back(f[k]);
            }
        }
    }
    box->AddVertices(vertices);
    box->AddNormals(normals);
    for (unsigned face = 0; face < 6; ++face) {
        // First vertex of the face: face 2 starts at 8 and gets the triangles 8, 9, 10 and 8, 10,
        // 11, which share a diagonal.
        const unsigned b = 4 * face;
        (void)box->AddTriangles(LYR::Triangles, material, std::list<unsigned>{b, b + 1, b + 2, b, b + 2, b + 3}, 0,
                                0.0);
    }
    box->CloseMesh();
    return box;
}

bool Yellowish(QRgb c)
{
    // Lit or in shade: red and green well above blue.
    return qRed(c) > qBlue(c) + 25 && qGreen(c) > qBlue(c) + 25;
}

// Whether the box drawn through that column shows yellow anywhere (its lit top face).
bool YellowInColumn(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (Yellowish(image.pixel(x, y)))
            return true;
    return false;
}

// The library's application goes before the process's statics do.
class LyrixEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { core_gltest::LyrixApplication().reset(); }
};
// The initializer runs before main, which is what registers the environment; the variable itself
// is not read. GoogleTest owns the object and deletes it.
const auto* const kLyrixEnvironment = ::testing::AddGlobalTestEnvironment(new LyrixEnvironment);

// Uses a real view and engine instead of SelectionFixture, but the same FakeEditor and keys, so
// object n is again Key(n).
class SelectionGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable and an empty one both compare equal to QByteArray(), so either stops
        // the test here with a readable message.
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_view = std::make_unique<QGraphicsView>();
        m_viewport = new LYR::QtLyrix::QtOpenGLWidget();
        m_view->setViewport(m_viewport);
        m_scene = new GrGraphicsScene({}, nullptr, false);
        m_view->setScene(m_scene);
        m_view->resize(400, 300);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        // The engine starts only once the view is shown. The viewport, the camera and the picking
        // object are used after this point.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_scene->isEngineInitialized(); }));
        // ResizeGL needs the view's OpenGL context to be current.
        m_viewport->MakeCurrent();
        m_scene->GetGraphicsScene()->ResizeGL(LYR::Size(m_viewport->width(), m_viewport->height()));
        LYR::Viewport* viewport = m_scene->GetViewPort();
        // Looks from the front, above and to the right, so three faces of a box are visible, the
        // top among them. The boxes lie apart along x and appear side by side.
        viewport->GetCamera()->Init(MbCartPoint3D(4, 6, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        viewport->SetOrthographicProjection(true);

        for (unsigned n : {1u, 2u}) {
            auto* rep = new LYR::GeometryRep;
            rep->AddGeometry(MakeBlueBox());
            auto* segment = new LYR::SceneSegment(rep, Key(n), nullptr);
            MbMatrix3D placement;
            // Moves the boxes along x: with a width of 2 they span -2.6 to -0.6 and 0.6 to 2.6.
            // The gap lets BoxesOnRow see two separate runs, with object 1 on the left.
            placement.SetEl(3, 0, n == 1 ? -1.6 : 1.6);
            segment->CreateRelativeMatrix(placement);
            m_scene->GetSceneContent()->GetRootSegment()->AddSegment(segment);
            m_editor.m_objects[n] = std::make_unique<TestObject>(n, Key(n));
        }
        m_editor.m_scene = m_scene;
        m_manager.setEditorDocument(&m_editor);

        // What the editor and the scene bridge wire in the application.
        LYR::ObjectPickSelection* picking = m_scene->graphicsSceneEngine()->GetObjectPickSelection();
        // Events are handed directly to the picking's listener, so the test does not depend on the
        // window system delivering mouse input.
        m_listener = picking->lyr_d().m_listener.get();
        // A direct connection runs the slot inside the emit, so the manager's state can be checked
        // as soon as Hover or Press returns.
        LYR::Object::Connect(
            picking, &LYR::ObjectPickSelection::ObjectHoverMove, picking,
            [this](std::shared_ptr<LYR::PickSelectionEvent> pick) { m_manager.slotObjectHoverMove(pick); },
            LYR::DirectConnection);
        LYR::Object::Connect(
            picking, &LYR::ObjectPickSelection::ObjectPressed, picking,
            [this](std::shared_ptr<LYR::PickSelectionEvent> pick) { m_manager.slotObjectPressed(pick); },
            LYR::DirectConnection);
        QObject::connect(&m_manager, &SelectManager::signalRedraw, m_scene, &GrGraphicsScene::UpdateWindow);
    }
    void TearDown() override
    {
        // The scene is prepared while its view still exists. The view goes next, together with the
        // viewport widget it owns, and the scene last, because a QGraphicsView does not own its
        // scene.
        m_scene->prepareDelete();
        m_view.reset();
        delete m_scene;
    }

    // The middles of the runs of drawn pixels along a row, left to right; the background is a
    // vertical gradient, so its colour is the row's first pixel.
    static std::vector<std::array<int, 2>> BoxesOnRow(const QImage& image, int y)
    {
        std::vector<std::array<int, 2>> middles;
        int start = -1;
        // Goes one step past the last pixel, where nothing counts as drawn, so that a run reaching
        // the right edge is closed as well.
        for (int x = 0; x <= image.width(); ++x) {
            const bool drawn = x < image.width() && image.pixel(x, y) != image.pixel(0, y);
            if (drawn && start < 0)
                start = x;
            if (!drawn && start >= 0) {
                // Runs of 10 pixels or fewer are dropped as noise. A run from 80 up to 140 is 60
                // wide and gives the middle (80 + 140) / 2 = 110.
                if (x - start > 10)
                    middles.push_back({(start + x) / 2, y});
                start = -1;
            }
        }
        return middles;
    }

    // Takes a position in pixels of the frame, as BoxesOnRow returns it. The context is made
    // current first because the pick happens inside this call.
    void Hover(const std::array<int, 2>& p)
    {
        m_viewport->MakeCurrent();
        LYR::HoverEvent event(LYR::ProcessEvent::HoverMove, LYR::IntPoint(p[0], p[1]), LYR::IntPoint(0, 0));
        m_listener->OnEventFilter(nullptr, &event);
    }

    // The events carry no position, so a press acts on what the last Hover left under the cursor.
    // The release follows to complete the click, with the same flags.
    void Press(unsigned flags)
    {
        LYR::MouseEvent press(LYR::ProcessEvent::LeftButtonPress);
        press.SetFlags(flags);
        m_listener->OnEventFilter(nullptr, &press);
        LYR::MouseEvent release(LYR::ProcessEvent::LeftButtonRelease);
        release.SetFlags(flags);
        m_listener->OnEventFilter(nullptr, &release);
    }

    // The view's own frame as drawn on the screen.
    QImage Frame(const char* name)
    {
        // Draws now, so that the pixels read below belong to the current state and not to an
        // earlier frame.
        m_scene->UpdateWindow(true);
        m_viewport->MakeCurrent();
        LYR::OpenGLFunctionListInterface* func = LYR::OpenGLContextInterface::GetCurrentContext()->GetFunctionList();
        // A QOpenGLWidget draws into a framebuffer object of its own and not into framebuffer 0,
        // so that one has to be bound for reading.
        func->glBindFramebuffer(GL_FRAMEBUFFER, m_viewport->defaultFramebufferObject());
        const int w = m_viewport->width();
        const int h = m_viewport->height();
        QImage image(w, h, QImage::Format_RGBA8888);
        // At four bytes a pixel the rows need no padding, so the tightly packed output of OpenGL
        // matches the lines of the image.
        func->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        // OpenGL returns the bottom row first, hence the flip. RGB32 has no alpha, so comparisons
        // between pixels depend on colour alone.
        image = image.mirrored().convertToFormat(QImage::Format_RGB32);
        const QByteArray dir = qgetenv("ZV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
        return image;
    }

    std::unique_ptr<QGraphicsView> m_view;
    // Owned by m_view once it is set as its viewport; it must not be used after the view is reset.
    LYR::QtLyrix::QtOpenGLWidget* m_viewport = nullptr;
    GrGraphicsScene* m_scene = nullptr;
    FakeEditor m_editor;
    SelectManager m_manager;
    LYR::Object* m_listener = nullptr;
};

TEST_F(SelectionGLTest, HoverHighlightsTheBoxAndAClickSelectsIt)
{
    // A paint sizes the library's viewport to the view: positions after it.
    // The meshes load on the engine's thread: frames until both boxes show.
    QImage plain;
    std::vector<std::array<int, 2>> boxes;
    // Each try draws a new frame and searches its middle row. The positions come from the frame
    // that showed both boxes, so they fit the size actually drawn.
    ASSERT_TRUE(core_gltest::WaitFor([&] {
        plain = Frame("selection_plain.png");
        boxes = BoxesOnRow(plain, plain.height() / 2);
        return boxes.size() == 2;
    }));
    ASSERT_EQ(boxes.size(), 2u);
    const auto left = boxes[0];
    const auto right = boxes[1];
    // The starting point for the checks below: without a hover the column has no yellow, so yellow
    // seen later comes from the highlight.
    EXPECT_FALSE(YellowInColumn(plain, left[0]));

    Hover(left);
    // The key is known at once; only the drawing has to be waited for.
    EXPECT_EQ(m_manager.keyUnderCursor().essenceKey(), Key(1));
    // A change reaches the drawing a frame or two later: frames until it shows.
    QImage hovered;
    EXPECT_TRUE(core_gltest::WaitFor([&] {
        hovered = Frame("selection_hover.png");
        return YellowInColumn(hovered, left[0]);
    }, 3000));
    // Uses the last frame of the wait, in which the left box is already yellow, so a highlight on
    // both boxes would be caught.
    EXPECT_FALSE(YellowInColumn(hovered, right[0]));

    // A left press without modifiers, which replaces the selection by the hovered object.
    Press(0x10);
    // A mesh without kernel information gives a whole-object key with its pick indices.
    const std::set<SelectKey> selection = m_manager.selectionList();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection.begin()->essenceKey(), Key(1));
    EXPECT_TRUE(selection.begin()->isSegment());
    EXPECT_TRUE(m_scene->GetSceneContent()->IsSelected(Key(1)));
    QImage selected;
    EXPECT_TRUE(core_gltest::WaitFor([&] {
        selected = Frame("selection_click.png");
        // The selection colour is not spelled out: it is enough that the highlight is gone and
        // that the middle of the box no longer has its plain colour.
        return !YellowInColumn(selected, left[0]) && selected.pixel(left[0], left[1]) != plain.pixel(left[0], left[1]);
    }, 3000)) << "drawn as selected";

    Hover(right);
    EXPECT_EQ(m_manager.keyUnderCursor().essenceKey(), Key(2));
    QImage moved;
    EXPECT_TRUE(core_gltest::WaitFor([&] {
        moved = Frame("selection_hover_other.png");
        return YellowInColumn(moved, right[0]);
    }, 3000));
    // The left box stays selected but must not look highlighted any more now that the cursor has
    // moved on.
    EXPECT_FALSE(YellowInColumn(moved, left[0]));
}

} // namespace
