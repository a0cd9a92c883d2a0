// Two-dimensional values: point, vector, rectangle and frame.
#pragma once

#include <cmath>

#include "zyn/constants.h"

// Plain 2D value types for planar geometry, held by value with no shared state. Subtracting two
// points gives a vector, and adding a vector to a point gives a moved point. A frame combines an
// origin with two unit vectors to map local coordinates into its enclosing frame. A rectangle
// starts empty and grows as points or other rectangles are merged into it. Points and vectors
// compare within a tolerance, while rectangles compare exactly.
class MbVector;

class MbCartPoint
{
public:
    double x = 0.0;
    double y = 0.0;

    constexpr MbCartPoint() = default;
    constexpr MbCartPoint(double xx, double yy) : x(xx), y(yy) {}

    void Init(double xx, double yy)
    {
        x = xx;
        y = yy;
    }
    double DistanceToPoint(const MbCartPoint& p) const { return std::hypot(p.x - x, p.y - y); }
    // Each coordinate is tested separately, so the tolerance zone is a square, not a circle.
    // Equality is not transitive: a chain of near neighbours can drift apart, which rules it out
    // as a key for hashing or sorting.
    bool operator==(const MbCartPoint& p) const
    {
        return std::fabs(x - p.x) <= Math::region && std::fabs(y - p.y) <= Math::region;
    }
    bool operator!=(const MbCartPoint& p) const { return !(*this == p); }
};

class MbVector
{
public:
    double x = 0.0;
    double y = 0.0;

    constexpr MbVector() = default;
    constexpr MbVector(double xx, double yy) : x(xx), y(yy) {}
    // From p1 to p2.
    constexpr MbVector(const MbCartPoint& p1, const MbCartPoint& p2) : x(p2.x - p1.x), y(p2.y - p1.y) {}

    double Length() const { return std::hypot(x, y); }
    // Leaves a zero-length vector unchanged.
    void Normalize()
    {
        // The length is taken once, before x changes; recomputing it between the two divisions
        // would scale y wrongly.
        const double len = Length();
        if (len > Math::lengthEpsilon) {
            x /= len;
            y /= len;
        }
    }
    MbVector operator+(const MbVector& v) const { return {x + v.x, y + v.y}; }
    MbVector operator-(const MbVector& v) const { return {x - v.x, y - v.y}; }
    MbVector operator*(double s) const { return {x * s, y * s}; }
    MbVector operator-() const { return {-x, -y}; }
    // Dot product, not a componentwise one; (1, 2) * (3, 4) gives 11.
    double operator*(const MbVector& v) const { return x * v.x + y * v.y; }
    bool operator==(const MbVector& v) const
    {
        return std::fabs(x - v.x) <= Math::region && std::fabs(y - v.y) <= Math::region;
    }
    bool operator!=(const MbVector& v) const { return !(*this == v); }
};

inline MbCartPoint operator+(const MbCartPoint& p, const MbVector& v)
{
    return {p.x + v.x, p.y + v.y};
}
inline MbVector operator-(const MbCartPoint& a, const MbCartPoint& b)
{
    return {a.x - b.x, a.y - b.y};
}

// Axis-aligned rectangle. The default one is empty (minimum above maximum).
class MbRect
{
public:
    // The inverted corners let the first merged point replace all four bounds without a special
    // case.
    double left = 1e300;
    double bottom = 1e300;
    double right = -1e300;
    double top = -1e300;

    constexpr MbRect() = default;
    constexpr MbRect(double l, double b, double r, double t) : left(l), bottom(b), right(r), top(t) {}

    bool IsEmpty() const { return left > right || bottom > top; }
    void SetEmpty() { *this = MbRect(); }
    void Move(double dx, double dy)
    {
        if (IsEmpty())
            return; // moving would make the sentinel corners meaningless
        left += dx;
        right += dx;
        bottom += dy;
        top += dy;
    }
    // Scales about the origin; a negative factor swaps the corners so the rectangle stays valid.
    void Scale(double s)
    {
        if (IsEmpty())
            return;
        left *= s;
        right *= s;
        bottom *= s;
        top *= s;
        // Scaling the span 1..3 by -2 gives left -2 and right -6, which would read as empty; the
        // swap restores -6..-2.
        if (left > right) {
            const double t = left;
            left = right;
            right = t;
        }
        if (bottom > top) {
            const double t = bottom;
            bottom = top;
            top = t;
        }
    }
    MbRect& operator|=(const MbCartPoint& p)
    {
        if (p.x < left)
            left = p.x;
        // Not an "else" of the test above: the first point put into an empty rectangle must set
        // both left and right.
        if (p.x > right)
            right = p.x;
        if (p.y < bottom)
            bottom = p.y;
        if (p.y > top)
            top = p.y;
        return *this;
    }
    MbRect& operator|=(const MbRect& r)
    {
        // Merging an empty rectangle's sentinel corners would stretch this one to 1e300 on every
        // side.
        if (r.IsEmpty())
            return *this;
        *this |= MbCartPoint(r.left, r.bottom);
        *this |= MbCartPoint(r.right, r.top);
        return *this;
    }
    // Zero also comes back for a single point or a vertical segment, so use IsEmpty to tell those
    // from an empty rectangle.
    double GetWidth() const { return IsEmpty() ? 0.0 : right - left; }
    double GetHeight() const { return IsEmpty() ? 0.0 : top - bottom; }
    bool operator==(const MbRect& r) const
    {
        return left == r.left && bottom == r.bottom && right == r.right && top == r.top;
    }
    bool operator!=(const MbRect& r) const { return !(*this == r); }
};

// A planar frame: origin and two unit axes. The default is the world frame.
class MbPlacement
{
public:
    constexpr MbPlacement() = default;
    // The X axis is normalised and Y made perpendicular to it (turned +90 degrees);
    // a zero axis keeps the world X.
    MbPlacement(const MbCartPoint& origin, const MbVector& axisX) : m_origin(origin)
    {
        MbVector x = axisX;
        // The same threshold as in Normalize, so past this test x is sure to become a unit vector.
        if (x.Length() > Math::lengthEpsilon) {
            x.Normalize();
            m_axisX = x;
            m_axisY = MbVector(-x.y, x.x);
        }
    }

    const MbCartPoint& GetOrigin() const { return m_origin; }
    const MbVector& GetAxisX() const { return m_axisX; }
    const MbVector& GetAxisY() const { return m_axisY; }
    // Local (x, y) to the enclosing frame.
    MbCartPoint PointOn(double x, double y) const
    {
        // With origin (1, 2), X axis (0, 1) and Y axis (-1, 0), local (3, 4) maps to (-3, 5).
        return MbCartPoint(m_origin.x + m_axisX.x * x + m_axisY.x * y, m_origin.y + m_axisX.y * x + m_axisY.y * y);
    }

private:
    MbCartPoint m_origin;
    MbVector m_axisX{1.0, 0.0};
    MbVector m_axisY{0.0, 1.0};
};
