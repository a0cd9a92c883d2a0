// Distances, nearest points, surface axes and areas over OpenCASCADE: one extrema routine
// (BRepExtrema_DistShapeShape) behind every nearest-point query of bounded curves and faces.
#include "occ/face_geometry.h"
#include "occ/occ_common.h"

#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/measure.h"
#include "zyn/placement.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zyn::detail {

namespace {

// Finds nearest points between curves, surfaces and points, and measures lengths, areas and the
// angle and distance between surface axes. A nearest-point query turns each object into a Side
// holding an OpenCASCADE shape, Extrema bounds whichever side is unbounded and solves for the
// minimum, and the found points are then mapped back to parameters of the caller's objects. Two
// extended straight curves take a separate line-to-line path, since neither could bound the other.
// Those shape-based queries catch OpenCASCADE failures and report them as false, and they write
// the distance only after the parameters have been found.
gp_Pnt ToGp(const MbCartPoint3D& p)
{
    return gp_Pnt(p.x, p.y, p.z);
}
MbCartPoint3D FromGp(const gp_Pnt& p)
{
    return MbCartPoint3D(p.X(), p.Y(), p.Z());
}

bool Finite(const MbCartPoint3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Interval of the box's projection onto a line (origin + t·dir, dir unit), widened a little.
bool Reach(const Bnd_Box& box, const gp_Pnt& origin, const gp_Dir& dir, double& lo, double& hi)
{
    // A void box has no corners, and asking it for them raises an exception.
    if (box.IsVoid())
        return false;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    // The interval starts inverted, so the first corner sets both ends.
    lo = std::numeric_limits<double>::max();
    hi = -lo;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the corner: i = 5 takes x1, y0 and z1.
        const gp_Pnt c(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
        // As dir is unit length, t is a distance from origin, which is also how OpenCASCADE
        // parametrises lines and planes.
        const double t = gp_Vec(origin, c).Dot(gp_Vec(dir));
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // Keeps the foot of any point in the box clear of the ends, and gives a single point a real
    // interval: a reach of 0 to 20 becomes -3 to 23, and 5 to 5 becomes 4 to 6.
    const double margin = 1.0 + 0.1 * (hi - lo);
    lo -= margin;
    hi += margin;
    return std::isfinite(lo) && std::isfinite(hi);
}

// One side of a nearest-point query: a shape standing for the curve, surface or point, and
// whether the shape's edge or face parameters are the object's own.
struct Side {
    // Stays null when the object could not be turned into a shape, or until Bound has given it an
    // extent; Extrema refuses a side that is still null after that.
    TopoDS_Shape shape;
    // Borrowed from the caller and used again after the extrema, to project found points back.
    const MbCurve3D* curve = nullptr;
    const MbSurface* surface = nullptr;
    bool ownParameters = false;
    // A straight curve to extend over the other side's reach once that side is known.
    std::optional<gp_Lin> lineToExtend;
    // An unbounded plane, to bound over the other side's reach.
    std::optional<gp_Ax3> planeToBound;
};

TopoDS_Shape LineSegment(const gp_Lin& line, double t0, double t1)
{
    // Ends that coincide cannot make an edge, so a vertex stands in and its parameter is later
    // found by projection. Written as a negation so that NaN ends up here too.
    if (!(t1 - t0 > Math::lengthEpsilon))
        return BRepBuilderAPI_MakeVertex(ElCLib::Value(t0, line)).Vertex();
    return BRepBuilderAPI_MakeEdge(line, t0, t1).Edge();
}

// A polyline through the curve, for kinds without an exact OpenCASCADE twin; its points are
// projected back onto the curve afterwards.
TopoDS_Shape Polyline(const MbCurve3D& curve)
{
    std::vector<MbCartPoint3D> pts;
    curve.CalculatePolygon(MbStepData(ist_SpaceStep, Math::metricRegion), pts);
    if (pts.empty())
        return TopoDS_Shape();
    BRepBuilderAPI_MakePolygon poly;
    std::size_t added = 0;
    for (const MbCartPoint3D& p : pts) {
        // One bad point voids the whole polyline; the null shape then makes the query return
        // false.
        if (!Finite(p))
            return TopoDS_Shape();
        poly.Add(ToGp(p));
        ++added;
    }
    // A lone point, or points that all coincide, yield no wire, so the curve is treated as a
    // single point.
    if (added < 2 || !poly.IsDone())
        return BRepBuilderAPI_MakeVertex(ToGp(pts.front())).Vertex();
    return poly.Wire();
}

// Tries the exact forms first and falls back to a polyline. Extension applies only to straight
// edges and lines, whose shape is left unset until the other side's reach is known. A null edge
// yields a side without a shape, which fails the query later.
Side CurveSide(const MbCurve3D& curve, bool ext)
{
    Side s;
    s.curve = &curve;
    if (const MbEdgeCurve* ec = dynamic_cast<const MbEdgeCurve*>(&curve)) {
        if (ec->Edge().IsNull())
            return s;
        if (ext && curve.IsStraight()) {
            // The adaptor applies the edge's placement, so the line is already in the same space
            // as the other side.
            BRepAdaptor_Curve a(ec->Edge());
            s.lineToExtend = a.Line();
        } else {
            s.shape = ec->Edge();
        }
        s.ownParameters = true;
        return s;
    }
    if (const MbLine3D* line = dynamic_cast<const MbLine3D*>(&curve)) {
        // A zero direction would make gp_Dir raise, so a degenerate line becomes a vertex and
        // keeps ownParameters false.
        if (line->IsDegenerate()) {
            s.shape = BRepBuilderAPI_MakeVertex(ToGp(line->GetOrigin())).Vertex();
            return s;
        }
        const MbVector3D& d = line->GetDirection();
        // gp_Dir normalises, so parameters on this line are lengths from the origin. Passing them
        // on as the curve's own relies on MbLine3D measuring its parameter in the same way.
        const gp_Lin l(ToGp(line->GetOrigin()), gp_Dir(d.x, d.y, d.z));
        if (ext)
            s.lineToExtend = l;
        else
            s.shape = LineSegment(l, line->GetTMin(), line->GetTMax());
        s.ownParameters = true;
        return s;
    }
    if (const MbArc3D* arc = dynamic_cast<const MbArc3D*>(&curve)) {
        const MbPlacement3D& pl = arc->GetPlacement();
        // Built from X and Y instead of read from the placement, so that the angle runs from X
        // towards Y even in a left-handed placement.
        const MbVector3D n = pl.GetAxisX() | pl.GetAxisY();
        const MbVector3D& x = pl.GetAxisX();
        const double a = arc->GetMajorRadius(), b = arc->GetMinorRadius();
        // OpenCASCADE requires an ellipse's major radius to be no smaller than its minor one; arcs
        // that break this, or have a vanishing radius, go to the polyline below.
        if (a > Math::lengthEpsilon && b > Math::lengthEpsilon && a >= b && !n.IsZero()) {
            const gp_Ax2 ax(ToGp(pl.GetOrigin()), gp_Dir(n.x, n.y, n.z), gp_Dir(x.x, x.y, x.z));
            Handle(Geom_Curve) c;
            if (std::fabs(a - b) <= Math::lengthEpsilon)
                c = new Geom_Circle(ax, a);
            else
                c = new Geom_Ellipse(ax, a, b);
            s.shape = BRepBuilderAPI_MakeEdge(c, arc->GetTMin(), arc->GetTMax()).Edge();
            s.ownParameters = true;
            return s;
        }
    }
    // Edge parameters of a polyline say nothing about the curve, so ownParameters stays false and
    // the found point is projected. The ext flag has no effect on curves that get this far.
    s.shape = Polyline(curve);
    return s;
}

// Only face surfaces and planes get a usable side. A plane has no shape until Bound cuts a
// rectangle from it, and any other surface keeps a null shape, so the query returns false.
Side SurfaceSide(const MbSurface& surface)
{
    Side s;
    s.surface = &surface;
    if (const MbFaceSurface* fs = dynamic_cast<const MbFaceSurface*>(&surface)) {
        s.shape = fs->Face();
        s.ownParameters = true;
    } else if (const MbPlane* plane = dynamic_cast<const MbPlane*>(&surface)) {
        const MbPlacement3D& pl = plane->GetPlacement();
        const MbVector3D n = pl.GetAxisX() | pl.GetAxisY();
        const MbVector3D& x = pl.GetAxisX();
        if (!n.IsZero()) {
            s.planeToBound = gp_Ax3(ToGp(pl.GetOrigin()), gp_Dir(n.x, n.y, n.z), gp_Dir(x.x, x.y, x.z));
            s.ownParameters = true;
        }
    }
    return s;
}

// Coordinates that are not finite leave the shape null, which Extrema turns into a false result.
Side PointSide(const MbCartPoint3D& p)
{
    Side s;
    if (Finite(p))
        s.shape = BRepBuilderAPI_MakeVertex(ToGp(p)).Vertex();
    return s;
}

// Gives an extended line or an unbounded plane the extent the other side can reach.
bool Bound(Side& side, const Side& other)
{
    // Nothing to bound: the side is ready if it already has a shape.
    if (!side.lineToExtend && !side.planeToBound)
        return !side.shape.IsNull();
    // Two unbounded sides, such as a plane and an extended line, cannot give each other an extent,
    // so the query ends here.
    if (other.shape.IsNull())
        return false;
    Bnd_Box box;
    // The last argument keeps any triangulation out of it, so the box follows the exact geometry
    // and not a mesh that cuts inside a curved face.
    BRepBndLib::Add(other.shape, box, Standard_False);
    if (side.lineToExtend) {
        const gp_Lin& l = *side.lineToExtend;
        double lo = 0.0, hi = 0.0;
        if (!Reach(box, l.Location(), l.Direction(), lo, hi))
            return false;
        side.shape = LineSegment(l, lo, hi);
        return true;
    }
    const gp_Ax3& ax = *side.planeToBound;
    double u0, u1, v0, v1;
    if (!Reach(box, ax.Location(), ax.XDirection(), u0, u1) || !Reach(box, ax.Location(), ax.YDirection(), v0, v1))
        return false;
    // The ranges lie along the plane's own axes, so face parameters are plane parameters. For the
    // XY plane and a point at (2, 3, 7), the rectangle is about u 1 to 3 and v 2 to 4.
    side.shape = BRepBuilderAPI_MakeFace(gp_Pln(ax), u0, u1, v0, v1).Face();
    return true;
}

// Parameters of a nearest point found on the side's shape: the shape's own where its edge or
// face carries it, else the point projected onto the curve or surface.
bool CurveParameter(const Side& side, const BRepExtrema_DistShapeShape& dss, int first, int solution, double& t)
{
    // A nonzero first means this side was the first shape given to the extrema, zero the second;
    // solutions count from 1.
    const BRepExtrema_SupportType type = first ? dss.SupportTypeShape1(solution) : dss.SupportTypeShape2(solution);
    // A solution at an end is supported by a vertex and has no edge parameter to ask for, so it
    // takes the projection below.
    if (side.ownParameters && type == BRepExtrema_IsOnEdge) {
        if (first)
            dss.ParOnEdgeS1(solution, t);
        else
            dss.ParOnEdgeS2(solution, t);
        return std::isfinite(t);
    }
    const gp_Pnt p = first ? dss.PointOnShape1(solution) : dss.PointOnShape2(solution);
    // The projection gets a defined starting value. It may run past the curve's ends only if the
    // side was extended, as the found point can then lie beyond them.
    t = side.curve->GetTMin();
    return side.curve->NearPointProjection(FromGp(p), t, side.lineToExtend.has_value()) && std::isfinite(t);
}

bool SurfaceParameters(const Side& side, const BRepExtrema_DistShapeShape& dss, int first, int solution, double& u,
                       double& v)
{
    const BRepExtrema_SupportType type = first ? dss.SupportTypeShape1(solution) : dss.SupportTypeShape2(solution);
    if (side.ownParameters && type == BRepExtrema_IsInFace) {
        if (first)
            dss.ParOnFaceS1(solution, u, v);
        else
            dss.ParOnFaceS2(solution, u, v);
        return std::isfinite(u) && std::isfinite(v);
    }
    // A point on the face's boundary: the surface holds it, so its projection is the point.
    const MbCartPoint3D p = FromGp(first ? dss.PointOnShape1(solution) : dss.PointOnShape2(solution));
    u = v = 0.0;
    // Tried within the surface's bounds first, and only then with extension allowed.
    if (side.surface->NearPointProjection(p, u, v, false) || side.surface->NearPointProjection(p, u, v, true))
        return std::isfinite(u) && std::isfinite(v);
    return false;
}

// The one extrema routine: nearest points of two shapes, the first solution.
bool Extrema(Side& a, Side& b, std::unique_ptr<BRepExtrema_DistShapeShape>& out)
{
    // Either side may be the unbounded one: if it is a, b's shape bounds it in the first call, and
    // if it is b, a's shape does so in the second.
    if (!Bound(a, b) || !Bound(b, a))
        return false;
    // Only minima are asked for. Parallel edges can have many equally near pairs; the callers take
    // solution 1.
    auto dss = std::make_unique<BRepExtrema_DistShapeShape>(a.shape, b.shape, Extrema_ExtFlag_MIN);
    if (!dss->IsDone() || dss->NbSolution() < 1 || !std::isfinite(dss->Value()))
        return false;
    out = std::move(dss);
    return true;
}

} // namespace

// ---- bounded edge curves: exact projection and length ----

bool MbEdgeCurve::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext,
                                      const std::pair<double, double>* range) const
{
    if (!m_curve || !Finite(p))
        return false;
    try {
        double first = 0.0, last = 0.0;
        TopLoc_Location loc;
        // The curve comes apart from its location, so below the point is moved into the curve's
        // frame by the inverse. Parameters are the same in both frames.
        Handle(Geom_Curve) c = BRep_Tool::Curve(m_edge, loc, first, last);
        // An edge may carry no 3D curve; the base class then does the projection.
        if (c.IsNull())
            return MbCurve3D::NearPointProjection(p, t, ext, range);
        double lo = m_t0, hi = m_t1;
        if (range) {
            // The range may come reversed and is clipped to the edge. On an edge from 0 to 10, (8,
            // 3) gives 3 to 8, while (12, 15) gives lo = 12 and hi = 10, which fails the test
            // below.
            lo = std::max(lo, std::min(range->first, range->second));
            hi = std::min(hi, std::max(range->first, range->second));
        }
        if (!(lo <= hi))
            return false;
        gp_Pnt target = ToGp(p);
        if (!loc.IsIdentity())
            target.Transform(loc.Transformation().Inverted());
        GeomAPI_ProjectPointOnCurve proj;
        // Only a straight edge without a range is searched over its whole underlying curve; in
        // every other case the search stays between lo and hi.
        if (ext && !range && IsStraight())
            proj.Init(target, c);
        else
            proj.Init(target, c, lo, hi);
        double bestT = lo, best = std::numeric_limits<double>::max();
        for (int i = 1; i <= proj.NbPoints(); ++i) {
            if (proj.Distance(i) < best) {
                best = proj.Distance(i);
                bestT = proj.Parameter(i);
            }
        }
        // The ends are candidates too: the projection finds only where the curve is square to p.
        if (!(ext && !range && IsStraight())) {
            // On a segment along X from 0 to 10, the point (15, 2) has no square foot. The ends
            // lie about 15.1 and 5.4 away, so t becomes 10.
            for (double end : {lo, hi}) {
                const double d = c->Value(end).Distance(target);
                if (d < best) {
                    best = d;
                    bestT = end;
                }
            }
        }
        // No candidate was found, so t is left as the caller set it.
        if (!std::isfinite(bestT) || best == std::numeric_limits<double>::max())
            return false;
        t = bestT;
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

double MbEdgeCurve::CalculateMetricLength() const
{
    if (!m_curve)
        return 0.0;
    try {
        // The adaptor is shared by users of this curve object, so its evaluation is serialised.
        // The guard lives inside the try block and is released before the handler calls the base
        // class, which matters because this mutex is not recursive.
        std::lock_guard<std::mutex> g(m_evalLock);
        const double len = GCPnts_AbscissaPoint::Length(*m_curve, m_t0, m_t1);
        return std::isfinite(len) ? len : 0.0;
    } catch (const Standard_Failure&) {
        return MbCurve3D::CalculateMetricLength();
    }
}

// ---- bounded face surfaces: distances to curves and surfaces ----

bool MbFaceSurface::DistanceToCurve(const MbCurve3D& curve, double& u, double& v, double& t, double& dist) const
{
    // Neither object is extended: the nearest points stay within the face's boundary and between
    // the curve's ends.
    return NearestPoints(*this, false, curve, false, u, v, t, dist);
}

bool MbFaceSurface::DistanceToSurface(const MbSurface& other, double& u1, double& v1, double& u2, double& v2,
                                      double& dist) const
{
    if (m_face.IsNull())
        return false;
    EnsureInit();
    try {
        Side a = SurfaceSide(*this);
        Side b = SurfaceSide(other);
        std::unique_ptr<BRepExtrema_DistShapeShape> dss;
        if (!Extrema(a, b, dss))
            return false;
        // The flags 1 and 0 must match the order in which a and b went into Extrema. When the
        // second lookup fails, u1 and v1 may already have changed, but dist has not.
        if (!SurfaceParameters(a, *dss, 1, 1, u1, v1) || !SurfaceParameters(b, *dss, 0, 1, u2, v2))
            return false;
        dist = dss->Value();
        return true;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("surface distance failed: ") + e.GetMessageString());
    }
    return false;
}

} // namespace zyn::detail

using namespace zyn::detail;

bool NearestPoints(const MbCurve3D& curve1, bool ext1, const MbCurve3D& curve2, bool ext2, double& t1, double& t2,
                   double& dist)
{
    if (ext1 && ext2 && curve1.IsStraight() && curve2.IsStraight()) {
        // Two infinite lines: no box to bound either by.
        std::vector<double> p1, p2;
        // The lines are rebuilt from each curve's end points, so their parameters need not be the
        // curves' own. The nearest points are therefore projected back onto the curves, with
        // extension allowed.
        const MbLine3D l1(curve1._PointOn(curve1.GetTMin()), curve1._PointOn(curve1.GetTMax()));
        const MbLine3D l2(curve2._PointOn(curve2.GetTMin()), curve2._PointOn(curve2.GetTMax()));
        if (l1.IsDegenerate() || l2.IsDegenerate())
            return false;
        double a = 0.0, b = 0.0;
        LineLineNearestPoints(l1, l2, a, b, dist);
        t1 = curve1.GetTMin();
        t2 = curve2.GetTMin();
        return curve1.NearPointProjection(l1._PointOn(a), t1, true) &&
               curve2.NearPointProjection(l2._PointOn(b), t2, true) && std::isfinite(dist);
    }
    EnsureInit();
    try {
        Side a = CurveSide(curve1, ext1);
        Side b = CurveSide(curve2, ext2);
        std::unique_ptr<BRepExtrema_DistShapeShape> dss;
        if (!Extrema(a, b, dss))
            return false;
        if (!CurveParameter(a, *dss, 1, 1, t1) || !CurveParameter(b, *dss, 0, 1, t2))
            return false;
        dist = dss->Value();
        return true;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("curve distance failed: ") + e.GetMessageString());
    }
    return false;
}

bool NearestPoints(const MbSurface& surface, bool extSurface, const MbCurve3D& curve, bool extCurve, double& u,
                   double& v, double& t, double& dist)
{
    (void)extSurface; // faces stay within their boundary; planes are unbounded already
    EnsureInit();
    try {
        Side a = SurfaceSide(surface);
        Side b = CurveSide(curve, extCurve);
        std::unique_ptr<BRepExtrema_DistShapeShape> dss;
        // Fails for an unbounded plane against an extended straight curve, as neither side has a
        // box to bound the other.
        if (!Extrema(a, b, dss))
            return false;
        if (!SurfaceParameters(a, *dss, 1, 1, u, v) || !CurveParameter(b, *dss, 0, 1, t))
            return false;
        dist = dss->Value();
        return true;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("surface-curve distance failed: ") + e.GetMessageString());
    }
    return false;
}

bool NearestPoints(const MbSurface& surface, const MbCartPoint3D& p, double& u, double& v, double& dist)
{
    EnsureInit();
    try {
        Side a = SurfaceSide(surface);
        Side b = PointSide(p);
        std::unique_ptr<BRepExtrema_DistShapeShape> dss;
        // Only the surface has parameters to recover; the point's side serves the distance alone.
        if (!Extrema(a, b, dss) || !SurfaceParameters(a, *dss, 1, 1, u, v))
            return false;
        dist = dss->Value();
        return true;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("surface-point distance failed: ") + e.GetMessageString());
    }
    return false;
}

namespace {

// A planar surface's normal (outward for face copies) or a surface of revolution's axis.
bool Direction(const MbSurface& s, MbVector3D& dir, MbAxis3D& axis, bool& hasAxis)
{
    // Asked before the planar test, so hasAxis is set whatever the outcome, and the caller can use
    // the axis even when this returns false.
    hasAxis = s.GetCylinderAxis(axis);
    if (s.IsPlanar()) {
        MbPlacement3D place;
        if (!s.GetPlacement(place, true))
            return false;
        dir = place.GetAxisZ();
        return !dir.IsZero();
    }
    if (hasAxis) {
        dir = axis.GetAxisZ();
        return true;
    }
    return false;
}

} // namespace

bool SurfAxesDistAngle(const MbSurface& surface1, bool /*sense1*/, const MbSurface& surface2, bool /*sense2*/,
                       double tolerance, MbAxis3D& axis1, bool& hasAxis1, MbAxis3D& axis2, bool& hasAxis2,
                       MbCartPoint3D& point1, MbCartPoint3D& point2, double& angle, double& axisDistance)
{
    MbVector3D d1, d2;
    const bool dir1 = Direction(surface1, d1, axis1, hasAxis1);
    const bool dir2 = Direction(surface2, d2, axis2, hasAxis2);
    point1 = point2 = MbCartPoint3D();
    angle = 0.0;
    axisDistance = 0.0;
    // A tolerance that is zero, negative or not finite is replaced by the default angular one; the
    // same value decides parallelism and the snapping of the angle.
    const double tol = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : Math::angleRegion;
    if (hasAxis1 && hasAxis2) {
        const MbVector3D& a1 = axis1.GetAxisZ();
        const MbVector3D& a2 = axis2.GetAxisZ();
        if (a1.Colinear(a2, tol)) {
            // Parallel axes: any square segment; the one from the first axis's origin.
            point1 = axis1.GetOrigin();
            // Parallel axes have no single common perpendicular. For axes along Z through (0, 0,
            // 0) and (3, 4, 9), point2 is (3, 4, 0) and the distance 5.
            point2 = axis2.PointProjection(point1);
        } else {
            const MbLine3D l1(axis1.GetOrigin(), a1), l2(axis2.GetOrigin(), a2);
            double t1 = 0.0, t2 = 0.0, dist = 0.0;
            LineLineNearestPoints(l1, l2, t1, t2, dist);
            point1 = l1._PointOn(t1);
            point2 = l2._PointOn(t2);
        }
        axisDistance = point1.DistanceToPoint(point2);
    }
    // Reached after the axis results are filled in, so a false return speaks only of the angle;
    // hasAxis1 and hasAxis2 tell whether the points and distance hold.
    if (!dir1 || !dir2)
        return false;
    angle = d1.Angle(d2);
    // Snaps near-parallel directions to exact values: with a tolerance of 0.01, 0.004 becomes 0
    // and 3.138 becomes PI.
    if (angle < tol)
        angle = 0.0;
    else if (Math::PI - angle < tol)
        angle = Math::PI;
    return std::isfinite(angle);
}

// Only surfaces backed by a face have an area here. Zero stands alike for an unbounded plane, a
// null face, a failed integration and a result that is not finite.
double CalculateArea(const MbSurface& surface, double /*accuracy*/)
{
    const MbFaceSurface* fs = dynamic_cast<const MbFaceSurface*>(&surface);
    if (!fs || fs->Face().IsNull())
        return 0.0;
    EnsureInit();
    try {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(fs->Face(), props);
        const double area = props.Mass();
        return std::isfinite(area) ? area : 0.0;
    } catch (const Standard_Failure& e) {
        Log(2, std::string("area failed: ") + e.GetMessageString());
    }
    return 0.0;
}
