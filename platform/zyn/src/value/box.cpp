/*
 * Implements an axis-aligned box held as its smallest and largest corner, with a distinct empty
 * state. Growing by points or boxes treats an empty box as neutral, and the queries test for
 * emptiness first. Transforming, comparing with a plane and projecting all work on the eight
 * corners from GetVertex().
 */
#include "zyn/box.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zyn/placement.h"

void MbCube::Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
{
    // The two points may be any opposite corners; sorting each coordinate keeps pmin at or below
    // pmax.
    pmin = MbCartPoint3D(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
    pmax = MbCartPoint3D(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
}

MbCube& MbCube::operator|=(const MbCube& c)
{
    // An empty box adds nothing. Its stored corners must not be merged as if they were points.
    if (c.IsEmpty())
        return *this;
    if (IsEmpty()) {
        *this = c;
        return *this;
    }
    *this |= c.pmin;
    *this |= c.pmax;
    return *this;
}

MbCube& MbCube::operator|=(const MbCartPoint3D& p)
{
    // The first point replaces the empty state, and the box then has zero size at that point.
    if (IsEmpty()) {
        pmin = pmax = p;
        return *this;
    }
    pmin.x = std::min(pmin.x, p.x);
    pmin.y = std::min(pmin.y, p.y);
    pmin.z = std::min(pmin.z, p.z);
    pmax.x = std::max(pmax.x, p.x);
    pmax.y = std::max(pmax.y, p.y);
    pmax.z = std::max(pmax.z, p.z);
    return *this;
}

bool MbCube::operator==(const MbCube& c) const
{
    // Two empty boxes are equal whatever their corners hold; an empty and a filled one differ.
    if (IsEmpty() || c.IsEmpty())
        return IsEmpty() == c.IsEmpty();
    return pmin == c.pmin && pmax == c.pmax;
}

MbCartPoint3D MbCube::GetCenter() const
{
    if (IsEmpty())
        return MbCartPoint3D();
    return MbCartPoint3D((pmin.x + pmax.x) * 0.5, (pmin.y + pmax.y) * 0.5, (pmin.z + pmax.z) * 0.5);
}

double MbCube::GetDiagonal() const
{
    return IsEmpty() ? 0.0 : pmin.DistanceToPoint(pmax);
}

MbCartPoint3D MbCube::GetVertex(std::size_t i) const
{
    // Bits 0, 1 and 2 of the index choose the larger x, y and z. Index 5 is binary 101 and gives
    // (max, min, max).
    return MbCartPoint3D((i & 1) ? pmax.x : pmin.x, (i & 2) ? pmax.y : pmin.y, (i & 4) ? pmax.z : pmin.z);
}

MbCube& MbCube::Transform(const MbMatrix3D& m)
{
    if (IsEmpty())
        return *this;
    // The result is the axis-aligned box around the moved corners, so a rotation can make it
    // larger: a unit square turned by 45 degrees about Z gets sides of about 1.414.
    MbCube r;
    for (std::size_t i = 0; i < 8; ++i) {
        MbCartPoint3D p = GetVertex(i);
        p.Transform(m);
        r |= p;
    }
    *this = r;
    return *this;
}

void MbCube::Move(const MbVector3D& v)
{
    if (IsEmpty())
        return;
    pmin += v;
    pmax += v;
}

bool MbCube::Intersect(const MbCube& c, double tol) const
{
    if (IsEmpty() || c.IsEmpty())
        return false;
    // Boxes meet when their ranges overlap on all three axes. With tol 0.25, the ranges [0, 1] and
    // [1.2, 2] still count as overlapping, since 1.2 <= 1.25.
    return pmin.x <= c.pmax.x + tol && c.pmin.x <= pmax.x + tol && pmin.y <= c.pmax.y + tol &&
           c.pmin.y <= pmax.y + tol && pmin.z <= c.pmax.z + tol && c.pmin.z <= pmax.z + tol;
}

namespace {

// Smallest and largest signed distance of the box's corners from the placement's XY plane.
void SignedRange(const MbCube& c, const MbPlacement3D& place, double& lo, double& hi)
{
    // Starting values beyond any expected distance, so the first corner replaces both.
    lo = 1e300;
    hi = -1e300;
    for (std::size_t i = 0; i < 8; ++i) {
        const double d = (c.GetVertex(i) - place.GetOrigin()) * place.GetAxisZ();
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

} // namespace

bool MbCube::Intersect(const MbPlacement3D& place, double tol) const
{
    if (IsEmpty())
        return false;
    double lo, hi;
    SignedRange(*this, place, lo, hi);
    // The plane is met when the range of distances reaches into the band from -tol to tol.
    return lo <= tol && hi >= -tol;
}

int MbCube::GetLocation(const MbPlacement3D& place, double tol) const
{
    if (IsEmpty())
        return 0;
    double lo, hi;
    SignedRange(*this, place, lo, hi);
    // 1 means wholly on the side the Z axis points to, -1 wholly on the other, 0 cut, touching or
    // empty. Distances from 2 to 5 with tol 0.1 give 1.
    if (lo > tol)
        return 1;
    if (hi < -tol)
        return -1;
    return 0;
}

void MbCube::ProjectionRect(const MbPlacement3D& place, MbRect& rect) const
{
    if (IsEmpty())
        return;
    for (std::size_t i = 0; i < 8; ++i) {
        double x, y;
        place.PointProjection(GetVertex(i), x, y);
        // The rectangle is extended, not reset, so several boxes can be gathered in one.
        rect |= MbCartPoint(x, y);
    }
}

bool MbCube::Contains(const MbCartPoint3D& p, double tol) const
{
    return !IsEmpty() && p.x >= pmin.x - tol && p.x <= pmax.x + tol && p.y >= pmin.y - tol && p.y <= pmax.y + tol &&
           p.z >= pmin.z - tol && p.z <= pmax.z + tol;
}

void* MbCube::operator new(std::size_t size)
{
    return ::operator new(size);
}
void MbCube::operator delete(void* p) noexcept
{
    ::operator delete(p);
}
