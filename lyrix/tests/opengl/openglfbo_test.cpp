// Framebuffer objects on Mesa: attachments, sample clamping, bind and release without nesting,
// the caller's bindings kept, read-back, the multisample resolve and the textured quad.

#include "gltest_fixture.h"

#include "corelib/lyr_image.h"
#include "opengl/lyr_openglfbo.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using LYR::OpenGLFramebufferObject;
using lyr_test::GLTest;

// Builds framebuffer objects against a live context and checks them from outside, by asking OpenGL
// for bindings, attachments and formats instead of relying on the objects' own getters alone.
// SetUp makes a compatibility context current and then takes its function list, so that order
// matters. Several tests bind a framebuffer from MakeOther first: its name is not 0, so a binding
// that was reset to the default instead of restored shows up. Pixel tests clear with plain colours
// and compare the bytes that come back.
class FramebufferTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_f = lyr_test::lyr_CurrentFunctions();
    }

    GLint Get(GLenum name) const
    {
        // A query that OpenGL refuses leaves the variable untouched, and -1 is no binding name or
        // sample count, so a refused query fails the comparison instead of passing as 0.
        GLint value = -1;
        m_f->glGetIntegerv(name, &value);
        return value;
    }
    // A framebuffer of the test's own, complete, to be found bound afterwards.
    GLuint MakeOther()
    {
        GLuint fbo = 0;
        GLuint rb = 0;
        m_f->glGenFramebuffers(1, &fbo);
        m_f->glGenRenderbuffers(1, &rb);
        // Storage is allocated for whichever renderbuffer is bound, so the bind must come first.
        m_f->glBindRenderbuffer(GL_RENDERBUFFER, rb);
        m_f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
        m_f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        m_f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        // Leaves 0 bound, so the caller decides when the new framebuffer becomes the one to be
        // restored.
        m_f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return fbo;
    }
    // Asks about the framebuffer bound at the moment, so the object under test must be bound
    // before the call.
    GLint Attachment(GLenum attachment, GLenum what) const
    {
        GLint value = -1;
        m_f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &value);
        return value;
    }
    void Clear(float r, float g, float b, float a) const
    {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    LYR::OpenGLFunctionListInterface* m_f = nullptr;
};

// Copies the bits out at four bytes a pixel without row padding, so it fits 32-bit images only:
// 4x4 gives 64 bytes. The copy is finished before a temporary image passed in is destroyed.
std::vector<unsigned char> lyr_Bytes(const LYR::Image& image)
{
    const unsigned char* bits = image.GetBits();
    return std::vector<unsigned char>(bits, bits + image.GetWidth() * image.GetHeight() * 4);
}

TEST_F(FramebufferTest, DepthAndStencilShareOneRenderbufferAndTheCallersBindingStays)
{
    const GLuint other = MakeOther();
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, other);
    OpenGLFramebufferObject fbo(LYR::Size(640, 480), 0, true, true);
    EXPECT_TRUE(fbo.IsValid());
    EXPECT_EQ(fbo.GetWidth(), 640);
    EXPECT_EQ(fbo.GetHeight(), 480);
    // GL_FRAMEBUFFER sets the draw and the read binding together, yet they are separate state;
    // checking both catches a constructor that puts back only one.
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(other));

    fbo.Bind();
    const GLint depth = Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
    EXPECT_NE(depth, 0);
    // Equal names at the depth and the stencil point prove one packed renderbuffer rather than two
    // separate ones.
    EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), depth);
    EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(fbo.MakeTexture()));
    GLint format = 0;
    // The format query works on the bound renderbuffer, so the attachment found above has to be
    // bound first.
    m_f->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(depth));
    m_f->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_DEPTH24_STENCIL8);
    EXPECT_EQ(Get(GL_SAMPLES), 0);
    fbo.Release();
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
}

struct FormatRow {
    const char* m_name;
    bool m_depth;
    bool m_stencil;
    GLenum m_format;
};

TEST_F(FramebufferTest, TheRenderbufferFormatFollowsTheWantedAttachments)
{
    const FormatRow rows[] = {
        {"depth only", true, false, GL_DEPTH_COMPONENT24},
        {"stencil only", false, true, GL_STENCIL_INDEX8},
        {"neither", false, false, GL_STENCIL_INDEX8},
    };
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.m_name);
        OpenGLFramebufferObject fbo(16, 16, 0, row.m_depth, row.m_stencil);
        fbo.Bind();
        // An empty attachment point reports the type GL_NONE, so absence can be checked by type
        // without asking for a name.
        EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  row.m_depth ? GL_RENDERBUFFER : GL_NONE);
        EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                  row.m_stencil ? GL_RENDERBUFFER : GL_NONE);
        // With neither attachment there is no renderbuffer to ask, so the format of the last row
        // is not compared.
        if (row.m_depth || row.m_stencil) {
            const GLint rb = Attachment(row.m_depth ? GL_DEPTH_ATTACHMENT : GL_STENCIL_ATTACHMENT,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
            GLint format = 0;
            m_f->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(rb));
            m_f->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
            EXPECT_EQ(static_cast<GLenum>(format), row.m_format);
        }
        fbo.Release();
    }
}

TEST_F(FramebufferTest, SamplesKeepTheirLowByteAndAreClampedToTheMaximum)
{
    const GLint maxSamples = Get(GL_MAX_SAMPLES);
    // With a maximum of 0 both rows would expect 0 and the clamp could not be told from the
    // truncation.
    ASSERT_GE(maxSamples, 2);
    struct Row {
        const char* m_name;
        int m_samples;
        GLint m_expected;
    } const rows[] = {
        {"8 becomes the maximum", 8, maxSamples},
        {"256 keeps its low byte, 0", 256, 0},
    };
    // 256 is 0x100, whose low byte is 0, so the object ends up without multisampling; clamping
    // before the truncation would give the maximum instead. The first row needs a driver whose
    // maximum is no more than 8.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        OpenGLFramebufferObject fbo(8, 8, row.m_samples, true, true);
        EXPECT_TRUE(fbo.IsValid());
        fbo.Bind();
        EXPECT_EQ(Get(GL_SAMPLES), row.m_expected);
        fbo.Release();
    }
}

TEST_F(FramebufferTest, BindAndReleaseDoNotNest)
{
    const GLuint other = MakeOther();
    OpenGLFramebufferObject fbo(8, 8, 0, true, true);
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, other);
    fbo.Bind();
    // The second Bind must not record the object's own name as the binding to go back to, or the
    // single Release below would leave the object bound.
    fbo.Bind();
    fbo.Release();
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    fbo.Release(); // not bound: nothing
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FramebufferTest, TwoRedPixelsReadBackAsBGRA)
{
    OpenGLFramebufferObject fbo(2, 1, 0, true, true);
    fbo.Bind();
    Clear(1, 0, 0, 1);
    fbo.Release();
    const LYR::Image image = fbo.MakeImage();
    ASSERT_EQ(image.GetWidth(), 2u);
    ASSERT_EQ(image.GetHeight(), 1u);
    EXPECT_EQ(image.GetFormat(), LYR::Image::Bits32);
    // Opaque red is 00 00 FF FF in blue, green, red, alpha order; RGBA order would start with FF.
    // The object was released before, so MakeImage has to find its pixels by itself.
    EXPECT_THAT(lyr_Bytes(image), ::testing::ElementsAre(0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF));
}

TEST_F(FramebufferTest, RowsComeBottomFirst)
{
    OpenGLFramebufferObject fbo(1, 2, 0, false, false);
    fbo.Bind();
    // glClear ignores the viewport but obeys the scissor box, which is what lets each clear colour
    // a single row.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    Clear(0, 0, 1, 1); // the bottom row blue
    glScissor(0, 1, 1, 1);
    Clear(0, 1, 0, 1); // the top row green
    glDisable(GL_SCISSOR_TEST);
    fbo.Release();
    // The blue row at y = 0 comes first, so the image keeps OpenGL's bottom-up order and a caller
    // wanting the top row first must flip it.
    EXPECT_THAT(lyr_Bytes(fbo.MakeImage()), ::testing::ElementsAre(0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF));
}

TEST_F(FramebufferTest, AMultisampledObjectResolvesAndKeepsTheCallersBindings)
{
    const GLuint other = MakeOther();
    OpenGLFramebufferObject fbo(4, 4, 4, true, true);
    fbo.Bind();
    Clear(0, 1, 0, 1);
    fbo.Release();
    // Draw and read get different framebuffers, so restoring both to one name would be noticed.
    // The resolve needs this care because multisampled pixels cannot be read directly and have to
    // be blitted to a single-sample framebuffer first.
    m_f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other);
    m_f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const LYR::Image image = fbo.MakeImage();
    const std::vector<unsigned char> bytes = lyr_Bytes(image);
    ASSERT_EQ(bytes.size(), 64u);
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        EXPECT_THAT(std::vector<unsigned char>(bytes.begin() + i, bytes.begin() + i + 4),
                    ::testing::ElementsAre(0x00, 0xFF, 0x00, 0xFF));
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), 0);
    (void)fbo.MakeTexture();
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FramebufferTest, UpdateKeepsTheTextureAndChangesTheSize)
{
    OpenGLFramebufferObject fbo(8, 8, 0, true, true);
    const unsigned texture = fbo.MakeTexture();
    // The storage is replaced behind the same texture name, so code that kept the name from before
    // the resize can go on using it.
    fbo.Update(32, 16);
    EXPECT_EQ(fbo.MakeTexture(), texture);
    EXPECT_EQ(fbo.GetWidth(), 32);
    EXPECT_EQ(fbo.GetHeight(), 16);
    EXPECT_TRUE(fbo.IsValid());
    fbo.Bind();
    Clear(1, 1, 1, 1);
    fbo.Release();
    EXPECT_EQ(fbo.MakeImage().GetWidth(), 32u);
}

TEST_F(FramebufferTest, DestroyingABoundObjectLeavesTheDefaultFramebufferBound)
{
    const GLuint other = MakeOther();
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, other);
    {
        // The inner scope ends the object's life while it is still bound. Unlike Release, this
        // does not bring back the framebuffer bound before it: the binding becomes 0, not the
        // other one.
        OpenGLFramebufferObject fbo(8, 8, 0, true, true);
        fbo.Bind();
    }
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(FramebufferTest, RenderImageDrawsTheTextureOverTheQuad)
{
    OpenGLFramebufferObject fbo(4, 4, 0, true, true);
    fbo.Bind();
    Clear(0, 0, 1, 1);
    fbo.Release();
    // Drawn into a second object: the test surfaces' own buffers are not drawn into.
    OpenGLFramebufferObject target(64, 64, 0, true, true);
    target.Bind();
    glViewport(0, 0, 64, 64);
    // With both matrices at identity the quad's coordinates are clip coordinates: x from -1 to 0
    // covers pixel columns 0 to 31 of 64, and y from -1 to 1 covers all the rows.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Clear(0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    fbo.RenderImage(-1.0f, -1.0f, 1.0f, 2.0f); // the left half
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));   // the enable bits come back
    std::vector<unsigned char> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    target.Release();
    // Rows start at the bottom and pixels are RGBA here, so (30, 60) is read at byte (60 * 64 +
    // 30) * 4 = 15480. Column 30 lies just inside the quad and column 40 outside it.
    const auto at = [&](int x, int y) {
        const unsigned char* p = &pixels[static_cast<std::size_t>((y * 64 + x) * 4)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(5, 5), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(30, 60), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(40, 30), (std::vector<int>{0, 0, 0}));
    GLint texture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0);
}

TEST_F(FramebufferTest, AnIncompleteBuildAssertsAfterRestoringTheBindings)
{
    const GLuint other = MakeOther();
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, other);
    // A size of 0 by 0 cannot give a complete framebuffer. rfind with position 0 finds the text
    // only at the very start, so a result of 0 means that the message begins with the failed
    // condition.
    EXPECT_EQ(lyr_test::lyr_AssertionMessage([] {
                  OpenGLFramebufferObject fbo(0, 0, 0, true, true);
              }).rfind("m_isValid", 0),
              0u);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    m_f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FramebufferTest, MakeImageWithoutAContextAsserts)
{
    OpenGLFramebufferObject fbo(2, 2, 0, true, true);
    m_context->m_context->DoneCurrent();
    EXPECT_EQ(lyr_test::lyr_AssertionMessage([&] { (void)fbo.MakeImage(); }).rfind("context", 0), 0u);
    // The context has to be current again before the object goes out of scope, since its OpenGL
    // names can only be deleted in a current context.
    ASSERT_TRUE(m_context->MakeCurrent());
}

} // namespace
