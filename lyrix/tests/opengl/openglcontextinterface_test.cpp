// The matrix emulation against the legacy stacks of a real compatibility context, the lighting
// switch, the current-context pointer and the extension check.

#include "gltest_fixture.h"

#include "opengl/lyr_openglcontextinterface.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

using lyr_test::GLTest;

// Compares the library's own matrix stacks with those of OpenGL by sending each operation through
// the context and then reading both sides. A matrix mode has to be chosen through the context
// first, since that selects the stack the later calls act on; modelview and projection are
// emulated, other modes only reach OpenGL. The remaining tests cover the lighting switch, failed
// checks on contexts never created, the current context of each thread, and the extension names,
// which are read once and shared by the process.
class ContextInterfaceTest : public GLTest
{};

// Takes the name of a matrix, such as GL_MODELVIEW_MATRIX, and not a mode. The 16 values are
// stored in the order OpenGL returns them, which is the order the comparison below walks through.
MbMatrix3D lyr_GLMatrix(GLenum which)
{
    double m[16] = {};
    glGetDoublev(which, m);
    MbMatrix3D result;
    result.SetData(m);
    return result;
}

::testing::AssertionResult lyr_SameMatrix(const MbMatrix3D& emulated, const MbMatrix3D& legacy)
{
    // OpenGL keeps its matrices in single precision.
    double scale = 1.0;
    // The tolerance grows with the largest element but never drops below 1e-5: a largest element
    // of 200 allows a difference of 0.002, one of 0.5 still allows 0.00001.
    for (int i = 0; i < 16; ++i)
        scale = std::max(scale, std::abs(emulated.GetData()[i]));
    for (int i = 0; i < 16; ++i) {
        const double a = emulated.GetData()[i];
        const double b = legacy.GetData()[i];
        if (std::abs(a - b) > 1e-5 * scale)
            return ::testing::AssertionFailure() << "element " << i << ": emulated " << a << ", OpenGL " << b;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ContextInterfaceTest, RandomSequencesKeepTheEmulatedTopsEqualToOpenGL)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    LYR::OpenGLContextInterface* ctx = c->m_context.get();
    // A fixed seed repeats the same steps in every run, so a failure can be reproduced.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::uniform_real_distribution<double> positive(0.5, 3.0);
    const auto randomMatrix = [&] {
        MbMatrix3D m;
        // The added 3 keeps the z part of the axis between 1 and 5, so the axis never has zero
        // length.
        m.RotateAbout(MbVector3D(value(random), value(random), value(random) + 3.0), value(random));
        m.Scale(positive(random), positive(random), positive(random));
        m.Move(value(random), value(random), value(random));
        m.SetEl(0, 3, 0.1 * value(random)); // a projective column as well
        return m;
    };
    // Tracks how many matrices each stack holds, modelview at index 0 and projection at 1. Both
    // start with one.
    int depth[2] = {1, 1};
    std::string trail;
    for (int step = 0; step < 400; ++step) {
        const unsigned mode = random() % 2 ? GL_PROJECTION : GL_MODELVIEW;
        int& d = depth[mode == GL_PROJECTION ? 1 : 0];
        // Chosen anew for each step, so the operation below lands on the stack whose depth d
        // refers to.
        ctx->oglMatrixMode(mode);
        const int op = static_cast<int>(random() % 7);
        switch (op) {
        case 0:
            ctx->oglLoadIdentity();
            break;
        case 1:
            if (d < 2) { // Mesa's projection stack holds 32 matrices at least; keep well inside
                ctx->oglPushMatrix();
                ++d;
            }
            break;
        case 2:
            // The last matrix is never popped here, because the underflow would count as a failure
            // at the error check below.
            if (d > 1) {
                ctx->oglPopMatrix();
                --d;
            }
            break;
        case 3:
            ctx->oglLoadMatrix(randomMatrix());
            break;
        case 4:
            ctx->oglMultMatrix(randomMatrix());
            break;
        case 5:
            // Left and bottom lie between -3 and -0.5, right and top between 0.5 and 3. The volume
            // is therefore at least 1 wide and high, and OpenGL cannot reject it for equal planes.
            ctx->oglOrtho(-positive(random), positive(random), -positive(random), positive(random), 0.1, 10.0);
            break;
        default:
            ctx->oglFrustum(-positive(random), positive(random), -positive(random), positive(random), 0.5, 20.0);
        }
        // The failure message shows the whole history, one digit a step: "143" is push, multiply,
        // load. A push or pop skipped for its depth is recorded as well.
        trail += std::to_string(op);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << trail;
        // Both stacks are compared after every step, so an operation that also touched the other
        // stack is noticed at once.
        ASSERT_TRUE(lyr_SameMatrix(ctx->GetModelViewMatrix(), lyr_GLMatrix(GL_MODELVIEW_MATRIX))) << trail;
        ASSERT_TRUE(lyr_SameMatrix(ctx->GetProjectionMatrix(), lyr_GLMatrix(GL_PROJECTION_MATRIX))) << trail;
    }
}

TEST_F(ContextInterfaceTest, PoppingTheLastMatrixIsRefusedAsOpenGLRefusesIt)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    LYR::OpenGLContextInterface* ctx = c->m_context.get();
    ctx->oglMatrixMode(GL_MODELVIEW);
    MbMatrix3D m;
    // A matrix other than the identity, so that a stack emptied and started afresh would be told
    // apart from one left alone.
    m.Move(1.0, 2.0, 3.0);
    ctx->oglLoadMatrix(m);

    lyr_test::DebuggerCapture capture;
    // The stack holds one matrix, so this pop and the next must both be refused, on the emulated
    // side and in OpenGL.
    ctx->oglPopMatrix();
    ctx->oglPopMatrix();

    EXPECT_TRUE(lyr_SameMatrix(ctx->GetModelViewMatrix(), m));
    EXPECT_TRUE(lyr_SameMatrix(lyr_GLMatrix(GL_MODELVIEW_MATRIX), m));
    ctx->oglPushMatrix(); // the stack still works
    ctx->oglPopMatrix();
    EXPECT_TRUE(lyr_SameMatrix(ctx->GetModelViewMatrix(), m));
    EXPECT_TRUE(capture.Contains("underflow"));
}

TEST_F(ContextInterfaceTest, BeforeAModeIsChosenStackOperationsChangeNothing)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    LYR::OpenGLContextInterface* ctx = c->m_context.get();
    // Set directly in OpenGL and not through the context, which therefore still has no mode of its
    // own.
    glMatrixMode(GL_MODELVIEW);
    // Moves the legacy matrix away from the identity; otherwise a load of the identity that
    // slipped through would go unnoticed.
    glTranslated(1.0, 0.0, 0.0);
    const MbMatrix3D legacy = lyr_GLMatrix(GL_MODELVIEW_MATRIX);
    MbMatrix3D m;
    m.Scale(2.0);
    ctx->oglLoadIdentity();
    ctx->oglPushMatrix();
    ctx->oglPopMatrix();
    ctx->oglLoadMatrix(m);
    ctx->oglMultMatrix(m);
    ctx->oglOrtho(-1, 1, -1, 1, -1, 1);
    ctx->oglFrustum(-1, 1, -1, 1, 1, 2);
    EXPECT_TRUE(ctx->GetModelViewMatrix().IsSingle());
    EXPECT_TRUE(ctx->GetProjectionMatrix().IsSingle());
    EXPECT_TRUE(lyr_SameMatrix(lyr_GLMatrix(GL_MODELVIEW_MATRIX), legacy));
    EXPECT_FALSE(ctx->IsAllowLighting());
}

TEST_F(ContextInterfaceTest, AModeWithoutAStackReachesOpenGLAndLeavesTheEmulationAlone)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    LYR::OpenGLContextInterface* ctx = c->m_context.get();
    MbMatrix3D m;
    m.Move(4.0, 5.0, 6.0);
    // The texture stack has no emulated counterpart, so the calls below are passed on and can only
    // be checked in OpenGL.
    ctx->oglMatrixMode(GL_TEXTURE);
    ctx->oglLoadMatrix(m);
    ctx->oglPushMatrix();
    ctx->oglPopMatrix();
    ctx->oglPopMatrix(); // OpenGL's own underflow on the texture stack
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
    // The refused pop leaves the loaded matrix on top of the texture stack.
    EXPECT_TRUE(lyr_SameMatrix(lyr_GLMatrix(GL_TEXTURE_MATRIX), m));
    EXPECT_TRUE(ctx->GetModelViewMatrix().IsSingle());
    EXPECT_TRUE(ctx->GetProjectionMatrix().IsSingle());
}

TEST_F(ContextInterfaceTest, LightingActsOnlyOnAChange)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    LYR::OpenGLContextInterface* ctx = c->m_context.get();
    // The return value is the state before the call, so the first call answers false although it
    // switches lighting on.
    EXPECT_FALSE(ctx->oglAllowLighting(true));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING); // a second call must not issue glEnable again
    EXPECT_TRUE(ctx->oglAllowLighting(true));
    // Still off, although true was just requested: the context compares with its own record and
    // not with the state of OpenGL.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(ctx->oglAllowLighting(false));
    EXPECT_FALSE(ctx->IsAllowLighting());
}

TEST_F(ContextInterfaceTest, DefaultSlotsAndInvalidContextsFailTheirChecks)
{
    LYR::OpenGLContext invalid; // never created
    // The captured message begins with the text of the failed condition, which tells the checks
    // apart.
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { invalid.oglMatrixMode(GL_MODELVIEW); }),
                ::testing::StartsWith("IsValid()"));
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { invalid.MakeCurrent(); }), ::testing::StartsWith("false"));
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { invalid.SwapBuffers(); }), ::testing::StartsWith("false"));
    // No shader program is active, so there is nothing to upload into.
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { invalid.UpdateVariables(); }),
                ::testing::StartsWith("Shader::IsExistActiveShader()"));
}

TEST_F(ContextInterfaceTest, DestroyingAnotherContextLeavesTheCurrentOneCurrent)
{
    auto first = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    {
        // Created and destroyed without ever being made current, so its end must not clear the
        // thread's pointer.
        lyr_test::ContextOnArea other(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(other.m_created);
    }
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), first->m_context.get());
    // This one is current, and destroying it must clear the pointer, which would dangle otherwise.
    first->m_context.reset();
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), nullptr);
}

TEST_F(ContextInterfaceTest, EachThreadSeesItsOwnCurrentContext)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    // Starts as the main thread's context, so the null found later must have been stored by the
    // other thread.
    LYR::OpenGLContextInterface* seenByOtherThread = c->m_context.get();
    std::thread([&] { seenByOtherThread = LYR::OpenGLContextInterface::GetCurrentContext(); }).join();
    EXPECT_EQ(seenByOtherThread, nullptr);
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), c->m_context.get());
}

// One process per test: the extension names are read once per process.
TEST_F(ContextInterfaceTest, ExtensionNamesOfACoreContextComeFromGetStringi)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    EXPECT_EQ(glGetString(GL_EXTENSIONS), nullptr);
    // A core context answers the query above with an error; it is cleared here so that it does not
    // linger into the calls below.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_TRUE(c->m_context->IsSupportExtansion("GL_KHR_debug"));
    EXPECT_FALSE(c->m_context->IsSupportExtansion("GL_KHR_deb")); // names are compared whole
}

TEST_F(ContextInterfaceTest, ExtensionNamesAreReadOnceEvenWhenThreadsAskTogether)
{
    // Each worker waits with its context current until the other has got as far, so that both ask
    // for the names at about the same time.
    std::atomic<int> ready{0};
    // One element for each thread, read only after both joins.
    bool found[2] = {false, false};
    const auto worker = [&](int index) {
        lyr_test::AdoptedThread adopted;
        lyr_test::ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(c.m_created && c.MakeCurrent());
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        found[index] = c.m_context->IsSupportExtansion("GL_ARB_shader_objects");
        // Must run on this thread, before the context and the adopted thread go out of scope.
        c.m_context->DoneCurrent();
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();
    EXPECT_TRUE(found[0]);
    EXPECT_TRUE(found[1]);
}

} // namespace
