// Library contexts over GLX and EGL: what Mesa gives for each request, current contexts per
// thread, sharing groups and the deferred freeing of shared resources.

#include "context_format_checks.h"
#include "gltest_fixture.h"

#include "corelib/lyr_string.h"
#include "opengl/lyr_openglbuffer.h"
#include "opengl/lyr_openglcontext_p.h"
#include "opengl/lyr_openglextrafunctionlist.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

using LYR::RenderingAreaFormat;
using lyr_test::ContextOnArea;
using lyr_test::GLTest;

// Checks the library's contexts from creation to destruction on real platform contexts. Making a
// context current records it for the calling thread and the surface in the context, and done
// current clears both. Contexts created with another one as sharing partner join its group, and
// the group keeps the buffers that were released while none of its members was current. These are
// freed when a member is next made current, or when the last member leaves. Several tests run
// threads of their own, and there it matters whether the library knows the thread.
class ContextTest : public GLTest
{};

struct VersionCase {
    const char* m_name;
    const char* m_text;
    bool m_result;
    int m_major;
    int m_minor;
};

// Feeds version texts to the parser and checks the answer together with both numbers it hands back
// by reference.
TEST(ParseOpenGLVersion, ReadsDesktopAndESTexts)
{
    // A text without a number on each side of a dot fails and leaves both outputs as they were.
    // "a.b" has the dot, so it fails too but still writes 0 and 0. What follows the minor number
    // does not matter: "3.1V2" gives 3 and 1.
    const VersionCase cases[] = {
        {"mesa compatibility", "4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {"mesa core", "4.5 (Core Profile) Mesa 22.3.6", true, 4, 5},
        {"mesa es", "OpenGL ES 3.2 Mesa 22.3.6", true, 3, 2},
        {"three numbers", "4.5.0 NVIDIA 535.1", true, 4, 5},
        {"es vendor build", "OpenGL ES 3.1V2 build", true, 3, 1},
        {"es alone", "OpenGL ES", false, -7, -7},
        {"empty", "", false, -7, -7},
        {"one number", "4 Mesa", false, -7, -7},
        {"not numbers written anyway", "a.b", false, 0, 0},
    };
    for (const VersionCase& c : cases) {
        // The start value -7 appears in no version text, so finding it afterwards shows that the
        // parser left the output alone.
        int major = -7;
        int minor = -7;
        EXPECT_EQ(LYR::PlatformOpenGLContext::ParseOpenGLVersion(LYR::String(c.m_text), major, minor), c.m_result)
            << c.m_name;
        EXPECT_EQ(major, c.m_major) << c.m_name;
        EXPECT_EQ(minor, c.m_minor) << c.m_name;
    }
}

// What Mesa answers: the reported format is what was obtained, not what was asked. The same
// table runs on the Windows integration's contexts.
TEST_F(ContextTest, TheFormatReportsWhatMesaGave)
{
    lyr_test::lyr_ExpectFormatsMesaGives(true);
}

TEST_F(ContextTest, MakeCurrentAndDoneCurrentSetTheThreadsCurrentContext)
{
    ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(c.m_created);
    // Creating a context does not make it current.
    EXPECT_EQ(LYR::OpenGLContext::GetInternalCurrentContext(), nullptr);
    ASSERT_TRUE(c.MakeCurrent());
    EXPECT_EQ(LYR::OpenGLContext::GetInternalCurrentContext(), c.m_context.get());
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), c.m_context.get());
    EXPECT_EQ(c.m_context->GetSurface(), c.m_area.get());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);

    EXPECT_TRUE(c.m_context->MakeCurrent(nullptr)); // a null surface: done current
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), nullptr);
    EXPECT_EQ(c.m_context->GetSurface(), nullptr);
}

TEST_F(ContextTest, ASurfaceWithoutOpenGLFailsTheCheck)
{
    ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(c.m_created);
    // 7 stands for a surface type that the check in MakeCurrent does not accept.
    c.m_area->SetType(static_cast<LYR::RenderingArea::RenderingAreaType>(7));
    EXPECT_THAT(lyr_test::lyr_AssertionMessage([&] { c.MakeCurrent(); }), ::testing::StartsWith("false"));
}

TEST_F(ContextTest, WithoutAnIntegrationCreationFails)
{
    // Contexts are created through the platform integration, so without one the answer is a null
    // pointer and not a failed check.
    LYR::lyr_SetPlatformIntegration(nullptr);
    EXPECT_EQ(LYR::OpenGLContextInterface::CreateOpenGLContext(lyr_test::lyr_CompatibilityFormat()), nullptr);
}

TEST_F(ContextTest, AThreadWithoutALyrixThreadStoresNoCurrentContext)
{
    // Set up before the thread starts, so that the message written there is caught.
    lyr_test::DebuggerCapture capture;
    bool madeCurrent = false;
    LYR::OpenGLContextInterface* current = nullptr;
    // A bare std::thread, without the AdoptedThread that other tests put first in their workers.
    // The library has no place to keep a current context for it, though the platform call itself
    // works.
    std::thread([&] {
        ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
        madeCurrent = c.m_created && c.MakeCurrent();
        current = LYR::OpenGLContextInterface::GetCurrentContext();
        // Done on the same thread that made it current, before the context is destroyed at the end
        // of the scope.
        c.m_context->DoneCurrent();
    }).join();
    EXPECT_TRUE(madeCurrent); // the platform call succeeded
    EXPECT_EQ(current, nullptr);
    EXPECT_TRUE(capture.Contains("No TLS available. currentContext won't work"));
}

TEST_F(ContextTest, AThreadEndingWithAContextCurrentLeavesItDone)
{
    ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(c.m_created);
    // The worker makes the context current and never calls DoneCurrent itself. The end of the
    // adopted thread has to do it, so that the main thread can take the context over after the
    // join.
    std::thread([&] {
        lyr_test::AdoptedThread adopted;
        EXPECT_TRUE(c.MakeCurrent());
    }).join();
    EXPECT_EQ(c.m_context->GetSurface(), nullptr);
    // Still current on the ended thread, GLX would refuse it here.
    EXPECT_TRUE(c.MakeCurrent());
}

TEST_F(ContextTest, SharingContextsFormOneGroup)
{
    ContextOnArea first(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(first.m_created);
    // A group with a single member does not count as sharing.
    EXPECT_FALSE(first.m_context->IsSharing());
    {
        ContextOnArea second(lyr_test::lyr_CompatibilityFormat(), first.m_context.get());
        ASSERT_TRUE(second.m_created);
        EXPECT_EQ(second.m_context->GetContextContainer(), first.m_context->GetContextContainer());
        EXPECT_TRUE(first.m_context->IsSharing());
        EXPECT_TRUE(second.m_context->IsSharing());
        EXPECT_TRUE(LYR::OpenGLContextInterface::IsSame(first.m_context.get(), second.m_context.get()));

        // Made without a partner, so it gets a group of its own although it is created on the same
        // thread.
        ContextOnArea alone(lyr_test::lyr_CompatibilityFormat());
        EXPECT_FALSE(LYR::OpenGLContextInterface::IsSame(first.m_context.get(), alone.m_context.get()));
    }
    // The second context has left the group at the end of the scope, which brings it back to one
    // member.
    EXPECT_FALSE(first.m_context->IsSharing());
}

// Counts the resources of the context's group that wait for deletion. It holds the group's mutex,
// since members of the group may change the list from other threads.
std::size_t lyr_PendingCount(LYR::OpenGLContextInterface* context)
{
    auto* d = LYR::OpenGLContextContainerPrivate::Get(context->GetContextContainer());
    std::lock_guard<std::recursive_mutex> lock(d->m_mutex);
    return d->m_pendingDeletion.size();
}

TEST_F(ContextTest, ABufferReleasedWithNoGroupContextCurrentIsFreedAtTheNextMakeCurrent)
{
    auto first = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    ContextOnArea second(lyr_test::lyr_CompatibilityFormat(), first->m_context.get());
    LYR::OpenGLBuffer buffer;
    ASSERT_TRUE(buffer.CreateBuffer());
    const GLuint name = buffer.GetBufferId();
    // From here no context of the group is current, so Destroy cannot delete the buffer and has to
    // queue it in the group.
    first->m_context->DoneCurrent();

    buffer.Destroy();
    EXPECT_EQ(lyr_PendingCount(first->m_context.get()), 1u);

    ASSERT_TRUE(second.MakeCurrent()); // another member of the group frees it
    EXPECT_EQ(lyr_PendingCount(first->m_context.get()), 0u);
    // Asked from the second context, which is valid because buffer names are shared across the
    // group.
    EXPECT_FALSE(lyr_test::lyr_CurrentFunctions()->glIsBuffer(name));
}

TEST_F(ContextTest, ABufferReleasedUnderAGroupContextIsFreedAtOnce)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    LYR::OpenGLBuffer buffer;
    ASSERT_TRUE(buffer.CreateBuffer());
    const GLuint name = buffer.GetBufferId();
    ASSERT_TRUE(buffer.Bind());
    // The buffer is still bound and its context current, so nothing is queued: the count stays 0
    // and the name is gone at once.
    buffer.Destroy();
    EXPECT_EQ(lyr_PendingCount(c->m_context.get()), 0u);
    EXPECT_FALSE(lyr_test::lyr_CurrentFunctions()->glIsBuffer(name));
}

TEST_F(ContextTest, TheFunctionListIsBoundToTheContextsOwnGroup)
{
    ContextOnArea idle(lyr_test::lyr_CompatibilityFormat());
    // Only this context is made current; the idle one never is, and both have groups of their own.
    auto current = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    ASSERT_NE(idle.m_context->GetContextContainer(), current->m_context->GetContextContainer());

    // Asked while another group's context is current.
    auto* idleList = static_cast<LYR::OpenGLExtensions*>(idle.m_context->GetFunctionList());
    auto* currentList = static_cast<LYR::OpenGLExtensions*>(current->m_context->GetFunctionList());
    ASSERT_NE(idleList->GetExtensionsPrivate(), nullptr);
    // A list that looked its group up through the current context would give the same pointer for
    // both.
    EXPECT_NE(idleList->GetExtensionsPrivate(), currentList->GetExtensionsPrivate());
    // Both slots hand out the same object.
    EXPECT_EQ(static_cast<LYR::OpenGLExtraFunctionListInterface*>(idleList),
              idle.m_context->GetExtraFunctionList());
}

TEST_F(ContextTest, TheLastMemberLeavingDeletesWhatIsPending)
{
    LYR::OpenGLContextContainer* group = nullptr;
    {
        auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        group = c->m_context->GetContextContainer();
        LYR::OpenGLBuffer buffer;
        ASSERT_TRUE(buffer.CreateBuffer());
        // Must precede Destroy, or the buffer would be deleted directly and nothing would be left
        // for the group to clean up.
        c->m_context->DoneCurrent();
        buffer.Destroy(); // pending
        ASSERT_EQ(lyr_PendingCount(c->m_context.get()), 1u);
    } // the context leaves its group, which goes with its resources (ASan sees any leak)
    // Only the pointer's value is compared; the group it pointed to is gone and must not be read.
    EXPECT_NE(group, nullptr);
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), nullptr);
}

// Two threads, each with its own context and group, drawing through their own tables at once.
TEST_F(ContextTest, TwoThreadsWithTheirOwnContexts)
{
    // Start line for both workers: each counts itself and spins until the count is 2, so that the
    // loops overlap.
    std::atomic<int> ready{0};
    const auto worker = [&](bool* ok) {
        lyr_test::AdoptedThread adopted;
        ContextOnArea c(lyr_test::lyr_CompatibilityFormat());
        // Counted before the check for failure below, so a worker that could not create its
        // context does not leave the other one spinning.
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        if (!c.m_created || !c.MakeCurrent())
            return;
        bool same = true;
        for (int i = 0; i < 50; ++i) {
            // A new handle in each round, so that creating and deleting buffers runs on both
            // threads side by side, not just once.
            LYR::OpenGLBuffer buffer;
            // After the first failure the conditions are skipped and same stays false to the end.
            same = same && buffer.CreateBuffer() && buffer.Bind();
            buffer.Allocate(256);
            same = same && buffer.GetSize() == 256;
            same = same && LYR::OpenGLContextInterface::GetCurrentContext() == c.m_context.get();
            auto* list = static_cast<LYR::OpenGLFunctionList*>(c.m_context->GetFunctionList());
            same = same && list->HasGLProperty(LYR::OpenGLFunctionListInterface::Buffers);
        }
        // The context is released on its own thread before it and the adopted thread are
        // destroyed.
        c.m_context->DoneCurrent();
        *ok = same;
    };
    // Each worker writes its own element and they are read after the joins, so no lock is needed.
    // A worker that returns early leaves false.
    bool ok[2] = {false, false};
    std::thread a(worker, &ok[0]);
    std::thread b(worker, &ok[1]);
    a.join();
    b.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
}

} // namespace
