/*
 * Answers geometric queries on surfaces, chiefly on a plane that is held as a single placement
 * whose Z axis is the normal. The base class versions report failure, so a surface type overrides
 * just the queries it can answer. For a plane, nearly everything reduces to the signed distance
 * along the normal: a curve meets the plane where that distance is zero, and each kind of curve
 * gets its own way of finding those parameters. The distance query to a curve tries the
 * intersection first and searches for a closest approach only when there is none.
 */
#include "zyn/surfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zyn/registrators.h"

// ---- MbSurface ----

MbSurface::~MbSurface() = default;

bool MbSurface::DistanceToCurve(const MbCurve3D&, double&, double&, double&, double&) const
{
    return false;
}

bool MbSurface::DistanceToSurface(const MbSurface&, double&, double&, double&, double&, double&) const
{
    return false;
}

bool MbSurface::GetPlacement(MbPlacement3D&, bool) const
{
    return false;
}

double MbSurface::DistanceToPoint(const MbCartPoint3D& p) const
{
    double u = 0.0, v = 0.0;
    // A failed projection yields the largest double, so a caller looking for the nearest surface
    // passes over this one without a separate error flag.
    if (!NearPointProjection(p, u, v, false))
        return std::numeric_limits<double>::max();
    MbCartPoint3D q;
    PointOn(u, v, q);
    return p.DistanceToPoint(q);
}

// ---- MbPlane ----

MbPlane::MbPlane(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3)
    : m_place(p1, MbVector3D(0.0, 0.0, 1.0))
{
    // The result of Init is dropped on purpose of the initialiser above: with coincident or
    // collinear points the plane stays the one through p1 with normal +Z.
    Init(p1, p2, p3);
}

MbPlane::~MbPlane() = default;

bool MbPlane::Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3)
{
    const MbVector3D x(p1, p2), y(p1, p3);
    MbVector3D z = x | y;
    // The tests come before any write, so a false return leaves the previous plane intact. On
    // success the local X axis points from p1 towards p2, and the order of the points sets the
    // side the normal faces.
    if (x.IsZero() || y.IsZero() || x.Colinear(y, Math::angleEpsilon) || !z.Normalize())
        return false;
    m_place = MbPlacement3D(p1, z, x);
    return true;
}

bool MbPlane::Init(const MbLine3D& line, const MbVector3D& v)
{
    const MbVector3D& dir = line.GetDirection();
    if (line.IsDegenerate() || v.IsZero() || dir.Colinear(v, Math::angleEpsilon))
        return false;
    // The line lies in the plane and becomes its X axis. Swapping the roles of the line and v
    // would reverse the normal.
    MbVector3D z = dir | v;
    if (!z.Normalize())
        return false;
    m_place = MbPlacement3D(line.GetOrigin(), z, dir);
    return true;
}

bool MbPlane::GetPlacement(MbPlacement3D& place, bool) const
{
    place = m_place;
    return true;
}

bool MbPlane::NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool) const
{
    m_place.PointProjection(p, u, v);
    return true;
}

namespace {

constexpr double kCoplanarTol = Math::LengthEps;

// Start, middle and end of a curve lying in the plane (a full turn: three distinct points).
void AddInPlane(const MbCurve3D& curve, double t0, double t1, double offset, std::vector<MbCartPoint3D>& points,
                std::vector<double>& params)
{
    // On a closed curve t1 is the same point as t0, so the range is cut in thirds: a full circle
    // from 0 to 2 pi gives 0, 2 pi / 3 and 4 pi / 3. An open curve gives its two ends and the
    // middle.
    const double last = curve.IsClosed() ? t0 + (t1 - t0) * 2.0 / 3.0 : t1;
    const double mid = curve.IsClosed() ? t0 + (t1 - t0) / 3.0 : 0.5 * (t0 + t1);
    for (double t : {t0, mid, last}) {
        points.push_back(curve._PointOn(t));
        params.push_back(t + offset);
    }
}

void IntersectLine(const MbPlane& plane, const MbLine3D& line, double offset, std::vector<MbCartPoint3D>& points,
                   std::vector<double>& params)
{
    const MbVector3D& n = plane.GetPlacement().GetAxisZ();
    const double d = line.GetDirection() * n;
    const double k = plane.SignedDistance(line.GetOrigin());
    // A line parallel to the plane has no single crossing, and dividing by d would blow up. It
    // either lies in the plane and is represented by three points, or contributes nothing.
    if (line.IsDegenerate() || std::fabs(d) <= Math::angleEpsilon) {
        if (std::fabs(k) <= kCoplanarTol)
            AddInPlane(line, line.GetTMin(), line.GetTMax(), offset, points, params);
        return;
    }
    // The distance along the line is k + t * d, so k = 3 and d = -0.5 meet the plane at t = 6.
    const double t = -k / d;
    points.push_back(line._PointOn(t));
    params.push_back(t + offset);
}

void IntersectArc(const MbPlane& plane, const MbArc3D& arc, double offset, std::vector<MbCartPoint3D>& points,
                  std::vector<double>& params)
{
    // Signed distance along the arc: k + A cos t + B sin t.
    const MbVector3D& n = plane.GetPlacement().GetAxisZ();
    const MbPlacement3D& ap = arc.GetPlacement();
    const double k = plane.SignedDistance(ap.GetOrigin());
    const double A = arc.GetMajorRadius() * (ap.GetAxisX() * n);
    const double B = arc.GetMinorRadius() * (ap.GetAxisY() * n);
    const double R = std::hypot(A, B);
    const double t0 = arc.GetTMin(), t1 = arc.GetTMax();
    // With R near zero the distance hardly changes along the arc, which means the arc is parallel
    // to the plane; phi and k / R below would then have no meaning.
    if (R <= kCoplanarTol) {
        if (std::fabs(k) <= kCoplanarTol)
            AddInPlane(arc, t0, t1, offset, points, params);
        return;
    }
    // The distance swings between k - R and k + R, so a larger k can't reach zero. The tolerance
    // admits arcs that just touch, and the clamp below keeps acos defined for them.
    if (std::fabs(k) > R + kCoplanarTol)
        return;
    const double phi = std::atan2(B, A);
    // A cos t + B sin t equals R cos(t - phi), so the roots are phi ± acos(-k / R). For A = 2, B =
    // 0, k = -1, delta is pi / 3 and the roots are -pi / 3 and pi / 3; on a full circle from 0 the
    // first is wrapped to 5 pi / 3 below.
    const double c = std::max(-1.0, std::min(1.0, -k / R));
    const double delta = std::acos(c);
    std::vector<double> roots;
    roots.push_back(phi - delta);
    // At delta near 0 or pi the two roots coincide modulo a full turn: the arc touches the plane,
    // and one root is enough.
    if (delta > Math::angleEpsilon && Math::PI - delta > Math::angleEpsilon)
        roots.push_back(phi + delta);
    std::vector<double> inRange;
    for (double r : roots) {
        double u = std::fmod(r - t0, Math::PI2);
        if (u < 0.0)
            u += Math::PI2;
        // A root that rounding put just before t0 wraps to almost a full turn and would fall
        // outside a shorter arc. Snapping it to 0 keeps a hit at the start point.
        if (u >= Math::PI2 - Math::angleEpsilon)
            u = 0.0;
        if (t0 + u <= t1 + Math::angleEpsilon)
            inRange.push_back(t0 + std::min(u, t1 - t0));
    }
    std::sort(inRange.begin(), inRange.end());
    inRange.erase(std::unique(inRange.begin(), inRange.end(),
                              [](double a, double b) { return std::fabs(a - b) <= Math::angleEpsilon; }),
                  inRange.end());
    for (double t : inRange) {
        points.push_back(arc._PointOn(t));
        params.push_back(t + offset);
    }
}

// Any other curve: sign changes of the distance over a sampling, refined by bisection.
void IntersectSampled(const MbPlane& plane, const MbCurve3D& curve, double offset,
                      std::vector<MbCartPoint3D>& points, std::vector<double>& params)
{
    const double t0 = curve.GetTMin(), t1 = curve.GetTMax();
    if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0)
        return;
    const std::size_t n = 256;
    std::vector<double> d(n + 1);
    bool allOn = true;
    for (std::size_t i = 0; i <= n; ++i) {
        d[i] = plane.SignedDistance(curve._PointOn(t0 + (t1 - t0) * double(i) / double(n)));
        allOn = allOn && std::fabs(d[i]) <= kCoplanarTol;
    }
    if (allOn) {
        AddInPlane(curve, t0, t1, offset, points, params);
        return;
    }
    std::vector<MbCartPoint3D> pts;
    std::vector<double> ts;
    for (std::size_t i = 0; i <= n; ++i) {
        const double ti = t0 + (t1 - t0) * double(i) / double(n);
        // A sample within tolerance is taken as a hit itself. The sign test below demands that
        // both ends be off the plane, otherwise the same root would be reported by the sample and
        // again by the bisection.
        if (std::fabs(d[i]) <= kCoplanarTol) {
            if (ts.empty() || ti - ts.back() > Math::paramPrecision)
                ts.push_back(ti);
            continue;
        }
        if (i < n && std::fabs(d[i + 1]) > kCoplanarTol && (d[i] < 0.0) != (d[i + 1] < 0.0)) {
            double a = ti, b = t0 + (t1 - t0) * double(i + 1) / double(n), fa = d[i];
            for (int it = 0; it < 80 && b - a > Math::paramPrecision; ++it) {
                const double m = 0.5 * (a + b);
                const double fm = plane.SignedDistance(curve._PointOn(m));
                // The half that keeps the sign change is retained, so a always has the sign of fa
                // and b the opposite one.
                if ((fm < 0.0) == (fa < 0.0)) {
                    a = m;
                    fa = fm;
                } else
                    b = m;
            }
            ts.push_back(0.5 * (a + b));
        }
    }
    for (double t : ts) {
        points.push_back(curve._PointOn(t));
        params.push_back(t + offset);
    }
}

void IntersectAny(const MbPlane& plane, const MbCurve3D& curve, double offset, std::vector<MbCartPoint3D>& points,
                  std::vector<double>& params)
{
    if (const MbLine3D* line = dynamic_cast<const MbLine3D*>(&curve)) {
        IntersectLine(plane, *line, offset, points, params);
    } else if (const MbArc3D* arc = dynamic_cast<const MbArc3D*>(&curve)) {
        IntersectArc(plane, *arc, offset, points, params);
    } else if (const MbContour3D* contour = dynamic_cast<const MbContour3D*>(&curve)) {
        double start = offset;
        for (std::size_t i = 0; i < contour->GetSegmentsCount(); ++i) {
            const MbCurve3D* seg = contour->GetSegment(i);
            // Contour parameters run from 0 through each segment's length of parameter.
            const std::size_t before = params.size();
            // The offset turns the segment's own parameter into the contour's. With segments over
            // [0,2] and [5,8], the second gets start 2 and offset -3, so its 5 becomes 2 and its 8
            // becomes 5. Nested contours work the same way through the recursion.
            IntersectAny(plane, *seg, start - seg->GetTMin(), points, params);
            // A joint hit twice (end of one segment, start of the next) counts once.
            if (before > 0 && params.size() > before &&
                points[before].IsSame(points[before - 1], Math::LengthEps)) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(before));
                params.erase(params.begin() + static_cast<std::ptrdiff_t>(before));
            }
            start += seg->GetTMax() - seg->GetTMin();
        }
    } else {
        IntersectSampled(plane, curve, offset, points, params);
    }
}

} // namespace

std::size_t MbPlane::CurveIntersection(const MbCurve3D& curve, std::vector<MbCartPoint3D>& points,
                                       std::vector<double>& params) const
{
    // Both vectors are replaced, not extended, and stay parallel: params[i] is the curve parameter
    // of points[i].
    points.clear();
    params.clear();
    IntersectAny(*this, curve, 0.0, points, params);
    return points.size();
}

bool MbPlane::DistanceToCurve(const MbCurve3D& curve, double& u, double& v, double& t, double& dist) const
{
    std::vector<MbCartPoint3D> pts;
    std::vector<double> ts;
    if (CurveIntersection(curve, pts, ts) > 0) {
        t = ts.front();
        m_place.PointProjection(pts.front(), u, v);
        dist = 0.0;
        return true;
    }
    // No crossing: the curve keeps to one side; find its closest approach within its range.
    const double t0 = curve.GetTMin(), t1 = curve.GetTMax();
    // An unbounded range can't be sampled; the outputs are left unset when this returns false.
    if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0)
        return false;
    const std::size_t n = 128;
    double bestT = t0, best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i <= n; ++i) {
        const double s = t0 + (t1 - t0) * double(i) / double(n);
        const double d = std::fabs(SignedDistance(curve._PointOn(s)));
        if (d < best) {
            best = d;
            bestT = s;
        }
    }
    const double step = (t1 - t0) / double(n);
    // The best of the 129 samples is bracketed by one step on each side, clipped to the curve's
    // range, and golden section narrows that bracket to about 0.618 of its width per pass.
    double a = std::max(t0, bestT - step), b = std::min(t1, bestT + step);
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 60 && b - a > Math::paramPrecision; ++it) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (std::fabs(SignedDistance(curve._PointOn(c))) < std::fabs(SignedDistance(curve._PointOn(d))))
            b = d;
        else
            a = c;
    }
    const double refined = 0.5 * (a + b);
    // The refined parameter is accepted only if it beats the best sample, so the search can't make
    // the answer worse.
    if (std::fabs(SignedDistance(curve._PointOn(refined))) < best)
        bestT = refined;
    t = bestT;
    const MbCartPoint3D p = curve._PointOn(t);
    m_place.PointProjection(p, u, v);
    dist = std::fabs(SignedDistance(p));
    return true;
}

bool MbPlane::DistanceToSurface(const MbSurface& other, double& u1, double& v1, double& u2, double& v2,
                                double& dist) const
{
    MbPlacement3D op;
    if (!other.IsPlanar() || !other.GetPlacement(op, true))
        return false;
    const MbVector3D& n1 = m_place.GetAxisZ();
    const MbVector3D& n2 = op.GetAxisZ();
    if (n1.Colinear(n2, Math::angleRegion)) {
        // Parallel: the other plane's origin and its foot on this plane.
        const MbCartPoint3D& q = op.GetOrigin();
        m_place.PointProjection(q, u1, v1);
        // The point used on the other plane is its origin, whose local coordinates are 0, 0.
        u2 = v2 = 0.0;
        dist = m_place.DistanceToPoint(q);
        return true;
    }
    // Crossing planes: a point on both, the one nearest this plane's origin.
    const MbVector3D dir = n1 | n2;
    const double d1 = MbVector3D(m_place.GetOrigin()) * n1;
    const double d2 = MbVector3D(op.GetOrigin()) * n2;
    const double l2 = dir.Length2();
    // This point satisfies both plane equations. With n1 = (0,0,1), d1 = 2, n2 = (1,0,0), d2 = 3,
    // dir is (0,1,0) and pv is (3,0,2). The next step slides it along dir towards this plane's
    // origin; dir isn't unit length, hence the division by its squared length.
    const MbVector3D pv = ((n2 | dir) * d1 + (dir | n1) * d2) / l2;
    MbCartPoint3D p(pv.x, pv.y, pv.z);
    p = p + dir * (((m_place.GetOrigin() - p) * dir) / l2);
    m_place.PointProjection(p, u1, v1);
    op.PointProjection(p, u2, v2);
    dist = 0.0;
    return true;
}

void MbPlane::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    // A false answer from the registrar skips the plane, so an item shared within one operation
    // isn't moved a second time.
    if (reg && !reg->SetReference(this))
        return;
    m_place.Transform(m);
}

MbPlane* MbPlane::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbPlane(*this); });
}

bool MbPlane::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbPlane* p = dynamic_cast<const MbPlane*>(&other);
    // Placements are compared, not the infinite planes: the same plane with another origin or
    // turned axes counts as different.
    return p && m_place.IsSame(p->m_place, accuracy);
}
