// A hover pick in a real 800 x 600 view (the hover event through the picking's event filter
// until ObjectHoverMove arrives, at 100 positions over the model) beside one frame of the same
// view (DrawGL and glFinish), per position, interleaved over several rounds. The scene is a grid
// of 300 box objects.
//
//   core_pick_bench [--rounds N]
// Target: a pick at most 1.0x one frame.
#include "bench_support.h"

#include "viewscene/gr_qtlyrixapplication.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "corelib/visual/lyr_objectpickselection.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "corelib/visual/lyr_pickselectionevent.h"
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
#include "rendering/lyr_scenecontent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QSurfaceFormat>
#include <QTest>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;
using zv::bench::Clock;
using zv::bench::Ms;

namespace {

MeshGeometry* MakeBox()
{
    auto* box = new MeshGeometry;
    auto* material = new Material(Color(200, 120, 40, 255));
    std::vector<float> vertices;
    std::vector<float> normals;
    const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& f : n) {
        const float u[3] = {f[1] + f[2] != 0.0f ? 1.0f : 0.0f, f[0] != 0.0f ? 1.0f : 0.0f, 0.0f};
        const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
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
        const unsigned b = 4 * face;
        (void)box->AddTriangles(Triangles, material, std::list<unsigned>{b, b + 1, b + 2, b, b + 2, b + 3}, 0, 0.0);
    }
    box->CloseMesh();
    return box;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));

    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    QSurfaceFormat::setDefaultFormat(format);
    setenv("W32_WINDOW_SYSTEM", "headless", 0);
    QApplication app(argc, argv);
    auto lyrix = std::make_unique<QtLyrix::QtLyrixApplication>();

    auto view = std::make_unique<QGraphicsView>();
    auto* viewport = new QtLyrix::QtOpenGLWidget();
    view->setViewport(viewport);
    auto* scene = new GrGraphicsScene({}, nullptr, false);
    view->setScene(scene);
    view->resize(800, 600);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    while (!scene->isEngineInitialized() && timer.elapsed() < 10000)
        QTest::qWait(10);
    if (!scene->isEngineInitialized()) {
        std::fprintf(stderr, "engine not initialised\n");
        return 1;
    }
    viewport->MakeCurrent();
    GraphicsScene* graphics = scene->GetGraphicsScene();
    graphics->ResizeGL(Size(800, 600));
    Viewport* vp = scene->GetViewPort();
    vp->GetCamera()->Init(MbCartPoint3D(0, 0, 200), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    vp->SetOrthographicProjection(true);
    // 20 x 15 boxes of 2 x 2 x 2, 3 apart.
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 15; ++j) {
            auto* rep = new GeometryRep;
            rep->AddGeometry(MakeBox());
            auto* segment = new SceneSegment(rep, NodeKey::GenerationKey(), nullptr);
            MbMatrix3D placement;
            placement.SetEl(3, 0, (i - 9.5) * 3.0);
            placement.SetEl(3, 1, (j - 7) * 3.0);
            segment->CreateRelativeMatrix(placement);
            graphics->GetSceneContent()->GetRootSegment()->AddSegment(segment);
        }
    }
    // Fit the grid: 60 x 45 world units.
    vp->GetCamera()->Init(MbCartPoint3D(0, 0, 200), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));

    ObjectPickSelection* picking = scene->graphicsSceneEngine()->GetObjectPickSelection();
    int hovers = 0;
    int hits = 0;
    Object::Connect(
        picking, &ObjectPickSelection::ObjectHoverMove, picking,
        [&](std::shared_ptr<PickSelectionEvent> pick) {
            ++hovers;
            if (!pick->GetEssenceKey().IsNull())
                ++hits;
        },
        DirectConnection);

    // 100 positions over the grid's boxes.
    std::vector<std::array<int, 2>> positions;
    for (int k = 0; k < 100; ++k) {
        MbCartPoint3D screen;
        vp->WorldPointToScreenPoint(MbCartPoint3D(((k % 20) - 9.5) * 3.0, ((k / 20 % 15) - 7) * 3.0, 1.0), screen);
        positions.push_back({static_cast<int>(screen.x), 600 - static_cast<int>(screen.y)});
    }
    int shift = 0;
    auto pickAll = [&]() {
        viewport->MakeCurrent();
        ++shift; // a new position each round: the listener picks only on a move
        const auto t0 = Clock::now();
        for (const auto& p : positions) {
            HoverEvent event(ProcessEvent::HoverMove, IntPoint(p[0] + shift % 2, p[1]), IntPoint(0, 0));
            picking->lyr_d().m_listener->OnEventFilter(nullptr, &event);
        }
        return Ms(t0, Clock::now()) / positions.size();
    };
    auto frames = [&]() {
        viewport->MakeCurrent();
        OpenGLFunctionListInterface* func = OpenGLContextInterface::GetCurrentContext()->GetFunctionList();
        const auto t0 = Clock::now();
        for (std::size_t k = 0; k < positions.size(); ++k) {
            graphics->DrawGL();
            func->glFinish();
        }
        return Ms(t0, Clock::now()) / positions.size();
    };

    zv::bench::PairTable table;
    table.ours = "pick";
    table.reference = "frame";
    table.prefix = "core_pick_";
    table.decimals = 3;
    zv::bench::RunPairs({{"hover_pick_vs_frame_300_boxes", pickAll, frames, true}}, rounds, table);
    std::printf("hover events %d, picks on an object %d\n", hovers, hits);
    scene->prepareDelete();
    view.reset();
    delete scene;
    return 0;
}
