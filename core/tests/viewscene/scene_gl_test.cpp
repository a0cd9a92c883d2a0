// The scene bridge in a QGraphicsView whose viewport is the adapter's OpenGL widget: the first
// paint initialises the engine once (converter aimed at the library scene, camera at
// (1000, 1000, 1000) looking at the origin), the camera processes and lights are set at
// construction, a draw request repaints before it returns while a scheduled update does not, and
// a prepared scene is destroyed cleanly.

#include "gl_fixture.h"

#include "viewscene/gr_qtconvertereventlistener.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <QPointer>
#include <QOpenGLContext>
#include <QThread>

#include "corelib/kernel/lyr_event.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingtool.h"
#include "interaction/lyr_processmanager.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "rendering/lyr_light.h"

#include <memory>

namespace {

class ProbeScene : public GrGraphicsScene
{
public:
    ProbeScene() : GrGraphicsScene({}, nullptr, false) {}
    using GrGraphicsScene::initializationEngine;
    int m_backgrounds = 0;

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        ++m_backgrounds;
        GrGraphicsScene::drawBackground(painter, rect);
    }
};

bool Near(const MbCartPoint3D& p, double x, double y, double z)
{
    return p.DistanceToPoint(MbCartPoint3D(x, y, z)) < 1e-6;
}

class GraphicsSceneGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        core_gltest::EnsureSetUp();
        m_view = std::make_unique<QGraphicsView>();
        m_viewport = new LYR::QtLyrix::QtOpenGLWidget();
        m_view->setViewport(m_viewport);
        m_scene = new ProbeScene();
        m_view->setScene(m_scene);
        m_view->resize(320, 240);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_scene->isEngineInitialized(); }));
    }
    void TearDown() override
    {
        if (m_scene)
            m_scene->prepareDelete();
        m_view.reset();
        delete m_scene;
    }

    std::unique_ptr<QGraphicsView> m_view;
    LYR::QtLyrix::QtOpenGLWidget* m_viewport = nullptr;
    ProbeScene* m_scene = nullptr;
};

TEST_F(GraphicsSceneGLTest, TheFirstPaintInitialisesTheEngineOnce)
{
    EXPECT_EQ(m_scene->viewWidget(), m_viewport);
    LYR::QtLyrix::QtConverterEventListener* converter = m_scene->inputConverter();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->parent(), m_viewport);
    EXPECT_EQ(converter->GetTarget(), m_scene->GetGraphicsScene());

    LYR::Camera* camera = m_scene->graphicsSceneEngine()->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(Near(camera->GetPosition(), 1000, 1000, 1000));
    EXPECT_TRUE(Near(camera->GetTargetPosition(), 0, 0, 0));

    // A second call does nothing: the camera stays where it was put since.
    camera->SetPosition(MbCartPoint3D(10, 20, 30));
    m_scene->initializationEngine();
    EXPECT_TRUE(Near(camera->GetPosition(), 10, 20, 30));
    EXPECT_EQ(m_scene->inputConverter(), converter);
    EXPECT_EQ(m_scene->glContext(), LYR::OpenGLContextInterface::GetCurrentContext());

    // The first context given stays.
    QOpenGLContext other;
    m_scene->setContextGL(m_viewport->context());
    m_scene->setContextGL(&other);
    EXPECT_EQ(m_scene->contextGL(), m_viewport->context());
}

TEST_F(GraphicsSceneGLTest, CameraProcessesAndLightsAfterThePaint)
{
    LYR::ProcessManager* processes = m_scene->GetInteractorManager();
    ASSERT_NE(processes, nullptr);
    EXPECT_NE(processes, m_scene->GetGraphicsScene()->GetProcessManager());
    for (int id = 1; id <= 4; ++id)
        EXPECT_NE(processes->GetProcess(id), nullptr) << id;
    EXPECT_EQ(processes->GetProcess(0), nullptr);
    EXPECT_EQ(processes->GetProcess(5), nullptr);

    // The renderer's own set-up at the first paint puts the main light back at (1, 1, 1): the
    // same direction. Single-sided again after the engine's set-up.
    LYR::Light* main = m_scene->light();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetType(), LYR::Light::DirectionalLight);
    EXPECT_FALSE(main->IsDoubleSided());
    EXPECT_EQ(m_scene->GetGraphicsScene()->GetExtraLights().size(), 1u);
}

TEST_F(GraphicsSceneGLTest, ADrawRequestRepaintsBeforeItReturns)
{
    QTest::qWait(50);
    int before = m_scene->m_backgrounds;
    m_scene->UpdateWindow(false);
    EXPECT_EQ(m_scene->m_backgrounds, before) << "a scheduled update paints later";
    ASSERT_TRUE(core_gltest::WaitFor([&] { return m_scene->m_backgrounds > before; }));

    // Qt turns a repaint within one refresh interval of the last composition into a later
    // update, so each synchronous paint is asked for a frame's time after the last.
    before = m_scene->m_backgrounds;
    QThread::msleep(40);
    LYR::ProcessEvent draw(LYR::ProcessEvent::Draw);
    m_scene->OnEvent(&draw);
    EXPECT_GT(m_scene->m_backgrounds, before);

    before = m_scene->m_backgrounds;
    QThread::msleep(40);
    m_scene->UpdateWindow(true);
    EXPECT_GT(m_scene->m_backgrounds, before);
}

TEST_F(GraphicsSceneGLTest, APreparedSceneIsDestroyedCleanly)
{
    const QPointer<LYR::QtLyrix::QtConverterEventListener> converter = m_scene->inputConverter();
    m_viewport->MakeCurrent();
    m_scene->prepareDelete();
    EXPECT_EQ(m_scene->GetSceneContainers(), nullptr);
    EXPECT_EQ(m_scene->GetInteractorManager(), nullptr);
    EXPECT_FALSE(m_scene->getCuttingTool().IsEnabled()) << "still made over the main content";
    m_view->setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;

    // The view widget outlives the scene: its converter no longer names the library scene.
    ASSERT_FALSE(converter.isNull());
    EXPECT_EQ(converter->GetTarget(), nullptr);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(m_viewport, &move);
    m_view.reset();
}

} // namespace
