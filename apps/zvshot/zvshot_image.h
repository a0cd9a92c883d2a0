#pragma once

// An RGBA picture read back from an off-screen target, its PNG file, and the pixel comparisons
// the checks make.

#include <cstdint>
#include <string>
#include <vector>

namespace zvshot {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// A rectangle of pixels from the bottom left, x0 <= x < x1 and y0 <= y < y1; empty by default.
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    [[nodiscard]] bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Rows bottom to top, as glReadPixels gives them; 4 bytes a pixel (R, G, B, A).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    [[nodiscard]] bool IsEmpty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    // (x, y) from the bottom left; the caller keeps them inside.
    [[nodiscard]] Rgb At(int x, int y) const;
};

// Reads the framebuffer bound for reading in the calling thread's current context.
[[nodiscard]] Image ReadFramebuffer(int width, int height);

// Pixels of the framebuffer bound for reading that differ from `background` by more than
// `tolerance` in some channel, read a band of rows at a time; pixels inside `ignored` do not count.
[[nodiscard]] long CountCoveredPixels(int width, int height, const Rgb& background, int tolerance,
                                      const PixelRect& ignored = {});

// Writes a PNG (top row first); false with `error` set on failure.
bool WritePng(const Image& image, const std::string& path, std::string& error);

// Whether every channel of `a` is within `tolerance` of `b`.
[[nodiscard]] bool Near(const Rgb& a, const Rgb& b, int tolerance);

// Pixels that differ from the background colour by more than `tolerance` in some channel; those
// inside `ignored` are left out.
[[nodiscard]] std::vector<bool> CoverageMask(const Image& image, const Rgb& background, int tolerance,
                                             const PixelRect& ignored = {});

// How one picture's covered pixels agree with another's.
struct CoverageComparison {
    long covered = 0;   // covered in the reference
    long candidate = 0; // covered in the candidate
    long differing = 0; // covered in exactly one of them
    [[nodiscard]] double DifferingShare() const { return covered > 0 ? double(differing) / double(covered) : 1.0; }
};
[[nodiscard]] CoverageComparison CompareCoverage(const std::vector<bool>& reference,
                                                 const std::vector<bool>& candidate);

// Share of pixels (0..1) where some channel differs by more than `tolerance`; 1 when the sizes
// differ.
[[nodiscard]] double DifferingPixelShare(const Image& a, const Image& b, int tolerance);

} // namespace zvshot
