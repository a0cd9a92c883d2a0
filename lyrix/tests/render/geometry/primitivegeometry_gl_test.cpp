// A parametric primitive built by its builder on a worker thread while the drawing thread draws
// it, as the engine's geometry loading and the frame do.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_primitiverep.h"
#include "rendering/lyr_renderstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace LYR;

namespace {

// A box of the default size: six strips of two triangles; edges: two closed loops of four
// segments and four single segments.
constexpr GLuint kBoxTriangles = 12;
constexpr GLuint kBoxEdgeSegments = 12;

class PrimitiveDrawGLTest : public lyr_test::GLTest
{
protected:
    PrimitiveDrawGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        GlobalFlags::Initialize();
        m_target = std::make_unique<lyr_test::TestFramebuffer>(64, 64);
        ::glViewport(0, 0, 64, 64);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glOrtho(-4, 4, -4, 4, -4, 4);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        Extra()->glGenQueries(1, &m_query);
    }
    void TearDown() override
    {
        if (m_query)
            Extra()->glDeleteQueries(1, &m_query);
        m_target.reset();
    }

    static OpenGLExtraFunctionListInterface* Extra()
    {
        return OpenGLContextInterface::GetCurrentContext()->GetExtraFunctionList();
    }

    GLuint CountPrimitives(MeshGeometry& mesh, const RenderState& state)
    {
        Extra()->glBeginQuery(GL_PRIMITIVES_GENERATED, m_query);
        mesh.DoRender(state);
        Extra()->glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint count = 0;
        Extra()->glGetQueryObjectuiv(m_query, GL_QUERY_RESULT, &count);
        return count;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    GLuint m_query = 0;
};

struct WorkerRow {
    const char* name;
    bool buffers;
};

class PrimitiveWorkerBuildGLTest : public PrimitiveDrawGLTest, public ::testing::WithParamInterface<WorkerRow>
{};

// The frame's per-geometry calls (box, level, draw) run against the builder running on a
// worker, from before the first build until long after it.
TEST_P(PrimitiveWorkerBuildGLTest, DrawingWhileTheBuilderRunsOnAWorker)
{
    BoxRep rep;
    BoxGeometry* box = rep.GetGeometry();
    box->SetUseVertexBufferObjects(GetParam().buffers);
    std::shared_ptr<GeometryBuilder> builder = rep.GetGeometryBuilder();
    RenderState state;
    state.SetRenderingMode(ModeShadedWithEdges);

    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    std::thread worker([&] {
        while (!go.load())
            std::this_thread::yield();
        while (!stop.load())
            if (builder->CreateGeometry() == box)
                built.fetch_add(1);
    });
    go.store(true);
    int drawnAfterBuild = 0;
    // Draws until 200 frames came after the first build; the worker may start late on a busy
    // machine, so the bound is a deadline, not a count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (drawnAfterBuild < 200 && std::chrono::steady_clock::now() < deadline) {
        const bool wasBuilt = built.load() > 0;
        (void)box->GetBoundingBox();
        box->SetLevelDetail(20);
        box->DoRender(state);
        if (wasBuilt)
            ++drawnAfterBuild;
    }
    stop.store(true);
    worker.join();

    ASSERT_GT(built.load(), 0);
    EXPECT_EQ(drawnAfterBuild, 200);
    EXPECT_EQ(box->GetMaterialCount(), 1u);
    EXPECT_EQ(box->GetVertexCount(), 24u);
    EXPECT_DOUBLE_EQ(box->GetBoundingBox().pmax.x, 2.0);
    EXPECT_EQ(CountPrimitives(*box, state), kBoxTriangles + kBoxEdgeSegments);
}

INSTANTIATE_TEST_SUITE_P(Arrays, PrimitiveWorkerBuildGLTest,
                         ::testing::Values(WorkerRow{"client_arrays", false}, WorkerRow{"buffers", true}),
                         [](const ::testing::TestParamInfo<WorkerRow>& info) {
                             return std::string(info.param.name);
                         });

// Before any build the drawing thread leaves the primitive alone: nothing drawn, no default
// material added, an empty box; a later build on this thread publishes it, and emptying it
// from outside hides it again until the next build.
TEST_F(PrimitiveDrawGLTest, UnbuiltAndClearedPrimitivesDrawNothing)
{
    BoxGeometry box;
    RenderState state;
    state.SetRenderingMode(ModeShadedWithEdges);
    EXPECT_EQ(CountPrimitives(box, state), 0u);
    EXPECT_EQ(box.GetMaterialCount(), 0u);
    EXPECT_TRUE(box.GetBoundingBox().IsEmpty());

    box.UpdateGeometry();
    EXPECT_EQ(CountPrimitives(box, state), kBoxTriangles + kBoxEdgeSegments);
    EXPECT_FALSE(box.GetBoundingBox().IsEmpty());

    box.Clear();
    EXPECT_EQ(CountPrimitives(box, state), 0u);
    EXPECT_TRUE(box.GetBoundingBox().IsEmpty());
    box.UpdateGeometry();
    EXPECT_EQ(CountPrimitives(box, state), kBoxTriangles + kBoxEdgeSegments);

    // A setter rebuilds and publishes at once.
    box.SetWidth(3.0);
    EXPECT_EQ(CountPrimitives(box, state), kBoxTriangles + kBoxEdgeSegments);
    EXPECT_DOUBLE_EQ(box.GetBoundingBox().pmax.x, 1.5);
}

} // namespace
