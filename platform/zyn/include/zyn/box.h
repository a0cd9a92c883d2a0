// Axis-aligned box. The default box is empty: its minimum lies above its maximum on every
// axis, so it fails a "min <= max" validity test.
#pragma once

#include <cstddef>

#include "zyn/values3d.h"

class MbMatrix3D;
class MbPlacement3D;

class ZYN_API MbCube
{
public:
    MbCartPoint3D pmin{1e300, 1e300, 1e300};
    MbCartPoint3D pmax{-1e300, -1e300, -1e300};

    constexpr MbCube() = default;
    // The box spanned by two corners, in any order.
    MbCube(const MbCartPoint3D& p1, const MbCartPoint3D& p2) { Init(p1, p2); }

    void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
    void SetEmpty() { *this = MbCube(); }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }

    MbCube& operator|=(const MbCube& c);
    MbCube& operator|=(const MbCartPoint3D& p);
    bool operator==(const MbCube& c) const;
    bool operator!=(const MbCube& c) const { return !(*this == c); }

    MbCartPoint3D GetCenter() const;
    MbCartPoint3D GetCentre() const { return GetCenter(); }
    // Length of the diagonal; 0 for an empty box.
    double GetDiagonal() const;
    double GetLengthX() const { return IsEmpty() ? 0.0 : pmax.x - pmin.x; }
    double GetLengthY() const { return IsEmpty() ? 0.0 : pmax.y - pmin.y; }
    double GetLengthZ() const { return IsEmpty() ? 0.0 : pmax.z - pmin.z; }
    // Corner i (bit 0 picks max x, bit 1 max y, bit 2 max z).
    MbCartPoint3D GetVertex(std::size_t i) const;

    // Becomes the box of its transformed corners. An empty box stays empty.
    MbCube& Transform(const MbMatrix3D& m);
    void Move(const MbVector3D& v);
    // The boxes overlap, with tol of slack.
    bool Intersect(const MbCube& c, double tol) const;
    // The box reaches the XY plane of the placement (within tol).
    bool Intersect(const MbPlacement3D& place, double tol) const;
    // 1 when the whole box lies on the side the placement's Z points to, -1 when it lies on
    // the other side, 0 when it crosses or touches the plane (or is empty).
    int GetLocation(const MbPlacement3D& place, double tol) const;
    // Adds the box's corners, projected into the placement's XY coordinates, to rect.
    void ProjectionRect(const MbPlacement3D& place, MbRect& rect) const;
    bool Contains(const MbCartPoint3D& p, double tol = Math::region) const;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
};
