#pragma once

// Font files for annotation text. The store reads a font path once and shares the immutable
// bytes, reference-counted, with every font made over them: each dimension, label or axis owns
// its FTGL font and layout, but not a copy of the file. Internal to lyrix and its tests.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <memory>
#include <vector>

class FTFont;
class FTPixmapFont;
class FTPolygonFont;
class FTSimpleLayout;

namespace LYR {

using FontBytes = std::vector<unsigned char>;

struct LYR_API FontDeleter {
    void operator()(FTFont* font) const;
};
struct LYR_API FontLayoutDeleter {
    void operator()(FTSimpleLayout* layout) const;
};
using PolygonFontPtr = std::unique_ptr<FTPolygonFont, FontDeleter>;
using PixmapFontPtr = std::unique_ptr<FTPixmapFont, FontDeleter>;
using FontLayoutPtr = std::unique_ptr<FTSimpleLayout, FontLayoutDeleter>;

class LYR_API FontStore
{
public:
    FontStore() = delete;

    // The bytes of the resource at `path`, read through the resource file engine on first use
    // and shared while anyone holds them. Null when it cannot be opened or reads nothing.
    [[nodiscard]] static std::shared_ptr<const FontBytes> Acquire(const String& path);
    // Paths whose bytes are held now (for tests).
    [[nodiscard]] static std::size_t GetHeldCount();

    // A polygon font over the bytes at `faceSize` (resolution 72), glyphs loaded with FreeType's
    // force-autohint flag. Glyphs are drawn without display lists, which would belong to the
    // context of the first draw. Null for null bytes or bytes FreeType refuses.
    [[nodiscard]] static PolygonFontPtr CreatePolygonFont(const std::shared_ptr<const FontBytes>& bytes,
                                                          unsigned faceSize);
    // A pixmap font over a file or over bytes the caller keeps alive, glyphs loaded with the
    // force-autohint flag. Null when FreeType refuses it.
    [[nodiscard]] static PixmapFontPtr CreatePixmapFont(const char* path);
    [[nodiscard]] static PixmapFontPtr CreatePixmapFont(const unsigned char* data, std::size_t size);
    // A simple layout over the font with the given FTGL alignment.
    [[nodiscard]] static FontLayoutPtr CreateLayout(FTFont* font, int alignment);
};

} // namespace LYR
