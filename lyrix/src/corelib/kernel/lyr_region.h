#pragma once

// A set of integer pixels kept as banded, non-overlapping rectangles.
// Copies share one block until one of them changes (copy-on-write).
// Rectangles are inclusive here: (l, t, r, b) covers columns l..r, rows t..b.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"

#include <iosfwd>
#include <vector>

namespace LYR {

class RegionPrivate;

class LYR_API Region
{
public:
    // Only rectangular regions exist; any other type is refused.
    enum RegionType { Rectangle = 0, Reserved = 1 };

    Region();
    // A non-empty rectangle with a type other than Rectangle fails lyr_Assert with "false"
    // (AssertionViolationException); an empty one gives the empty region for any type.
    explicit Region(const IntRect& rect, RegionType type = Rectangle);
    // The rectangle (x, y, x + width, y + height); edges past INT_MAX are cut off there.
    Region(int x, int y, int width, int height, RegionType type = Rectangle);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    void Swap(Region& other) noexcept;

    // Well-formed band-ordered input is taken in order, with adjacent bands
    // of equal spans coalesced; anything else is rebuilt as the union of its
    // non-empty rectangles.
    void SetRects(const IntRect* rects, int count);

    bool IsEmpty() const;
    bool IsNull() const;
    int GetRectCount() const;
    IntRect GetBoundingRect() const;
    std::vector<IntRect> GetRects() const;

    bool operator==(const Region& other) const;
    bool operator!=(const Region& other) const;

    bool PntInRegion(const IntPoint& point) const;
    bool RectInRegion(const IntRect& rect) const;
    bool Intersects(const IntRect& rect) const;
    bool Intersects(const Region& other) const;

    [[nodiscard]] Region United(const Region& other) const;
    [[nodiscard]] Region United(const IntRect& rect) const;
    [[nodiscard]] Region Intersected(const Region& other) const;
    [[nodiscard]] Region Intersected(const IntRect& rect) const;
    [[nodiscard]] Region Subtracted(const Region& other) const;
    [[nodiscard]] Region Xored(const Region& other) const;

    [[nodiscard]] Region operator+(const Region& other) const { return United(other); }
    [[nodiscard]] Region operator|(const Region& other) const { return United(other); }
    [[nodiscard]] Region operator+(const IntRect& rect) const { return United(rect); }
    [[nodiscard]] Region operator&(const Region& other) const { return Intersected(other); }
    [[nodiscard]] Region operator&(const IntRect& rect) const { return Intersected(rect); }
    [[nodiscard]] Region operator-(const Region& other) const { return Subtracted(other); }
    [[nodiscard]] Region operator^(const Region& other) const { return Xored(other); }

    Region& operator+=(const Region& other) { return *this = United(other); }
    Region& operator|=(const Region& other) { return *this = United(other); }
    Region& operator+=(const IntRect& rect);
    Region& operator&=(const Region& other) { return *this = Intersected(other); }
    Region& operator&=(const IntRect& rect) { return *this = Intersected(rect); }
    Region& operator-=(const Region& other) { return *this = Subtracted(other); }
    Region& operator^=(const Region& other) { return *this = Xored(other); }

    // Moves every pixel by (dx, dy). Pixels that would leave the int range
    // are dropped (the region is clipped to it), so a region moved wholly
    // out becomes empty and the banding invariants always hold.
    void Offset(int dx, int dy);
    void Offset(const IntPoint& p) { Offset(p.GetX(), p.GetY()); }
    [[nodiscard]] Region Offseted(int dx, int dy) const;
    [[nodiscard]] Region Offseted(const IntPoint& p) const { return Offseted(p.GetX(), p.GetY()); }

    // Internal: the shared block (identity tells whether two regions share).
    const RegionPrivate* lyr_d() const { return m_d; }

private:
    explicit Region(RegionPrivate* d) : m_d(d) {}
    void Detach();

    RegionPrivate* m_d;
};

// Prints the rectangles in band order, for test failures.
LYR_API void PrintTo(const Region& region, std::ostream* os);

} // namespace LYR
