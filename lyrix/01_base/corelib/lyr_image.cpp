#include "corelib/lyr_image.h"

#include "corelib/lyr_global.h"
#include "corelib/lyr_imagescale_p.h"

#include <FreeImage.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>

namespace LYR {

class ImagePrivate
{
public:
    explicit ImagePrivate(Image* q) noexcept : m_q(q) {}

    Image* m_q;
    unsigned m_width = 0;
    unsigned m_height = 0;
    Image::Format m_format = Image::None;
    std::unique_ptr<unsigned char[]> m_pixels;
};

namespace detail {
namespace {

// ---- FreeImage plumbing -------------------------------------------------------------------

void DLL_CALLCONV lyr_ImageMessage(FREE_IMAGE_FORMAT, const char* message)
{
    std::cerr << "lyr_image_loader error: " << (message ? message : "") << "\n";
}

// FreeImage's messages go to standard error for the rest of the process.
void RouteMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { FreeImage_SetOutputMessage(lyr_ImageMessage); });
}

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* in = static_cast<std::istream*>(handle);
    if (size == 0 || count == 0)
        return 0;
    // size x count fits 64 bits; a request beyond what a stream can count is cut short.
    const std::uint64_t wanted = static_cast<std::uint64_t>(size) * count;
    const auto bytes = static_cast<std::streamsize>(std::min<std::uint64_t>(wanted, PTRDIFF_MAX));
    in->read(static_cast<char*>(buffer), bytes);
    return static_cast<unsigned>(static_cast<std::uint64_t>(in->gcount()) / size);
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin)
{
    auto* in = static_cast<std::istream*>(handle);
    // A read that hit the end leaves the stream failed; a seek starts afresh.
    in->clear(in->rdstate() & std::ios::badbit);
    switch (origin) {
    case SEEK_SET:
        in->seekg(offset, std::ios::beg);
        break;
    case SEEK_CUR:
        in->seekg(offset, std::ios::cur);
        break;
    case SEEK_END:
        in->seekg(offset, std::ios::end);
        break;
    default:
        break;
    }
    return 0;
}

long DLL_CALLCONV TellProc(fi_handle handle)
{
    auto* in = static_cast<std::istream*>(handle);
    in->clear(in->rdstate() & std::ios::badbit);
    return static_cast<long>(in->tellg());
}

unsigned DLL_CALLCONV WriteProc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* out = static_cast<std::ostream*>(handle);
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) * count;
    if (bytes > PTRDIFF_MAX)
        return 0;
    out->write(static_cast<const char*>(buffer), static_cast<std::streamsize>(bytes));
    return out->good() ? count : 0;
}

int DLL_CALLCONV SeekOutProc(fi_handle handle, long offset, int origin)
{
    auto* out = static_cast<std::ostream*>(handle);
    const std::ios::seekdir dir = origin == SEEK_CUR   ? std::ios::cur
                                  : origin == SEEK_END ? std::ios::end
                                                       : std::ios::beg;
    out->seekp(offset, dir);
    return out->good() ? 0 : -1;
}

long DLL_CALLCONV TellOutProc(fi_handle handle)
{
    return static_cast<long>(static_cast<std::ostream*>(handle)->tellp());
}

// Bytes of a width x height image of `bpp` bits per pixel, or 0 when it is empty or over the
// load limit.
std::uint64_t LoadBytes(unsigned width, unsigned height, unsigned bpp) noexcept
{
    const std::uint64_t pixel = bpp / 8;
    if (pixel == 0 || width == 0 || height == 0)
        return 0;
    // Divisions, so that no product can wrap around.
    if (width > Image::kMaxLoadBytes / pixel || height > Image::kMaxLoadBytes / pixel / width)
        return 0;
    return pixel * width * height;
}

// Whether a width x height block of `pixel` bytes a pixel stays within the load limit (an empty
// one does); `bytes` gets its size.
bool BlockBytes(unsigned width, unsigned height, unsigned pixel, std::uint64_t& bytes) noexcept
{
    bytes = 0;
    if (width == 0 || height == 0 || pixel == 0)
        return true;
    if (LoadBytes(width, height, pixel * 8) == 0)
        return false;
    bytes = static_cast<std::uint64_t>(pixel) * width * height;
    return true;
}

// A pixel block, or null when memory runs out.
std::unique_ptr<unsigned char[]> TryAllocate(std::uint64_t bytes)
{
    if (bytes > SIZE_MAX)
        return nullptr;
    try {
        return std::unique_ptr<unsigned char[]>(new unsigned char[static_cast<std::size_t>(bytes)]);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

struct Bitmap {
    FIBITMAP* dib = nullptr;
    ~Bitmap()
    {
        if (dib)
            FreeImage_Unload(dib);
    }
};

} // namespace
} // namespace detail

// ---- filters ------------------------------------------------------------------------------

double BaseScaleFilter::GetWidth() const
{
    return 0.5;
}

BaseScaleFilter::~BaseScaleFilter() = default;

double BaseScaleFilter::Filter(double x) const
{
    return (x < 0 ? -x : x) <= GetWidth() ? 1.0 : 0.0;
}

double BilinearFilter::GetWidth() const
{
    return 1.0;
}

double BilinearFilter::Filter(double x) const
{
    const double ax = x < 0 ? -x : x;
    return ax < GetWidth() ? GetWidth() - ax : 0.0;
}

// ---- image --------------------------------------------------------------------------------

Image::Image() : m_d(new ImagePrivate(this)) {}

Image::Image(std::istream& in) : Image()
{
    Init(in);
}

Image::Image(const Image& other) : Image()
{
    Init(other);
}

Image::Image(Image&& other) noexcept : m_d(other.m_d)
{
    // The other keeps no private part and makes a fresh empty one when next written.
    other.m_d = nullptr;
    if (m_d)
        m_d->m_q = this;
}

Image& Image::operator=(const Image& other)
{
    if (this != &other)
        Init(other);
    return *this;
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other) {
        std::swap(m_d, other.m_d);
        if (m_d)
            m_d->m_q = this;
        if (other.m_d)
            other.m_d->m_q = &other;
    }
    return *this;
}

Image::~Image()
{
    delete m_d;
}

ImagePrivate* Image::lyr_d()
{
    if (!m_d)
        m_d = new ImagePrivate(this);
    return m_d;
}

unsigned Image::GetWidth() const noexcept
{
    return m_d ? m_d->m_width : 0;
}

unsigned Image::GetHeight() const noexcept
{
    return m_d ? m_d->m_height : 0;
}

Image::Format Image::GetFormat() const noexcept
{
    return m_d ? m_d->m_format : None;
}

unsigned char* Image::GetBits() noexcept
{
    return m_d ? m_d->m_pixels.get() : nullptr;
}

const unsigned char* Image::GetBits() const noexcept
{
    return m_d ? m_d->m_pixels.get() : nullptr;
}

bool Image::IsValid() const noexcept
{
    return GetBits() != nullptr;
}

unsigned Image::BytesPerPixel(Format format) noexcept
{
    switch (format) {
    case Bits8:
        return 1;
    case Bits24:
        return 3;
    case Bits32:
        return 4;
    default:
        return 0;
    }
}

bool Image::Init(std::istream& in)
{
    detail::RouteMessages();
    if (!in)
        return false;
    FreeImageIO io{detail::ReadProc, nullptr, detail::SeekProc, detail::TellProc};
    const long start = detail::TellProc(&in);
    if (start < 0)
        return false;

    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(&io, &in, 0);
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        return false;

    // The header is read alone first, so that a file claiming a huge size is refused before any
    // pixel memory is asked for. Codecs that cannot do that are refused: they would allocate
    // whatever the file claims (they are palette or monochrome formats, which are refused
    // anyway, and a few rare ones: JPEG 2000, DDS, SGI, IFF, PICT, MNG).
    if (!FreeImage_FIFSupportsNoPixels(fif))
        return false;
    {
        detail::SeekProc(&in, start, SEEK_SET);
        detail::Bitmap header;
        header.dib = FreeImage_LoadFromHandle(fif, &io, &in, FIF_LOAD_NOPIXELS);
        if (!header.dib || detail::LoadBytes(FreeImage_GetWidth(header.dib), FreeImage_GetHeight(header.dib),
                                             FreeImage_GetBPP(header.dib)) == 0)
            return false;
    }
    detail::SeekProc(&in, start, SEEK_SET);

    detail::Bitmap bitmap;
    bitmap.dib = FreeImage_LoadFromHandle(fif, &io, &in, 0);
    if (!bitmap.dib || !FreeImage_HasPixels(bitmap.dib))
        return false;
    const FREE_IMAGE_COLOR_TYPE colorType = FreeImage_GetColorType(bitmap.dib);
    if (colorType != FIC_RGB && colorType != FIC_RGBALPHA)
        return false;
    // Only 24- and 32-bit standard bitmaps are kept: 16-bit packed or 48/64-bit RGB(A) is
    // brought to them, and what cannot be is refused.
    if (FreeImage_GetImageType(bitmap.dib) != FIT_BITMAP ||
        (FreeImage_GetBPP(bitmap.dib) != 24 && FreeImage_GetBPP(bitmap.dib) != 32)) {
        FIBITMAP* converted = colorType == FIC_RGBALPHA ? FreeImage_ConvertTo32Bits(bitmap.dib)
                                                        : FreeImage_ConvertTo24Bits(bitmap.dib);
        FreeImage_Unload(bitmap.dib);
        bitmap.dib = converted;
        if (!bitmap.dib || FreeImage_GetImageType(bitmap.dib) != FIT_BITMAP)
            return false;
    }
    const unsigned width = FreeImage_GetWidth(bitmap.dib);
    const unsigned height = FreeImage_GetHeight(bitmap.dib);
    const unsigned bpp = FreeImage_GetBPP(bitmap.dib);
    if (bpp != 24 && bpp != 32)
        return false;
    const std::uint64_t bytes = detail::LoadBytes(width, height, bpp);
    const std::uint64_t pitch = static_cast<std::uint64_t>(bpp / 8) * width;
    if (bytes == 0 || pitch > INT_MAX)
        return false;
    std::unique_ptr<unsigned char[]> pixels = detail::TryAllocate(bytes);
    if (!pixels)
        return false;
    FreeImage_ConvertToRawBits(pixels.get(), bitmap.dib, static_cast<int>(pitch), bpp, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);

    ImagePrivate* d = lyr_d();
    d->m_width = width;
    d->m_height = height;
    d->m_format = bpp == 24 ? Bits24 : Bits32;
    d->m_pixels = std::move(pixels);
    return true;
}

bool Image::Init(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    return Init(in);
}

bool Image::Init(const Image& other)
{
    if (&other == this)
        return IsValid();
    return Init(other.GetWidth(), other.GetHeight(), other.GetFormat(), other.GetBits());
}

bool Image::Init(unsigned width, unsigned height, Format format, const unsigned char* bits)
{
    ImagePrivate* d = lyr_d();
    const unsigned n = BytesPerPixel(format);
    // A size whose byte count passes the loader's limit (or wraps around) is refused, so that
    // no image reports more pixels than its block holds.
    std::uint64_t bytes = 0;
    std::unique_ptr<unsigned char[]> pixels;
    if (bits && n != 0 && detail::BlockBytes(width, height, n, bytes))
        pixels = detail::TryAllocate(bytes);
    if (!pixels) {
        d->m_width = 0;
        d->m_height = 0;
        d->m_format = None;
        d->m_pixels.reset();
        return false;
    }
    std::memcpy(pixels.get(), bits, static_cast<std::size_t>(bytes));
    d->m_width = width;
    d->m_height = height;
    d->m_format = format;
    d->m_pixels = std::move(pixels);
    return true;
}

void Image::Init(unsigned width, unsigned height, Format format, std::unique_ptr<unsigned char[]> bits)
{
    ImagePrivate* d = lyr_d();
    d->m_width = width;
    d->m_height = height;
    d->m_format = format;
    d->m_pixels = std::move(bits);
}

void Image::Clear()
{
    if (!m_d)
        return;
    m_d->m_pixels.reset();
    m_d->m_width = 0;
    m_d->m_format = None;
}

bool Image::SavePNG(std::ostream& out) const
{
    detail::RouteMessages();
    const unsigned n = BytesPerPixel(GetFormat());
    const std::uint64_t pitch = static_cast<std::uint64_t>(GetWidth()) * n;
    if (!IsValid() || n == 0 || GetWidth() == 0 || GetHeight() == 0 || pitch > INT_MAX || GetHeight() > INT_MAX)
        return false;
    detail::Bitmap bitmap;
    // FreeImage only reads the bytes.
    bitmap.dib = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(GetBits()), static_cast<int>(GetWidth()),
                                              static_cast<int>(GetHeight()), static_cast<int>(pitch), n * 8,
                                              FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    if (!bitmap.dib)
        return false;
    if (n == 1) {
        // Grey levels: a linear palette makes the PNG a greyscale one.
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.dib);
        if (!palette)
            return false;
        for (unsigned i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
            palette[i].rgbReserved = 0;
        }
    }
    FreeImageIO io{nullptr, detail::WriteProc, detail::SeekOutProc, detail::TellOutProc};
    const BOOL saved = FreeImage_SaveToHandle(FIF_PNG, bitmap.dib, &io, &out, 0);
    out.flush();
    return saved && out.good();
}

bool Image::SavePNG(const std::string& path) const
{
    if (!IsValid() || BytesPerPixel(GetFormat()) == 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    return SavePNG(out);
}

Image Image::Scale(unsigned sw, unsigned sh) const
{
    LYR_ASSERT(GetWidth() > 0 && GetHeight() > 0 && sw > 0 && sh > 0);
    Image result;
    const unsigned n = BytesPerPixel(GetFormat());
    // Only the unchecked raw-array Init can leave sizes without pixels.
    if (!IsValid() || n == 0)
        return result;

    // A size past the loader's limit would wrap the byte count: no image.
    std::uint64_t bytes = 0;
    if (!detail::BlockBytes(sw, sh, n, bytes))
        return result;
    std::unique_ptr<unsigned char[]> pixels = detail::TryAllocate(bytes);
    if (!pixels)
        return result;
    const BilinearFilter filter;
    detail::lyr_ScalePixels(GetBits(), GetWidth(), GetHeight(), n, pixels.get(), sw, sh, filter);
    result.Init(sw, sh, GetFormat(), std::move(pixels));
    return result;
}

Image Image::SubImage(unsigned x, unsigned y, unsigned w, unsigned h) const
{
    Image result;
    const unsigned n = BytesPerPixel(GetFormat());
    if (!IsValid() || n == 0)
        return result;
    if (static_cast<std::uint64_t>(x) + w > GetWidth() || static_cast<std::uint64_t>(y) + h > GetHeight())
        return result;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * n;
    const std::size_t srcRowBytes = static_cast<std::size_t>(GetWidth()) * n;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * h]);
    for (std::size_t row = 0; row < h; ++row)
        std::memcpy(pixels.get() + row * rowBytes,
                    GetBits() + (y + row) * srcRowBytes + static_cast<std::size_t>(x) * n, rowBytes);
    result.Init(w, h, GetFormat(), std::move(pixels));
    return result;
}

} // namespace LYR
