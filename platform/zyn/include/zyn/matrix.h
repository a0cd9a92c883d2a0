// Matrices in the row-vector convention: a point maps as (p, 1)·M, the translation is
// row 3 (elements 12, 13, 14 of the 16 doubles), and A * B applies A first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zyn/values3d.h"

// 3×3 matrix; rows are axes (principal axes, tensor rows).
class ZYN_API MbMatrix
{
public:
    MbMatrix() { Init(); }

    void Init()
    {
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                m_el[i][j] = i == j ? 1.0 : 0.0;
    }
    // Out-of-range indices read 0 and write nothing.
    double El(std::size_t i, std::size_t j) const { return i < 3 && j < 3 ? m_el[i][j] : 0.0; }
    void SetEl(std::size_t i, std::size_t j, double v)
    {
        if (i < 3 && j < 3)
            m_el[i][j] = v;
    }
    void SetRow(std::size_t i, const MbVector3D& v)
    {
        if (i < 3) {
            m_el[i][0] = v.x;
            m_el[i][1] = v.y;
            m_el[i][2] = v.z;
        }
    }
    void SetRow(std::size_t i, double a, double b, double c) { SetRow(i, MbVector3D(a, b, c)); }
    MbVector3D GetRow(std::size_t i) const
    {
        return i < 3 ? MbVector3D(m_el[i][0], m_el[i][1], m_el[i][2]) : MbVector3D();
    }
    void GetRow(std::size_t i, MbVector3D& v) const { v = GetRow(i); }
    void GetFullRow(std::size_t i, double row[3]) const
    {
        const MbVector3D v = GetRow(i);
        row[0] = v.x;
        row[1] = v.y;
        row[2] = v.z;
    }
    bool IsSame(const MbMatrix& m, double acc) const;
    bool operator==(const MbMatrix& m) const { return IsSame(m, Math::region); }
    bool operator!=(const MbMatrix& m) const { return !IsSame(m, Math::region); }

private:
    double m_el[3][3];
};

// 4×4 matrix: 16 doubles in glLoadMatrixd order, then a status byte. The status byte is
// 0x80 ("not classified") after every change; nothing relies on a cached classification.
class ZYN_API MbMatrix3D
{
public:
    static constexpr std::uint8_t notClassified = 0x80;

    constexpr MbMatrix3D()
        : m_el{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}
    {
    }
    // From four rows: the three axes and the translation.
    MbMatrix3D(const MbVector3D& x, const MbVector3D& y, const MbVector3D& z, const MbCartPoint3D& t);

    MbMatrix3D& Init();
    static const MbMatrix3D identity;

    // Element access; out-of-range indices read 0 and write nothing.
    double El(std::size_t i, std::size_t j) const { return i < 4 && j < 4 ? m_el[i][j] : 0.0; }
    void SetEl(std::size_t i, std::size_t j, double v)
    {
        if (i < 4 && j < 4) {
            m_el[i][j] = v;
            m_status = notClassified;
        }
    }
    // The 16 doubles, row by row, as glLoadMatrixd takes them.
    const double* GetData() const { return &m_el[0][0]; }
    void SetData(const double m[16]);
    std::uint8_t GetStatus() const { return m_status; }
    void SetStatus(std::uint8_t s) { m_status = s; }

    // Rows 0..2 are axes, row 3 the translation; w keeps its current value.
    void SetRow(std::size_t i, const MbVector3D& v);
    void SetRow(std::size_t i, const MbCartPoint3D& p);
    void SetRow(std::size_t i, double a, double b, double c, double d);
    MbVector3D GetRow(std::size_t i) const;
    void GetRow(std::size_t i, MbVector3D& v) const { v = GetRow(i); }
    void GetFullRow(std::size_t i, double row[4]) const;

    // In-place verbs append: M := M·X.
    MbMatrix3D& Move(const MbVector3D& v);
    MbMatrix3D& Move(double dx, double dy, double dz) { return Move(MbVector3D(dx, dy, dz)); }
    // Right-handed rotation about an axis through the origin; a zero axis does nothing.
    MbMatrix3D& RotateAbout(const MbVector3D& axis, double angle);
    MbMatrix3D& Scale(double s);
    MbMatrix3D& Scale(double sx, double sy, double sz);
    MbMatrix3D& ScaleX(double s) { return Scale(s, 1.0, 1.0); }
    MbMatrix3D& ScaleY(double s) { return Scale(1.0, s, 1.0); }
    MbMatrix3D& ScaleZ(double s) { return Scale(1.0, 1.0, s); }
    // Lengths of the rows of the 3×3 block.
    double GetScaleX() const { return GetRow(0).Length(); }
    double GetScaleY() const { return GetRow(1).Length(); }
    double GetScaleZ() const { return GetRow(2).Length(); }
    // Makes the rows of the 3×3 block orthonormal (Gram-Schmidt, keeping row 0's direction
    // and the handedness); the translation stays.
    MbMatrix3D& Normalize();

    // Writes the inverse into inv; a singular matrix leaves inv unchanged and gives false.
    bool Div(MbMatrix3D& inv) const;
    // Transpose of all 16 elements, in place.
    MbMatrix3D& Adj();

    bool IsSingle(double acc = Math::region) const { return IsSame(identity, acc); }
    bool IsSame(const MbMatrix3D& m, double acc) const;
    bool operator==(const MbMatrix3D& m) const { return IsSame(m, Math::region); }
    bool operator!=(const MbMatrix3D& m) const { return !IsSame(m, Math::region); }
    // A·B applies A first.
    MbMatrix3D operator*(const MbMatrix3D& m) const;
    MbMatrix3D& operator*=(const MbMatrix3D& m) { return *this = *this * m; }

    // Heap copies are made and freed by the kernel.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

private:
    double m_el[4][4];
    std::uint8_t m_status = notClassified;
};

inline constexpr MbMatrix3D MbMatrix3D::identity{};

inline MbMatrix3D& MbMatrix3D::Init()
{
    return *this = MbMatrix3D();
}
