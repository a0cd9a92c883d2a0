/*
 * Checks the parametric shapes against values worked out independently, then their setters,
 * signals, representations and builders. A cone, cylinder, box or rectangle stays empty until
 * UpdateGeometry fills it, while spheres are read straight after construction, and setters rebuild
 * at once. A representation holds a geometry and hands out a shared builder, whose CreateGeometry
 * rebuilds that same geometry and may run on another thread. Strips and triangles are looked up
 * under the mesh's head material, so the helpers below return empty results when there is none.
 */
#include "../../corelib/nodes/scene_test_support.h"
#include "geometry_test_support.h"

#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_conegeometry.h"
#include "render/geometry/lyr_cylindergeometry.h"
#include "render/geometry/lyr_primitivegeometry_p.h"
#include "render/geometry/lyr_primitiverep.h"
#include "render/geometry/lyr_rectanglegeometry.h"
#include "render/geometry/lyr_spheregeometry.h"
#include "rendering/lyr_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace LYR;
using LYR::test::FailedCondition;
using LYR::test::LiveScene;

namespace {

using Indices = std::vector<unsigned>;
constexpr double kPi = 3.14159265358979323846;

// An unbuilt shape has no head material, and the default key stands in for it.
NodeKey Head(const MeshGeometry& m)
{
    return m.GetHeadMaterial() ? m.GetHeadMaterial()->GetUniqueKey() : NodeKey();
}

// Asks whether strips exist before fetching them, so a mesh without any gives an empty list.
std::vector<Indices> Strips(MeshGeometry& m)
{
    return m.IsExistStrips(0, Head(m)) ? m.GetTriStripsIndex(0, Head(m)) : std::vector<Indices>();
}

struct PrimitiveRow {
    const char* name;
    // A factory rather than an object, so each run gets a fresh geometry that the test then owns.
    std::function<MeshGeometry*()> make;
    // NaN: not a closed solid.
    double volume;
    // A fraction of the volume: 2e-3 allows the sphere about 0.067 on 33.51.
    double relativeTolerance;
};

// Volume of a prism on a regular n-sided polygon inscribed in a circle of radius r. The base is n
// triangles of area r² · sin(2π / n) / 2. For 60 sides, radius 2 and height 6 that gives about
// 75.26, and a third of it is the cone.
double Prism(int n, double r, double h)
{
    return n / 2.0 * r * r * std::sin(2.0 * kPi / n) * h;
}

// The cone and cylinder are measured against their faceted form, hence the tight tolerance. The
// sphere is measured against the true ball, which its flat facets can't quite fill, so it gets a
// looser one. The default shapes rely on the default sizes: radius 2 for the sphere, and 60 and 70
// steps for the cone and cylinder.
const PrimitiveRow kPrimitives[] = {
    {"Sphere", [] { return new SphereGeometry; }, 4.0 / 3.0 * kPi * 8.0, 2e-3},
    {"Cone", [] { return new ConeGeometry; }, Prism(60, 2.0, 6.0) / 3.0, 1e-6},
    {"Cylinder", [] { return new CylinderGeometry; }, Prism(70, 4.0, 10.0), 1e-6},
    {"Box", [] { return new BoxGeometry(2.0, 3.0, 5.0); }, 30.0, 1e-6},
    {"Rectangle", [] { return new RectangleGeometry(2.0, 4.0); }, std::nan(""), 0.0},
};

// Googletest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const PrimitiveRow& row, std::ostream* os)
{
    *os << row.name;
}

class PrimitiveTableTest : public ::testing::TestWithParam<PrimitiveRow>
{};

// Expands the strips into triangles and compares each face direction, taken from the winding, with
// the stored normals at its corners. A reversed strip or a flipped normal fails here even where
// the vertex counts are right.
TEST_P(PrimitiveTableTest, TrianglesFaceTheirNormalsAndVolumeMatches)
{
    std::unique_ptr<MeshGeometry> m(GetParam().make());
    m->UpdateGeometry();
    ASSERT_FALSE(m->IsEmpty());
    const std::list<unsigned> triangles = m->GetSimilarTriStripsFansIndex(0, Head(*m));
    const std::vector<float> p = m->GetPositions();
    const std::vector<float> n = m->GetNormals();
    int checked = 0;
    for (auto it = triangles.begin(); it != triangles.end();) {
        // Braced initialisers are evaluated left to right, so the three increments keep the corner
        // order. The list length must be a multiple of three.
        const unsigned v[3] = {*it++, *it++, *it++};
        auto at = [&](unsigned i, int k) { return double(p[3 * i + k]); };
        const double e1[3] = {at(v[1], 0) - at(v[0], 0), at(v[1], 1) - at(v[0], 1), at(v[1], 2) - at(v[0], 2)};
        const double e2[3] = {at(v[2], 0) - at(v[0], 0), at(v[2], 1) - at(v[0], 1), at(v[2], 2) - at(v[0], 2)};
        // The cross product of the two edges points to the side from which the triangle appears
        // counter-clockwise.
        const double f[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        // The length of the cross product, which is twice the triangle's area. Dividing by it
        // below takes the triangle's size out of the result.
        const double area = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        // Triangles with repeated or coinciding corners, such as those at the sphere's poles, have
        // no direction to compare.
        if (area < 1e-9)
            continue;
        for (unsigned i : v) {
            // A positive product means the normal lies on the same side as the face. On curved
            // shapes it need not be parallel to it.
            const double dot = f[0] * n[3 * i] + f[1] * n[3 * i + 1] + f[2] * n[3 * i + 2];
            EXPECT_GT(dot / area, 0.0) << GetParam().name << " triangle at vertex " << i;
        }
        ++checked;
    }
    // Without this, a shape made only of degenerate triangles would pass unchecked.
    EXPECT_GT(checked, 0);
    if (!std::isnan(GetParam().volume)) {
        EXPECT_NEAR(m->GetVolume(), GetParam().volume, GetParam().volume * GetParam().relativeTolerance)
            << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PrimitiveTableTest, ::testing::ValuesIn(kPrimitives),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Layouts -------------------------------------------------------------------------

TEST(PrimitiveLayoutTest, DefaultCone)
{
    ConeGeometry cone;
    EXPECT_TRUE(cone.IsEmpty());
    EXPECT_TRUE(cone.GetBoundingBox().IsEmpty());
    cone.UpdateGeometry();
    // 60 steps need 61 vertices per ring, because the seam is stored twice: 3 · 61 = 183, two
    // rings for the side and one for the base.
    EXPECT_EQ(cone.GetVertexCount(), 183u);
    const auto strips = Strips(cone);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].size(), 122u);
    // The base strip uses each of the 60 distinct rim points once and leaves out the seam's
    // duplicate.
    EXPECT_EQ(strips[1].size(), 60u);
    const std::vector<float> n = cone.GetNormals();
    // The side normal is perpendicular to a slope of length √(2² + 6²) = √40, so its z part is 2 /
    // √40, about 0.316, and its horizontal part 6 / √40, about 0.949.
    EXPECT_NEAR(n[2], 2.0 / std::sqrt(40.0), 1e-6);
    EXPECT_NEAR(std::hypot(n[0], n[1]), 6.0 / std::sqrt(40.0), 1e-6);
    EXPECT_EQ(cone.GetPolylineCount(), 1);
    EXPECT_EQ(cone.GetPolylineSize(0), 61);
}

TEST(PrimitiveLayoutTest, DefaultCylinderOpenAndClosed)
{
    CylinderGeometry cylinder;
    cylinder.UpdateGeometry();
    // Four rings of 71 vertices: two for the wall and one for each cap. The caps have their own
    // vertices since their normals differ from the wall's.
    EXPECT_EQ(cylinder.GetVertexCount(), 284u);
    auto strips = Strips(cylinder);
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[0].size(), 142u);
    EXPECT_EQ(strips[1].size(), 70u);
    EXPECT_EQ(strips[2].size(), 70u);
    // Opening the cylinder rebuilds it without a call to UpdateGeometry. The two cap rings and
    // their strips go, and both edge circles remain.
    cylinder.SetClose(false);
    EXPECT_EQ(cylinder.GetVertexCount(), 142u);
    strips = Strips(cylinder);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(cylinder.GetPolylineCount(), 2);
}

TEST(PrimitiveLayoutTest, OddStepsRepeatTheLastCapVertex)
{
    ConeGeometry cone(2.0, 6.0, 7);
    cone.UpdateGeometry();
    CylinderGeometry cylinder(4.0, 10.0, 7);
    cylinder.UpdateGeometry();
    // The constructor keeps a step of 7, although SetSpaceStep would raise it to 10.
    EXPECT_EQ(cylinder.GetSpaceStep(), 7);
    // Vertices per ring: 7 steps plus the repeated seam.
    const unsigned c = 8;
    // The cap zigzags between both ends of its ring: 16, 22, 17, 21, 18, 20, 19. An odd count
    // leaves one vertex unpaired, so 19 is written twice and adds a triangle without area.
    EXPECT_EQ(Strips(cone)[1],
              (Indices{2 * c, 2 * c + 6, 2 * c + 1, 2 * c + 5, 2 * c + 2, 2 * c + 4, 2 * c + 3, 2 * c + 3}));
    const auto cylinderStrips = Strips(cylinder);
    ASSERT_EQ(cylinderStrips.size(), 3u);
    EXPECT_EQ(cylinderStrips[1].size(), 8u);
    EXPECT_EQ(cylinderStrips[1][6], 2 * c + 3);
    EXPECT_EQ(cylinderStrips[1][7], 2 * c + 3);
    // The second cap's ring begins at 24 and its strip starts from the far end, at 24 + 6 = 30.
    EXPECT_EQ(cylinderStrips[2][0], 3 * c + 6);
}

TEST(PrimitiveLayoutTest, BoxStripsAndTopFace)
{
    BoxGeometry box(2.0, 4.0, 6.0);
    box.UpdateGeometry();
    const auto strips = Strips(box);
    ASSERT_EQ(strips.size(), 6u);
    // A face stores its corners in order round the edge, so the strip swaps the last two to cover
    // the square. Each face has four vertices of its own, which puts the sixth strip at 20.
    EXPECT_EQ(strips.front(), (Indices{0, 1, 3, 2}));
    EXPECT_EQ(strips.back(), (Indices{20, 21, 23, 22}));
    const std::vector<float> p = box.GetPositions();
    const std::vector<float> t = box.GetTexels();
    // The first face is the top one, at half the height of 6 because the box is centred on the
    // origin.
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(p[3 * v + 2], 3.0f);
    EXPECT_EQ(std::vector<float>(t.begin(), t.begin() + 8), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    // Two closed loops of five points each, then four single edges of two points.
    EXPECT_EQ(box.GetPolylineCount(), 6);
    EXPECT_EQ(box.GetPolylineSize(0), 5);
    EXPECT_EQ(box.GetPolylineSize(5), 2);
}

TEST(PrimitiveLayoutTest, RectangleVerticesAndOutline)
{
    RectangleGeometry rect(2.0, 4.0);
    rect.UpdateGeometry();
    EXPECT_EQ(rect.GetPositions(), (std::vector<float>{-1, -2, 0, 1, -2, 0, 1, 2, 0, -1, 2, 0}));
    // The outline repeats its first point to close, giving five points against the mesh's four.
    EXPECT_EQ(rect.GetWireFrameVertexPositions(),
              (std::vector<float>{-1, -2, 0, 1, -2, 0, 1, 2, 0, -1, 2, 0, -1, -2, 0}));
    EXPECT_EQ(Strips(rect), std::vector<Indices>{(Indices{0, 1, 3, 2})});
}

TEST(PrimitiveLayoutTest, SphereCounts)
{
    SphereGeometry small(1.0, 1);
    // One deviation step gives 2 bands of 8 vertices, 2 · 4 · 2 = 16 in all. No update call comes
    // before the query.
    EXPECT_EQ(small.GetVertexCount(), 16u);
    const auto strips = Strips(small);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].size(), 8u);
    const std::vector<float> p = small.GetPositions();
    const std::vector<float> t = small.GetTexels();
    // The first vertex lies on the equator and the second at the lower pole, so the second texture
    // coordinate goes from 0.5 to 0.
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[2], 0.0f, 1e-6f);
    EXPECT_NEAR(p[5], -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t[1], 0.5f);
    EXPECT_FLOAT_EQ(t[3], 0.0f);
    for (std::size_t i = 0; i < p.size(); i += 3)
        EXPECT_NEAR(std::sqrt(p[i] * p[i] + p[i + 1] * p[i + 1] + p[i + 2] * p[i + 2]), 1.0, 1e-6);

    SphereGeometry byDefault;
    // The default deviation of 60 gives 2 · 122 · 61 = 14884 vertices in 61 bands.
    EXPECT_EQ(byDefault.GetVertexCount(), 14884u);
    EXPECT_EQ(Strips(byDefault).size(), 61u);
    // A deviation of zero still makes one band of 4 vertices, while a negative one builds nothing
    // and adds no material.
    SphereGeometry poles(1.0, 0);
    EXPECT_EQ(poles.GetVertexCount(), 4u);
    SphereGeometry none(1.0, -3);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetMaterialCount(), 0u);
}

TEST(PrimitiveLayoutTest, SphereLongitudesAndBandsForEveryDeviation)
{
    // 2·D + 1 longitude steps and D + 1 bands: 2·(2D + 2)·(D + 1) vertices.
    for (int d = 1; d <= 40; ++d) {
        SphereGeometry sphere(1.0, d);
        // For d = 3 this is 2 · 8 · 4 = 64. The unsigned factors keep the type equal to that of
        // the vertex count.
        const unsigned expected = 2u * (2u * d + 2u) * (d + 1u);
        EXPECT_EQ(sphere.GetVertexCount(), expected) << d;
    }
}

// ---- Setters and signals -------------------------------------------------------------

struct SignalLog {
    std::vector<std::string> m_seen;
    // Records each signal as its name and value, for example "radius 3.000000", std::to_string
    // writing six decimals. The slot holds a pointer to this log, so the log must stay in place
    // for as long as the sender may signal.
    template <class S, class C>
    void Listen(S* sender, void (C::*signal)(double), const char* name, Node* context)
    {
        Object::Connect(sender, signal, context,
                        [this, name](double v) { m_seen.push_back(std::string(name) + " " + std::to_string(v)); });
    }
};

// Each row makes a shape, changes it and returns what was heard. Signals are expected for changed
// values only, and changes of step or deviation send none of them.
TEST(PrimitiveSetterTest, SignalTable)
{
    struct Row {
        const char* name;
        std::function<std::vector<std::string>()> act;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"sphere radius twice",
         [] {
             SphereGeometry s;
             Node context;
             SignalLog log;
             log.Listen(&s, &SphereGeometry::RadiusModified, "radius", &context);
             s.SetRadius(3.0);
             s.SetRadius(3.0);
             s.SetDeviation(10);
             return log.m_seen;
         },
         {"radius 3.000000"}},
        {"cone height only",
         [] {
             ConeGeometry c;
             Node context;
             SignalLog log;
             log.Listen(&c, &ConeGeometry::RadiusModified, "radius", &context);
             log.Listen(&c, &ConeGeometry::HeightModified, "height", &context);
             c.SetHeight(2.0);
             c.SetPolygonStep(3);
             return log.m_seen;
         },
         {"height 2.000000"}},
        {"box extents",
         [] {
             // The default width is already 4, so SetWidth(4.0) stays silent and two entries
             // remain.
             BoxGeometry b;
             Node context;
             SignalLog log;
             log.Listen(&b, &BoxGeometry::WidthModified, "width", &context);
             log.Listen(&b, &BoxGeometry::LengthModified, "length", &context);
             log.Listen(&b, &BoxGeometry::HeightModified, "height", &context);
             b.SetLength(1.0);
             b.SetWidth(4.0);
             b.SetHeight(7.0);
             return log.m_seen;
         },
         {"length 1.000000", "height 7.000000"}},
        {"rectangle size with one change",
         [] {
             // The default height is 1, so the first SetSize reports just the width and the second
             // just the height.
             RectangleGeometry r;
             Node context;
             SignalLog log;
             log.Listen(&r, &RectangleGeometry::WidthModified, "width", &context);
             log.Listen(&r, &RectangleGeometry::HeightModified, "height", &context);
             r.SetSize(1.0, 1.0);
             r.SetSize(1.0, 5.0);
             return log.m_seen;
         },
         {"width 1.000000", "height 5.000000"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.act(), row.expected) << row.name;
}

TEST(PrimitiveSetterTest, StepsAreClampedAfterTheComparison)
{
    ConeGeometry cone;
    cone.SetPolygonStep(3);
    EXPECT_EQ(cone.GetPolygonStep(), 6);
    // Group ids are handed out anew on each build, so a changed set proves that the mesh was
    // rebuilt.
    const std::set<unsigned> first = cone.GetArrayIDsPrimitives();
    // The requested 3 is compared with the stored 6 before it is raised to the minimum. The call
    // therefore counts as a change and rebuilds, though the step ends up the same.
    cone.SetPolygonStep(3);
    EXPECT_NE(cone.GetArrayIDsPrimitives(), first);
    // Zero and negative steps are refused outright, not raised to the minimum.
    EXPECT_EQ(FailedCondition([&] { cone.SetPolygonStep(0); }), "polyStep > 0");
    CylinderGeometry cylinder;
    cylinder.SetSpaceStep(5);
    EXPECT_EQ(cylinder.GetSpaceStep(), 10);
    EXPECT_EQ(FailedCondition([&] { cylinder.SetSpaceStep(-1); }), "spaceStep > 0");
    EXPECT_EQ(FailedCondition([&] { cylinder.SetHeight(0.0); }), "height > 0.0");
    EXPECT_EQ(cylinder.GetHeight(), 10.0);
}

TEST(PrimitiveSetterTest, BadConstructorArgumentsAreRefused)
{
    struct Row {
        const char* name;
        std::function<void()> make;
        const char* condition;
    };
    // NaN is caught because comparing it with 0.0 is false, which a test for "radius <= 0" would
    // miss. A deviation of 3000 would need 2 · 6002 · 3001, about 36 million vertices, more than
    // the limit allows.
    const Row rows[] = {
        {"sphere radius 0", [] { SphereGeometry s(0.0, 10); }, "d.m_radius > 0.0"},
        {"sphere radius NaN", [] { SphereGeometry s(std::nan(""), 10); }, "d.m_radius > 0.0"},
        {"sphere too fine", [] { SphereGeometry s(1.0, 3000); },
         "lyr_SphereVertexCount(d.m_deviation) <= kMaxPrimitiveVertices"},
        {"cone height 0", [] { ConeGeometry c(1.0, 0.0, 10); }, "(d.m_radius > 0.0) && (d.m_height > 0.0)"},
        {"cone step 0", [] { ConeGeometry c(1.0, 1.0, 0); }, "polyStep > 0"},
        {"cylinder step -4", [] { CylinderGeometry c(1.0, 1.0, -4); }, "spaceStep > 0"},
        {"rectangle width 0", [] { RectangleGeometry r(0.0, 1.0); }, "(d.m_width > 0.0) && (d.m_height > 0.0)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FailedCondition(row.make), row.condition) << row.name;
    SphereGeometry sphere;
    // The check comes before the new value is stored, so the old deviation and mesh survive the
    // refusal.
    EXPECT_EQ(FailedCondition([&] { sphere.SetDeviation(5000); }),
              "lyr_SphereVertexCount(deviation) <= kMaxPrimitiveVertices");
    EXPECT_EQ(sphere.GetDeviation(), 60);
    EXPECT_EQ(sphere.GetVertexCount(), 14884u);
}

// ---- Representations and builders ------------------------------------------------------

TEST(PrimitiveRepTest, SphereRepDefaultsAndDeviation)
{
    SphereRep rep;
    EXPECT_EQ(rep.GetRadius(), 2.0);
    EXPECT_EQ(rep.GetDeviation(), 60.0);
    EXPECT_FALSE(rep.GetGeometry()->IsEmpty());
    EXPECT_EQ(rep.GetPrimitiveType(), TriangleStrip);
    auto builder = std::dynamic_pointer_cast<SphereBuilder>(rep.GetGeometryBuilder());
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->GetRadius(), 2.0);
    // The fraction is cut off, not rounded, and the representation reads the value back from its
    // geometry as 59.
    rep.SetDeviation(59.9);
    EXPECT_EQ(rep.GetGeometry()->GetDeviation(), 59);
    EXPECT_EQ(rep.GetDeviation(), 59.0);
    // A builder fetched earlier keeps the values it was made with, even when the representation
    // changes.
    EXPECT_EQ(builder->GetDeviation(), 60.0);
    // NaN is ignored without a failed condition, whereas a number far outside the integer range is
    // refused. Both leave 59 in place.
    rep.SetDeviation(std::nan(""));
    EXPECT_EQ(rep.GetDeviation(), 59.0);
    EXPECT_FALSE(FailedCondition([&] { rep.SetDeviation(1e300); }).empty());
    EXPECT_EQ(rep.GetDeviation(), 59.0);
    EXPECT_EQ(builder->CreateMesh(), nullptr);
}

TEST(PrimitiveRepTest, CylinderStepAndConeSignals)
{
    CylinderRep cylinder;
    cylinder.SetPolygonStep(5);
    EXPECT_EQ(cylinder.GetPolygonStep(), 10);

    ConeRep cone;
    Node context;
    std::vector<std::string> seen;
    Object::Connect(cone.GetGeometry(), &ConeGeometry::RadiusModified, &context,
                    [&](double r) { seen.push_back("geometry " + std::to_string(r)); });
    Object::Connect(&cone, &ConeRep::RadiusModified, &context,
                    [&](double r) { seen.push_back("rep " + std::to_string(r)); });
    // Listens for a signal that must not come: changing the radius may not report the height.
    Object::Connect(&cone, &ConeRep::HeightModified, &context, [&](double) { seen.push_back("height"); });
    cone.SetRadius(3.0);
    // Sorting leaves the order of the two signals open. What counts is that each arrives exactly
    // once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"geometry 3.000000", "rep 3.000000"}));
}

TEST(PrimitiveRepTest, BuilderEquality)
{
    struct Row {
        const char* name;
        std::shared_ptr<GeometryBuilder> a;
        std::shared_ptr<GeometryBuilder> b;
        bool equal;
    };
    // Lengths are compared with a relative tolerance: 1 and 1 + 1e-13 match, while 0 and 1e-300
    // differ despite the tiny gap. Step counts must match exactly, and a builder of another class
    // or a null pointer is unequal.
    const Row rows[] = {
        {"radii 1 and 1+1e-13", std::make_shared<SphereBuilder>(1.0, 60.0, nullptr),
         std::make_shared<SphereBuilder>(1.0 + 1e-13, 60.0, nullptr), true},
        {"radii 0 and 1e-300", std::make_shared<SphereBuilder>(0.0, 60.0, nullptr),
         std::make_shared<SphereBuilder>(1e-300, 60.0, nullptr), false},
        {"zeros", std::make_shared<BoxBuilder>(0.0, 0.0, 0.0, nullptr),
         std::make_shared<BoxBuilder>(0.0, 0.0, 0.0, nullptr), true},
        {"cone step differs by one", std::make_shared<ConeBuilder>(2.0, 6.0, 60, nullptr),
         std::make_shared<ConeBuilder>(2.0, 6.0, 61, nullptr), false},
        {"cylinder equal", std::make_shared<CylinderBuilder>(4.0, 10.0, 70, nullptr),
         std::make_shared<CylinderBuilder>(4.0, 10.0, 70, nullptr), true},
        {"another class", std::make_shared<RectangleBuilder>(1.0, 1.0, nullptr),
         std::make_shared<SphereBuilder>(1.0, 1.0, nullptr), false},
        {"null", std::make_shared<RectangleBuilder>(1.0, 1.0, nullptr), nullptr, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.a->IsEqual(row.b.get()), row.equal) << row.name;
}

TEST(PrimitiveRepTest, AnEqualBuilderSendsNothing)
{
    LiveScene scene;
    auto* rep = scene.Named(new BoxRep(scene.Top()), "R");
    // Taking the messages also empties the log, so later checks see only what follows the
    // creation.
    const auto texts = scene.Take();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "created BoxRep R");
    const auto current = rep->GetGeometryBuilder();
    // Matches the default box of 4 · 4 · 4. An equal builder is dropped, so no message goes out
    // and the old pointer stays.
    rep->SetGeometryBuilder(std::make_shared<BoxBuilder>(4.0, 4.0, 4.0, nullptr));
    EXPECT_TRUE(scene.Take().empty());
    EXPECT_EQ(rep->GetGeometryBuilder(), current);
    rep->SetGeometryBuilder(std::make_shared<BoxBuilder>(4.0, 4.0, 5.0, nullptr));
    EXPECT_EQ(scene.Take(), (std::vector<std::string>{"updated R.geometryFactory=type15"}));
}

TEST(PrimitiveRepTest, CreationRecordCarriesTheBuilderAndGeometry)
{
    ConeRep rep;
    const auto record =
        lyr_RecordCast<NCreatedModification<GeometryRepData>>(lyr_CollectCreationRecords(&rep).front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_data.m_primitiveType, 1);
    EXPECT_EQ(record->m_data.m_builder, rep.GetGeometryBuilder());
    EXPECT_EQ(record->m_data.m_geometryKey, rep.GetGeometry()->GetUniqueKey());
}

TEST(PrimitiveRepTest, BuilderOfAGoneRepresentationBuildsNothing)
{
    // Declared outside the block so that the builder outlives the representation it came from.
    std::shared_ptr<GeometryBuilder> builder;
    {
        ConeRep rep;
        builder = rep.GetGeometryBuilder();
        EXPECT_EQ(builder->CreateGeometry(), rep.GetGeometry());
        EXPECT_FALSE(rep.GetGeometry()->IsEmpty());
    }
    // The builder does not keep the geometry alive. Once the representation is gone it has to
    // notice and return null instead of touching the old object.
    EXPECT_EQ(builder->CreateGeometry(), nullptr);
}

TEST(PrimitiveRepTest, SettersAgainstAWorkerRunningTheBuilder)
{
    CylinderRep rep;
    std::shared_ptr<GeometryBuilder> builder = rep.GetGeometryBuilder();
    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    // Rebuilds the same geometry over and over while the main thread changes it, so both threads
    // compete for the mesh.
    std::thread worker([&] {
        while (!stop.load()) {
            if (builder->CreateGeometry())
                built.fetch_add(1);
        }
    });
    // Runs at least 200 rounds and continues until the worker has managed 20 builds. The upper
    // bound ends the loop if the worker never gets that far.
    for (int i = 0; i < 200 || (built.load() < 20 && i < 200000); ++i) {
        // Radii cycle through 1 to 7 and heights through 2 to 6. As 7 and 5 share no factor, all
        // 35 pairs come up.
        rep.SetRadius(1.0 + (i % 7));
        rep.SetHeight(2.0 + (i % 5));
    }
    stop.store(true);
    // The worker uses local variables by reference, so it must end before they go and before the
    // mesh is read.
    worker.join();
    EXPECT_GT(built.load(), 0);
    // Radius and height don't affect the layout, so any finished build has 4 · 71 = 284 vertices.
    // Vertices left over from overlapping builds would change the count, as repeated default
    // materials would change the one below.
    EXPECT_EQ(rep.GetGeometry()->GetVertexCount(), 284u);
    EXPECT_EQ(rep.GetGeometry()->GetMaterialCount(), 1u);
}

} // namespace
