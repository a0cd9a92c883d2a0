// Stream operators of the value types.
#include "zyn/box.h"
#include "zyn/matrix.h"
#include "zyn/placement.h"
#include "zyn/stream.h"
#include "zyn/values2d.h"
#include "zyn/values3d.h"

// Stores points, vectors, boxes, matrices and placements as bare runs of values, with no tag,
// count or version of their own. Each reader must therefore take the fields in exactly the order
// its writer emits them, because nothing in the data would reveal a swap. Simple coordinate types
// are read straight into the caller's object. MbMatrix3D, MbPlacement3D and MbAxis3D are read into
// locals first and assigned only while the stream is still good.
writer& operator<<(writer& out, const MbCartPoint& v)
{
    return out << v.x << v.y;
}
reader& operator>>(reader& in, MbCartPoint& v)
{
    return in >> v.x >> v.y;
}
writer& operator<<(writer& out, const MbVector& v)
{
    return out << v.x << v.y;
}
reader& operator>>(reader& in, MbVector& v)
{
    return in >> v.x >> v.y;
}
writer& operator<<(writer& out, const MbCartPoint3D& v)
{
    return out << v.x << v.y << v.z;
}
reader& operator>>(reader& in, MbCartPoint3D& v)
{
    return in >> v.x >> v.y >> v.z;
}
writer& operator<<(writer& out, const MbVector3D& v)
{
    return out << v.x << v.y << v.z;
}
reader& operator>>(reader& in, MbVector3D& v)
{
    return in >> v.x >> v.y >> v.z;
}
writer& operator<<(writer& out, const MbFloatPoint3D& v)
{
    return out << v.x << v.y << v.z;
}
reader& operator>>(reader& in, MbFloatPoint3D& v)
{
    return in >> v.x >> v.y >> v.z;
}
writer& operator<<(writer& out, const MbHomogeneous3D& v)
{
    return out << v.x << v.y << v.z << v.w;
}
reader& operator>>(reader& in, MbHomogeneous3D& v)
{
    return in >> v.x >> v.y >> v.z >> v.w;
}
writer& operator<<(writer& out, const MbRect& r)
{
    // The order is the lower corner, then the upper one: a box from (1, 2) to (5, 7) is stored as
    // 1, 2, 5, 7.
    return out << r.left << r.bottom << r.right << r.top;
}
reader& operator>>(reader& in, MbRect& r)
{
    return in >> r.left >> r.bottom >> r.right >> r.top;
}
writer& operator<<(writer& out, const MbCube& c)
{
    return out << c.pmin << c.pmax;
}
reader& operator>>(reader& in, MbCube& c)
{
    return in >> c.pmin >> c.pmax;
}

writer& operator<<(writer& out, const MbMatrix& m)
{
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            out << m.El(i, j);
    return out;
}
reader& operator>>(reader& in, MbMatrix& m)
{
    // Same nesting as the writer, with j running fastest: El(0, 1) is the second value and El(1,
    // 0) the fourth.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            double v = 0.0;
            in >> v;
            m.SetEl(i, j, v);
        }
    return in;
}

// The 16 elements in glLoadMatrixd order; the status byte is not stored (read as unclassified).
writer& operator<<(writer& out, const MbMatrix3D& m)
{
    const double* d = m.GetData();
    for (int i = 0; i < 16; ++i)
        out << d[i];
    return out;
}
reader& operator>>(reader& in, MbMatrix3D& m)
{
    double d[16];
    for (double& v : d)
        in >> v;
    // After a failed read d may hold uninitialised elements, so m keeps its previous value.
    if (in.good())
        m.SetData(d);
    return in;
}

writer& operator<<(writer& out, const MbPlacement3D& p)
{
    return out << p.GetOrigin() << p.GetAxisX() << p.GetAxisY() << p.GetAxisZ() << p.IsLeft();
}
reader& operator>>(reader& in, MbPlacement3D& p)
{
    MbCartPoint3D origin;
    MbVector3D x, y, z;
    bool left = false;
    in >> origin >> x >> y >> z >> left;
    // Init needs all five parts together, so a record cut short leaves p as it was.
    if (in.good())
        p.Init(origin, x, y, z, left);
    return in;
}

writer& operator<<(writer& out, const MbAxis3D& a)
{
    return out << a.GetOrigin() << a.GetAxisZ();
}
reader& operator>>(reader& in, MbAxis3D& a)
{
    MbCartPoint3D origin;
    MbVector3D dir;
    in >> origin >> dir;
    if (in.good())
        a = MbAxis3D(origin, dir);
    return in;
}
