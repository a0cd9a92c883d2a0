// The rendering switches: gates before the probe, and the one probe per process on compatibility
// and core contexts. Every test runs in a process of its own, so each probes afresh.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_openglcontext.h"

#include <gmock/gmock.h>

namespace {

using LYR::GlobalFlags;

// Only the tests that need a live context use this fixture. The gate test below uses plain TEST,
// because its point is what happens with none current.
class GlobalFlagsTest : public lyr_test::GLTest
{};

TEST(GlobalFlags, BeforeTheProbeCapabilitiesAreOffAndGatesHold)
{
    // With no probe done, the vertex buffer gate reads true although its capability reads false,
    // while the GLSL gate starts out false.
    EXPECT_FALSE(GlobalFlags::IsReadyFlags());
    EXPECT_TRUE(GlobalFlags::IsVertexBufferObject());
    EXPECT_FALSE(GlobalFlags::HasVertexBufferObject());
    EXPECT_FALSE(GlobalFlags::IsGlsLanguage());
    // Asking for true turns the gate from true to false, because a request cannot hold while the
    // capability is off.
    GlobalFlags::SetVertexBufferObject(true);
    EXPECT_FALSE(GlobalFlags::IsVertexBufferObject());
    GlobalFlags::SetSelectionShader(true);
    EXPECT_FALSE(GlobalFlags::IsSelectionShader());
    GlobalFlags::SetPixelCulling(false);
    EXPECT_FALSE(GlobalFlags::IsPixelCulling());
    GlobalFlags::Initialize(); // no current context: nothing probed
    EXPECT_FALSE(GlobalFlags::IsReadyFlags());
    EXPECT_TRUE(GlobalFlags::GetRendererOpenGl().IsEmpty());
}

TEST_F(GlobalFlagsTest, ACompatibilityContextHasEverythingAndTheProbeRunsOnce)
{
    auto c = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    GlobalFlags::Initialize();
    EXPECT_TRUE(GlobalFlags::IsReadyFlags());
    EXPECT_TRUE(GlobalFlags::HasVertexBufferObject());
    EXPECT_TRUE(GlobalFlags::HasGlsLanguage());
    EXPECT_TRUE(GlobalFlags::HasPointSprites());
    EXPECT_TRUE(GlobalFlags::IsVertexBufferObject());
    EXPECT_TRUE(GlobalFlags::IsGlsLanguage());
    // The frame buffer flag stays off even on this context, unlike the three capabilities above.
    EXPECT_FALSE(GlobalFlags::HasFrameBufferObject());
    EXPECT_THAT(GlobalFlags::GetVersionOpenGl().c_str(), ::testing::HasSubstr("Compatibility Profile"));
    EXPECT_FALSE(GlobalFlags::GetVendorOpenGl().IsEmpty());
    EXPECT_FALSE(GlobalFlags::GetRendererOpenGl().IsEmpty());
    // The request that read back as false before the probe now holds.
    GlobalFlags::SetSelectionShader(true);
    EXPECT_TRUE(GlobalFlags::IsSelectionShader());

    // The compatibility context is released before a core one becomes current. The version string
    // checked below still names the first context, so it comes from the stored result and not from
    // a fresh query.
    c->m_context->DoneCurrent();
    auto core = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    GlobalFlags::Initialize(); // a second probe changes nothing
    EXPECT_TRUE(GlobalFlags::HasVertexBufferObject());
    EXPECT_THAT(GlobalFlags::GetVersionOpenGl().c_str(), ::testing::HasSubstr("Compatibility Profile"));
}

TEST_F(GlobalFlagsTest, ACoreContextListsNoExtensionsToTheProbe)
{
    // A core profile answers glGetString(GL_EXTENSIONS) with null, so capabilities looked up in
    // that list stay off even though core contexts do have buffers and shaders. The flags still
    // become ready.
    auto c = MakeCurrentContext(lyr_test::lyr_CoreFormat());
    GlobalFlags::Initialize();
    EXPECT_TRUE(GlobalFlags::IsReadyFlags());
    EXPECT_FALSE(GlobalFlags::HasVertexBufferObject());
    EXPECT_FALSE(GlobalFlags::HasGlsLanguage());
    EXPECT_FALSE(GlobalFlags::HasPointSprites());
    // The gate read true before the probe, so it is the probe that pulls it down.
    EXPECT_FALSE(GlobalFlags::IsVertexBufferObject());
    EXPECT_THAT(GlobalFlags::GetVersionOpenGl().c_str(), ::testing::HasSubstr("Core Profile"));
}

// A context that lists the point-parameter extension but hands out no entry point for it.
class NoPointParameters : public LYR::OpenGLContext
{
public:
    LYR::GLFunctionPointer GetProcAddress(const std::string& name) const override
    {
        if (name == "glPointParameterf" || name == "glPointParameterfv")
            return nullptr;
        // Other names go to the base class, so only the point parameter functions are missing.
        return LYR::OpenGLContext::GetProcAddress(name);
    }
};

TEST_F(GlobalFlagsTest, AListedExtensionWithoutEntryPointsLeavesPointSpritesOff)
{
    NoPointParameters context;
    context.SetFormat(lyr_test::lyr_CompatibilityFormat());
    ASSERT_TRUE(context.Create());
    lyr_test::OffscreenArea area;
    ASSERT_TRUE(context.MakeCurrent(&area));
    // The extension must really be listed here. Otherwise the point sprite flag would be off for
    // the wrong reason and the test would prove nothing about entry points.
    ASSERT_THAT(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                ::testing::HasSubstr("GL_ARB_point_parameters"));
    EXPECT_NO_THROW(GlobalFlags::Initialize());
    EXPECT_TRUE(GlobalFlags::IsReadyFlags());
    EXPECT_FALSE(GlobalFlags::HasPointSprites());
    // One failed capability does not stop the probe from setting others.
    EXPECT_TRUE(GlobalFlags::HasVertexBufferObject());
    // The area is declared after the context and so is destroyed first. Releasing here keeps the
    // context from being current on an area that is gone.
    context.DoneCurrent();
}

} // namespace
