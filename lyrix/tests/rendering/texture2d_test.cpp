// Textures: uploads and read-back, lazily applied settings, shared names and their deletion in
// the right sharing group, refused sizes.

#include "rendering_test_support.h"

#include "corelib/lyr_image.h"
#include "rendering/lyr_texture2d.h"

#include <memory>
#include <vector>

namespace {

using LYR::Image;
using LYR::Size;
using LYR::Texture2D;

// Byte i is (i * 37 + 11) modulo 256: 11, 48, 85, and at i = 7, where 270 wraps, 14. As 37 is odd,
// the values repeat only after 256 bytes, so swapped channels or a row that starts too early or
// too late changes the comparison.
std::vector<unsigned char> lyr_Pattern(std::size_t bytes)
{
    std::vector<unsigned char> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 11);
    return data;
}

// Asks about the texture bound to GL_TEXTURE_2D in the current context, so callers bind theirs
// first. If the query fails, value stays -1, which equals none of the enumerants the tests expect.
GLint lyr_TexParameter(GLenum pname)
{
    GLint value = -1;
    lyr_test::lyr_CurrentFunctions()->glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    return value;
}

// glIsTexture looks the name up in the sharing group of the current context, so the same name can
// give different answers after another context is made current.
bool lyr_IsTexture(unsigned name)
{
    return lyr_test::lyr_CurrentFunctions()->glIsTexture(name) == GL_TRUE;
}

class TextureTest : public lyr_test::RenderingGLTest
{};

// Rows whose length is not a multiple of four show whether transfers respect tight packing: an RGB
// row of width 3 is 9 bytes, but with GL's default alignment of 4 it would be stepped as 12. The
// RGBA row of 20 bytes is aligned anyway and serves as the comparison case.
TEST_F(TextureTest, OddWidthImagesRoundTripByteForByte)
{
    struct Row {
        const char* m_name;
        Image::Format m_format;
        unsigned m_width;
        unsigned m_height;
    };
    const Row rows[] = {{"RGB, width 3", Image::Bits24, 3, 2},
                        {"RGB, width 5", Image::Bits24, 5, 3},
                        {"RGBA, width 5", Image::Bits32, 5, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const std::size_t bytes = std::size_t(row.m_width) * row.m_height * Image::BytesPerPixel(row.m_format);
        const std::vector<unsigned char> data = lyr_Pattern(bytes);
        Image image;
        ASSERT_TRUE(image.Init(row.m_width, row.m_height, row.m_format, data.data()));
        const Texture2D texture(image);
        ASSERT_TRUE(texture.IsLoaded());
        EXPECT_EQ(texture.HasAlphaChannel(), row.m_format == Image::Bits32);
        const Image back = texture.ToImage();
        ASSERT_EQ(back.GetFormat(), row.m_format);
        ASSERT_EQ(back.GetWidth(), row.m_width);
        ASSERT_EQ(back.GetHeight(), row.m_height);
        EXPECT_EQ(std::vector<unsigned char>(back.GetBits(), back.GetBits() + bytes), data);
    }
    // The uploads may change the unpack alignment but must leave it at GL's default of 4, or later
    // uploads in this context that count on the default would read their rows at the wrong
    // offsets.
    GLint unpack = 0;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(unpack, 4);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, SettingsApplyAtBindAndMipmapsAreMadeOnce)
{
    const std::vector<unsigned char> data = lyr_Pattern(4 * 4 * 4);
    Texture2D texture;
    texture.Init(Texture2D::RGBA, Size(4, 4), data.data());
    ASSERT_TRUE(texture.IsLoaded());
    // The same index 5 is accepted for minification and replaced by 0 for magnification; after the
    // bind these read back as GL_LINEAR_MIPMAP_LINEAR and GL_NEAREST.
    texture.SetFilters(5, 5);
    EXPECT_EQ(texture.GetMagnificationFilter(), 0); // a mipmap filter cannot magnify
    // The setters only record the values. This bind sends them and builds the mipmaps, so the
    // parameter queries have to come after it.
    texture.OGLBindTexture();
    EXPECT_EQ(lyr_TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(lyr_TexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(lyr_TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // A level-1 pixel set by hand survives the next bind: no second mipmap generation.
    const unsigned char marker[4] = {1, 2, 3, 4};
    ::glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, marker);
    // A changed setting gives the second bind something to apply. If applying settings also
    // rebuilt the mipmaps, the marker written into level 1 would be overwritten.
    texture.SetWrap(0, 0);
    texture.OGLBindTexture();
    EXPECT_EQ(lyr_TexParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Level 1 of a 4 x 4 texture is 2 x 2, so 16 bytes in BGRA. Only the first four are compared,
    // because the marker covers just the pixel at (0, 0).
    unsigned char level1[2 * 2 * 4] = {};
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glGetTexImage(GL_TEXTURE_2D, 1, GL_BGRA, GL_UNSIGNED_BYTE, level1);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(std::vector<unsigned char>(level1, level1 + 4), std::vector<unsigned char>(marker, marker + 4));
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, AnisotropyIsSentOnlyFromOne)
{
    const std::vector<unsigned char> data = lyr_Pattern(2 * 2 * 4);
    Texture2D texture;
    texture.Init(Texture2D::RGBA, Size(2, 2), data.data());
    // GL answers an anisotropy below 1 with GL_INVALID_VALUE, so if 0 were sent at the bind, the
    // error check that follows would catch it.
    texture.SetAnisotropic(0.0f);
    texture.OGLBindTexture();
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    const float max = Texture2D::GetMaxAnisotropic();
    EXPECT_GE(max, 1.0f);
    // A maximum of 1 leaves no larger value to send, so the read-back is tried only where 2 is
    // within the range.
    if (max >= 2.0f) {
        texture.SetAnisotropic(2.0f);
        texture.OGLBindTexture();
        GLfloat sent = 0.0f;
        lyr_test::lyr_CurrentFunctions()->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &sent);
        EXPECT_FLOAT_EQ(sent, 2.0f);
    }
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, CopiesShareTheTextureUntilTheLastGoes)
{
    const std::vector<unsigned char> data = lyr_Pattern(3 * 3 * 3);
    auto original = std::make_unique<Texture2D>();
    original->Init(Texture2D::RGB, Size(3, 3), data.data());
    const unsigned name = original->GetUniqueKey();
    ASSERT_NE(name, 0u);
    auto copy = std::make_unique<Texture2D>(*original);
    EXPECT_EQ(copy->GetUniqueKey(), name);
    EXPECT_TRUE(*copy == *original);
    EXPECT_EQ(copy->GetWidth(), 3u);

    // Init on a copy must detach it from the shared texture first: reloaded gets a new name, while
    // original keeps its own and its pixels are not replaced.
    Texture2D reloaded(*original);
    reloaded.Init(Texture2D::RGB, Size(3, 3), data.data());
    EXPECT_NE(reloaded.GetUniqueKey(), name); // a texture of its own
    EXPECT_EQ(original->GetUniqueKey(), name);

    // Two owners of name are left at this point, original and copy; reloaded no longer counts. The
    // first reset must therefore keep the texture, and the second must delete it.
    original.reset();
    EXPECT_TRUE(lyr_IsTexture(name));
    copy.reset();
    EXPECT_FALSE(lyr_IsTexture(name));
    EXPECT_TRUE(Texture2D() == Texture2D()); // two unloaded textures compare equal
}

TEST_F(TextureTest, DeletionHappensInTheTexturesOwnGroup)
{
    // Making this context also makes it current, so m_context has to be made current again before
    // mine is loaded, or both textures would land in the same group.
    auto other = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat()); // shares nothing
    ASSERT_TRUE(m_context->MakeCurrent());
    const std::vector<unsigned char> data = lyr_Pattern(2 * 2 * 4);
    auto mine = std::make_unique<Texture2D>();
    mine->Init(Texture2D::RGBA, Size(2, 2), data.data());
    ASSERT_TRUE(other->MakeCurrent());
    Texture2D theirs;
    theirs.Init(Texture2D::RGBA, Size(2, 2), data.data());
    const unsigned name = mine->GetUniqueKey();
    // The test needs one number that stands for a different texture in each group. With different
    // names, a deletion in the wrong group would not touch theirs and nothing would be proved.
    if (theirs.GetUniqueKey() != name)
        GTEST_SKIP() << "the two contexts handed out different names";

    mine.reset(); // the other context is current: its texture of that name stays
    EXPECT_TRUE(lyr_IsTexture(name));
    ASSERT_TRUE(m_context->MakeCurrent()); // the pending deletion runs in the right group
    EXPECT_FALSE(lyr_IsTexture(name));
    ASSERT_TRUE(other->MakeCurrent());
    EXPECT_TRUE(lyr_IsTexture(name));
    EXPECT_EQ(theirs.ToImage().GetWidth(), 2u);
    ASSERT_TRUE(m_context->MakeCurrent());
}

TEST_F(TextureTest, RefusedSizesAndImagesLeaveItUnloaded)
{
    const Size max = Texture2D::GetMaxTextureSize();
    ASSERT_GT(max.GetWidth(), 0);
    // Sixteen bytes are far fewer than the row above the maximum would need, so Init has to refuse
    // that size before it reads any pixels.
    const std::vector<unsigned char> pixel(16, 0);
    struct Row {
        const char* m_name;
        Size m_size;
    };
    const Row rows[] = {{"zero width", Size(0, 1)},
                        {"negative height", Size(1, -1)},
                        {"above the maximum", Size(max.GetWidth() + 1, 1)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        Texture2D texture;
        texture.Init(Texture2D::RGBA, row.m_size, pixel.data());
        EXPECT_FALSE(texture.IsLoaded());
        EXPECT_EQ(texture.GetWidth(), 0u);
    }
    Image grey;
    // The 8-bit image is itself valid and loads; it is the texture that turns the format down.
    ASSERT_TRUE(grey.Init(2, 2, Image::Bits8, pixel.data()));
    EXPECT_FALSE(Texture2D(grey).IsLoaded());
    Texture2D nothing;
    EXPECT_EQ(nothing.ToImage().GetFormat(), Image::None);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, WithoutAContextNothingLoadsAndBindingAsserts)
{
    m_context->m_context->DoneCurrent();
    const std::vector<unsigned char> data = lyr_Pattern(4);
    // One RGBA pixel with its four bytes is a valid upload, which leaves the missing context as
    // the only reason for the refusal.
    Texture2D texture;
    texture.Init(Texture2D::RGBA, Size(1, 1), data.data());
    EXPECT_FALSE(texture.IsLoaded());
    EXPECT_EQ(lyr_test::lyr_AssertedCondition([&] { texture.OGLBindTexture(); }), "func != nullptr");
    // With no context to ask, the maximum falls back to 1, which means no anisotropic filtering.
    EXPECT_EQ(Texture2D::GetMaxAnisotropic(), 1.0f);
    // Puts the context back, so that code running after the test body finds one current again.
    ASSERT_TRUE(m_context->MakeCurrent());
}

} // namespace
