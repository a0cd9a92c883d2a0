#pragma once

// Raster image in memory: width, height, 8, 24 or 32 bits per pixel in one block of bytes.
// Rows run bottom-up without padding; pixels are blue, green, red (and alpha); an 8-bit pixel is
// a grey level. Files are read through FreeImage; PNG is written.

#include "corelib/lyr_export.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace LYR {

class ImagePrivate;

class LYR_API Image
{
public:
    enum Format { None = 0, Bits8 = 1, Bits24 = 2, Bits32 = 3 };

    // Largest pixel block an image file may ask for (1 GiB); larger files are refused.
    static constexpr unsigned long long kMaxLoadBytes = 1ull << 30;

    Image();
    // Loads the stream's image, as Init(std::istream&).
    explicit Image(std::istream& in);
    Image(const Image& other);
    // The other image is left valid and empty.
    Image(Image&& other) noexcept;
    Image& operator=(const Image& other);
    Image& operator=(Image&& other) noexcept;
    virtual ~Image();

    [[nodiscard]] unsigned GetWidth() const noexcept;
    [[nodiscard]] unsigned GetHeight() const noexcept;
    [[nodiscard]] Format GetFormat() const noexcept;
    // The pixel bytes; null when there are none.
    [[nodiscard]] unsigned char* GetBits() noexcept;
    [[nodiscard]] const unsigned char* GetBits() const noexcept;
    [[nodiscard]] bool IsValid() const noexcept;
    [[nodiscard]] bool IsCompressed() const noexcept { return false; }
    // Bytes per pixel of a format: 1, 3, 4; 0 for None and any other value.
    [[nodiscard]] static unsigned BytesPerPixel(Format format) noexcept;

    // Loads an RGB or RGBA image that FreeImage can read (and whose header it can read alone).
    // True when the image now holds it; on any failure (unreadable, unknown, greyscale or palette
    // data, a size over kMaxLoadBytes) the image is left as it was.
    bool Init(std::istream& in);
    bool Init(const std::string& path);
    // Deep copy.
    bool Init(const Image& other);
    // Copies width x height pixels of the format from `bits`. With a null pointer, a format
    // without a byte size, a size whose byte count passes kMaxLoadBytes or a size beyond memory
    // the image becomes empty and false is returned.
    bool Init(unsigned width, unsigned height, Format format, const unsigned char* bits);
    // Takes `bits` as the pixels. Precondition: it holds width x height x BytesPerPixel(format)
    // bytes (not checked).
    void Init(unsigned width, unsigned height, Format format, std::unique_ptr<unsigned char[]> bits);
    // Frees the pixels and sets width and format to 0; the height is kept.
    void Clear();

    // Writes the image as PNG (an 8-bit image as greyscale). False, with nothing written, for an
    // image without pixels; false also when FreeImage or the stream fails.
    bool SavePNG(std::ostream& out) const;
    bool SavePNG(const std::string& path) const;

    // A copy scaled to sw x sh with a separable bilinear filter. Precondition: the image and the
    // new size are not empty (asserted). A new size past kMaxLoadBytes gives an empty image.
    [[nodiscard]] Image Scale(unsigned sw, unsigned sh) const;
    // The w x h pixels from column x and row y (rows counted from the bottom); an empty image
    // when the rectangle does not lie inside this one.
    [[nodiscard]] Image SubImage(unsigned x, unsigned y, unsigned w, unsigned h) const;

private:
    [[nodiscard]] ImagePrivate* lyr_d();
    [[nodiscard]] const ImagePrivate* lyr_d() const noexcept { return m_d; }

    ImagePrivate* m_d;
};

// Filter of the scaler: a box of half-width 0.5.
class LYR_API BaseScaleFilter
{
public:
    [[nodiscard]] virtual double GetWidth() const;
    virtual ~BaseScaleFilter();
    [[nodiscard]] virtual double Filter(double x) const;
};

// Tent filter of half-width 1.
class LYR_API BilinearFilter : public BaseScaleFilter
{
public:
    [[nodiscard]] double GetWidth() const override;
    [[nodiscard]] double Filter(double x) const override;
};

} // namespace LYR
