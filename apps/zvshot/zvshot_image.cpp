/*
 * Reads pixels back from OpenGL, writes them as PNG and measures how far pictures agree.
 * ReadFramebuffer gives a whole picture for the mask and comparison functions, while
 * CountCoveredPixels works on the framebuffer directly and holds only a band of it. Both count
 * rows from the bottom, so an ignored rectangle means the same pixels in either, and Near decides
 * for all of them whether two colours match.
 */
#include "zvshot_image.h"

#include <FreeImage.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zvshot {

Rgb Image::At(int x, int y) const
{
    // In a picture 800 wide, (2, 1) starts at byte (800 + 2) * 4 = 3208. Alpha is dropped.
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

Image ReadFramebuffer(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

long CountCoveredPixels(int width, int height, const Rgb& background, int tolerance, const PixelRect& ignored)
{
    constexpr int kBand = 64;
    if (width <= 0 || height <= 0)
        return 0;
    std::vector<std::uint8_t> rows(std::size_t(width) * kBand * 4);
    ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    long covered = 0;
    // 600 rows are read as nine bands of 64 and a last one of 24, which uses only part of the
    // buffer.
    for (int y = 0; y < height; y += kBand) {
        const int n = std::min(kBand, height - y);
        ::glReadPixels(0, y, width, n, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // With width 800 and y = 64, i = 1605 is column 5 of row 66.
        for (std::size_t i = 0; i < std::size_t(width) * std::size_t(n); ++i)
            if (!Near({rows[i * 4], rows[i * 4 + 1], rows[i * 4 + 2]}, background, tolerance) &&
                !ignored.Contains(int(i % std::size_t(width)), y + int(i / std::size_t(width))))
                ++covered;
    }
    return covered;
}

bool WritePng(const Image& image, const std::string& path, std::string& error)
{
    if (image.IsEmpty()) {
        error = "there is no picture to write";
        return false;
    }
    // The library is set up once per process, at the first picture written, and released at exit.
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        FreeImage_Initialise(FALSE);
        std::atexit([] { FreeImage_DeInitialise(); });
    });
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 24);
    if (!bitmap) {
        error = "out of memory for the picture";
        return false;
    }
    // FreeImage keeps rows bottom-up, like the read-back; its pixel order is the platform's.
    for (int y = 0; y < image.height; ++y) {
        // Fetched per row because FreeImage pads rows to 4 bytes: 3 pixels take 12 bytes, not 9.
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.At(x, y);
            row[x * 3 + FI_RGBA_RED] = BYTE(c.r);
            row[x * 3 + FI_RGBA_GREEN] = BYTE(c.g);
            row[x * 3 + FI_RGBA_BLUE] = BYTE(c.b);
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != FALSE;
    FreeImage_Unload(bitmap);
    if (!saved)
        error = "cannot write \"" + path + "\"";
    return saved;
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    // The limit is inclusive: with tolerance 8, 40 matches 48 but not 49.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::vector<bool> CoverageMask(const Image& image, const Rgb& background, int tolerance, const PixelRect& ignored)
{
    std::vector<bool> mask(std::size_t(image.width) * std::size_t(image.height), false);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            mask[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                !Near(image.At(x, y), background, tolerance) && !ignored.Contains(x, y);
    return mask;
}

CoverageComparison CompareCoverage(const std::vector<bool>& reference, const std::vector<bool>& candidate)
{
    CoverageComparison c;
    // Masks are compared by index, so they correspond only for pictures of equal width; a longer
    // mask's surplus is ignored.
    const std::size_t n = std::min(reference.size(), candidate.size());
    for (std::size_t i = 0; i < n; ++i) {
        c.covered += reference[i];
        c.candidate += candidate[i];
        c.differing += reference[i] != candidate[i];
    }
    return c;
}

double DifferingPixelShare(const Image& a, const Image& b, int tolerance)
{
    // Empty pictures also count as fully different, which avoids dividing by zero.
    if (a.width != b.width || a.height != b.height || a.IsEmpty())
        return 1.0;
    long differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            differing += !Near(a.At(x, y), b.At(x, y), tolerance);
    return double(differing) / (double(a.width) * double(a.height));
}

} // namespace zvshot
