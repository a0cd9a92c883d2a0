/*
 * Stores an affine map as twelve row-major doubles and does the arithmetic on it, treating the
 * absent fourth row as 0, 0, 0, 1. Conversion to and from the kernel matrix swaps row and column
 * indices on the way. Products with vectors all end in the homogeneous overload, where w decides
 * how much of the translation is added, and Inverse uses that same overload to work out its own
 * translation.
 */
#include "graphics/lyr_matrix3x4.h"

#include <algorithm>
#include <ostream>

namespace LYR {

const Matrix3x4 Matrix3x4::identity;
const Matrix3x4 Matrix3x4::zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

Matrix3x4::Matrix3x4() : Matrix3x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0) {}

Matrix3x4::Matrix3x4(double a00, double a01, double a02, double t0, double a10, double a11, double a12, double t1,
                     double a20, double a21, double a22, double t2)
    : m_values{a00, a01, a02, t0, a10, a11, a12, t1, a20, a21, a22, t2}
{
}

Matrix3x4::Matrix3x4(const double* values)
{
    std::copy(values, values + 12, m_values);
}

Matrix3x4::Matrix3x4(const MbMatrix3D& m)
{
    *this = m;
}

Matrix3x4& Matrix3x4::operator=(const MbMatrix3D& m)
{
    // The indices are swapped because El takes the kernel's row first: m_values[3], the x
    // translation, comes from El(3, 0). The kernel's fourth column is not read, so a projective
    // part is lost.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m_values[r * 4 + c] = m.El(c, r);
    return *this;
}

MbMatrix3D Matrix3x4::ToMatrix4() const
{
    // Only the first three columns are written below, so the fourth one comes from the
    // default-constructed matrix.
    MbMatrix3D m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.SetEl(c, r, At(r, c));
    return m;
}

bool Matrix3x4::operator==(const Matrix3x4& other) const
{
    // Compares with the double ==, so 0.0 equals -0.0 and a matrix holding a NaN is unequal even
    // to itself.
    return std::equal(m_values, m_values + 12, other.m_values);
}

Matrix3x4 Matrix3x4::operator+(const Matrix3x4& other) const
{
    Matrix3x4 result;
    for (int k = 0; k < 12; ++k)
        result.m_values[k] = m_values[k] + other.m_values[k];
    return result;
}

Matrix3x4 Matrix3x4::operator-(const Matrix3x4& other) const
{
    Matrix3x4 result;
    for (int k = 0; k < 12; ++k)
        result.m_values[k] = m_values[k] - other.m_values[k];
    return result;
}

Matrix3x4 Matrix3x4::operator*(double factor) const
{
    Matrix3x4 result;
    for (int k = 0; k < 12; ++k)
        result.m_values[k] = m_values[k] * factor;
    return result;
}

Matrix3x4 Matrix3x4::operator*(const Matrix3x4& b) const
{
    Matrix3x4 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Only the translation column meets the implied last row of b, whose 1 adds this
            // matrix's own translation once. With scale 2 and translation 1 here and translation 3
            // in b, the sum is 1 + 2 * 3 = 7.
            double sum = c == 3 ? At(r, 3) : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += At(r, k) * b.At(k, c);
            result.m_values[r * 4 + c] = sum;
        }
    }
    return result;
}

MbVector3D Matrix3x4::operator*(const MbVector3D& v) const
{
    return operator*(MbHomogeneous3D(v.x, v.y, v.z, 1.0));
}

MbVector3D Matrix3x4::operator*(const MbHomogeneous3D& h) const
{
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = At(r, 0) * h.x + At(r, 1) * h.y + At(r, 2) * h.z + At(r, 3) * h.w;
    return MbVector3D(out[0], out[1], out[2]);
}

Matrix3x4 Matrix3x4::Inverse() const
{
    // The linear part is inverted through its cofactors and determinant, then the translation
    // becomes minus that inverse times the old translation. For scale 2 and x translation 4 this
    // gives 0.5 and -2, so 10, the image of 3, maps back to 3.
    const double a = At(0, 0), b = At(0, 1), c = At(0, 2);
    const double d = At(1, 0), e = At(1, 1), f = At(1, 2);
    const double g = At(2, 0), h = At(2, 1), i = At(2, 2);
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    const double s = 1.0 / det;
    Matrix3x4 inv((e * i - f * h) * s, (c * h - b * i) * s, (b * f - c * e) * s, 0.0, //
                  (f * g - d * i) * s, (a * i - c * g) * s, (c * d - a * f) * s, 0.0, //
                  (d * h - e * g) * s, (b * g - a * h) * s, (a * e - b * d) * s, 0.0);
    const MbVector3D t = inv * MbHomogeneous3D(At(0, 3), At(1, 3), At(2, 3), 0.0);
    inv.SetTranslation(MbVector3D(-t.x, -t.y, -t.z));
    return inv;
}

MbVector3D Matrix3x4::Scale() const
{
    // Lengths carry no sign, so a mirrored column such as (-2, 0, 0) reports 2.
    return MbVector3D(MbVector3D(At(0, 0), At(1, 0), At(2, 0)).Length(),
                      MbVector3D(At(0, 1), At(1, 1), At(2, 1)).Length(),
                      MbVector3D(At(0, 2), At(1, 2), At(2, 2)).Length());
}

void Matrix3x4::SetScale(const MbVector3D& scale)
{
    m_values[0] = scale.x;
    m_values[5] = scale.y;
    m_values[10] = scale.z;
}

void Matrix3x4::SetScale(double scale)
{
    SetScale(MbVector3D(scale, scale, scale));
}

MbVector3D Matrix3x4::Translation() const
{
    return MbVector3D(At(0, 3), At(1, 3), At(2, 3));
}

void Matrix3x4::SetTranslation(const MbVector3D& t)
{
    m_values[3] = t.x;
    m_values[7] = t.y;
    m_values[11] = t.z;
}

void PrintTo(const Matrix3x4& m, std::ostream* os)
{
    *os << "Matrix3x4{";
    for (int k = 0; k < 12; ++k)
        *os << (k == 0 ? "" : k % 4 == 0 ? " | " : " ") << m.Data()[k];
    *os << "}";
}

} // namespace LYR
