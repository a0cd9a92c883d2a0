// The cutting tool without a context: planes by spherical angles and back, the refusal of
// non-finite values, the clip mode shared through the container, and the forwarding.

#include "corelib/kernel/lyr_exception.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_cuttingutil.h"
#include "graphics/lyr_rendercontainer.h"

#include <gtest/gtest.h>

#include <zyn/constants.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace {

using LYR::CuttingTool;
using LYR::RenderContainer;
using LYR::SectionPlaneId;

// Runs f and returns the text of the assertion it raised, cut before " in file " so that
// comparisons do not depend on a path. An empty result means that nothing was thrown. If the
// marker is absent, find gives npos and the whole message is returned; other exception types pass
// through to the test.
std::string lyr_CuttingToolAssertion(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LYR::AssertionViolationException& e) {
        const std::string message = e.message().c_str();
        return message.substr(0, message.find(" in file "));
    }
    return "";
}

// One plane given in degrees: angle1 is the azimuth about z measured from x, angle2 the polar
// angle measured from +z. The expected angles are separate fields because an azimuth of -90 comes
// back as 270.
struct SphericalRow {
    const char* name;
    double angle1;
    double angle2;
    double distance;
    // What GetParams answers: the azimuth in [0, 360), the polar angle in [0, 180].
    double expected1;
    double expected2;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const SphericalRow& row, std::ostream* os)
{
    *os << row.name;
}

class CuttingToolAngles : public ::testing::TestWithParam<SphericalRow>
{};

// The round trip alone would pass if Init and GetParams shared the same mistake, so the placement
// in the container is also compared with the spherical formula.
TEST_P(CuttingToolAngles, InitThenGetParamsGivesTheValuesBack)
{
    const SphericalRow& row = GetParam();
    RenderContainer container;
    CuttingTool tool(container);
    const SectionPlaneId id = tool.AddSectionPlane(MbPlacement3D());
    // Stops the test here, as the calls below need a valid id.
    ASSERT_NE(id, 0u);

    tool.Init(id, row.angle1, row.angle2, row.distance);
    double a = 0.0, b = 0.0, d = 0.0;
    tool.GetParams(id, a, b, d);
    EXPECT_NEAR(a, row.expected1, 1e-9);
    EXPECT_NEAR(b, row.expected2, 1e-9);
    // Relative for large distances and absolute below 1: a distance of 1e6 allows 1e-3, while 0.25
    // allows 1e-9.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(row.distance));
    EXPECT_NEAR(d, row.distance, tolerance);

    // The plane itself: its normal is the spherical direction, its origin lies at the distance.
    const double t1 = row.angle1 * Math::PI / 180.0, t2 = row.angle2 * Math::PI / 180.0;
    // For 30 and 60 degrees this is about (0.75, 0.433, 0.5), so distance 10 puts the origin at
    // (7.5, 4.33, 5). Distance -10 puts it at the opposite point with the normal unchanged, which
    // is why the angles still come back as 30 and 60.
    const MbVector3D n(std::sin(t2) * std::cos(t1), std::sin(t2) * std::sin(t1), std::cos(t2));
    const MbPlacement3D& p = container.GetCuttingUtil().GetPlacement(id);
    EXPECT_NEAR(p.GetAxisZ().x, n.x, 1e-12);
    EXPECT_NEAR(p.GetAxisZ().y, n.y, 1e-12);
    EXPECT_NEAR(p.GetAxisZ().z, n.z, 1e-12);
    EXPECT_NEAR(p.GetOrigin().x, n.x * row.distance, tolerance);
    EXPECT_NEAR(p.GetOrigin().y, n.y * row.distance, tolerance);
    EXPECT_NEAR(p.GetOrigin().z, n.z * row.distance, tolerance);
}

// At the poles the azimuth has no influence on the normal and cannot be recovered from it, so
// those rows use 0. The row names become part of the test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, CuttingToolAngles,
    ::testing::Values(SphericalRow{"Oblique", 30, 60, 10, 30, 60},
                      SphericalRow{"ObliqueBehind", 30, 60, -10, 30, 60},
                      SphericalRow{"AlongY", 90, 90, 2.5, 90, 90}, SphericalRow{"LowerHalf", 200, 135, 7, 200, 135},
                      SphericalRow{"NearlyDown", 359, 179, 0.25, 359, 179}, SphericalRow{"Pole", 0, 0, 3, 0, 0},
                      SphericalRow{"PoleBelow", 0, 180, -4, 0, 180},
                      SphericalRow{"NegativeAzimuthWraps", -90, 45, 1, 270, 45},
                      SphericalRow{"FarAway", 45, 30, 1e6, 45, 30}),
    [](const ::testing::TestParamInfo<SphericalRow>& info) { return std::string(info.param.name); });

TEST(CuttingTool, NonFiniteAnglesOrDistancesAreRefusedAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RenderContainer container;
    CuttingTool tool(container);
    const SectionPlaneId id = tool.AddSectionPlane(MbPlacement3D());
    tool.Init(id, 30, 60, 10);
    // A copy, because GetPlacement returns a reference and would otherwise show the plane after
    // the change.
    const MbPlacement3D before = tool.GetPlacement(id);

    // Puts a NaN and an infinity in each of the three positions, one at a time, so that leaving
    // out any single check makes a row fail.
    const double rows[][3] = {{nan, 0, 1}, {0, nan, 1}, {0, 0, nan}, {inf, 0, 1}, {0, -inf, 1}, {0, 0, inf}};
    for (const auto& r : rows) {
        // Compares the full text of the condition, so rewording the assertion in Init means
        // changing this string as well.
        EXPECT_EQ(lyr_CuttingToolAssertion([&] { tool.Init(id, r[0], r[1], r[2]); }),
                  "std::isfinite(angle1) && std::isfinite(angle2) && std::isfinite(distance)")
            << r[0] << " " << r[1] << " " << r[2];
        EXPECT_TRUE(tool.GetPlacement(id).IsSame(before, 0.0));
    }
}

// Switches the mode once through the container and once through a tool, and reads it back through
// the others, so a tool that kept its own copy would be noticed.
TEST(CuttingTool, TheClipModeIsTheContainersForEveryToolOnIt)
{
    RenderContainer container;
    CuttingTool first(container);
    CuttingTool second(container);
    EXPECT_TRUE(first.IsEnabled());

    container.GetCuttingUtil().Enable(false);
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_FALSE(second.IsEnabled());

    first.Enable(true);
    EXPECT_TRUE(second.IsEnabled());
    EXPECT_TRUE(container.GetCuttingUtil().IsEnabled());
}

TEST(CuttingTool, ForwardsToTheContainersPlanes)
{
    RenderContainer container;
    // Held by pointer so that the tool can be destroyed before the container at the end of the
    // test.
    auto tool = std::make_unique<CuttingTool>(container);
    const SectionPlaneId id = tool->AddSectionPlane(MbPlacement3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1)));
    const LYR::CuttingUtil& util = container.GetCuttingUtil();
    ASSERT_EQ(util.GetSectionPlanes(), std::list<SectionPlaneId>{id});

    // Interactive mode of a plane shows up in the container as its wireframe flag.
    tool->EnableInteractiveMode(id, true);
    EXPECT_TRUE(util.IsEnabledWireframe(id));
    EXPECT_TRUE(tool->IsEnabledInteractiveMode(id));
    tool->Invert(id, true);
    tool->CloseSectionPlane(id, false);
    tool->Enable(id, false);
    EXPECT_TRUE(util.IsInverted(id));
    EXPECT_FALSE(util.IsClosedSectionPlane(id));
    EXPECT_FALSE(util.IsEnabled(id));
    // Comparing addresses shows that the tool hands out the container's own placement and not a
    // copy.
    EXPECT_EQ(&tool->GetPlacement(id), &util.GetPlacement(id));

    // A tool on another container sees none of these planes; its widgets are a container of its own.
    RenderContainer other;
    CuttingTool elsewhere(other);
    EXPECT_TRUE(elsewhere.GetSectionPlanes().empty());
    // The id is unknown to this container, and the answer is false rather than an assertion.
    EXPECT_FALSE(elsewhere.IsEnabledInteractiveMode(id));
    EXPECT_NE(&tool->GetWidgets3D(), &container);
    EXPECT_NE(&tool->GetWidgets3D(), &elsewhere.GetWidgets3D());

    // The planes belong to the container, not to the tool.
    tool.reset();
    EXPECT_EQ(util.GetSectionPlanes(), std::list<SectionPlaneId>{id});
    EXPECT_TRUE(util.IsInverted(id));
}

// The superclass is compared by address, which relies on Object having a single static meta
// object. The signal is looked up by its full signature, so renaming it or changing its parameter
// type breaks the lookup.
TEST(CuttingTool, IsAReflectedObjectWithItsSignal)
{
    RenderContainer container;
    CuttingTool tool(container);
    EXPECT_TRUE(tool.GetObjectName().IsEmpty());
    const LYR::MetaObject* meta = tool.GetMetaObject();
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->GetClassName(), "CuttingTool");
    EXPECT_EQ(meta->GetSuperClass(), &LYR::Object::GetStaticMetaObject());
    EXPECT_GE(meta->GetIndexMethod("ChangePlacement(SectionPlaneId)"), 0);
}

} // namespace
