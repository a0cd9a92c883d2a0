// Wire primitives without a context: polylines, segments and their boxes, the kernel-tessellated
// circle at good and bad deviations, and the screen-aligned matrix of letter strokes.

#include "geometry_test_support.h"

#include "render/geometry/lyr_geompolylineobject.h"

#include <zyn/constants.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace LYR;

std::string NameOf(const Object& object)
{
    return object.GetObjectName().c_str();
}

// The points of group i, as doubles.
std::vector<MbCartPoint3D> GroupPoints(const WireframeGeometry& g, int i)
{
    // Positions come as one flat float list shared by all groups, while the offset counts points,
    // hence the factor 3. With an offset of 2 and k = 1 the point starts at float 9. The list is
    // fetched once, before the loop.
    const std::vector<float> positions = g.GetWireFrameVertexPositions();
    std::vector<MbCartPoint3D> points;
    const int offset = g.GetPolylineOffset(i);
    for (int k = 0; k < g.GetPolylineSize(i); ++k) {
        const std::size_t at = static_cast<std::size_t>(offset + k) * 3;
        points.emplace_back(positions[at], positions[at + 1], positions[at + 2]);
    }
    return points;
}

void ExpectBox(const MbCube& box, const MbCartPoint3D& min, const MbCartPoint3D& max)
{
    EXPECT_DOUBLE_EQ(box.pmin.x, min.x);
    EXPECT_DOUBLE_EQ(box.pmin.y, min.y);
    EXPECT_DOUBLE_EQ(box.pmin.z, min.z);
    EXPECT_DOUBLE_EQ(box.pmax.x, max.x);
    EXPECT_DOUBLE_EQ(box.pmax.y, max.y);
    EXPECT_DOUBLE_EQ(box.pmax.z, max.z);
}

TEST(GeomPolylineObjectTest, NamesAndTheEmptyObjects)
{
    GeomPolylineObject polyline;
    GeomLineSegmentObject segment;
    GeomCircleObject circle(5.0);
    GeomSymbolMarker marker(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
    EXPECT_EQ(NameOf(polyline), "GeomPolylineObject");
    EXPECT_EQ(NameOf(segment), "GeomLineSegmentObject");
    EXPECT_EQ(NameOf(circle), "GeomCircleObject");
    EXPECT_EQ(NameOf(marker), "GeomLineSegmentObject");
    // The cast gives both list entries the same pointer type, which the braced list needs to
    // deduce its element type.
    for (GeomPolylineObject* g : {&polyline, static_cast<GeomPolylineObject*>(&segment)}) {
        EXPECT_TRUE(g->IsWireframe());
        EXPECT_TRUE(g->IsEmpty());
        EXPECT_EQ(g->GetPolylineCount(), 0);
        EXPECT_TRUE(g->GetBoundingBox().IsEmpty());
        EXPECT_FALSE(g->IsBoundingBoxValid()) << "the kernel's empty box fails the validity test";
    }
    // A circle and a marker get their points in the constructor, unlike the default polyline and
    // segment above.
    EXPECT_FALSE(circle.IsEmpty());
    EXPECT_FALSE(marker.IsEmpty());
}

TEST(GeomPolylineObjectTest, SegmentsAreRebuiltWholeAndBoxedUntilCleared)
{
    GeomLineSegmentObject segment;
    // The corners are mixed on purpose: the minimum takes x and z from b and y from a, so a box
    // that just copied the two end points would fail.
    const MbCartPoint3D a(1, -2, 3);
    const MbCartPoint3D b(-4, 5, 0.5);
    segment.InitSegment(a, b);
    // The repeated call is the point of the check: without a clear inside InitSegment the count
    // below would be 2.
    segment.InitSegment(a, b);
    ASSERT_EQ(segment.GetPolylineCount(), 1) << "each InitSegment clears first";
    EXPECT_EQ(segment.GetPolylineSize(0), 2);
    // Held by reference so that the address comparison below can tell a cached box from a fresh
    // copy.
    const MbCube& box = segment.GetBoundingBox();
    ExpectBox(box, MbCartPoint3D(-4, -2, 0.5), MbCartPoint3D(1, 5, 3));
    EXPECT_EQ(&segment.GetBoundingBox(), &box) << "the cached box is handed out again";

    // Points added without Clear leave the cache alone, as the callers are told.
    (void)segment.AddPolyline(std::vector<MbCartPoint3D>{MbCartPoint3D(100, 100, 100)});
    // The added point (100, 100, 100) lies far outside the box, so unchanged corners show that the
    // cached box was returned and not computed again.
    ExpectBox(segment.GetBoundingBox(), MbCartPoint3D(-4, -2, 0.5), MbCartPoint3D(1, 5, 3));
    // Clear drops the points and the cached box together, which makes it the way to get a new box
    // after points have changed.
    segment.Clear();
    EXPECT_TRUE(segment.IsEmpty());
    EXPECT_FALSE(segment.IsBoundingBoxValid());

    GeomLineSegmentObject built(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 0, 0));
    EXPECT_EQ(built.GetPolylineCount(), 1);
    EXPECT_DOUBLE_EQ(built.GetSecondPoint().x, 2.0);
}

TEST(GeomPolylineObjectTest, PolylinesOfEachPointKind)
{
    GeomPolylineObject polyline;
    // The coordinates go in as doubles and come back as floats, so the expected list below uses
    // 0.1f and not 0.1.
    const unsigned cart = polyline.AddPolyline(std::vector<MbCartPoint3D>{{0.1, 0.2, 0.3}, {1, 2, 3}});
    const unsigned flt = polyline.AddPolyline(std::vector<MbFloatPoint3D>{{4.f, 5.f, 6.f}});
    // Six floats make two points. The empty list that follows still gets an id and a group but
    // adds no positions.
    const unsigned raw = polyline.AddPolyline(std::vector<float>{7.f, 8.f, 9.f, 10.f, 11.f, 12.f});
    const unsigned empty = polyline.AddPolyline(std::vector<MbCartPoint3D>{});
    EXPECT_EQ(polyline.GetPolylineGroupIds(), (std::vector<unsigned>{cart, flt, raw, empty}));
    EXPECT_EQ(polyline.GetWireFrameVertexPositions(),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    GeomPolylineObject nothing;
    const unsigned first = nothing.AddPolyline(std::vector<MbCartPoint3D>{});
    EXPECT_NE(nothing.AddPolyline(std::vector<float>{}), first) << "each group gets a fresh id";
    EXPECT_EQ(nothing.GetPolylineCount(), 2);
    EXPECT_TRUE(nothing.IsEmpty()) << "groups without points leave the object empty";

    // Four floats are not a whole number of points (4 % 3 = 1), so the call fails its condition.
    // The count of 4 afterwards shows that the refused call left no half-made group behind.
    EXPECT_EQ(test::FailedCondition([&] {
                  (void)polyline.AddPolyline(std::vector<float>{1, 2, 3, 4});
              }),
              "(floatVector.size() % 3) == 0");
    EXPECT_EQ(polyline.GetPolylineCount(), 4);
}

TEST(GeomPolylineObjectTest, TheDefaultCircleReadsTheVisualSagOnce)
{
    // The sag is a global of the kernel, so it is saved here and put back at the end for the tests
    // that follow.
    const double saved = Math::visualSag;
    Math::visualSag = 0.37;
    GeomCircleObject circle;
    // Changed after the circle was built, so the 0.37 read back below has to be the circle's own
    // stored value.
    Math::visualSag = 0.05;
    EXPECT_DOUBLE_EQ(circle.GetRadius(), 10.0);
    EXPECT_DOUBLE_EQ(circle.GetDeviation(), 0.37);
    const int points = circle.GetPolylineSize(0);
    circle.SetDeviation(0.37);
    EXPECT_EQ(circle.GetPolylineSize(0), points) << "later changes of the global sag do not reach it";
    Math::visualSag = saved;

    GeomCircleObject sized(3.0);
    EXPECT_DOUBLE_EQ(sized.GetDeviation(), 0.2);
    EXPECT_DOUBLE_EQ(sized.GetLineWidth(), 1.0) << "a mesh without width draws 1 wide";
}

TEST(GeomPolylineObjectTest, SetDeviationRebuildsOnlyOnAChange)
{
    GeomCircleObject circle(100.0);
    circle.SetDeviation(0.5);
    // Group ids serve as the rebuild detector: an added group gets a fresh id, so equal ids mean
    // that the circle's polyline was left alone.
    const std::vector<unsigned> ids = circle.GetPolylineGroupIds();
    ASSERT_EQ(ids.size(), 1u);
    circle.SetDeviation(0.5);
    EXPECT_EQ(circle.GetPolylineGroupIds(), ids) << "the same value compares equal: no rebuild";
    // This is the next double above 0.5, about 1.1e-16 away. A comparison with a tolerance would
    // take it for the same value and skip the rebuild.
    circle.SetDeviation(std::nextafter(0.5, 1.0));
    ASSERT_EQ(circle.GetPolylineCount(), 1) << "a rebuild clears first";
    EXPECT_NE(circle.GetPolylineGroupIds(), ids) << "compared exactly";
}

// Circles of radius 100: every chord's midpoint lies within the sag the kernel used (a sag it cannot
// use is its visual sag), the polyline is closed on the circle, and the point count is bounded.
TEST(GeomPolylineObjectTest, CirclesStayWithinTheirDeviation)
{
    const double saved = Math::visualSag;
    // Set apart from the usable rows, 0.2 and 0.01, so that a row falling back to the global sag
    // can be told from one that used its own deviation.
    Math::visualSag = 0.5;
    const struct {
        const char* name;
        double deviation;
        double sagUsed;
    } rows[] = {
        {"0.2", 0.2, 0.2},
        {"0.01", 0.01, 0.01},
        {"zero", 0.0, 0.5},
        {"negative", -1.0, 0.5},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0.5},
    };
    // One circle goes through all the rows, so each rebuild also has to replace the polyline of
    // the row before.
    GeomCircleObject circle(100.0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        circle.SetDeviation(row.deviation);
        ASSERT_EQ(circle.GetPolylineCount(), 1);
        const std::vector<MbCartPoint3D> points = GroupPoints(circle, 0);
        // The smallest closed polygon is a triangle: three corners plus the repeated first point.
        // The upper bound follows the same count, 65536 chords and one closing point.
        ASSERT_GE(points.size(), 4u);
        EXPECT_LE(points.size(), (1u << 16) + 1) << "the kernel caps the chord count";
        EXPECT_LT(points.front().DistanceToPoint(points.back()), 1e-4) << "closed";
        double worst = 0.0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const MbCartPoint3D& p = points[i];
            EXPECT_NEAR(std::hypot(p.x, p.y), 100.0, 1e-4);
            EXPECT_EQ(p.z, 0.0);
            const MbCartPoint3D& q = points[i + 1];
            // The midpoint is the point of a chord nearest the centre, so 100 minus its distance
            // is the chord's sag. For a sag of 0.2 at radius 100 a chord may span about 0.1265
            // radians, which needs 50 chords for the full circle.
            const double mid = std::hypot(0.5 * (p.x + q.x), 0.5 * (p.y + q.y));
            worst = std::max(worst, 100.0 - mid);
        }
        // The slack of 1e-4 covers the rounding of positions stored as floats.
        EXPECT_LE(worst, row.sagUsed + 1e-4);
        // The sag grows with the square of the chord length, so a quarter of the allowed sag
        // corresponds to about twice the chords needed.
        EXPECT_GT(worst, 0.25 * row.sagUsed) << "not needlessly fine";
        // Read after the rebuild, so it also shows that the box belongs to the current points.
        EXPECT_NEAR(circle.GetBoundingBox().pmax.x, 100.0, 1e-4);
    }
    Math::visualSag = saved;
}

TEST(GeomPolylineObjectTest, StrokesFaceTheScreenAtTheModelViewsScale)
{
    // A model-view turning about z and y, scaled by 2 and moved.
    MbMatrix3D modelView;
    modelView.RotateAbout(MbVector3D(0, 0, 1), 0.7);
    modelView.RotateAbout(MbVector3D(0, 1, 0), -0.4);
    modelView.Scale(2.0);
    // The move is applied last, after the scale, so the translation is expected back as 3, -1, 5
    // and not doubled.
    modelView.Move(3, -1, 5);
    // The result keeps the scale and the translation but loses both rotations, so its upper 3 x 3
    // part is twice the identity.
    const MbMatrix3D aligned = lyr_ScreenAlignedMatrix(modelView);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(aligned.El(i, j), i == j ? 2.0 : 0.0, 1e-12) << i << ", " << j;
    EXPECT_NEAR(aligned.El(3, 0), 3.0, 1e-12);
    EXPECT_NEAR(aligned.El(3, 1), -1.0, 1e-12);
    EXPECT_NEAR(aligned.El(3, 2), 5.0, 1e-12);
    EXPECT_DOUBLE_EQ(aligned.El(3, 3), 1.0);
}

} // namespace
