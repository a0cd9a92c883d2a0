/*
 * Works out closest points, distances and, where directions allow it, an angle for pairs of
 * points, curves and surfaces. The pair functions turn parameters from kernel queries into points
 * in the caller's MeasureGeometry and end in finish(), which derives the distances from the points
 * and rejects non-finite values. Fields a case does not reach are left as they were, so the record
 * passed in has to be fresh. After false it may be partly filled.
 */
#include "measurepair.h"

#include "zyn/box.h"
#include "zyn/curves.h"
#include "zyn/measure.h"
#include "zyn/placement.h"
#include "zyn/surfaces.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Measure {

namespace {

bool finite(const MbCartPoint3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool finite(const MbVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Distances from the point pairs; false when anything in the record is not finite.
bool finish(MeasureGeometry& g)
{
    // The stored points decide both distances, replacing what the kernel returned; code that moves
    // a point afterwards has to run this again.
    g.minDistance = g.nearFirst.DistanceToPoint(g.nearSecond);
    g.axisDistance = g.axisFirst.DistanceToPoint(g.axisSecond);
    for (const MbCartPoint3D* p : {&g.nearFirst, &g.nearSecond, &g.axisFirst, &g.axisSecond, &g.dimensionPoint,
                                   &g.angleVertex, &g.angleArm1, &g.angleArm2})
        if (!finite(*p))
            return false;
    return std::isfinite(g.minDistance) && std::isfinite(g.axisDistance) && std::isfinite(g.angle);
}

MbCartPoint3D pointOn(const MbSurface& s, double u, double v)
{
    MbCartPoint3D p;
    s.PointOn(u, v, p);
    return p;
}

MbVector3D normalOn(const MbSurface& s, double u, double v)
{
    MbVector3D n;
    s.Normal(u, v, n);
    return n;
}

// Takes nearFirst as the corner, so that must be set before. finish() has to follow, since the
// arms may bring in non-finite points.
void setArms(MeasureGeometry& g, const MbVector3D& arm1, const MbVector3D& arm2)
{
    g.angleVertex = g.nearFirst;
    g.angleArm1 = g.nearFirst + arm1;
    g.angleArm2 = g.nearFirst + arm2;
    g.armsValid = true;
}

} // namespace

bool measurePointPoint(const MbCartPoint3D& first, const MbCartPoint3D& second, MeasureGeometry& g)
{
    g.nearFirst = first;
    g.nearSecond = second;
    return finish(g);
}

bool measurePointCurve(const MbCartPoint3D& point, const MbCurve3D& curve, MeasureGeometry& g)
{
    g.nearFirst = point;
    double t = 0.0;
    if (!curve.NearPointProjection(point, t, false) || !std::isfinite(t))
        return false;
    g.nearSecond = curve._PointOn(t);
    return finish(g);
}

bool measureCurveCurve(const MbCurve3D& first, const MbCurve3D& second, MeasureGeometry& g)
{
    double t1 = 0.0, t2 = 0.0, dist = 0.0;
    if (!NearestPoints(first, false, second, false, t1, t2, dist))
        return false;
    g.nearFirst = first._PointOn(t1);
    g.nearSecond = second._PointOn(t2);
    if (!finish(g))
        return false;
    if (!first.IsStraight() || !second.IsStraight())
        return true;
    const MbCartPoint3D s1 = first._PointOn(first.GetTMin()), e1 = first._PointOn(first.GetTMax());
    const MbCartPoint3D s2 = second._PointOn(second.GetTMin()), e2 = second._PointOn(second.GetTMax());
    const MbLine3D line1(s1, e1), line2(s2, e2);
    std::vector<double> params1, params2;
    MbVector3D arm1, arm2;
    // The lines run on past the segments' ends, so segments that do not touch can still cross.
    // Segments starting at (1,0,0) along X and at (0,1,0) along Y meet at the origin, giving d1 =
    // (-1,0,0), d2 = (0,-1,0) and an angle of PI / 2.
    if (CurveCurveIntersection(line1, line2, Math::metricRegion, params1, params2) == 1) {
        const MbCartPoint3D i = line1._PointOn(params1.front());
        MbVector3D d1(s1, i), d2(s2, i);
        // A segment that starts at the crossing gives a vector without direction, so its far end
        // is used instead.
        if (d1.Length() < Math::LengthEps)
            d1 = MbVector3D(e1, i);
        if (d2.Length() < Math::LengthEps)
            d2 = MbVector3D(e2, i);
        g.angle = d1.Angle(d2);
        arm1 = d2;
        arm2 = d1;
    } else {
        // Parallel and skew lines do not cross, so the tangents stand in. Reversing the second
        // makes the arms agree with g.angle: tangents 0.5 apart give PI - 0.5 for both.
        MbVector3D tangent1, tangent2;
        first.Tangent(first.GetTMin(), tangent1);
        second.Tangent(second.GetTMin(), tangent2);
        g.angle = Math::PI - tangent1.Angle(tangent2);
        arm1 = tangent1;
        arm2 = -tangent2;
    }
    setArms(g, arm1, arm2);
    g.angleValid = true;
    return finish(g);
}

bool measurePointSurface(const MbCartPoint3D& point, const MbSurface& surface, MeasureGeometry& g)
{
    g.nearFirst = point;
    double u = 0.0, v = 0.0, dist = 0.0;
    // The nearest point of the bounded face, its boundary included.
    if (!NearestPoints(surface, point, u, v, dist))
        return false;
    g.nearSecond = pointOn(surface, u, v);
    g.dimensionPoint = g.nearSecond + normalOn(surface, u, v);
    return finish(g);
}

bool measureCurveSurface(const MbCurve3D& curve, const MbSurface& surface, const MbPlacement3D* placement,
                         MeasureGeometry& g)
{
    double u = 0.0, v = 0.0, t = 0.0, dist = 0.0;
    if (!surface.DistanceToCurve(curve, u, v, t, dist))
        return false;
    g.nearFirst = curve._PointOn(t);
    g.nearSecond = pointOn(surface, u, v);
    g.dimensionPoint = g.nearSecond + normalOn(surface, u, v);
    if (!finish(g))
        return false;
    if (!curve.IsStraight())
        return true;
    g.angleValid = true;
    MbVector3D tangent;
    curve.Tangent(curve.GetTMin(), tangent);
    MbAxis3D axis;
    if (placement) {
        const MbVector3D& n = placement->GetAxisZ();
        // A tangent 0.5 from the normal gives about 1.07 to the plane; the reversed tangent, at PI
        // - 0.5, gives the same through the absolute value.
        g.angle = std::fabs(Math::PI / 2.0 - tangent.Angle(n));
        setArms(g, n, tangent);
    } else if (surface.GetCylinderAxis(axis)) {
        g.angle = std::fabs(tangent.Angle(axis.GetAxisZ()));
        setArms(g, axis.GetAxisZ(), tangent);
    }
    return finish(g);
}

bool measureSurfaceSurface(const MbSurface& first, bool firstSense, const MbSurface& second, bool secondSense,
                           MeasureGeometry& g, bool angleArms)
{
    double u = 0.0, v = 0.0, s = 0.0, t = 0.0, dist = 0.0;
    if (!first.DistanceToSurface(second, u, v, s, t, dist))
        return false;
    g.nearFirst = pointOn(first, u, v);
    g.nearSecond = pointOn(second, s, t);
    g.dimensionPoint = g.nearFirst + normalOn(first, u, v);

    MbAxis3D axis1, axis2;
    bool hasAxis1 = false, hasAxis2 = false;
    SurfAxesDistAngle(first, firstSense, second, secondSense, angularTolerance(first, second), axis1, hasAxis1,
                      axis2, hasAxis2, g.axisFirst, g.axisSecond, g.angle, g.axisDistance);
    if (!finish(g))
        return false;

    // Arms in the planes of the two placements, square to their common line. The placements of
    // face copies face outward already: the senses are not applied again.
    MbPlacement3D place1, place2;
    if (angleArms && first.GetPlacement(place1, false) && second.GetPlacement(place2, false)) {
        const MbVector3D n1 = place1.Normal(), n2 = place2.Normal();
        const MbVector3D w = n1 | n2;
        MbVector3D a1 = w | n1;
        MbVector3D a2 = w | n2;
        double pu = 0.0, pv = 0.0;
        // The first arm is turned towards the bounded face. This must be settled before the second
        // arm is compared with it.
        if (!first.NearPointProjection(g.nearFirst + a1, pu, pv, false))
            a1 = -a1;
        // Reversing the second arm turns the angle between the arms into PI minus itself: with
        // g.angle 2.0 and arms about 1.14 apart, the flip brings them to 2.0.
        if (std::fabs(a1.Angle(a2) - g.angle) >= 1e-9)
            a2 = -a2;
        // Non-finite arms are left out, because finish() would otherwise reject the whole pair and
        // the distance with it.
        if (finite(a1) && finite(a2))
            setArms(g, a1, a2);
    }

    // Moves the axis pair to start at nearFirst and keeps its length: (0,0,0) and (0,0,5) with
    // nearFirst (3,0,0) become (3,0,0) and (3,0,5). The second point is set first because it needs
    // the old axisFirst.
    if (g.axisFirst != g.axisSecond) {
        g.axisSecond = g.nearFirst + MbVector3D(g.axisFirst, g.axisSecond);
        g.axisFirst = g.nearFirst;
    }
    g.angleValid = (first.IsPlanar() || hasAxis1) && (second.IsPlanar() || hasAxis2);
    return finish(g);
}

double angularTolerance(const MbSpaceItem& a, const MbSpaceItem& b)
{
    MbCube boxA, boxB;
    a.AddYourGabaritTo(boxA);
    b.AddYourGabaritTo(boxB);
    // Over a length d the angle 1e-6 / d makes an offset of about 1e-6. A diagonal of 100 gives
    // 1e-8, while 0.5 would give 2e-6 and is cut to the upper limit.
    const double d = std::max(boxA.GetDiagonal(), boxB.GetDiagonal());
    if (d > 1e-6)
        return std::min(std::max(1e-6 / d, 1e-12), 1.2566370614359173e-06);
    return 3.141592653589793e-08;
}

MbCartPoint3D dimensionPlanePoint(const MbCartPoint3D& p, const MbCartPoint3D& q)
{
    // q - w is the origin, so the plane runs through it unless p, q and the origin lie on one
    // line. Then Y serves, or Z if that line runs along Y: p (0,1,0) and q (0,3,0) give (0,3,-1).
    const MbVector3D w(q);
    const MbVector3D d(p, q);
    if (!d.Colinear(w, Math::angleRegion))
        return q - w;
    const MbVector3D y(0.0, 1.0, 0.0);
    if (!d.Colinear(y, Math::angleRegion))
        return q - y;
    return q - MbVector3D(0.0, 0.0, 1.0);
}

MbCartPoint3D curveDimensionPoint(const MbCurve3D& curve, const MbCartPoint3D& q)
{
    double t = 0.0;
    curve.NearPointProjection(q, t, false);
    MbVector3D d;
    curve.FirstDer(t, d);
    // One derivative step forward from q is tried first; if it does not project onto the
    // unextended curve, the step goes backward.
    const MbCartPoint3D c = q + d;
    double tc = 0.0;
    if (curve.NearPointProjection(c, tc, false))
        return c;
    return q - d;
}

} // namespace Measure
