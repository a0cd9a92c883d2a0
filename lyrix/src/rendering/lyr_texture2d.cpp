/*
 * Uploads 24- and 32-bit pixels into OpenGL textures, binds them and reads them back. Each object
 * keeps its own format and size, while the texture name and sampling settings sit in a
 * reference-counted record that copies share. Loading replaces the record and uploads at once; the
 * setters just store values and raise a flag, and the next bind sends them to OpenGL. Releasing
 * the last reference to a record frees its name through the guard.
 */
#include "rendering/lyr_texture2d.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_image.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextcontainer.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlist.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <cstdint>
#include <memory>

namespace LYR {

namespace {

void lyr_FreeTextureName(OpenGLFunctionList* functions, unsigned id)
{
    const GLuint name = id;
    functions->glDeleteTextures(1, &name);
}

// Mipmap names give the choice within a level first, then between levels: 3 picks the nearest
// texel and blends two levels, 4 blends texels inside one level.
GLint lyr_GlFilter(Texture2D::TextureFilter filter)
{
    switch (filter) {
    case 1:
        return GL_LINEAR;
    case 2:
        return GL_NEAREST_MIPMAP_NEAREST;
    case 3:
        return GL_NEAREST_MIPMAP_LINEAR;
    case 4:
        return GL_LINEAR_MIPMAP_NEAREST;
    case 5:
        return GL_LINEAR_MIPMAP_LINEAR;
    default:
        return GL_NEAREST;
    }
}

GLint lyr_GlWrap(Texture2D::TextureWrap wrap)
{
    return wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

bool lyr_HasAnisotropy(const OpenGLContextInterface* context)
{
    return context->IsSupportExtansion("GL_EXT_texture_filter_anisotropic") ||
           context->IsSupportExtansion("GL_ARB_texture_filter_anisotropic");
}

} // namespace

// The texture name with its sampling settings, shared by copies. The name is a resource of the
// sharing group it was made in, so it is deleted there whatever context is current at the end.
class TextureParams
{
public:
    TextureParams() = default;
    TextureParams(const TextureParams&) = delete;
    TextureParams& operator=(const TextureParams&) = delete;
    // Runs when the last copy lets go of the record. A record that was never loaded has no guard,
    // so there is nothing to free.
    ~TextureParams()
    {
        if (m_guard)
            m_guard->Free();
    }

    [[nodiscard]] unsigned GetName() const { return m_guard ? m_guard->GetId() : 0; }

    GLSharedResourceGuard* m_guard = nullptr;
    // Starts true so that the first bind sends the settings. A new OpenGL texture defaults to a
    // mipmap minification filter, and with just level 0 uploaded it would be incomplete until that
    // filter is replaced.
    bool m_changed = true;
    bool m_mipmapsBuilt = false;
    Texture2D::TextureFilter m_magFilter = 0;
    Texture2D::TextureFilter m_minFilter = 0;
    Texture2D::TextureWrap m_wrapS = 1;
    Texture2D::TextureWrap m_wrapT = 1;
    float m_anisotropy = 0.0f;
};

class Texture2DPrivate
{
public:
    explicit Texture2DPrivate(Texture2D* owner) : m_owner(owner) {}

    void Load(Texture2D::TextureFormat format, std::int64_t width, std::int64_t height, const unsigned char* data);

    Texture2D* m_owner;
    std::shared_ptr<TextureParams> m_params = std::make_shared<TextureParams>();
    Texture2D::TextureFormat m_format = Texture2D::RGB;
    unsigned m_width = 0;
    unsigned m_height = 0;
};

// Swaps in a new record before checking anything, so a load refused for its size or for want of a
// context still drops this object's old texture and leaves the size at 0. The requested format is
// kept even then, and HasAlphaChannel reports it.
void Texture2DPrivate::Load(Texture2D::TextureFormat format, std::int64_t width, std::int64_t height,
                            const unsigned char* data)
{
    m_format = format;
    // A fresh record with the old settings: the other copies keep their texture.
    auto fresh = std::make_shared<TextureParams>();
    // The changed and mipmap flags are not copied: their initial values make the next bind send
    // these settings to the new texture.
    fresh->m_magFilter = m_params->m_magFilter;
    fresh->m_minFilter = m_params->m_minFilter;
    fresh->m_wrapS = m_params->m_wrapS;
    fresh->m_wrapT = m_params->m_wrapT;
    fresh->m_anisotropy = m_params->m_anisotropy;
    m_params = std::move(fresh);
    m_width = 0;
    m_height = 0;

    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    if (!func || width <= 0 || height <= 0)
        return;
    GLint maxSize = 0;
    func->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Checked in 64 bits, before the casts below: a width of 4294967297 would otherwise shrink to
    // 1 and pass.
    if (width > maxSize || height > maxSize)
        return;
    m_width = static_cast<unsigned>(width);
    m_height = static_cast<unsigned>(height);

    GLuint name = 0;
    func->glGenTextures(1, &name);
    if (name == 0)
        return;
    m_params->m_guard = new GLSharedResourceGuard(context->GetContextContainer(), name, &lyr_FreeTextureName);
    const bool rgba = format == Texture2D::RGBA;
    // Three-byte rows need not end on a multiple of four. At width 5 a row has 15 bytes, and with
    // the default alignment of 4 OpenGL would step 16, skewing the image and reading past the
    // data.
    if (!rgba)
        func->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    func->glBindTexture(GL_TEXTURE_2D, name);
    func->glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height), 0, rgba ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, data);
    // Puts back OpenGL's default alignment; a different value set earlier by a caller is not
    // restored.
    func->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    func->glBindTexture(GL_TEXTURE_2D, 0);
}

Texture2D::Texture2D() : m_d(new Texture2DPrivate(this)) {}

Texture2D::Texture2D(const Image& image) : Texture2D()
{
    Init(image);
}

Texture2D::Texture2D(const Texture2D& other) : Texture2D()
{
    *this = other;
}

// Both objects then use one record, so a filter, wrap or anisotropy set on either applies to both
// until one of them is loaded again. The record held before is released, which frees its texture
// if no other copy has it.
Texture2D& Texture2D::operator=(const Texture2D& other)
{
    if (&other == this)
        return *this;
    m_d->m_params = other.m_d->m_params;
    m_d->m_format = other.m_d->m_format;
    m_d->m_width = other.m_d->m_width;
    m_d->m_height = other.m_d->m_height;
    return *this;
}

Texture2D::~Texture2D()
{
    delete m_d;
}

void Texture2D::Init(const Image& image)
{
    // Only 24- and 32-bit images have the pixel layout of a texture format; any other leaves the
    // texture unloaded rather than reading past the pixels.
    const Image::Format format = image.GetFormat();
    // An unusable image is passed on as 0 by 0. Load refuses that size, but only after dropping
    // the previous texture, so old pixels do not linger.
    const bool usable = (format == Image::Bits24 || format == Image::Bits32) && image.GetBits() != nullptr;
    m_d->Load(format == Image::Bits32 ? RGBA : RGB, usable ? image.GetWidth() : 0, usable ? image.GetHeight() : 0,
              image.GetBits());
}

void Texture2D::Init(TextureFormat format, const Size& size, const unsigned char* data)
{
    m_d->Load(format == RGBA ? RGBA : RGB, size.GetWidth(), size.GetHeight(), data);
}

void Texture2D::OGLBindTexture()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    LYR_ASSERT(func != nullptr);
    TextureParams& p = *m_d->m_params;
    const GLuint name = p.GetName();
    // Texture parameters go to the texture currently bound, so the bind comes first. An unloaded
    // texture binds 0 and keeps m_changed set.
    func->glBindTexture(GL_TEXTURE_2D, name);
    if (!p.m_changed || name == 0)
        return;
    func->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, lyr_GlFilter(p.m_magFilter));
    func->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, lyr_GlFilter(p.m_minFilter));
    // Below 1 OpenGL refuses the value (GL_INVALID_VALUE): the default 0 means "not set".
    if (p.m_anisotropy >= 1.0f && lyr_HasAnisotropy(context))
        func->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, p.m_anisotropy);
    // Filters 2 to 5 sample the smaller levels, and without those the texture is incomplete. They
    // are built from level 0 the first time such a filter is applied; going from 5 to 1 and back
    // to 5 does not build them again.
    if (p.m_minFilter != 0 && p.m_minFilter != 1 && !p.m_mipmapsBuilt) {
        func->glGenerateMipmap(GL_TEXTURE_2D);
        p.m_mipmapsBuilt = true;
    }
    func->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, lyr_GlWrap(p.m_wrapS));
    func->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, lyr_GlWrap(p.m_wrapT));
    p.m_changed = false;
}

void Texture2D::SetFilters(TextureFilter minification, TextureFilter magnification)
{
    TextureParams& p = *m_d->m_params;
    p.m_minFilter = minification;
    // OpenGL accepts just nearest and linear for magnification, as there are no larger levels to
    // choose from.
    if (magnification == 0 || magnification == 1)
        p.m_magFilter = magnification;
    p.m_changed = true;
}

void Texture2D::SetWrap(TextureWrap s, TextureWrap t)
{
    TextureParams& p = *m_d->m_params;
    p.m_wrapS = s;
    p.m_wrapT = t;
    p.m_changed = true;
}

void Texture2D::SetAnisotropic(float anisotropy)
{
    TextureParams& p = *m_d->m_params;
    p.m_anisotropy = anisotropy;
    p.m_changed = true;
}

bool Texture2D::IsLoaded() const
{
    return m_d->m_params->GetName() != 0;
}

unsigned Texture2D::GetUniqueKey() const
{
    return m_d->m_params->GetName();
}

unsigned Texture2D::GetWidth() const
{
    return m_d->m_width;
}

unsigned Texture2D::GetHeight() const
{
    return m_d->m_height;
}

bool Texture2D::HasAlphaChannel() const
{
    return m_d->m_format == RGBA;
}

Texture2D::TextureFilter Texture2D::GetMinificationFilter() const
{
    return m_d->m_params->m_minFilter;
}

Texture2D::TextureFilter Texture2D::GetMagnificationFilter() const
{
    return m_d->m_params->m_magFilter;
}

// Size, format and settings play no part. Two unloaded textures both have name 0 and so compare
// equal.
bool Texture2D::operator==(const Texture2D& other) const
{
    return &other == this || GetUniqueKey() == other.GetUniqueKey();
}

Image Texture2D::ToImage() const
{
    Image image;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    const GLuint name = m_d->m_params->GetName();
    if (!func || name == 0 || m_d->m_width == 0 || m_d->m_height == 0)
        return image;
    const bool rgba = m_d->m_format == RGBA;
    // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, which wraps to 0 in 32 bits.
    const std::size_t bytes = static_cast<std::size_t>(m_d->m_width) * m_d->m_height * (rgba ? 4u : 3u);
    std::unique_ptr<unsigned char[]> bits(new unsigned char[bytes]);
    func->glBindTexture(GL_TEXTURE_2D, name);
    // Rows are written without padding to match the buffer. For a 5 x 2 RGB image it holds 30
    // bytes, but with alignment 4 the second row would start at byte 16 and end one byte past it.
    func->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glGetTexImage(GL_TEXTURE_2D, 0, rgba ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, bits.get());
    func->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    func->glBindTexture(GL_TEXTURE_2D, 0);
    image.Init(m_d->m_width, m_d->m_height, rgba ? Image::Bits32 : Image::Bits24, std::move(bits));
    return image;
}

Size Texture2D::GetMaxTextureSize()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    GLint size = 0;
    if (func)
        func->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return Size(size, size);
}

float Texture2D::GetMaxAnisotropic()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    if (!func || !lyr_HasAnisotropy(context))
        return 1.0f;
    GLfloat value = 1.0f;
    func->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    return value;
}

} // namespace LYR
