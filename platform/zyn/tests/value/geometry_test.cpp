/*
 * Checks curves, planes, intersection functions, contours, meshes and dimensions against answers
 * that can be worked out by hand. Many tests are tables: a local struct holds the input and the
 * expected result, and one loop runs the same checks on each row. Two helpers serve the tests: one
 * measures how far a polygon strays from its arc, the other writes a mesh to a memory buffer and
 * reads it back. Reference-counted objects made with new are held through AddRef and Release or an
 * SPtr, so the order of those calls matters in the contour and stream tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "zyn/curves.h"
#include "zyn/dimensions.h"
#include "zyn/measure.h"
#include "zyn/mesh.h"
#include "zyn/surfaces.h"
#include "zyn_print.h"

namespace {

// Largest distance from the arc of any chord midpoint and quarter point of the polygon.
double MaxChordError(const MbArc3D& arc, const MbPolygon3D& poly)
{
    // A polygon with fewer than two points has no chords, so the loop is skipped and the result is
    // 0.0. Callers must check the point count first, or an empty polygon would pass as a perfect
    // fit.
    double worst = 0.0;
    for (std::size_t i = 1; i < poly.Count(); ++i) {
        MbCartPoint3D a, b;
        poly.GetPoint(i - 1, a);
        poly.GetPoint(i, b);
        for (double f : {0.25, 0.5, 0.75}) {
            // The midpoint is where a chord of a circle lies furthest from its arc. The quarter
            // points add a check that does not rest on that symmetry.
            const MbCartPoint3D m = a + (b - a) * f;
            double t = 0.0;
            arc.NearPointProjection(m, t, true);
            worst = std::max(worst, m.DistanceToPoint(arc.PointOn(t)));
        }
    }
    return worst;
}

TEST(Arc, WireChordErrorWithinSag)
{
    struct Case {
        double r;
        double angle;
        double sag;
    };
    // An angle of 0 stands for the full circle. For radius 5 and sag 0.1 a chord may span 2·acos(1
    // - 0.1/5), about 0.4007 radians, so 2π needs at least 16 chords. In the fourth row the sag is
    // seven times the radius, where that acos has no real value.
    const Case cases[] = {
        {5, 0, 0.1}, {5, 0, 0.001}, {100, Math::PI / 3, 0.07}, {0.01, Math::PI2, 0.07}, {1, 1.0, 1e-12}};
    for (const Case& c : cases) {
        const MbArc3D arc(MbPlacement3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1)), c.r, c.r, c.angle);
        MbMesh mesh(false);
        arc.CalculateWire(MbStepData(1, c.sag), mesh);
        // These checks are fatal because the code below reads through the pointer and takes
        // Count() - 1 as an index.
        ASSERT_EQ(mesh.PolygonsCount(), 1u);
        const MbPolygon3D* poly = mesh.GetPolygon(0);
        ASSERT_NE(poly, nullptr);
        ASSERT_GE(poly->Count(), 2u);
        // A chain of n chords has n + 1 points, hence the extra one.
        ASSERT_LE(poly->Count(), MbArc3D::maxChords + 1);
        // A sag of 1e-12 on radius 1 over 1 radian would take about 350,000 chords, so that row
        // checks only the point-count limits and the two ends.
        if (c.sag > 1e-9) {
            EXPECT_LE(MaxChordError(arc, *poly), c.sag * 1.0001) << c.r << " " << c.sag;
        }
        // The first and last points must lie on the arc's own ends whatever the step, so that
        // neighbouring edges drawn from the same vertex meet.
        MbCartPoint3D first, last;
        poly->GetPoint(0, first);
        poly->GetPoint(poly->Count() - 1, last);
        EXPECT_TRUE(first.IsSame(arc.PointOn(arc.GetTMin()), 1e-9));
        EXPECT_TRUE(last.IsSame(arc.PointOn(arc.GetTMax()), 1e-9));
    }
    // Degenerate sags and radii never explode or divide by zero.
    const MbArc3D zero(MbPlacement3D(), 0.0, 0.0, 0.0);
    EXPECT_GE(zero.ChordCount(0.1), 1u);
    const MbArc3D unit(MbPlacement3D(), 1.0, 1.0, 0.0);
    // A sag of ten radii would allow a single chord, but a full circle keeps three so that it
    // still encloses an area.
    EXPECT_EQ(unit.ChordCount(10.0), 3u);
    // A sag of zero or less gives the same count as Math::visualSag.
    EXPECT_EQ(unit.ChordCount(0.0), unit.ChordCount(Math::visualSag));
    EXPECT_EQ(unit.ChordCount(-1.0), unit.ChordCount(Math::visualSag));
    // In double arithmetic 1 - 1e-300 is exactly 1, so a step taken from its acos would be 0. The
    // count has to stop at maxChords instead.
    EXPECT_EQ(unit.ChordCount(1e-300), MbArc3D::maxChords);
}

TEST(Arc, ConstructorsAndProjection)
{
    // Centre and two points, shorter and longer way.
    const MbCartPoint3D c(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    // The fourth argument picks the way round: 0 takes the shorter quarter turn from p1 to p2,
    // while -1 below takes the remaining three quarters. Both must end at p2.
    const MbArc3D shorter(c, p1, p2, 0, false);
    EXPECT_NEAR(shorter.GetAngle(), Math::PI / 2, 1e-12);
    EXPECT_TRUE(shorter.PointOn(shorter.GetTMax()).IsSame(p2, 1e-12));
    const MbArc3D longer(c, p1, p2, -1, false);
    EXPECT_NEAR(longer.GetAngle(), 1.5 * Math::PI, 1e-12);
    EXPECT_TRUE(longer.PointOn(longer.GetTMax()).IsSame(p2, 1e-12));
    // With the last argument true the arc is closed, although p1 and p2 differ.
    EXPECT_TRUE(MbArc3D(c, p1, p2, 0, true).IsClosed());
    EXPECT_DOUBLE_EQ(shorter.GetRadius(), 2.0);
}

TEST(Line, PointOnIsArcLength)
{
    // The points differ by (3, 4, 0), so the line is 5 long and its parameter runs from 0 to 5.
    const MbLine3D line(MbCartPoint3D(1, 1, 1), MbCartPoint3D(4, 5, 1));
    EXPECT_DOUBLE_EQ(line.GetTMax(), 5.0);
    EXPECT_TRUE(line._PointOn(5.0).IsSame(MbCartPoint3D(4, 5, 1), 1e-12));
    double t = 0.0;
    // The offset from the start is (6, 8, 6). Along the unit direction (0.6, 0.8, 0) that is 3.6 +
    // 6.4 = 10, twice GetTMax(), so the projection is not clamped to the segment.
    EXPECT_TRUE(line.NearPointProjection(MbCartPoint3D(1 + 6, 1 + 8, 7), t));
    EXPECT_NEAR(t, 10.0, 1e-12);
}

TEST(Plane, InitFromLineAndVector)
{
    const MbLine3D line(MbCartPoint3D(0, 0, 1), MbCartPoint3D(2, 0, 1));
    struct Case {
        MbVector3D v;
        bool ok;
    };
    // The line runs along X, so only a vector with a part across X spans a plane with it.
    // Parallel, opposite and zero vectors must be refused.
    const Case cases[] = {{{0, 0, 3}, true}, {{5, 0, 0}, false}, {{-1, 0, 0}, false}, {{0, 0, 0}, false}};
    for (const Case& c : cases) {
        // The starting plane is x = 9, which does not contain the line, so a correct result can
        // only come from Init.
        MbPlane plane(MbPlacement3D(MbCartPoint3D(9, 9, 9), MbVector3D(1, 0, 0)));
        const MbPlane before = plane;
        EXPECT_EQ(plane.Init(line, c.v), c.ok);
        if (c.ok) {
            MbVector3D n;
            plane.Normal(0, 0, n);
            // The line and the vector (0, 0, 3) span y = 0. Colinear accepts either sign of the
            // normal, so the test does not fix which side it faces.
            EXPECT_TRUE(n.Colinear(MbVector3D(0, 1, 0)));
            EXPECT_TRUE(plane.PointOn(MbCartPoint3D(7, 0, -4), 1e-9));
        } else {
            // A refused Init must leave the plane as it was, compared here with zero tolerance.
            EXPECT_TRUE(plane.IsSame(before, 0.0));
        }
    }
}

TEST(Plane, CurveIntersection)
{
    const MbPlane plane(MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0))); // x = 0
    // Both vectors are shared by the rows on purpose: results left over from the previous curve
    // would fail the checks against the current one.
    std::vector<MbCartPoint3D> pts;
    std::vector<double> ts;
    struct Case {
        const MbCurve3D* curve;
        std::size_t count;
    };
    const MbLine3D crossing(MbCartPoint3D(-1, 0, 0), MbCartPoint3D(1, 1, 0));
    const MbLine3D parallel(MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 1, 0));
    const MbArc3D circle(MbPlacement3D(), 2.0, 2.0, 0.0);           // crosses at y = ±2
    const MbArc3D halfArc(MbPlacement3D(), 2.0, 2.0, Math::PI / 2); // ends on the plane
    const MbArc3D farCircle(MbPlacement3D(MbCartPoint3D(5, 0, 0), MbVector3D(0, 0, 1)), 2.0, 2.0, 0.0);
    const MbArc3D inPlane(MbPlacement3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), 1.0, 1.0, 0.0);
    // The quarter arc runs from (2, 0, 0) to (0, 2, 0), and touching the plane with its end counts
    // once. The far circle covers x from 3 to 7 and misses. An arc lying wholly in the plane has
    // no single crossing, and three points are expected for it.
    const Case cases[] = {{&crossing, 1}, {&parallel, 0},  {&circle, 2},
                          {&halfArc, 1},  {&farCircle, 0}, {&inPlane, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(plane.CurveIntersection(*c.curve, pts, ts), c.count);
        ASSERT_EQ(pts.size(), ts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            EXPECT_TRUE(plane.PointOn(pts[i], 1e-9));
            EXPECT_TRUE(c.curve->_PointOn(ts[i]).IsSame(pts[i], 1e-9));
        }
    }
}

TEST(Measure, LineTriangleIntersect)
{
    const MbFloatPoint3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        MbFloatAxis3D axis;
        bool hit;
        float t;
    };
    // The parameter t counts lengths of the direction vector, not units of distance: from z = -2
    // with direction (0, 0, 2) the plane is reached at t = 1. Edges and vertices belong to the
    // triangle.
    const Case cases[] = {
        {{{0.25f, 0.25f, 5.0f}, {0, 0, -1}}, true, 5.0f}, // through the inside
        {{{0.25f, 0.25f, -2.0f}, {0, 0, 2}}, true, 1.0f}, // from below, long direction
        {{{2.0f, 2.0f, 5.0f}, {0, 0, -1}}, false, 0.0f},  // misses
        {{{0.5f, 0.5f, 1.0f}, {0, 0, -1}}, true, 1.0f},   // on the hypotenuse
        {{{0.0f, 0.0f, 1.0f}, {0, 0, -1}}, true, 1.0f},   // through a vertex
        {{{0.25f, 0.25f, 0.0f}, {1, 0, 0}}, false, 0.0f}, // in the triangle's plane
        {{{0.25f, 0.25f, 1.0f}, {0, 0, 0}}, false, 0.0f}, // no direction
    };
    for (const Case& k : cases) {
        float t = -99.0f;
        EXPECT_EQ(LineTriangleIntersect(a, b, c, k.axis, 1e-6f, t), k.hit);
        // The value of t is compared only for hits; on a miss the test makes no demand on it.
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-6f);
        }
    }
    float t = 0.0f;
    // Two equal corners leave a triangle without area. The axis passes straight through the
    // doubled corner, yet it must not count as a hit.
    EXPECT_FALSE(LineTriangleIntersect(a, a, c, MbFloatAxis3D({0.f, 0.f, 1.f}, {0, 0, -1}), 1e-6f, t));
}

TEST(Measure, CurveCurveIntersectionOfLines)
{
    const MbLine3D x(MbCartPoint3D(-1, 0, 0), MbCartPoint3D(1, 0, 0));
    struct Case {
        MbLine3D other;
        std::size_t count;
    };
    const Case cases[] = {
        {MbLine3D(MbCartPoint3D(3, -1, 0), MbCartPoint3D(3, 1, 0)), 1}, // meet beyond the segment
        {MbLine3D(MbCartPoint3D(0, 1, 0), MbCartPoint3D(1, 1, 0)), 0},  // parallel
        {MbLine3D(MbCartPoint3D(0, -1, 1), MbCartPoint3D(0, 1, 1)), 0}, // skew
    };
    for (const Case& c : cases) {
        std::vector<double> t1, t2;
        // Lines count as endless here. In the first row they meet at (3, 0, 0), which is t = 4 on
        // x, though x ends at t = 2; on the other line it is t = 1.
        EXPECT_EQ(CurveCurveIntersection(x, c.other, Math::metricRegion, t1, t2), c.count);
        if (c.count == 1) {
            EXPECT_TRUE(x._PointOn(t1[0]).IsSame(MbCartPoint3D(3, 0, 0), 1e-12));
            EXPECT_TRUE(c.other._PointOn(t2[0]).IsSame(MbCartPoint3D(3, 0, 0), 1e-12));
        }
    }
    double t = 0, u = 0, v = 0, dist = 0;
    // The line starts at x = -1 and the plane is x = 0.5, so they meet 1.5 along it.
    EXPECT_TRUE(LinePlaneNearestPoints(x, MbPlane(MbPlacement3D(MbCartPoint3D(0.5, 0, 0), MbVector3D(1, 0, 0))), t,
                                       u, v, dist));
    EXPECT_NEAR(t, 1.5, 1e-12);
    // A line parallel to the plane has no single nearest point, so the call returns false, but
    // dist must still hold the gap of 2.
    EXPECT_FALSE(LinePlaneNearestPoints(x, MbPlane(MbPlacement3D(MbCartPoint3D(0, 0, 2), MbVector3D(0, 0, 1))), t,
                                        u, v, dist));
    EXPECT_NEAR(dist, 2.0, 1e-12);
}

TEST(Contour, SharesItsSegments)
{
    MbArc3D* arc = new MbArc3D(MbArc(MbPlacement(), 3, 3, 0, Math::PI2, 1), MbPlacement3D());
    // This reference belongs to the test and keeps the arc alive after the contour is gone, so
    // that its count can still be read.
    arc->AddRef();
    {
        MbContour3D* contour = new MbContour3D(std::vector<MbCurve3D*>{arc}, true);
        contour->AddRef();
        // One reference is the test's and one the contour's. Together with the pointer comparison
        // below, this shows that the contour holds the arc itself and not a copy.
        EXPECT_EQ(arc->GetUseCount(), 2u);
        EXPECT_EQ(contour->GetSegment(0), arc);
        MbMesh mesh(false);
        contour->CalculateWire(MbStepData(1, 0.01), mesh);
        ASSERT_EQ(mesh.PolygonsCount(), 1u);
        // Radius 3 with sag 0.01 needs at least 39 chords, so the bound of 10 only rules out a
        // collapsed outline.
        EXPECT_GT(mesh.GetPolygon(0)->Count(), 10u);
        MbCartPoint3D p;
        mesh.GetPolygon(0)->GetPoint(0, p);
        EXPECT_TRUE(p.IsSame(MbCartPoint3D(3, 0, 0), 1e-12));
        contour->Release();
    }
    EXPECT_EQ(arc->GetUseCount(), 1u);
    arc->Release();
}

// Writes the mesh through a pointer and reads it back as a new object. The caller owns one
// reference to the result and must release it; the result may be null if reading failed.
MbMesh* RoundTrip(const MbMesh& mesh)
{
    membuf buf;
    {
        // The writer is closed and destroyed before the reader opens the same buffer, so that
        // everything written has arrived there.
        writer out(buf);
        out << static_cast<const MbMesh*>(&mesh);
        EXPECT_TRUE(out.close());
    }
    reader in(buf);
    MbMesh* back = nullptr;
    in >> back;
    EXPECT_TRUE(in.good());
    if (back)
        back->AddRef(); // keep it beyond the reader
    return back;
}

TEST(Mesh, StreamRoundTrip)
{
    MbMesh mesh(false);
    mesh.SetMeshType(mesh_FromComment);
    mesh.SetColor(0x123456);
    MbGrid& g = mesh.AddGrid();
    g.SetPrimitiveName(0x60000001u);
    g.SetColor(0xFF0000);
    g.AddPoint(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
    g.AddPoint(MbCartPoint3D(1, 0, 0), MbVector3D(0, 0, 1));
    g.AddPoint(MbCartPoint3D(1, 1, 0), MbVector3D(0, 0, 1));
    g.AddPoint(MbCartPoint3D(0, 1, 0), MbVector3D(0, 0, 1));
    g.AddQuadrangle(0, 1, 2, 3);
    MbPolygon3D& poly = mesh.AddPolygon();
    poly.SetPrimitiveName(0x40000002u);
    poly.SetVisible(false);
    poly.AddPoint(MbCartPoint3D(0, 0, 0));
    poly.AddPoint(MbCartPoint3D(1, 0, 0));
    mesh.AddApex(MbCartPoint3D(0, 0, 0))->SetPrimitiveName(0x20000003u);

    MbMesh* back = RoundTrip(mesh);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsSame(mesh, 0.0));
    // Names, colours and visibility are checked one by one, so the test does not depend on which
    // of them IsSame compares. Each name and colour has its own value, so a mix-up between items
    // would show.
    EXPECT_EQ(back->GetItemName(), mesh.GetItemName());
    EXPECT_EQ(back->GetMeshType(), mesh_FromComment);
    EXPECT_EQ(back->GetColor(), 0x123456u);
    EXPECT_EQ(back->GetGrid(0)->GetPrimitiveName(), 0x60000001u);
    EXPECT_EQ(back->GetGrid(0)->GetColor(), 0xFF0000u);
    EXPECT_EQ(back->GetPolygon(0)->GetPrimitiveName(), 0x40000002u);
    EXPECT_FALSE(back->GetPolygon(0)->IsVisible());
    EXPECT_EQ(back->GetApex(0)->GetPrimitiveName(), 0x20000003u);
    // This changes the grid, so it has to come after the comparison with the source mesh. One
    // quadrangle becomes two triangles, with valid indices 0 and 1.
    back->SetGrid(0)->ConvertAllToTriangles();
    EXPECT_EQ(back->GetGrid(0)->TrianglesCount(), 2u);
    std::uint32_t i0, i1, i2;
    EXPECT_TRUE(back->GetGrid(0)->GetTriangleIndex(1, i0, i1, i2));
    EXPECT_FALSE(back->GetGrid(0)->GetTriangleIndex(2, i0, i1, i2));
    back->Release();
}

TEST(Mesh, BadTriangleIndexMakesStreamBad)
{
    MbMesh mesh(false);
    MbGrid& g = mesh.AddGrid();
    g.AddPoint(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
    g.AddTriangle(0, 0, 7); // refers to a missing point
    membuf buf;
    {
        writer out(buf);
        out << static_cast<const MbMesh*>(&mesh);
        // The result of close() is not looked at; the verdict rests on the reader's state alone.
        out.close();
    }
    reader in(buf);
    MbMesh* back = nullptr;
    in >> back;
    EXPECT_FALSE(in.good());
}

TEST(Dimension, StreamRoundTripAndPoints)
{
    const MbLinearDimension linear(MbCartPoint3D(0, 0, 0), MbCartPoint3D(4, 0, 0), MbCartPoint3D(2, 3, 0));
    EXPECT_EQ(linear.GetPlacement().GetOrigin(), MbCartPoint3D(2, 3, 0));
    EXPECT_EQ(linear.Family(), st_Legend);
    const MbAngularDimension angular(MbCartPoint3D(1, 1, 1), MbCartPoint3D(2, 1, 1), MbCartPoint3D(1, 2, 1));
    EXPECT_EQ(angular.GetPlacement().GetOrigin(), MbCartPoint3D(1, 1, 1));
    const MbRadialDimension radial(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 5, 0), MbPlacement3D(), true);
    EXPECT_DOUBLE_EQ(radial.GetRadius(), 5.0);

    // Each dimension is written and read through the base pointer, so the stream itself has to
    // carry the concrete type, which IsA then confirms.
    const MbDimension* dims[] = {&linear, &angular, &radial};
    for (const MbDimension* d : dims) {
        membuf buf;
        {
            writer out(buf);
            out << d;
            ASSERT_TRUE(out.close());
        }
        reader in(buf);
        // No reference is taken, so back is used only while the reader is still in scope.
        MbDimension* back = nullptr;
        in >> back;
        ASSERT_TRUE(in.good());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->IsA(), d->IsA());
        EXPECT_TRUE(back->IsSame(*d, 0.0));
    }
}

// Moving or turning an item carries every point of it along, whatever kind of item it is.
TEST(SpaceItem, MoveAndRotateCarryEveryPoint)
{
    using Points = std::vector<MbCartPoint3D>;
    // make builds a fresh item and points reads its defining points in a fixed order, since they
    // are compared by index. The cast inside points must match the type that make creates in the
    // same row.
    struct Row {
        const char* name;
        std::function<MbSpaceItem*()> make;
        std::function<Points(const MbSpaceItem&)> points;
    };
    const Row rows[] = {
        {"line", [] { return new MbLine3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 6, 3)); },
         [](const MbSpaceItem& i) {
             const auto& l = static_cast<const MbLine3D&>(i);
             return Points{l._PointOn(l.GetTMin()), l._PointOn(l.GetTMax())};
         }},
        {"arc",
         [] {
             return new MbArc3D(MbCartPoint3D(0, 0, 1), MbCartPoint3D(2, 0, 1), MbCartPoint3D(0, 2, 1), 1, false);
         },
         [](const MbSpaceItem& i) {
             const auto& a = static_cast<const MbArc3D&>(i);
             // The middle point tells the two ways round apart, which the end points alone could
             // not.
             return Points{a._PointOn(a.GetTMin()), a._PointOn(0.5 * (a.GetTMin() + a.GetTMax())),
                           a._PointOn(a.GetTMax())};
         }},
        {"plane",
         [] { return new MbPlane(MbCartPoint3D(0, 0, 5), MbCartPoint3D(1, 0, 5), MbCartPoint3D(0, 1, 6)); },
         [](const MbSpaceItem& i) {
             const MbPlacement3D& p = static_cast<const MbPlane&>(i).GetPlacement();
             // The origin alone would miss a change of direction, so the tips of two axes are
             // followed as well.
             return Points{p.GetOrigin(), p.GetOrigin() + p.GetAxisX(), p.GetOrigin() + p.GetAxisZ()};
         }},
        {"mesh",
         [] {
             MbMesh* mesh = new MbMesh(false);
             mesh->AddApex(MbCartPoint3D(3, 1, 0));
             MbPolygon3D& poly = mesh->AddPolygon();
             poly.AddPoint(MbCartPoint3D(0, 0, 0));
             poly.AddPoint(MbCartPoint3D(2, 1, -1));
             return mesh;
         },
         [](const MbSpaceItem& i) {
             const auto& m = static_cast<const MbMesh&>(i);
             Points out{m.GetApex(0)->GetPoint()};
             for (std::size_t k = 0; k < 2; ++k) {
                 MbCartPoint3D p;
                 m.GetPolygon(0)->GetPoint(k, p);
                 out.push_back(p);
             }
             return out;
         }},
        {"linear dimension",
         [] {
             return new MbLinearDimension(MbCartPoint3D(0, 0, 0), MbCartPoint3D(5, 0, 0), MbCartPoint3D(2, 3, 1));
         },
         [](const MbSpaceItem& i) {
             const auto& d = static_cast<const MbDimension&>(i);
             return Points{d.GetFirstPoint(), d.GetSecondPoint(), d.GetPlacement().GetOrigin()};
         }},
    };
    const MbVector3D shift(1, -2, 3);
    // A quarter turn about the vertical axis through (1, 0, 0).
    const MbAxis3D axis(MbCartPoint3D(1, 0, 0), MbVector3D(0, 0, 1));
    // Relative to (1, 0) a quarter turn takes (x - 1, y) to (-y, x - 1); adding the centre back
    // gives this formula. The mesh apex (3, 1, 0), for example, goes to (0, 2, 0).
    const auto turned = [](const MbCartPoint3D& p) { return MbCartPoint3D(1.0 - p.y, p.x - 1.0, p.z); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both calls change the item in place, so each gets its own. make gives equal items every
        // time, so the points read from one serve as the starting points of both.
        SPtr<MbSpaceItem> moved(row.make());
        SPtr<MbSpaceItem> rotated(row.make());
        const Points before = row.points(*moved);
        moved->Move(shift);
        rotated->Rotate(axis, Math::PI / 2);
        const Points afterMove = row.points(*moved);
        const Points afterTurn = row.points(*rotated);
        ASSERT_EQ(afterMove.size(), before.size());
        ASSERT_EQ(afterTurn.size(), before.size());
        for (std::size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(afterMove[k], before[k] + shift) << "point " << k;
            // The cosine of π/2 is not exactly zero in double arithmetic, so the turn needs a
            // tolerance.
            EXPECT_LT(afterTurn[k].DistanceToPoint(turned(before[k])), 1e-9)
                << "point " << k << ": " << testing::PrintToString(afterTurn[k]) << " for "
                << testing::PrintToString(turned(before[k]));
        }
    }
}

} // namespace
