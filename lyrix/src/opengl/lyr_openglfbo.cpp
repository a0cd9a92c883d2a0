/*
 * Renders off screen into framebuffer objects and hands the result out as a texture name, an image
 * or a drawn quad. Build specifies the storage, for construction and again for Update, while Bind
 * and Release switch drawing between this target and the one bound before it. With samples,
 * drawing goes to m_multisampleFbo while the texture is attached to m_fbo, so Resolve has to blit
 * from one to the other before MakeTexture or MakeImage can give current pixels. Build, Resolve
 * and MakeImage rebind framebuffers for their own work and put the caller's bindings back.
 */
#include "opengl/lyr_openglfbo.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_image.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <memory>

namespace LYR {

namespace {

// The framebuffers bound for drawing and reading, put back as found.
class SavedFramebuffers
{
public:
    // Asks for the two bindings separately, since OpenGL lets drawing and reading use different
    // framebuffers.
    explicit SavedFramebuffers(OpenGLFunctionListInterface* functions) : m_functions(functions)
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    }
    // This is an explicit call, not a destructor, so a way out after a rebind has to make it, and
    // before a report that may throw.
    void Restore() const
    {
        m_functions->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        m_functions->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
    }

private:
    OpenGLFunctionListInterface* m_functions;
    GLint m_draw = 0;
    GLint m_read = 0;
};

// GL_FRAMEBUFFER_BINDING is the drawing binding, so this tells where drawing goes, not where reads
// come from.
GLint lyr_BoundFramebuffer()
{
    GLint id = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &id);
    return id;
}

} // namespace

class OpenGLFramebufferObjectPrivate
{
public:
    OpenGLFramebufferObjectPrivate(OpenGLFramebufferObject* q, int samples, bool depth, bool stencil);
    virtual ~OpenGLFramebufferObjectPrivate() = default;

    // Follows the adjusted m_samples, so the answer can change during Build: a request for 4
    // samples without an extra list ends at 0, and m_fbo becomes the active one.
    [[nodiscard]] GLuint ActiveFramebuffer() const { return m_samples > 0 ? m_multisampleFbo : m_fbo; }
    [[nodiscard]] bool IsActive() const
    {
        return static_cast<GLint>(ActiveFramebuffer()) == lyr_BoundFramebuffer();
    }
    void Build(int width, int height);
    void Resolve() const;

    OpenGLFramebufferObject* q;
    bool m_depth;
    bool m_stencil;
    bool m_isValid = true;
    // The low byte of the request, so 260 becomes 4 and 256 becomes 0. Build may lower it further,
    // and the lowered count stays for later Update calls.
    unsigned char m_samples;
    int m_width = 0;
    int m_height = 0;
    GLuint m_fbo = 0;
    GLuint m_multisampleFbo = 0;
    GLuint m_texture = 0;
    GLuint m_stencilDepthBufferId = 0;
    GLuint m_colorBuffer = 0;
    // One slot, written by Bind and read by Release, which is why the pair cannot nest.
    int m_previousFbo = 0;
    int m_maxSamples = 0;
    OpenGLFunctionListInterface* m_functions = nullptr;
    OpenGLExtraFunctionListInterface* m_extra = nullptr;
};

// Makes names only; storage waits for Build. Both framebuffer names are made whatever the sample
// count, whereas the two renderbuffers stay 0 until Build needs them.
OpenGLFramebufferObjectPrivate::OpenGLFramebufferObjectPrivate(OpenGLFramebufferObject* owner, int samples,
                                                               bool depth, bool stencil)
    : q(owner), m_depth(depth), m_stencil(stencil), m_samples(static_cast<unsigned char>(samples & 0xFF))
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(context != nullptr);
    m_functions = context->GetFunctionList();
    LYR_ASSERT(m_functions != nullptr);
    m_extra = context->GetExtraFunctionList();
    m_functions->glGenFramebuffers(1, &m_fbo);
    m_functions->glGenFramebuffers(1, &m_multisampleFbo);
    m_functions->glGenTextures(1, &m_texture);
    m_functions->glGetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
}

// Can run again on the same object: existing names are kept and their storage is specified anew.
// The framebuffer bindings are restored, but the 2D texture and renderbuffer bindings end at 0,
// not at what the caller had.
void OpenGLFramebufferObjectPrivate::Build(int width, int height)
{
    OpenGLFunctionListInterface* funcsList = m_functions;
    const SavedFramebuffers saved(funcsList);
    m_width = width;
    m_height = height;
    // With a limit of 8, a request for 16 becomes 8; a limit of 0 turns multisampling off.
    if (m_samples > m_maxSamples)
        m_samples = static_cast<unsigned char>(m_maxSamples > 0 ? m_maxSamples : 0);
    if (!m_extra)
        m_samples = 0; // multisample storage needs the extra list

    // The texture is attached to m_fbo in both modes: as the drawing target without samples, as
    // the blit target of Resolve with them.
    funcsList->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    funcsList->glBindTexture(GL_TEXTURE_2D, m_texture);
    funcsList->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 gets storage, while OpenGL's default minifying filter expects mipmaps; left at
    // that default, the texture would be incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    funcsList->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);

    // From here on, attachments and the completeness check concern the framebuffer that is drawn
    // into, which is a different one when there are samples.
    funcsList->glBindFramebuffer(GL_FRAMEBUFFER, ActiveFramebuffer());

    if (m_samples > 0) {
        if (m_colorBuffer == 0)
            funcsList->glGenRenderbuffers(1, &m_colorBuffer);
        funcsList->glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
        // A generated name becomes a renderbuffer only when first bound, so this test has to
        // follow the bind.
        if (!funcsList->glIsRenderbuffer(m_colorBuffer)) {
            saved.Restore();
            lyr_Assert("funcsList->glIsRenderbuffer(m_colorBuffer)", __FILE__, __LINE__);
        }
        m_extra->glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_RGBA8, width, height);
        funcsList->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    }

    // One renderbuffer for depth and stencil, also when neither is wanted.
    const GLenum format = m_depth && m_stencil ? GL_DEPTH24_STENCIL8
                          : m_depth            ? GL_DEPTH_COMPONENT24
                                               : GL_STENCIL_INDEX8;
    if (m_stencilDepthBufferId == 0)
        funcsList->glGenRenderbuffers(1, &m_stencilDepthBufferId);
    funcsList->glBindRenderbuffer(GL_RENDERBUFFER, m_stencilDepthBufferId);
    if (!funcsList->glIsRenderbuffer(m_stencilDepthBufferId)) {
        saved.Restore();
        lyr_Assert("funcsList->glIsRenderbuffer(m_stencilDepthBufferId)", __FILE__, __LINE__);
    }
    // The attachments of one framebuffer must agree in sample count or it is incomplete, so this
    // storage uses the same m_samples as the colour buffer. m_extra is not null here, since
    // m_samples was set to 0 without it.
    if (m_samples > 0)
        m_extra->glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, format, width, height);
    else
        funcsList->glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    if (m_depth)
        funcsList->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                             m_stencilDepthBufferId);
    if (m_stencil)
        funcsList->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             m_stencilDepthBufferId);

    // Looks at the framebuffer still bound, so it has to come before the restore.
    m_isValid = funcsList->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    funcsList->glBindTexture(GL_TEXTURE_2D, 0);
    funcsList->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Put the caller's bindings back before any report, so a failure leaves nothing bound.
    saved.Restore();
    if (!m_isValid)
        lyr_Assert("m_isValid", __FILE__, __LINE__);
}

// Copies the multisampled colour into the texture. Without samples there is nothing to do, as
// drawing went straight into the texture.
void OpenGLFramebufferObjectPrivate::Resolve() const
{
    if (m_samples == 0 || m_samples > m_maxSamples)
        return;
    const SavedFramebuffers saved(m_functions);
    m_functions->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_multisampleFbo);
    m_functions->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
    // The read and draw buffer choices are state of the bound framebuffers, so they follow both
    // binds.
    m_extra->glReadBuffer(GL_COLOR_ATTACHMENT0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    m_extra->glDrawBuffers(1, &buffer);
    // A resolving blit must not scale, hence the same rectangle on both sides.
    m_extra->glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    saved.Restore();
}

OpenGLFramebufferObject::OpenGLFramebufferObject(const Size& size, int samples, bool depth, bool stencil)
    : OpenGLFramebufferObject(size.GetWidth(), size.GetHeight(), samples, depth, stencil)
{
}

OpenGLFramebufferObject::OpenGLFramebufferObject(int width, int height, int samples, bool depth, bool stencil)
    : m_d(new OpenGLFramebufferObjectPrivate(this, samples, depth, stencil))
{
    try {
        m_d->Build(width, height);
    } catch (...) {
        // No object is made: its OpenGL objects go now, not never.
        lyr_DeleteObjects(m_d);
        throw;
    }
}

// Static and given the private object, because it serves both the destructor and a constructor
// whose Build threw. The private object is deleted even when no context is current.
void OpenGLFramebufferObject::lyr_DeleteObjects(OpenGLFramebufferObjectPrivate* d)
{
    if (OpenGLContextInterface::GetCurrentContext()) {
        OpenGLFunctionListInterface* f = d->m_functions;
        if (d->IsActive())
            f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        f->glDeleteFramebuffers(1, &d->m_fbo);
        f->glDeleteFramebuffers(1, &d->m_multisampleFbo);
        f->glDeleteTextures(1, &d->m_texture);
        // Still 0 if Build stopped before making it; the colour buffer is also 0 when there were
        // never samples.
        if (d->m_stencilDepthBufferId != 0)
            f->glDeleteRenderbuffers(1, &d->m_stencilDepthBufferId);
        if (d->m_colorBuffer != 0)
            f->glDeleteRenderbuffers(1, &d->m_colorBuffer);
    }
    delete d;
}

OpenGLFramebufferObject::~OpenGLFramebufferObject()
{
    lyr_DeleteObjects(m_d);
}

void OpenGLFramebufferObject::Bind()
{
    OpenGLFramebufferObjectPrivate* d = lyr_d();
    // Without this return, a second Bind would record this framebuffer as its own predecessor, and
    // Release would leave it bound.
    if (d->IsActive())
        return;
    d->m_previousFbo = lyr_BoundFramebuffer();
    d->m_functions->glBindFramebuffer(GL_FRAMEBUFFER, d->ActiveFramebuffer());
}

void OpenGLFramebufferObject::Release()
{
    OpenGLFramebufferObjectPrivate* d = lyr_d();
    if (d->IsActive())
        d->m_functions->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(d->m_previousFbo));
}

bool OpenGLFramebufferObject::IsValid() const
{
    return lyr_d()->m_isValid;
}

// Blits on each call when multisampled, so call it again after more drawing; the name stays the
// same.
unsigned OpenGLFramebufferObject::MakeTexture() const
{
    lyr_d()->Resolve();
    return lyr_d()->m_texture;
}

Image OpenGLFramebufferObject::MakeImage()
{
    if (!OpenGLContextInterface::GetCurrentContext())
        lyr_Assert("context", __FILE__, __LINE__);
    OpenGLFramebufferObjectPrivate* d = lyr_d();
    d->Resolve();
    Image image;
    if (d->m_width <= 0 || d->m_height <= 0)
        return image;
    const SavedFramebuffers saved(d->m_functions);
    d->m_functions->glBindFramebuffer(GL_FRAMEBUFFER, d->m_fbo);
    if (d->m_extra)
        d->m_extra->glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Widened before multiplying, since the product can pass the range of int: 30000 by 30000
    // pixels need 3600000000 bytes.
    const std::size_t bytes = static_cast<std::size_t>(d->m_width) * static_cast<std::size_t>(d->m_height) * 4;
    std::unique_ptr<unsigned char[]> bits(new unsigned char[bytes]);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows are width * 4 bytes, so an alignment of 4 adds no padding. A caller's 8 could: at 3 by
    // 2 pixels the 12-byte rows would start 16 apart and end at byte 28, past the 24 allocated.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    d->m_functions->glReadPixels(0, 0, d->m_width, d->m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bits.get());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    saved.Restore();
    image.Init(static_cast<unsigned>(d->m_width), static_cast<unsigned>(d->m_height), Image::Bits32,
               std::move(bits));
    return image;
}

void OpenGLFramebufferObject::RenderImage(float x, float y, float width, float height)
{
    // Saves the enable flags only: the current colour stays white afterwards and the texture
    // binding ends at 0.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // MakeTexture may blit, which OpenGL forbids between glBegin and glEnd, so it runs first. It
    // restores the framebuffer bindings, so the quad lands in the caller's target.
    glBindTexture(GL_TEXTURE_2D, MakeTexture());
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x, y, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x, y + height, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x + width, y + height, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x + width, y, 0.0f);
    glEnd();
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Earlier pixels are not carried over; the new storage has undefined content until something is
// drawn.
void OpenGLFramebufferObject::Update(int width, int height)
{
    lyr_d()->Build(width, height);
}

int OpenGLFramebufferObject::GetWidth() const
{
    return lyr_d()->m_width;
}

int OpenGLFramebufferObject::GetHeight() const
{
    return lyr_d()->m_height;
}

} // namespace LYR
