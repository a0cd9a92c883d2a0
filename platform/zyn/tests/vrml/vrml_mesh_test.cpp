// Polygon triangulation: triangles cover the polygon exactly and keep its winding.
#include "vrml/vrml_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using zyn::detail::VrmlTriangulate;
using zyn::detail::VrmlTriangulation;
using zyn::detail::VrmlVec;

namespace {

struct PolygonRow {
    const char* m_name;
    std::vector<VrmlVec> m_points; // in the plane z = 0 unless the row says otherwise
    double m_area;                 // 0: no triangles at all
};

void PrintTo(const PolygonRow& row, std::ostream* os)
{
    *os << row.m_name;
}

std::vector<VrmlVec> Comb(int teeth)
{
    // Teeth of width 1 and height 3 every 2 units on a spine 1 high, counter-clockwise.
    const double right = 2.0 * teeth - 1;
    std::vector<VrmlVec> p{{0, 0, 0}, {right, 0, 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        p.push_back({2.0 * t + 1, 4, 0});
        p.push_back({2.0 * t, 4, 0});
        if (t > 0) {
            p.push_back({2.0 * t, 1, 0});
            p.push_back({2.0 * t - 1, 1, 0});
        }
    }
    return p;
}

std::vector<VrmlVec> Star()
{
    // Five points at radius 2, five notches at radius 0.8.
    std::vector<VrmlVec> p;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 0.8 : 2.0, t = M_PI * i / 5;
        p.push_back({r * std::cos(t), r * std::sin(t), 0});
    }
    return p;
}

double Area(const std::vector<VrmlVec>& p, const std::vector<std::uint32_t>& tris, const VrmlVec& normal,
            bool& flipped)
{
    double area = 0.0;
    flipped = false;
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        const VrmlVec& a = p[tris[t]];
        const VrmlVec& b = p[tris[t + 1]];
        const VrmlVec& c = p[tris[t + 2]];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double along = n[0] * normal.x + n[1] * normal.y + n[2] * normal.z;
        if (along < -1e-9)
            flipped = true;
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2.0;
    }
    return area;
}

std::vector<PolygonRow> PolygonRows()
{
    return {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1.0},
        {"l_from_next_to_the_reflex_corner",
         {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}},
         3.0},
        {"arrow", {{0, 0, 0}, {4, 2, 0}, {0, 4, 0}, {1, 2, 0}}, 6.0},
        {"collinear_points",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}},
         3.0},
        // A square with a square hole joined by a bridge that runs both ways.
        {"hole_through_a_bridge",
         {{0, 0, 0},
          {4, 0, 0},
          {4, 4, 0},
          {0, 4, 0},
          {0, 0, 0},
          {1, 1, 0},
          {1, 3, 0},
          {3, 3, 0},
          {3, 1, 0},
          {1, 1, 0}},
         12.0},
        {"comb", Comb(6), 11.0 + 6 * 3.0},
        {"star", Star(), 8.0 * std::sin(M_PI / 5)},
        {"zero_area", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0.0},
    };
}

class VrmlPolygon : public testing::TestWithParam<PolygonRow>
{};

TEST_P(VrmlPolygon, CoversTheOutlineOnce)
{
    const PolygonRow& row = GetParam();
    // Tilted out of every axis plane, as faces of real models are.
    const double a = 0.4, b = 0.9;
    std::vector<VrmlVec> p;
    for (const VrmlVec& q : row.m_points) {
        const double y = q.y * std::cos(a) - q.z * std::sin(a), z = q.y * std::sin(a) + q.z * std::cos(a);
        p.push_back({q.x * std::cos(b) + z * std::sin(b), y, -q.x * std::sin(b) + z * std::cos(b)});
    }
    VrmlVec normal{0, 0, 1};
    {
        const double y = -std::sin(a), z = std::cos(a);
        normal = {z * std::sin(b), y, z * std::cos(b)};
    }
    std::size_t budget = 1000000;
    std::vector<std::uint32_t> tris;
    EXPECT_EQ(VrmlTriangulate(p, tris, budget), VrmlTriangulation::kExact);
    if (row.m_area == 0.0) {
        EXPECT_TRUE(tris.empty());
        return;
    }
    EXPECT_EQ(tris.size(), 3 * (p.size() - 2));
    bool flipped = false;
    const double area = Area(p, tris, normal, flipped);
    EXPECT_FALSE(flipped);
    EXPECT_NEAR(area, row.m_area, 1e-9 * (1 + row.m_area));
    for (std::uint32_t i : tris)
        EXPECT_LT(i, p.size());
}

INSTANTIATE_TEST_SUITE_P(, VrmlPolygon, testing::ValuesIn(PolygonRows()),
                         [](const testing::TestParamInfo<PolygonRow>& info) { return info.param.m_name; });

TEST(VrmlPolygonWork, SpentBudgetFansTheRestAndSaysSo)
{
    for (int teeth : {20, 20000}) {
        SCOPED_TRACE(teeth);
        const std::vector<VrmlVec> comb = Comb(teeth);
        std::size_t budget = teeth == 20 ? 50 : 1000000;
        std::vector<std::uint32_t> tris;
        EXPECT_EQ(VrmlTriangulate(comb, tris, budget), VrmlTriangulation::kWorkLimit);
        EXPECT_EQ(tris.size(), 3 * (comb.size() - 2));
        EXPECT_LE(budget, comb.size());
    }
}

TEST(VrmlPolygonWork, SelfCrossingOutlineEndsWithTriangles)
{
    // A bow tie and a pentagram: no simple triangulation exists; the result must still come.
    const std::vector<VrmlVec> bowTie{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {1, 3, 0}};
    std::vector<VrmlVec> star;
    for (int i = 0; i < 5; ++i) {
        const double t = 2 * M_PI * (2 * i) / 5;
        star.push_back({std::cos(t), std::sin(t), 0});
    }
    for (const auto& polygon : {bowTie, star}) {
        std::size_t budget = 1000000;
        std::vector<std::uint32_t> tris;
        VrmlTriangulate(polygon, tris, budget);
        EXPECT_EQ(tris.size(), 3 * (polygon.size() - 2));
    }
    // An outline where no ear is left partway: a corner is cut, every corner is kept, and the
    // answer names it apart from the work limit.
    const std::vector<VrmlVec> knot{{1, 1, 0}, {2, 2, 0}, {0, 2, 0}, {2, 3, 0}, {0, 4, 0}, {2, 1, 0}};
    std::size_t budget = 1000000;
    std::vector<std::uint32_t> tris;
    EXPECT_EQ(VrmlTriangulate(knot, tris, budget), VrmlTriangulation::kCornerCuts);
    EXPECT_EQ(tris.size(), 3 * (knot.size() - 2));
}

} // namespace
