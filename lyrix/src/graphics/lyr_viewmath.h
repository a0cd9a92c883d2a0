#pragma once

// The small view maths under the camera, the viewport and the frustum: planes, vector and matrix
// helpers and the 4x4 projection functions. Kernel values, row-vector convention: a point p maps
// to (p, 1)·M, the translation is in row 3, A·B applies A first; the 16 doubles are row by row.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <iosfwd>

namespace LYR {

// The plane a·x + b·y + c·z + d = 0.
class LYR_API SamplePlane
{
public:
    SamplePlane() = default;
    SamplePlane(double a, double b, double c, double d) : m_v{a, b, c, d} {}
    SamplePlane(const SamplePlane& other) = default;
    // Through three points; the unit normal faces the side from which they run counter-clockwise.
    SamplePlane(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
    // The normal is taken as given (not normalised).
    SamplePlane(const MbVector3D& normal, const MbCartPoint3D& point) { Init(normal, point); }
    SamplePlane(const MbVector3D& normal, double d) : m_v{normal.x, normal.y, normal.z, d} {}

    // Keeps its own values when the two planes are equal by operator==.
    SamplePlane& operator=(const SamplePlane& other);

    void Init(double a, double b, double c, double d);
    void Init(const MbVector3D& normal, const MbCartPoint3D& point);

    [[nodiscard]] MbVector3D Normal() const { return MbVector3D(m_v[0], m_v[1], m_v[2]); }
    void SetNormal(const MbVector3D& normal);
    [[nodiscard]] double Offset() const { return m_v[3]; }
    // a, b, c, d in that order.
    [[nodiscard]] const double* data() const { return m_v; }

    // Divides all four by the normal's length; a normal of no length gives (0, 0, 1, 0).
    void Normalize();
    [[nodiscard]] double DistanceToPoint(const MbCartPoint3D& p) const
    {
        return m_v[0] * p.x + m_v[1] * p.y + m_v[2] * p.z + m_v[3];
    }
    // The point lies on the plane within Math::lengthEpsilon.
    [[nodiscard]] bool PointRelative(const MbCartPoint3D& p) const;

    // Equal once both are brought to a unit normal, within Math::lengthEpsilon per value.
    [[nodiscard]] bool operator==(const SamplePlane& other) const;
    [[nodiscard]] bool operator!=(const SamplePlane& other) const { return !(*this == other); }

    // "x + <a>y + <b>z + <c>d + <d>", each number as "%f".
    [[nodiscard]] WString ToString() const;

private:
    double m_v[4] = {0.0, 0.0, 0.0, 0.0};
};

LYR_API void PrintTo(const SamplePlane& plane, std::ostream* os);

// A plane with its unit normal, the normal's absolute values (for quick box tests) and d.
class LYR_API Plane
{
public:
    Plane() = default;
    explicit Plane(const MbHomogeneous3D& v) { Define(v); }
    Plane(const MbVector3D& p0, const MbVector3D& p1, const MbVector3D& p2) { Define(p0, p1, p2); }
    Plane(const MbVector3D& normal, const MbVector3D& point) { Define(normal, point); }

    // The normal (v.x, v.y, v.z) as given, d := v.w.
    void Define(const MbHomogeneous3D& v);
    void Define(const MbVector3D& p0, const MbVector3D& p1, const MbVector3D& p2);
    void Define(const MbVector3D& normal, const MbVector3D& point);

    [[nodiscard]] const MbVector3D& GetNormal() const { return m_normal; }
    [[nodiscard]] const MbVector3D& GetAbsNormal() const { return m_absNormal; }
    [[nodiscard]] double GetD() const { return m_d; }

    [[nodiscard]] double Distance(const MbVector3D& p) const { return m_normal * p + m_d; }
    // The foot of p on the plane (for a unit normal).
    [[nodiscard]] MbVector3D Project(const MbVector3D& p) const;
    // The mirrored direction; d plays no part.
    [[nodiscard]] MbVector3D Reflect(const MbVector3D& direction) const;
    [[nodiscard]] MbHomogeneous3D ToVector4() const;
    void Transform(const MbMatrix3D& m);
    [[nodiscard]] Plane Transformed(const MbMatrix3D& m) const;

    // Through the origin with normal (0, 1, 0).
    static const Plane UP;

private:
    constexpr Plane(const MbVector3D& normal, const MbVector3D& absNormal, double d)
        : m_normal(normal), m_absNormal(absNormal), m_d(d)
    {
    }

    MbVector3D m_normal;
    MbVector3D m_absNormal;
    double m_d = 0.0;
};

LYR_API void PrintTo(const Plane& plane, std::ostream* os);

// v scaled to the given length; unchanged when |v| is not above Math::lengthEpsilon.
[[nodiscard]] LYR_API MbVector3D SetVectorLength(const MbVector3D& v, double length);
LYR_API void SetVectorLength(MbVector3D& v, double length);

// The vector taken as the point (x, y, z, 1) times the matrix, divided by the resulting w when
// |w| > 1e-5.
[[nodiscard]] LYR_API MbVector3D TransformingGivenVector(const MbMatrix3D& matrix, const MbVector3D& vector);

[[nodiscard]] inline bool IsEqualWithTolerance(double a, double b, double tolerance)
{
    return (a > b ? a - b : b - a) <= tolerance;
}

// Both reduced by a single-precision full turn in single precision, then within 0.01. The
// remainder keeps the sign: just below 0 and just below 2π do not compare equal.
[[nodiscard]] LYR_API bool IsEqualAngles(double a, double b);

// The rotation part: the first three rows' 3x3 elements divided by the row lengths (a row of no
// length is left undivided), no translation, no projective part.
[[nodiscard]] LYR_API MbMatrix3D RemoveScaleAndTranslation(const MbMatrix3D& m);

// Cofactor inverse; false, result untouched, only when the determinant is exactly 0.
// result may be m.
LYR_API bool InvertMatrix4x4(const double m[16], double result[16]);
// result := a·b; result may be a or b.
LYR_API void MultiplyMatrix4x4(const double a[16], const double b[16], double result[16]);

// gluUnProject on the matrices' 16 doubles: false when the product is singular or w is 0.
LYR_API bool UnProjectWindowPoint(double x, double y, double z, const MbMatrix3D& modelView,
                                  const MbMatrix3D& projection, const int viewport[4], double* outX, double* outY,
                                  double* outZ);
// gluProject: false, the outputs untouched, when w is 0.
LYR_API bool WorldToWindow(double x, double y, double z, const MbMatrix3D& modelView, const MbMatrix3D& projection,
                           const int viewport[4], double* winX, double* winY, double* winZ);
// The inverse of WorldToWindow through the kernel's inverse: false, the outputs untouched, when
// the product is singular or w is 0.
LYR_API bool WindowToWorld(double winX, double winY, double winZ, const MbMatrix3D& modelView,
                           const MbMatrix3D& projection, const int viewport[4], double* x, double* y, double* z);

} // namespace LYR
