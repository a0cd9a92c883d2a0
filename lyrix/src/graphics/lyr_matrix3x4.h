#pragma once

// A small affine matrix in column-vector form: three rows of four, row r holding the linear
// part a(r, 0..2) and the translation t(r), so a point p maps to a·p + t. It is the transpose
// of the kernel's row-vector MbMatrix3D layout.

#include "corelib/lyr_export.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <iosfwd>

namespace LYR {

class LYR_API Matrix3x4
{
public:
    Matrix3x4();
    // Row-major.
    Matrix3x4(double a00, double a01, double a02, double t0, double a10, double a11, double a12, double t1,
              double a20, double a21, double a22, double t2);
    // Expects twelve readable doubles, row-major.
    explicit Matrix3x4(const double* values);
    explicit Matrix3x4(const MbMatrix3D& m);
    Matrix3x4(const Matrix3x4&) = default;
    Matrix3x4& operator=(const Matrix3x4&) = default;
    Matrix3x4& operator=(const MbMatrix3D& m);

    static const Matrix3x4 identity;
    static const Matrix3x4 zero;

    // The kernel matrix again; its fourth column is 0, 0, 0, 1.
    [[nodiscard]] MbMatrix3D ToMatrix4() const;
    [[nodiscard]] const double* Data() const { return m_values; }
    [[nodiscard]] double* Data() { return m_values; }

    // Exact, element by element.
    [[nodiscard]] bool operator==(const Matrix3x4& other) const;
    [[nodiscard]] bool operator!=(const Matrix3x4& other) const { return !(*this == other); }
    [[nodiscard]] Matrix3x4 operator+(const Matrix3x4& other) const;
    [[nodiscard]] Matrix3x4 operator-(const Matrix3x4& other) const;
    [[nodiscard]] Matrix3x4 operator*(double factor) const;
    // This after b.
    [[nodiscard]] Matrix3x4 operator*(const Matrix3x4& b) const;
    // The vector is taken as a point: a·v + t.
    [[nodiscard]] MbVector3D operator*(const MbVector3D& v) const;
    // Each row times (x, y, z, w); w does not rescale the result.
    [[nodiscard]] MbVector3D operator*(const MbHomogeneous3D& h) const;

    // A singular matrix gives infinite or undefined elements.
    [[nodiscard]] Matrix3x4 Inverse() const;
    // The lengths of the linear part's columns.
    [[nodiscard]] MbVector3D Scale() const;
    // Writes only the three diagonal elements.
    void SetScale(const MbVector3D& scale);
    void SetScale(double scale);
    [[nodiscard]] MbVector3D Translation() const;
    void SetTranslation(const MbVector3D& t);

private:
    [[nodiscard]] double At(int r, int c) const { return m_values[r * 4 + c]; }
    double m_values[12];
};

LYR_API void PrintTo(const Matrix3x4& m, std::ostream* os);

} // namespace LYR
