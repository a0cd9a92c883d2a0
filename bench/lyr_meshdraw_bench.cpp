// Triangle-mesh drawing of lyrix against the raw OpenGL draw of the same data, in one run, on
// an EGL compatibility context drawing into an 800 x 600 framebuffer object (Mesa under Xvfb):
//  - OpenGLDraw in shaded mode from buffer objects against one glDrawElements of buffers with
//    the same arrays (target: at most 1.1x);
//  - shaded with edges, the client-array path and the identifier pass, against the same raw
//    draw (no target).
// A mesh of about 1M triangles in 1,000 index lists; each frame ends with glFinish.
//
//   xvfb-run -a lyr_meshdraw_bench [rounds]

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using zv::bench::Clock;

constexpr int kSide = 708; // quads per side: 2 x 708 x 708 = 1,002,528 triangles
constexpr int kLists = 1000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

[[noreturn]] void lyr_MeshBenchFail(const char* what)
{
    std::fprintf(stderr, "lyr_meshdraw_bench: %s\n", what);
    std::exit(1);
}

struct Arrays {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<unsigned> indices;
};

Arrays lyr_MeshBenchArrays()
{
    Arrays a;
    const int n = kSide + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            a.positions.insert(a.positions.end(), {-1.0f + 2.0f * x / kSide, -1.0f + 2.0f * y / kSide, 0.0f});
            a.normals.insert(a.normals.end(), {0.0f, 0.0f, 1.0f});
        }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned i = unsigned(y * n + x);
            a.indices.insert(a.indices.end(),
                             {i, i + 1, i + unsigned(n) + 1, i, i + unsigned(n) + 1, i + unsigned(n)});
        }
    return a;
}

std::unique_ptr<LYR::MeshGeometry> lyr_MeshBenchMesh(const Arrays& a, bool buffers)
{
    auto mesh = std::make_unique<LYR::MeshGeometry>();
    auto* material = new LYR::Material(LYR::Color(200, 100, 50, 255));
    mesh->AddVertices(a.positions);
    mesh->AddNormals(a.normals);
    const std::size_t triangles = a.indices.size() / 3;
    const std::size_t perList = (triangles + kLists - 1) / kLists;
    for (std::size_t t = 0; t < triangles; t += perList) {
        const std::size_t count = std::min(perList, triangles - t) * 3;
        (void)mesh->AddTriangles(LYR::Triangles, material, a.indices.data() + t * 3, count, 0, 0.0);
    }
    mesh->CloseMesh();
    mesh->SetUseVertexBufferObjects(buffers);
    return mesh;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration(lyr_test::Backend::Egl);
    lyr_test::OffscreenArea area;
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    if (!context.Create() || !context.MakeCurrent(&area))
        lyr_MeshBenchFail("no lyrix OpenGL context");
    LYR::GlobalFlags::Initialize();
    LYR::OpenGLFunctionListInterface* f = context.GetFunctionList();
    GLuint fbo = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    f->glGenFramebuffers(1, &fbo);
    f->glGenRenderbuffers(1, &colour);
    f->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    f->glGenRenderbuffers(1, &depth);
    f->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ::glViewport(0, 0, kWidth, kHeight);
    ::glEnable(GL_DEPTH_TEST);

    const Arrays arrays = lyr_MeshBenchArrays();
    std::printf("mesh: %zu vertices, %zu triangles in %d lists, %dx%d\n", arrays.positions.size() / 3,
                arrays.indices.size() / 3, kLists, kWidth, kHeight);
    auto buffered = lyr_MeshBenchMesh(arrays, true);
    auto client = lyr_MeshBenchMesh(arrays, false);

    // The raw side: buffers with the same arrays, one glDrawElements.
    GLuint raw[3] = {0, 0, 0};
    f->glGenBuffers(3, raw);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[0]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.positions.size() * 4), arrays.positions.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[1]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.normals.size() * 4), arrays.normals.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw[2]);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(arrays.indices.size() * 4), arrays.indices.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    const auto frame = [&](auto&& draw) {
        const auto start = Clock::now();
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        ::glFinish();
        return zv::bench::Ms(start, Clock::now());
    };
    const auto rawFrame = [&] {
        return frame([&] {
            f->glBindBuffer(GL_ARRAY_BUFFER, raw[0]);
            ::glEnableClientState(GL_VERTEX_ARRAY);
            ::glVertexPointer(3, GL_FLOAT, 0, nullptr);
            f->glBindBuffer(GL_ARRAY_BUFFER, raw[1]);
            ::glEnableClientState(GL_NORMAL_ARRAY);
            ::glNormalPointer(GL_FLOAT, 0, nullptr);
            f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw[2]);
            f->glDrawElements(GL_TRIANGLES, GLsizei(arrays.indices.size()), GL_UNSIGNED_INT, nullptr);
            ::glDisableClientState(GL_VERTEX_ARRAY);
            ::glDisableClientState(GL_NORMAL_ARRAY);
            f->glBindBuffer(GL_ARRAY_BUFFER, 0);
            f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        });
    };
    const auto meshFrame = [&](LYR::MeshGeometry& mesh, LYR::RenderMode mode, LYR::RenderingState state,
                               bool selection) {
        return [&mesh, mode, state, selection, &frame] {
            LYR::RenderState rs;
            rs.SetRenderingMode(mode);
            rs.SetRenderingState(state);
            LYR::GlobalFlags::SetSelectionMode(selection);
            const double ms = frame([&] { mesh.DoRender(rs); });
            LYR::GlobalFlags::SetSelectionMode(false);
            return ms;
        };
    };

    std::vector<zv::bench::Pair> pairs{
        {"shaded_buffers", meshFrame(*buffered, LYR::ModeShaded, LYR::StateDefault, false), rawFrame, true},
        {"shaded_edges_buffers", meshFrame(*buffered, LYR::ModeShadedWithEdges, LYR::StateDefault, false), rawFrame,
         false},
        {"shaded_client", meshFrame(*client, LYR::ModeShaded, LYR::StateDefault, false), rawFrame, false},
        {"identifier_pass", meshFrame(*buffered, LYR::ModeShaded, LYR::StatePrimitiveSelection, true), rawFrame,
         false},
    };
    zv::bench::PairTable table;
    table.reference = "raw glDrawElements";
    table.prefix = "lyr_meshdraw_";
    zv::bench::RunPairs(pairs, rounds, table);

    f->glDeleteBuffers(3, raw);
    buffered.reset();
    client.reset();
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glDeleteFramebuffers(1, &fbo);
    f->glDeleteRenderbuffers(1, &colour);
    f->glDeleteRenderbuffers(1, &depth);
    context.DoneCurrent();
    return 0;
}
