// Render objects of lyrix against a raw OpenGL loop issuing the same state and draws, in one run,
// on an EGL compatibility context drawing into an 800 x 600 framebuffer object (Mesa under Xvfb):
//  - 10,000 render objects sharing one small buffered mesh (a cube: 12 triangles, 12 edges),
//    placed on a 100 x 100 grid, drawn with OGLDrawGivenMode in mode 0 (shaded) with a viewport,
//    against per object: push, glMultMatrixd of placement times the camera's model-view,
//    glPolygonMode, the material, the buffered glDrawElements, pop (target: at most 1.2x);
//  - the same in mode 1 (faces and edges) and in mode 0 with one section plane through every
//    cube, against the same raw loop (no target);
//  - the mesh's own DoRender under the same push, multiply and pop without render objects, to
//    tell the render object's share from the mesh drawing's (no target).
// Each frame ends with glFinish.
//
//   xvfb-run -a lyr_renderobject_bench [rounds] [shape ...]
// Named shapes run alone (the capped plane takes seconds a frame).

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/common/lyr_globalflags.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingutil.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"

#include <zyn/placement.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace {

using zv::bench::Clock;

constexpr int kGrid = 100; // objects per side
constexpr double kSpacing = 2.0;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kTarget = 1.2;

[[noreturn]] void lyr_RenderObjectBenchFail(const char* what)
{
    std::fprintf(stderr, "lyr_renderobject_bench: %s\n", what);
    std::exit(1);
}

// A unit cube centred at the origin: four vertices and one normal per face, the faces
// counter-clockwise seen from outside.
struct CubeArrays {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<unsigned> indices;
};

CubeArrays lyr_RenderObjectBenchCube()
{
    CubeArrays c;
    const float h = 0.5f;
    // Per face: normal, then four corners.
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
    return c;
}

std::unique_ptr<LYR::MeshGeometry> lyr_RenderObjectBenchMesh(const CubeArrays& c, LYR::Material* material)
{
    auto mesh = std::make_unique<LYR::MeshGeometry>();
    mesh->AddVertices(c.positions);
    mesh->AddNormals(c.normals);
    (void)mesh->AddTriangles(LYR::Triangles, material, c.indices.data(), c.indices.size(), 0, 0.0);
    const float h = 0.5f;
    (void)mesh->AddPoligonGroup({-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h, -h, -h, -h});
    (void)mesh->AddPoligonGroup({-h, -h, h, h, -h, h, h, h, h, -h, h, h, -h, -h, h});
    (void)mesh->AddPoligonGroup({-h, -h, -h, -h, -h, h});
    (void)mesh->AddPoligonGroup({h, -h, -h, h, -h, h});
    (void)mesh->AddPoligonGroup({h, h, -h, h, h, h});
    (void)mesh->AddPoligonGroup({-h, h, -h, -h, h, h});
    mesh->CloseMesh();
    mesh->SetUseVertexBufferObjects(true);
    return mesh;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const auto wanted = [argc, argv](const char* shape) {
        return argc <= 2 ||
               std::any_of(argv + 2, argv + argc, [shape](const char* a) { return !std::strcmp(a, shape); });
    };
    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration(lyr_test::Backend::Egl);
    lyr_test::OffscreenArea area;
    LYR::OpenGLContext context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    if (!context.Create() || !context.MakeCurrent(&area))
        lyr_RenderObjectBenchFail("no lyrix OpenGL context");
    LYR::GlobalFlags::Initialize();
    // Both sides draw every object: the raw loop has no culling.
    LYR::GlobalFlags::SetPixelCulling(false);
    LYR::OpenGLFunctionListInterface* f = context.GetFunctionList();
    GLuint fbo = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
    f->glGenFramebuffers(1, &fbo);
    f->glGenRenderbuffers(1, &colour);
    f->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    f->glGenRenderbuffers(1, &depthStencil);
    f->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        lyr_RenderObjectBenchFail("incomplete framebuffer object");

    // The view: the whole grid in an orthographic projection, the model-view stack at identity
    // (a render object multiplies in its placement times the camera's model-view).
    const MbCube gridBox(MbCartPoint3D(-1.0, -1.0, -1.0), MbCartPoint3D(kGrid * kSpacing, kGrid * kSpacing, 1.0));
    LYR::Viewport viewport;
    viewport.GetCamera()->Init(MbCartPoint3D(0.0, 0.0, 100.0), MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0));
    viewport.ZoomToFit(gridBox, 1.8);
    viewport.SetSizeViewport(kWidth, kHeight, true);
    viewport.SetDistanceClippingPlane(gridBox);
    viewport.InitOpenGl();
    context.oglMatrixMode(GL_MODELVIEW);
    context.oglLoadIdentity();
    ::glDisable(GL_LIGHTING);
    const MbMatrix3D cameraView = viewport.GetCamera()->GetModelViewMatrix();

    const CubeArrays cube = lyr_RenderObjectBenchCube();
    auto* material = new LYR::Material(LYR::Color(200, 100, 50, 255));
    auto mesh = lyr_RenderObjectBenchMesh(cube, material);

    std::vector<LYR::RenderObject> objects;
    std::vector<MbMatrix3D> placements;
    objects.reserve(kGrid * kGrid);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            objects.emplace_back(mesh.get());
            objects.back().Translate(x * kSpacing, y * kSpacing, 0.0);
            placements.push_back(objects.back().GetMatrix());
        }
    // One plane through the middle of every cube, removing the half towards the camera, so the
    // camera looks into every cut and its cap.
    LYR::CuttingUtil cutting;
    const LYR::SectionPlaneId plane =
        cutting.AddSectionPlane(MbPlacement3D(MbCartPoint3D(), MbVector3D(0.0, 0.0, 1.0)));
    if (plane == 0)
        lyr_RenderObjectBenchFail("no section plane");
    cutting.Invert(plane, true);
    std::printf("render objects: %d of one cube (12 triangles, 12 edges), %dx%d\n", kGrid * kGrid, kWidth, kHeight);

    // The raw side: the same buffers, state and draws per object.
    GLuint raw[3] = {0, 0, 0};
    f->glGenBuffers(3, raw);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[0]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cube.positions.size() * 4), cube.positions.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[1]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cube.normals.size() * 4), cube.normals.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw[2]);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(cube.indices.size() * 4), cube.indices.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLfloat diffuse[4] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    const auto frame = [&](auto&& draw) {
        const auto start = Clock::now();
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        draw();
        ::glFinish();
        return zv::bench::Ms(start, Clock::now());
    };
    const auto rawFrame = [&] {
        return frame([&] {
            for (const MbMatrix3D& placement : placements) {
                ::glPushMatrix();
                const MbMatrix3D full = placement * cameraView;
                ::glMultMatrixd(full.GetData());
                ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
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
                f->glDrawElements(GL_TRIANGLES, GLsizei(cube.indices.size()), GL_UNSIGNED_INT, nullptr);
                ::glDisableClientState(GL_VERTEX_ARRAY);
                ::glDisableClientState(GL_NORMAL_ARRAY);
                f->glBindBuffer(GL_ARRAY_BUFFER, 0);
                f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                ::glPopMatrix();
            }
        });
    };
    const auto objectFrame = [&](LYR::RenderMode mode, bool planes) {
        return [&objects, &viewport, &cutting, &cameraView, &frame, mode, planes] {
            return frame([&] {
                if (planes)
                    cutting.PrepareClipMode(cameraView);
                for (LYR::RenderObject& object : objects)
                    object.OGLDrawGivenMode(mode, false, &viewport, planes ? &cutting : nullptr);
            });
        };
    };

    // Both sides must draw the same: the primitives each generates in one frame.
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
    std::printf("primitives per frame: raw loop %u, mode 0 %u, mode 1 %u, mode 0 with the plane %u\n",
                primitives(rawFrame), primitives(objectFrame(LYR::ModeShaded, false)),
                primitives(objectFrame(LYR::ModeShadedWithEdges, false)),
                wanted("mode0_one_capped_plane") ? primitives(objectFrame(LYR::ModeShaded, true)) : 0u);
    extra->glDeleteQueries(1, &query);

    // The mesh drawing alone, per object, with the matrices a render object would apply.
    LYR::RenderState meshState;
    const auto meshOnly = [&] {
        return frame([&] {
            for (const MbMatrix3D& placement : placements) {
                context.oglPushMatrix();
                context.oglMultMatrix(placement * cameraView);
                ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                mesh->SetLevelDetail(20);
                mesh->DoRender(meshState);
                context.oglPopMatrix();
            }
        });
    };
    std::vector<zv::bench::Pair> pairs{
        {"mode0", objectFrame(LYR::ModeShaded, false), rawFrame, kTarget},
        {"mode1", objectFrame(LYR::ModeShadedWithEdges, false), rawFrame, 0.0},
        {"mode0_one_capped_plane", objectFrame(LYR::ModeShaded, true), rawFrame, 0.0},
        {"mesh_draw_only", meshOnly, rawFrame, 0.0},
    };
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const zv::bench::Pair& p) { return !wanted(p.name.c_str()); }),
                pairs.end());
    zv::bench::PairTable table;
    table.reference = "raw loop";
    table.prefix = "lyr_renderobject_";
    const std::vector<zv::bench::Spread> spreads = zv::bench::RunPairs(pairs, rounds, table);
    if (!spreads.empty() && pairs[0].name == "mode0")
        std::printf("mode 0 against the raw loop: median %.2fx, target at most %.1fx: %s\n", spreads[0].median,
                    kTarget, spreads[0].median <= kTarget ? "met" : "MISSED");

    f->glDeleteBuffers(3, raw);
    objects.clear();
    mesh.reset();
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glDeleteFramebuffers(1, &fbo);
    f->glDeleteRenderbuffers(1, &colour);
    f->glDeleteRenderbuffers(1, &depthStencil);
    context.DoneCurrent();
    return 0;
}
