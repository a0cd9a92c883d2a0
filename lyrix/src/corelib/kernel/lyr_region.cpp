/*
 * Stores a set of pixels as rectangles with inclusive edges, sorted into horizontal bands, and
 * does set algebra on it. Region is a handle on a reference-counted block that copies share; a
 * writer calls Detach first so that it changes a block of its own. Each operation first tries
 * cheap answers from the bounding and inner rectangles, then appending or prepending, and only
 * then the band sweep in RegionOp. The sweep walks both operands from top to bottom and passes
 * each run of rows to a callback for union, intersection or difference. Bands are coalesced
 * afterwards, so equality can compare the rectangles one by one.
 */
#include "corelib/kernel/lyr_region.h"

#include "corelib/lyr_global.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <ostream>
#include <utility>

namespace LYR {

namespace {

// The do/while wrapper turns the check into one statement, so it can stand in an unbraced if. The
// text is passed separately and need not match the condition literally.
#define LYR_REGION_CHECK(cond, text)                                                                               \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            ::LYR::lyr_Assert(text, __FILE__, __LINE__);                                                           \
    } while (0)

using i64 = std::int64_t;

// Takes 64-bit values so that callers can do edge arithmetic without overflow, but narrows them
// unchecked: each value must already lie in the int range.
IntRect lyr_Coords(i64 l, i64 t, i64 r, i64 b)
{
    return IntRect(IntPoint(static_cast<int>(l), static_cast<int>(t)),
                   IntPoint(static_cast<int>(r), static_cast<int>(b)));
}

// Bounding rectangle of two non-empty rectangles (IntRect's union treats
// one-pixel rectangles as null, which is wrong here).
IntRect lyr_Bound(const IntRect& a, const IntRect& b)
{
    return lyr_Coords(std::min(a.GetLeft(), b.GetLeft()), std::min(a.GetTop(), b.GetTop()),
                      std::max(a.GetRight(), b.GetRight()), std::max(a.GetBottom(), b.GetBottom()));
}

// Inclusive overlap of two extents.
bool EXTENTCHECK(const IntRect& a, const IntRect& b)
{
    // Edges are inclusive, so columns 0-9 and 9-12 overlap in column 9, while 0-9 and 10-12 only
    // touch and do not count.
    return a.GetRight() >= b.GetLeft() && a.GetLeft() <= b.GetRight() && a.GetBottom() >= b.GetTop() &&
           a.GetTop() <= b.GetBottom();
}

// A side spans up to 2^32 - 1, so the product can pass the i64 range: it saturates there, which
// at worst lets two giant rectangles tie for the inner rectangle.
i64 lyr_Area(const IntRect& r)
{
    // The size is the difference of the edges, not a pixel count: a rectangle one pixel wide or
    // high has area 0. That is why "no inner rectangle" is marked by -1 and not by 0.
    const i64 w = static_cast<i64>(r.GetRight()) - r.GetLeft();
    const i64 h = static_cast<i64>(r.GetBottom()) - r.GetTop();
    // The magnitudes are multiplied unsigned because (2^32 - 1) squared still fits in 64 unsigned
    // bits, whereas the signed product could overflow before the limit below is tested.
    const std::uint64_t size =
        static_cast<std::uint64_t>(w < 0 ? -w : w) * static_cast<std::uint64_t>(h < 0 ? -h : h);
    const bool negative = (w < 0) != (h < 0);
    constexpr std::uint64_t kMaxArea = static_cast<std::uint64_t>(std::numeric_limits<i64>::max());
    if (size > kMaxArea)
        return negative ? -std::numeric_limits<i64>::max() : std::numeric_limits<i64>::max();
    return negative ? -static_cast<i64>(size) : static_cast<i64>(size);
}

constexpr i64 kMinCoord = std::numeric_limits<int>::min();
constexpr i64 kMaxCoord = std::numeric_limits<int>::max();

// The rectangle (x, y, x + width, y + height) with the far edges worked out in 64 bits: what lies
// beyond the int range is cut off, and a negative extent gives an empty rectangle.
IntRect lyr_RectFromSize(int x, int y, int width, int height)
{
    // With x = 2147483640 and width = 100 the far edge is 2147483740, which an int cannot hold;
    // the return below cuts it to 2147483647.
    const i64 r = static_cast<i64>(x) + width;
    const i64 b = static_cast<i64>(y) + height;
    if (r < x || b < y)
        return IntRect();
    return lyr_Coords(x, y, std::min(r, kMaxCoord), std::min(b, kMaxCoord));
}

bool lyr_SameRows(const IntRect& a, const IntRect& b)
{
    return a.GetTop() == b.GetTop() && a.GetBottom() == b.GetBottom();
}

} // namespace

// The rectangles and cached bounds of one region. Rectangles of one band share top and bottom and
// run left to right with a gap between them; bands run downwards without sharing rows. The
// operations below rely on this order and have to leave it intact.
struct RegionData {
    int numRects = 0;
    // Area of innerRect, or -1 when there is none, so that even a rectangle of area 0 replaces it
    // in UpdateInner.
    i64 innerArea = -1;
    std::vector<IntRect> rects; // meaningful only when numRects > 1
    // Bounding rectangle of the region; when numRects is 1 it is the region itself, and rects may
    // then be empty or out of date.
    IntRect extents;
    // The largest rectangle found so far that is known to lie wholly inside the region. After a
    // union it need not be an entry of rects, but it must stay covered, since contains() and
    // PntInRegion answer from it alone.
    IntRect innerRect;

    // A single rectangle is read from extents, so loops over Begin() and End() work for every
    // count without the array being filled.
    const IntRect* Begin() const { return numRects == 1 ? &extents : rects.data(); }
    const IntRect* End() const { return Begin() + numRects; }
    const IntRect& First() const { return *Begin(); }
    const IntRect& Last() const { return *(End() - 1); }

    // Leaves the array empty on purpose; ToArray fills it again from extents when an edit needs
    // it.
    void SetSingle(const IntRect& r)
    {
        numRects = 1;
        rects.clear();
        extents = r;
        innerRect = r;
        innerArea = lyr_Area(r);
    }

    // Only a strictly larger area replaces the inner rectangle, so on a tie the earlier one stays.
    void UpdateInner(const IntRect& r)
    {
        const i64 area = lyr_Area(r);
        if (area > innerArea) {
            innerArea = area;
            innerRect = r;
        }
    }

    // A quick test that may miss: true proves that r is covered, but false proves nothing, because
    // several rectangles may cover r together. Callers must still handle the covered case
    // correctly after a false.
    bool contains(const IntRect& r) const
    {
        return innerRect.GetLeft() <= r.GetLeft() && innerRect.GetRight() >= r.GetRight() &&
               innerRect.GetTop() <= r.GetTop() && innerRect.GetBottom() >= r.GetBottom();
    }
    // Testing the other region's extents is enough, as all its rectangles lie inside them.
    bool contains(const RegionData& other) const { return contains(other.extents); }

    // The opposite direction: true when r covers the extents and with them the whole region.
    bool within(const IntRect& r) const
    {
        return r.GetLeft() <= extents.GetLeft() && extents.GetRight() <= r.GetRight() &&
               r.GetTop() <= extents.GetTop() && extents.GetBottom() <= r.GetBottom();
    }

    // True when r can go after the last rectangle without breaking the band order: it starts below
    // the last band, or has exactly the rows of that band and lies to its right. After a last
    // rectangle of columns 0-9, rows 0-4, columns 20-29 of rows 0-4 fit, but those of rows 3-8 do
    // not.
    bool canAppend(const IntRect& r) const
    {
        const IntRect& last = Last();
        return r.GetTop() > last.GetBottom() || (lyr_SameRows(r, last) && r.GetLeft() > last.GetRight());
    }
    // Checking the first rectangle of the other region covers the rest, since its later rectangles
    // lie further right in the same band or further down.
    bool canAppend(const RegionData& other) const { return canAppend(other.First()); }

    bool canPrepend(const IntRect& r) const
    {
        const IntRect& first = First();
        return r.GetBottom() < first.GetTop() || (lyr_SameRows(r, first) && r.GetRight() < first.GetLeft());
    }
    bool canPrepend(const RegionData& other) const { return canPrepend(other.Last()); }

    // Brings a one-rectangle region into array form.
    void ToArray()
    {
        if (numRects == 1)
            rects.assign(1, extents);
        else if (numRects == 0)
            rects.clear();
    }

    // Takes the count from the array after it was edited.
    void FromArray()
    {
        numRects = static_cast<int>(rects.size());
        if (numRects == 1) {
            extents = rects[0];
            innerRect = rects[0];
            innerArea = lyr_Area(rects[0]);
        } else if (numRects == 0) {
            extents = IntRect();
            innerRect = IntRect();
            innerArea = -1;
        }
    }

    // Steps back to the first rectangle of the band that holds index i. An equal top is enough to
    // tell the band, since two bands never start on the same row.
    size_t BandStart(size_t i) const
    {
        while (i > 0 && rects[i - 1].GetTop() == rects[i].GetTop())
            --i;
        return i;
    }
    // Index just past the band that holds i; equals rects.size() for the last band.
    size_t BandEnd(size_t i) const
    {
        const int top = rects[i].GetTop();
        while (i < rects.size() && rects[i].GetTop() == top)
            ++i;
        return i;
    }

    // Merges each band into the one above it when both are adjacent and span
    // the same columns, walking from the band that starts at 'from'.
    void CoalesceFrom(size_t from)
    {
        size_t prev = from;
        while (prev < rects.size()) {
            const size_t cur = BandEnd(prev);
            if (cur >= rects.size())
                break;
            const size_t next = BandEnd(cur);
            bool merge =
                cur - prev == next - cur && static_cast<i64>(rects[prev].GetBottom()) + 1 == rects[cur].GetTop();
            for (size_t k = 0; merge && k < cur - prev; ++k) {
                merge = rects[prev + k].GetLeft() == rects[cur + k].GetLeft() &&
                        rects[prev + k].GetRight() == rects[cur + k].GetRight();
            }
            if (!merge) {
                prev = cur;
                continue;
            }
            // The upper band takes over the lower one's bottom and the lower is erased. prev stays
            // where it is, so the grown band is compared with the next one: rows 0-4, 5-9 and
            // 10-14 over the same columns end as rows 0-14.
            for (size_t k = 0; k < cur - prev; ++k) {
                rects[prev + k].SetBottom(rects[cur + k].GetBottom());
                UpdateInner(rects[prev + k]);
            }
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(cur),
                        rects.begin() + static_cast<std::ptrdiff_t>(next));
        }
    }

    // After two well-formed runs were joined at index j: join touching
    // rectangles of the shared band and coalesce the bands around the seam.
    void NormalizeSeam(size_t j)
    {
        if (j > 0 && j < rects.size()) {
            IntRect& a = rects[j - 1];
            const IntRect& b = rects[j];
            // Touching counts as well as overlapping: columns 0-9 and 10-19 in the same rows
            // become 0-19. Left apart, the same pixels would have two different forms and compare
            // unequal.
            if (lyr_SameRows(a, b) && static_cast<i64>(a.GetRight()) + 1 >= b.GetLeft()) {
                a.SetRight(std::max(a.GetRight(), b.GetRight()));
                UpdateInner(a);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
            }
            // Start one band above the seam, since the seam band may have changed to match it.
            // Take columns 0-19 in rows 0-4 and 0-9 in rows 5-9: appending 10-19 in rows 5-9
            // widens the lower band to 0-19, and both merge into one rectangle.
            size_t s = BandStart(j - 1);
            if (s > 0)
                s = BandStart(s - 1);
            CoalesceFrom(s);
        }
        // Joining may have left a single rectangle, so the count and, in that case, the cached
        // bounds are taken from the array again.
        FromArray();
    }

    void Append(const IntRect& r) { Add(r, true); }
    void Prepend(const IntRect& r) { Add(r, false); }
    void Append(const RegionData& other) { Add(other, true); }
    void Prepend(const RegionData& other) { Add(other, false); }

    // Adds a rectangle wholly below (atEnd) or above the region, then mends the seam.
    void Add(const IntRect& r, bool atEnd)
    {
        LYR_REGION_CHECK(!r.IsEmpty(), "!r->IsEmpty()");
        if (numRects == 0) {
            SetSingle(r);
            return;
        }
        ToArray();
        // Index of the first rectangle after the joint, taken before the insert: the old size when
        // appending, 1 when one rectangle goes in front.
        const size_t seam = atEnd ? rects.size() : 1;
        rects.insert(atEnd ? rects.end() : rects.begin(), r);
        UpdateInner(r);
        extents = lyr_Bound(extents, r);
        NormalizeSeam(seam);
    }

    // Adds a region wholly below (atEnd) or above this one, then mends the seam.
    void Add(const RegionData& other, bool atEnd)
    {
        LYR_REGION_CHECK(other.numRects > 0, "!isEmptyHelper(r)");
        // A one-rectangle region must go through its extents, because its array may hold nothing
        // to copy.
        if (other.numRects == 1) {
            Add(other.extents, atEnd);
            return;
        }
        if (numRects == 0) {
            *this = other;
            return;
        }
        ToArray();
        const size_t seam = atEnd ? rects.size() : static_cast<size_t>(other.numRects);
        rects.insert(atEnd ? rects.end() : rects.begin(), other.rects.begin(),
                     other.rects.begin() + other.numRects);
        if (other.innerArea > innerArea) {
            innerArea = other.innerArea;
            innerRect = other.innerRect;
        }
        extents = lyr_Bound(extents, other.extents);
        NormalizeSeam(seam);
    }

    // Extents and inner rectangle from the array (after intersection and difference).
    void RecomputeExtents()
    {
        innerRect = IntRect();
        innerArea = -1;
        if (rects.empty()) {
            FromArray();
            return;
        }
        int left = rects.front().GetLeft();
        int right = rects.front().GetRight();
        for (const IntRect& r : rects) {
            left = std::min(left, r.GetLeft());
            right = std::max(right, r.GetRight());
            UpdateInner(r);
        }
        extents = lyr_Coords(left, rects.front().GetTop(), right, rects.back().GetBottom());
        LYR_REGION_CHECK(extents.GetTop() <= extents.GetBottom(), "pExtents->GetTop() <= pExtents->GetBottom()");
        LYR_REGION_CHECK(extents.GetLeft() <= extents.GetRight(), "pExtents->GetLeft() <= pExtents->GetRight()");
        FromArray();
    }

    // Clips a region of several rectangles to rect.
    void Intersect(const IntRect& rect)
    {
        LYR_REGION_CHECK(EXTENTCHECK(extents, rect), "extents.Intersects(rect)");
        // The loop reads rects directly, which is valid only for more than one rectangle; callers
        // handle the single case themselves.
        LYR_REGION_CHECK(numRects > 1, "numRects > 1");
        const IntRect r = rect.Normalized();
        std::vector<IntRect> kept;
        kept.reserve(rects.size());
        for (int i = 0; i < numRects; ++i) {
            const IntRect& s = rects[static_cast<size_t>(i)];
            const int l = std::max(s.GetLeft(), r.GetLeft());
            const int t = std::max(s.GetTop(), r.GetTop());
            const int rt = std::min(s.GetRight(), r.GetRight());
            const int b = std::min(s.GetBottom(), r.GetBottom());
            // Rectangles that miss the clip are dropped. The others keep their order, so the
            // result needs no sorting.
            if (rt < l || b < t)
                continue;
            kept.push_back(lyr_Coords(l, t, rt, b));
        }
        rects.swap(kept);
        // Clipping can make bands alike: columns 0-9 in rows 0-4 above columns 0-19 in rows 5-9,
        // clipped to columns 0-9, become one rectangle. This must come before RecomputeExtents,
        // which replaces any inner rectangle set during the merging.
        CoalesceFrom(0);
        RecomputeExtents();
    }
};

namespace {

// Compares form, not pixels, and so depends on both regions being coalesced. The arrays are
// compared only for more than one rectangle, as a single one lives in extents.
bool EqualRegion(const RegionData* a, const RegionData* b)
{
    if (a->numRects != b->numRects)
        return false;
    if (a->numRects == 0)
        return true;
    if (a->extents != b->extents)
        return false;
    if (a->numRects == 1)
        return true;
    return std::equal(a->rects.begin(), a->rects.begin() + a->numRects, b->rects.begin());
}

} // namespace

// The block that Region handles share. The count starts at 1 for the handle that creates it, and
// the copying constructor takes only the data, so a copy starts with its own count.
class RegionPrivate
{
public:
    RegionPrivate() = default;
    explicit RegionPrivate(const RegionData& d) : m_data(d) {}

    std::atomic<int> m_ref{1};
    RegionData m_data;
};

namespace {

// The shared empty block: never written, never freed.
RegionPrivate* lyr_EmptyBlock()
{
    // The block is reached through a plain pointer and is never deleted, so it stays valid even
    // for regions destroyed while the program exits.
    static RegionPrivate* const block = new RegionPrivate();
    return block;
}

bool isEmptyHelper(const RegionData* d)
{
    return d->numRects == 0;
}

// ---- band sweep ---------------------------------------------------------

struct Sweep {
    RegionData& dest;
    std::vector<IntRect>& out;

    void Write(i64 l, i64 t, i64 r, i64 b) { out.push_back(lyr_Coords(l, t, r, b)); }
};

using OverlapFn = void (*)(Sweep&, const IntRect*, const IntRect*, const IntRect*, const IntRect*, i64, i64);
using NonOverlapFn = void (*)(Sweep&, const IntRect*, const IntRect*, i64, i64);

// Used for rows that only one operand covers: keeps the columns of the band and cuts its height to
// rows y1 to y2.
void CopyBand(Sweep& s, const IntRect* r, const IntRect* rEnd, i64 y1, i64 y2)
{
    LYR_REGION_CHECK(y1 <= y2, "y1 <= y2");
    for (; r != rEnd; ++r) {
        LYR_REGION_CHECK(r->GetLeft() <= r->GetRight(), "r->GetLeft() <= r->GetRight()");
        s.Write(r->GetLeft(), y1, r->GetRight(), y2);
    }
}

void IntersectBands(Sweep& s, const IntRect* r1, const IntRect* r1End, const IntRect* r2, const IntRect* r2End,
                    i64 y1, i64 y2)
{
    LYR_REGION_CHECK(y1 <= y2, "y1 <= y2");
    while (r1 != r1End && r2 != r2End) {
        const int x1 = std::max(r1->GetLeft(), r2->GetLeft());
        const int x2 = std::min(r1->GetRight(), r2->GetRight());
        if (x1 <= x2)
            s.Write(x1, y1, x2, y2);
        // The rectangle that ends first cannot meet anything further right, so only that side
        // advances. Columns 0-9 against 5-14 and 20-29 give 5-9, and then the first side is done.
        if (r1->GetRight() < r2->GetRight()) {
            ++r1;
        } else if (r2->GetRight() < r1->GetRight()) {
            ++r2;
        } else {
            ++r1;
            ++r2;
        }
    }
}

// Adds one rectangle to the band being built. Rectangles must arrive by ascending left edge, so
// only the last one written can touch the new one.
void UnionMerge(Sweep& s, const IntRect& r, i64 y1, i64 y2)
{
    if (!s.out.empty()) {
        IntRect& last = s.out.back();
        // The rows are compared because the last entry may still belong to the band above. Columns
        // 0-9 followed by 10-14 grow to 0-14, and a rectangle already covered changes nothing.
        if (last.GetTop() == y1 && last.GetBottom() == y2 &&
            static_cast<i64>(last.GetRight()) >= r.GetLeft() - static_cast<i64>(1)) {
            if (last.GetRight() < r.GetRight())
                last.SetRight(r.GetRight());
            s.dest.UpdateInner(last);
            return;
        }
    }
    s.Write(r.GetLeft(), y1, r.GetRight(), y2);
    s.dest.UpdateInner(s.out.back());
}

void UniteBands(Sweep& s, const IntRect* r1, const IntRect* r1End, const IntRect* r2, const IntRect* r2End, i64 y1,
                i64 y2)
{
    LYR_REGION_CHECK(y1 <= y2, "y1 <= y2");
    while (r1 != r1End && r2 != r2End) {
        // Taking the smaller left edge from either side gives UnionMerge the order it needs; on a
        // tie it does not matter which goes first.
        if (r1->GetLeft() < r2->GetLeft())
            UnionMerge(s, *r1++, y1, y2);
        else
            UnionMerge(s, *r2++, y1, y2);
    }
    for (; r1 != r1End; ++r1)
        UnionMerge(s, *r1, y1, y2);
    for (; r2 != r2End; ++r2)
        UnionMerge(s, *r2, y1, y2);
}

void SubtractBands(Sweep& s, const IntRect* r1, const IntRect* r1End, const IntRect* r2, const IntRect* r2End,
                   i64 y1, i64 y2)
{
    LYR_REGION_CHECK(y1 <= y2, "y1 <= y2");
    // x1 is the left edge of the part of r1 not yet dealt with. It is 64 bits wide because it is
    // set to a right edge plus 1. Columns 0-19 minus 5-9 write 0-4, move x1 to 10, and the last
    // loop writes 10-19.
    i64 x1 = r1->GetLeft();
    auto nextMinuend = [&]() {
        ++r1;
        // At the end of the band there is no left edge to read, so x1 is left alone.
        if (r1 != r1End)
            x1 = r1->GetLeft();
    };
    while (r1 != r1End && r2 != r2End) {
        if (r2->GetRight() < x1) {
            ++r2;
        } else if (r2->GetLeft() <= x1) {
            x1 = static_cast<i64>(r2->GetRight()) + 1;
            // When r2 reaches past r1, only r1 advances: the same r2 may also cut the next
            // rectangle. Otherwise r2 is used up and r1 goes on from the new x1.
            if (x1 > r1->GetRight())
                nextMinuend();
            else
                ++r2;
        } else if (r2->GetLeft() <= r1->GetRight()) {
            LYR_REGION_CHECK(x1 < r2->GetLeft(), "x1 < r2->GetLeft()");
            s.Write(x1, y1, static_cast<i64>(r2->GetLeft()) - 1, y2);
            x1 = static_cast<i64>(r2->GetRight()) + 1;
            if (x1 > r1->GetRight())
                nextMinuend();
            else
                ++r2;
        } else {
            if (r1->GetRight() >= x1)
                s.Write(x1, y1, r1->GetRight(), y2);
            nextMinuend();
        }
    }
    // Nothing is left to subtract in these rows, so the rest of the current rectangle and all
    // later ones are kept.
    while (r1 != r1End) {
        LYR_REGION_CHECK(x1 <= r1->GetRight(), "x1 <= r1->GetRight()");
        s.Write(x1, y1, r1->GetRight(), y2);
        nextMinuend();
    }
}

// Merges the band at curBand into the one at prevBand when they match;
// returns where the next coalescing starts.
size_t Coalesce(Sweep& s, size_t prevBand, size_t curBand)
{
    std::vector<IntRect>& v = s.out;
    size_t regionEnd = v.size();
    const size_t prevNum = curBand - prevBand;
    const int bandTop = v[curBand].GetTop();
    size_t curEnd = curBand;
    while (curEnd != regionEnd && v[curEnd].GetTop() == bandTop)
        ++curEnd;
    const size_t curNum = curEnd - curBand;

    size_t result = curBand;
    // Several new bands appear only when RegionOp copies the rest of one operand. Those already
    // differ from each other where they are adjacent, so only the first needs comparing with
    // prevBand, and the start of the last one is returned.
    if (curEnd != regionEnd) {
        size_t last = regionEnd - 1;
        while (last > 0 && v[last - 1].GetTop() == v[last].GetTop())
            --last;
        result = last;
    }
    if (curNum != prevNum || curNum == 0)
        return result;
    if (static_cast<i64>(v[prevBand].GetBottom()) + 1 != v[curBand].GetTop())
        return result;
    for (size_t k = 0; k < curNum; ++k) {
        if (v[prevBand + k].GetLeft() != v[curBand + k].GetLeft() ||
            v[prevBand + k].GetRight() != v[curBand + k].GetRight())
            return result;
    }
    for (size_t k = 0; k < curNum; ++k) {
        v[prevBand + k].SetBottom(v[curBand + k].GetBottom());
        s.dest.UpdateInner(v[prevBand + k]);
    }
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(curBand), v.begin() + static_cast<std::ptrdiff_t>(curEnd));
    if (curEnd == regionEnd)
        return prevBand;
    // Later bands moved down by curNum.
    return result - curNum;
}

// Gives end back when r is already at end, without reading it.
const IntRect* BandEndOf(const IntRect* r, const IntRect* end)
{
    const IntRect* e = r;
    while (e != end && e->GetTop() == r->GetTop())
        ++e;
    return e;
}

// Both operands must hold at least one rectangle, since the first pass reads from each. Rows 0-9
// against rows 5-14: nonOverlap1 gets 0-4, overlap gets 5-9, and the rest after the loop gives
// nonOverlap2 rows 10-14. A null callback drops its rows. dest gets its rectangles and count here;
// its extents are left to the caller.
void RegionOp(RegionData& dest, const RegionData* reg1, const RegionData* reg2, OverlapFn overlap,
              NonOverlapFn nonOverlap1, NonOverlapFn nonOverlap2)
{
    const IntRect* r1 = reg1->Begin();
    const IntRect* r1End = reg1->End();
    const IntRect* r2 = reg2->Begin();
    const IntRect* r2End = reg2->End();

    std::vector<IntRect> out;
    out.reserve(2 * static_cast<size_t>(std::max(reg1->numRects, reg2->numRects)));
    Sweep s{dest, out};

    // ybot is the last row already handled. It starts one row above both regions, in 64 bits
    // because a top may be the smallest int, so that no row of the first band is cut off.
    i64 ybot = static_cast<i64>(std::min(reg1->extents.GetTop(), reg2->extents.GetTop())) - 1;
    i64 ytop = 0;
    size_t prevBand = 0;
    do {
        size_t curBand = out.size();
        const IntRect* r1BandEnd = BandEndOf(r1, r1End);
        const IntRect* r2BandEnd = BandEndOf(r2, r2End);

        if (r1->GetTop() < r2->GetTop()) {
            // The band may have been partly handled in an earlier pass, so it resumes below ybot,
            // and it stops just above the other operand's band.
            const i64 top = std::max<i64>(r1->GetTop(), ybot + 1);
            const i64 bot = std::min<i64>(r1->GetBottom(), static_cast<i64>(r2->GetTop()) - 1);
            if (nonOverlap1 && bot >= top)
                nonOverlap1(s, r1, r1BandEnd, top, bot);
            ytop = r2->GetTop();
        } else if (r2->GetTop() < r1->GetTop()) {
            const i64 top = std::max<i64>(r2->GetTop(), ybot + 1);
            const i64 bot = std::min<i64>(r2->GetBottom(), static_cast<i64>(r1->GetTop()) - 1);
            if (nonOverlap2 && bot >= top)
                nonOverlap2(s, r2, r2BandEnd, top, bot);
            ytop = r1->GetTop();
        } else {
            ytop = r1->GetTop();
        }
        if (out.size() != curBand)
            prevBand = Coalesce(s, prevBand, curBand);

        ybot = std::min(r1->GetBottom(), r2->GetBottom());
        // Read again because Coalesce may have shortened out since curBand was set.
        curBand = out.size();
        // Bands that share no rows give ybot < ytop: rows 0-4 against 10-14 give 4 and 10, so the
        // overlap step is skipped and only the upper band advances.
        if (ybot >= ytop)
            overlap(s, r1, r1BandEnd, r2, r2BandEnd, ytop, ybot);
        if (out.size() != curBand)
            prevBand = Coalesce(s, prevBand, curBand);

        // A band is left only once its last row is handled; the taller one stays for the next
        // pass. When both end on the same row, both advance.
        if (r1->GetBottom() == ybot)
            r1 = r1BandEnd;
        if (r2->GetBottom() == ybot)
            r2 = r2BandEnd;
    } while (r1 != r1End && r2 != r2End);

    const size_t curBand = out.size();
    // At most one operand has bands left here. The first of them may be partly handled, hence the
    // start below ybot.
    if (r1 != r1End && nonOverlap1) {
        do {
            const IntRect* bandEnd = BandEndOf(r1, r1End);
            nonOverlap1(s, r1, bandEnd, std::max<i64>(r1->GetTop(), ybot + 1), r1->GetBottom());
            r1 = bandEnd;
        } while (r1 != r1End);
    } else if (r2 != r2End && nonOverlap2) {
        do {
            const IntRect* bandEnd = BandEndOf(r2, r2End);
            nonOverlap2(s, r2, bandEnd, std::max<i64>(r2->GetTop(), ybot + 1), r2->GetBottom());
            r2 = bandEnd;
        } while (r2 != r2End);
    }
    if (out.size() != curBand)
        Coalesce(s, prevBand, curBand);

    if (out.capacity() / 2 > std::max<size_t>(4, out.size()))
        out.shrink_to_fit();
    // The operands are read up to this point, while the result is built aside and swapped in at
    // the end.
    dest.rects.swap(out);
    dest.numRects = static_cast<int>(dest.rects.size());
}

void UnionRegions(const RegionData* reg1, const RegionData* reg2, RegionData& dest)
{
    LYR_REGION_CHECK(!isEmptyHelper(reg1) && !isEmptyHelper(reg2), "!isEmptyHelper(reg1) && !isEmptyHelper(reg2)");
    // These checks state what callers must have ruled out: covered, equal and appendable operands
    // have cheaper answers and do not belong in the sweep.
    LYR_REGION_CHECK(!reg1->contains(*reg2), "!reg1->contains(*reg2)");
    LYR_REGION_CHECK(!reg2->contains(*reg1), "!reg2->contains(*reg1)");
    LYR_REGION_CHECK(!EqualRegion(reg1, reg2), "!EqualRegion(reg1, reg2)");
    LYR_REGION_CHECK(!reg1->canAppend(*reg2), "!reg1->canAppend(reg2)");
    LYR_REGION_CHECK(!reg2->canAppend(*reg1), "!reg2->canAppend(reg1)");

    // The larger inner rectangle of the two is still covered by the union, so it is the starting
    // value. CopyBand need not report anything, as its pieces are never larger than a rectangle of
    // an operand; only merged rectangles can beat it.
    const RegionData* bigger = reg1->innerArea > reg2->innerArea ? reg1 : reg2;
    dest.innerRect = bigger->innerRect;
    dest.innerArea = bigger->innerArea;
    RegionOp(dest, reg1, reg2, UniteBands, CopyBand, CopyBand);
    // Set before FromArray, which overrides it only if the union has collapsed into one rectangle.
    dest.extents = lyr_Bound(reg1->extents, reg2->extents);
    dest.FromArray();
}

void SubtractRegions(const RegionData* regM, const RegionData* regS, RegionData& dest)
{
    LYR_REGION_CHECK(!isEmptyHelper(regM), "!isEmptyHelper(regM)");
    LYR_REGION_CHECK(!isEmptyHelper(regS), "!isEmptyHelper(regS)");
    LYR_REGION_CHECK(EXTENTCHECK(regM->extents, regS->extents), "EXTENTCHECK(&regM->extents, &regS->extents)");
    LYR_REGION_CHECK(!regS->contains(*regM), "!regS->contains(*regM)");
    LYR_REGION_CHECK(!EqualRegion(regM, regS), "!EqualRegion(regM, regS)");
    // Rows found only in regS have nothing to be removed from, hence the null callback. The result
    // may be smaller than regM or empty, so all bounds are worked out afresh.
    RegionOp(dest, regM, regS, SubtractBands, CopyBand, nullptr);
    dest.RecomputeExtents();
}

} // namespace

// ---- Region ---------------------------------------------------------------

Region::Region() : m_d(lyr_EmptyBlock()) {}

// An empty rectangle leaves the handle on the shared empty block and allocates nothing.
Region::Region(const IntRect& rect, RegionType type) : m_d(lyr_EmptyBlock())
{
    if (rect.IsEmpty())
        return;
    if (type != Rectangle)
        lyr_Assert("false", __FILE__, __LINE__);
    m_d = new RegionPrivate();
    m_d->m_data.SetSingle(rect);
}

Region::Region(int x, int y, int width, int height, RegionType type)
    : Region(lyr_RectFromSize(x, y, width, height), type)
{
}

// Copying shares the block and raises its count; the shared empty block is not counted at all.
Region::Region(const Region& other) : m_d(other.m_d)
{
    if (m_d != lyr_EmptyBlock())
        m_d->m_ref.fetch_add(1);
}

// The source is left as a valid empty region and can be used again.
Region::Region(Region&& other) noexcept : m_d(other.m_d)
{
    other.m_d = lyr_EmptyBlock();
}

Region& Region::operator=(const Region& other)
{
    RegionPrivate* old = m_d;
    // The new reference is taken before the old one is dropped, so assigning a region to itself
    // cannot free the block in between.
    if (other.m_d != lyr_EmptyBlock())
        other.m_d->m_ref.fetch_add(1);
    m_d = other.m_d;
    if (old != lyr_EmptyBlock() && old->m_ref.fetch_sub(1) == 1)
        delete old;
    return *this;
}

Region& Region::operator=(Region&& other) noexcept
{
    // The old block passes to other and is released when that is destroyed or assigned to.
    Swap(other);
    return *this;
}

Region::~Region()
{
    // fetch_sub returns the count before the decrement, so 1 means that this was the last handle.
    if (m_d != lyr_EmptyBlock() && m_d->m_ref.fetch_sub(1) == 1)
        delete m_d;
}

void Region::Swap(Region& other) noexcept
{
    std::swap(m_d, other.m_d);
}

// Must be called before anything writes to m_data; otherwise the change would show in every region
// that shares the block. It may replace m_d, so pointers into the old data must not be used for
// the write.
void Region::Detach()
{
    if (m_d == lyr_EmptyBlock()) {
        m_d = new RegionPrivate();
        return;
    }
    if (m_d->m_ref.load() == 1)
        return;
    RegionPrivate* copy = new RegionPrivate(m_d->m_data);
    // Another handle may have let go between the load above and this decrement, which makes this
    // one the last owner after all.
    if (m_d->m_ref.fetch_sub(1) == 1)
        delete m_d;
    m_d = copy;
}

namespace {

// Strict band form: sorted bands that neither overlap nor share rows with
// another band, rectangles in a band sorted with a gap between them.
bool lyr_IsBanded(const IntRect* rects, int count)
{
    for (int i = 0; i < count; ++i) {
        const IntRect& r = rects[i];
        if (r.IsEmpty())
            return false;
        if (i == 0)
            continue;
        const IntRect& p = rects[i - 1];
        if (r.GetTop() == p.GetTop()) {
            // Touching rectangles in a band are refused too, since they should be one: columns 0-9
            // and 10-19 fail, 0-9 and 11-19 pass. Bands that are merely adjacent pass, and
            // SetRects coalesces them later.
            if (r.GetBottom() != p.GetBottom() || static_cast<i64>(p.GetRight()) + 1 >= r.GetLeft())
                return false;
        } else if (r.GetTop() <= p.GetBottom()) {
            return false;
        }
    }
    return true;
}

} // namespace

void Region::SetRects(const IntRect* rects, int count)
{
    *this = Region();
    if (!rects || count <= 0)
        return;
    // A single rectangle goes through the constructor because it is kept in extents and not in the
    // array.
    if (count == 1) {
        if (!rects[0].IsEmpty())
            *this = Region(rects[0]);
        return;
    }
    if (!lyr_IsBanded(rects, count)) {
        // Out-of-order or overlapping input would break every later
        // operation; build the same pixel set the safe way instead.
        Region result;
        // Union gives the same pixels in whatever order the rectangles come, so neither sorting
        // nor overlap matters here.
        for (int i = 0; i < count; ++i) {
            if (!rects[i].IsEmpty())
                result += rects[i];
        }
        *this = std::move(result);
        return;
    }
    // The region is on the shared empty block at this point, so this gives it a fresh writable
    // one, whose inner area of -1 lets the first rectangle in.
    Detach();
    RegionData& d = m_d->m_data;
    d.rects.assign(rects, rects + count);
    d.numRects = count;
    int l = rects[0].GetLeft(), t = rects[0].GetTop(), r = rects[0].GetRight(), b = rects[0].GetBottom();
    for (int i = 0; i < count; ++i) {
        l = std::min(l, rects[i].GetLeft());
        t = std::min(t, rects[i].GetTop());
        r = std::max(r, rects[i].GetRight());
        b = std::max(b, rects[i].GetBottom());
        d.UpdateInner(rects[i]);
    }
    d.extents = lyr_Coords(l, t, r, b);
    // Neighbouring bands with the same spans become one, as every other operation leaves them,
    // so that equal pixel sets compare equal.
    d.CoalesceFrom(0);
    // numRects still holds the input count; merging may have shortened the array, so it is read
    // again.
    d.FromArray();
}

bool Region::IsEmpty() const
{
    // Both tests are needed: an intersection or difference without pixels ends in a block of its
    // own that holds no rectangles.
    return m_d == lyr_EmptyBlock() || m_d->m_data.numRects == 0;
}

bool Region::IsNull() const
{
    return IsEmpty();
}

int Region::GetRectCount() const
{
    return IsEmpty() ? 0 : m_d->m_data.numRects;
}

IntRect Region::GetBoundingRect() const
{
    return IsEmpty() ? IntRect() : m_d->m_data.extents;
}

std::vector<IntRect> Region::GetRects() const
{
    if (IsEmpty())
        return {};
    const RegionData& d = m_d->m_data;
    return std::vector<IntRect>(d.Begin(), d.End());
}

bool Region::operator==(const Region& other) const
{
    // Two empty regions may use different blocks, so this is settled before blocks or data are
    // compared.
    if (IsEmpty() && other.IsEmpty())
        return true;
    if (m_d == other.m_d)
        return true;
    return EqualRegion(&m_d->m_data, &other.m_d->m_data);
}

bool Region::operator!=(const Region& other) const
{
    return !(*this == other);
}

bool Region::PntInRegion(const IntPoint& point) const
{
    if (IsEmpty())
        return false;
    const RegionData& d = m_d->m_data;
    // Cheap tests come first: outside the extents means no, inside the inner rectangle means yes,
    // and only what remains scans the rectangles.
    if (!d.extents.PntInRect(point))
        return false;
    if (d.numRects == 1)
        return true;
    if (d.innerArea >= 0 && d.innerRect.PntInRect(point))
        return true;
    for (const IntRect* r = d.Begin(); r != d.End(); ++r) {
        if (r->PntInRect(point))
            return true;
    }
    return false;
}

// True as soon as any part of rect lies in the region; full and partial cover give the same
// answer. partOut only lets the scan stop early once the result is settled.
bool Region::RectInRegion(const IntRect& rect) const
{
    if (IsEmpty() || !EXTENTCHECK(m_d->m_data.extents, rect))
        return false;
    const RegionData& d = m_d->m_data;
    bool partIn = false;
    bool partOut = false;
    const i64 rx = rect.GetLeft();
    // First row of rect that the scan has not yet settled. It is 64 bits wide because it becomes a
    // bottom edge plus 1, and boxes ending above it are skipped.
    i64 ry = rect.GetTop();
    for (const IntRect* box = d.Begin(); box != d.End(); ++box) {
        if (box->GetBottom() < ry)
            continue;
        if (box->GetTop() > ry) {
            partOut = true;
            if (partIn || box->GetTop() > rect.GetBottom())
                break;
            ry = box->GetTop();
        }
        if (box->GetRight() < rx)
            continue;
        if (box->GetLeft() > rx) {
            partOut = true;
            if (partIn)
                break;
        }
        if (box->GetLeft() <= rect.GetRight()) {
            partIn = true;
            if (partOut)
                break;
        }
        // The box reaches the right edge of rect, so no other box of this band matters, and the
        // scan goes on below it.
        if (box->GetRight() >= rect.GetRight()) {
            ry = static_cast<i64>(box->GetBottom()) + 1;
            if (ry > rect.GetBottom())
                break;
        } else {
            break;
        }
    }
    return partIn;
}

bool Region::Intersects(const IntRect& rect) const
{
    if (IsEmpty() || rect.IsNull())
        return false;
    const IntRect r = rect.Normalized();
    const RegionData& d = m_d->m_data;
    if (!EXTENTCHECK(d.extents, r))
        return false;
    // Here the extents are the region itself, so the test above already gave the answer.
    if (d.numRects == 1)
        return true;
    for (const IntRect* box = d.Begin(); box != d.End(); ++box) {
        if (EXTENTCHECK(*box, r))
            return true;
    }
    return false;
}

bool Region::Intersects(const Region& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return false;
    const RegionData& a = m_d->m_data;
    const RegionData& b = other.m_d->m_data;
    if (!EXTENTCHECK(a.extents, b.extents))
        return false;
    // For two single rectangles the overlap of the extents is exact; otherwise the extents may
    // overlap where neither region has pixels, and the pairs decide.
    if (a.numRects == 1 && b.numRects == 1)
        return true;
    for (const IntRect* p = a.Begin(); p != a.End(); ++p) {
        for (const IntRect* q = b.Begin(); q != b.End(); ++q) {
            if (EXTENTCHECK(*p, *q))
                return true;
        }
    }
    return false;
}

Region Region::United(const Region& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    if (m_d == other.m_d)
        return *this;
    const RegionData* a = &m_d->m_data;
    const RegionData* b = &other.m_d->m_data;
    if (a->contains(*b))
        return *this;
    if (b->contains(*a))
        return other;
    // If b fits wholly after a, copying a and appending avoids the sweep. This and the prepend
    // case below also establish what UnionRegions checks, as a->canPrepend(*b) is the same
    // condition as b->canAppend(*a).
    if (a->canAppend(*b)) {
        Region result(*this);
        // result shares its block with this region, so without this call the append would change
        // this region as well.
        result.Detach();
        result.m_d->m_data.Append(*b);
        return result;
    }
    if (a->canPrepend(*b)) {
        Region result(*this);
        result.Detach();
        result.m_d->m_data.Prepend(*b);
        return result;
    }
    if (EqualRegion(a, b))
        return *this;
    Region result(new RegionPrivate());
    UnionRegions(a, b, result.m_d->m_data);
    return result;
}

Region Region::United(const IntRect& rect) const
{
    if (IsEmpty())
        return Region(rect);
    if (rect.IsEmpty())
        return *this;
    const RegionData* a = &m_d->m_data;
    if (a->contains(rect))
        return *this;
    // rect covers everything the region has, so the result is rect alone.
    if (a->within(rect))
        return Region(rect);
    if (a->numRects == 1 && a->extents == rect)
        return *this;
    if (a->canAppend(rect)) {
        Region result(*this);
        result.Detach();
        result.m_d->m_data.Append(rect);
        return result;
    }
    if (a->canPrepend(rect)) {
        Region result(*this);
        result.Detach();
        result.m_d->m_data.Prepend(rect);
        return result;
    }
    // Wraps the rectangle as region data on the stack, so that the sweep for two regions can be
    // used without allocating a block.
    RegionData single;
    single.SetSingle(rect);
    Region result(new RegionPrivate());
    UnionRegions(a, &single, result.m_d->m_data);
    return result;
}

Region& Region::operator+=(const IntRect& rect)
{
    if (IsEmpty())
        return *this = Region(rect);
    if (rect.IsEmpty())
        return *this;
    const RegionData* a = &m_d->m_data;
    if (a->contains(rect))
        return *this;
    if (a->within(rect))
        return *this = Region(rect);
    if (a->canAppend(rect)) {
        // If this handle is the only owner, nothing is copied and the rectangle is added in place,
        // so adding rectangles in band order stays cheap. The data is then reached through m_d, as
        // a may point to the block just left.
        Detach();
        m_d->m_data.Append(rect);
        return *this;
    }
    if (a->canPrepend(rect)) {
        Detach();
        m_d->m_data.Prepend(rect);
        return *this;
    }
    if (a->numRects == 1 && a->extents == rect)
        return *this;
    RegionData single;
    single.SetSingle(rect);
    Region result(new RegionPrivate());
    UnionRegions(a, &single, result.m_d->m_data);
    return *this = std::move(result);
}

Region Region::Intersected(const Region& other) const
{
    if (IsEmpty() || other.IsEmpty() || !EXTENTCHECK(m_d->m_data.extents, other.m_d->m_data.extents))
        return Region();
    const RegionData* a = &m_d->m_data;
    const RegionData* b = &other.m_d->m_data;
    if (b->contains(*a))
        return *this;
    if (a->contains(*b))
        return other;
    // The extents are known to overlap, so the larger near edges and the smaller far edges form a
    // valid rectangle: columns 0-9 and 5-14 give 5-9.
    if (a->numRects == 1 && b->numRects == 1) {
        const IntRect& p = a->extents;
        const IntRect& q = b->extents;
        return Region(lyr_Coords(std::max(p.GetLeft(), q.GetLeft()), std::max(p.GetTop(), q.GetTop()),
                                 std::min(p.GetRight(), q.GetRight()), std::min(p.GetBottom(), q.GetBottom())));
    }
    // The other operand has several rectangles here, since the pair of single ones was handled
    // above; Intersect requires that.
    if (b->numRects == 1) {
        Region result(*this);
        result.Detach();
        result.m_d->m_data.Intersect(b->extents);
        return result;
    }
    if (a->numRects == 1) {
        Region result(other);
        result.Detach();
        result.m_d->m_data.Intersect(a->extents);
        return result;
    }
    Region result(new RegionPrivate());
    // With both nonoverlap callbacks null, rows that only one region has disappear. The result may
    // be empty even though the extents overlap.
    RegionOp(result.m_d->m_data, a, b, IntersectBands, nullptr, nullptr);
    result.m_d->m_data.RecomputeExtents();
    return result;
}

Region Region::Intersected(const IntRect& rect) const
{
    if (IsEmpty() || rect.IsEmpty() || !EXTENTCHECK(m_d->m_data.extents, rect))
        return Region();
    const RegionData* a = &m_d->m_data;
    // Nothing would be clipped, so the block is shared instead of copied.
    if (a->within(rect))
        return *this;
    if (a->contains(rect))
        return Region(rect);
    if (a->numRects == 1) {
        const IntRect r = rect.Normalized();
        const IntRect& p = a->extents;
        return Region(lyr_Coords(std::max(p.GetLeft(), r.GetLeft()), std::max(p.GetTop(), r.GetTop()),
                                 std::min(p.GetRight(), r.GetRight()), std::min(p.GetBottom(), r.GetBottom())));
    }
    Region result(*this);
    result.Detach();
    result.m_d->m_data.Intersect(rect);
    return result;
}

Region Region::Subtracted(const Region& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return *this;
    const RegionData* a = &m_d->m_data;
    const RegionData* b = &other.m_d->m_data;
    // The early returns here are also the preconditions of SubtractRegions: overlapping extents,
    // no cover by the inner rectangle of b, and no equality.
    if (b->contains(*a))
        return Region();
    if (!EXTENTCHECK(a->extents, b->extents))
        return *this;
    if (m_d == other.m_d || EqualRegion(a, b))
        return Region();
    Region result(new RegionPrivate());
    SubtractRegions(a, b, result.m_d->m_data);
    return result;
}

// Joins what each region has alone. Columns 0-9 and 5-14 in the same rows leave 0-4 and 10-14, and
// the second part is appended to the first.
Region Region::Xored(const Region& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    const RegionData* sra = &m_d->m_data;
    const RegionData* srb = &other.m_d->m_data;
    // Regions with separate extents share no pixel, so the union is already the answer.
    if (!EXTENTCHECK(sra->extents, srb->extents))
        return United(other);
    if (m_d == other.m_d || EqualRegion(sra, srb))
        return Region();

    const Region tra = srb->contains(*sra) ? Region() : Subtracted(other);
    const Region trb = sra->contains(*srb) ? Region() : other.Subtracted(*this);
    if (tra.IsEmpty())
        return trb;
    if (trb.IsEmpty())
        return tra;
    // The two differences are not empty and share no pixel, so neither can cover the other.
    LYR_REGION_CHECK(!tra.m_d->m_data.contains(trb.m_d->m_data), "isEmptyHelper(&trb) || !tra.contains(trb)");
    LYR_REGION_CHECK(!trb.m_d->m_data.contains(tra.m_d->m_data), "isEmptyHelper(&tra) || !trb.contains(tra)");
    if (tra.m_d->m_data.canAppend(trb.m_d->m_data)) {
        Region result(tra);
        result.Detach();
        result.m_d->m_data.Append(trb.m_d->m_data);
        return result;
    }
    if (trb.m_d->m_data.canAppend(tra.m_d->m_data)) {
        Region result(trb);
        result.Detach();
        result.m_d->m_data.Append(tra.m_d->m_data);
        return result;
    }
    return tra.United(trb);
}

void Region::Offset(int dx, int dy)
{
    if ((dx == 0 && dy == 0) || IsEmpty())
        return;
    // If the moved extents fit in the int range, every rectangle does, so this one test settles
    // it. With a right edge of 2147483640 and dx = 10 the sum 2147483650 does not fit, and the
    // slow path cuts it.
    const IntRect& ext = m_d->m_data.extents;
    if (ext.GetLeft() + static_cast<i64>(dx) < kMinCoord || ext.GetRight() + static_cast<i64>(dx) > kMaxCoord ||
        ext.GetTop() + static_cast<i64>(dy) < kMinCoord || ext.GetBottom() + static_cast<i64>(dy) > kMaxCoord) {
        // Pixels moved past the int range do not exist: keep the part that is left. Cutting can
        // make neighbouring bands equal, which SetRects coalesces.
        std::vector<IntRect> kept;
        // The moved rectangles are gathered in a separate vector because SetRects empties this
        // region before it reads its input. If none is left, the region ends up empty.
        for (const IntRect* r = m_d->m_data.Begin(); r != m_d->m_data.End(); ++r) {
            const i64 l = std::max(r->GetLeft() + static_cast<i64>(dx), kMinCoord);
            const i64 t = std::max(r->GetTop() + static_cast<i64>(dy), kMinCoord);
            const i64 rt = std::min(r->GetRight() + static_cast<i64>(dx), kMaxCoord);
            const i64 b = std::min(r->GetBottom() + static_cast<i64>(dy), kMaxCoord);
            if (l <= rt && t <= b)
                kept.push_back(lyr_Coords(l, t, rt, b));
        }
        SetRects(kept.data(), static_cast<int>(kept.size()));
        return;
    }
    Detach();
    RegionData& d = m_d->m_data;
    if (d.numRects == 1)
        d.rects.clear(); // stale copy, not worth moving
    for (IntRect& r : d.rects)
        r.Offset(dx, dy);
    d.extents.Offset(dx, dy);
    // The inner rectangle has to move along, or contains() and PntInRegion would go on answering
    // for the old place.
    if (d.innerArea >= 0)
        d.innerRect.Offset(dx, dy);
}

Region Region::Offseted(int dx, int dy) const
{
    // The copy shares the block until Offset detaches it, so this region keeps its place and a
    // zero offset copies nothing.
    Region result(*this);
    result.Offset(dx, dy);
    return result;
}

// Writes left, top, right and bottom of each rectangle in band order, such as Region{(0, 0, 9, 4)
// (0, 5, 19, 9)}; an empty region gives Region{}. The stream pointer must not be null.
void PrintTo(const Region& region, std::ostream* os)
{
    *os << "Region{";
    const char* separator = "";
    for (const IntRect& r : region.GetRects()) {
        *os << separator << '(' << r.GetLeft() << ", " << r.GetTop() << ", " << r.GetRight() << ", "
            << r.GetBottom() << ')';
        separator = " ";
    }
    *os << '}';
}

} // namespace LYR
