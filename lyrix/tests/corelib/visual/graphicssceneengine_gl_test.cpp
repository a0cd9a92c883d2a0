// A whole view on a compatibility context: a graphics-scene engine whose content holds two box
// segments, painted into an 800 x 600 target while the engine simulates and the test thread
// pumps the application's events (the logic component waits on them every frame), until the
// boxes show; then the painted engine is destroyed.

#include "gltest_fixture.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_absrenderer.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_base_application.h"

#include <zyn/matrix.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace LYR;

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

struct ViewPixel {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const ViewPixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

void PrintTo(const ViewPixel& p, std::ostream* os)
{
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

ViewPixel ViewAt(int x, int y)
{
    std::array<unsigned char, 4> rgba{};
    ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2]};
}

class GraphicsSceneEngineGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lyr_test::lyr_HasDisplay()) << "gl tests need an X display (run under Xvfb)";
        m_context = std::make_unique<lyr_test::ContextOnArea>(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(m_context->m_created);
        ASSERT_TRUE(m_context->MakeCurrent());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kViewWidth, kViewHeight, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
    }
    void TearDown() override { m_target.reset(); }

    // A 2 x 2 x 2 box centred at (x, 0, 0), its mesh built here: a representation without a
    // builder, so the engine's loads leave the drawn geometry alone.
    static void AddBox(SceneSegment* root, double x)
    {
        auto* box = new BoxGeometry(2.0, 2.0, 2.0);
        box->AddMaterial(new Material(Color(200, 120, 40, 255)));
        box->UpdateGeometry();
        auto* rep = new GeometryRep;
        rep->AddGeometry(box);
        auto* segment = new SceneSegment(rep, NodeKey::GenerationKey(), nullptr);
        MbMatrix3D placement;
        placement.SetEl(3, 0, x);
        segment->CreateRelativeMatrix(placement);
        root->AddSegment(segment);
    }

    BaseApplication m_application;
    lyr_test::ScopedIntegration m_integration{lyr_test::Backend::Egl};
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

} // namespace

TEST_F(GraphicsSceneEngineGLTest, BoxSegmentsShowWhileTheEngineRunsAndThePaintedEngineEnds)
{
    auto engine = std::make_unique<GraphicsSceneEngine>();
    GraphicsScene* scene = engine->GetGraphicsScene();
    auto* root = scene->GetSceneContent()->GetRootSegment();
    AddBox(root, -2.0);
    AddBox(root, 2.0);

    // The first paint, as a host does it.
    engine->Initialize();
    m_target->Bind();
    scene->InitializeGL();
    scene->ResizeGL(Size(kViewWidth, kViewHeight));
    Viewport* viewport = scene->GetViewport();
    ASSERT_NE(viewport, nullptr);
    engine->GetCamera()->Init(MbCartPoint3D(0, 0, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    viewport->SetOrthographicProjection(true);
    viewport->SetBackgroundColour(Color(40, 60, 90, 255));
    engine->PreparingToDisplay();
    EXPECT_FALSE(engine->GetEngine()->IsSimulationStopped());

    const ViewPixel background{40, 60, 90};
    MbCartPoint3D left;
    MbCartPoint3D right;
    bool shown = false;
    // Engine ticks seen while painting: each one gives the renderer its time, and each needs
    // the events pumped here.
    AbsRenderer* renderer = scene->lyr_d().m_pRenderer;
    ASSERT_NE(renderer, nullptr);
    std::int64_t lastTime = renderer->GetTime();
    int ticks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int frames = 0;
    while ((!shown || ticks < 3) && std::chrono::steady_clock::now() < deadline) {
        if (renderer->GetTime() != lastTime) {
            lastTime = renderer->GetTime();
            ++ticks;
        }
        BaseApplication::OnProcessSendPostedEvents();
        m_target->Bind();
        scene->DrawGL();
        ::glFinish();
        ++frames;
        viewport->WorldPointToScreenPoint(MbCartPoint3D(-2.0, 0.0, 1.0), left);
        viewport->WorldPointToScreenPoint(MbCartPoint3D(2.0, 0.0, 1.0), right);
        shown = !(ViewAt(int(left.x), int(left.y)) == background) &&
                !(ViewAt(int(right.x), int(right.y)) == background);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(shown) << "after " << frames << " frames";
    EXPECT_GE(ticks, 3) << "the engine simulates the lent root while the host paints";
    EXPECT_EQ(ViewAt(2, 2), background);

    // A painted engine ends within bounds, the test thread no longer pumping.
    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
