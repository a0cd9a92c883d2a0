// Three-dimensional values: points, vectors and homogeneous points.
// A point transforms as (p, 1)·M; a vector as a direction (no translation).
#pragma once

#include <cmath>

#include "zyn/constants.h"
#include "zyn/values2d.h"

// The value classes refer to one another, so bodies that need a complete MbVector3D or
// MbFloatPoint3D are defined further down, after those classes.
class MbMatrix3D;
class MbVector3D;
class MbFloatPoint3D;

// Default construction gives the origin. Equality is a tolerance test and therefore not
// transitive: a may equal b and b equal c while a differs from c, so these points do not suit
// hashing or exact lookup.
class ZYN_API MbCartPoint3D
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr MbCartPoint3D() = default;
    constexpr MbCartPoint3D(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    explicit MbCartPoint3D(const MbFloatPoint3D& p);

    void Init(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }
    // Places a planar point in the plane z = 0.
    void Init(const MbCartPoint& p)
    {
        x = p.x;
        y = p.y;
        z = 0.0;
    }
    void Init(const MbFloatPoint3D& p);

    double DistanceToPoint(const MbCartPoint3D& p) const { return std::sqrt(DistanceToPoint2(p)); }
    // Skips the square root, so compare the result with a squared tolerance. From (1, 2, 3) to (1,
    // 5, 7) it is 0 + 9 + 16 = 25, where DistanceToPoint gives 5.
    double DistanceToPoint2(const MbCartPoint3D& p) const
    {
        const double dx = p.x - x, dy = p.y - y, dz = p.z - z;
        return dx * dx + dy * dy + dz * dz;
    }
    // As a point: (p, 1)·M, divided by the projective term when it is not 1.
    MbCartPoint3D& Transform(const MbMatrix3D& m);
    // Tests each axis separately, so the accepted region is a cube and not a sphere. With tol 0.1,
    // points apart by 0.09 on all three axes are the same although their distance is about 0.156.
    // A NaN coordinate makes the result false.
    bool IsSame(const MbCartPoint3D& p, double tol) const
    {
        return std::fabs(x - p.x) <= tol && std::fabs(y - p.y) <= tol && std::fabs(z - p.z) <= tol;
    }
    bool operator==(const MbCartPoint3D& p) const { return IsSame(p, Math::region); }
    bool operator!=(const MbCartPoint3D& p) const { return !IsSame(p, Math::region); }

    MbCartPoint3D& operator+=(const MbVector3D& v);
    MbCartPoint3D& operator-=(const MbVector3D& v);

    static const MbCartPoint3D origin;
};

// The operand types choose the product: `*` with a number scales, `*` with a vector is the scalar
// product, and `|` is the vector product.
class ZYN_API MbVector3D
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr MbVector3D() = default;
    constexpr MbVector3D(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    // The position vector of a point.
    constexpr explicit MbVector3D(const MbCartPoint3D& p) : x(p.x), y(p.y), z(p.z) {}
    // From p1 to p2.
    constexpr MbVector3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
        : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z)
    {
    }

    void Init(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }
    // this = p1 - p2
    void SetVecM(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
    {
        // The sense is opposite to the constructor taking two points: here the vector runs from p2
        // to p1.
        x = p1.x - p2.x;
        y = p1.y - p2.y;
        z = p1.z - p2.z;
    }

    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    double Length2() const { return x * x + y * y + z * z; }
    // The bound is inclusive, so with the default tolerance a length of exactly
    // Math::lengthEpsilon counts as zero here and is refused by Normalize too.
    bool IsZero(double tol = Math::lengthEpsilon) const { return Length() <= tol; }
    // Makes the vector unit length; a zero vector stays zero and false is returned.
    bool Normalize()
    {
        const double len = Length();
        // Written as a negated comparison so that a NaN length fails as well; the second test
        // refuses a length that overflowed to infinity. On failure the components stay as they
        // were, even when tiny but not zero. On success (3, 0, 4) has length 5 and becomes (0.6,
        // 0, 0.8).
        if (!(len > Math::lengthEpsilon) || !std::isfinite(len))
            return false;
        x /= len;
        y /= len;
        z /= len;
        return true;
    }
    // The success flag is dropped: a vector that cannot be normalized comes back unchanged. Call
    // Normalize where the caller must tell the cases apart.
    MbVector3D GetNormalized() const
    {
        MbVector3D v(*this);
        v.Normalize();
        return v;
    }
    // Angle between the two directions, 0 to pi; 0 when either is zero.
    double Angle(const MbVector3D& v) const;
    // Parallel or antiparallel within the angular tolerance; a zero vector is never colinear.
    bool Colinear(const MbVector3D& v, double tol = Math::angleRegion) const;
    // As a direction: v·M without the translation row.
    MbVector3D& Transform(const MbMatrix3D& m);

    MbVector3D operator+(const MbVector3D& v) const { return {x + v.x, y + v.y, z + v.z}; }
    MbVector3D operator-(const MbVector3D& v) const { return {x - v.x, y - v.y, z - v.z}; }
    // Treats the point as its position vector, so the result is a vector again.
    MbVector3D operator-(const MbCartPoint3D& p) const { return {x - p.x, y - p.y, z - p.z}; }
    MbVector3D operator*(double s) const { return {x * s, y * s, z * s}; }
    MbVector3D operator/(double s) const { return {x / s, y / s, z / s}; }
    MbVector3D operator-() const { return {-x, -y, -z}; }
    // For example (1, 2, 3) * (4, 5, 6) = 4 + 10 + 18 = 32.
    double operator*(const MbVector3D& v) const { return x * v.x + y * v.y + z * v.z; }
    // Vector product.
    MbVector3D operator|(const MbVector3D& v) const
    {
        // Order matters: (1, 0, 0) | (0, 1, 0) is (0, 0, 1), and swapping the operands negates it.
        // In C++ `|` binds more weakly than +, * and ==, so put the product in parentheses inside
        // larger expressions.
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    MbVector3D& operator+=(const MbVector3D& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    MbVector3D& operator-=(const MbVector3D& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    MbVector3D& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool IsSame(const MbVector3D& v, double tol) const
    {
        return std::fabs(x - v.x) <= tol && std::fabs(y - v.y) <= tol && std::fabs(z - v.z) <= tol;
    }
    bool operator==(const MbVector3D& v) const { return IsSame(v, Math::region); }
    bool operator!=(const MbVector3D& v) const { return !IsSame(v, Math::region); }

    static const MbVector3D zero;
};

inline MbVector3D operator*(double s, const MbVector3D& v)
{
    return v * s;
}
// Moving a point by a vector gives a point, while subtracting two points gives a vector.
inline MbCartPoint3D operator+(const MbCartPoint3D& p, const MbVector3D& v)
{
    return {p.x + v.x, p.y + v.y, p.z + v.z};
}
inline MbCartPoint3D operator-(const MbCartPoint3D& p, const MbVector3D& v)
{
    return {p.x - v.x, p.y - v.y, p.z - v.z};
}
// Runs from b to a, the reverse of MbVector3D(a, b).
inline MbVector3D operator-(const MbCartPoint3D& a, const MbCartPoint3D& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MbCartPoint3D& MbCartPoint3D::operator+=(const MbVector3D& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}
inline MbCartPoint3D& MbCartPoint3D::operator-=(const MbVector3D& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

// Single-precision point, as meshes store them.
class ZYN_API MbFloatPoint3D
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr MbFloatPoint3D() = default;
    constexpr MbFloatPoint3D(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    // Explicit because narrowing loses digits: a float keeps about seven significant ones, so
    // going to single precision and back need not restore the same point.
    explicit MbFloatPoint3D(const MbCartPoint3D& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z))
    {
    }

    void Init(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }
    void Init(const MbCartPoint3D& p) { *this = MbFloatPoint3D(p); }
    MbFloatPoint3D& Transform(const MbMatrix3D& m);
    // Exact comparison, unlike the tolerant one of the double-precision types; points that differ
    // in the last bit are different.
    bool operator==(const MbFloatPoint3D& p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const MbFloatPoint3D& p) const { return !(*this == p); }
};

// Widening is exact, since a double can hold any float value.
inline MbCartPoint3D::MbCartPoint3D(const MbFloatPoint3D& p) : x(p.x), y(p.y), z(p.z) {}
inline void MbCartPoint3D::Init(const MbFloatPoint3D& p)
{
    x = p.x;
    y = p.y;
    z = p.z;
}

// Single-precision direction.
class MbFloatVector3D
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr MbFloatVector3D() = default;
    constexpr MbFloatVector3D(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    explicit MbFloatVector3D(const MbVector3D& v)
        : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z))
    {
    }
};

// Homogeneous point (x, y, z, w). Transforms as a row 4-vector: h·M.
class ZYN_API MbHomogeneous3D
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Defaults to 0, so a default-constructed value is all zeros and not the origin as a point;
    // the constructor from MbCartPoint3D sets w to 1.
    double w = 0.0;

    constexpr MbHomogeneous3D() = default;
    constexpr MbHomogeneous3D(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr explicit MbHomogeneous3D(const MbCartPoint3D& p) : x(p.x), y(p.y), z(p.z), w(1.0) {}

    void Init(double xx, double yy, double zz, double ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    MbHomogeneous3D& Transform(const MbMatrix3D& m);
    // Compares the raw components without dividing by w: (1, 0, 0, 1) and (2, 0, 0, 2) stand for
    // the same position but are not the same here.
    bool IsSame(const MbHomogeneous3D& h, double tol) const
    {
        return std::fabs(x - h.x) <= tol && std::fabs(y - h.y) <= tol && std::fabs(z - h.z) <= tol &&
               std::fabs(w - h.w) <= tol;
    }
    bool operator==(const MbHomogeneous3D& h) const { return IsSame(h, Math::region); }
    bool operator!=(const MbHomogeneous3D& h) const { return !IsSame(h, Math::region); }

    static const MbHomogeneous3D zero;
};

// Defined outside the classes because a class is still incomplete within its own body and cannot
// hold a constexpr member of its own type there. As inline variables they may appear in many
// translation units.
inline constexpr MbCartPoint3D MbCartPoint3D::origin{0.0, 0.0, 0.0};
inline constexpr MbVector3D MbVector3D::zero{0.0, 0.0, 0.0};
inline constexpr MbHomogeneous3D MbHomogeneous3D::zero{0.0, 0.0, 0.0, 0.0};
