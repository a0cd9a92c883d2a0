// Measuring services of the kernel layer against OpenCASCADE alone and closed forms: nearest
// points of bounded curves and faces (and the extended view line of picking), exact edge
// projection and length, surface axes, trimmed areas and mass properties.
#include "occ/face_geometry.h"
#include "occ_test_util.h"

#include "zyn/mass.h"
#include "zyn/measure.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gtest/gtest.h>

#include <cmath>

using zyn::detail::MbEdgeCurve;
using zyn::detail::MbFaceSurface;

namespace {

gp_Pnt Gp(const MbCartPoint3D& p)
{
    return gp_Pnt(p.x, p.y, p.z);
}

// Reference distance from OCCT. A failed computation gives -1, which no real distance can equal,
// so the comparison in the caller fails instead of passing by chance.
double Occ(const TopoDS_Shape& a, const TopoDS_Shape& b)
{
    BRepExtrema_DistShapeShape d(a, b);
    return d.IsDone() ? d.Value() : -1.0;
}

// Runs from (5, 0, 0) over (0, 5, 0) to (-5, 0, 0), so its length is 5 pi and points with negative
// y are nearest to an end.
TopoDS_Edge HalfCircle()
{
    return BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 5.0), 0.0, M_PI).Edge();
}

// A free-form curve in space with no closed form, for which OCCT supplies the expected values. The
// spline approximates the seven points, so they need not lie exactly on it.
TopoDS_Edge Wavy()
{
    TColgp_Array1OfPnt pts(1, 7);
    for (int i = 1; i <= 7; ++i)
        pts(i) = gp_Pnt(2.0 * i, std::sin(0.8 * i) * 3.0, 0.3 * i * i);
    return BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(pts).Curve()).Edge();
}

// The box spans 10 x 20 x 30 from the origin. A plane is taken when its surface point at the first
// U and V has Z 30; if none matches, a null face is returned.
TopoDS_Face TopOfBox()
{
    for (TopExp_Explorer e(zyn::testkit::MakeBox(), TopAbs_FACE); e.More(); e.Next()) {
        BRepAdaptor_Surface s(TopoDS::Face(e.Current()));
        if (s.GetType() == GeomAbs_Plane &&
            std::fabs(s.Value(s.FirstUParameter(), s.FirstVParameter()).Z() - 30) < 1e-9)
            return TopoDS::Face(e.Current());
    }
    return TopoDS_Face();
}

} // namespace

// Compares projection and length with what OCCT computes for the same edge, once for a circle and
// once for a spline.
TEST(KernelMeasure, EdgeProjectionAndLengthAreExact)
{
    for (const TopoDS_Edge& edge : {HalfCircle(), Wavy()}) {
        const MbEdgeCurve curve(edge);
        BRepAdaptor_Curve a(edge);
        EXPECT_NEAR(curve.CalculateMetricLength(), GCPnts_AbscissaPoint::Length(a), 1e-9);
        // Points around the edge, some beyond its ends: the projection is the edge's nearest point.
        for (const MbCartPoint3D& p : {MbCartPoint3D(0, -7, 1), MbCartPoint3D(3, 9, -2), MbCartPoint3D(20, 0, 30),
                                       MbCartPoint3D(-8, -1, 0), MbCartPoint3D(7, 2, 4)}) {
            double t = 0.0;
            // With the last argument false the curve is not extended, so the parameter must stay
            // within the edge's own range, as the next two checks require.
            ASSERT_TRUE(curve.NearPointProjection(p, t, false));
            EXPECT_GE(t, curve.GetTMin());
            EXPECT_LE(t, curve.GetTMax());
            const double expected = Occ(BRepBuilderAPI_MakeVertex(Gp(p)).Vertex(), edge);
            // Distances are compared, not parameters, because the nearest point need not be
            // unique: (0, -7, 1) is sqrt(75) away from both ends of the half circle.
            EXPECT_NEAR(p.DistanceToPoint(curve._PointOn(t)), expected, 1e-9);
        }
    }
    // A second check against the closed form, which does not depend on OCCT's own length
    // integration.
    EXPECT_NEAR(MbEdgeCurve(HalfCircle()).CalculateMetricLength(), 5.0 * M_PI, 1e-12);
}

// Each row gives two bounded curves and their true distance. The last part repeats the two
// segments with extension allowed, where the answer changes from about 14.46 to 3.
TEST(KernelMeasure, NearestPointsOfBoundedCurves)
{
    const MbEdgeCurve arc(HalfCircle()), wave(Wavy());
    // Skew segments whose lines meet outside both ranges: the ends are nearest.
    const MbLine3D a(MbCartPoint3D(10, 0, 0), MbCartPoint3D(20, 0, 0));
    // The nearest ends are (10, 0, 0) and (0, 10, 3), so the distance is sqrt(100 + 100 + 9),
    // about 14.46.
    const MbLine3D b(MbCartPoint3D(0, 10, 3), MbCartPoint3D(0, 20, 3));
    // The curves are held by reference, so they must outlive the table.
    struct Row {
        const char* name;
        const MbCurve3D& first;
        const MbCurve3D& second;
        double expected;
    };
    // The same two segments as OCCT edges, needed because Occ works on shapes.
    const TopoDS_Shape segA = BRepBuilderAPI_MakeEdge(gp_Pnt(10, 0, 0), gp_Pnt(20, 0, 0)).Edge();
    const TopoDS_Shape segB = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 10, 3), gp_Pnt(0, 20, 3)).Edge();
    const Row rows[] = {
        {"segments", a, b, std::sqrt(200.0 + 9.0)},
        {"arc and segment", arc, a, Occ(HalfCircle(), segA)},
        {"arc and wave", arc, wave, Occ(HalfCircle(), Wavy())},
        {"wave and segment", wave, b, Occ(Wavy(), segB)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        double t1 = 0.0, t2 = 0.0, dist = -1.0;
        ASSERT_TRUE(NearestPoints(r.first, false, r.second, false, t1, t2, dist));
        EXPECT_NEAR(dist, r.expected, 1e-7);
        // Evaluates both curves at the returned parameters, so a right distance with wrong
        // parameters still fails.
        EXPECT_NEAR(r.first._PointOn(t1).DistanceToPoint(r.second._PointOn(t2)), r.expected, 1e-7);
        EXPECT_TRUE(t1 >= r.first.GetTMin() - 1e-12 && t1 <= r.first.GetTMax() + 1e-12);
        EXPECT_TRUE(t2 >= r.second.GetTMin() - 1e-12 && t2 <= r.second.GetTMax() + 1e-12);
    }
    // Extended, the same lines meet their closest at the lines' own nearest points.
    double t1 = 0.0, t2 = 0.0, dist = -1.0;
    // Extended, the first line reaches (0, 0, 0) and the second (0, 0, 3), which lie 3 apart.
    ASSERT_TRUE(NearestPoints(a, true, b, true, t1, t2, dist));
    EXPECT_NEAR(dist, 3.0, 1e-12);
    // The parameter is a length from the first point: x = 10 + t is 0 at t = -10. A parameter
    // running from 0 to 1 over the segment would give -1 here.
    EXPECT_NEAR(t1, -10.0, 1e-12);
}

TEST(KernelMeasure, ViewLineNearestToAFace)
{
    // Picking asks for the point of the extended view line nearest to the bounded face; the line
    // usually misses the face.
    const MbFaceSurface top(TopOfBox());
    struct Row {
        const char* name;
        MbCartPoint3D origin;
        MbVector3D direction;
        double distance;
        MbCartPoint3D onLine;
    };
    // The face covers x 0 to 10 and y 0 to 20 at z 30. The line at x = 50 is therefore 40 from the
    // edge x = 10. The slanted one reaches z 30 at t = -37.5, where x = -20 + 22.5 = 2.5, so it
    // hits the face only when followed backwards.
    const Row rows[] = {
        {"hits", {5, 5, 100}, {0, 0, -1}, 0.0, {5, 5, 30}},
        {"misses beside", {50, 10, 100}, {0, 0, -1}, 40.0, {50, 10, 30}},
        {"misses, slanted, behind its origin", {-20, 10, 0}, {-0.6, 0, -0.8}, 0.0, {2.5, 10, 30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The second argument is a direction here, not an end point as in the curve test above.
        const MbLine3D line(r.origin, r.direction);
        double u = 0.0, v = 0.0, t = 0.0, dist = -1.0;
        ASSERT_TRUE(NearestPoints(top, false, line, true, u, v, t, dist));
        EXPECT_NEAR(dist, r.distance, 1e-7);
        EXPECT_LT(line._PointOn(t).DistanceToPoint(r.onLine), 1e-6);
        MbCartPoint3D onFace;
        top.PointOn(u, v, onFace);
        EXPECT_NEAR(onFace.z, 30.0, 1e-9);
        // Ties the two answers together: the face point from u and v and the line point from t
        // must really be the reported distance apart.
        EXPECT_NEAR(onFace.DistanceToPoint(line._PointOn(t)), r.distance, 1e-7);
    }
}

TEST(KernelMeasure, SurfaceAxesAndAreas)
{
    // The first axis runs along z through the origin. The second runs along x at y = 7, z = 3.
    // They are perpendicular and come closest at (0, 0, 3) and (0, 7, 3), 7 apart.
    const TopoDS_Shape c1 = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -5), gp_Dir(0, 0, 1)), 2.0, 10.0).Shape();
    const TopoDS_Shape c2 = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(-5, 7, 3), gp_Dir(1, 0, 0)), 1.0, 10.0).Shape();
    // Finds the side face, the only cylindrical one; the two caps are planes.
    const auto lateral = [](const TopoDS_Shape& s) {
        for (TopExp_Explorer e(s, TopAbs_FACE); e.More(); e.Next())
            if (BRepAdaptor_Surface(TopoDS::Face(e.Current())).GetType() == GeomAbs_Cylinder)
                return TopoDS::Face(e.Current());
        return TopoDS_Face();
    };
    const MbFaceSurface s1(lateral(c1)), s2(lateral(c2)), top(TopOfBox());
    MbAxis3D a1, a2;
    bool h1 = false, h2 = false;
    MbCartPoint3D p1, p2;
    double angle = -1.0, axisDistance = -1.0;
    ASSERT_TRUE(SurfAxesDistAngle(s1, true, s2, true, 1e-9, a1, h1, a2, h2, p1, p2, angle, axisDistance));
    EXPECT_TRUE(h1 && h2);
    EXPECT_NEAR(angle, M_PI / 2, 1e-12);
    EXPECT_NEAR(axisDistance, 7.0, 1e-12);
    EXPECT_LT(p1.DistanceToPoint(MbCartPoint3D(0, 0, 3)), 1e-12);
    EXPECT_LT(p2.DistanceToPoint(MbCartPoint3D(0, 7, 3)), 1e-12);
    // A plane and an axis: the angle of normal and axis, no segment.
    ASSERT_TRUE(SurfAxesDistAngle(top, true, s1, true, 1e-9, a1, h1, a2, h2, p1, p2, angle, axisDistance));
    EXPECT_FALSE(h1);
    // The top of the box has a normal along z, parallel to the cylinder's axis. The variables
    // still hold pi/2 and 7 from the call before, so the zeros also show that both outputs are
    // written.
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axisDistance, 0.0);

    // The trimmed face's area: a disc with a hole, not its plane or the disc alone.
    const gp_Ax2 ax(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    const TopoDS_Wire outer = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(ax, 5.0)).Edge()).Wire();
    TopoDS_Wire inner = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(ax, 2.0)).Edge()).Wire();
    // OCCT expects a hole's wire to run against the outer one, so the circle, built in the same
    // direction, is turned round before it is added.
    inner.Reverse();
    BRepBuilderAPI_MakeFace ring(outer, Standard_True);
    ring.Add(inner);
    // The disc of radius 5 less the hole of radius 2: pi * (25 - 4) = 21 pi.
    EXPECT_NEAR(CalculateArea(MbFaceSurface(ring.Face()), 0.375), 21.0 * M_PI, 1e-9);
    // The side face alone, without the caps: 2 pi * 2 * 10 = 40 pi.
    EXPECT_NEAR(CalculateArea(s1, 0.375), 40.0 * M_PI, 1e-9);
    EXPECT_EQ(CalculateArea(MbPlane(), 0.375), 0.0);
}

namespace {

// Gives the calculation a budget of solids. Each Progress call uses up its amount, and IsCancel
// answers true once nothing is left. The other methods let the work go on, so IsCancel is the only
// way it can be stopped.
class CancelAfter : public IProgressIndicator
{
public:
    explicit CancelAfter(int solids) : m_left(solids) {}
    bool Query(int) override { return true; }
    bool Initialize(std::size_t range, std::size_t, const IProgressMsg&) override
    {
        // Kept so that the test can check how many steps were announced.
        m_range = range;
        return true;
    }
    bool Progress(std::size_t n) override
    {
        m_left -= int(n);
        return true;
    }
    void Success() override {}
    bool IsCancel() override { return m_left <= 0; }
    void SetCancel(bool) override {}
    void Stop() override {}
    std::size_t m_range = 0;

private:
    int m_left;
};

// Builds the input for MassInertiaProperties from pairs of solid and placement and returns the
// result. The success flag goes out through ok when the caller asks for it.
InertiaProperties Mass(const std::vector<std::pair<const MbSolid*, MbMatrix3D>>& placed, double density,
                       IProgressIndicator* progress = nullptr, bool* ok = nullptr)
{
    RPArray<SolidMIAttire> solids;
    for (const auto& [solid, matrix] : placed)
        solids.Add(new SolidMIAttire(*solid, density, matrix));
    RPArray<AssemblyMIAttire> none;
    const AssemblyMIAttire input(none, solids, MbMatrix3D());
    // The input takes the entries over from the array and leaves it empty, so they must not be
    // used through the array after this point.
    EXPECT_TRUE(solids.empty());
    InertiaProperties p;
    // An impossible area as a marker: if it is still -1 after the call, the properties were not
    // written.
    p.area = -1.0;
    const bool done = MassInertiaProperties(input, 0.35, p, progress);
    if (ok)
        *ok = done;
    return p;
}

} // namespace

// Checks one box against closed forms, then three placements of it against OCCT, then cancelling.
TEST(KernelMeasure, MassOfPlacedSolids)
{
    SPtr<MbSolid> box(zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
    for (double density : {1.0, 7.85e-6}) {
        SCOPED_TRACE(density);
        const InertiaProperties p = Mass({{box.get(), MbMatrix3D()}}, density);
        EXPECT_NEAR(p.volume, 6000.0, 1e-6);
        // Twice the sum of 10 * 20, 10 * 30 and 20 * 30, which is 2 * 1100. Like the volume, it
        // must not change with the density.
        EXPECT_NEAR(p.area, 2200.0, 1e-6);
        EXPECT_NEAR(p.mass, 6000.0 * density, 1e-6 * density);
        EXPECT_LT(p.centre.DistanceToPoint(MbCartPoint3D(5, 10, 15)), 1e-9);
        // About the centre: 6000 * (20² + 30²) / 12 = 650000, times the density.
        EXPECT_NEAR(p.centralInertia.El(0, 0), 6.5e5 * density, 1e-3 * density);
        // About the origin, not the centre: the central product is zero by symmetry, and the shift
        // adds -6000 * 5 * 10 = -300000.
        EXPECT_NEAR(p.inertia.El(0, 1), -3e5 * density, 1e-3 * density);
        // The sum of the three moments is tested, so their order does not matter.
        EXPECT_NEAR(p.principalMoments.x + p.principalMoments.y + p.principalMoments.z,
                    (6.5e5 + 5e5 + 2.5e5) * density, 1e-3 * density);
    }

    // One solid placed twice, turned and scaled: integrated once, carried to each placement.
    MbMatrix3D turned;
    turned.RotateAbout(MbVector3D(1, 2, 3), 0.9);
    turned.Move(40, -10, 7);
    MbMatrix3D scaled = turned;
    scaled.Scale(2.0);
    MbMatrix3D sheared; // not a similarity: the shape itself is transformed
    sheared.Scale(2.0, 1.0, 1.0);
    const InertiaProperties p = Mass({{box.get(), turned}, {box.get(), scaled}, {box.get(), sheared}}, 1.0);
    // The reference transforms the shape itself for each placement and integrates it anew, without
    // any shortcut for repeated solids.
    GProp_GProps occ;
    for (const MbMatrix3D& m : {turned, scaled, sheared}) {
        GProp_GProps v;
        BRepGProp::VolumeProperties(zyn::detail::TransformShape(zyn::testkit::MakeBox(), m.GetData()), v);
        occ.Add(v);
    }
    // Volume grows with the product of the scale factors: 1 for the turned box, 2 * 2 * 2 = 8 for
    // the scaled one and 2 * 1 * 1 = 2 for the stretched one, 66000 in all.
    EXPECT_NEAR(p.volume, 6000.0 * (1 + 8 + 2), 1e-6);
    EXPECT_NEAR(p.mass, occ.Mass(), 1e-6);
    EXPECT_LT(p.centre.DistanceToPoint(
                  MbCartPoint3D(occ.CentreOfMass().X(), occ.CentreOfMass().Y(), occ.CentreOfMass().Z())),
              1e-8);
    // OCCT gives this matrix about the centre of mass, hence the comparison with centralInertia,
    // and its indices start at 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p.centralInertia.El(i, j), occ.MatrixOfInertia().Value(i + 1, j + 1),
                        1e-6 * p.centralInertia.El(0, 0));

    // A progress indicator cancels between solids and leaves the properties alone.
    CancelAfter cancel(1);
    bool ok = true;
    const InertiaProperties stopped = Mass({{box.get(), turned}, {box.get(), scaled}}, 1.0, &cancel, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(stopped.area, -1.0);
    // The range counts placements: both entries share one box, yet two steps are announced.
    EXPECT_EQ(cancel.m_range, 2u);
}
