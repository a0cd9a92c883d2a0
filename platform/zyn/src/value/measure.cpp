/*
 * Finds where lines meet triangles, planes, other lines and straight curves. The line functions
 * return false for parallel or degenerate input; the line-line and line-plane ones still fill
 * their outputs then, while the triangle test leaves t alone. Curve intersection turns both curves
 * into lines, uses the line-line function, and converts the resulting lengths back to curve
 * parameters.
 */
#include "zyn/measure.h"

#include <cmath>

bool LineTriangleIntersect(const MbFloatPoint3D& a, const MbFloatPoint3D& b, const MbFloatPoint3D& c,
                           const MbFloatAxis3D& axis, float tol, float& t)
{
    // Möller–Trumbore in double precision; the tolerance widens the barycentric bounds.
    const MbVector3D e1(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    // Widening before the subtraction avoids float rounding in the differences.
    const MbVector3D e2(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    const MbVector3D d(axis.axis.x, axis.axis.y, axis.axis.z);
    const MbVector3D p = d | e2;
    const double det = e1 * p;
    const double area2 = (e1 | e2).Length();
    // Rejects a triangle without area, a determinant that is not finite and a zero direction
    // before any division.
    if (!(area2 > 0.0) || !std::isfinite(det) || d.IsZero(0.0))
        return false;
    // Parallel when the direction lies (numerically) in the triangle's plane.
    if (std::fabs(det) <= 1e-12 * area2 * d.Length())
        return false;
    // The sign of det is not tested, so both faces count. For the triangle (0,0,0), (1,0,0),
    // (0,1,0) and a line from (0.25,0.25,5) along (0,0,-1), det is 1, u and v are 0.25 and t is 5.
    const double inv = 1.0 / det;
    const MbVector3D s(double(axis.origin.x) - a.x, double(axis.origin.y) - a.y, double(axis.origin.z) - a.z);
    const double u = (s * p) * inv;
    const MbVector3D q = s | e1;
    const double v = (d * q) * inv;
    // The tolerance is a fraction of the triangle's edges, not a length; a negative one counts as
    // zero.
    const double eps = tol > 0.0f ? double(tol) : 0.0;
    if (u < -eps || v < -eps || u + v > 1.0 + eps)
        return false;
    const double tt = (e2 * q) * inv;
    if (!std::isfinite(tt))
        return false;
    t = static_cast<float>(tt);
    return true;
}

bool LineLineNearestPoints(const MbLine3D& line1, const MbLine3D& line2, double& t1, double& t2, double& dist)
{
    const MbVector3D& d1 = line1.GetDirection();
    const MbVector3D& d2 = line2.GetDirection();
    const MbVector3D w(line2.GetOrigin(), line1.GetOrigin());
    const double b = d1 * d2;
    // This is the squared sine of the angle between the lines, hence the squared epsilon below.
    const double denom = 1.0 - b * b; // both directions are unit (or zero)
    if (line1.IsDegenerate() || line2.IsDegenerate() || denom <= Math::angleEpsilon * Math::angleEpsilon) {
        // Without a unique nearest pair, the first line's origin is used and projected onto the
        // second line.
        t1 = 0.0;
        t2 = line2.IsDegenerate() ? 0.0 : (line1.GetOrigin() - line2.GetOrigin()) * d2;
        dist = line1._PointOn(t1).DistanceToPoint(line2._PointOn(t2));
        return false;
    }
    const double d = d1 * w, e = d2 * w;
    // For the X axis and a line along Y through (3,-4,2), d is -3 and e is 4, giving t1 = 3, t2 =
    // 4 and a distance of 2.
    t1 = (b * e - d) / denom;
    t2 = (e - b * d) / denom;
    dist = line1._PointOn(t1).DistanceToPoint(line2._PointOn(t2));
    return true;
}

bool LinePlaneNearestPoints(const MbLine3D& line, const MbPlane& plane, double& t, double& u, double& v,
                            double& dist)
{
    const MbVector3D& n = plane.GetPlacement().GetAxisZ();
    const double dn = line.GetDirection() * n;
    const double k = plane.SignedDistance(line.GetOrigin());
    if (line.IsDegenerate() || std::fabs(dn) <= Math::angleEpsilon) {
        t = 0.0;
        plane.NearPointProjection(line.GetOrigin(), u, v);
        dist = std::fabs(k);
        return false;
    }
    // From a height of 6 with dn = -0.5, the line reaches the plane at t = 12.
    t = -k / dn;
    plane.NearPointProjection(line._PointOn(t), u, v);
    dist = 0.0;
    return true;
}

std::size_t CurveCurveIntersection(const MbCurve3D& curve1, const MbCurve3D& curve2, double tol,
                                   std::vector<double>& params1, std::vector<double>& params2)
{
    params1.clear();
    params2.clear();
    if (!curve1.IsStraight() || !curve2.IsStraight())
        return 0;
    // Each straight curve as an infinite line through its start, parameterised like the curve.
    auto asLine = [](const MbCurve3D& c, double& scale) {
        const MbCartPoint3D s = c._PointOn(c.GetTMin());
        MbVector3D d;
        c.FirstDer(c.GetTMin(), d);
        scale = d.Length();
        return MbLine3D(s, d);
    };
    double k1 = 0.0, k2 = 0.0;
    const MbLine3D l1 = asLine(curve1, k1), l2 = asLine(curve2, k2);
    double t1 = 0.0, t2 = 0.0, dist = 0.0;
    // Parallel lines yield no intersection even when they coincide.
    if (!LineLineNearestPoints(l1, l2, t1, t2, dist) || !(dist <= tol))
        return 0;
    // Back from arc length to each curve's own parameter.
    params1.push_back(curve1.GetTMin() + (k1 > 0.0 ? t1 / k1 : 0.0));
    // A curve running 10 units over parameters 0 to 1 has k = 10, so a length of 5 becomes 0.5.
    // The result is not clipped to the curve's range.
    params2.push_back(curve2.GetTMin() + (k2 > 0.0 ? t2 / k2 : 0.0));
    return 1;
}
