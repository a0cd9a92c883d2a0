/*
 * Checks the set operations on regions in two ways: fixed cases compare the rectangle list as
 * text, and a seeded random run compares results pixel by pixel with a bitset model. Banded
 * verifies that a list is in its normal form, which is what lets equality of regions stand for
 * equality of pixel sets. Edges are inclusive, so (0,0,10,10) covers 11 by 11 pixels. Where
 * sharing matters, tests compare the lyr_d() pointers of two regions to see whether they use the
 * same data block.
 */
#include "corelib/kernel/lyr_region.h"

#include "corelib/kernel/lyr_exception.h"

#include "rect_test_util.h"

#include <gtest/gtest.h>

#include <bitset>
#include <climits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::Coords;

namespace {

// Prints the rectangles in stored order, so an expected string fixes the band order as well as the
// shape. An empty region gives an empty string.
std::string Describe(const Region& rg)
{
    std::ostringstream s;
    for (const IntRect& r : rg.GetRects())
        s << '(' << r.GetLeft() << ',' << r.GetTop() << ',' << r.GetRight() << ',' << r.GetBottom() << ')';
    return s.str();
}

// Pixel model: coordinates -8 .. 39 on both axes.
constexpr int kOrigin = 8;
// Random rectangles lie in 0..31 and a shift moves them by at most 4, so coordinates stay within
// -4..35 and the margin of 8 on either side is enough.
constexpr int kSide = 48;
using Pixels = std::bitset<kSide * kSide>;

bool Inside(int x, int y)
{
    return x >= -kOrigin && x < kSide - kOrigin && y >= -kOrigin && y < kSide - kOrigin;
}

// Row by row: (-8,-8) is bit 0, (0,0) is 8 * 48 + 8 = 392 and (39,39) is 2303. The point must be
// inside the model, because x = 40 would silently land on the first pixel of the next row.
size_t Bit(int x, int y)
{
    return static_cast<size_t>((y + kOrigin) * kSide + (x + kOrigin));
}

// Both loops include the far edge. A rectangle whose right or bottom lies before its left or top
// sets no pixels.
Pixels PixelsOf(const IntRect& r)
{
    Pixels p;
    for (int y = r.GetTop(); y <= r.GetBottom(); ++y)
        for (int x = r.GetLeft(); x <= r.GetRight(); ++x)
            p.set(Bit(x, y));
    return p;
}

// Overlapping rectangles vanish in the union here, so this comparison alone cannot detect them;
// Banded has to be checked as well.
Pixels PixelsOf(const Region& rg)
{
    Pixels p;
    for (const IntRect& r : rg.GetRects())
        p |= PixelsOf(r);
    return p;
}

// Moves pixel by pixel, since shifting the whole bitset would carry pixels from the end of one row
// into the next. Pixels that leave the model are dropped.
Pixels Shift(const Pixels& p, int dx, int dy)
{
    Pixels out;
    for (int y = -kOrigin; y < kSide - kOrigin; ++y)
        for (int x = -kOrigin; x < kSide - kOrigin; ++x)
            if (p.test(Bit(x, y)) && Inside(x + dx, y + dy))
                out.set(Bit(x + dx, y + dy));
    return out;
}

// Band form: sorted bands that do not overlap, rectangles in a band sorted
// with a gap between them, adjacent bands with the same spans merged.
::testing::AssertionResult Banded(const Region& rg)
{
    const std::vector<IntRect> v = rg.GetRects();
    if (static_cast<int>(v.size()) != rg.GetRectCount())
        return ::testing::AssertionFailure() << "count mismatch";
    if (v.empty()) {
        if (rg.GetBoundingRect() != IntRect())
            return ::testing::AssertionFailure() << "empty region with extents";
        return ::testing::AssertionSuccess();
    }
    // bandStart is the first rectangle of the band being read and prevBand that of the band before
    // it. havePrev stays false until one band is complete.
    size_t bandStart = 0;
    size_t prevBand = 0;
    bool havePrev = false;
    // Only the horizontal extents need tracking. The vertical ones come from the first and last
    // rectangles once the band order is proven.
    int l = v[0].GetLeft(), r = v[0].GetRight();
    // The extra pass with i equal to the size closes the last band, which has no following
    // rectangle to end it.
    for (size_t i = 0; i <= v.size(); ++i) {
        if (i < v.size()) {
            const IntRect& c = v[i];
            if (c.IsEmpty())
                return ::testing::AssertionFailure() << "empty rectangle at " << i;
            l = std::min(l, c.GetLeft());
            r = std::max(r, c.GetRight());
            if (i > bandStart) {
                const IntRect& p = v[i - 1];
                if (c.GetTop() == p.GetTop()) {
                    if (c.GetBottom() != p.GetBottom())
                        return ::testing::AssertionFailure() << "ragged band at " << i;
                    // Spans ending at 2 and starting at 3 touch and are rejected, while a start at
                    // 4 leaves a gap and passes. The sum is done in long long because a right edge
                    // may be INT_MAX.
                    if (static_cast<long long>(p.GetRight()) + 1 >= c.GetLeft())
                        return ::testing::AssertionFailure() << "touching or unsorted at " << i;
                    continue;
                }
                if (c.GetTop() <= p.GetBottom())
                    return ::testing::AssertionFailure() << "bands overlap at " << i;
            }
        }
        // True just for i = 0, when no band has been read yet.
        if (i == bandStart)
            continue;
        // [bandStart, i) is a complete band.
        if (havePrev && static_cast<long long>(v[prevBand].GetBottom()) + 1 == v[bandStart].GetTop() &&
            bandStart - prevBand == i - bandStart) {
            // The two bands touch vertically and hold equally many rectangles. If their spans
            // agree too, as with 0..10 on rows 0..4 and again on rows 5..9, they should have been
            // a single band.
            bool same = true;
            for (size_t k = 0; k < i - bandStart; ++k)
                same = same && v[prevBand + k].GetLeft() == v[bandStart + k].GetLeft() &&
                       v[prevBand + k].GetRight() == v[bandStart + k].GetRight();
            if (same)
                return ::testing::AssertionFailure() << "uncoalesced bands at " << bandStart;
        }
        havePrev = true;
        prevBand = bandStart;
        bandStart = i;
    }
    const IntRect ext = Coords(l, v.front().GetTop(), r, v.back().GetBottom());
    if (rg.GetBoundingRect() != ext)
        return ::testing::AssertionFailure() << "extents differ from the rectangles";
    return ::testing::AssertionSuccess();
}

class Random
{
public:
    explicit Random(unsigned seed) : m_gen(seed) {}
    // Both ends are included: Next(-4, 4) takes the remainder by 9 and yields -4..4. lo must not
    // exceed hi, since hi = lo - 1 would divide by zero.
    int Next(int lo, int hi) { return lo + static_cast<int>(m_gen() % static_cast<unsigned>(hi - lo + 1)); }
    // The far edges are clipped to 31, so l = 28 with a draw of 11 ends at 31. The result is never
    // empty but can be a single pixel, which counts as a null rectangle.
    IntRect Rect()
    {
        const int l = Next(0, 31), t = Next(0, 31);
        return Coords(l, t, std::min(31, l + Next(0, 11)), std::min(31, t + Next(0, 11)));
    }

private:
    std::mt19937 m_gen;
};

} // namespace

TEST(RegionTest, DocumentedShapes)
{
    // Columns 10 and 11 are neighbours with inclusive edges, so the two rectangles join without a
    // gap.
    EXPECT_EQ(Describe(Region(Coords(0, 0, 10, 10)) + Region(Coords(11, 0, 20, 10))), "(0,0,20,10)");
    EXPECT_EQ(Describe(Region(Coords(0, 0, 10, 10)) + Region(Coords(0, 11, 10, 20))), "(0,0,10,20)");
    // The hole cuts the square into three bands: rows 0..2 in full, rows 3..6 with a piece on
    // either side, and rows 7..10 in full.
    EXPECT_EQ(Describe(Region(Coords(0, 0, 10, 10)) - Region(Coords(3, 3, 6, 6))),
              "(0,0,10,2)(0,3,2,6)(7,3,10,6)(0,7,10,10)");
    const Region whole(Coords(0, 0, 10, 10));
    // Here both operands are the same object, while the next line uses two regions built
    // separately.
    EXPECT_TRUE((whole - whole).IsEmpty());
    EXPECT_TRUE((whole ^ Region(Coords(0, 0, 10, 10))).IsEmpty());

    Region moved;
    const IntRect pieces[] = {Coords(0, 0, 10, 2), Coords(0, 3, 2, 6)};
    moved.SetRects(pieces, 2);
    moved.Offset(5, 7);
    EXPECT_EQ(Describe(moved), "(5,7,15,9)(5,10,7,13)");
    // A move by zero has to hand back the shared block instead of a new one with equal content.
    const Region same = moved.Offseted(0, 0);
    EXPECT_EQ(same.lyr_d(), moved.lyr_d());
}

TEST(RegionTest, EmptyAndSingleRectangle)
{
    EXPECT_TRUE(Region().IsEmpty());
    EXPECT_TRUE(Region(IntRect()).IsEmpty());
    EXPECT_EQ(Region(Coords(5, 5, 4, 9)), Region());
    EXPECT_EQ(Region().GetBoundingRect(), IntRect());
    EXPECT_EQ(Region().GetRectCount(), 0);

    const Region pixel(Coords(3, 3, 3, 3)); // null rectangle: one pixel here
    EXPECT_EQ(pixel.GetRectCount(), 1);
    EXPECT_TRUE(pixel.PntInRegion(IntPoint(3, 3)));
    EXPECT_FALSE(pixel.Intersects(Coords(3, 3, 3, 3))); // null rectangles never intersect

    // The last two arguments are added to the first two: the right edge is 2 + 4 = 6 and the
    // bottom 3 + 5 = 8, both inclusive.
    const Region r(2, 3, 4, 5);
    EXPECT_EQ(r.GetBoundingRect(), Coords(2, 3, 6, 8));
}

TEST(RegionTest, ReservedTypeIsRefused)
{
    try {
        Region bad(Coords(0, 0, 5, 5), Region::Reserved);
        FAIL() << "no assertion";
    } catch (const AssertionViolationException& e) {
        // The place is the repository-relative source file, whatever the build folder.
        const std::string message = e.message().c_str();
        // Searching backwards from position 0 tests for a prefix. The number after "line " is left
        // out, so edits to the source file do not break the test.
        EXPECT_EQ(message.rfind("false in file \"lyrix/src/corelib/kernel/lyr_region.cpp\", line ", 0), 0u)
            << message;
    }
    // An empty rectangle gives an empty region before the type matters, so nothing is thrown.
    EXPECT_TRUE(Region(IntRect(), Region::Reserved).IsEmpty());
}

TEST(RegionTest, PrinterShowsTheRectanglesInBandOrder)
{
    EXPECT_EQ(testing::PrintToString(Region()), "Region{}");
    // The lower rectangle is added first but printed last, since the output follows the bands and
    // not the order of insertion.
    EXPECT_EQ(testing::PrintToString(Region(Coords(0, 5, 2, 6)) + Region(Coords(0, 0, 10, 2))),
              "Region{(0, 0, 10, 2) (0, 5, 2, 6)}");
}

TEST(RegionTest, CopyOnWrite)
{
    Region a(Coords(0, 0, 10, 10));
    Region b = a;
    EXPECT_EQ(a.lyr_d(), b.lyr_d());
    // The write has to give b its own block first; otherwise a would grow as well.
    b += Coords(0, 20, 10, 30);
    EXPECT_NE(a.lyr_d(), b.lyr_d());
    EXPECT_EQ(Describe(a), "(0,0,10,10)");
    EXPECT_EQ(b.GetRectCount(), 2);

    // A rectangle inside the inner rectangle gives back the same block.
    const Region c = b.United(Coords(2, 2, 5, 5));
    EXPECT_EQ(c.lyr_d(), b.lyr_d());

    // The shared empty block is never written.
    Region e1;
    const Region e2 = e1;
    const IntRect pieces[] = {Coords(0, 0, 3, 3), Coords(0, 5, 3, 6)};
    // Writing in place here would make e2, and default regions built later, show these two
    // rectangles.
    e1.SetRects(pieces, 2);
    EXPECT_TRUE(e2.IsEmpty());
    EXPECT_TRUE(Region().IsEmpty());

    Region moved(std::move(b));
    EXPECT_TRUE(b.IsEmpty()); // NOLINT: moved-from is empty by contract
    EXPECT_EQ(moved.GetRectCount(), 2);
}

TEST(RegionTest, SetRectsTakesBandedInputAndRebuildsTheRest)
{
    Region r;
    // A null pointer counts as no rectangles whatever the count says, so nothing is read from it.
    r.SetRects(nullptr, 3);
    EXPECT_TRUE(r.IsEmpty());
    const IntRect emptyOne[] = {IntRect()};
    r.SetRects(emptyOne, 1);
    EXPECT_TRUE(r.IsEmpty());

    const IntRect banded[] = {Coords(0, 0, 2, 2), Coords(5, 0, 8, 2), Coords(1, 4, 9, 9)};
    r.SetRects(banded, 3);
    EXPECT_EQ(Describe(r), "(0,0,2,2)(5,0,8,2)(1,4,9,9)");
    // The left edge 0 comes from the first band and the right edge 9 from the second, so the
    // extents must be gathered over all the rectangles.
    EXPECT_EQ(r.GetBoundingRect(), Coords(0, 0, 9, 9));

    // Overlapping, unsorted input with an empty rectangle in it.
    const IntRect messy[] = {Coords(5, 5, 9, 9), IntRect(), Coords(0, 0, 6, 6), Coords(2, 2, 3, 3)};
    r.SetRects(messy, 4);
    EXPECT_TRUE(Banded(r));
    // The other two inputs add no pixels: one is empty and (2,2,3,3) lies inside (0,0,6,6).
    EXPECT_EQ(PixelsOf(r), PixelsOf(Coords(5, 5, 9, 9)) | PixelsOf(Coords(0, 0, 6, 6)));
}

TEST(RegionTest, SetRectsCoalescesAdjacentBands)
{
    // Banded input whose neighbouring bands span the same columns is the same pixel set as one
    // band, and must compare equal to it.
    const struct {
        const char* name;
        std::vector<IntRect> rects;
        const char* expected;
    } cases[] = {
        {"two rows of one span", {Coords(0, 0, 10, 4), Coords(0, 5, 10, 9)}, "(0,0,10,9)"},
        {"three rows of two spans",
         {Coords(0, 0, 2, 1), Coords(5, 0, 8, 1), Coords(0, 2, 2, 3), Coords(5, 2, 8, 3), Coords(0, 4, 2, 4),
          Coords(5, 4, 8, 4)},
         "(0,0,2,4)(5,0,8,4)"},
        {"only the last two match",
         {Coords(0, 0, 3, 1), Coords(0, 2, 9, 3), Coords(0, 4, 9, 6)},
         "(0,0,3,1)(0,2,9,6)"},
        {"a gap between the rows", {Coords(0, 0, 10, 4), Coords(0, 6, 10, 9)}, "(0,0,10,4)(0,6,10,9)"},
    };
    for (const auto& c : cases) {
        Region r;
        r.SetRects(c.rects.data(), static_cast<int>(c.rects.size()));
        EXPECT_EQ(Describe(r), c.expected) << c.name;
        EXPECT_TRUE(Banded(r)) << c.name;
        // Adding the pieces one at a time takes another route through the code, yet it must end in
        // exactly the same rectangles.
        Region built;
        for (const IntRect& piece : c.rects)
            built += piece;
        EXPECT_EQ(r, built) << c.name;
    }
    Region two;
    const IntRect rows[] = {Coords(0, 0, 10, 4), Coords(0, 5, 10, 9)};
    two.SetRects(rows, 2);
    EXPECT_EQ(two, Region(0, 0, 10, 9));
}

TEST(RegionTest, ExtremeCoordinates)
{
    const IntRect plane = Coords(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const Region whole(plane);
    EXPECT_EQ(whole.GetRectCount(), 1);
    EXPECT_TRUE(whole.PntInRegion(IntPoint(INT_MIN, INT_MAX)));
    EXPECT_TRUE(whole.RectInRegion(Coords(-5, -5, 5, 5)));

    // The width is added to the left edge, and INT_MIN + INT_MAX is -1, so this covers just the
    // negative quadrant.
    const Region lower(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(lower.GetBoundingRect(), Coords(INT_MIN, INT_MIN, -1, -1));

    // The set algebra on rectangles as large as the coordinate range allows.
    const Region holed = whole - Region(Coords(0, 0, 10, 10));
    EXPECT_TRUE(Banded(holed));
    EXPECT_EQ(Describe(holed), "(-2147483648,-2147483648,2147483647,-1)(-2147483648,0,-1,10)"
                               "(11,0,2147483647,10)(-2147483648,11,2147483647,2147483647)");
    EXPECT_FALSE(holed.PntInRegion(IntPoint(5, 5)));
    EXPECT_EQ(holed + Region(Coords(0, 0, 10, 10)), whole);
    EXPECT_EQ(holed ^ whole, Region(Coords(0, 0, 10, 10)));
    EXPECT_EQ(whole & Region(Coords(INT_MAX, INT_MIN, INT_MAX, INT_MIN)),
              Region(Coords(INT_MAX, INT_MIN, INT_MAX, INT_MIN)));
    // Row 0 is left open, which keeps the halves apart. Filling it in below must join everything
    // into one rectangle again.
    const Region halves =
        Region(Coords(INT_MIN, INT_MIN, INT_MAX, -1)) + Region(Coords(INT_MIN, 1, INT_MAX, INT_MAX));
    EXPECT_EQ(halves.GetRectCount(), 2);
    EXPECT_EQ(halves + Region(Coords(INT_MIN, 0, INT_MAX, 0)), whole);
    EXPECT_TRUE(Banded(halves - Region(Coords(-3, -3, 3, 3))));

    // A region built from a width that runs past the range keeps the pixels that exist.
    EXPECT_EQ(Region(INT_MAX - 1, 0, 10, 2).GetBoundingRect(), Coords(INT_MAX - 1, 0, INT_MAX, 2));
    // The right edge would be INT_MIN - 1, which lies left of the region's start. Were it to wrap
    // round to INT_MAX, the region would span the whole range instead of being empty.
    EXPECT_TRUE(Region(INT_MIN, 0, -1, 5).IsEmpty());
}

TEST(RegionTest, OffsetClipsAtTheEndsOfTheRange)
{
    // In the first case 0..10 moves by INT_MAX - 5, so the left edge becomes 2147483642 and the
    // right one is cut at 2147483647. In the fourth, column 8 would land at INT_MAX + 2, so that
    // span disappears and the two bands left with equal columns merge into rows 0..9.
    const struct {
        const char* name;
        std::vector<IntRect> rects;
        int dx, dy;
        const char* expected;
    } cases[] = {
        {"partly past the right end", {Coords(0, 0, 10, 10)}, INT_MAX - 5, 0, "(2147483642,0,2147483647,10)"},
        {"partly past the top end", {Coords(0, -10, 3, 10)}, 0, INT_MIN + 5, "(0,-2147483648,3,-2147483633)"},
        {"wholly out", {Coords(-10, 0, -1, 3)}, INT_MIN, 0, ""},
        {"one span drops out, the bands then coalesce",
         {Coords(0, 0, 5, 4), Coords(0, 5, 5, 9), Coords(8, 5, 9, 9)},
         INT_MAX - 6,
         0,
         "(2147483641,0,2147483646,9)"},
        {"both ways",
         {Coords(0, 0, 2, 2), Coords(0, 4, 9, 6)},
         INT_MAX - 1,
         INT_MAX - 4,
         "(2147483646,2147483643,2147483647,2147483645)(2147483646,2147483647,2147483647,2147483647)"},
        {"inside the range is a plain move",
         {Coords(0, 0, 10, 2), Coords(0, 3, 2, 6)},
         INT_MIN,
         INT_MAX - 6,
         "(-2147483648,2147483641,-2147483638,2147483643)(-2147483648,2147483644,-2147483646,2147483647)"},
    };
    for (const auto& c : cases) {
        Region r;
        r.SetRects(c.rects.data(), static_cast<int>(c.rects.size()));
        // Taken before the next line changes r in place, so both forms of the move start from the
        // same region.
        const Region copy = r.Offseted(c.dx, c.dy);
        r.Offset(c.dx, c.dy);
        EXPECT_EQ(Describe(r), c.expected) << c.name;
        EXPECT_EQ(r, copy) << c.name;
        EXPECT_TRUE(Banded(r)) << c.name;
        // Later operations keep working on the moved region.
        const Region later = r + Region(Coords(0, 20, 10, 30));
        EXPECT_TRUE(Banded(later)) << c.name;
        // None of the moved regions covers any of the added rectangle, so removing it has to
        // restore r exactly.
        EXPECT_EQ(later - Region(Coords(0, 20, 10, 30)), r) << c.name;
    }
    Region moved(Coords(0, 0, 10, 10));
    moved.Offset(INT_MAX - 5, 0);
    EXPECT_TRUE(moved.PntInRegion(IntPoint(INT_MAX - 5, 0)));
    EXPECT_TRUE(moved.PntInRegion(IntPoint(INT_MAX, 10)));
    EXPECT_FALSE(moved.PntInRegion(IntPoint(0, 0)));
}

TEST(RegionTest, InPlaceClipOfOnePixelRectangle)
{
    // A one-pixel clip inside the extents but outside the inner rectangle.
    const IntRect pieces[] = {Coords(0, 0, 20, 20), Coords(0, 21, 3, 22)};
    Region r;
    r.SetRects(pieces, 2);
    // The clip is a null rectangle, for which Intersects reports false, yet the intersection must
    // still return its one pixel.
    const Region clipped = r.Intersected(Coords(1, 22, 1, 22));
    EXPECT_EQ(Describe(clipped), "(1,22,1,22)");
}

TEST(RegionTest, AppendKeepsBandsCoalesced)
{
    // Adding the second half of a band that matches the band above.
    Region r;
    r += Coords(0, 0, 2, 0);
    r += Coords(5, 0, 7, 0);
    r += Coords(0, 1, 2, 1);
    // After the third append the lower band has one span and differs from the band above. This one
    // completes it, and only now can the two merge.
    r += Coords(5, 1, 7, 1);
    EXPECT_EQ(Describe(r), "(0,0,2,1)(5,0,7,1)");
    EXPECT_TRUE(Banded(r));

    // Built from full-height pieces, right one first, so no vertical merge is needed to reach the
    // same result.
    Region built;
    built += Coords(5, 0, 7, 1);
    built += Coords(0, 0, 2, 1);
    EXPECT_EQ(r, built);
}

TEST(RegionTest, DifferentialAgainstPixelModel)
{
    for (unsigned seed : {1u, 7u, 2024u}) {
        Random rnd(seed);
        std::vector<Region> regions(4);
        std::vector<Pixels> model(4);
        const IntRect window = Coords(0, 0, 31, 31);
        const Pixels windowPixels = PixelsOf(window);

        for (int step = 0; step < 250; ++step) {
            // dst and src may be equal, so a region is also combined with itself.
            const size_t dst = static_cast<size_t>(rnd.Next(0, 3));
            const size_t src = static_cast<size_t>(rnd.Next(0, 3));
            const IntRect rect = rnd.Rect();
            // This copy shares its block with the region about to change. Checking it after the
            // step shows whether an operation wrote into shared data.
            const Region before = regions[dst];
            const Pixels beforeModel = model[dst];
            const Region other = regions[src];
            const int op = rnd.Next(0, 11);
            Region& out = regions[dst];
            Pixels& m = model[dst];
            switch (op) {
            case 0:
                out = out.United(other);
                m |= model[src];
                break;
            case 1:
                out = out.United(rect);
                m |= PixelsOf(rect);
                break;
            case 2:
                out += rect;
                m |= PixelsOf(rect);
                break;
            case 3:
                out = out.Intersected(other);
                m &= model[src];
                break;
            case 4:
                out = out.Intersected(rect);
                m &= PixelsOf(rect);
                break;
            case 5:
                out -= other;
                m &= ~model[src];
                break;
            case 6:
                out = out ^ other;
                m ^= model[src];
                break;
            case 7: {
                // The region is cut back to the window straight after the move, so repeated shifts
                // cannot walk out of the pixel model.
                const int dx = rnd.Next(-4, 4), dy = rnd.Next(-4, 4);
                out.Offset(dx, dy);
                m = Shift(m, dx, dy);
                out &= window;
                m &= windowPixels;
                break;
            }
            case 8:
                // The old value is on the right of the subtraction and is then replaced by the
                // result, so the model needs the complement of m.
                out = Region(rect) - out;
                m = PixelsOf(rect) & ~m;
                break;
            case 9:
                out = other + Region(rect);
                m = model[src] | PixelsOf(rect);
                break;
            default: {
                // A row just below the last band (or above the first) that
                // repeats one of its spans: the append and prepend paths.
                const std::vector<IntRect> v = out.GetRects();
                if (v.empty())
                    break;
                const bool below = op == 10;
                const IntRect& edge = below ? v.back() : v.front();
                const int y = below ? edge.GetBottom() + 1 : edge.GetTop() - 1;
                // Rows outside 0..31 are skipped. The region stays as it was, and the checks after
                // the switch still run.
                if (y < 0 || y > 31)
                    break;
                // Finds the range [first, last) of rectangles in the edge band by their common
                // top. The forward scan ends with last just past the band and the backward scan
                // with first at its start.
                size_t first = 0, last = v.size();
                for (size_t k = 0; k < v.size(); ++k)
                    if (v[k].GetTop() == edge.GetTop())
                        last = k + 1;
                for (size_t k = v.size(); k-- > 0;)
                    if (v[k].GetTop() == edge.GetTop())
                        first = k;
                const IntRect& pick =
                    v[first + static_cast<size_t>(rnd.Next(0, static_cast<int>(last - first) - 1))];
                const IntRect row = Coords(pick.GetLeft(), y, pick.GetRight(), y);
                out += row;
                m |= PixelsOf(row);
                break;
            }
            }
            // On a failure this gives the seed, step and operation to find the case again,
            // together with the resulting rectangles.
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                         std::to_string(op) + " -> " + Describe(out));
            // ASSERT stops the test at the first bad step, since the following steps build on this
            // region and would fail as a consequence.
            ASSERT_TRUE(Banded(out));
            ASSERT_EQ(PixelsOf(out), m);
            ASSERT_EQ(out.IsEmpty(), m.none());
            // Copies taken before the step are untouched.
            ASSERT_EQ(PixelsOf(before), beforeModel);
            ASSERT_TRUE(Banded(before));

            // Queries against brute force.
            const IntRect probe = rnd.Rect();
            const bool overlaps = (PixelsOf(probe) & m).any();
            // RectInRegion is true for any shared pixel and does not require the whole rectangle
            // to be covered. Intersects differs from it for a one-pixel probe, where it returns
            // false.
            ASSERT_EQ(out.RectInRegion(probe), overlaps);
            ASSERT_EQ(out.Intersects(probe), overlaps && !probe.IsNull());
            for (int k = 0; k < 8; ++k) {
                // The range reaches two pixels beyond the window on each side, so points outside
                // the region's extents are tried as well.
                const int x = rnd.Next(-2, 33), y = rnd.Next(-2, 33);
                ASSERT_EQ(out.PntInRegion(IntPoint(x, y)), Inside(x, y) && m.test(Bit(x, y)));
            }
            // The loop includes out itself, which must intersect itself unless it is empty.
            for (size_t k = 0; k < regions.size(); ++k) {
                ASSERT_EQ(out.Intersects(regions[k]), (m & model[k]).any());
                // Same pixels, same rectangles: equality is exact.
                ASSERT_EQ(out == regions[k], m == model[k]) << k;
            }
        }
    }
}

TEST(RegionTest, CopiesAcrossThreads)
{
    const IntRect pieces[] = {Coords(0, 0, 10, 2), Coords(0, 3, 2, 6), Coords(7, 3, 10, 6)};
    Region source;
    source.SetRects(pieces, 3);
    const std::string expected = Describe(source);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // source is captured by reference and its block is shared by all the threads, while t is
        // copied because the loop goes on changing it.
        threads.emplace_back([&source, t] {
            for (int i = 0; i < 500; ++i) {
                Region copy = source;
                // t + 1 is never zero, so this is a real move and must detach the copy instead of
                // writing to the block the other threads are reading.
                copy.Offset(t + 1, i);
                Region back = copy.Offseted(-(t + 1), -i);
                EXPECT_EQ(back, source);
            }
        });
    }
    // The threads refer to the local source, so they must all finish before it is read below and
    // destroyed.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(Describe(source), expected);
}
