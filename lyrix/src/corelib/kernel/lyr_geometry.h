/*
 * Provides the coordinate arithmetic for whole and fractional units. The double types convert
 * implicitly from the integer ones, while the way back is a named call such as ToPoint, ToFields
 * or ToRect that goes through the saturating lyr_Round. IntRect stores four edges and DblRect
 * stores an origin with an extent, so empty, valid, null and touching mean different things in the
 * two. Either may hold reversed edges: the setters do not reorder them, and the overlap, union and
 * containment tests work on ordered copies. Sums and differences of ints are plain int arithmetic,
 * so callers keep coordinates in a range where these fit.
 */
#pragma once

// Two-dimensional value types: points, sizes, rectangles and margins.
// Everything here but the test printers is inline, and nothing throws.

#include "corelib/lyr_export.h"

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>

namespace LYR {

// Double to int with halves toward +infinity (2.5 -> 3, -2.5 -> -2).
// Values outside the int range saturate and NaN gives 0, so the cast is
// always defined.
inline int lyr_Round(double d)
{
    // Both limits are exact as doubles, because a 32-bit int fits in the 53-bit mantissa, so the
    // comparisons below have no rounding error of their own.
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    // NaN is the one value that differs from itself. It has to leave here, because converting it
    // to int is undefined.
    if (!(d == d))
        return 0;
    if (d >= 0.0) {
        const double v = d + 0.5;
        // The sum is not negative, so truncation acts as floor: 2.5 becomes 3.0 and gives 3. The
        // limit is tested before the cast, since casting a value outside the range is undefined.
        return v >= hi ? std::numeric_limits<int>::max() : static_cast<int>(v);
    }
    // int(d - 1) is defined while d - 1 truncates into the range, that is down to d > INT_MIN;
    // from INT_MIN down the result is INT_MIN or below it, so saturating there is exact.
    if (d <= lo)
        return std::numeric_limits<int>::min();
    // Truncation rounds negative numbers up, so the value is first split into a base below d and a
    // positive rest. For -2.5 the base is int(-3.5) = -3 and the rest is 0.5 + 0.5 = 1, giving -2.
    // For -2.6 the base is again -3, but the rest 0.9 truncates to 0, giving -3.
    const int base = static_cast<int>(d - 1.0);
    return base + static_cast<int>(d - base + 0.5);
}

namespace detail {
// Saturating conversion of an already integral double (floor/ceil results).
inline int lyr_ClampToInt(double d)
{
    // NaN compares false with both limits, so without this test it would reach the cast at the
    // end.
    if (!(d == d))
        return 0;
    if (d <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (d >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}

// Integer edge order: swapped only when b < a - 1.
inline void lyr_OrderEdges(int a, int b, int& lo, int& hi)
{
    // The difference is taken in 64 bits because two int edges can lie further apart than an int
    // can hold. A gap of exactly -1 keeps its order, so the default rectangle's 0 and -1 stay as
    // they are, while 0 and -2 become -2 and 0.
    if (static_cast<std::int64_t>(b) - a + 1 < 0) {
        lo = b;
        hi = a;
    } else {
        lo = a;
        hi = b;
    }
}

// Double interval [x, x + w], ends swapped when w < 0.
inline void lyr_Interval(double x, double w, double& lo, double& hi)
{
    // For example x = 10 and w = -4 give the interval 6 to 10. A zero w gives two equal ends.
    if (w < 0) {
        lo = x + w;
        hi = x;
    } else {
        lo = x;
        hi = x + w;
    }
}
} // namespace detail

// A position in whole units, (0, 0) by default. That default counts as null, so IsNull cannot tell
// an unset point from the origin.
class IntPoint
{
public:
    constexpr IntPoint() = default;
    constexpr IntPoint(int x, int y) : m_x(x), m_y(y) {}

    constexpr int GetX() const { return m_x; }
    constexpr int GetY() const { return m_y; }
    void SetX(int x) { m_x = x; }
    void SetY(int y) { m_y = y; }
    // Hands out the field itself, so a caller can fill in or adjust the coordinate in place. The
    // reference is good only while the point exists.
    int& InitX() { return m_x; }
    int& InitY() { return m_y; }

    [[nodiscard]] IntPoint operator+(const IntPoint& p) const { return IntPoint(m_x + p.m_x, m_y + p.m_y); }
    [[nodiscard]] IntPoint operator-(const IntPoint& p) const { return IntPoint(m_x - p.m_x, m_y - p.m_y); }
    IntPoint& operator+=(const IntPoint& p)
    {
        m_x += p.m_x;
        m_y += p.m_y;
        return *this;
    }
    IntPoint& operator-=(const IntPoint& p)
    {
        m_x -= p.m_x;
        m_y -= p.m_y;
        return *this;
    }
    bool operator==(const IntPoint& p) const { return m_x == p.m_x && m_y == p.m_y; }
    bool operator!=(const IntPoint& p) const { return !(*this == p); }
    bool IsNull() const { return m_x == 0 && m_y == 0; }

private:
    int m_x = 0;
    int m_y = 0;
};

// A position in fractional units. It has no operator== of its own; the only comparison offered is
// IsNull, which works with a tolerance.
class DblPoint
{
public:
    constexpr DblPoint() = default;
    constexpr DblPoint(double x, double y) : m_x(x), m_y(y) {}
    // Implicit on purpose of use: an IntPoint can be passed wherever a DblPoint is expected, and a
    // 32-bit int converts to double without loss.
    constexpr DblPoint(const IntPoint& p) : m_x(p.GetX()), m_y(p.GetY()) {}

    constexpr double GetX() const { return m_x; }
    constexpr double GetY() const { return m_y; }
    void SetX(double x) { m_x = x; }
    void SetY(double y) { m_y = y; }
    double& InitX() { return m_x; }
    double& InitY() { return m_y; }

    DblPoint& operator+=(const DblPoint& p)
    {
        m_x += p.m_x;
        m_y += p.m_y;
        return *this;
    }
    DblPoint& operator-=(const DblPoint& p)
    {
        m_x -= p.m_x;
        m_y -= p.m_y;
        return *this;
    }
    DblPoint& operator*=(double f)
    {
        m_x *= f;
        m_y *= f;
        return *this;
    }
    DblPoint& operator/=(double f)
    {
        // There is no test for zero. Under IEEE arithmetic the result is then an infinity or NaN,
        // which ToPoint later turns into an int limit or 0.
        m_x /= f;
        m_y /= f;
        return *this;
    }
    // Each axis may be off by 1e-5, which absorbs the small residue left by double arithmetic. A
    // NaN coordinate makes the comparison false, so such a point is not null.
    bool IsNull() const { return std::fabs(m_x) <= 1e-5 && std::fabs(m_y) <= 1e-5; }
    // Each axis is rounded with halves upward, so (1.5, -1.5) becomes (2, -1).
    [[nodiscard]] IntPoint ToPoint() const { return IntPoint(lyr_Round(m_x), lyr_Round(m_y)); }

private:
    double m_x = 0.0;
    double m_y = 0.0;
};

// A width and height in whole units. The default of -1 by -1 is empty and not valid but also not
// null, which sets an unset size apart from a real 0 by 0, which is empty, valid and null.
class Size
{
public:
    constexpr Size() = default;
    constexpr Size(int width, int height) : m_width(width), m_height(height) {}

    constexpr int GetWidth() const { return m_width; }
    constexpr int GetHeight() const { return m_height; }
    void SetWidth(int w) { m_width = w; }
    void SetHeight(int h) { m_height = h; }
    int& InitWidth() { return m_width; }
    int& InitHeight() { return m_height; }

    [[nodiscard]] Size operator+(const Size& s) const { return Size(m_width + s.m_width, m_height + s.m_height); }
    [[nodiscard]] Size operator-(const Size& s) const { return Size(m_width - s.m_width, m_height - s.m_height); }
    Size& operator+=(const Size& s)
    {
        m_width += s.m_width;
        m_height += s.m_height;
        return *this;
    }
    Size& operator-=(const Size& s)
    {
        m_width -= s.m_width;
        m_height -= s.m_height;
        return *this;
    }
    bool operator==(const Size& s) const { return m_width == s.m_width && m_height == s.m_height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    // Scales in place; returns the new value by copy.
    Size operator*=(double f)
    {
        // Each axis is rounded on its own, so the aspect ratio can shift: 5 by 3 times 0.5 gives
        // 2.5 and 1.5, hence 3 by 2. An unset -1 by -1 times 0.5 becomes 0 by 0, which is valid,
        // so test IsValid before scaling.
        m_width = lyr_Round(m_width * f);
        m_height = lyr_Round(m_height * f);
        return *this;
    }

    // One axis is enough to make a size empty, while IsNull needs both to be zero: 0 by 5 is empty
    // and valid but not null.
    bool IsEmpty() const { return m_width < 1 || m_height < 1; }
    bool IsValid() const { return m_width >= 0 && m_height >= 0; }
    bool IsNull() const { return m_width == 0 && m_height == 0; }

private:
    int m_width = -1;
    int m_height = -1;
};

// Rounds in the same way as the member operator*=, but leaves its operand unchanged.
[[nodiscard]] inline Size operator*(const Size& s, double f)
{
    return Size(lyr_Round(s.GetWidth() * f), lyr_Round(s.GetHeight() * f));
}

// A width and height in fractional units, with the same unset marker of -1 by -1 as Size. Scaling
// multiplies without rounding, so repeated steps do not lose the fraction as they do in Size.
class DoubleSize
{
public:
    constexpr DoubleSize() = default;
    constexpr DoubleSize(double width, double height) : m_width(width), m_height(height) {}
    // Negative values pass through unchanged, so an unset Size becomes an unset DoubleSize.
    constexpr DoubleSize(const Size& s) : m_width(s.GetWidth()), m_height(s.GetHeight()) {}

    constexpr double GetWidth() const { return m_width; }
    constexpr double GetHeight() const { return m_height; }
    void SetWidth(double w) { m_width = w; }
    void SetHeight(double h) { m_height = h; }
    double& InitWidth() { return m_width; }
    double& InitHeight() { return m_height; }

    DoubleSize& operator+=(const DoubleSize& s)
    {
        m_width += s.m_width;
        m_height += s.m_height;
        return *this;
    }
    DoubleSize& operator-=(const DoubleSize& s)
    {
        m_width -= s.m_width;
        m_height -= s.m_height;
        return *this;
    }
    DoubleSize& operator*=(double f)
    {
        m_width *= f;
        m_height *= f;
        return *this;
    }
    DoubleSize& operator/=(double f)
    {
        m_width /= f;
        m_height /= f;
        return *this;
    }

    // The limit is zero and not one, so 0.5 by 0.5 counts as having an area.
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    bool IsValid() const { return m_width >= 0 && m_height >= 0; }
    // The tolerance covers both signs, so a width and height of -0.000001 are null although
    // IsValid rejects them.
    bool IsNull() const { return std::fabs(m_width) <= 1e-5 && std::fabs(m_height) <= 1e-5; }

private:
    double m_width = -1.0;
    double m_height = -1.0;
};

// Four margins in whole units, zero by default. Negative margins are accepted. The scaling
// operators are overloaded on int and double, and the argument type decides whether the result is
// exact, truncated or rounded.
class Fields
{
public:
    constexpr Fields() = default;
    constexpr Fields(int left, int top, int right, int bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
    }

    constexpr int GetLeft() const { return m_left; }
    constexpr int GetTop() const { return m_top; }
    constexpr int GetRight() const { return m_right; }
    constexpr int GetBottom() const { return m_bottom; }
    void SetLeft(int v) { m_left = v; }
    void SetTop(int v) { m_top = v; }
    void SetRight(int v) { m_right = v; }
    void SetBottom(int v) { m_bottom = v; }

    Fields& operator+=(const Fields& f)
    {
        m_left += f.m_left;
        m_top += f.m_top;
        m_right += f.m_right;
        m_bottom += f.m_bottom;
        return *this;
    }
    Fields& operator-=(const Fields& f)
    {
        m_left -= f.m_left;
        m_top -= f.m_top;
        m_right -= f.m_right;
        m_bottom -= f.m_bottom;
        return *this;
    }
    Fields& operator+=(int v)
    {
        m_left += v;
        m_top += v;
        m_right += v;
        m_bottom += v;
        return *this;
    }
    Fields& operator-=(int v)
    {
        m_left -= v;
        m_top -= v;
        m_right -= v;
        m_bottom -= v;
        return *this;
    }
    Fields& operator*=(int v)
    {
        m_left *= v;
        m_top *= v;
        m_right *= v;
        m_bottom *= v;
        return *this;
    }
    Fields& operator*=(double f)
    {
        // The double overload rounds halves upward on each side, so opposite margins of 3 and -3
        // times 0.5 become 2 and -1.
        m_left = lyr_Round(m_left * f);
        m_top = lyr_Round(m_top * f);
        m_right = lyr_Round(m_right * f);
        m_bottom = lyr_Round(m_bottom * f);
        return *this;
    }
    // Truncates toward zero. A zero divisor leaves the margins as they are
    // instead of trapping.
    Fields& operator/=(int v)
    {
        if (v == 0)
            return *this;
        // An int divisor truncates, so 7 / 2 gives 3, while the double overload below turns 7 /
        // 2.0 = 3.5 into 4.
        m_left = Div(m_left, v);
        m_top = Div(m_top, v);
        m_right = Div(m_right, v);
        m_bottom = Div(m_bottom, v);
        return *this;
    }
    Fields& operator/=(double f)
    {
        // A divisor of 0.0 does not keep the margins, unlike the int overload: a nonzero margin
        // becomes an infinity and saturates at an int limit, and a zero margin becomes NaN and
        // rounds to 0.
        m_left = lyr_Round(m_left / f);
        m_top = lyr_Round(m_top / f);
        m_right = lyr_Round(m_right / f);
        m_bottom = lyr_Round(m_bottom / f);
        return *this;
    }

    // Exact comparison, since whole units carry no rounding residue.
    bool IsNull() const { return m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0; }

private:
    static int Div(int a, int b)
    {
        // INT_MIN / -1 does not fit; saturate.
        if (b == -1 && a == std::numeric_limits<int>::min())
            return std::numeric_limits<int>::max();
        // The divisor must not be zero here; operator/= returns before calling Div in that case.
        return a / b;
    }

    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

[[nodiscard]] inline Fields operator+(const Fields& a, const Fields& b)
{
    Fields r(a);
    r += b;
    return r;
}
[[nodiscard]] inline Fields operator-(const Fields& a, const Fields& b)
{
    Fields r(a);
    r -= b;
    return r;
}

// Four margins in fractional units. Fields converts to it implicitly, so integer margins can be
// given directly to the DblRect operators.
class DoubleFields
{
public:
    constexpr DoubleFields() = default;
    constexpr DoubleFields(double left, double top, double right, double bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
    }
    constexpr DoubleFields(const Fields& f)
        : m_left(f.GetLeft()), m_top(f.GetTop()), m_right(f.GetRight()), m_bottom(f.GetBottom())
    {
    }

    constexpr double GetLeft() const { return m_left; }
    constexpr double GetTop() const { return m_top; }
    constexpr double GetRight() const { return m_right; }
    constexpr double GetBottom() const { return m_bottom; }
    void SetLeft(double v) { m_left = v; }
    void SetTop(double v) { m_top = v; }
    void SetRight(double v) { m_right = v; }
    void SetBottom(double v) { m_bottom = v; }

    DoubleFields& operator+=(const DoubleFields& f)
    {
        m_left += f.m_left;
        m_top += f.m_top;
        m_right += f.m_right;
        m_bottom += f.m_bottom;
        return *this;
    }
    DoubleFields& operator-=(const DoubleFields& f)
    {
        m_left -= f.m_left;
        m_top -= f.m_top;
        m_right -= f.m_right;
        m_bottom -= f.m_bottom;
        return *this;
    }
    DoubleFields& operator+=(double v)
    {
        m_left += v;
        m_top += v;
        m_right += v;
        m_bottom += v;
        return *this;
    }
    DoubleFields& operator-=(double v)
    {
        m_left -= v;
        m_top -= v;
        m_right -= v;
        m_bottom -= v;
        return *this;
    }
    DoubleFields& operator*=(double v)
    {
        m_left *= v;
        m_top *= v;
        m_right *= v;
        m_bottom *= v;
        return *this;
    }
    DoubleFields& operator/=(double v)
    {
        // No zero test as in Fields: dividing a double by zero does not trap but yields an
        // infinity or NaN.
        m_left /= v;
        m_top /= v;
        m_right /= v;
        m_bottom /= v;
        return *this;
    }

    bool IsNull() const
    {
        // Much tighter than the 1e-5 used for DblPoint and DoubleSize, so a margin of 1e-6 still
        // counts as present.
        return std::fabs(m_left) <= 1e-12 && std::fabs(m_top) <= 1e-12 && std::fabs(m_right) <= 1e-12 &&
               std::fabs(m_bottom) <= 1e-12;
    }
    [[nodiscard]] Fields ToFields() const
    {
        // Each side is rounded on its own with halves upward: 0.5 becomes 1 and -0.5 becomes 0.
        return Fields(lyr_Round(m_left), lyr_Round(m_top), lyr_Round(m_right), lyr_Round(m_bottom));
    }

private:
    double m_left = 0.0;
    double m_top = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
};

// Integer rectangle kept as its four edges; width = right - left.
class IntRect
{
public:
    static const IntRect ZERO; // equal to the default rectangle

    constexpr IntRect() = default;
    // The far edges are origin plus extent with nothing subtracted, so (2, 3, 10, 5) is stored as
    // the edges 2, 3, 12, 8.
    constexpr IntRect(int x, int y, int width, int height)
        : m_left(x), m_top(y), m_right(x + width), m_bottom(y + height)
    {
    }
    // The corners are stored as given. The points (0, 0) and (9, 9) make a width of 9, and corners
    // in reverse order make a negative one.
    constexpr IntRect(const IntPoint& topLeft, const IntPoint& bottomRight)
        : m_left(topLeft.GetX()), m_top(topLeft.GetY()), m_right(bottomRight.GetX()), m_bottom(bottomRight.GetY())
    {
    }
    constexpr IntRect(const IntPoint& topLeft, const Size& size)
        : m_left(topLeft.GetX()), m_top(topLeft.GetY()), m_right(topLeft.GetX() + size.GetWidth()),
          m_bottom(topLeft.GetY() + size.GetHeight())
    {
    }

    void Init(int x, int y, int width, int height) { InitCoords(x, y, x + width, y + height); }
    void InitCoords(int left, int top, int right, int bottom)
    {
        m_left = left;
        m_top = top;
        m_right = right;
        m_bottom = bottom;
    }

    constexpr int GetLeft() const { return m_left; }
    constexpr int GetX() const { return m_left; }
    constexpr int GetTop() const { return m_top; }
    constexpr int GetY() const { return m_top; }
    constexpr int GetRight() const { return m_right; }
    constexpr int GetBottom() const { return m_bottom; }
    // Negative when the edges are reversed, and -1 for the default rectangle.
    constexpr int GetWidth() const { return m_right - m_left; }
    constexpr int GetHeight() const { return m_bottom - m_top; }
    Size GetSize() const { return Size(GetWidth(), GetHeight()); }
    IntPoint GetTopLeft() const { return IntPoint(m_left, m_top); }
    IntPoint GetTopRight() const { return IntPoint(m_right, m_top); }
    IntPoint GetBottomLeft() const { return IntPoint(m_left, m_bottom); }
    IntPoint GetBottomRight() const { return IntPoint(m_right, m_bottom); }
    IntPoint GetCenter() const
    {
        // The sum is formed in 64 bits so that two large edges do not overflow. The division
        // truncates toward zero, so the edges 0 and 3 give 1 while -3 and 0 give -1.
        return IntPoint(static_cast<int>((static_cast<std::int64_t>(m_left) + m_right) / 2),
                        static_cast<int>((static_cast<std::int64_t>(m_top) + m_bottom) / 2));
    }

    // Moves one edge and so changes the width: the edges 2 and 12 with a new left of 5 leave a
    // width of 7.
    void SetLeft(int v) { m_left = v; }
    // The same as SetLeft, so it resizes. Use MoveToXY to shift the rectangle without changing its
    // size.
    void SetX(int v) { m_left = v; }
    void SetTop(int v) { m_top = v; }
    void SetY(int v) { m_top = v; }
    void SetRight(int v) { m_right = v; }
    void SetBottom(int v) { m_bottom = v; }
    void SetTopLeft(const IntPoint& p)
    {
        m_left = p.GetX();
        m_top = p.GetY();
    }
    void SetTopRight(const IntPoint& p)
    {
        m_right = p.GetX();
        m_top = p.GetY();
    }
    void SetBottomLeft(const IntPoint& p)
    {
        m_left = p.GetX();
        m_bottom = p.GetY();
    }
    void SetBottomRight(const IntPoint& p)
    {
        m_right = p.GetX();
        m_bottom = p.GetY();
    }
    // The left edge stays and the right edge moves, so set the left edge first when both change.
    void SetWidth(int w) { m_right = m_left + w; }
    void SetHeight(int h) { m_bottom = m_top + h; }
    void SetSize(const Size& s)
    {
        SetWidth(s.GetWidth());
        SetHeight(s.GetHeight());
    }

    void MoveToXY(int x, int y)
    {
        // The far edges go first because they need the old left and top. Moving 2..12 to 5 adds 3
        // to the right edge, giving 5..15; had m_left been assigned earlier, the shift would be 0
        // and the width would change.
        m_right += x - m_left;
        m_bottom += y - m_top;
        m_left = x;
        m_top = y;
    }
    void MoveToXY(const IntPoint& p) { MoveToXY(p.GetX(), p.GetY()); }
    void Offset(int dx, int dy)
    {
        m_left += dx;
        m_right += dx;
        m_top += dy;
        m_bottom += dy;
    }
    void Offset(const IntPoint& p) { Offset(p.GetX(), p.GetY()); }
    [[nodiscard]] IntRect Offseted(int dx, int dy) const
    {
        IntRect r(*this);
        r.Offset(dx, dy);
        return r;
    }
    [[nodiscard]] IntRect Offseted(const IntPoint& p) const { return Offseted(p.GetX(), p.GetY()); }
    void Inflate(int dl, int dt, int dr, int db)
    {
        // The arguments are signed shifts added to the edges, not amounts of growth. Growing by
        // one on each side takes (-1, -1, 1, 1).
        m_left += dl;
        m_top += dt;
        m_right += dr;
        m_bottom += db;
    }
    [[nodiscard]] IntRect Inflated(int dl, int dt, int dr, int db) const
    {
        IntRect r(*this);
        r.Inflate(dl, dt, dr, db);
        return r;
    }

    // The exact opposite of IsValid. Equal edges are not empty here, so a rectangle of zero width
    // is still valid.
    bool IsEmpty() const { return m_left > m_right || m_top > m_bottom; }
    bool IsValid() const { return m_left <= m_right && m_top <= m_bottom; }
    // Depends on the extent alone, at whatever position. The default rectangle has extents of -1
    // and is therefore empty but not null.
    bool IsNull() const { return m_right == m_left && m_bottom == m_top; }

    [[nodiscard]] IntRect Normalized() const
    {
        IntRect r;
        // The axes are ordered independently. An axis with a gap of -1 is left alone, so the
        // result can still be empty, as it is for the default rectangle.
        detail::lyr_OrderEdges(m_left, m_right, r.m_left, r.m_right);
        detail::lyr_OrderEdges(m_top, m_bottom, r.m_top, r.m_bottom);
        return r;
    }

    // Edges inclusive; null rectangles never intersect.
    bool Intersects(const IntRect& o) const
    {
        // A null rectangle has the edges of a single point and could pass the inclusive test
        // below, so it is ruled out first. A rectangle with zero extent on only one axis still
        // takes part.
        if (IsNull() || o.IsNull())
            return false;
        const IntRect a = Normalized();
        const IntRect b = o.Normalized();
        return a.m_left <= b.m_right && b.m_left <= a.m_right && a.m_top <= b.m_bottom && b.m_top <= a.m_bottom;
    }
    [[nodiscard]] IntRect operator&(const IntRect& o) const
    {
        // Rectangles that do not meet give the default rectangle, which is empty but not null, so
        // check the result with IsEmpty and not IsNull.
        if (!Intersects(o))
            return IntRect();
        const IntRect a = Normalized();
        const IntRect b = o.Normalized();
        IntRect r;
        // The overlap runs from the larger near edge to the smaller far edge: 0..10 and 6..20 give
        // 6..10. Rectangles that only touch, such as 0..10 and 10..20, give 10..10, which is valid
        // with zero width.
        r.m_left = a.m_left > b.m_left ? a.m_left : b.m_left;
        r.m_top = a.m_top > b.m_top ? a.m_top : b.m_top;
        r.m_right = a.m_right < b.m_right ? a.m_right : b.m_right;
        r.m_bottom = a.m_bottom < b.m_bottom ? a.m_bottom : b.m_bottom;
        return r;
    }
    IntRect& operator&=(const IntRect& o)
    {
        *this = *this & o;
        return *this;
    }
    [[nodiscard]] IntRect Intersected(const IntRect& o) const { return *this & o; }

    [[nodiscard]] IntRect operator|(const IntRect& o) const
    {
        // A null rectangle adds nothing, and the other one comes back as stored, without its edges
        // being ordered. The default rectangle is not null and does count: joined with the edges
        // 10, 10, 15, 15 it gives 0, 0, 15, 15. To collect a union, start from a null rectangle.
        if (IsNull())
            return o;
        if (o.IsNull())
            return *this;
        const IntRect a = Normalized();
        const IntRect b = o.Normalized();
        IntRect r;
        r.m_left = a.m_left < b.m_left ? a.m_left : b.m_left;
        r.m_top = a.m_top < b.m_top ? a.m_top : b.m_top;
        r.m_right = a.m_right > b.m_right ? a.m_right : b.m_right;
        r.m_bottom = a.m_bottom > b.m_bottom ? a.m_bottom : b.m_bottom;
        return r;
    }
    IntRect& operator|=(const IntRect& o)
    {
        *this = *this | o;
        return *this;
    }
    [[nodiscard]] IntRect United(const IntRect& o) const { return *this | o; }

    bool PntInRect(int x, int y, bool proper = false) const
    {
        // There is no null test here, so a null rectangle contains its own corner point. With
        // proper set, points on the border are left out.
        const IntRect a = Normalized();
        if (proper)
            return a.m_left < x && x < a.m_right && a.m_top < y && y < a.m_bottom;
        return a.m_left <= x && x <= a.m_right && a.m_top <= y && y <= a.m_bottom;
    }
    bool PntInRect(const IntPoint& p, bool proper = false) const { return PntInRect(p.GetX(), p.GetY(), proper); }

    bool RectInRect(const IntRect& o, bool proper = false) const
    {
        // Asks whether o lies inside this rectangle, not the reverse. Equal rectangles count as
        // contained unless proper is set, which requires a gap on all four sides.
        if (IsNull() || o.IsNull())
            return false;
        const IntRect a = Normalized();
        const IntRect b = o.Normalized();
        if (proper)
            return a.m_left < b.m_left && b.m_right < a.m_right && a.m_top < b.m_top && b.m_bottom < a.m_bottom;
        return a.m_left <= b.m_left && b.m_right <= a.m_right && a.m_top <= b.m_top && b.m_bottom <= a.m_bottom;
    }

    bool operator==(const IntRect& o) const
    {
        // Compares the edges as stored, so a reversed rectangle differs from its own Normalized
        // copy.
        return m_left == o.m_left && m_top == o.m_top && m_right == o.m_right && m_bottom == o.m_bottom;
    }
    bool operator!=(const IntRect& o) const { return !(*this == o); }

    // Margins move every edge inward.
    IntRect& operator+=(const Fields& f)
    {
        // The edges 0..10 with margins 2 and 3 become 2..7. Nothing stops at the middle: 0..4 with
        // margins 3 and 3 becomes 3..1, which IsEmpty reports.
        m_left += f.GetLeft();
        m_top += f.GetTop();
        m_right -= f.GetRight();
        m_bottom -= f.GetBottom();
        return *this;
    }
    [[nodiscard]] IntRect FieldsRemoved(const Fields& f) const
    {
        IntRect r(*this);
        r += f;
        return r;
    }

private:
    int m_left = 0;
    int m_top = 0;
    // With left and top at 0, the -1 here makes the default rectangle empty rather than null.
    int m_right = -1;
    int m_bottom = -1;
};

// The definition follows the class because a constexpr object needs a complete type, which IntRect
// is not yet inside its own body. Being inline, it can appear in every source file that includes
// this header.
inline constexpr IntRect IntRect::ZERO{};

// Double rectangle kept as origin and extent; the extent may be negative.
class DblRect
{
public:
    // All zero, so the default is null, unlike the default IntRect.
    constexpr DblRect() = default;
    constexpr DblRect(double x, double y, double width, double height)
        : m_x(x), m_y(y), m_width(width), m_height(height)
    {
    }
    // The extent is the difference of the corners, so corners in reverse order give a negative
    // extent and the first point remains the stored origin.
    constexpr DblRect(const DblPoint& topLeft, const DblPoint& bottomRight)
        : m_x(topLeft.GetX()), m_y(topLeft.GetY()), m_width(bottomRight.GetX() - topLeft.GetX()),
          m_height(bottomRight.GetY() - topLeft.GetY())
    {
    }
    constexpr DblRect(const DblPoint& topLeft, const DoubleSize& size)
        : m_x(topLeft.GetX()), m_y(topLeft.GetY()), m_width(size.GetWidth()), m_height(size.GetHeight())
    {
    }
    // The edges are widened to double before the subtraction, so edges far apart do not overflow
    // int. A default IntRect becomes an extent of -1 by -1, not a null rectangle.
    constexpr DblRect(const IntRect& r)
        : m_x(r.GetLeft()), m_y(r.GetTop()), m_width(static_cast<double>(r.GetRight()) - r.GetLeft()),
          m_height(static_cast<double>(r.GetBottom()) - r.GetTop())
    {
    }

    void Init(double x, double y, double width, double height)
    {
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
    }
    void InitCoords(double left, double top, double right, double bottom)
    {
        m_x = left;
        m_y = top;
        // Takes edges where Init takes an extent; the edges 2 and 12 are stored as x = 2 and a
        // width of 10.
        m_width = right - left;
        m_height = bottom - top;
    }

    constexpr double GetX() const { return m_x; }
    constexpr double GetLeft() const { return m_x; }
    constexpr double GetY() const { return m_y; }
    constexpr double GetTop() const { return m_y; }
    constexpr double GetWidth() const { return m_width; }
    constexpr double GetHeight() const { return m_height; }
    // Computed on each call from origin and extent, so after SetRight it can differ from the value
    // set in the last digits. Avoid exact comparison.
    constexpr double GetRight() const { return m_x + m_width; }
    constexpr double GetBottom() const { return m_y + m_height; }
    DoubleSize GetSize() const { return DoubleSize(m_width, m_height); }
    DblPoint GetTopLeft() const { return DblPoint(m_x, m_y); }
    DblPoint GetTopRight() const { return DblPoint(GetRight(), m_y); }
    DblPoint GetBottomLeft() const { return DblPoint(m_x, GetBottom()); }
    DblPoint GetBottomRight() const { return DblPoint(GetRight(), GetBottom()); }
    DblPoint GetCenter() const { return DblPoint(m_x + m_width * 0.5, m_y + m_height * 0.5); }

    // Edge setters keep the opposite edge where it is.
    void SetLeft(double v)
    {
        // The extent is corrected first because it needs the old origin. With x = 2 and a width of
        // 10, a new left of 5 gives a width of 7, and the right edge stays at 12.
        m_width -= v - m_x;
        m_x = v;
    }
    // Resizes like SetLeft; MoveToXY is the call that keeps the size.
    void SetX(double v) { SetLeft(v); }
    void SetTop(double v)
    {
        m_height -= v - m_y;
        m_y = v;
    }
    void SetY(double v) { SetTop(v); }
    void SetRight(double v) { m_width = v - m_x; }
    void SetBottom(double v) { m_height = v - m_y; }
    void SetTopLeft(const DblPoint& p)
    {
        SetLeft(p.GetX());
        SetTop(p.GetY());
    }
    void SetTopRight(const DblPoint& p)
    {
        SetRight(p.GetX());
        SetTop(p.GetY());
    }
    void SetBottomLeft(const DblPoint& p)
    {
        SetLeft(p.GetX());
        SetBottom(p.GetY());
    }
    void SetBottomRight(const DblPoint& p)
    {
        SetRight(p.GetX());
        SetBottom(p.GetY());
    }
    // The origin stays and the right edge follows, as in IntRect.
    void SetWidth(double w) { m_width = w; }
    void SetHeight(double h) { m_height = h; }
    void SetSize(const DoubleSize& s)
    {
        m_width = s.GetWidth();
        m_height = s.GetHeight();
    }

    void MoveToXY(double x, double y)
    {
        // The extent is stored separately, so the far edges follow by themselves and the order of
        // steps does not matter as it does in IntRect.
        m_x = x;
        m_y = y;
    }
    void MoveToXY(const DblPoint& p) { MoveToXY(p.GetX(), p.GetY()); }
    void Offset(double dx, double dy)
    {
        m_x += dx;
        m_y += dy;
    }
    void Offset(const DblPoint& p) { Offset(p.GetX(), p.GetY()); }
    [[nodiscard]] DblRect Offseted(double dx, double dy) const
    {
        DblRect r(*this);
        r.Offset(dx, dy);
        return r;
    }
    [[nodiscard]] DblRect Offseted(const DblPoint& p) const { return Offseted(p.GetX(), p.GetY()); }
    void Inflate(double dl, double dt, double dr, double db)
    {
        m_x += dl;
        m_y += dt;
        // The shifts are signed, as in IntRect. The right edge moves by dr and the origin by dl,
        // so the width changes by their difference: (-1, -1, 1, 1) turns a width of 10 into 12.
        m_width += dr - dl;
        m_height += db - dt;
    }
    [[nodiscard]] DblRect Inflated(double dl, double dt, double dr, double db) const
    {
        DblRect r(*this);
        r.Inflate(dl, dt, dr, db);
        return r;
    }

    // A zero extent is empty and not valid here, whereas IntRect treats equal edges as valid.
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    bool IsValid() const { return m_width > 0 && m_height > 0; }
    // An exact test without the tolerance of DblPoint and DoubleSize, and it needs both axes to be
    // zero. Compare HasZeroAxis, where one is enough.
    bool IsNull() const { return m_width == 0 && m_height == 0; }

    // Margins grow the rectangle (the opposite of IntRect's operator+=).
    DblRect& operator+=(const DoubleFields& f)
    {
        // With x = 10, a width of 20 and margins of 2 and 3, x becomes 8 and the width 25, so the
        // right edge moves from 30 to 33.
        m_x -= f.GetLeft();
        m_y -= f.GetTop();
        m_width += f.GetLeft() + f.GetRight();
        m_height += f.GetTop() + f.GetBottom();
        return *this;
    }
    DblRect& operator-=(const DoubleFields& f)
    {
        // Undoes operator+= with the same margins, apart from rounding. Margins larger than the
        // extent turn it negative: a width of 4 less 3 and 3 gives -2.
        m_x += f.GetLeft();
        m_y += f.GetTop();
        m_width -= f.GetLeft() + f.GetRight();
        m_height -= f.GetTop() + f.GetBottom();
        return *this;
    }
    [[nodiscard]] DblRect FieldsAdded(const DoubleFields& f) const
    {
        DblRect r(*this);
        r += f;
        return r;
    }
    [[nodiscard]] DblRect FieldsRemoved(const DoubleFields& f) const
    {
        DblRect r(*this);
        r -= f;
        return r;
    }

    // The extent is rounded on its own, not the far edge.
    [[nodiscard]] IntRect ToRect() const
    {
        const int l = lyr_Round(m_x);
        const int t = lyr_Round(m_y);
        // With x = 0.4 and a width of 1.2 the result spans 0..1, although the right edge of 1.6
        // would round to 2. In return, moving a rectangle by a fraction does not change its
        // integer size.
        return IntRect(IntPoint(l, t), IntPoint(l + lyr_Round(m_width), t + lyr_Round(m_height)));
    }
    // The integer rectangle that covers this one.
    [[nodiscard]] IntRect ToSmallestRect() const
    {
        // Rounds the near edges down and the far edges up, so 0.4..1.6 becomes 0..2. This relies
        // on an extent that is not negative; call Normalized first when it may be. The clamp keeps
        // the casts defined for huge values.
        return IntRect(IntPoint(detail::lyr_ClampToInt(std::floor(m_x)), detail::lyr_ClampToInt(std::floor(m_y))),
                       IntPoint(detail::lyr_ClampToInt(std::ceil(m_x + m_width)),
                                detail::lyr_ClampToInt(std::ceil(m_y + m_height))));
    }

    [[nodiscard]] DblRect Normalized() const
    {
        DblRect r(*this);
        if (r.m_width < 0) {
            // The origin moves before the sign is flipped, since it needs the negative width: x =
            // 10 with a width of -4 becomes x = 6 with a width of 4, covering the same span.
            r.m_x += r.m_width;
            r.m_width = -r.m_width;
        }
        if (r.m_height < 0) {
            r.m_y += r.m_height;
            r.m_height = -r.m_height;
        }
        return r;
    }

    // Strict overlap; rectangles that only share an edge do not intersect.
    bool Intersects(const DblRect& o) const
    {
        // The strict comparisons alone would accept a zero-width rectangle at 5 inside 0..10,
        // because 0 < 5 and 5 < 10. This test rules it out.
        if (HasZeroAxis() || o.HasZeroAxis())
            return false;
        double l1, r1, t1, b1, l2, r2, t2, b2;
        Intervals(l1, r1, t1, b1);
        o.Intervals(l2, r2, t2, b2);
        return l1 < r2 && l2 < r1 && t1 < b2 && t2 < b1;
    }
    [[nodiscard]] DblRect operator&(const DblRect& o) const
    {
        // Rectangles that do not overlap give the null rectangle, which a later union then
        // ignores.
        if (!Intersects(o))
            return DblRect();
        double l1, r1, t1, b1, l2, r2, t2, b2;
        Intervals(l1, r1, t1, b1);
        o.Intervals(l2, r2, t2, b2);
        const double x = l1 > l2 ? l1 : l2;
        const double y = t1 > t2 ? t1 : t2;
        // The far edge is the smaller of the two, and subtracting the new origin turns it back
        // into an extent: 0..10 and 6..20 give x = 6 and a width of 4.
        return DblRect(x, y, (r1 < r2 ? r1 : r2) - x, (b1 < b2 ? b1 : b2) - y);
    }
    DblRect& operator&=(const DblRect& o)
    {
        *this = *this & o;
        return *this;
    }
    [[nodiscard]] DblRect Intersected(const DblRect& o) const { return *this & o; }

    [[nodiscard]] DblRect operator|(const DblRect& o) const
    {
        // Only a rectangle with both extents zero is skipped, and the other is returned as stored,
        // even with a negative extent. One with a single zero extent still widens the union.
        if (IsNull())
            return o;
        if (o.IsNull())
            return *this;
        double l1, r1, t1, b1, l2, r2, t2, b2;
        Intervals(l1, r1, t1, b1);
        o.Intervals(l2, r2, t2, b2);
        const double x = l1 < l2 ? l1 : l2;
        const double y = t1 < t2 ? t1 : t2;
        // This path works on ordered intervals, so operands with negative extents still give a
        // result whose extents are not negative.
        return DblRect(x, y, (r1 > r2 ? r1 : r2) - x, (b1 > b2 ? b1 : b2) - y);
    }
    DblRect& operator|=(const DblRect& o)
    {
        *this = *this | o;
        return *this;
    }
    [[nodiscard]] DblRect United(const DblRect& o) const { return *this | o; }

    bool PntInRect(double x, double y) const
    {
        // A rectangle without area contains no point, not even its own origin, which differs from
        // IntRect. For the others the border counts as inside.
        if (HasZeroAxis())
            return false;
        double l, r, t, b;
        Intervals(l, r, t, b);
        return l <= x && x <= r && t <= y && y <= b;
    }
    bool PntInRect(const DblPoint& p) const { return PntInRect(p.GetX(), p.GetY()); }

    bool RectInRect(const DblRect& o) const
    {
        if (HasZeroAxis() || o.HasZeroAxis())
            return false;
        double l1, r1, t1, b1, l2, r2, t2, b2;
        Intervals(l1, r1, t1, b1);
        o.Intervals(l2, r2, t2, b2);
        // Tests whether o lies inside this rectangle. Shared edges are allowed, so a rectangle
        // with area contains itself.
        return l1 <= l2 && r2 <= r1 && t1 <= t2 && b2 <= b1;
    }

private:
    bool HasZeroAxis() const { return m_width == 0 || m_height == 0; }
    // Delivers ordered edges without changing the stored fields, which lets the const tests above
    // accept negative extents without a normalized copy.
    void Intervals(double& l, double& r, double& t, double& b) const
    {
        detail::lyr_Interval(m_x, m_width, l, r);
        detail::lyr_Interval(m_y, m_height, t, b);
    }

    double m_x = 0.0;
    double m_y = 0.0;
    // A negative value means the stored origin is the right end of the span; for the height it is
    // the bottom end.
    double m_width = 0.0;
    double m_height = 0.0;
};

// Printers for test failures (GoogleTest finds them by argument-dependent lookup).
LYR_API void PrintTo(const IntPoint& p, std::ostream* os);
// <iosfwd> only declares the stream type, so the bodies are kept in the source file and users of
// this header need not include <ostream>.
LYR_API void PrintTo(const DblPoint& p, std::ostream* os);
LYR_API void PrintTo(const Size& s, std::ostream* os);
LYR_API void PrintTo(const DoubleSize& s, std::ostream* os);
LYR_API void PrintTo(const Fields& f, std::ostream* os);
LYR_API void PrintTo(const DoubleFields& f, std::ostream* os);
// Prints edges, not the constructor arguments: IntRect(2, 3, 10, 5) appears as "IntRect(2, 3, 12,
// 8)".
LYR_API void PrintTo(const IntRect& r, std::ostream* os);
LYR_API void PrintTo(const DblRect& r, std::ostream* os);

} // namespace LYR
