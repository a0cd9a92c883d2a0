/*
 * Checks loading, saving, scaling, cutting and copying of Image. The helpers build test files in
 * memory, partly with FreeImage and partly byte by byte for headers that claim enormous sizes, and
 * the tests feed them to Image through a stream. Pixels are compared as tightly packed byte
 * vectors whose first row is the bottom one. Scaling is checked against a plain reference
 * implementation that must agree to the byte, with the vector kernels and with the portable ones.
 * The last tests go to the limits of the 32-bit sides, where byte counts would wrap around.
 */
#include "corelib/lyr_image.h"
#include "corelib/lyr_imagescale_p.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_string.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace LYR;

namespace {

using PixelBytes = std::vector<unsigned char>;

// Relies on rows being stored without padding, so width x height x bytes per pixel covers the
// whole block. An image without bits gives an empty vector.
PixelBytes PixelsOf(const Image& image)
{
    const std::size_t n =
        static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * Image::BytesPerPixel(image.GetFormat());
    return image.GetBits() ? PixelBytes(image.GetBits(), image.GetBits() + n) : PixelBytes();
}

// The vector must hold at least w x h pixels of the format, because Init gets only a pointer and
// cannot check the length. EXPECT is used since googletest's ASSERT macros cannot stand in a
// function that returns a value.
Image Make(unsigned w, unsigned h, Image::Format format, const PixelBytes& pixels)
{
    Image image;
    EXPECT_TRUE(image.Init(w, h, format, pixels.data()));
    return image;
}

// The encoded bytes of a FreeImage bitmap; the bitmap is released.
std::string Encode(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(fif, dib, memory, flags));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // The acquired pointer leads into the memory stream's own buffer, so the bytes are copied
    // before the stream is closed.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(dib);
    return bytes;
}

std::string Gradient(unsigned bpp, FREE_IMAGE_FORMAT fif)
{
    FIBITMAP* dib = FreeImage_Allocate(16, 8, static_cast<int>(bpp));
    for (unsigned y = 0; y < 8; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib, static_cast<int>(y));
        // Runs over bytes, not pixels: 16 per row at 8 bits and 64 at 32 bits. Each value is x * 7
        // + y * 31 modulo 256, which lets a test compute any byte it wants to look at.
        for (unsigned x = 0; x < 16 * bpp / 8; ++x)
            line[x] = static_cast<BYTE>(x * 7 + y * 31);
    }
    return Encode(dib, fif);
}

std::string PalettePng()
{
    FIBITMAP* dib = FreeImage_Allocate(8, 8, 8);
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    // Red rises while green falls, so the palette is a real colour table and not a grey ramp.
    for (unsigned i = 0; i < 256; ++i) {
        palette[i].rgbRed = static_cast<BYTE>(i);
        palette[i].rgbGreen = static_cast<BYTE>(255 - i);
        palette[i].rgbBlue = 40;
    }
    for (unsigned y = 0; y < 8; ++y)
        std::fill_n(FreeImage_GetScanLine(dib, static_cast<int>(y)), 8, static_cast<BYTE>(y * 30));
    return Encode(dib, FIF_PNG);
}

std::string Rgb16Png()
{
    FIBITMAP* dib = FreeImage_AllocateT(FIT_RGB16, 4, 2);
    for (unsigned y = 0; y < 2; ++y) {
        auto* line = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(dib, static_cast<int>(y)));
        // Red takes the values 0, 0x4000, 0x8000 and 0xC000; green and blue are constant, so every
        // pixel shows the same reduced values for them.
        for (unsigned x = 0; x < 4; ++x)
            line[x] = FIRGB16{static_cast<WORD>(x * 0x4000), 0x8000, 0xFFFF};
    }
    return Encode(dib, FIF_PNG);
}

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // One step per bit: the subtraction gives all ones when the lowest bit is set and zero
        // otherwise, so the constant is mixed in only in the first case.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first: 60000 (0xEA60) becomes 00 00 EA 60.
std::string BigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    // The length counts the data alone, while the checksum covers type and data. Both must be
    // right, or the file would be refused for a broken chunk and not for its size.
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A well-formed PNG header claiming 60000 x 60000 RGBA pixels (14 GB), with a token IDAT.
std::string HugeHeaderPng()
{
    // Literals with zero bytes need their length given, as construction from a plain pointer would
    // stop at the first zero.
    const std::string ihdr = BigEndian(60000) + BigEndian(60000) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", ihdr) +
           Chunk("IDAT", std::string("\x78\x9C\x03\x00", 4)) + Chunk("IEND", "");
}

// A BMP header claiming 50000 x 50000 32-bit pixels, followed by a few bytes.
std::string HugeHeaderBmp()
{
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    const auto le16 = [](unsigned v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    // The pixel data begins at 54, after a 14-byte file header and a 40-byte info header, and the
    // 16 bytes of filler added at the end make up the stated file size of 70.
    std::string bmp = "BM" + le32(54 + 16) + le32(0) + le32(54);
    // The claimed pixels would take 50000 x 50000 x 4 bytes, which is 10 GB.
    bmp += le32(40) + le32(50000) + le32(50000) + le16(1) + le16(32) + le32(0) + le32(0) + le32(2835) + le32(2835) +
           le32(0) + le32(0);
    bmp += std::string(16, '\x7F');
    return bmp;
}

// A GIF (whose header FreeImage cannot read alone) with a 65535 x 65535 screen and a 1 x 1 image.
std::string HugeGif()
{
    return std::string("GIF89a\xFF\xFF\xFF\xFF\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       35);
}

bool Load(Image& image, const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    return image.Init(in);
}

// Returns just the asserted condition, without the file and line that follow it, or "no assertion"
// when Scale returned normally.
std::string ScaleMessage(const Image& image, unsigned sw, unsigned sh)
{
    try {
        (void)image.Scale(sw, sh);
    } catch (const AssertionViolationException& e) {
        const std::string text(e.message().c_str());
        return text.substr(0, text.find(" in file"));
    }
    return "no assertion";
}

// The scaler as the filter description reads, with nothing precomputed: the reference for the
// optimised passes.
PixelBytes ReferenceScale(const Image& image, unsigned sw, unsigned sh)
{
    const unsigned n = Image::BytesPerPixel(image.GetFormat());
    // Computes the weights of the source pixels that make up destination pixel i and puts the
    // index of the first one in left. The filter is a triangle, widened by the reduction factor
    // when shrinking. For 4 to 2 and i = 0 the centre is 1.0 and the half width 2, giving source
    // pixels 0 to 2 with weights 0.375, 0.375 and 0.125; divided by their sum 0.875 they become
    // 3/7, 3/7 and 1/7.
    const auto weightsFor = [](std::size_t src, std::size_t dst, std::size_t i, std::size_t& left) {
        const double scale = static_cast<double>(dst) / static_cast<double>(src);
        const double width = scale < 1.0 ? 1.0 / scale : 1.0;
        const double fscale = scale < 1.0 ? scale : 1.0;
        const double center = (static_cast<double>(i) + 0.5) / scale;
        // The cast cuts towards zero, so -0.5 already becomes 0; the clamps below handle what
        // still lies outside the source.
        long long l = static_cast<long long>(center - width + 0.5);
        long long r = static_cast<long long>(center + width + 0.5);
        l = l < 0 ? 0 : l;
        r = r > static_cast<long long>(src) ? static_cast<long long>(src) : r;
        std::vector<double> w;
        double total = 0;
        for (long long j = l; j < r; ++j) {
            const double x = (static_cast<double>(j) + 0.5 - center) * fscale;
            const double f = (x < 0 ? -x : x) < 1.0 ? 1.0 - (x < 0 ? -x : x) : 0.0;
            w.push_back(f * fscale);
            total += f * fscale;
        }
        // At the borders part of the triangle falls outside the image and the sum drops below 1;
        // without the division the edges would turn darker.
        if (total > 0 && total != 1.0)
            for (double& v : w)
                v /= total;
        // Only trailing zeros are dropped, since removing leading ones would also mean moving
        // left.
        while (!w.empty() && w.back() == 0.0)
            w.pop_back();
        left = static_cast<std::size_t>(l);
        return w;
    };
    // Cuts the fraction off instead of rounding: 127.5 becomes 127. The scaler under test has to
    // do the same to match.
    const auto toByte = [](double v) -> unsigned char {
        return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<unsigned char>(v);
    };
    const std::size_t w = image.GetWidth();
    const std::size_t h = image.GetHeight();
    // Weights depend only on the position along one axis, so one table serves all rows, or all
    // columns, of a pass.
    const auto table = [&](std::size_t src, std::size_t dst) {
        std::vector<std::pair<std::size_t, std::vector<double>>> t(dst);
        for (std::size_t i = 0; i < dst; ++i)
            t[i].second = weightsFor(src, dst, i, t[i].first);
        return t;
    };
    PixelBytes src = PixelsOf(image);
    // The width pass comes first and stores bytes, so its truncation feeds into the height pass;
    // swapping the two could change results. A side that keeps its size skips its pass.
    if (sw != w) {
        const auto t = table(w, sw);
        PixelBytes out(sw * h * n);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t i = 0; i < sw; ++i) {
                const auto& [left, wt] = t[i];
                for (unsigned c = 0; c < n; ++c) {
                    double sum = 0;
                    for (std::size_t j = 0; j < wt.size(); ++j)
                        sum += wt[j] * src[(y * w + left + j) * n + c];
                    out[(y * sw + i) * n + c] = toByte(sum);
                }
            }
        src = out;
    }
    if (sh != h) {
        const auto t = table(h, sh);
        PixelBytes out(sw * sh * n);
        for (std::size_t i = 0; i < sh; ++i) {
            const auto& [top, wt] = t[i];
            // Going down the rows, each byte combines with the one at the same offset, so the
            // channels need no loop of their own. Rows are sw pixels wide here, because the width
            // pass has already run or was not needed.
            for (std::size_t x = 0; x < sw * n; ++x) {
                double sum = 0;
                for (std::size_t j = 0; j < wt.size(); ++j)
                    sum += wt[j] * src[(top + j) * sw * n + x];
                out[i * sw * n + x] = toByte(sum);
            }
        }
        src = out;
    }
    return src;
}

} // namespace

TEST(ImageTest, LoadsRgbAndRgbaFiles)
{
    Image rgba;
    ASSERT_TRUE(Load(rgba, Gradient(32, FIF_PNG)));
    EXPECT_EQ(rgba.GetFormat(), Image::Bits32);
    EXPECT_EQ(rgba.GetWidth(), 16u);
    EXPECT_EQ(rgba.GetHeight(), 8u);
    // Row 0 is the bottom row, pixels in B, G, R, A order: as FreeImage holds them.
    EXPECT_EQ(rgba.GetBits()[0], 0);
    // Byte 3 of row 0 is 3 * 7 = 21. The next check takes byte 1 of row 1, hence 7 + 31, which
    // also shows that rows follow each other after 16 * 4 bytes.
    EXPECT_EQ(rgba.GetBits()[3], 21);
    EXPECT_EQ(rgba.GetBits()[16 * 4 + 1], 7 + 31);

    Image jpeg;
    // JPEG is lossy, so only format and size are compared, not pixel values.
    ASSERT_TRUE(Load(jpeg, Gradient(24, FIF_JPEG)));
    EXPECT_EQ(jpeg.GetFormat(), Image::Bits24);
    EXPECT_EQ(jpeg.GetWidth(), 16u);

    // 16 bits per channel is brought down to 24 bits.
    Image wide;
    ASSERT_TRUE(Load(wide, Rgb16Png()));
    EXPECT_EQ(wide.GetFormat(), Image::Bits24);
    EXPECT_EQ(PixelsOf(wide).size(), 4u * 2u * 3u);
    EXPECT_EQ(wide.GetBits()[0], 255); // blue 0xFFFF
    EXPECT_EQ(wide.GetBits()[1], 128); // green 0x8000
}

// Whatever is refused leaves the image exactly as it was, and nothing large is allocated.
TEST(ImageTest, RefusedFilesLeaveTheImageUnchanged)
{
    const std::string png = Gradient(32, FIF_PNG);
    std::string corrupt = png;
    // Damages 16 bytes in the middle rather than at the start. XOR with a nonzero value is certain
    // to change each of them.
    for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 16; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    // Greyscale and palette files are sound images but are refused all the same: 8-bit pixels are
    // accepted from memory, not from a file.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"greyscale PNG", Gradient(8, FIF_PNG)},
        {"palette PNG", PalettePng()},
        {"huge PNG header", HugeHeaderPng()},
        {"huge BMP header", HugeHeaderBmp()},
        {"truncated PNG", png.substr(0, png.size() / 2)},
        {"corrupt PNG", corrupt},
        {"signature only", png.substr(0, 8)},
        {"empty", ""},
        {"not an image", "hello, world"},
        {"GIF claiming 65535 x 65535", HugeGif()},
    };
    const Image before = Make(2, 1, Image::Bits24, {1, 2, 3, 4, 5, 6});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh copy, so a change made by one refused file cannot hide or
        // cause a failure in the next.
        Image image = before;
        EXPECT_FALSE(Load(image, row.bytes));
        EXPECT_EQ(image.GetWidth(), 2u);
        EXPECT_EQ(image.GetHeight(), 1u);
        EXPECT_EQ(image.GetFormat(), Image::Bits24);
        EXPECT_EQ(PixelsOf(image), PixelsOf(before));
    }
    // The overload that takes a path has to keep the old pixels too when the file cannot be
    // opened.
    Image fromPath = before;
    EXPECT_FALSE(fromPath.Init(std::string("/nonexistent/folder/image.png")));
    EXPECT_EQ(PixelsOf(fromPath), PixelsOf(before));
}

TEST(ImageTest, PngRoundTrip)
{
    PixelBytes pixels(5 * 3 * 4);
    std::mt19937 rng(7);
    for (unsigned char& b : pixels)
        b = static_cast<unsigned char>(rng());
    for (unsigned i = 3; i < pixels.size(); i += 4)
        pixels[i] = static_cast<unsigned char>(pixels[i] | 1); // not fully opaque: stays RGBA
    const Image rgba = Make(5, 3, Image::Bits32, pixels);

    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(rgba.SavePNG(out));
    Image back;
    ASSERT_TRUE(Load(back, out.str()));
    EXPECT_EQ(back.GetFormat(), Image::Bits32);
    EXPECT_EQ(back.GetWidth(), 5u);
    EXPECT_EQ(PixelsOf(back), pixels);

    // The same through a file.
    const std::string path = ::testing::TempDir() + "lyr_image_round_trip_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(rgba.SavePNG(path));
    Image fromFile;
    EXPECT_TRUE(fromFile.Init(path));
    EXPECT_EQ(PixelsOf(fromFile), pixels);
    std::remove(path.c_str());

    // A row of 3 pixels has 9 bytes, while FreeImage pads its scan lines to a multiple of 4, here
    // 12. Equal pixels after the round trip show that the padding is added and removed correctly.
    const Image rgb = Make(3, 2, Image::Bits24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    std::ostringstream rgbOut(std::ios::binary);
    ASSERT_TRUE(rgb.SavePNG(rgbOut));
    Image rgbBack;
    ASSERT_TRUE(Load(rgbBack, rgbOut.str()));
    EXPECT_EQ(PixelsOf(rgbBack), PixelsOf(rgb));
}

TEST(ImageTest, SavesGreyscalePngAndRefusesEmptyImages)
{
    // Loading refuses greyscale files, so the written header is inspected instead of being read
    // back.
    const Image grey = Make(3, 1, Image::Bits8, {0, 128, 255});
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(grey.SavePNG(out));
    const std::string png = out.str();
    // Makes sure that the two bytes read next exist. They follow the 8-byte signature, the chunk's
    // length and type (4 each) and width and height (4 each), which makes 24.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8); // bit depth
    EXPECT_EQ(png[25], 0); // colour type: greyscale

    std::ostringstream none(std::ios::binary);
    // An image without pixels is refused before anything reaches the stream.
    EXPECT_FALSE(Image().SavePNG(none));
    EXPECT_TRUE(none.str().empty());
    EXPECT_FALSE(grey.SavePNG(std::string("/nonexistent/folder/out.png")));
}

TEST(ImageTest, ScalingTable)
{
    // The first row can be followed by hand: with weights 3/7, 3/7 and 1/7 the left pixel is (0 *
    // 3 + 100 * 3 + 200) / 7 = 71.4, cut to 71, and the right one is (100 + 200 * 3 + 250 * 3) / 7
    // = 207.1, cut to 207. Enlarging 2 to 4 mixes the inner pixels 3 to 1, which gives 25 and 75.
    const struct {
        const char* name;
        unsigned w, h;
        PixelBytes pixels;
        unsigned sw, sh;
        PixelBytes expected;
    } rows[] = {
        {"4 to 2, renormalised at the borders", 4, 1, {0, 100, 200, 250}, 2, 1, {71, 207}},
        {"2 to 4", 2, 1, {0, 100}, 4, 1, {0, 25, 75, 100}},
        {"2 to 1 truncates", 2, 1, {0, 255}, 1, 1, {127}},
        {"height only, over the source rows", 1, 4, {0, 100, 200, 250}, 1, 2, {71, 207}},
        {"same size", 2, 2, {9, 8, 7, 6}, 2, 2, {9, 8, 7, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Image image = Make(row.w, row.h, Image::Bits8, row.pixels);
        const Image scaled = image.Scale(row.sw, row.sh);
        EXPECT_EQ(scaled.GetWidth(), row.sw);
        EXPECT_EQ(scaled.GetHeight(), row.sh);
        EXPECT_EQ(scaled.GetFormat(), Image::Bits8);
        EXPECT_EQ(PixelsOf(scaled), row.expected);
    }
    // Every channel of a 32-bit pixel is scaled alike.
    const Image bgra =
        Make(4, 1, Image::Bits32, {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 250, 250, 250, 250});
    EXPECT_EQ(PixelsOf(bgra.Scale(2, 1)), (PixelBytes{71, 71, 71, 71, 207, 207, 207, 207}));

    // The expected text is the source text of the check in Scale, so rewording that condition
    // means changing these lines as well. A zero side, asked for or already in the image, is a
    // broken precondition and throws.
    EXPECT_EQ(ScaleMessage(bgra, 0, 1), "GetWidth() > 0 && GetHeight() > 0 && sw > 0 && sh > 0");
    EXPECT_EQ(ScaleMessage(bgra, 1, 0), "GetWidth() > 0 && GetHeight() > 0 && sw > 0 && sh > 0");
    EXPECT_EQ(ScaleMessage(Image(), 1, 1), "GetWidth() > 0 && GetHeight() > 0 && sw > 0 && sh > 0");
}

// The vector kernels, the portable ones and the filter description give the very same bytes, on
// small images and on images large enough to be shared among threads in strips.
TEST(ImageTest, ScalingMatchesTheFilterDescription)
{
    // With a fixed seed the same sizes and pixels come up in every run, so a reported case can be
    // repeated.
    std::mt19937 rng(11);
    const Image::Format formats[] = {Image::Bits8, Image::Bits24, Image::Bits32};
    struct Case {
        Image image;
        unsigned sw, sh;
    };
    std::vector<Case> cases;
    // Twenty rounds for each format, with sides of up to 23 x 17 scaled to up to 41 x 37, so
    // growing and shrinking mix freely on the two axes.
    for (int round = 0; round < 60; ++round) {
        const Image::Format format = formats[round % 3];
        const unsigned w = 1 + rng() % 23;
        const unsigned h = 1 + rng() % 17;
        PixelBytes pixels(w * h * Image::BytesPerPixel(format));
        for (unsigned char& b : pixels)
            b = static_cast<unsigned char>(rng());
        const auto sw = static_cast<unsigned>(1 + rng() % 41);
        const auto sh = static_cast<unsigned>(1 + rng() % 37);
        cases.push_back({Make(w, h, format, pixels), sw, sh});
    }
    // Powers of two take the integer kernels away from the borders, two 32-bit pixels at a time
    // even where their tap counts differ.
    for (unsigned w = 1; w <= 24; ++w) {
        PixelBytes pixels(w * 3 * 4);
        for (unsigned char& b : pixels)
            b = static_cast<unsigned char>(rng());
        const Image image = Make(w, 3, Image::Bits32, pixels);
        // Halving and quartering narrow images can give a width of 0, which Scale would answer
        // with an assertion; those are skipped. The target height runs from 1 to 3, and where it
        // equals the source height of 3 only the width changes.
        for (unsigned sw : {w * 2, w * 4, w * 8, w / 2, w / 4})
            if (sw > 0)
                cases.push_back({image, sw, sw % 3 + 1});
    }
    PixelBytes large(640 * 360 * 4);
    for (unsigned char& b : large)
        b = static_cast<unsigned char>(rng());
    const Image big = Make(640, 360, Image::Bits32, large);
    // In turn: doubled, halved, uneven factors on both axes, height alone, and width alone.
    for (const auto& [sw, sh] : {std::pair{1280u, 720u}, {320u, 180u}, {997u, 261u}, {640u, 1000u}, {1500u, 360u}})
        cases.push_back({big, sw, sh});
    // Reuses the first 600000 of the 921600 random bytes as 24-bit pixels.
    const Image bigRgb = Make(500, 400, Image::Bits24, PixelBytes(large.begin(), large.begin() + 500 * 400 * 3));
    cases.push_back({bigRgb, 1100, 900});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.image.GetWidth()) + "x" + std::to_string(c.image.GetHeight()) + " to " +
                     std::to_string(c.sw) + "x" + std::to_string(c.sh) + ", " +
                     std::to_string(Image::BytesPerPixel(c.image.GetFormat())) + " bytes per pixel");
        const PixelBytes expected = ReferenceScale(c.image, c.sw, c.sh);
        EXPECT_EQ(PixelsOf(c.image.Scale(c.sw, c.sh)), expected);
        // The switch outlives the call, so it is turned back right after the comparison; otherwise
        // the following cases would no longer test the vector kernels. EXPECT matters here, since
        // a failing ASSERT would leave the test before the reset.
        detail::lyr_ScaleWithPortableKernelsOnly(true);
        EXPECT_EQ(PixelsOf(c.image.Scale(c.sw, c.sh)), expected);
        detail::lyr_ScaleWithPortableKernelsOnly(false);
    }
}

TEST(ImageTest, SubImage)
{
    // 3 x 2, one byte per pixel: bottom row 1 2 3, top row 4 5 6.
    const Image image = Make(3, 2, Image::Bits8, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PixelsOf(image.SubImage(0, 0, 3, 2)), PixelsOf(image));
    // y counts from the bottom row, so y = 1 picks the top row 4 5 6, and x = 1 with width 2
    // leaves 5 6.
    EXPECT_EQ(PixelsOf(image.SubImage(1, 1, 2, 1)), (PixelBytes{5, 6}));
    EXPECT_EQ(PixelsOf(image.SubImage(2, 0, 1, 2)), (PixelBytes{3, 6}));
    // A rectangle that sticks out is refused as a whole, not cut to fit. In the last row UINT_MAX
    // + 2 wraps to 1 in 32 bits, so comparing only the sum with the width would let it through.
    const struct {
        const char* name;
        unsigned x, y, w, h;
    } outside[] = {
        {"one past the right edge", 1, 0, 3, 1},
        {"one past the top", 0, 1, 1, 2},
        {"sum wraps around", UINT_MAX, 0, 2, 1},
    };
    for (const auto& row : outside) {
        SCOPED_TRACE(row.name);
        const Image sub = image.SubImage(row.x, row.y, row.w, row.h);
        EXPECT_FALSE(sub.IsValid());
        EXPECT_EQ(sub.GetWidth(), 0u);
    }
}

TEST(ImageTest, InitClearCopyAndMove)
{
    Image image = Make(2, 2, Image::Bits24, PixelBytes(12, 7));
    EXPECT_TRUE(image.IsValid());
    EXPECT_FALSE(image.IsCompressed());

    image.Clear();
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0u);
    // Clear resets the width and the format but leaves the height, so validity cannot be read from
    // the height.
    EXPECT_EQ(image.GetHeight(), 2u);
    EXPECT_EQ(image.GetFormat(), Image::None);

    Image nullBits = Make(2, 2, Image::Bits8, PixelBytes(4, 1));
    // Raw data that is refused empties the image, height included, unlike a refused file, which
    // leaves the old picture in place.
    EXPECT_FALSE(nullBits.Init(2, 2, Image::Bits8, nullptr));
    EXPECT_FALSE(nullBits.IsValid());
    EXPECT_EQ(nullBits.GetHeight(), 0u);
    Image noFormat = Make(2, 2, Image::Bits8, PixelBytes(4, 1));
    const PixelBytes some(4, 3);
    EXPECT_FALSE(noFormat.Init(2, 2, Image::None, some.data()));
    EXPECT_EQ(noFormat.GetWidth(), 0u);

    // Copies are deep.
    const Image original = Make(2, 1, Image::Bits8, {10, 20});
    Image copy = original;
    copy.GetBits()[0] = 99;
    EXPECT_EQ(original.GetBits()[0], 10);
    Image assigned;
    assigned = original;
    EXPECT_EQ(PixelsOf(assigned), PixelsOf(original));
    // Equal pixels at different addresses: assignment made its own block.
    EXPECT_NE(assigned.GetBits(), original.GetBits());

    // A moved-from image is a valid empty one.
    Image source = Make(2, 1, Image::Bits8, {1, 2});
    Image target(std::move(source));
    EXPECT_EQ(PixelsOf(target), (PixelBytes{1, 2}));
    EXPECT_FALSE(source.IsValid());
    EXPECT_EQ(source.GetWidth(), 0u);
    EXPECT_FALSE(source.SubImage(0, 0, 1, 1).IsValid());
    // Moving from an image that is already empty has to work as well, and the source can then be
    // filled again.
    Image again(std::move(source));
    EXPECT_FALSE(again.IsValid());
    EXPECT_TRUE(source.Init(1, 1, Image::Bits8, some.data()));
    EXPECT_EQ(PixelsOf(source), (PixelBytes{3}));
    Image other;
    other = std::move(target);
    EXPECT_EQ(PixelsOf(other), (PixelBytes{1, 2}));
}

namespace {

// Sizes at the limits of the 32-bit sides: no success without a block of the reported size, and
// no byte count that wraps around (2^31 x 2^31 x 4 is 0 in 64 bits).
TEST(ImageTest, RawSizesPastTheLimitAreRefused)
{
    // The sides combine to zero areas, to sizes that fit, and to products that wrap around in 32
    // or 64 bits.
    const unsigned sides[] = {0u, 1u, 1u << 16, 1u << 31, 0xFFFFFFFFu};
    // Enough for every accepted size: at most 2^16 x 1 pixels of 4 bytes.
    const PixelBytes source((1u << 16) * 4u, 5);
    for (const Image::Format format : {Image::Bits8, Image::Bits24, Image::Bits32}) {
        const unsigned n = Image::BytesPerPixel(format);
        for (const unsigned w : sides) {
            for (const unsigned h : sides) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(n));
                const std::uint64_t bytes = std::uint64_t(w) * h * n; // exact: below 2^66 only in theory
                // The product of two 32-bit sides fits in 64 bits, and dividing the limit by n
                // avoids multiplying further before the size is known to be small. A zero side
                // counts as accepted, whatever the other side is.
                const bool fits = (w == 0 || h == 0) || (std::uint64_t(w) * h <= Image::kMaxLoadBytes / n &&
                                                         std::uint64_t(w) * h * n <= source.size());
                // Starts with a valid pixel, so the checks after a refusal show that the old
                // content is really gone.
                Image image = Make(1, 1, Image::Bits8, {9});
                const bool accepted = image.Init(w, h, format, source.data());
                EXPECT_EQ(accepted, fits);
                if (!accepted) {
                    EXPECT_FALSE(image.IsValid());
                    EXPECT_EQ(image.GetWidth(), 0u);
                    EXPECT_EQ(image.GetHeight(), 0u);
                    EXPECT_EQ(image.GetFormat(), Image::None);
                    EXPECT_FALSE(image.SubImage(0, 0, 1, 1).IsValid());
                    continue;
                }
                EXPECT_EQ(image.GetWidth(), w);
                EXPECT_EQ(image.GetHeight(), h);
                // With a zero side there is no last byte, and bytes - 1 would wrap around.
                if (bytes > 0) {
                    // Every reported byte is there (AddressSanitizer checks the last one).
                    EXPECT_EQ(image.GetBits()[bytes - 1], 5);
                    // The last pixel lies at the far end of the block, so cutting it out also
                    // tests the offset computed for the largest accepted sides.
                    EXPECT_EQ(PixelsOf(image.SubImage(w - 1, h - 1, 1, 1)), PixelBytes(n, 5));
                }
            }
        }
    }
}

TEST(ImageTest, ScalingPastTheLimitGivesNoImage)
{
    const Image image = Make(1, 1, Image::Bits32, {1, 2, 3, 4});
    // Sides above zero satisfy the precondition, so a result that is too large comes back as an
    // invalid image and not as an exception. Here 2^31 x 2^31 x 4 is 2^64, which is 0 in 64 bits;
    // 2^16 x 2^16 x 4 further down is 16 GiB and does not wrap there.
    EXPECT_FALSE(image.Scale(1u << 31, 1u << 31).IsValid());
    EXPECT_FALSE(image.Scale(0xFFFFFFFFu, 0xFFFFFFFFu).IsValid());
    EXPECT_FALSE(image.Scale(1u << 16, 1u << 16).IsValid());
    // The source is still usable after the refusals. With a single source pixel the weights
    // normalise to 1, so all six results are exact copies.
    const Image scaled = image.Scale(3, 2);
    EXPECT_EQ(PixelsOf(scaled),
              PixelBytes({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

} // namespace
