/*
 * Implements 3x3 comparison and the 4x4 matrix that places and moves geometry. Points are row
 * vectors: rows 0 to 2 hold the axes, row 3 the translation, and in a product the left matrix acts
 * first. Move, RotateAbout and Scale build an elementary matrix and multiply it on the right, so
 * calls take effect in the order they are written. Code that changes elements of an existing
 * matrix resets m_status, because a stored classification would no longer fit.
 */
#include "zyn/matrix.h"

#include <cmath>
#include <new>
#include <utility>

// ---- MbMatrix ----

bool MbMatrix::IsSame(const MbMatrix& m, double acc) const
{
    // The negated <= makes a NaN element count as different.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (!(std::fabs(m_el[i][j] - m.m_el[i][j]) <= acc))
                return false;
    return true;
}

// ---- MbMatrix3D ----

MbMatrix3D::MbMatrix3D(const MbVector3D& x, const MbVector3D& y, const MbVector3D& z, const MbCartPoint3D& t)
    : MbMatrix3D()
{
    SetRow(0, x);
    SetRow(1, y);
    SetRow(2, z);
    SetRow(3, t);
}

void MbMatrix3D::SetData(const double m[16])
{
    // The input is row by row: m[7] goes to row 1, column 3.
    for (std::size_t i = 0; i < 16; ++i)
        m_el[i / 4][i % 4] = m[i];
    m_status = notClassified;
}

void MbMatrix3D::SetRow(std::size_t i, const MbVector3D& v)
{
    if (i >= 4)
        return;
    // Column 3 is left as it was, so setting the translation this way keeps the weight in the
    // corner.
    m_el[i][0] = v.x;
    m_el[i][1] = v.y;
    m_el[i][2] = v.z;
    m_status = notClassified;
}

void MbMatrix3D::SetRow(std::size_t i, const MbCartPoint3D& p)
{
    SetRow(i, MbVector3D(p));
}

void MbMatrix3D::SetRow(std::size_t i, double a, double b, double c, double d)
{
    if (i >= 4)
        return;
    m_el[i][0] = a;
    m_el[i][1] = b;
    m_el[i][2] = c;
    m_el[i][3] = d;
    m_status = notClassified;
}

MbVector3D MbMatrix3D::GetRow(std::size_t i) const
{
    return i < 4 ? MbVector3D(m_el[i][0], m_el[i][1], m_el[i][2]) : MbVector3D();
}

void MbMatrix3D::GetFullRow(std::size_t i, double row[4]) const
{
    for (std::size_t j = 0; j < 4; ++j)
        row[j] = El(i, j);
}

MbMatrix3D MbMatrix3D::operator*(const MbMatrix3D& m) const
{
    // The result is built apart from both operands, so a matrix can be multiplied by itself.
    MbMatrix3D r;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < 4; ++k)
                s += m_el[i][k] * m.m_el[k][j];
            r.m_el[i][j] = s;
        }
    r.m_status = notClassified;
    return r;
}

MbMatrix3D& MbMatrix3D::Move(const MbVector3D& v)
{
    MbMatrix3D t;
    t.SetRow(3, v.x, v.y, v.z, 1.0);
    // Scale(2) followed by Move by (1,0,0) takes the point (1,0,0) to (3,0,0); the reverse order
    // would give (4,0,0).
    return *this *= t;
}

MbMatrix3D& MbMatrix3D::RotateAbout(const MbVector3D& axis, double angle)
{
    MbVector3D n = axis;
    if (!n.Normalize())
        return *this;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // Column-vector rotation R (right-handed); the row-vector form is its transpose.
    const double r[3][3] = {
        {t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y},
        {t * n.x * n.y + s * n.z, t * n.y * n.y + c, t * n.y * n.z - s * n.x},
        {t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, t * n.z * n.z + c},
    };
    MbMatrix3D x;
    // Indices are swapped to transpose r. For 90 degrees about Z, r[1][0] is 1 and lands in row 0,
    // column 1, so X turns to Y.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            x.m_el[i][j] = r[j][i];
    return *this *= x;
}

MbMatrix3D& MbMatrix3D::Scale(double s)
{
    return Scale(s, s, s);
}

MbMatrix3D& MbMatrix3D::Scale(double sx, double sy, double sz)
{
    MbMatrix3D x;
    x.m_el[0][0] = sx;
    x.m_el[1][1] = sy;
    x.m_el[2][2] = sz;
    return *this *= x;
}

MbMatrix3D& MbMatrix3D::Normalize()
{
    MbVector3D x = GetRow(0), y = GetRow(1);
    // Taken before x and y change, since its sign tells a mirrored frame from a right-handed one.
    // With unit X and Y and a third row of (0,0,-2) it is -2, and the new Z becomes (0,0,-1).
    const double handedness = (x | y) * GetRow(2);
    if (!x.Normalize())
        x = MbVector3D(1.0, 0.0, 0.0);
    // Removes the part of y along x, so x keeps its direction and y gives way.
    y -= x * (y * x);
    if (!y.Normalize()) {
        // Any direction perpendicular to x.
        y = std::fabs(x.x) < 0.9 ? (x | MbVector3D(1.0, 0.0, 0.0)) : (x | MbVector3D(0.0, 1.0, 0.0));
        y.Normalize();
    }
    MbVector3D zz = x | y;
    if (handedness < 0.0)
        zz = -zz;
    SetRow(0, x);
    SetRow(1, y);
    SetRow(2, zz);
    return *this;
}

bool MbMatrix3D::Div(MbMatrix3D& inv) const
{
    // Gauss-Jordan with partial pivoting on [A | I].
    double a[4][8];
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            // Working on a copy lets inv be this same matrix, and leaves inv untouched on failure.
            a[i][j] = m_el[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    double scale = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            scale = std::fmax(scale, std::fabs(m_el[i][j]));
    if (!(scale > 0.0) || !std::isfinite(scale))
        return false;
    // The pivot limit is relative to the largest element: 1e-11 when that is 1000. A uniformly
    // small matrix can still be inverted.
    const double tiny = scale * 1e-14;
    for (std::size_t col = 0; col < 4; ++col) {
        std::size_t piv = col;
        for (std::size_t r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[piv][col]))
                piv = r;
        if (!(std::fabs(a[piv][col]) > tiny))
            return false;
        if (piv != col)
            for (std::size_t j = 0; j < 8; ++j)
                std::swap(a[piv][j], a[col][j]);
        // Copied first, because the loop overwrites the pivot itself.
        const double d = a[col][col];
        for (std::size_t j = 0; j < 8; ++j)
            a[col][j] /= d;
        for (std::size_t r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            if (f != 0.0)
                for (std::size_t j = 0; j < 8; ++j)
                    a[r][j] -= f * a[col][j];
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            inv.m_el[i][j] = a[i][j + 4];
    inv.m_status = notClassified;
    return true;
}

MbMatrix3D& MbMatrix3D::Adj()
{
    // Transposes in place; j starts past i so that a pair is not swapped back.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            std::swap(m_el[i][j], m_el[j][i]);
    m_status = notClassified;
    return *this;
}

bool MbMatrix3D::IsSame(const MbMatrix3D& m, double acc) const
{
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            if (!(std::fabs(m_el[i][j] - m.m_el[i][j]) <= acc))
                return false;
    return true;
}

void* MbMatrix3D::operator new(std::size_t size)
{
    // The leading :: is needed, as the plain name would find this member and recurse.
    return ::operator new(size);
}
void MbMatrix3D::operator delete(void* p) noexcept
{
    ::operator delete(p);
}
