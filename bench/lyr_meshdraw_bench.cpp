// Kernel-mesh conversion and triangle-mesh drawing of lyrix, each against its plain
// counterpart, in one run:
//  - a solid tessellated to about 1M triangles, converted into a MathGeometry (grids, edges,
//    apexes, closing the mesh) against a plain copy of the same grids into flat arrays
//    (target: at most 1.5x);
//  - on an EGL compatibility context drawing into an 800 x 600 framebuffer object (Mesa under
//    Xvfb): OpenGLDraw in shaded mode from buffer objects against one glDrawElements of buffers
//    with the same arrays (target: at most 1.1x); shaded with edges, the client-array path and
//    the identifier pass against the same raw draw (no target). A mesh of about 1M triangles in
//    1,000 index lists; each frame ends with glFinish.
//
//   xvfb-run -a lyr_meshdraw_bench [rounds]

#include "bench_support.h"
#include "gltest_platform.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_meshloader.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/mesh.h>
#include <zyn/occ_shapes.h>
#include <zyn/solid.h>

#include <BRepPrimAPI_MakeTorus.hxx>
#include <ShapeUpgrade_ShapeDivideArea.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using zv::bench::Clock;

// The grid built from this has 709 x 709 = 502,681 vertices, since neighbouring quads share their
// corners.
constexpr int kSide = 708; // quads per side: 2 x 708 x 708 = 1,002,528 triangles
// An upper bound on the number of index lists; the rounding in lyr_MeshBenchMesh makes it exactly
// 1,000 for this mesh.
constexpr int kLists = 1000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Declared noreturn because callers go on to use what they have just checked. std::exit skips the
// destructors of main's locals, so nothing is torn down after a failure.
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

// Builds a flat square in z = 0 from -1 to 1 in x and y, with all normals along +z. main loads no
// matrix, so under OpenGL's initial identity matrices the square spans the whole viewport.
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
            // Vertices run row by row, so i is the lower left corner of the quad and i + n the one
            // above it. For the first quad the triangles are 0, 1, 710 and 0, 710, 709, both
            // counter-clockwise seen from +z.
            const unsigned i = unsigned(y * n + x);
            a.indices.insert(a.indices.end(),
                             {i, i + 1, i + unsigned(n) + 1, i, i + unsigned(n) + 1, i + unsigned(n)});
        }
    return a;
}

// Splits one index array into many AddTriangles calls that share a single material, so the mesh
// draws the same triangles as the raw side but from separate lists.
std::unique_ptr<LYR::MeshGeometry> lyr_MeshBenchMesh(const Arrays& a, bool buffers)
{
    auto mesh = std::make_unique<LYR::MeshGeometry>();
    auto* material = new LYR::Material(LYR::Color(200, 100, 50, 255));
    mesh->AddVertices(a.positions);
    mesh->AddNormals(a.normals);
    const std::size_t triangles = a.indices.size() / 3;
    // Rounded up so that no more than kLists lists arise: (1,002,528 + 999) / 1,000 gives 1,003
    // triangles a list.
    const std::size_t perList = (triangles + kLists - 1) / kLists;
    for (std::size_t t = 0; t < triangles; t += perList) {
        // The min shortens the last list: 999 lists of 1,003 triangles leave 531 for it. The
        // factor 3 turns triangles into indices, as does the offset t * 3 in the call.
        const std::size_t count = std::min(perList, triangles - t) * 3;
        (void)mesh->AddTriangles(LYR::Triangles, material, a.indices.data() + t * 3, count, 0, 0.0);
    }
    mesh->CloseMesh();
    mesh->SetUseVertexBufferObjects(buffers);
    return mesh;
}

// The conversion half: a torus (curved both ways, so the triangle count follows the sag), cut
// into some 400 faces: one face of a million triangles would take the mesher many minutes.
constexpr std::size_t kConvertTriangles = 1000000;
constexpr double kConvertTarget = 1.5;
// The largest area of one face after the division. The torus has 4 x pi squared x 10 x 3, about
// 1,184 units of surface, hence at least 395 faces.
constexpr double kConvertFaceArea = 3.0;

// Counts a quadrangle as two triangles, so that grids of either kind add up to a comparable size.
// Null grids are passed over.
std::size_t lyr_MeshBenchTriangleCount(const MbMesh& mesh)
{
    std::size_t n = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
        if (const MbGrid* grid = mesh.GetGrid(g))
            n += grid->TrianglesCount() + 2 * grid->QuadranglesCount();
    return n;
}

// The torus meshed as the loader meshes items, at the sag that gives about `triangles`.
SPtr<MbMesh> lyr_MeshBenchSolidMesh(std::size_t triangles)
{
    BRepPrimAPI_MakeTorus torus(10.0, 3.0);
    ShapeUpgrade_ShapeDivideArea divide(torus.Shape());
    divide.MaxArea() = kConvertFaceArea;
    // Stopping here keeps an undivided torus, with its one huge face, away from the mesher.
    if (!divide.Perform())
        lyr_MeshBenchFail("the torus could not be divided");
    SPtr<MbSolid> solid(zyn::occ::MakeSolid(divide.Result()));
    if (!solid)
        lyr_MeshBenchFail("no solid");
    // Only a first guess; the two passes below rescale it from the count it really gives.
    double sag = 0.002;
    SPtr<MbMesh> mesh(LYR::lyr_TessellateItem(*solid, sag));
    // The count goes as 1 / sag on a surface curved both ways; two corrections come close.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t n = lyr_MeshBenchTriangleCount(*mesh);
        if (n == 0)
            lyr_MeshBenchFail("the solid gave no triangles");
        // Scales the sag by the ratio of the count found to the count wanted. With 250,000
        // triangles at 0.002 and a million wanted, the next sag is 0.002 x 0.25 = 0.0005. The zero
        // check above matters because a count of 0 would turn the sag into 0.
        sag *= double(n) / double(triangles);
        mesh = SPtr<MbMesh>(LYR::lyr_TessellateItem(*solid, sag));
    }
    std::printf("solid: torus R 10 r 3 in %zu faces at sag %.6f: %zu grids, %zu triangles, %zu edges, %zu apexes\n",
                solid->GetFacesCount(), sag, mesh->GridsCount(), lyr_MeshBenchTriangleCount(*mesh),
                mesh->PolygonsCount(), mesh->ApexCount());
    return mesh;
}

// Both sides of the conversion pair add a size taken from their result, and main reads the sum for
// its exit code. That keeps the results in use, so the work behind them cannot be discarded as
// dead.
std::size_t g_meshBenchSink = 0;

// A kernel mesh into a new MathGeometry, as the representation's reply handler does it.
double lyr_MeshBenchConvert(const MbMesh& mesh)
{
    // Created before the clock starts and destroyed after it stops, so neither construction nor
    // release of the geometry counts.
    auto geometry = std::make_unique<LYR::MathGeometry>();
    const auto start = Clock::now();
    geometry->SetPendingMesh(&mesh);
    geometry->UpdateGeometry();
    const double ms = zv::bench::Ms(start, Clock::now());
    g_meshBenchSink += geometry->GetVertexCount();
    return ms;
}

// The floor: the same grids copied into flat arrays, indices offset by the earlier grids.
double lyr_MeshBenchFlatCopy(const MbMesh& mesh)
{
    Arrays flat;
    const auto start = Clock::now();
    // The first walk over the grids only sums sizes, so that the reserves below spare the copy any
    // reallocation. It lies inside the timed part, as do the reserves.
    std::size_t points = 0;
    std::size_t triangles = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
        if (const MbGrid* grid = mesh.GetGrid(g)) {
            points += grid->PointsCount();
            triangles += grid->TrianglesCount();
        }
    flat.positions.reserve(3 * points);
    flat.normals.reserve(3 * points);
    flat.indices.reserve(3 * triangles);
    // Number of points copied from earlier grids. Each grid numbers its points from 0, so after a
    // first grid of 100 points index 5 of the second becomes 105.
    unsigned base = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
        const MbGrid* grid = mesh.GetGrid(g);
        if (!grid)
            continue;
        const std::size_t n = grid->PointsCount();
        for (std::size_t i = 0; i < n; ++i) {
            MbFloatPoint3D p;
            MbFloatVector3D v;
            grid->GetPoint(i, p);
            (void)grid->GetNormal(i, v);
            flat.positions.insert(flat.positions.end(), {p.x, p.y, p.z});
            flat.normals.insert(flat.normals.end(), {v.x, v.y, v.z});
        }
        std::uint32_t i0 = 0;
        std::uint32_t i1 = 0;
        std::uint32_t i2 = 0;
        for (std::size_t t = 0; t < grid->TrianglesCount(); ++t)
            if (grid->GetTriangleIndex(t, i0, i1, i2))
                flat.indices.insert(flat.indices.end(), {i0 + base, i1 + base, i2 + base});
        // Advanced only after the grid's triangles are written, as they still need the old offset.
        // A null grid adds no points and leaves it unchanged.
        base += unsigned(n);
    }
    const double ms = zv::bench::Ms(start, Clock::now());
    g_meshBenchSink += flat.indices.size();
    return ms;
}

void lyr_MeshBenchConversionHalf(int rounds)
{
    const SPtr<MbMesh> mesh = lyr_MeshBenchSolidMesh(kConvertTriangles);
    // The lambdas hold the mesh by reference; it is declared first and outlives the runs.
    std::vector<zv::bench::Pair> pairs{
        {"convert_solid", [&] { return lyr_MeshBenchConvert(*mesh); }, [&] { return lyr_MeshBenchFlatCopy(*mesh); },
         kConvertTarget},
    };
    zv::bench::PairTable table;
    table.reference = "flat copy";
    table.prefix = "lyr_meshdraw_";
    // There is one pair, so the front entry read below is its result.
    const std::vector<zv::bench::Spread> spreads = zv::bench::RunPairs(pairs, rounds, table);
    std::printf("convert_solid target at most %.1fx: %s\n\n", kConvertTarget,
                spreads.front().median <= kConvertTarget ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // A count that is not a number reads as 0 from atoi and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    lyr_test::AdoptedThread thread;
    lyr_test::ScopedIntegration integration(lyr_test::Backend::Egl);
    // Runs before any OpenGL context exists, and its solid and mesh are released before the
    // drawing half allocates its own.
    lyr_MeshBenchConversionHalf(rounds);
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
    // Stays bound until the cleanup, so the raw draw and the mesh draws land in the same 800 x 600
    // target.
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ::glViewport(0, 0, kWidth, kHeight);
    ::glEnable(GL_DEPTH_TEST);

    const Arrays arrays = lyr_MeshBenchArrays();
    std::printf("mesh: %zu vertices, %zu triangles in %d lists, %dx%d\n", arrays.positions.size() / 3,
                arrays.indices.size() / 3, kLists, kWidth, kHeight);
    // The two meshes differ only in the buffer switch, so the client-array figure reflects the
    // path taken and not the data.
    auto buffered = lyr_MeshBenchMesh(arrays, true);
    auto client = lyr_MeshBenchMesh(arrays, false);

    // The raw side: buffers with the same arrays, one glDrawElements.
    GLuint raw[3] = {0, 0, 0};
    f->glGenBuffers(3, raw);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[0]);
    // Sizes are in bytes, 4 for a float or an unsigned: 502,681 x 3 x 4 = 6,032,172 for the
    // positions.
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.positions.size() * 4), arrays.positions.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, raw[1]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(arrays.normals.size() * 4), arrays.normals.data(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw[2]);
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(arrays.indices.size() * 4), arrays.indices.data(),
                    GL_STATIC_DRAW);
    // With a buffer bound, OpenGL reads array pointers as offsets into it. Leaving both targets at
    // 0 lets the client-array mesh pass real addresses.
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Times clear, draw and glFinish together. OpenGL calls may return before the work is done, so
    // without the finish inside the span mostly the queueing would be measured.
    const auto frame = [&](auto&& draw) {
        const auto start = Clock::now();
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        ::glFinish();
        return zv::bench::Ms(start, Clock::now());
    };
    const auto rawFrame = [&] {
        return frame([&] {
            // glVertexPointer and glNormalPointer take the buffer bound at the moment of the call,
            // so each bind must come right before its pointer. The null pointers mean offset 0 in
            // that buffer.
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
            // Undoes the bindings each frame, because the next frame may be a mesh drawing from
            // client memory.
            f->glBindBuffer(GL_ARRAY_BUFFER, 0);
            f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        });
    };
    // Returns a callable for the pair table. Mode, state and selection are copied into it, but the
    // mesh and the frame helper are held by reference and must outlive the runs.
    const auto meshFrame = [&](LYR::MeshGeometry& mesh, LYR::RenderMode mode, LYR::RenderingState state,
                               bool selection) {
        return [&mesh, mode, state, selection, &frame] {
            LYR::RenderState rs;
            rs.SetRenderingMode(mode);
            rs.SetRenderingState(state);
            // Selection mode is a global flag, so it is raised for this frame alone and lowered
            // straight after. Left on, it would carry over into the other shapes' frames. Both
            // switches stand outside the timed span.
            LYR::GlobalFlags::SetSelectionMode(selection);
            const double ms = frame([&] { mesh.DoRender(rs); });
            LYR::GlobalFlags::SetSelectionMode(false);
            return ms;
        };
    };

    std::vector<zv::bench::Pair> pairs{
        {"shaded_buffers", meshFrame(*buffered, LYR::ModeShaded, LYR::StateDefault, false), rawFrame, 1.1},
        {"shaded_edges_buffers", meshFrame(*buffered, LYR::ModeShadedWithEdges, LYR::StateDefault, false), rawFrame,
         0.0},
        {"shaded_client", meshFrame(*client, LYR::ModeShaded, LYR::StateDefault, false), rawFrame, 0.0},
        {"identifier_pass", meshFrame(*buffered, LYR::ModeShaded, LYR::StatePrimitiveSelection, true), rawFrame,
         0.0},
    };
    zv::bench::PairTable table;
    table.reference = "raw glDrawElements";
    table.prefix = "lyr_meshdraw_";
    zv::bench::RunPairs(pairs, rounds, table);

    // Buffers, meshes and framebuffer go while the context is still current, since deleting OpenGL
    // objects needs one. DoneCurrent therefore comes last.
    f->glDeleteBuffers(3, raw);
    buffered.reset();
    client.reset();
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glDeleteFramebuffers(1, &fbo);
    f->glDeleteRenderbuffers(1, &colour);
    f->glDeleteRenderbuffers(1, &depth);
    context.DoneCurrent();
    // A sum of zero means the conversion half produced neither vertices nor indices, which is
    // reported as failure.
    return g_meshBenchSink == 0 ? 1 : 0;
}
