/*
 * Checks the ray arithmetic, the detection tool that builds on it and the result type the tool
 * returns. A table of rays and points covers the projection, and separate cases cover round trips
 * and zero directions. For the tool, a fake volume replaces real geometry with a preset hit flag,
 * point and key, so that a hit record can be compared field by field and key reads can be counted.
 * Expected assertion failures are compared by the text of the failed condition.
 */
#include "render/detectionray/lyr_detectiontool.h"
#include "render/detectionray/lyr_ray3d.h"

#include "corelib/kernel/lyr_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace LYR {
namespace {

// Returns the text of the condition that failed in f, cut before the file part so that
// expectations do not depend on where the assertion sits. An empty string means that f did not
// assert; other exceptions pass through.
std::string RayFailedCondition(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        const std::string text = e.message().c_str();
        return text.substr(0, text.find(" in file \""));
    }
    return std::string();
}

struct ProjectionRow {
    const char* name;
    Ray3D ray;
    MbVector3D point;
    // Counted in multiples of the direction vector, not in length: with origin (0, 0, 0) and
    // direction (0, 0, 2), the point (0, 0, 4) gives 8 / 4 = 2.
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProjectionRow.
void PrintTo(const ProjectionRow& row, std::ostream* os)
{
    *os << row.name;
}

class RayProjection : public ::testing::TestWithParam<ProjectionRow>
{};

TEST_P(RayProjection, GivesTheParameterOfTheFoot)
{
    const ProjectionRow& row = GetParam();
    EXPECT_DOUBLE_EQ(row.ray.ProjectionParameter(row.point), row.expected);
}

const Ray3D kUpByTwo(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 2), 10.0);
// A shifted origin is subtracted before projecting: for (-4, 9, 9) the x part is -4 - 1 = -5, and
// the y and z offsets are perpendicular to the ray and drop out.
const Ray3D kOffsetX(MbCartPoint3D(1, 2, 3), MbVector3D(1, 0, 0), 1.0);

// Row names become the test name suffixes, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rays, RayProjection,
                         ::testing::Values(ProjectionRow{"DefaultOnAxis", Ray3D(), MbVector3D(0, 0, 5), 5.0},
                                           ProjectionRow{"DefaultOffAxis", Ray3D(), MbVector3D(3, 4, 5), 5.0},
                                           ProjectionRow{"LongDirection", kUpByTwo, MbVector3D(0, 0, 4), 2.0},
                                           ProjectionRow{"BehindOrigin", Ray3D(), MbVector3D(1, 1, -3), -3.0},
                                           ProjectionRow{"Origin", kOffsetX, MbVector3D(1, 2, 3), 0.0},
                                           ProjectionRow{"OffsetOrigin", kOffsetX, MbVector3D(-4, 9, 9), -5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ray3D, DefaultAndStoredValues)
{
    const Ray3D ray;
    EXPECT_EQ(ray.GetOrigin(), MbCartPoint3D(0, 0, 0));
    EXPECT_EQ(ray.GetDirection(), MbVector3D(0, 0, 1));
    EXPECT_EQ(ray.GetDistance(), 1.0);
    EXPECT_EQ(ray.PointAt(2), MbVector3D(0, 0, 2));

    // Stored unchanged: neither normalised nor checked.
    const Ray3D raw(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 0), -7.5);
    EXPECT_EQ(raw.GetOrigin(), MbCartPoint3D(1, 2, 3));
    EXPECT_EQ(raw.GetDirection(), MbVector3D(0, 0, 0));
    EXPECT_EQ(raw.GetDistance(), -7.5);
}

TEST(Ray3D, PointAtRoundTripsThroughTheParameter)
{
    EXPECT_EQ(kUpByTwo.PointAt(2), MbVector3D(0, 0, 4));
    EXPECT_DOUBLE_EQ(kUpByTwo.ProjectionParameter(kUpByTwo.PointAt(2)), 2.0);
    // Neither a unit vector nor axis-aligned, so rounding can enter both ways and the check below
    // uses a tolerance.
    const Ray3D slanted(MbCartPoint3D(1, -2, 0.5), MbVector3D(0.3, -1.7, 2.2), 1.0);
    EXPECT_NEAR(slanted.ProjectionParameter(slanted.PointAt(-1.25)), -1.25, 1e-12);
}

TEST(Ray3D, ZeroDirectionAssertsAlsoAtTheOrigin)
{
    const Ray3D zero(MbCartPoint3D(1, 2, 3), MbVector3D(0, 0, 0), 1.0);
    // The first point is the ray's own origin, where the numerator is zero: the direction check
    // has to fail there too.
    for (const MbVector3D& p : {MbVector3D(1, 2, 3), MbVector3D(5, 5, 5)})
        EXPECT_EQ(RayFailedCondition([&] { (void)zero.ProjectionParameter(p); }),
                  "MbVector3D::zero != m_direction");
    // Below the kernel's tolerance counts as zero too.
    const Ray3D tiny(MbCartPoint3D(), MbVector3D(0, 0, 1e-12), 1.0);
    EXPECT_EQ(RayFailedCondition([&] { (void)tiny.ProjectionParameter(MbVector3D(0, 0, 1)); }),
              "MbVector3D::zero != m_direction");
}

// A volume that writes a point (and scribbles on a miss) and counts key reads.
class FakeVolume : public AbsBoundingSize
{
public:
    FakeVolume(bool hit, MbCartPoint3D point, NodeKey key) : m_hit(hit), m_point(point), m_key(key) {}
    int GetBoundingType() const override { return 0; }
    NodeKey GetNodeKey() const override
    {
        ++m_keyReads;
        return m_key;
    }
    bool IntersectRay(const Ray3D&, MbCartPoint3D* point) const override
    {
        if (point)
            *point = m_point;
        return m_hit;
    }
    mutable int m_keyReads = 0;

private:
    bool m_hit;
    MbCartPoint3D m_point;
    NodeKey m_key;
};

// A volume hit names no triangle or vertices, so those fields stay zero; the empty record of a
// miss is checked the same way.
void ExpectHit(const DetectionResult::Hit& hit, NodeKey key, const MbCartPoint3D& point, float distance)
{
    EXPECT_EQ(hit.key, key);
    EXPECT_EQ(hit.point, point);
    EXPECT_FLOAT_EQ(hit.distance, distance);
    EXPECT_EQ(hit.triangle, 0u);
    EXPECT_EQ(hit.vertex1, 0u);
    EXPECT_EQ(hit.vertex2, 0u);
    EXPECT_EQ(hit.vertex3, 0u);
}

TEST(RayDetectionTool, DetectHitOnHitAndMiss)
{
    RayDetectionTool tool;
    EXPECT_EQ(tool.GetType(), 2);
    EXPECT_EQ(tool.GetDescription(), String("Служба обнаружения столкновений методом отбора"));

    const FakeVolume hit(true, MbCartPoint3D(0.5, 0.25, 3.0), NodeKey(42));
    // The distance is the projection on the default z axis, so x = 0.5 and y = 0.25 do not add to
    // it.
    ExpectHit(tool.DetectHit(Ray3D(), &hit), NodeKey(42), MbCartPoint3D(0.5, 0.25, 3.0), 3.0f);

    const FakeVolume behind(true, MbCartPoint3D(0, 0, -2.0), NodeKey(7));
    // A hit behind the origin is kept with a negative distance, so the sign alone does not tell it
    // from a miss, which reports -1.
    ExpectHit(tool.DetectHit(Ray3D(), &behind), NodeKey(7), MbCartPoint3D(0, 0, -2.0), -2.0f);

    // Whatever the volume wrote on a miss, the record is the empty one and the key is not read.
    const FakeVolume miss(false, MbCartPoint3D(9, 9, 9), NodeKey(5));
    ExpectHit(tool.DetectHit(Ray3D(), &miss), NodeKey(), MbCartPoint3D(0, 0, 0), -1.0f);
    EXPECT_EQ(miss.m_keyReads, 0);
}

TEST(RayDetectionTool, DistanceIsNarrowedToFloat)
{
    RayDetectionTool tool;
    // Floats near 1 are about 1.2e-7 apart, so this z narrows to exactly 1.0f.
    const double z = 1.0 + 1e-12;
    const FakeVolume hit(true, MbCartPoint3D(0, 0, z), NodeKey(1));
    const DetectionResult::Hit h = tool.DetectHit(Ray3D(), &hit);
    EXPECT_EQ(h.distance, static_cast<float>(z));
}

TEST(RayDetectionTool, ZeroDirectionHitAssertsBeforeTheKeyAndTheToolStaysUsable)
{
    RayDetectionTool tool;
    const FakeVolume hit(true, MbCartPoint3D(0, 0, 1), NodeKey(3));
    const Ray3D zero(MbCartPoint3D(), MbVector3D(0, 0, 0), 1.0);
    EXPECT_EQ(RayFailedCondition([&] { (void)tool.DetectHit(zero, &hit); }), "MbVector3D::zero != m_direction");
    EXPECT_EQ(hit.m_keyReads, 0);
    // A miss never needs the direction.
    const FakeVolume miss(false, MbCartPoint3D(), NodeKey(3));
    EXPECT_EQ(tool.DetectHit(zero, &miss).distance, -1.0f);
    ExpectHit(tool.DetectHit(Ray3D(), &hit), NodeKey(3), MbCartPoint3D(0, 0, 1), 1.0f);
}

TEST(RayDetectionTool, QueriesAreUnavailable)
{
    RayDetectionTool tool;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(RayFailedCondition([&] { (void)tool.SubmitQuery(Ray3D(), {}, 0); }), "0");
    EXPECT_TRUE(tool.GetAllQueryResults().empty());
    // No entry for any id: an empty result rather than a read through a missing entry.
    for (int id : {0, 1, -1, 12345}) {
        const DetectionResult r = tool.GetQueryResult(id);
        EXPECT_TRUE(r.IsEmpty());
        EXPECT_TRUE(r.GetHits().empty());
    }
}

TEST(DetectionResult, CopiesShareTheHits)
{
    DetectionResult::Hit h;
    h.key = NodeKey(9);
    h.triangle = 4;
    const DetectionResult a({h});
    const DetectionResult b = a;
    ASSERT_EQ(b.GetHits().size(), 1u);
    // Equal addresses, not just equal contents: the copy refers to the same hit list.
    EXPECT_EQ(&a.GetHits(), &b.GetHits());
    EXPECT_EQ(b.GetHits()[0].key, NodeKey(9));
}

} // namespace
} // namespace LYR
