/*
 * Provides two plane types, small vector, angle and matrix helpers, and the mapping between world
 * and window coordinates. SamplePlane stores four coefficients as given and scales them to a unit
 * normal for comparison; Plane keeps its normal, the absolute normal and the offset together
 * through its Define methods. Points are row vectors, so matrices apply from left to right:
 * model-view, then projection. The window functions go through clip coordinates and divide by w;
 * when they return false, their outputs are untouched.
 */
#include "graphics/lyr_viewmath.h"

#include <zyn/constants.h>

#include <cmath>
#include <cstdio>
#include <locale.h>
#include <ostream>

namespace LYR {

namespace {

// The four values scaled to a unit normal; a normal of no length counts as (0, 0, 1, 0).
void lyr_UnitPlane(const double in[4], double out[4])
{
    const double l = std::hypot(in[0], std::hypot(in[1], in[2]));
    if (IsEqualWithTolerance(l, 0.0, Math::lengthEpsilon)) {
        out[0] = 0.0;
        out[1] = 0.0;
        out[2] = 1.0;
        out[3] = 0.0;
        return;
    }
    // The offset is scaled with the normal, so the plane stays in place: (0, 0, 2, -6) becomes (0,
    // 0, 1, -3). Since l is computed beforehand, in and out may be the same array, as in
    // SamplePlane::Normalize.
    for (int i = 0; i < 4; ++i)
        out[i] = in[i] / l;
}

MbVector3D lyr_AbsVector(const MbVector3D& v)
{
    return MbVector3D(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// (x, y, z, w)·m for 16 doubles in row order.
inline void lyr_RowTimesMatrix(const double in[4], const double* m, double out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
}

} // namespace

// ---- SamplePlane ----

SamplePlane::SamplePlane(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3)
{
    // The order of the points decides the side: (0, 0, 0), (1, 0, 0), (0, 1, 0) give the normal
    // (0, 0, 1). Points on one line have no cross product to normalize.
    MbVector3D normal = (p2 - p1) | (p3 - p1);
    normal.Normalize();
    Init(normal, p1);
}

SamplePlane& SamplePlane::operator=(const SamplePlane& other)
{
    // A plane that already compares equal keeps its own coefficients, so the two may still differ
    // in scale or within the tolerance.
    if (!(*this == other)) {
        for (int i = 0; i < 4; ++i)
            m_v[i] = other.m_v[i];
    }
    return *this;
}

void SamplePlane::Init(double a, double b, double c, double d)
{
    m_v[0] = a;
    m_v[1] = b;
    m_v[2] = c;
    m_v[3] = d;
}

void SamplePlane::Init(const MbVector3D& normal, const MbCartPoint3D& point)
{
    // The offset makes the point satisfy the plane equation: normal (0, 0, 1) through (0, 0, 3)
    // gives d = -3.
    Init(normal.x, normal.y, normal.z, -(normal.x * point.x + normal.y * point.y + normal.z * point.z));
}

// The offset keeps its value, so the turned plane need not pass through the earlier point; use
// Init with a point for that.
void SamplePlane::SetNormal(const MbVector3D& normal)
{
    m_v[0] = normal.x;
    m_v[1] = normal.y;
    m_v[2] = normal.z;
}

void SamplePlane::Normalize()
{
    lyr_UnitPlane(m_v, m_v);
}

bool SamplePlane::PointRelative(const MbCartPoint3D& p) const
{
    return std::fabs(DistanceToPoint(p)) <= Math::lengthEpsilon;
}

// Scale does not matter, but orientation does: (0, 0, 2, -6) equals (0, 0, 1, -3) and differs from
// (0, 0, -1, 3).
bool SamplePlane::operator==(const SamplePlane& other) const
{
    double a[4];
    double b[4];
    lyr_UnitPlane(m_v, a);
    lyr_UnitPlane(other.m_v, b);
    for (int i = 0; i < 4; ++i) {
        if (!IsEqualWithTolerance(a[i], b[i], Math::lengthEpsilon))
            return false;
    }
    return true;
}

WString SamplePlane::ToString() const
{
    // "%f" in the C locale whatever the process locale: the decimal point stays a point.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    // uselocale affects the calling thread only. The previous locale must be back in place before
    // c is freed, because freeing a locale in use is undefined.
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "x + %fy + %fz + %fd + %f", m_v[0], m_v[1], m_v[2], m_v[3]);
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    return WString(String(buffer));
}

void PrintTo(const SamplePlane& plane, std::ostream* os)
{
    const double* v = plane.data();
    *os << "SamplePlane(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ")";
}

// ---- Plane ----

const Plane Plane::UP(MbVector3D(0.0, 1.0, 0.0), MbVector3D(0.0, 1.0, 0.0), 0.0);

// Takes the coefficients unscaled, unlike the two overloads below, so a caller that needs true
// distances must pass a unit normal. The absolute normal has to be refreshed with every change of
// the normal.
void Plane::Define(const MbHomogeneous3D& v)
{
    m_normal = MbVector3D(v.x, v.y, v.z);
    m_absNormal = lyr_AbsVector(m_normal);
    m_d = v.w;
}

void Plane::Define(const MbVector3D& p0, const MbVector3D& p1, const MbVector3D& p2)
{
    m_normal = ((p1 - p0) | (p2 - p0)).GetNormalized();
    m_absNormal = lyr_AbsVector(m_normal);
    m_d = -(m_normal * p0);
}

void Plane::Define(const MbVector3D& normal, const MbVector3D& point)
{
    m_normal = normal.GetNormalized();
    m_absNormal = lyr_AbsVector(m_normal);
    m_d = -(m_normal * point);
}

MbVector3D Plane::Project(const MbVector3D& p) const
{
    // The bracket is the signed distance, provided the normal has unit length. For normal (0, 1,
    // 0) and d = -2, the point (1, 5, 0) lies 3 above and lands on (1, 2, 0).
    return p - m_normal * (m_normal * p + m_d);
}

MbVector3D Plane::Reflect(const MbVector3D& direction) const
{
    // Only the normal counts, not the offset: (1, -1, 0) against the normal (0, 1, 0) becomes (1,
    // 1, 0).
    return direction - m_normal * (2.0 * (m_normal * direction));
}

MbHomogeneous3D Plane::ToVector4() const
{
    return MbHomogeneous3D(m_normal.x, m_normal.y, m_normal.z, m_d);
}

void Plane::Transform(const MbMatrix3D& m)
{
    // m acts on the four coefficients as given, with no inverse or transpose taken here, and the
    // new normal is not scaled back to unit length.
    MbHomogeneous3D h = ToVector4();
    h.Transform(m);
    Define(h);
}

Plane Plane::Transformed(const MbMatrix3D& m) const
{
    Plane p(*this);
    p.Transform(m);
    return p;
}

void PrintTo(const Plane& plane, std::ostream* os)
{
    const MbVector3D& n = plane.GetNormal();
    *os << "Plane(normal (" << n.x << ", " << n.y << ", " << n.z << "), d " << plane.GetD() << ")";
}

// ---- free functions ----

MbVector3D SetVectorLength(const MbVector3D& v, double length)
{
    MbVector3D r(v);
    SetVectorLength(r, length);
    return r;
}

void SetVectorLength(MbVector3D& v, double length)
{
    const double l = v.Length();
    // A vector too short to have a usable direction stays unchanged instead of being divided by
    // almost zero.
    if (l > Math::lengthEpsilon)
        v *= length / l;
}

MbVector3D TransformingGivenVector(const MbMatrix3D& matrix, const MbVector3D& vector)
{
    // The fourth component is 1, so the translation of the matrix applies, as for a point.
    const double in[4] = {vector.x, vector.y, vector.z, 1.0};
    double h[4];
    lyr_RowTimesMatrix(in, matrix.GetData(), h);
    // An affine matrix gives 1 here and the division changes nothing; a w close to zero would blow
    // the result up, so the undivided values are returned.
    if (std::fabs(h[3]) > 1e-5)
        return MbVector3D(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    return MbVector3D(h[0], h[1], h[2]);
}

bool IsEqualAngles(double a, double b)
{
    const float kFullTurn = 6.2831854820251465f;
    // Whole turns are dropped before comparing: 6.3831855 is reduced to about 0.1 and matches 0.1.
    // The tolerance is 0.01 radians.
    const float ra = static_cast<float>(std::fmod(static_cast<float>(a), kFullTurn));
    const float rb = static_cast<float>(std::fmod(static_cast<float>(b), kFullTurn));
    return std::fabs(static_cast<double>(ra) - static_cast<double>(rb)) <= 0.01;
}

MbMatrix3D RemoveScaleAndTranslation(const MbMatrix3D& m)
{
    const double scales[3] = {m.GetScaleX(), m.GetScaleY(), m.GetScaleZ()};
    MbMatrix3D r(m);
    for (std::size_t i = 0; i < 3; ++i) {
        // A row of no length has no direction to keep: left as it is rather than made NaN.
        if (scales[i] != 0.0) {
            for (std::size_t j = 0; j < 3; ++j)
                r.SetEl(i, j, m.El(i, j) / scales[i]);
        }
        // Clears the last column, so that together with the row set below only the 3x3 part of the
        // matrix remains.
        r.SetEl(i, 3, 0.0);
    }
    r.SetRow(3, 0.0, 0.0, 0.0, 1.0);
    return r;
}

bool InvertMatrix4x4(const double m[16], double result[16])
{
    const double a00 = m[0], a01 = m[1], a02 = m[2], a03 = m[3];
    const double a10 = m[4], a11 = m[5], a12 = m[6], a13 = m[7];
    const double a20 = m[8], a21 = m[9], a22 = m[10], a23 = m[11];
    const double a30 = m[12], a31 = m[13], a32 = m[14], a33 = m[15];

    // 2x2 minors of rows 2-3 and of rows 0-1, by column pair.
    const double c01 = a20 * a31 - a30 * a21, c02 = a20 * a32 - a30 * a22, c03 = a20 * a33 - a30 * a23;
    const double c12 = a21 * a32 - a31 * a22, c13 = a21 * a33 - a31 * a23, c23 = a22 * a33 - a32 * a23;
    const double s01 = a00 * a11 - a10 * a01, s02 = a00 * a12 - a10 * a02, s03 = a00 * a13 - a10 * a03;
    const double s12 = a01 * a12 - a11 * a02, s13 = a01 * a13 - a11 * a03, s23 = a02 * a13 - a12 * a03;

    // Cofactors of row 0, then the determinant along the first row.
    const double k00 = a11 * c23 - a12 * c13 + a13 * c12;
    const double k01 = -(a10 * c23 - a12 * c03 + a13 * c02);
    const double k02 = a10 * c13 - a11 * c03 + a13 * c01;
    const double k03 = -(a10 * c12 - a11 * c02 + a12 * c01);
    const double det = a00 * k00 + a01 * k01 + a02 * k02 + a03 * k03;
    // Only an exact zero is refused; an almost singular matrix is still inverted, with very large
    // elements. On failure result is not written, even when it is the same array as m.
    if (det == 0.0)
        return false;

    const double k10 = -(a01 * c23 - a02 * c13 + a03 * c12);
    const double k11 = a00 * c23 - a02 * c03 + a03 * c02;
    const double k12 = -(a00 * c13 - a01 * c03 + a03 * c01);
    const double k13 = a00 * c12 - a01 * c02 + a02 * c01;
    // Leaving out row 2 or row 3 keeps rows 0 and 1 whole, hence the s minors here and the c
    // minors above.
    const double k20 = a31 * s23 - a32 * s13 + a33 * s12;
    const double k21 = -(a30 * s23 - a32 * s03 + a33 * s02);
    const double k22 = a30 * s13 - a31 * s03 + a33 * s01;
    const double k23 = -(a30 * s12 - a31 * s02 + a32 * s01);
    const double k30 = -(a21 * s23 - a22 * s13 + a23 * s12);
    const double k31 = a20 * s23 - a22 * s03 + a23 * s02;
    const double k32 = -(a20 * s13 - a21 * s03 + a23 * s01);
    const double k33 = a20 * s12 - a21 * s02 + a22 * s01;

    // The adjugate (transposed cofactors) over the determinant; every input is read already.
    const double f = 1.0 / det;
    // For the diagonal (2, 2, 2, 1), k00 is 4 and det is 8, so the first element becomes 0.5.
    result[0] = k00 * f, result[1] = k10 * f, result[2] = k20 * f, result[3] = k30 * f;
    result[4] = k01 * f, result[5] = k11 * f, result[6] = k21 * f, result[7] = k31 * f;
    result[8] = k02 * f, result[9] = k12 * f, result[10] = k22 * f, result[11] = k32 * f;
    result[12] = k03 * f, result[13] = k13 * f, result[14] = k23 * f, result[15] = k33 * f;
    return true;
}

void MultiplyMatrix4x4(const double a[16], const double b[16], double result[16])
{
    // Collected in a local array, because result may be a or b and their elements are read until
    // the last sum.
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    for (int i = 0; i < 16; ++i)
        result[i] = r[i];
}

bool UnProjectWindowPoint(double x, double y, double z, const MbMatrix3D& modelView, const MbMatrix3D& projection,
                          const int viewport[4], double* outX, double* outY, double* outZ)
{
    double final[16];
    MultiplyMatrix4x4(modelView.GetData(), projection.GetData(), final);
    if (!InvertMatrix4x4(final, final))
        return false;
    // Maps the window to the range -1 to 1 on each axis: with the viewport {0, 0, 800, 600}, the
    // point (400, 300) at depth 0.5 becomes (0, 0, 0). Width and height are divisors and must not
    // be zero.
    const double in[4] = {(x - viewport[0]) / viewport[2] * 2.0 - 1.0, (y - viewport[1]) / viewport[3] * 2.0 - 1.0,
                          z * 2.0 - 1.0, 1.0};
    double out[4];
    lyr_RowTimesMatrix(in, final, out);
    // Such a point lies at infinity and has no finite coordinates.
    if (out[3] == 0.0)
        return false;
    *outX = out[0] / out[3];
    *outY = out[1] / out[3];
    *outZ = out[2] / out[3];
    return true;
}

bool WorldToWindow(double x, double y, double z, const MbMatrix3D& modelView, const MbMatrix3D& projection,
                   const int viewport[4], double* winX, double* winY, double* winZ)
{
    // Through the model-view, then the projection: the same point as through their product.
    const double in[4] = {x, y, z, 1.0};
    double eye[4];
    double clip[4];
    lyr_RowTimesMatrix(in, modelView.GetData(), eye);
    lyr_RowTimesMatrix(eye, projection.GetData(), clip);
    // With a perspective projection this is a point in the plane of the eye. Only zero is refused:
    // a point behind the eye has a negative w and still gets window coordinates.
    if (clip[3] == 0.0)
        return false;
    *winX = (clip[0] / clip[3] + 1.0) * viewport[2] * 0.5 + viewport[0];
    *winY = (clip[1] / clip[3] + 1.0) * viewport[3] * 0.5 + viewport[1];
    *winZ = (clip[2] / clip[3] + 1.0) * 0.5;
    return true;
}

bool WindowToWorld(double winX, double winY, double winZ, const MbMatrix3D& modelView, const MbMatrix3D& projection,
                   const int viewport[4], double* x, double* y, double* z)
{
    MbMatrix3D inverse;
    // Unlike UnProjectWindowPoint, this inverts the product through the matrix class, whose Div
    // decides when there is no inverse.
    if (!(modelView * projection).Div(inverse))
        return false;
    MbHomogeneous3D h((winX - viewport[0]) * 2.0 / viewport[2] - 1.0,
                      (winY - viewport[1]) * 2.0 / viewport[3] - 1.0, 2.0 * winZ - 1.0, 1.0);
    h.Transform(inverse);
    if (h.w == 0.0)
        return false;
    *x = h.x / h.w;
    *y = h.y / h.w;
    *z = h.z / h.w;
    return true;
}

} // namespace LYR
