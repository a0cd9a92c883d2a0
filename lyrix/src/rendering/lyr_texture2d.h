#pragma once

// A two-dimensional OpenGL texture from an image or raw 24/32-bit pixels. Sampling settings live
// beside the texture name in a record that copies share, and are applied at the next bind; the
// texture goes with the last copy, through a context of the sharing group it was made in.
//
// Everything but copying needs the thread that has the OpenGL context current.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"

namespace LYR {

class Image;
class Texture2DPrivate;

class LYR_API Texture2D
{
public:
    // Pixels blue first; RGB rows tightly packed, RGBA rows of four-byte pixels.
    enum TextureFormat { RGB = 0, RGBA = 1 };
    // 0 nearest, 1 linear, 2..5 the mipmap filters; other values count as nearest.
    using TextureFilter = int;
    // 0 repeat, anything else clamp to edge.
    using TextureWrap = int;

    Texture2D();
    explicit Texture2D(const Image& image);
    // Shares the other's texture and settings.
    Texture2D(const Texture2D& other);
    Texture2D& operator=(const Texture2D& other);
    virtual ~Texture2D();

    // Uploads into a new texture of its own (copies keep the old one). Without a current
    // context, or for a size that is not positive or exceeds the implementation's maximum, the
    // texture stays unloaded.
    void Init(const Image& image);
    // `data` holds size.width x size.height pixels of the format (not checked); null leaves the
    // pixels undefined, as OpenGL does.
    void Init(TextureFormat format, const Size& size, const unsigned char* data);

    // Binds to GL_TEXTURE_2D and applies changed settings. Needs a current context with a
    // function list (lyr_Assert "func != nullptr").
    void OGLBindTexture();
    // A mipmap magnification value is ignored (the stored one stays).
    void SetFilters(TextureFilter minification, TextureFilter magnification);
    void SetWrap(TextureWrap s, TextureWrap t);
    // Values below 1 are stored but not sent.
    void SetAnisotropic(float anisotropy);

    [[nodiscard]] bool IsLoaded() const;
    // The OpenGL texture name (0 when unloaded).
    [[nodiscard]] unsigned GetUniqueKey() const;
    [[nodiscard]] unsigned GetWidth() const;
    [[nodiscard]] unsigned GetHeight() const;
    [[nodiscard]] bool HasAlphaChannel() const;
    [[nodiscard]] TextureFilter GetMinificationFilter() const;
    [[nodiscard]] TextureFilter GetMagnificationFilter() const;

    // Same object or same OpenGL name.
    bool operator==(const Texture2D& other) const;
    bool operator!=(const Texture2D& other) const { return !(*this == other); }

    // Level 0 read back (32 or 24 bits per pixel); empty without a context or a texture.
    [[nodiscard]] Image ToImage() const;

    // GL_MAX_TEXTURE_SIZE as both sides ((0, 0) without a current context).
    [[nodiscard]] static Size GetMaxTextureSize();
    // The largest anisotropy accepted; 1 without the extension or a current context.
    [[nodiscard]] static float GetMaxAnisotropic();

    [[nodiscard]] Texture2DPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const Texture2DPrivate& lyr_d() const { return *m_d; }

private:
    Texture2DPrivate* m_d;
};

} // namespace LYR
