// A hover pick in a real 800 x 600 view (the hover event through the picking's event filter
// until ObjectHoverMove arrives) beside one frame of the same view (DrawGL and glFinish),
// interleaved over several rounds. Hits (positions on the model, each of which must report an
// object) and misses (positions beside it, each of which must report none) are timed apart: a
// hit draws the body and primitive passes too. Scenes: a grid of 300 box objects, and one
// object of a generated 980,000-triangle surface.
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
#include <cmath>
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

// Builds a box of edge 2 centred on the origin, spanning -1 to 1 on each axis. Its six faces share
// no vertices: a corner is stored once per face that meets there, 24 in total, so it can carry
// that face's own normal and the edges stay sharp.
MeshGeometry* MakeBox()
{
    auto* box = new MeshGeometry;
    auto* material = new Material(Color(200, 120, 40, 255));
    std::vector<float> vertices;
    std::vector<float> normals;
    const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& f : n) {
        // u is a unit axis lying in the face and v is the cross product f x u, so u, v and f form
        // a right-handed set. For f = (0, 0, 1) this gives u = (1, 0, 0) and v = (0, 1, 0).
        const float u[3] = {f[1] + f[2] != 0.0f ? 1.0f : 0.0f, f[0] != 0.0f ? 1.0f : 0.0f, 0.0f};
        const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        // The corners run counterclockwise seen from outside the box, because u x v points along
        // f. The triangle indices below depend on this order.
        for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            for (int k = 0; k < 3; ++k) {
                vertices.push_back(f[k] + c[0] * u[k] + c[1] * v[k]);
                normals.push_back(f[k]);
            }
        }
    }
    box->AddVertices(vertices);
    box->AddNormals(normals);
    // Face k owns vertices 4k to 4k + 3, in the order they were pushed. Face 2 starts at b = 8 and
    // is split along one diagonal into 8, 9, 10 and 8, 10, 11.
    for (unsigned face = 0; face < 6; ++face) {
        const unsigned b = 4 * face;
        (void)box->AddTriangles(Triangles, material, std::list<unsigned>{b, b + 1, b + 2, b, b + 2, b + 3}, 0, 0.0);
    }
    box->CloseMesh();
    return box;
}

// A wavy surface of n x n quads over [-half, half] squared, one object.
MeshGeometry* MakeSurface(int n, float half)
{
    // n must be positive, since the coordinates are divided by it. The grid has n + 1 points a
    // side: n = 700 gives 701 x 701 = 491,401 vertices, 490,000 quads and 980,000 triangles.
    auto* mesh = new MeshGeometry;
    auto* material = new Material(Color(120, 160, 200, 255));
    std::vector<float> vertices;
    std::vector<float> normals;
    vertices.reserve(std::size_t(n + 1) * (n + 1) * 3);
    normals.reserve(vertices.capacity());
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = -half + 2.0f * half * float(i) / float(n);
            const float y = -half + 2.0f * half * float(j) / float(n);
            vertices.insert(vertices.end(), {x, y, 0.3f * std::sin(x) * std::cos(y)});
            // The normal is constant and does not follow the slope of the wave.
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        }
    }
    mesh->AddVertices(vertices);
    mesh->AddNormals(normals);
    std::list<unsigned> indices;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Rows are n + 1 vertices long, so c and d lie directly above a and b in y. With n =
            // 700, i = 0 and j = 1 the quad is 701, 702, 1402, 1403, and both of its triangles run
            // counterclockwise seen from +z.
            const unsigned a = unsigned(j * (n + 1) + i);
            const unsigned b = a + 1;
            const unsigned c = a + unsigned(n + 1);
            const unsigned d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
    (void)mesh->AddTriangles(Triangles, material, indices, 0, 0.0);
    mesh->CloseMesh();
    return mesh;
}

// Hangs rep under the root segment of the scene, moved by (x, y) in the plane z = 0. The
// translation goes into row 3 of the matrix, columns 0 and 1.
void AddObject(GraphicsScene* graphics, GeometryRep* rep, double x, double y)
{
    auto* segment = new SceneSegment(rep, NodeKey::GenerationKey(), nullptr);
    MbMatrix3D placement;
    placement.SetEl(3, 0, x);
    placement.SetEl(3, 1, y);
    segment->CreateRelativeMatrix(placement);
    graphics->GetSceneContent()->GetRootSegment()->AddSegment(segment);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    // A --rounds without a value after it is ignored. atoi turns text that is no number into 0,
    // which the lower bound raises to one round.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));

    // The default format has to be set before the viewport widget is created, or its context would
    // not get the depth, stencil and deprecated-function settings.
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    QSurfaceFormat::setDefaultFormat(format);
    // The final 0 keeps a value that is already in the environment, so another window system can
    // be chosen from outside.
    setenv("W32_WINDOW_SYSTEM", "headless", 0);
    QApplication app(argc, argv);
    auto lyrix = std::make_unique<QtLyrix::QtLyrixApplication>();

    bool failed = false;
    for (const bool surface : {false, true}) {
        auto view = std::make_unique<QGraphicsView>();
        auto* viewport = new QtLyrix::QtOpenGLWidget();
        view->setViewport(viewport);
        // QGraphicsView takes ownership of its viewport but not of its scene, which is why the
        // scene is deleted by hand at the end of the loop.
        auto* scene = new GrGraphicsScene({}, nullptr, false);
        view->setScene(scene);
        view->resize(800, 600);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) {
            std::printf("FAILED: no window\n");
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        // qWait keeps processing events while it waits, so the engine can come up during this
        // loop. After ten seconds the run gives up.
        while (!scene->isEngineInitialized() && timer.elapsed() < 10000)
            QTest::qWait(10);
        if (!scene->isEngineInitialized()) {
            std::printf("FAILED: engine not initialised\n");
            return 1;
        }
        // The calls below reach OpenGL outside a paint event, so the context must be made current
        // by hand.
        viewport->MakeCurrent();
        GraphicsScene* graphics = scene->GetGraphicsScene();
        graphics->ResizeGL(Size(800, 600));
        Viewport* vp = scene->GetViewPort();
        // About 12 pixels a world unit: a box is larger than the pixel culling's smallest object.
        vp->GetCamera()->Init(MbCartPoint3D(0, 0, 72), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
        // The camera looks straight down the z axis, so under this projection x and y alone decide
        // the pixel. The surface points below can therefore use z = 0 although the wave rises and
        // falls by up to 0.3.
        vp->SetOrthographicProjection(true);
        // World points on the model and beside it.
        std::vector<MbCartPoint3D> onModel;
        std::vector<MbCartPoint3D> beside;
        std::string name;
        if (!surface) {
            // 20 x 15 boxes of 2 x 2 x 2, 3 apart: 60 x 45 world units, the view 67 x 50.
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 15; ++j) {
                    auto* rep = new GeometryRep;
                    rep->AddGeometry(MakeBox());
                    AddObject(graphics, rep, (i - 9.5) * 3.0, (j - 7) * 3.0);
                }
            // The positions cover the 20 columns of the five lowest rows. k = 45 is column 5, row
            // 2: the box centre (-13.5, -15) and the miss (-12, -13.5). The gap is one unit wide,
            // which leaves half a unit, about 6 pixels, on either side of the miss.
            for (int k = 0; k < 100; ++k) {
                const double x = ((k % 20) - 9.5) * 3.0;
                const double y = ((k / 20 % 15) - 7) * 3.0;
                onModel.emplace_back(x, y, 1.0);
                beside.emplace_back(x + 1.5, y + 1.5, 0.0); // the gap between four boxes
            }
            name = "300_boxes";
        } else {
            auto* rep = new GeometryRep;
            rep->AddGeometry(MakeSurface(700, 20.0f));
            AddObject(graphics, rep, 0.0, 0.0);
            for (int k = 0; k < 100; ++k) {
                // Stays inside the surface's edge at 20: the last point, k = 99, is (18.9, 17.1).
                // The 0.2 step shifts each row of ten sideways against the one before.
                onModel.emplace_back(-18.0 + 3.9 * (k % 10) + 0.2 * (k / 10), -18.0 + 3.9 * (k / 10), 0.0);
                // The background left and right of the surface.
                beside.emplace_back((k % 2 ? 1.0 : -1.0) * (23.0 + 0.9 * (k % 10)), -20.0 + 0.4 * k, 0.0);
            }
            name = "surface_980k_triangles";
        }
        // A frame sets the projection the positions are computed with.
        graphics->DrawGL();
        // Turns world points into whole pixels for the hover events. Subtracting from the view
        // height flips the y axis: a screen y of 48.7 becomes 600 - 48 = 552. The 600 must match
        // the height given to ResizeGL.
        auto pixels = [&](const std::vector<MbCartPoint3D>& points) {
            std::vector<std::array<int, 2>> out;
            for (const MbCartPoint3D& point : points) {
                MbCartPoint3D screen;
                vp->WorldPointToScreenPoint(point, screen);
                out.push_back({static_cast<int>(screen.x), 600 - static_cast<int>(screen.y)});
            }
            return out;
        };
        const std::vector<std::array<int, 2>> hitPositions = pixels(onModel);
        const std::vector<std::array<int, 2>> missPositions = pixels(beside);

        ObjectPickSelection* picking = scene->graphicsSceneEngine()->GetObjectPickSelection();
        int hovers = 0;
        int hits = 0;
        // The connection is direct, so the counters are updated inside the call that delivers the
        // hover. pickAll relies on this: it reads them right after its loop without processing
        // events.
        Object::Connect(
            picking, &ObjectPickSelection::ObjectHoverMove, picking,
            [&](std::shared_ptr<PickSelectionEvent> pick) {
                ++hovers;
                // An event arrives for a miss too; a null key is what tells it from a hit.
                if (!pick->GetEssenceKey().IsNull())
                    ++hits;
            },
            DirectConnection);

        // Shared by the hit and the miss row. Its parity moves the positions by 0 or 1 pixel in x,
        // about 0.08 world units, too little to carry a position on or off the model.
        int shift = 0;
        // Per pick; every pick must report what its positions promise, or the row fails.
        auto pickAll = [&](const std::vector<std::array<int, 2>>& positions, bool onTheModel) {
            viewport->MakeCurrent();
            ++shift; // a new position each round: the listener picks only on a move
            const int hoversBefore = hovers;
            const int hitsBefore = hits;
            // The clock starts after the context switch and the counter snapshots, so they do not
            // count towards the picks.
            const auto t0 = Clock::now();
            for (const auto& p : positions) {
                HoverEvent event(ProcessEvent::HoverMove, IntPoint(p[0] + shift % 2, p[1]), IntPoint(0, 0));
                // Handing the event straight to the listener's filter leaves Qt's own event
                // delivery out of the measured time.
                picking->lyr_d().m_listener->OnEventFilter(nullptr, &event);
            }
            const double ms = Ms(t0, Clock::now()) / positions.size();
            const int picked = hovers - hoversBefore;
            const int found = hits - hitsBefore;
            // A batch of 100 hits must add 100 events and 100 objects, a batch of misses 100
            // events and no object. A mismatch only sets the flag, so the remaining rows are still
            // measured and the exit status reports it at the end.
            if (picked != int(positions.size()) || found != (onTheModel ? picked : 0)) {
                std::printf("FAILED: %d picks of %zu, %d on an object (expected %s)\n", picked, positions.size(),
                            found, onTheModel ? "all" : "none");
                failed = true;
            }
            return ms;
        };
        // Returns the mean of 20 frames. glFinish blocks until the GPU is done, so a frame
        // includes its rendering and not just the submission of its commands.
        auto frames = [&]() {
            viewport->MakeCurrent();
            OpenGLFunctionListInterface* func = OpenGLContextInterface::GetCurrentContext()->GetFunctionList();
            const auto t0 = Clock::now();
            for (int k = 0; k < 20; ++k) {
                graphics->DrawGL();
                func->glFinish();
            }
            return Ms(t0, Clock::now()) / 20;
        };

        zv::bench::PairTable table;
        table.ours = "pick";
        table.reference = "frame";
        table.prefix = "core_pick_";
        table.decimals = 3;
        // The lambdas refer to locals of this loop pass, so the pairs must run here, before the
        // view and the scene are torn down.
        zv::bench::RunPairs({{"hit_vs_frame_" + name, [&] { return pickAll(hitPositions, true); }, frames, true},
                             {"miss_vs_frame_" + name, [&] { return pickAll(missPositions, false); }, frames, true}},
                            rounds, table);
        std::printf("%s: hover events %d, picks on an object %d\n\n", name.c_str(), hovers, hits);
        // The order matters: the scene is prepared while the viewport and its context still exist,
        // then the view goes and takes the viewport with it, and the scene itself is deleted last.
        scene->prepareDelete();
        view.reset();
        delete scene;
    }
    if (failed) {
        std::printf("FAILED: a pick did not report what lies under it\n");
        return 1;
    }
    return 0;
}
