// The widget overlay of a graphic view on a compatibility context: drawn over a scene that is
// nearer than the widgets, with back faces culled, and leaving the depth state as it was; nothing
// at all without widgets.

#include "../graphics/recording_geometry.h"
#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_widget.h"
#include "opengl/lyr_opengl.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_graphicview.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LYR;
using LYR::test::DrawLog;
using LYR::test::RecordingGeometry;

constexpr int kEgSide = 32;

using EgPixel = std::array<GLubyte, 3>;

// A flat quad over the box's xy rectangle at its middle depth, unlit, counter-clockwise (front
// facing) or clockwise (back facing).
void lyr_EgQuad(const MbCube& box, const EgPixel& colour, bool front)
{
    ::glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    ::glDisable(GL_LIGHTING);
    ::glDisable(GL_TEXTURE_2D);
    ::glColor3ub(colour[0], colour[1], colour[2]);
    const double z = (box.pmin.z + box.pmax.z) * 0.5;
    const double xs[4] = {box.pmin.x, box.pmax.x, box.pmax.x, box.pmin.x};
    const double ys[4] = {box.pmin.y, box.pmin.y, box.pmax.y, box.pmax.y};
    ::glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const int k = front ? i : 3 - i;
        ::glVertex3d(xs[k], ys[k], z);
    }
    ::glEnd();
    ::glPopAttrib();
}

// Two view objects: a green front-facing box in the middle and a blue back-facing one on the left.
class EgWidget : public Widget
{
public:
    EgWidget(std::vector<std::string>* log, std::string name) : Widget(nullptr), m_log(log), m_name(std::move(name))
    {
        m_box.SetBox(MbCube(MbCartPoint3D(-0.5, -0.5, 0.5), MbCartPoint3D(0.5, 0.5, 0.5)));
        m_box.SetDrawHook([](const MbCube& box) { lyr_EgQuad(box, {0, 255, 0}, true); });
        m_back.SetBox(MbCube(MbCartPoint3D(-1.0, -1.0, 0.5), MbCartPoint3D(-0.6, 1.0, 0.5)));
        m_back.SetDrawHook([](const MbCube& box) { lyr_EgQuad(box, {0, 0, 255}, false); });
    }
    void UpdateWidgetRep() override { m_log->push_back(m_name); }

protected:
    void CreateViewObject3D() override
    {
        AddViewObject3D(RenderObject(&m_box));
        AddViewObject3D(RenderObject(&m_back));
    }
    void ResetViewObjectState() override {}

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    RecordingGeometry m_box;
    RecordingGeometry m_back;
};

// The depth state the overlay must give back.
struct EgDepthState {
    bool m_test = false;
    GLint m_func = 0;
    bool m_mask = false;
    float m_clear = 0.0f;

    static EgDepthState Read()
    {
        EgDepthState s;
        s.m_test = ::glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        ::glGetIntegerv(GL_DEPTH_FUNC, &s.m_func);
        GLboolean mask = GL_FALSE;
        ::glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        s.m_mask = mask == GL_TRUE;
        ::glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.m_clear);
        return s;
    }
    bool operator==(const EgDepthState& o) const
    {
        return m_test == o.m_test && m_func == o.m_func && m_mask == o.m_mask && m_clear == o.m_clear;
    }
};

void PrintTo(const EgDepthState& s, std::ostream* os)
{
    *os << "{test " << s.m_test << ", func " << s.m_func << ", mask " << s.m_mask << ", clear " << s.m_clear << "}";
}

class EventHandlerGLTest : public lyr_test::GLTest
{
protected:
    EventHandlerGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        GlobalFlags::SetPixelCulling(false);
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kEgSide, kEgSide, GL_DEPTH_COMPONENT24);
        ASSERT_TRUE(m_target->IsComplete());
        ::glViewport(0, 0, kEgSide, kEgSide);
        OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
        context->oglMatrixMode(GL_PROJECTION);
        context->oglLoadIdentity();
        context->oglMatrixMode(GL_MODELVIEW);
        context->oglLoadIdentity();
        ::glDisable(GL_DITHER);
        ::glDisable(GL_BLEND);
        ::glDisable(GL_CULL_FACE);
        while (::glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        GlobalFlags::SetPixelCulling(m_pixelCulling);
        m_view.reset(); // its widgets' objects go before the context
        lyr_test::lyr_CurrentFunctions()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    // A red scene over the whole view at depth 0.05, then the depth state a scene may leave:
    // test on with GL_LEQUAL, writes off.
    static void DrawScene()
    {
        ::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        ::glClearDepth(1.0);
        ::glDepthMask(GL_TRUE);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ::glEnable(GL_DEPTH_TEST);
        ::glDepthFunc(GL_LESS);
        lyr_EgQuad(MbCube(MbCartPoint3D(-1.0, -1.0, -0.9), MbCartPoint3D(1.0, 1.0, -0.9)), {255, 0, 0}, true);
        ::glDepthMask(GL_FALSE);
        ::glDepthFunc(GL_LEQUAL);
    }

    static EgPixel ReadPixel(int x, int y)
    {
        ::glFinish();
        GLubyte rgba[4] = {};
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    static float ReadDepth(int x, int y)
    {
        float depth = -1.0f;
        ::glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    const bool m_pixelCulling = GlobalFlags::IsPixelCulling();
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    std::unique_ptr<GraphicView> m_view = std::make_unique<GraphicView>();
    std::vector<std::string> m_updates;
};

constexpr EgPixel kEgRed{255, 0, 0};
constexpr EgPixel kEgGreen{0, 255, 0};

TEST_F(EventHandlerGLTest, ViewObjectsWithoutWidgetsAreNotDrawn)
{
    DrawLog log;
    RecordingGeometry geometry(&log);
    geometry.SetDrawHook([](const MbCube& box) { lyr_EgQuad(box, {0, 255, 0}, true); });
    m_view->GetEventHandler()->AddViewObject3D(RenderObject(&geometry), NodeKey(7));
    DrawScene();
    const EgDepthState before = EgDepthState::Read();

    m_view->OGLDraw();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ReadPixel(16, 16), kEgRed);
    EXPECT_NEAR(ReadDepth(16, 16), 0.05f, 1e-3f); // the scene's depth was not cleared
    EXPECT_EQ(EgDepthState::Read(), before);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EventHandlerGLTest, WidgetsAreDrawnOverTheSceneWithBackFacesCulled)
{
    // Two widgets, added out of key order, are updated in key order before the draw.
    auto* late = new EgWidget(&m_updates, "late");
    auto* early = new EgWidget(&m_updates, "early");
    ASSERT_LT(late->GetUniqueKey(), early->GetUniqueKey());
    m_view->AddWidget(early);
    m_view->AddWidget(late);
    ::glCullFace(GL_FRONT);
    DrawScene();
    const EgDepthState before = EgDepthState::Read();

    m_view->OGLDraw();
    EXPECT_EQ(m_updates, (std::vector<std::string>{"late", "early"}));
    EXPECT_EQ(ReadPixel(16, 16), kEgGreen);  // behind the scene, yet in front of it
    EXPECT_EQ(ReadPixel(2, 16), kEgRed);     // the back-facing box is culled
    EXPECT_EQ(ReadPixel(30, 30), kEgRed);    // the scene is kept where no widget is
    EXPECT_EQ(EgDepthState::Read(), before); // depth test, function, writes and clear value
    EXPECT_FALSE(::glIsEnabled(GL_CULL_FACE));
    GLint cullMode = 0;
    ::glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    EXPECT_EQ(cullMode, GL_BACK);
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A removed widget takes its view objects along: they draw its own geometries, which went
    // with it (ASan reports the draw otherwise). The other widget's are still drawn.
    m_updates.clear();
    m_view->RemoveWidget(early->GetUniqueKey());
    DrawScene();
    m_view->OGLDraw();
    EXPECT_EQ(m_updates, (std::vector<std::string>{"late"}));
    EXPECT_EQ(ReadPixel(16, 16), kEgGreen);
    m_view->RemoveWidget(late->GetUniqueKey()); // the handler never deletes widgets itself
}

} // namespace
