// Whole frames of the graphics renderer against a raw OpenGL loop drawing the same faces and
// edges with the same matrices and materials, in one run, on an EGL compatibility context
// drawing into an 800 x 600 framebuffer object (Mesa under Xvfb):
//  - 10,000 render objects of the main container sharing one buffered box (12 triangles, 12
//    edges) at distinct placements on a 100 x 100 grid, as box segments put them there, drawn by
//    GraphicsRenderer::DoRender in mode 1 (faces and edges), against per object: push,
//    glMultMatrixd of placement times the camera's model-view, the material, the buffered
//    triangles, the edges unlit in black, pop (target: at most 1.25x);
//  - modes 0 and 3 and a selection-mode frame against the same raw loop (no target).
// Each frame ends with glFinish.
//
// With the shape "threaded" (run alone, on the X server through the library's own windows): the
// same container drawn by a RenderWindow's render thread, frame pacing lifted, each frame timed
// from one frame the render thread took to the next (swap included), against the raw loop of the
// same run drawing into a framebuffer object of an off-screen area (target: at most 1.35x).
//
//   xvfb-run -a lyr_frame_bench [rounds] [shape ...]
// Named shapes run alone.

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/common/lyr_globalflags.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_light.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/visual/lyr_renderlyrix.h"
#include "render/backend/lyr_renderer.h"
#include "viewer/lyr_application.h"
#include "viewer/lyr_offrenderingarea.h"
#include "viewer/lyr_renderwindow.h"
#include "viewer/lyr_renderwindow_p.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using zv::bench::Clock;

constexpr int kGrid = 100;
constexpr double kSpacing = 2.0;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kTarget = 1.25;
constexpr double kThreadedTarget = 1.35;
constexpr int kThreadedFrames = 8;

// Holds the render thread after each frame while the gate is shut, so the raw loop's rounds run
// alone; counts the frames and the time between them while it is open.
class FrameGate
{
public:
    void OnFrame(bool drawn)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto now = Clock::now();
        ++m_taken;
        m_drawn += drawn ? 1 : 0;
        if (m_open) {
            if (m_frames == 0)
                m_first = now;
            m_last = now;
            ++m_frames;
            m_wake.notify_all();
        }
        m_wake.wait(lock, [this] { return m_open || m_closing; });
    }
    // Opens the gate for `frames` frames after the first one taken and returns the mean time
    // between them.
    double Run(int frames)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames = 0;
            m_open = true;
        }
        m_wake.notify_all();
        LYR::EventLoop loop;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_frames > frames) {
                    m_open = false;
                    return zv::bench::Ms(m_first, m_last) / frames;
                }
            }
            loop.ProcessEvents(LYR::EventLoop::AllEvents, 1);
        }
    }
    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
    }

    // Frames the render thread took, and those in which it drew the container.
    void Counts(int* taken, int* drawn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *taken = m_taken;
        *drawn = m_drawn;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_taken = 0;
    int m_drawn = 0;
    bool m_open = false;
    bool m_closing = false;
    int m_frames = 0;
    Clock::time_point m_first;
    Clock::time_point m_last;
};

[[noreturn]] void lyr_FrameBenchFail(const char* what)
{
    std::fprintf(stderr, "lyr_frame_bench: %s\n", what);
    std::exit(1);
}

struct BoxArrays {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<unsigned> indices;
    std::vector<std::vector<float>> edges; // polylines
};

BoxArrays lyr_FrameBenchBox()
{
    BoxArrays c;
    const float h = 0.5f;
    const float faces[6][15] = {
        {0, 0, 1, -h, -h, h, h, -h, h, h, h, h, -h, h, h}, {0, 0, -1, -h, h, -h, h, h, -h, h, -h, -h, -h, -h, -h},
        {1, 0, 0, h, -h, h, h, -h, -h, h, h, -h, h, h, h}, {-1, 0, 0, -h, -h, -h, -h, -h, h, -h, h, h, -h, h, -h},
        {0, 1, 0, -h, h, h, h, h, h, h, h, -h, -h, h, -h}, {0, -1, 0, -h, -h, -h, h, -h, -h, h, -h, h, -h, -h, h},
    };
    for (unsigned f = 0; f < 6; ++f) {
        for (int v = 0; v < 4; ++v) {
            c.positions.insert(c.positions.end(), {faces[f][3 + v * 3], faces[f][4 + v * 3], faces[f][5 + v * 3]});
            c.normals.insert(c.normals.end(), {faces[f][0], faces[f][1], faces[f][2]});
        }
        const unsigned b = f * 4;
        c.indices.insert(c.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    c.edges = {{-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h, -h, -h, -h},
               {-h, -h, h, h, -h, h, h, h, h, -h, h, h, -h, -h, h},
               {-h, -h, -h, -h, -h, h},
               {h, -h, -h, h, -h, h},
               {h, h, -h, h, h, h},
               {-h, h, -h, -h, h, h}};
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const auto wanted = [argc, argv](const char* shape) {
        return argc <= 2 ||
               std::any_of(argv + 2, argv + argc, [shape](const char* a) { return !std::strcmp(a, shape); });
    };
    const bool threaded =
        argc > 2 && std::any_of(argv + 2, argv + argc, [](const char* a) { return !std::strcmp(a, "threaded"); });
    // The threaded renderer runs in the library's own windows, on the X server.
    std::unique_ptr<lyr_test::AdoptedThread> thread;
    std::unique_ptr<lyr_test::ScopedIntegration> integration;
    std::unique_ptr<lyr_test::OffscreenArea> testArea;
    std::unique_ptr<LYR::Application> application;
    std::unique_ptr<LYR::OffRenderingArea> windowArea;
    LYR::RenderingArea* surface = nullptr;
    if (threaded) {
        application = std::make_unique<LYR::Application>();
        windowArea = std::make_unique<LYR::OffRenderingArea>();
        windowArea->Create();
        surface = windowArea.get();
    } else {
        thread = std::make_unique<lyr_test::AdoptedThread>();
        integration = std::make_unique<lyr_test::ScopedIntegration>(lyr_test::Backend::Egl);
        testArea = std::make_unique<lyr_test::OffscreenArea>();
        surface = testArea.get();
    }
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    if (!context.Create() || !context.MakeCurrent(surface))
        lyr_FrameBenchFail("no lyrix OpenGL context");
    LYR::OpenGLFunctionListInterface* f = context.GetFunctionList();
    GLuint fbo = 0;
    GLuint buffers[2] = {0, 0};
    f->glGenFramebuffers(1, &fbo);
    f->glGenRenderbuffers(2, buffers);
    f->glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    f->glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        lyr_FrameBenchFail("incomplete framebuffer object");

    // The renderer with its main container; Initialize sets the frame's OpenGL defaults.
    LYR::GraphicsRenderer renderer;
    auto container = std::make_shared<LYR::RenderContainer>();
    renderer.SetRenderContainer(container);
    renderer.SetTempObjsContainer(std::make_shared<LYR::RenderContainer>());
    renderer.Initialize();
    LYR::Viewport* viewport = renderer.GetViewport();
    const MbCube gridBox(MbCartPoint3D(-1.0, -1.0, -1.0), MbCartPoint3D(kGrid * kSpacing, kGrid * kSpacing, 1.0));
    viewport->GetCamera()->Init(MbCartPoint3D(0.0, 0.0, 100.0), MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0));
    viewport->SetOrthographicProjection(true);
    viewport->ZoomToFit(gridBox, 1.8);
    viewport->SetSizeViewport(kWidth, kHeight, true);
    const MbMatrix3D cameraView = viewport->GetCamera()->GetModelViewMatrix();

    const BoxArrays box = lyr_FrameBenchBox();
    auto* material = new LYR::Material(LYR::Color(200, 100, 50, 255));
    auto mesh = std::make_unique<LYR::MeshGeometry>();
    mesh->AddVertices(box.positions);
    mesh->AddNormals(box.normals);
    (void)mesh->AddTriangles(LYR::Triangles, material, box.indices.data(), box.indices.size(), 0, 0.0);
    for (const auto& edge : box.edges)
        (void)mesh->AddPoligonGroup(edge);
    mesh->CloseMesh();
    mesh->SetUseVertexBufferObjects(true);

    std::vector<MbMatrix3D> placements;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            LYR::RenderObject object(mesh.get(), LYR::NodeKey::GenerationKey());
            object.Translate(x * kSpacing, y * kSpacing, 0.0);
            placements.push_back(object.GetMatrix());
            if (!container->AddObject(object, 0))
                lyr_FrameBenchFail("object not added");
        }
    std::printf("frames: %d render objects of one box (12 triangles, 12 edges), %dx%d\n", kGrid * kGrid, kWidth,
                kHeight);

    // The raw side: the same arrays in buffers, the light of the frame, per object the state and
    // draws of faces and edges.
    GLuint raw[3] = {0, 0, 0};
    f->glGenBuffers(3, raw);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[0]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(box.positions.size() * 4), box.positions.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[1]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(box.normals.size() * 4), box.normals.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw[2]);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(box.indices.size() * 4), box.indices.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLuint edgeBuffer = 0;
    std::vector<float> edgeData;
    std::vector<GLint> edgeFirst;
    std::vector<GLsizei> edgeCount;
    for (const auto& edge : box.edges) {
        edgeFirst.push_back(GLint(edgeData.size() / 3));
        edgeCount.push_back(GLsizei(edge.size() / 3));
        edgeData.insert(edgeData.end(), edge.begin(), edge.end());
    }
    f->glGenBuffers(1, &edgeBuffer);
    f->glBindBuffer(GL_ARRAY_BUFFER, edgeBuffer);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(edgeData.size() * 4), edgeData.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLfloat diffuse[4] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat lightDirection[4] = {1.0f, 1.0f, 1.0f, 0.0f};

    const auto timed = [](auto&& draw) {
        const auto start = Clock::now();
        draw();
        ::glFinish();
        return zv::bench::Ms(start, Clock::now());
    };
    const auto rawFrame = [&] {
        return timed([&] {
            ::glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            ::glMatrixMode(GL_MODELVIEW);
            ::glLoadIdentity();
            ::glEnable(GL_LIGHTING);
            ::glEnable(GL_LIGHT0);
            ::glLightfv(GL_LIGHT0, GL_POSITION, lightDirection);
            ::glEnable(GL_DEPTH_TEST);
            for (const MbMatrix3D& placement : placements) {
                ::glPushMatrix();
                const MbMatrix3D full = placement * cameraView;
                ::glMultMatrixd(full.GetData());
                ::glEnable(GL_LIGHTING);
                ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
                ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
                ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
                ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
                ::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
                ::glColor4fv(diffuse);
                f->glBindBuffer(GL_ARRAY_BUFFER, raw[0]);
                ::glEnableClientState(GL_VERTEX_ARRAY);
                ::glVertexPointer(3, GL_FLOAT, 0, nullptr);
                f->glBindBuffer(GL_ARRAY_BUFFER, raw[1]);
                ::glEnableClientState(GL_NORMAL_ARRAY);
                ::glNormalPointer(GL_FLOAT, 0, nullptr);
                f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw[2]);
                f->glDrawElements(GL_TRIANGLES, GLsizei(box.indices.size()), GL_UNSIGNED_INT, nullptr);
                ::glDisableClientState(GL_NORMAL_ARRAY);
                // Edges: unlit, black, from their own buffer.
                ::glDisable(GL_LIGHTING);
                ::glColor4fv(black);
                f->glBindBuffer(GL_ARRAY_BUFFER, edgeBuffer);
                ::glVertexPointer(3, GL_FLOAT, 0, nullptr);
                for (std::size_t e = 0; e < edgeFirst.size(); ++e)
                    f->glDrawArrays(GL_LINE_STRIP, edgeFirst[e], edgeCount[e]);
                ::glDisableClientState(GL_VERTEX_ARRAY);
                f->glBindBuffer(GL_ARRAY_BUFFER, 0);
                f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                ::glPopMatrix();
            }
        });
    };
    const auto rendererFrame = [&](LYR::RenderMode mode, bool selection) {
        return [&renderer, &timed, mode, selection] {
            renderer.SetRenderMode(mode);
            LYR::GlobalFlags::SetSelectionMode(selection);
            const double ms = timed([&] { renderer.DoRender(); });
            LYR::GlobalFlags::SetSelectionMode(false);
            return ms;
        };
    };

    // Both sides should draw alike: the primitives each generates in one frame.
    LYR::OpenGLExtraFunctionListInterface* extra = context.GetExtraFunctionList();
    GLuint query = 0;
    extra->glGenQueries(1, &query);
    const auto primitives = [&](const std::function<double()>& side) {
        extra->glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        (void)side();
        extra->glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint count = 0;
        extra->glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
        return count;
    };
    std::printf("primitives per frame: raw loop %u, mode 1 %u, mode 0 %u, mode 3 %u, selection %u\n",
                primitives(rawFrame), primitives(rendererFrame(LYR::ModeShadedWithEdges, false)),
                primitives(rendererFrame(LYR::ModeShaded, false)),
                primitives(rendererFrame(LYR::ModeHiddenLinesRemoved, false)),
                primitives(rendererFrame(LYR::ModeShadedWithEdges, true)));
    extra->glDeleteQueries(1, &query);

    // The render window's thread draws the same container into its own context, which shares
    // the box's buffers with this one.
    std::unique_ptr<LYR::RenderWindow> window;
    FrameGate gate;
    const auto threadedFrame = [&gate] {
        const double ms = gate.Run(kThreadedFrames);
        return ms;
    };
    if (threaded) {
        // The render thread makes its context after the window's constructor returned: the share
        // context stays set until the window goes.
        LYR::lyr_gl_set_global_share_context(&context);
        window = std::make_unique<LYR::RenderWindow>();
        window->SetGeometry(100, 100, kWidth, kHeight);
        LYR::Renderer* threadedRenderer = window->lyr_d().m_pRenderLyrix->GetRenderer();
        threadedRenderer->SetFramePeriod(std::chrono::microseconds(0));
        threadedRenderer->SetFrameObserver(
            [&gate](const LYR::Renderer::FrameReport& report) {
                gate.OnFrame(report.m_drawn > 0);
            });
        window->lyr_d().m_pRenderLyrix->SetRenderContainer(container);
        window->SetVisible(true);
        (void)context.MakeCurrent(surface);
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    std::vector<zv::bench::Pair> pairs{
        {"threaded", threadedFrame, rawFrame, kThreadedTarget},
        {"mode1", rendererFrame(LYR::ModeShadedWithEdges, false), rawFrame, kTarget},
        {"mode0", rendererFrame(LYR::ModeShaded, false), rawFrame, 0.0},
        {"mode3", rendererFrame(LYR::ModeHiddenLinesRemoved, false), rawFrame, 0.0},
        {"selection", rendererFrame(LYR::ModeShadedWithEdges, true), rawFrame, 0.0},
    };
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const zv::bench::Pair& p) {
                                   return threaded ? p.name != "threaded" : p.name == "threaded" || !wanted(p.name.c_str());
                               }),
                pairs.end());
    zv::bench::PairTable table;
    table.ours = "DoRender";
    table.reference = "raw loop";
    table.prefix = "lyr_frame_";
    const std::vector<zv::bench::Spread> spreads = zv::bench::RunPairs(pairs, rounds, table);
    if (!spreads.empty() && pairs[0].name == "threaded")
        std::printf("threaded renderer against the raw loop: median %.2fx, target at most %.2fx: %s\n",
                    spreads[0].median, kThreadedTarget, spreads[0].median <= kThreadedTarget ? "met" : "MISSED");
    if (threaded) {
        int taken = 0;
        int drawn = 0;
        gate.Counts(&taken, &drawn);
        std::printf("threaded frames: %d taken, %d drawn\n", taken, drawn);
        gate.Close();
        window.reset();
        LYR::lyr_gl_set_global_share_context(nullptr);
        (void)context.MakeCurrent(surface);
    }
    if (!spreads.empty() && pairs[0].name == "mode1")
        std::printf("mode 1 against the raw loop: median %.2fx, target at most %.2fx: %s\n", spreads[0].median,
                    kTarget, spreads[0].median <= kTarget ? "met" : "MISSED");

    f->glDeleteBuffers(3, raw);
    f->glDeleteBuffers(1, &edgeBuffer);
    container->Clear();
    mesh.reset();
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glDeleteFramebuffers(1, &fbo);
    f->glDeleteRenderbuffers(2, buffers);
    renderer.Shutdown();
    return 0;
}
