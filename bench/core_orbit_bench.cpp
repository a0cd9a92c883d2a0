// An orbit drag in a real 800 x 600 view: the orbit tool is current and real Qt mouse events
// (a press, 120 moves with the left button held, a release) go to the view's viewport as the
// window system would send them. Each move is timed until the frame it causes is on the screen
// (the view's frameSwapped, then glFinish). Beside it, the floor: a raw OpenGL QOpenGLWidget of
// the same format and size drawing the same triangles (the kernel's tessellation of the same
// model, lit, from buffers; the edges too unless the view hides them while dragging) under the
// same cameras, timed the same way. Interleaved over several rounds, without and with 4x
// multisampling (the view takes its samples from the antialiasing option). A move that brings
// no frame fails its row. Models: linkrods.step from Debian's occt-misc and a generated assembly
// of 300 box instances.
//
//   core_orbit_bench [--rounds N] [--model file]
// Target: an orbit frame at most 1.3x the floor's frame at the same samples.
#include "bench_support.h"

#include "services/gr_globalflags.h"
#include "services/gr_ieditorgetter.h"
#include "services/gr_options.h"
#include "viewactions/gr_actionhandlerbase.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectbuilder.h"
#include "vieweditor/gr_editordocument.h"
#include "viewscene/gr_graphicsview.h"
#include "viewscene/gr_qtlyrixapplication.h"
#include "viewscene/gr_qtopenglwidget.h"
#include "viewscene/gr_scene.h"

#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "rendering/lyr_renderstate.h"
#include "viewer/lyr_viewevent.h"

#include "zyn/assembly.h"
#include "zyn/mesh.h"
#include "zyn/occ_shapes.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "zyn/spaceitem.h"

#include "zyn_testkit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using zv::bench::Clock;
using zv::bench::Ms;

namespace {

// Moves in one drag. It is also the length of the recorded camera list and the divisor of both
// averages, so the two sides must draw the same number of frames.
constexpr int kSteps = 120;
constexpr double kTarget = 1.3;
// Too large for a signed int, hence unsigned; it is cast through int where it becomes an
// LYR::ActionType.
constexpr unsigned int kOrbit = 0xF0000015U;

class Getter : public IEditorGetter
{
public:
    explicit Getter(IEditorDocument* editor) : m_editor(editor) {}
    IEditorDocument* editorDocument() override { return m_editor; }

private:
    // Not owned: the editor must outlive this object and the action handler that uses it.
    IEditorDocument* m_editor;
};

// The triangles and edges of a kernel model, in world coordinates.
struct Geometry {
    // Three floats per point. normals runs parallel to it, triangles holds three indices into both
    // per triangle, and lines is separate and unindexed, six floats per segment.
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<unsigned int> triangles;
    std::vector<float> lines;
};

// Flattens all items and all their grids into single arrays, so the floor can draw the model with
// one call for triangles and one for edges. sag is the step passed to the kernel, and a smaller
// one gives more triangles.
Geometry Tessellate(const MbModel& model, double sag)
{
    Geometry out;
    for (std::size_t i = 0; i < model.ItemsCount(); ++i) {
        MbMesh mesh;
        model.GetItem(i)->CalculateMesh(MbStepData(ist_SpaceStep, sag), MbFormNote(false, false, true, true), mesh);
        for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
            const MbGrid* grid = mesh.GetGrid(g);
            // Each grid numbers its points from 0, so its indices are shifted by the points
            // already stored. After a first grid of 8 points (24 floats) base is 8, and triangle
            // 0, 1, 2 of the second grid becomes 8, 9, 10.
            const auto base = static_cast<unsigned int>(out.vertices.size() / 3);
            for (std::size_t p = 0; p < grid->PointsCount(); ++p) {
                MbFloatPoint3D point;
                grid->GetPoint(p, point);
                MbFloatVector3D normal;
                // A point without a normal still gets an entry; otherwise the normals of all later
                // points would slip against their vertices.
                if (!grid->GetNormal(p, normal))
                    normal = MbFloatVector3D();
                out.vertices.insert(out.vertices.end(), {point.x, point.y, point.z});
                out.normals.insert(out.normals.end(), {normal.x, normal.y, normal.z});
            }
            for (std::size_t t = 0; t < grid->TrianglesCount(); ++t) {
                std::uint32_t a = 0, b = 0, c = 0;
                grid->GetTriangleIndex(t, a, b, c);
                out.triangles.insert(out.triangles.end(), {base + a, base + b, base + c});
            }
        }
        for (std::size_t l = 0; l < mesh.PolygonsCount(); ++l) {
            const MbPolygon3D* polygon = mesh.GetPolygon(l);
            // Turns a polyline into separate segments: 4 points give 3 segments, or 18 floats.
            // Starting at 1 means a polygon with no point or a single one adds nothing.
            for (std::size_t p = 1; p < polygon->Count(); ++p) {
                MbFloatPoint3D from, to;
                polygon->GetPoint(p - 1, from);
                polygon->GetPoint(p, to);
                out.lines.insert(out.lines.end(), {from.x, from.y, from.z, to.x, to.y, to.z});
            }
        }
    }
    return out;
}

// The floor: the same triangles (lit, from buffers) and edges under the same cameras.
class FloorWidget : public QOpenGLWidget
{
public:
    // Only a reference is kept, and paintGL takes its counts from it on every frame, so the
    // geometry must outlive the widget.
    explicit FloorWidget(const Geometry& geometry) : m_geometry(geometry) {}
    // Both matrices are loaded as they stand, in OpenGL's column-major order. RunModel fills the
    // projection once and the model view before each frame.
    double m_projection[16] = {};
    double m_modelView[16] = {};
    bool m_edges = true;

protected:
    void initializeGL() override
    {
        // The fixed-function calls in paintGL need a context that still offers OpenGL 2.0; main
        // asks for the deprecated functions in the default format for this.
        m_gl = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_2_0>();
        auto upload = [](QOpenGLBuffer& buffer, const void* data, std::size_t bytes) {
            buffer.create();
            buffer.bind();
            buffer.allocate(data, static_cast<int>(bytes));
            buffer.release();
        };
        upload(m_vertices, m_geometry.vertices.data(), m_geometry.vertices.size() * sizeof(float));
        upload(m_normals, m_geometry.normals.data(), m_geometry.normals.size() * sizeof(float));
        upload(m_lines, m_geometry.lines.data(), m_geometry.lines.size() * sizeof(float));
        m_indices.create();
        m_indices.bind();
        // The 4 is the size of one GL_UNSIGNED_INT index, the type paintGL draws with.
        m_indices.allocate(m_geometry.triangles.data(), static_cast<int>(m_geometry.triangles.size() * 4));
        m_indices.release();
    }
    void paintGL() override
    {
        QOpenGLFunctions_2_0* gl = m_gl;
        gl->glClearColor(0.8F, 0.9F, 1.0F, 1.0F);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glMatrixMode(GL_PROJECTION);
        gl->glLoadMatrixd(m_projection);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glLoadMatrixd(m_modelView);
        gl->glEnable(GL_LIGHTING);
        gl->glEnable(GL_LIGHT0);
        gl->glEnable(GL_COLOR_MATERIAL);
        // Pushes the filled triangles slightly back in depth, so that edges lying on the same
        // surface pass the depth test and do not flicker through it.
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        gl->glPolygonOffset(1.0F, 1.0F);
        gl->glColor3f(0.7F, 0.7F, 0.7F);
        gl->glEnableClientState(GL_VERTEX_ARRAY);
        gl->glEnableClientState(GL_NORMAL_ARRAY);
        // The pointer calls take the buffer bound at that moment, and nullptr then means offset 0
        // in it. Each bind must therefore come directly before its pointer call.
        m_vertices.bind();
        gl->glVertexPointer(3, GL_FLOAT, 0, nullptr);
        m_normals.bind();
        gl->glNormalPointer(GL_FLOAT, 0, nullptr);
        m_indices.bind();
        gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_geometry.triangles.size()), GL_UNSIGNED_INT, nullptr);
        m_indices.release();
        // The normals match the triangle vertices, not the edge points. Left enabled, this array
        // would be read for the edges too, possibly past its end.
        gl->glDisableClientState(GL_NORMAL_ARRAY);
        gl->glDisable(GL_LIGHTING);
        if (!m_edges) {
            gl->glDisableClientState(GL_VERTEX_ARRAY);
            return;
        }
        gl->glColor3f(0.0F, 0.0F, 0.0F);
        m_lines.bind();
        gl->glVertexPointer(3, GL_FLOAT, 0, nullptr);
        // The count is in points, not segments: 18 floats are 6 points, which GL_LINES draws as 3
        // segments.
        gl->glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(m_geometry.lines.size() / 3));
        m_lines.release();
        gl->glDisableClientState(GL_VERTEX_ARRAY);
    }

private:
    const Geometry& m_geometry;
    QOpenGLFunctions_2_0* m_gl = nullptr;
    QOpenGLBuffer m_vertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_normals{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_lines{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_indices{QOpenGLBuffer::IndexBuffer};
};

// 20 by 15 instances share a single box solid, spaced 40 apart, so their origins run from (0, 0)
// to (760, 560). The caller takes the returned model; Load wraps it in an SPtr.
MbModel* GeneratedAssembly()
{
    auto* box = zyn::occ::MakeSolid(zyn::testkit::MakeBox());
    auto* assembly = new MbAssembly();
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 15; ++j)
            assembly->AddItem(*new MbInstance(*box, MbPlacement3D(MbCartPoint3D(i * 40.0, j * 40.0, 0.0),
                                                                  MbVector3D(0, 0, 1))));
    auto* model = new MbModel();
    model->AddItem(*assembly, SimpleName(1));
    return model;
}

// One view with its document and scene. The order in the constructor matters: the view is
// initialised first, and both document and scene are attached before the document's own init.
struct View {
    GrGraphicsView* view = new GrGraphicsView();
    GrDocument* document = nullptr;
    GrGraphicsScene* scene = nullptr;

    View()
    {
        view->resize(800, 600);
        view->init();
        document = new GrDocument(view);
        scene = new GrGraphicsScene({}, view, false);
        view->setDocument(document);
        view->setScene(scene);
        document->init();
        view->createActionDefault(true);
        // Connected before any load, so a rebuild the document asks for reaches the scene. Load
        // waits for the finishBuild that ends it.
        QObject::connect(document, &GrDocument::rebuildAllReps, scene, &GrGraphicsScene::slotStartRebuildAllReps);
        view->show();
    }
    ~View() { delete view; }
};

// Loads the file, or builds the generated assembly when the name is empty, and returns true only
// once the scene has finished building. Both ways end in the same wait.
bool Load(View& shown, const QString& file)
{
    // The spy must exist before the load starts, or a finishBuild emitted early would be missed
    // and the wait would run to its limit.
    QSignalSpy finished(shown.scene, &GrGraphicsScene::finishBuild);
    if (file.isEmpty()) {
        GrObjectBuilder builder(shown.document);
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(GeneratedAssembly())};
        builder.calcCountObjects(models);
        if (!builder.buildGrModel(models))
            return false;
        // No loader is involved here, so the scene's rebuild is started directly.
        shown.scene->slotStartRebuildAllReps(shown.document->graphicsModel());
    } else {
        if (!shown.document->readFile({file}))
            return false;
        shown.document->GetLoaderOrWriterDocument()->start(QThread::LowPriority);
    }
    // Waiting runs the event loop, which the loader thread and the scene need to deliver their
    // signals. The model is checked as well because RunModel dereferences it.
    return QTest::qWaitFor([&] { return finished.count() > 0; }, 120000) && shown.scene->getMathModel();
}

// Sends the events and runs the event loop until `frames` has grown; false when no frame came
// within 2 s.
bool UntilFrame(const int& frames, const std::function<void()>& send)
{
    // Taken before send(), so a frame swapped while the events are still being handled counts too.
    // frames is a reference to a counter that the frameSwapped handlers raise.
    const int before = frames;
    send();
    QElapsedTimer waited;
    waited.start();
    while (frames == before) {
        if (waited.elapsed() > 2000)
            return false;
        // The 5 is a limit in milliseconds on one pass, so the 2 s check above is reached again
        // even while events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// button is the one that changed and held the state after the event: a move passes NoButton with
// the left button held, a release passes the left button with none held. sendEvent delivers at
// once, so the view has handled the event on return.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapTo(widget->window(), at)),
                      QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void RunModel(const char* name, const QString& file, int rounds, bool multisampled)
{
    // Must be set before the View is built, since the view takes its sample count from this
    // option.
    static_cast<PerformanceOption*>(ContainerOptions::instanceOpt().option(PerformanceOption::nameOption()))
        ->setAntialiasing(multisampled);
    const std::string row = std::string(name) + (multisampled ? "_4x" : "_1x");
    View shown;
    shown.view->activateWindow();
    if (!QTest::qWaitForWindowActive(shown.view) || !Load(shown, file)) {
        std::printf("%s: FAILED, not loaded or no active window\n", row.c_str());
        return;
    }
    if (!QTest::qWaitFor([&] { return shown.scene->isEngineInitialized(); }, 10000)) {
        std::printf("%s: FAILED, engine not initialised\n", row.c_str());
        return;
    }
    auto* widget = qobject_cast<LYR::QtLyrix::QtOpenGLWidget*>(shown.view->viewport());
    if (!widget) {
        std::printf("%s: FAILED, no OpenGL view\n", row.c_str());
        return;
    }
    IEditorDocument::setCurrentEditor(shown.view->editorDocument());
    Getter getter(shown.view->editorDocument());
    ActionHandlerBase handler(&getter);
    handler.SetCurrentAction(static_cast<LYR::ActionType>(static_cast<int>(kOrbit)));
    shown.scene->UpdateWindow(true);

    LYR::Camera* camera = shown.scene->GetViewPort()->GetCamera();
    // A copy, not a reference: every drag starts again from it, so all rounds follow the same
    // path.
    const LYR::Camera start(*camera);
    // Uses the model's own visual sag, so that the floor's triangles are as fine as the view's.
    const Geometry geometry = Tessellate(*shown.scene->getMathModel(), shown.scene->getModel()->visualSag());

    // The samples the view really draws with (its format() is its context's, without them).
    widget->makeCurrent();
    // makeCurrent binds the widget's own framebuffer, so the query reports the samples of that
    // buffer. -1 remains if the query sets nothing.
    int viewSamples = -1;
    widget->context()->functions()->glGetIntegerv(GL_SAMPLES, &viewSamples);
    FloorWidget floor(geometry);
    QSurfaceFormat floorFormat = widget->format();
    floorFormat.setSamples(std::max(0, viewSamples));
    floor.setFormat(floorFormat);
    // The floor draws edges only if the view also shows them during a drag; otherwise the two
    // sides would do different work.
    floor.m_edges = shown.scene->GetRenderMode() == LYR::ModeShadedWithEdges && !GrGlobalFlags::isHideEdges();
    floor.resize(widget->size());
    floor.setAttribute(Qt::WA_ShowWithoutActivating);
    floor.show();
    if (!QTest::qWaitForWindowExposed(&floor)) {
        std::printf("%s: FAILED, no window for the floor\n", row.c_str());
        return;
    }
    // The tools get the view's input only while its scene is active.
    shown.view->activateWindow();
    if (!QTest::qWaitForWindowActive(shown.view) || !QTest::qWaitFor([&] { return shown.scene->isActive(); }, 5000)) {
        std::printf("%s: FAILED, the view is not active\n", row.c_str());
        return;
    }
    // The view's projection, as the scene's last frame set it.
    widget->makeCurrent();
    widget->context()->versionFunctions<QOpenGLFunctions_2_0>()->glGetDoublev(GL_PROJECTION_MATRIX, floor.m_projection);
    // The floor has a context only once it has been shown, so this query has to follow the wait
    // for exposure.
    floor.makeCurrent();
    int floorSamples = -1;
    floor.context()->functions()->glGetIntegerv(GL_SAMPLES, &floorSamples);

    int viewFrames = 0;
    int floorFrames = 0;
    QObject::connect(widget, &QOpenGLWidget::frameSwapped, [&] { ++viewFrames; });
    QObject::connect(&floor, &QOpenGLWidget::frameSwapped, [&] { ++floorFrames; });

    // Written by drag, one matrix per move, and read by floorFrame. A drag must have run before
    // the first floor frame.
    std::vector<MbMatrix3D> cameras(kSteps);
    // Points on an ellipse around the middle of the view. At 800 x 600, step 0 is (550, 300), step
    // 30 is (400, 400), and step 120 is back at the start.
    auto at = [&](int step) {
        const double angle = 2.0 * M_PI * step / kSteps;
        return QPoint(widget->width() / 2 + int(150.0 * std::cos(angle)),
                      widget->height() / 2 + int(100.0 * std::sin(angle)));
    };
    bool failed = false;
    auto drag = [&]() {
        // Puts the camera back and lets pending events run before the press, all of it outside the
        // timed part.
        camera->Init(start);
        QTest::qWait(1);
        SendMouse(widget, QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
        double total = 0.0;
        for (int step = 1; step <= kSteps; ++step) {
            const auto t0 = Clock::now();
            const bool drawn = UntilFrame(viewFrames, [&] {
                SendMouse(widget, QEvent::MouseMove, at(step), Qt::NoButton, Qt::LeftButton);
            });
            // frameSwapped alone does not mean the GPU is done; glFinish waits for it, and it acts
            // on the current context, hence makeCurrent first.
            widget->makeCurrent();
            widget->context()->functions()->glFinish();
            total += Ms(t0, Clock::now());
            // Read after the frame, so it is the camera that this move led to. Steps count from 1
            // and the list from 0.
            cameras[static_cast<std::size_t>(step - 1)] = camera->GetModelViewMatrix();
            if (!drawn) {
                failed = true;
                break;
            }
        }
        // Sent even after a failed move, so the tool is not left in the middle of a drag.
        SendMouse(widget, QEvent::MouseButtonRelease, at(kSteps), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        // The mean per move: 240 ms over 120 moves gives 2 ms.
        return total / kSteps;
    };
    auto floorFrame = [&]() {
        double total = 0.0;
        for (const MbMatrix3D& matrix : cameras) {
            const auto t0 = Clock::now();
            const bool drawn = UntilFrame(floorFrames, [&] {
                // Row r of the kernel's matrix becomes column r for OpenGL: El(3, 0) lands in slot
                // 12, which glLoadMatrixd reads as the x translation.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        floor.m_modelView[r * 4 + c] = matrix.El(r, c);
                // Only schedules a repaint; paintGL runs in the event loop that UntilFrame turns,
                // inside the timed span as for the view.
                floor.update();
            });
            floor.makeCurrent();
            floor.context()->functions()->glFinish();
            total += Ms(t0, Clock::now());
            if (!drawn) {
                failed = true;
                break;
            }
        }
        return total / kSteps;
    };
    // A first drag whose time is dropped. It fills the camera list, so the floor may go first in a
    // round, and it checks that every move brought a frame and that both sides have the same
    // samples.
    const int viewBefore = viewFrames;
    drag();
    if (failed || viewFrames - viewBefore < kSteps || viewSamples != floorSamples) {
        std::printf("%s: FAILED, %d frames for %d moves\n", row.c_str(), viewFrames - viewBefore, kSteps);
        return;
    }
    zv::bench::PairTable table;
    table.ours = "orbit frame";
    table.reference = "floor frame";
    table.prefix = "core_orbit_";
    table.decimals = 3;
    std::printf("%s: %zu triangles, %zu edge segments (%s in the floor), samples %d view / %d floor, %d x %d\n",
                row.c_str(), geometry.triangles.size() / 3, geometry.lines.size() / 6,
                floor.m_edges ? "drawn" : "hidden while dragging, not drawn", viewSamples, floorSamples,
                widget->width(), widget->height());
    const std::vector<zv::bench::Spread> spreads =
        zv::bench::RunPairs({{row + "_frame_vs_floor", drag, floorFrame, false}}, rounds, table);
    // Both lambdas set the same flag, so it is checked once, after all rounds, and before any
    // ratio is judged.
    if (failed) {
        std::printf("%s: FAILED, a move or a floor frame brought no frame\n", row.c_str());
        return;
    }
    std::printf("%s: orbit frame %.3fx the floor's (target %.1fx): %s\n\n", row.c_str(), spreads[0].median, kTarget,
                spreads[0].median <= kTarget ? "target met" : "TARGET MISSED");
    // Clears the global pointer before the view that owns this editor goes at the end of the
    // function.
    IEditorDocument::setCurrentEditor(nullptr);
    handler.SetCurrentAction(static_cast<LYR::ActionType>(static_cast<int>(kOrbit)));
    shown.document->DeleteLoaderOrWriterDocument();
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    QString model = QStringLiteral("/usr/share/opencascade/data/step/linkrods.step");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            model = QString::fromLocal8Bit(argv[++i]);
    }
    // The default format applies to widgets created later, so it is set before the application and
    // any view exist.
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    QSurfaceFormat::setDefaultFormat(format);
    // The last argument 0 keeps a value already set in the environment.
    setenv("W32_WINDOW_SYSTEM", "headless", 0);
    QApplication app(argc, argv);
    // Created after the QApplication and reset before it is destroyed, once every view is gone.
    auto lyrix = std::make_unique<LYR::QtLyrix::QtLyrixApplication>();
    std::printf("target: an orbit frame at most %.1fx the floor's frame at the same samples\n", kTarget);
    for (const bool multisampled : {false, true}) {
        // A missing model fails only its own row; the generated assembly needs no file and still
        // runs.
        if (QFileInfo(model).isFile())
            RunModel("linkrods", model, rounds, multisampled);
        else
            std::printf("linkrods: FAILED, %s missing (Debian occt-misc)\n", qPrintable(model));
        RunModel("assembly300", QString(), rounds, multisampled);
    }
    lyrix.reset();
    return 0;
}
