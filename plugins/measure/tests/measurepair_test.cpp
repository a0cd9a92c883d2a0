// Pairs of vertices, curves and surfaces: distances against OpenCASCADE on the placed shapes,
// angles, dimension items, the tolerances and the faults the computations guard against.
#include "measure_fixtures.h"
#include "measurepair.h"

#include "occ/face_geometry.h"
#include "zyn/curves.h"
#include "zyn/dimensions.h"
#include "zyn/measure.h"
#include "zyn/surfaces.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Measure;
using namespace mtest;

namespace {

using ObjectPtr = std::shared_ptr<AbsMeasureObject>;

// No accuracy is passed: pairs of vertices, curves and surfaces are measured without one, unlike
// composites.
MeasureResult Pair(const ObjectPtr& a, const ObjectPtr& b, int kind)
{
    return a->measure(kind, b.get(), nullptr);
}

ObjectPtr Curve(MbCurve3D* curve)
{
    // Takes a reference to the new curve before the measure object is made. When it goes out of
    // scope the curve stays alive through the reference held by the measure object.
    SPtr<MbCurve3D> hold(curve);
    return std::make_shared<CurveMeasure>(curve);
}

ObjectPtr Line(const MbCartPoint3D& a, const MbCartPoint3D& b)
{
    return Curve(new MbLine3D(a, b));
}

double AngleOf(const MbDimension& d)
{
    // An angular dimension's placement origin is its vertex.
    const MbCartPoint3D& v = d.GetPlacement().GetOrigin();
    // The arms run from the vertex to the dimension's two points. The result lies between 0 and pi
    // and does not depend on the order of the arms.
    return MbVector3D(v, d.GetFirstPoint()).Angle(MbVector3D(v, d.GetSecondPoint()));
}

// None of the solids has a density, since distances and angles make no use of mass.
struct Shapes {
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox());
    SPtr<MbSolid> cylinder = Solid(zyn::testkit::MakeCylinder());
    SPtr<MbSolid> wave1 = Solid(zyn::testkit::MakeBSplineFace(40.0));
    SPtr<MbSolid> wave2 = Solid(zyn::testkit::MakeBSplineFace(45.0, 1.3));
};

} // namespace

TEST(MeasurePairs, DistancesMatchOpenCascadeOnPlacedShapes)
{
    const Shapes s;
    // Two different oblique placements, so that hardly anything stays parallel to a world axis and
    // an error in applying a matrix changes the distance.
    const MbMatrix3D a = Placement(MbVector3D(1, 1, 0), 0.7, MbVector3D(15, -4, 9));
    const MbMatrix3D b = Placement(MbVector3D(0, 1, 1), -0.4, MbVector3D(5, 8, -3));
    const MbMatrix3D id;
    // The solid is needed beside its item because the OpenCASCADE shape used as the reference is
    // looked up in it. The matrix goes to both computations alike.
    struct Side {
        const MbSolid* solid;
        MbTopologyItem* item;
        MbMatrix3D matrix;
    };
    struct Row {
        const char* name;
        Side first, second;
    };
    // Mixed kinds appear in either order, such as vertex-edge and edge-vertex. In the row with one
    // solid both edges share a placement, which leaves their distance as it was in the box: from
    // (10, 0, 0) to (10, 20, 0), that is 20.
    const Row rows[] = {
        {"vertex-vertex",
         {s.box.get(), VertexAt(*s.box, gp_Pnt(10, 20, 30)), a},
         {s.cylinder.get(), VertexAt(*s.cylinder, gp_Pnt(35, 0, 10)), b}},
        {"vertex-edge",
         {s.box.get(), VertexAt(*s.box, gp_Pnt(0, 20, 0)), a},
         {s.cylinder.get(), EdgeAt(*s.cylinder, gp_Pnt(30, 5, 10)), b}},
        {"edge-vertex",
         {s.cylinder.get(), EdgeAt(*s.cylinder, gp_Pnt(30, -5, 0)), b},
         {s.box.get(), VertexAt(*s.box, gp_Pnt(10, 0, 30)), a}},
        {"edge-edge",
         {s.box.get(), EdgeAt(*s.box, gp_Pnt(10, 10, 30)), a},
         {s.cylinder.get(), EdgeAt(*s.cylinder, gp_Pnt(30, 5, 10)), b}},
        {"edge-edge same solid",
         {s.box.get(), EdgeAt(*s.box, gp_Pnt(5, 0, 0)), a},
         {s.box.get(), EdgeAt(*s.box, gp_Pnt(10, 20, 15)), a}},
        {"edge-face",
         {s.box.get(), EdgeAt(*s.box, gp_Pnt(10, 10, 30)), a},
         {s.cylinder.get(), FaceAt(*s.cylinder, gp_Pnt(30, 5, 5)), b}},
        {"face-edge",
         {s.cylinder.get(), FaceAt(*s.cylinder, gp_Pnt(30, 5, 5)), b},
         {s.box.get(), EdgeAt(*s.box, gp_Pnt(0, 10, 0)), a}},
        {"face-face",
         {s.box.get(), FaceAt(*s.box, gp_Pnt(5, 10, 30)), a},
         {s.cylinder.get(), FaceAt(*s.cylinder, gp_Pnt(30, 5, 5)), b}},
        {"face-face planes",
         {s.box.get(), FaceAt(*s.box, gp_Pnt(10, 10, 15)), a},
         {s.cylinder.get(), FaceAt(*s.cylinder, gp_Pnt(30, 0, 10)), b}},
        {"vertex-face",
         {s.cylinder.get(), VertexAt(*s.cylinder, gp_Pnt(35, 0, 0)), b},
         {s.box.get(), FaceAt(*s.box, gp_Pnt(5, 0, 15)), a}},
        {"face-vertex beyond the face",
         {s.box.get(), FaceAt(*s.box, gp_Pnt(5, 10, 0)), id},
         {s.box.get(), VertexAt(*s.box, gp_Pnt(10, 20, 30)), b}},
        {"b-spline faces", {s.wave1.get(), s.wave1->GetFace(0), id}, {s.wave2.get(), s.wave2->GetFace(0), b}},
        {"edge-b-spline face",
         {s.box.get(), EdgeAt(*s.box, gp_Pnt(10, 10, 30)), a},
         {s.wave1.get(), s.wave1->GetFace(0), id}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A lookup point that lies on nothing gives a null item. The assertion names the row
        // before the item is used.
        ASSERT_TRUE(r.first.item && r.second.item);
        const double expected = OccDistance(PlacedShape(*r.first.solid, *r.first.item, r.first.matrix),
                                            PlacedShape(*r.second.solid, *r.second.item, r.second.matrix));
        // A negative reference value is no distance, so the test stops before comparing anything
        // with it.
        ASSERT_GE(expected, 0.0);
        const ObjectPtr first = Topo(r.first.item, r.first.matrix), second = Topo(r.second.item, r.second.matrix);
        const MeasureResult d = Pair(first, second, Measure::Distance);
        ASSERT_EQ(d.kind, Measure::Distance);
        // The limit is absolute up to a distance of 1 and relative beyond it: 1e-7 for 0.5, but
        // 2e-6 for 20.
        EXPECT_LT(std::fabs(d.value(Main).toDouble() - expected), 1e-7 * std::max(1.0, expected))
            << d.value(Main).toDouble() << " vs " << expected;
        // The pair's order never changes the computation.
        const MeasureResult back = Pair(second, first, Measure::Distance);
        EXPECT_EQ(back.text(), d.text());
        EXPECT_NEAR(back.value(Main).toDouble(), d.value(Main).toDouble(), 1e-9);
        // The linear dimension spans the measured distance (faces that touch get none).
        if (expected < 1e-6 && d.dimensions.isEmpty())
            continue;
        ASSERT_FALSE(d.dimensions.isEmpty());
        const MbDimension& dim = *d.dimensions.front();
        EXPECT_EQ(dim.IsA(), st_LinearDimension);
        // The two points of the first dimension must lie as far apart as the shapes do, not merely
        // somewhere on them.
        EXPECT_NEAR(dim.GetFirstPoint().DistanceToPoint(dim.GetSecondPoint()), expected, 1e-6);
    }
}

TEST(MeasurePairs, EdgeCases)
{
    const Shapes s;
    // Radius 3 on the same axis as the cylinder of radius 5, which leaves a gap of 5 - 3 = 2
    // between the two sides.
    SPtr<MbSolid> inner =
        Solid(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 0, 0), gp_Dir(0, 0, 1)), 3.0, 10.0).Shape());
    // The axis is 20 away along Y, so the gap is 20 - 5 - 3 = 12 while the axes are 20 apart.
    SPtr<MbSolid> beside =
        Solid(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 20, 0), gp_Dir(0, 0, 1)), 3.0, 10.0).Shape());
    const ObjectPtr cornerX = Topo(EdgeAt(*s.box, gp_Pnt(5, 0, 0)));
    const ObjectPtr cornerY = Topo(EdgeAt(*s.box, gp_Pnt(0, 10, 0)));
    const ObjectPtr circle = Topo(EdgeAt(*s.cylinder, gp_Pnt(30, 5, 10)));
    const ObjectPtr vertex = Topo(VertexAt(*s.box, gp_Pnt(10, 20, 30)));
    const ObjectPtr top = Topo(FaceAt(*s.box, gp_Pnt(5, 10, 30)));
    const ObjectPtr bottom = Topo(FaceAt(*s.box, gp_Pnt(5, 10, 0)));
    const ObjectPtr side = Topo(FaceAt(*s.box, gp_Pnt(10, 10, 15)));
    const ObjectPtr wave = Topo(s.wave1->GetFace(0));
    const ObjectPtr outer = Topo(FaceAt(*s.cylinder, gp_Pnt(30, 5, 5)));
    const ObjectPtr coaxial = Topo(FaceAt(*inner, gp_Pnt(30, 3, 5)));
    const ObjectPtr parallel = Topo(FaceAt(*beside, gp_Pnt(30, 23, 5)));
    // Runs 10 above the top face of the box, which lies at z = 30.
    const ObjectPtr above = Line(MbCartPoint3D(0, 0, 40), MbCartPoint3D(10, 0, 40));
    const ObjectPtr along = Line(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
    const ObjectPtr alongSame = Line(MbCartPoint3D(0, 5, 0), MbCartPoint3D(10, 5, 0));
    // The same segment as the one before with its ends swapped. The angle between edges depends on
    // their direction, so the two give different results.
    const ObjectPtr alongBack = Line(MbCartPoint3D(10, 5, 0), MbCartPoint3D(0, 5, 0));
    // A second object on the same corner, so that the pair of coincident vertices is not one
    // object measured against itself.
    const ObjectPtr twin = Topo(VertexAt(*s.box, gp_Pnt(10, 20, 30)));

    struct Row {
        const char* name;
        ObjectPtr first, second;
        int kind;
        const char* text; // null: the empty result
        double value;     // NaN: not checked
        int dimensions;   // -1: not checked
        double dimAngle;  // angle of the angular dimension's arms; NaN: not checked
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Edges pointing the same way give pi and opposite ones 0, the reverse of the angle between
    // their directions. Faces go by their outward normals: top and bottom of the box look apart
    // and give pi. Parallel pairs get no angular dimension, as their arms have no common corner.
    // At distance zero two vertices keep a linear dimension, while two touching edges have none.
    const Row rows[] = {
        {"coincident vertices keep their dimension", vertex, twin, 2, "point to point", 0.0, 1, nan},
        {"corner edges meet square", cornerX, cornerY, 1, "curve to curve", M_PI / 2, 1, M_PI / 2},
        {"corner edges touch", cornerX, cornerY, 2, "curve to curve", 0.0, 0, nan},
        {"parallel edges the same way", along, alongSame, 1, "curve to curve", M_PI, 0, nan},
        {"parallel edges opposite ways", along, alongBack, 1, "curve to curve", 0.0, 0, nan},
        {"parallel edges apart", along, alongSame, 2, "curve to curve", 5.0, 1, nan},
        {"edge parallel to a plane", top, above, 1, "surface to curve", 0.0, 0, nan},
        {"edge and plane, edge first", above, top, 1, "surface to curve", 0.0, 0, nan},
        {"edge above a plane", above, top, 2, "surface to curve", 10.0, 1, nan},
        // Its arms are the normal and the edge: they show the complement of the angle.
        {"edge square to a plane", side, cornerX, 1, "surface to curve", M_PI / 2, 1, 0.0},
        {"edge against a free-form face", above, wave, 1, "surface to curve", 0.0, 0, nan},
        {"curved edge gives no angle", circle, cornerX, 1, nullptr, nan, -1, nan},
        {"curved edge and face give no angle", circle, top, 1, nullptr, nan, -1, nan},
        {"vertex gives no angle", vertex, cornerX, 1, nullptr, nan, -1, nan},
        {"vertex and face give no angle", top, vertex, 1, nullptr, nan, -1, nan},
        {"parallel faces", top, bottom, 2, "surface to surface", 30.0, 1, nan},
        {"parallel faces' angle", top, bottom, 1, "surface to surface", M_PI, 0, nan},
        {"square faces", bottom, side, 1, "surface to surface", M_PI / 2, 1, M_PI / 2},
        {"coaxial cylinders", outer, coaxial, 2, "surface to surface", 2.0, 1, nan},
        {"parallel cylinders", outer, parallel, 2, "surface to surface", 12.0, 2, nan},
        {"free-form faces give no angle", wave, top, 1, nullptr, nan, -1, nan},
        {"unknown kind", top, bottom, 4, nullptr, nan, -1, nan},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.first && r.second);
        const MeasureResult m = Pair(r.first, r.second, r.kind);
        // A null text marks rows that must give nothing at all, so there is no kind, text or value
        // to look at.
        if (!r.text) {
            EXPECT_TRUE(m.isEmpty());
            continue;
        }
        EXPECT_EQ(m.kind, r.kind);
        EXPECT_EQ(m.text(), QString::fromLatin1(r.text));
        // NaN is unequal to itself, so the marker for an unchecked value has to be recognised by
        // isnan().
        if (!std::isnan(r.value)) {
            EXPECT_NEAR(m.value(Main).toDouble(), r.value, 1e-7);
        }
        if (r.dimensions >= 0) {
            EXPECT_EQ(m.dimensions.size(), r.dimensions);
        }
        // The number of dimensions was compared without stopping the test, so the list may still
        // be empty at this point.
        if (!std::isnan(r.dimAngle) && !m.dimensions.isEmpty()) {
            EXPECT_EQ(m.dimensions.front()->IsA(), st_AngularDimension);
            EXPECT_NEAR(AngleOf(*m.dimensions.front()), r.dimAngle, 1e-9);
        }
    }

    // The corner's angular dimension sits at the corner.
    const MeasureResult corner = Pair(cornerX, cornerY, Measure::Angle);
    ASSERT_EQ(corner.dimensions.size(), 1);
    // The two edges run along X and Y and meet at the origin, which therefore has to be the vertex
    // of the dimension.
    EXPECT_LT(corner.dimensions.front()->GetPlacement().GetOrigin().DistanceToPoint(MbCartPoint3D()), 1e-9);
    // Coaxial cylinders: no axis distance; parallel ones: the axes' distance and its dimension.
    EXPECT_FALSE(Pair(outer, coaxial, Measure::Distance).value(AxisDistance).isValid());
    const MeasureResult axes = Pair(outer, parallel, Measure::Distance);
    EXPECT_NEAR(axes.value(AxisDistance).toDouble(), 20.0, 1e-9);
    // The first dimension is the one between the sides, 12 long. The one for the axes follows it.
    EXPECT_NEAR(axes.dimensions.at(1)->GetFirstPoint().DistanceToPoint(axes.dimensions.at(1)->GetSecondPoint()),
                20.0, 1e-9);
}

TEST(MeasurePairs, ReversedFaceIsTurnedOutwardOnce)
{
    const Shapes s;
    MbFace* bottom = FaceAt(*s.box, gp_Pnt(5, 10, 0));
    ASSERT_NE(bottom, nullptr);
    // The precondition of the test: the bottom face runs against its surface, whose own normal
    // points up into the box.
    EXPECT_FALSE(bottom->IsSameSense());
    // OpenCASCADE's outward normal: the surface's, turned for a reversed face.
    const TopoDS_Face face = TopoDS::Face(PlacedShape(*s.box, *bottom, MbMatrix3D::identity));
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    BRepAdaptor_Surface adaptor(face);
    // First derivatives are enough for a normal. It is taken in the middle of the parameter range,
    // and the same parameters serve for the copy below.
    BRepLProp_SLProps props(adaptor, 0.5 * (u0 + u1), 0.5 * (v0 + v1), 1, 1e-9);
    gp_Dir outward = props.Normal();
    // The adaptor's normal is that of the surface and knows nothing of the face's orientation, so
    // a reversed face has to be turned by hand.
    if (face.Orientation() == TopAbs_REVERSED)
        outward.Reverse();
    EXPECT_NEAR(outward.Z(), -1.0, 1e-12);

    const auto copy = std::dynamic_pointer_cast<SurfaceMeasure>(Topo(bottom));
    ASSERT_TRUE(copy && copy->placement());
    // The copy still reports the reversed sense although its surface has already been turned. Code
    // that turned the normal again because of sense() would make it point into the solid.
    EXPECT_FALSE(copy->sense());
    MbVector3D n;
    copy->surface()->Normal(0.5 * (u0 + u1), 0.5 * (v0 + v1), n);
    EXPECT_NEAR(n.z, outward.Z(), 1e-12);
    EXPECT_NEAR(copy->placement()->GetAxisZ().z, -1.0, 1e-12);
    MbPlacement3D place;
    // The surface normal, the stored placement and the placement asked from the surface must agree
    // on the direction. Turning just one of them would break the angles or the arms of the
    // dimensions.
    ASSERT_TRUE(copy->surface()->GetPlacement(place, false));
    EXPECT_NEAR(place.Normal().z, -1.0, 1e-12);

    // The kernel's direction query uses the outward normal as it is.
    const ObjectPtr top = Topo(FaceAt(*s.box, gp_Pnt(5, 10, 30)));
    MbAxis3D a1, a2;
    // The outputs start with values that differ from the expected ones, true for the flags and -1
    // for the distance, so the checks also show that the call wrote them.
    bool h1 = true, h2 = true;
    MbCartPoint3D p1, p2;
    double angle = 0.0, axisDistance = -1.0;
    EXPECT_TRUE(SurfAxesDistAngle(*copy->surface(), false,
                                  *std::static_pointer_cast<SurfaceMeasure>(top)->surface(), true, 1e-9, a1, h1, a2,
                                  h2, p1, p2, angle, axisDistance));
    // The outward normals of bottom and top are exactly opposite. A normal turned twice would give
    // 0 here.
    EXPECT_EQ(angle, M_PI);
    EXPECT_FALSE(h1 || h2);
    EXPECT_EQ(axisDistance, 0.0);
    // And the arms of a square pair lie on the faces' sides of the corner.
    const ObjectPtr side = Topo(FaceAt(*s.box, gp_Pnt(10, 10, 15)));
    const MeasureResult square = Pair(Topo(bottom), side, Measure::Angle);
    ASSERT_EQ(square.dimensions.size(), 1);
    // Arms on the wrong side of a face could still be square to it, so the case complements the
    // check of the normals above.
    EXPECT_NEAR(AngleOf(*square.dimensions.front()), M_PI / 2, 1e-9);
}

TEST(MeasurePairs, TiltedPlates)
{
    SPtr<MbSolid> lower = Solid(zyn::testkit::MakeLowerPlate());
    for (double tilt : {0.0, 30.0}) {
        SCOPED_TRACE(tilt);
        SPtr<MbSolid> upper = Solid(zyn::testkit::MakeUpperPlate(tilt));
        gp_Trsf turn;
        // The tilt turns the plate about a line along X through (0, 0, 6), in degrees converted to
        // radians. The same transformation is applied to the lookup points, which would otherwise
        // miss the faces of the tilted plate.
        turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 6), gp_Dir(1, 0, 0)), tilt * M_PI / 180.0);
        const ObjectPtr lowerTop = Topo(FaceAt(*lower, gp_Pnt(5, 5, 1)));
        const ObjectPtr upperBottom = Topo(FaceAt(*upper, gp_Pnt(5, 5, 6).Transformed(turn)));
        const ObjectPtr upperTop = Topo(FaceAt(*upper, gp_Pnt(5, 5, 7).Transformed(turn)));
        ASSERT_TRUE(lowerTop && upperBottom && upperTop);
        // The lower plate's top is at z = 1 and the line of rotation at z = 6. Points on that line
        // do not move, so the smallest distance stays 5 at either tilt.
        EXPECT_NEAR(Pair(lowerTop, upperBottom, Measure::Distance).value(Main).toDouble(), 5.0, 1e-9);
        // Both faces are upper sides, so their outward normals enclose the tilt itself: 0, or pi/6
        // for 30 degrees. With the lower side of the upper plate it would be pi minus the tilt.
        const MeasureResult angle = Pair(lowerTop, upperTop, Measure::Angle);
        EXPECT_NEAR(angle.value(Main).toDouble(), tilt * M_PI / 180.0, 1e-12);
        EXPECT_EQ(angle.dimensions.size(), tilt == 0.0 ? 0 : 1);
        if (!angle.dimensions.isEmpty()) {
            EXPECT_NEAR(AngleOf(*angle.dimensions.front()), tilt * M_PI / 180.0, 1e-9);
        }
    }
}

namespace {

// Kernel objects whose queries fail, as broken geometry's may.
class LostLine : public MbLine3D
{
public:
    using MbLine3D::MbLine3D;
    // Fails without writing the parameter, so a caller that ignored the return value would go on
    // with whatever it had put there.
    bool NearPointProjection(const MbCartPoint3D&, double&, bool, const std::pair<double, double>*) const override
    {
        return false;
    }
};

// An otherwise normal face surface without a placement. The inherited constructors let it be made
// from the same OpenCASCADE face as the real one.
class NoPlacementFace : public zyn::detail::MbFaceSurface
{
public:
    using MbFaceSurface::MbFaceSurface;
    bool GetPlacement(MbPlacement3D&, bool) const override { return false; }
};

// Leaves the geometry of the cylinder as it is and withholds just the axis.
class NoAxisFace : public zyn::detail::MbFaceSurface
{
public:
    using MbFaceSurface::MbFaceSurface;
    bool GetCylinderAxis(MbAxis3D&) const override { return false; }
};

// Counterpart of Curve() for surfaces: no placement is supplied and the sense is that of the
// surface, so whatever else is needed must come from the surface's own queries.
ObjectPtr Surface(MbSurface* surface)
{
    SPtr<MbSurface> hold(surface);
    return std::make_shared<SurfaceMeasure>(surface, nullptr, true);
}

} // namespace

TEST(MeasurePairs, FailingQueriesGiveEmptyResults)
{
    const Shapes s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ObjectPtr good = std::make_shared<VertexMeasure>(MbCartPoint3D(1, 2, 3));
    // One coordinate that is not a number is enough to spoil the distance. It is tried against a
    // vertex, a face and an edge, as these are computed in different ways.
    const ObjectPtr broken = std::make_shared<VertexMeasure>(MbCartPoint3D(nan, 0, 0));
    EXPECT_TRUE(Pair(good, broken, Measure::Distance).isEmpty());
    EXPECT_TRUE(Pair(broken, Topo(s.box->GetFace(0)), Measure::Distance).isEmpty());
    EXPECT_TRUE(Pair(broken, Topo(EdgeAt(*s.box, gp_Pnt(5, 0, 0))), Measure::Distance).isEmpty());

    // A projection that fails leaves no point at the origin behind.
    const ObjectPtr lost = Curve(new LostLine(MbCartPoint3D(0, 0, 5), MbCartPoint3D(10, 0, 5)));
    // Both orders are tried, so the failure has to be noticed whichever side the curve is on.
    EXPECT_TRUE(Pair(lost, good, Measure::Distance).isEmpty());
    EXPECT_TRUE(Pair(good, lost, Measure::Distance).isEmpty());

    // A surface without a placement: the angle is reported, without a dimension.
    const TopoDS_Face cylinderSide =
        TopoDS::Face(PlacedShape(*s.cylinder, *FaceAt(*s.cylinder, gp_Pnt(30, 5, 5)), MbMatrix3D::identity));
    const ObjectPtr noPlacement = Surface(new NoPlacementFace(cylinderSide));
    const ObjectPtr boxSide = Topo(FaceAt(*s.box, gp_Pnt(5, 0, 15)));
    const MeasureResult angle = Pair(noPlacement, boxSide, Measure::Angle);
    EXPECT_EQ(angle.kind, Measure::Angle);
    // The cylinder's axis runs along Z and the box side at y = 0 has its normal along Y, which
    // makes a right angle.
    EXPECT_NEAR(angle.value(Main).toDouble(), M_PI / 2, 1e-12);
    EXPECT_TRUE(angle.dimensions.isEmpty());
    // With its placement the same pair gets its dimension.
    EXPECT_EQ(Pair(Topo(FaceAt(*s.cylinder, gp_Pnt(30, 5, 5))), boxSide, Measure::Angle).dimensions.size(), 1);

    // A surface of revolution that reports no axis gives no radius.
    EXPECT_TRUE(Surface(new NoAxisFace(cylinderSide))->measure(Measure::Radius, nullptr, nullptr).isEmpty());
    // The same face through the ordinary class does give a radius, so the empty result above comes
    // from the missing axis and not from the face.
    EXPECT_EQ(
        Surface(new zyn::detail::MbFaceSurface(cylinderSide))->measure(Measure::Radius, nullptr, nullptr).kind,
        Measure::Radius);
}

TEST(MeasureHelpers, TolerancesAndDimensionPoints)
{
    // The larger box diagonal (5) decides; a point-sized item falls back to pi·1e-8.
    const MbLine3D five(MbCartPoint3D(), MbCartPoint3D(3, 4, 0)), one(MbCartPoint3D(), MbCartPoint3D(1, 0, 0));
    // With the diagonal 5 the tolerance is 1e-6 / 5 = 2e-7. The diagonal 1 would give 1e-6, so
    // both orders together show that the larger one is used.
    EXPECT_NEAR(angularTolerance(one, five), 2e-7, 1e-20);
    EXPECT_NEAR(angularTolerance(five, one), 2e-7, 1e-20);
    const MbLine3D dot(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 1));
    EXPECT_EQ(angularTolerance(dot, dot), 3.141592653589793e-08);
    const MbLine3D tiny(MbCartPoint3D(), MbCartPoint3D(1e-3, 0, 0));
    // 1e-6 / 1e-3 would be 1e-3. The expected value is far smaller, which makes it an upper limit
    // for small items.
    EXPECT_EQ(angularTolerance(tiny, tiny), 1.2566370614359173e-06);
    const MbLine3D huge(MbCartPoint3D(), MbCartPoint3D(1e7, 0, 0));
    // 1e-6 / 1e7 would be 1e-13, so this is the lower limit for large items.
    EXPECT_EQ(angularTolerance(huge, huge), 1e-12);

    struct Row {
        MbCartPoint3D p, q, expected;
    };
    // The function supplies a third point that spans the dimension's plane together with p and q,
    // so it must not lie on their line. Where the origin does, the point is q moved by -1 along an
    // axis: (5, 0, 0) becomes (5, -1, 0).
    const Row rows[] = {
        {{1, 0, 0}, {1, 5, 0}, {0, 0, 0}},  // the origin fixes the plane
        {{0, 0, 0}, {5, 0, 0}, {5, -1, 0}}, // along the line to the origin: the Y axis
        {{0, 0, 0}, {0, 5, 0}, {0, 5, -1}}, // ... and along Y itself: the Z axis
        {{2, 2, 2}, {2, 2, 2}, {0, 0, 0}},  // coincident points
    };
    for (const Row& r : rows)
        EXPECT_LT(dimensionPlanePoint(r.p, r.q).DistanceToPoint(r.expected), 1e-12);

    const MbLine3D line(MbCartPoint3D(0, 0, 0), MbCartPoint3D(10, 0, 0));
    EXPECT_LT(curveDimensionPoint(line, MbCartPoint3D(4, 0, 0)).DistanceToPoint(MbCartPoint3D(5, 0, 0)), 1e-12);
}
