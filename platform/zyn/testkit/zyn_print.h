// GoogleTest printers for the kernel's value types, so a failed comparison shows the values.
// Not part of the library's interface: tests include it.
#pragma once

#include "zyn/box.h"
#include "zyn/matrix.h"
#include "zyn/placement.h"
#include "zyn/values2d.h"
#include "zyn/values3d.h"

#include <charconv>
#include <ostream>

namespace zyn::testkit {

// The shortest text that reads back as the same double.
inline std::ostream& Num(std::ostream& os, double v)
{
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
    return os.write(text, r.ptr - text);
}

inline void Triple(std::ostream& os, double x, double y, double z)
{
    os << '(';
    Num(os, x) << ", ";
    Num(os, y) << ", ";
    Num(os, z) << ')';
}

} // namespace zyn::testkit

// Found by argument-dependent lookup: the types live in the global namespace.
inline void PrintTo(const MbCartPoint& p, std::ostream* os)
{
    *os << '(';
    zyn::testkit::Num(*os, p.x) << ", ";
    zyn::testkit::Num(*os, p.y) << ')';
}

inline void PrintTo(const MbVector& v, std::ostream* os)
{
    *os << "vector";
    PrintTo(MbCartPoint(v.x, v.y), os);
}

inline void PrintTo(const MbRect& r, std::ostream* os)
{
    if (r.IsEmpty()) {
        *os << "empty rect";
        return;
    }
    *os << "rect ";
    PrintTo(MbCartPoint(r.left, r.bottom), os);
    *os << " to ";
    PrintTo(MbCartPoint(r.right, r.top), os);
}

inline void PrintTo(const MbCartPoint3D& p, std::ostream* os)
{
    zyn::testkit::Triple(*os, p.x, p.y, p.z);
}

inline void PrintTo(const MbFloatPoint3D& p, std::ostream* os)
{
    zyn::testkit::Triple(*os, p.x, p.y, p.z);
}

inline void PrintTo(const MbVector3D& v, std::ostream* os)
{
    *os << "vector";
    zyn::testkit::Triple(*os, v.x, v.y, v.z);
}

inline void PrintTo(const MbFloatVector3D& v, std::ostream* os)
{
    *os << "vector";
    zyn::testkit::Triple(*os, v.x, v.y, v.z);
}

inline void PrintTo(const MbHomogeneous3D& h, std::ostream* os)
{
    *os << '(';
    zyn::testkit::Num(*os, h.x) << ", ";
    zyn::testkit::Num(*os, h.y) << ", ";
    zyn::testkit::Num(*os, h.z) << ", ";
    zyn::testkit::Num(*os, h.w) << ')';
}

// Row by row, as the 16 doubles are stored (translation in the last row).
inline void PrintTo(const MbMatrix3D& m, std::ostream* os)
{
    *os << '[';
    for (std::size_t r = 0; r < 4; ++r) {
        if (r)
            *os << "; ";
        for (std::size_t c = 0; c < 4; ++c) {
            if (c)
                *os << ' ';
            zyn::testkit::Num(*os, m.El(r, c));
        }
    }
    *os << ']';
}

inline void PrintTo(const MbCube& cube, std::ostream* os)
{
    if (cube.IsEmpty()) {
        *os << "empty cube";
        return;
    }
    *os << "cube ";
    PrintTo(cube.pmin, os);
    *os << " to ";
    PrintTo(cube.pmax, os);
}

inline void PrintTo(const MbPlacement3D& place, std::ostream* os)
{
    *os << "placement at ";
    PrintTo(place.GetOrigin(), os);
    *os << " X ";
    PrintTo(place.GetAxisX(), os);
    *os << " Y ";
    PrintTo(place.GetAxisY(), os);
    *os << " Z ";
    PrintTo(place.GetAxisZ(), os);
}

inline void PrintTo(const MbAxis3D& axis, std::ostream* os)
{
    *os << "axis at ";
    PrintTo(axis.GetOrigin(), os);
    *os << " along ";
    PrintTo(axis.GetAxisZ(), os);
}
