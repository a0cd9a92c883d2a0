// A host-style context from another shared library: it writes the current context pointer that
// lyrix reads, lyrix calls its slots, and resources released under it are freed at once.

#include "crosslib/hostcontext.h"
#include "gltest_fixture.h"

#include "opengl/lyr_openglbuffer.h"
#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglfunctionlist.h"

#include <memory>

namespace {

class CrossLibraryTest : public lyr_test::GLTest
{};

TEST_F(CrossLibraryTest, AHostContextIsCurrentForLyrixAndFreesReleasedBuffersAtOnce)
{
    std::unique_ptr<LYR::OpenGLContextInterface> host(crosslib::lyr_CreateHostContext());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->MakeCurrent());
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), host.get()); // one pointer in both libraries
    EXPECT_EQ(LYR::OpenGLContextContainer::GetCurrentContextContainer(), host->GetContextContainer());

    // lyrix drives OpenGL through the host's slots: its group, resolver and format.
    LYR::OpenGLFunctionList list(host.get());
    EXPECT_EQ(static_cast<int>(list.GetGLProperies()), 0xFFFF);
    LYR::OpenGLBuffer buffer;
    ASSERT_TRUE(buffer.CreateBuffer());
    const GLuint name = buffer.GetBufferId();
    ASSERT_TRUE(buffer.Bind());
    buffer.Allocate(32);
    EXPECT_EQ(buffer.GetSize(), 32);
    buffer.Destroy();
    EXPECT_FALSE(
        lyr_test::lyr_CurrentFunctions()->glIsBuffer(name)); // freed under the host context, not left pending

    host->DoneCurrent();
    EXPECT_EQ(crosslib::lyr_HostSeenCurrentContext(), nullptr);
    EXPECT_EQ(LYR::OpenGLContextInterface::GetCurrentContext(), nullptr);
}

} // namespace
