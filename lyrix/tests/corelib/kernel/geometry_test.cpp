/*
 * Pins down the arithmetic of the point, size, margin and rectangle types in their int and double
 * forms. An IntRect keeps four edges, its width is right minus left, and points on the edges
 * belong to it. A DblRect keeps a position and a size, which may be negative. The two differ on
 * purpose-built cases such as touching edges and adding margins, so a result for one must not be
 * carried over to the other. Coords() builds an IntRect from its four edges, while the IntRect
 * constructor takes a position and a size.
 */
#include "corelib/kernel/lyr_geometry.h"

#include "rect_test_util.h"

#include <gtest/gtest.h>

#include <limits>

using namespace LYR;
using LYR::test::Coords;

namespace {

void ExpectEdges(const IntRect& r, int l, int t, int rt, int b)
{
    EXPECT_EQ(r.GetLeft(), l);
    EXPECT_EQ(r.GetTop(), t);
    EXPECT_EQ(r.GetRight(), rt);
    EXPECT_EQ(r.GetBottom(), b);
}

} // namespace

// Ties go up, as floor(x + 0.5) gives: 2.5 becomes 3, but -2.5 becomes -2 and -0.5 becomes 0.
TEST(Rounding, HalvesGoTowardPositiveInfinity)
{
    const struct {
        double in;
        int out;
    } cases[] = {
        {0.0, 0},
        {0.49, 0},
        {0.5, 1},
        {2.5, 3},
        {-0.5, 0},
        {-2.5, -2},
        {-2.6, -3},
        {-2.4, -2},
        {-3.0, -3},
        {7.0, 7},
        {-1e-9, 0},
        // Out of range and NaN saturate instead of making an undefined cast.
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        // Near the ends of the range only results that really leave it saturate.
        {-2147483647.0, -2147483647},
        {-2147483647.3, -2147483647},
        {-2147483647.5, -2147483647},
        {-2147483647.6, -2147483648},
        {-2147483648.0, -2147483648},
        {-2147483648.5, -2147483648},
        {-2147483648.6, -2147483648},
        {-2147483646.5, -2147483646},
        {2147483646.4, 2147483646},
        {2147483646.5, 2147483647},
        {2147483647.0, 2147483647},
        {2147483647.5, 2147483647},
    };
    // At the lower end -2147483648.5 rounds to -2147483648, which still fits, while -2147483648.6
    // would give -2147483649 and saturates. At the upper end 2147483647.5 would round to
    // 2147483648 and saturates too.
    for (const auto& c : cases)
        EXPECT_EQ(lyr_Round(c.in), c.out) << c.in;
    EXPECT_EQ(DblPoint(2.5, -2.5).ToPoint(), IntPoint(3, -2));
}

TEST(IntRectTest, ConstructionAndPredicates)
{
    const IntRect def;
    ExpectEdges(def, 0, 0, -1, -1);
    EXPECT_EQ(def.GetWidth(), -1);
    EXPECT_TRUE(def.IsEmpty());
    EXPECT_FALSE(def.IsValid());
    EXPECT_FALSE(def.IsNull());
    // ZERO equals the default rectangle, whose right and bottom are -1. It is not the rectangle
    // with four zero edges.
    EXPECT_EQ(IntRect::ZERO, def);

    const IntRect r(IntPoint(0, 0), Size(10, 10));
    ExpectEdges(r, 0, 0, 10, 10);
    EXPECT_EQ(r.GetWidth(), 10);
    EXPECT_FALSE(r.IsEmpty());

    // Size 0 by 0 makes a null rectangle that is still valid and not empty, because right equals
    // left. The default one, with right below left, is empty and not null.
    const IntRect n(IntPoint(5, 5), Size(0, 0));
    EXPECT_TRUE(n.IsNull());
    EXPECT_TRUE(n.IsValid());
    EXPECT_FALSE(n.IsEmpty());

    EXPECT_EQ(IntRect(1, 2, 3, 4), Coords(1, 2, 4, 6));
    // Halving drops the fraction: (-3 + 4) / 2 gives 0 and (-3 + 5) / 2 gives 1.
    EXPECT_EQ(Coords(-3, -3, 4, 5).GetCenter(), IntPoint(0, 1));
}

TEST(IntRectTest, EdgeSettersAndMoves)
{
    IntRect r = Coords(0, 0, 10, 10);
    r.SetLeft(2);
    r.SetBottomRight(IntPoint(20, 30));
    ExpectEdges(r, 2, 0, 20, 30);
    // Moving keeps the size of 18 by 30, so the far corner lands on 100 + 18 and 200 + 30.
    r.MoveToXY(100, 200);
    ExpectEdges(r, 100, 200, 118, 230);
    ExpectEdges(r.Offseted(-100, -200), 0, 0, 18, 30);
    // Each amount is added to its own edge, so growing on all sides takes negative values for left
    // and top.
    ExpectEdges(Coords(0, 0, 10, 10).Inflated(-1, -2, 3, 4), -1, -2, 13, 14);
    r.SetSize(Size(5, 6));
    ExpectEdges(r, 100, 200, 105, 206);
}

TEST(IntRectTest, NormalizedSwapsOnlyBelowLeftMinusOne)
{
    // Right is exactly left - 1, the shape of an empty rectangle, and normalising leaves it alone.
    // Only from left - 2 on, as 5 and 3 below, are the edges swapped.
    const IntRect oneLess = Coords(5, 5, 4, 4);
    EXPECT_TRUE(oneLess.IsEmpty());
    EXPECT_EQ(oneLess.Normalized(), oneLess);
    ExpectEdges(Coords(5, 5, 3, 3).Normalized(), 3, 3, 5, 5);
}

TEST(IntRectTest, IntersectionIsInclusiveAndRejectsNull)
{
    // A shared edge is enough to meet: 0..10 and 10..20 have column 10 in common, a result of
    // width 0. A null operand meets nothing even when it lies inside. A swapped operand is
    // normalised first, so (20, 20, 2, 2) acts as (2, 2, 20, 20) and is cut to (2, 2, 10, 10).
    const struct {
        IntRect a, b;
        bool meets;
        IntRect result;
    } cases[] = {
        {Coords(0, 0, 10, 10), Coords(10, 0, 20, 10), true, Coords(10, 0, 10, 10)},
        {Coords(0, 0, 10, 10), Coords(11, 0, 20, 10), false, IntRect()},
        {Coords(0, 0, 10, 10), Coords(5, 5, 5, 5), false, IntRect()},             // null operand
        {Coords(0, 0, 10, 10), Coords(20, 20, 2, 2), true, Coords(2, 2, 10, 10)}, // swapped operand
        {Coords(0, 0, 10, 10), Coords(3, -5, 4, 50), true, Coords(3, 0, 4, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b), c.meets);
        EXPECT_EQ(c.a & c.b, c.result);
        IntRect x = c.a;
        x &= c.b;
        EXPECT_EQ(x, c.result);
    }
}

TEST(IntRectTest, UnionSkipsNullOperandEvenWhenOtherIsEmpty)
{
    const IntRect nul = Coords(3, 3, 3, 3);
    // Next to a null operand this comes back with its swapped edges untouched. Between two
    // rectangles that are not null, swapped edges are normalised: (8, 9, 5, 5) counts as (5, 5, 8,
    // 9) in the last union.
    const IntRect empty = Coords(5, 5, 1, 1);
    EXPECT_EQ(nul | empty, empty);
    EXPECT_EQ(empty | nul, empty);
    EXPECT_EQ(Coords(0, 0, 2, 2) | Coords(8, 9, 5, 5), Coords(0, 0, 8, 9));
}

TEST(IntRectTest, PointAndRectContainment)
{
    const IntRect r = Coords(0, 0, 10, 10);
    const struct {
        int x, y;
        bool loose, strict;
    } points[] = {
        {0, 0, true, false},
        {5, 5, true, true},
        {10, 10, true, false},
        {11, 5, false, false},
    };
    for (const auto& p : points) {
        EXPECT_EQ(r.PntInRect(p.x, p.y), p.loose);
        EXPECT_EQ(r.PntInRect(IntPoint(p.x, p.y), true), p.strict);
    }
    EXPECT_TRUE(r.RectInRect(Coords(0, 0, 10, 10)));
    // Strict containment needs room on the sides, so a rectangle is not strictly inside itself.
    EXPECT_FALSE(r.RectInRect(Coords(0, 0, 10, 10), true));
    EXPECT_TRUE(r.RectInRect(Coords(1, 1, 9, 9), true));
    EXPECT_FALSE(r.RectInRect(Coords(4, 4, 4, 4))); // null
}

TEST(Margins, RectanglesMoveInOppositeDirections)
{
    IntRect ir = Coords(0, 0, 10, 10);
    // For the int type, adding margins moves every edge by the amount in the inward sense: 0 + 1,
    // 0 + 2, 10 - 3, 10 - 4. That is the same as FieldsRemoved().
    ir += Fields(1, 2, 3, 4);
    ExpectEdges(ir, 1, 2, 7, 6);
    EXPECT_EQ(Coords(0, 0, 10, 10).FieldsRemoved(Fields(1, 2, 3, 4)), ir);

    DblRect dr(0, 0, 10, 10);
    // For the double type, adding margins grows the rectangle: x is 0 - 1 and the width 10 + 1 + 3
    // = 14. Here FieldsRemoved() is the inverse and leads back to the start.
    dr += DoubleFields(1, 2, 3, 4);
    EXPECT_DOUBLE_EQ(dr.GetX(), -1);
    EXPECT_DOUBLE_EQ(dr.GetY(), -2);
    EXPECT_DOUBLE_EQ(dr.GetWidth(), 14);
    EXPECT_DOUBLE_EQ(dr.GetHeight(), 16);
    const DblRect back = dr.FieldsRemoved(DoubleFields(1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(back.GetWidth(), 10);
    EXPECT_DOUBLE_EQ(back.GetX(), 0);
}

TEST(Margins, Arithmetic)
{
    Fields byInt(7, -7, 8, -8);
    byInt /= 2;
    EXPECT_EQ(byInt.GetLeft(), 3);
    EXPECT_EQ(byInt.GetTop(), -3);
    EXPECT_EQ(byInt.GetRight(), 4);
    EXPECT_EQ(byInt.GetBottom(), -4);

    Fields byDouble(7, -7, 8, -8);
    // The type of the divisor decides the result: the int division above cuts 3.5 to 3 and -3.5 to
    // -3, this one rounds them to 4 and -3.
    byDouble /= 2.0;
    EXPECT_EQ(byDouble.GetLeft(), 4);
    EXPECT_EQ(byDouble.GetTop(), -3);
    EXPECT_EQ(byDouble.GetRight(), 4);
    EXPECT_EQ(byDouble.GetBottom(), -4);

    Fields byZero(7, -7, 8, -8);
    byZero /= 0; // no trap; left as it was
    EXPECT_EQ(byZero.GetLeft(), 7);

    // The limit for a null margin lies between 1e-13 and 1e-11. DoubleSize is far coarser and
    // takes 1e-6 for null.
    EXPECT_FALSE(DoubleFields(1e-11, 0, 0, 0).IsNull());
    EXPECT_TRUE(DoubleFields(1e-13, 0, 0, -1e-13).IsNull());
    const Fields f = DoubleFields(0.5, -0.5, 1.49, -2.5).ToFields();
    EXPECT_EQ(f.GetLeft(), 1);
    EXPECT_EQ(f.GetTop(), 0);
    EXPECT_EQ(f.GetRight(), 1);
    EXPECT_EQ(f.GetBottom(), -2);
}

TEST(Sizes, Predicates)
{
    // A single zero side makes a size empty, but null needs both. Size(0, 0) is empty, unlike an
    // IntRect of that size. The default is -1 by -1, hence not valid.
    const struct {
        Size s;
        bool empty, valid, null;
    } cases[] = {
        {Size(), true, false, false},
        {Size(0, 0), true, true, true},
        {Size(1, 1), false, true, false},
        {Size(0, 5), true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s.IsEmpty(), c.empty);
        EXPECT_EQ(c.s.IsValid(), c.valid);
        EXPECT_EQ(c.s.IsNull(), c.null);
    }
    // Both sides round up from the half: 1.5 to 2 and 2.5 to 3.
    EXPECT_EQ(Size(3, 5) * 0.5, Size(2, 3));
    Size s(3, 5);
    const Size copy = (s *= 0.5);
    EXPECT_EQ(copy, Size(2, 3));
    EXPECT_TRUE(DoubleSize(1e-6, -1e-6).IsNull());
    EXPECT_TRUE(DoubleSize().IsEmpty());
    EXPECT_FALSE(DoubleSize().IsValid());
}

TEST(DblRectTest, StrictIntersection)
{
    const DblRect a(0, 0, 10, 10);
    const DblRect touching(10, 0, 10, 10);
    // Touching at x = 10 does not count here, though it does for IntRect, and the empty result is
    // all zeros.
    EXPECT_FALSE(a.Intersects(touching));
    const DblRect none = a & touching;
    EXPECT_EQ(none.GetX(), 0);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetHeight(), 0);

    const DblRect cut = a & DblRect(15, 12, -10, -8); // unnormalised: [5,15] x [4,12]
    EXPECT_DOUBLE_EQ(cut.GetX(), 5);
    EXPECT_DOUBLE_EQ(cut.GetY(), 4);
    EXPECT_DOUBLE_EQ(cut.GetWidth(), 5);
    EXPECT_DOUBLE_EQ(cut.GetHeight(), 6);

    EXPECT_FALSE(a.Intersects(DblRect(5, 5, 0, 3))); // zero-length axis
    EXPECT_TRUE(a.PntInRect(10, 10));
    // A rectangle without width holds no point, not even one on its line.
    EXPECT_FALSE(DblRect(0, 0, 0, 5).PntInRect(0, 1));
    // Spans 0..10 on both axes once normalised, so it equals a and is inside it.
    EXPECT_TRUE(a.RectInRect(DblRect(10, 10, -10, -10)));

    const DblRect u = DblRect() | a;
    EXPECT_DOUBLE_EQ(u.GetWidth(), 10);
    const DblRect n = DblRect(2, 3, -4, -6).Normalized();
    EXPECT_DOUBLE_EQ(n.GetX(), -2);
    EXPECT_DOUBLE_EQ(n.GetHeight(), 6);
}

TEST(DblRectTest, EdgeSettersKeepOppositeEdge)
{
    // The rectangle spans 1..11. Moving the left edge to 3 leaves the right at 11, so the width
    // shrinks to 8; likewise bottom 4 gives height 4 - 1 = 3.
    DblRect r(1, 1, 10, 10);
    r.SetLeft(3);
    EXPECT_DOUBLE_EQ(r.GetRight(), 11);
    EXPECT_DOUBLE_EQ(r.GetWidth(), 8);
    r.SetBottom(4);
    EXPECT_DOUBLE_EQ(r.GetHeight(), 3);
    r.Inflate(-1, -1, 1, 1);
    EXPECT_DOUBLE_EQ(r.GetX(), 2);
    EXPECT_DOUBLE_EQ(r.GetRight(), 12);
}

TEST(DblRectTest, ConversionToIntRect)
{
    const DblRect d(0.5, -0.5, 2.5, 1.5);
    // Position and size are rounded separately: 0.5 becomes 1 and width 2.5 becomes 3, so right is
    // 4 although the exact edge is 3. ToSmallestRect() takes the edges 0.5 and 3 outward, to 0 and
    // 3.
    ExpectEdges(d.ToRect(), 1, 0, 4, 2);
    ExpectEdges(d.ToSmallestRect(), 0, -1, 3, 1);
    const DblRect fromInt(Coords(1, 2, 5, 9));
    EXPECT_DOUBLE_EQ(fromInt.GetWidth(), 4);
    EXPECT_DOUBLE_EQ(fromInt.GetHeight(), 7);
}

// Failed comparisons print the values as the types keep them.
TEST(Printers, ShowTheStoredFields)
{
    EXPECT_EQ(testing::PrintToString(IntPoint(1, -2)), "IntPoint(1, -2)");
    EXPECT_EQ(testing::PrintToString(Size()), "Size(-1, -1)");
    EXPECT_EQ(testing::PrintToString(Fields(1, 2, 3, 4)), "Fields(1, 2, 3, 4)");
    // Built from size 3 by 4 but printed with edges 4 and 6, whereas the DblRect below prints its
    // size, negative height included.
    EXPECT_EQ(testing::PrintToString(IntRect(1, 2, 3, 4)), "IntRect(1, 2, 4, 6)");
    EXPECT_EQ(testing::PrintToString(DblRect(0.5, 1, 2, -3)), "DblRect(0.5, 1, 2, -3)");
}
