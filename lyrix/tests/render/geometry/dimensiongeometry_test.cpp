// Dimensions without a context: number text and units, the placement rule, the meshes of the
// three kinds, invalid input, the font store, and the representations.

#include "geometry_test_support.h"

#include "corelib/kernel/lyr_exception.h"
#include "render/geometry/lyr_annotationtext_p.h"
#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_dimensiongeometry_p.h"
#include "render/geometry/lyr_dimensionrep.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "graphics/lyr_camera.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/constants.h>
#include <zyn/placement.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

// glibc keeps the name list of a locale it loaded for the life of the process; that cache is not
// ours to free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its exact name and reads one suppression per line. Only
    // leaks whose stack contains the named function are dropped, so leaks of the code under test
    // are still reported.
    return "leak:__argz_add_sep\n";
}

namespace {

// The default plane. The tests rely on it being z = 0 with its normal along +z, which
// SamePointsWithAnotherPlaneChangeNothing checks.
const MbPlane kXY{};

// Opens the private object, so that the tests can read the value text, placement flags and text
// anchor without a render context.
DimensionGeometryPrivate& Priv(DimensionGeometry& g)
{
    return g.lyr_d();
}

// Takes the length explicitly instead of stopping at the first null, so a comparison sees every
// character the string claims to have.
std::string Text(const String& s)
{
    return std::string(s.c_str(), s.Length());
}

// One polyline group's points.
std::vector<MbCartPoint3D> Group(const WireframeGeometry& g, int i)
{
    // The positions are one flat x, y, z array for all groups.
    const std::vector<float> xyz = g.GetWireFrameVertexPositions();
    std::vector<MbCartPoint3D> points;
    const int offset = g.GetPolylineOffset(i);
    for (int k = 0; k < g.GetPolylineSize(i); ++k) {
        // Offset and size count vertices, not floats, hence the factor 3: a group at offset 2
        // starts at float 6. The coordinates were stored as floats, which is why the callers
        // compare with about 1e-4 rather than exactly.
        const std::size_t at = 3 * static_cast<std::size_t>(offset + k);
        points.emplace_back(xyz[at], xyz[at + 1], xyz[at + 2]);
    }
    return points;
}

double Dist(const MbCartPoint3D& a, const MbCartPoint3D& b)
{
    return MbVector3D(a, b).Length();
}

// NaN compares unequal to everything, itself included, so it needs its own search.
bool HasNaN(const std::vector<float>& v)
{
    for (float f : v)
        if (std::isnan(f))
            return true;
    return false;
}

// The state every invalid dimension must be in: value exactly 0, no lines, no arrowheads and an
// empty box. Remains of an earlier valid build would show up in one of these.
void ExpectEmpty(DimensionGeometry& g)
{
    EXPECT_FALSE(g.IsValid());
    EXPECT_EQ(g.GetValue(), 0.0);
    EXPECT_TRUE(g.IsWireframeEmpty());
    EXPECT_TRUE(g.GetPositions().empty());
    EXPECT_TRUE(g.GetBoundingBox().IsEmpty());
}

// A macro, so that a failure reports the line of the calling test. It takes anything with x, y and
// z, so points and vectors can be mixed. Each argument is evaluated three times and must have no
// side effects.
#define EXPECT_POINT_NEAR(p, q, tol)                                                                               \
    do {                                                                                                           \
        EXPECT_NEAR((p).x, (q).x, tol);                                                                            \
        EXPECT_NEAR((p).y, (q).y, tol);                                                                            \
        EXPECT_NEAR((p).z, (q).z, tol);                                                                            \
    } while (0)

} // namespace

// ---- Number text and units ------------------------------------------------------------------

TEST(DimensionText, FormatNumberIgnoresACommaGlobalLocale)
{
    std::locale comma;
    try {
        // Throws when the system lacks this locale. The test is then skipped, because without a
        // decimal comma it would prove nothing.
        comma = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale (LOCPATH)";
    }
    // Replaces the locale of the whole process and returns the old one, which has to be put back
    // before the test ends.
    const std::locale previous = std::locale::global(comma);
    struct Row {
        double value;
        char kind;
        int precision;
        const char* text;
    };
    // The rows fix rounding and the odd cases. With 'g' the precision has no effect: 1234.5678 at
    // precision 9 still gives the six significant digits "1234.57". An unknown kind such as 'x'
    // gives an empty text. With 'e' and precision 0, -0.125 = -1.25e-01 becomes "-1e-01".
    const Row rows[] = {
        {1234.5678, 'f', 2, "1234.57"}, {1234.5678, 'e', 3, "1.235e+03"}, {1234.5678, 'g', 9, "1234.57"},
        {1234.5678, 'x', 2, ""},        {12.7, 'f', 0, "13"},             {-0.125, 'e', 0, "-1e-01"},
        {0.001, 'g', 0, "0.001"},       {100.0, 'f', 2, "100.00"},
    };
    // Results are only collected here and compared later, so that no expectation runs or prints
    // under the comma locale.
    std::vector<std::string> got;
    for (const Row& row : rows)
        got.push_back(Text(FormatNumber(row.value, row.kind, row.precision)));
    // A stream takes the global locale at its construction, so the probe must be created before
    // the old locale is restored.
    std::ostringstream probe;
    probe << 2.5;
    std::locale::global(previous);
    EXPECT_EQ(probe.str(), "2,5"); // the locale was really in effect
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], rows[i].text) << i;
}

TEST(DimensionText, UnitsConvertOnlyKnownPairsAndRejectUnknownTexts)
{
    LinearDimensionGeometry linear;
    // 1234 mm are 1.234 m, so with two decimals the text changes from "1234.00" to "1.23". The
    // measured value itself stays in the default unit.
    linear.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1234, 0, 0), kXY);
    EXPECT_EQ(Text(Priv(linear).ValueText()), "1234.00");
    linear.SetOutputUnits("m");
    EXPECT_EQ(Text(Priv(linear).ValueText()), "1.23");
    // Unknown texts are refused and change nothing.
    linear.SetOutputUnits("inch");
    // Unit texts are case-sensitive: "MM" is as unknown as "inch", and the default unit stays
    // "mm".
    linear.SetDefaultUnits("MM");
    EXPECT_EQ(Text(linear.GetOutputUnits()), "m");
    EXPECT_EQ(Text(linear.GetDefaultUnits()), "mm");
    // A known pair without a conversion shows the value as it is; so does an empty unit.
    linear.SetOutputUnits("grad");
    EXPECT_EQ(Text(Priv(linear).ValueText()), "1234.00");
    linear.SetOutputUnits("");
    EXPECT_EQ(Text(Priv(linear).ValueText()), "1234.00");

    AngleDimensionGeometry angle;
    angle.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    // The value is held in radians, while the text shows it converted: pi/2 appears as "90.00" in
    // "grad" and as "1.57" in "rad".
    EXPECT_NEAR(angle.GetValue(), Math::PI / 2, 1e-12);
    EXPECT_EQ(Text(Priv(angle).ValueText()), "90.00");
    angle.SetOutputUnits("rad");
    EXPECT_EQ(Text(Priv(angle).ValueText()), "1.57");
    angle.SetDefaultUnits("mm"); // "mm" shown as "rad": no conversion
    EXPECT_EQ(Text(Priv(angle).ValueText()), "1.57");
}

// ---- Placement --------------------------------------------------------------------------

namespace {

// One case of the placement rule: the text settings, a length given relative to a threshold, and
// the expected result.
struct PlacementRow {
    const char* name;
    DimensionGeometry::TextHPosition h;
    DimensionGeometry::TextVPosition v;
    DimensionGeometry::TextOrientation o;
    int threshold; // 0: need (text alone), 1: 2·(gap + L) + need (text and arrows), 2: length 100
    double offset; // added to the threshold (negative: just below)
    // Low digit: 1 is beyond the first end, 2 beyond the second, 4 centred. High digit: 1 is below
    // the line, 2 above, 4 on it. So 0x41 is text on the line beyond the first end, and 0x14 is
    // centred text below the line.
    int flags;
    // True when the arrows stand outside the measured span and point inwards.
    bool outside;
    double leader; // length of the text's leader, -1 without one; 1e9 for 6 + W
};

// Stands for a leader of 6 plus the text width. The width is known only after measuring the text,
// so the table cannot hold the number. Real leaders here are far shorter, so the mark cannot be
// mistaken for one.
constexpr double kPlusW = 1e9;

} // namespace

// Tries lengths just below, at and just above each threshold. Below need, automatic text moves
// beyond an end; from need on it fits between the ends but the arrows stay outside; from 2·(gap +
// 6) + need on both fit. The "at" rows show that each threshold already belongs to the roomier
// case.
TEST(DimensionPlacement, ThresholdsFlagsLeadersAndArrowBases)
{
    using D = DimensionGeometry;
    const double eps = 1e-6;
    // Only the automatic position depends on the room. The last row stays centred although the
    // text does not fit, and the BeyondFirst and BeyondSecond rows keep the text outside although
    // length 100 has room for it.
    const PlacementRow rows[] = {
        {"auto below need", D::Automatic, D::OnLine, D::Readable, 0, -eps, 0x41, true, 6.0},
        {"auto at need", D::Automatic, D::OnLine, D::Readable, 0, 0.0, 0x44, true, -1},
        {"auto above need", D::Automatic, D::OnLine, D::Readable, 0, eps, 0x44, true, -1},
        {"auto below arrows", D::Automatic, D::OnLine, D::Readable, 1, -eps, 0x44, true, -1},
        {"auto at arrows", D::Automatic, D::OnLine, D::Readable, 1, 0.0, 0x44, false, -1},
        {"auto above arrows", D::Automatic, D::OnLine, D::Readable, 1, eps, 0x44, false, -1},
        {"auto below need, below", D::Automatic, D::BelowLine, D::Readable, 0, -eps, 0x11, true, kPlusW},
        {"auto below need, above", D::Automatic, D::AboveLine, D::Readable, 0, -eps, 0x21, true, kPlusW},
        {"along line below W", D::Automatic, D::BelowLine, D::AlongLine, 0, -eps, 0x11, true, 6.0},
        {"along line at W", D::Automatic, D::BelowLine, D::AlongLine, 0, 0.0, 0x14, true, -1},
        {"along line at arrows", D::Automatic, D::OnLine, D::AlongLine, 1, 0.0, 0x44, false, -1},
        {"second, above, inside", D::BeyondSecond, D::AboveLine, D::FacingScreen, 2, 0.0, 0x22, false, kPlusW},
        {"first, on line, inside", D::BeyondFirst, D::OnLine, D::Readable, 2, 0.0, 0x41, false, 6.0},
        {"centred, short", D::Centered, D::OnLine, D::Readable, 0, -eps, 0x44, true, -1},
    };
    for (const PlacementRow& row : rows) {
        SCOPED_TRACE(row.name);
        LinearDimensionGeometry g;
        // The settings go in before Metrics is asked, so the threshold is taken from a dimension
        // set up like the one being checked.
        g.SetTextOrientation(row.o);
        g.SetTextVPosition(row.v);
        g.SetTextHPosition(row.h);
        DimensionGeometryPrivate& d = Priv(g);
        // Digits are equally wide, so every value with two integer digits has one extent.
        const DimensionTextMetrics m = d.Metrics("10.00");
        // 6 is the arrow length: text and arrows fit together when the line holds the text's need
        // plus a gap and an arrow on each side.
        const double threshold =
            row.threshold == 0 ? m.need : row.threshold == 1 ? 2.0 * (m.gap + 6.0) + m.need : 100.0;
        const double length = threshold + row.offset;
        // Keeps the value text at two digits before the point, so that the width measured for
        // "10.00" applies. The upper bound lets through the rows with length exactly 100.
        ASSERT_GT(length, 10.0);
        ASSERT_LT(length, 100.0 + eps);
        g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(length, 0, 0), kXY);
        ASSERT_TRUE(g.IsValid());
        // Measured again for the text really shown. "100.00" is wider than "10.00", so the rows
        // with length 100 are left out of the comparison below and use this width for their
        // leader.
        const DimensionTextMetrics now = d.Metrics(d.ValueText());
        if (row.threshold != 2) {
            ASSERT_EQ(now.extent, m.extent) << Text(d.ValueText());
        }
        EXPECT_EQ(d.m_placementFlags, row.flags);

        // Arrow bases: the midpoints of each triangle's two side points.
        const std::vector<float> v = g.GetPositions();
        // Two triangles of three vertices with three floats each. The vertices run side, tip,
        // side, so the x of the first triangle are at 0, 3 and 6, and those of the second at 9, 12
        // and 15.
        ASSERT_EQ(v.size(), 18u);
        const double base1 = (v[0] + v[6]) / 2.0;
        const double tip1 = v[3];
        const double base2 = (v[9] + v[15]) / 2.0;
        const double tip2 = v[12];
        // The first triangle listed is the arrow at the text's end for BeyondSecond.
        const bool swapped = (row.flags & 0x2) != 0;
        const double tipAt0 = swapped ? tip2 : tip1;
        const double baseAt0 = swapped ? base2 : base1;
        const double tipAtL = swapped ? tip1 : tip2;
        const double baseAtL = swapped ? base1 : base2;
        // The tips touch the measured ends in every case; only the bases tell the direction. For
        // length 20, inside arrows have bases at 6 and 14, outside ones at -6 and 26.
        EXPECT_NEAR(tipAt0, 0.0, 1e-4);
        EXPECT_NEAR(tipAtL, length, 1e-4);
        EXPECT_NEAR(baseAt0, row.outside ? -6.0 : 6.0, 1e-4);
        EXPECT_NEAR(baseAtL, row.outside ? length + 6.0 : length - 6.0, 1e-4);

        if (row.leader >= 0) {
            // When the text stands beyond an end, its leader is polyline 0.
            const std::vector<MbCartPoint3D> leader = Group(g, 0);
            ASSERT_EQ(leader.size(), 2u);
            const double expected = row.leader == kPlusW ? 6.0 + now.extent : row.leader;
            EXPECT_NEAR(Dist(leader[0], leader[1]), expected, 1e-4);
            const bool atSecond = (row.flags & 0x2) != 0;
            // The leader starts at the base of an outside arrow, or at the measured end when the
            // arrow is inside, and runs away from the span. "auto below need" goes from x = -6 to
            // -12; "second, above, inside" goes from 100 to 106 + W.
            const double start = atSecond ? (row.outside ? length + 6.0 : length) : (row.outside ? -6.0 : 0.0);
            EXPECT_NEAR(leader[0].x, start, 1e-4);
            EXPECT_NEAR(leader[1].x, start + (atSecond ? expected : -expected), 1e-4);
        }
    }
}

// ---- Linear -------------------------------------------------------------------------------

TEST(LinearDimension, HundredUnitsGivesTheWholeMesh)
{
    LinearDimensionGeometry g;
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), kXY);
    ASSERT_TRUE(g.IsValid());
    EXPECT_DOUBLE_EQ(g.GetValue(), 100.0);
    DimensionGeometryPrivate& d = Priv(g);
    EXPECT_EQ(Text(d.ValueText()), "100.00");
    EXPECT_EQ(d.m_placementFlags, 0x44);
    const double W = d.Metrics("100.00").extent;
    // Half the width of an arrowhead at its base, from the half angle and the length 6: about
    // 0.2126 · 6 = 1.275. The side points therefore lie at y = 16.275 and 13.725.
    const double w = std::tan(0.20943951023931953) * 6.0;

    // Arrowheads: side, tip, side; inside, pointing outwards.
    const std::vector<float> v = g.GetPositions();
    // The line runs at y = 15, the default height of the extension lines. The second arrow lists
    // its side points in the opposite order to the first, so the two are half-turn images of each
    // other.
    const std::vector<double> expected = {6, 15 + w, 0, 0, 15, 0, 6, 15 - w, 0,
                                          94, 15 - w, 0, 100, 15, 0, 94, 15 + w, 0};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-4) << i;
    const std::vector<float> normals = g.GetNormals();
    ASSERT_EQ(normals.size(), 18u);
    // Each vertex has the plane's normal (0, 0, 1), so every third float is 1 and the others are
    // 0.
    for (std::size_t i = 0; i < normals.size(); ++i)
        EXPECT_EQ(normals[i], i % 3 == 2 ? 1.0f : 0.0f);
    Material* material = Priv(g).m_labelMaterial;
    // Triangle indices are looked up by material, and the arrowheads are stored under the label
    // material.
    const NodeKey key = material->GetUniqueKey();
    EXPECT_EQ(g.GetTriIndices(0, key), (std::vector<unsigned>{2, 1, 0, 5, 4, 3}));

    // The dimension line with a gap W wide around the text, then the extension lines.
    ASSERT_EQ(g.GetPolylineCount(), 4);
    // The line pieces start at the arrow bases 6 and 94, not at the tips, and leave out W around
    // the middle at 50. The extension lines go from the measured points exactly to the line,
    // without overshoot.
    const std::vector<std::vector<MbCartPoint3D>> lines = {
        {MbCartPoint3D(6, 15, 0), MbCartPoint3D(50 - W / 2, 15, 0)},
        {MbCartPoint3D(50 + W / 2, 15, 0), MbCartPoint3D(94, 15, 0)},
        {MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 15, 0)},
        {MbCartPoint3D(100, 0, 0), MbCartPoint3D(100, 15, 0)},
    };
    for (int i = 0; i < 4; ++i) {
        const std::vector<MbCartPoint3D> got = Group(g, i);
        ASSERT_EQ(got.size(), 2u) << i;
        EXPECT_POINT_NEAR(got[0], lines[i][0], 1e-4);
        EXPECT_POINT_NEAR(got[1], lines[i][1], 1e-4);
    }
    EXPECT_POINT_NEAR(d.m_textAnchor, MbCartPoint3D(50, 15, 0), 1e-9);
    EXPECT_POINT_NEAR(d.m_textDirection, MbVector3D(1, 0, 0), 1e-12);
    // The box covers the lines, not the arrowheads.
    const MbCube& box = g.GetBoundingBox();
    // With the arrowheads included, the box would reach about y = 16.28 instead of 15.
    EXPECT_NEAR(box.pmin.y, 0.0, 1e-6);
    EXPECT_NEAR(box.pmax.y, 15.0, 1e-6);

    g.SetOutputUnits("m");
    EXPECT_EQ(Text(d.ValueText()), "0.10");
}

TEST(LinearDimension, SamePointsWithAnotherPlaneChangeNothing)
{
    LinearDimensionGeometry g;
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), kXY);
    const std::vector<float> before = g.GetWireFrameVertexPositions();
    // This plane contains both points as well, so it could not be refused as unsuitable. The lines
    // stay because equal points end the call before the plane is taken over.
    const MbPlane xz(MbPlacement3D(MbCartPoint3D(), MbVector3D(0, 1, 0), MbVector3D(1, 0, 0)));
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), xz);
    EXPECT_EQ(g.GetWireFrameVertexPositions(), before);
    // The normal is still +z, so the second plane was not even stored.
    EXPECT_NEAR(g.GetPlane().GetPlacement().GetAxisZ().z, 1.0, 1e-12);
}

TEST(LinearDimension, InvalidPointsLeaveAnEmptyDimension)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Points 1e-8 apart count as coincident, since they give no usable direction. In the third row
    // the second point lies 3 above the plane.
    const struct {
        const char* name;
        MbCartPoint3D p1, p2;
    } rows[] = {
        {"coincident", MbCartPoint3D(5, 5, 0), MbCartPoint3D(5, 5, 0)},
        {"1e-8 apart", MbCartPoint3D(5, 5, 0), MbCartPoint3D(5 + 1e-8, 5, 0)},
        {"off the plane", MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 3)},
        {"NaN", MbCartPoint3D(nan, 0, 0), MbCartPoint3D(100, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LinearDimensionGeometry g;
        // A valid dimension first: the invalid one must not keep its lines.
        g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), kXY);
        ASSERT_FALSE(g.IsWireframeEmpty());
        // Bad points are no error for the caller: the call must not throw, but has to clear the
        // lines of the valid dimension built just before.
        EXPECT_NO_THROW(g.SetMeasuredGeometry(row.p1, row.p2, kXY));
        ExpectEmpty(g);
        EXPECT_FALSE(HasNaN(g.GetWireFrameVertexPositions()));
        // A text setting rebuilds nothing into an invalid dimension.
        g.SetTextHPosition(DimensionGeometry::Centered);
        EXPECT_TRUE(g.IsWireframeEmpty());
    }
}

TEST(LinearDimension, UserTextPosition)
{
    LinearDimensionGeometry g;
    // Reading the text position of a dimension that is not valid fails a condition, while setting
    // it is quietly ignored.
    EXPECT_EQ(test::FailedCondition([&] { (void)g.GetTextPosition(); }), "false");
    g.SetTextPosition(MbCartPoint3D(1, 2, 0)); // not valid yet: ignored
    EXPECT_FALSE(g.IsTextPositionUser());
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(100, 0, 0), kXY);
    g.SetTextPosition(MbCartPoint3D(30, 40, 0));
    // A change of the vertical text position rebuilds the dimension but must keep the position the
    // user chose.
    g.SetTextVPosition(DimensionGeometry::AboveLine);
    EXPECT_POINT_NEAR(Priv(g).m_textAnchor, MbCartPoint3D(30, 40, 0), 1e-12);
    EXPECT_POINT_NEAR(g.GetTextPosition(), MbCartPoint3D(30, 40, 0), 1e-12);
    // A new height moves the dimension line, so the user's position is given up and the text is
    // placed by the rule again.
    g.SetExtensionLineHeight(20.0);
    EXPECT_FALSE(g.IsTextPositionUser());
    g.SetTextPosition(MbCartPoint3D(30, 40, 0));
    // Setting a plane also gives up the user's position, even when it equals the current one. The
    // position is set anew above, because the height change had already cleared it.
    g.SetPlane(kXY);
    EXPECT_FALSE(g.IsTextPositionUser());
}

// ---- Angle ----------------------------------------------------------------------------

TEST(AngleDimension, RightAngleArcIsSplitSymmetricallyAboutItsMiddle)
{
    // The first point is the vertex. The rays are given with length 1, but the arc has radius 25,
    // so ends and rays are expected at 25.
    AngleDimensionGeometry g;
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    ASSERT_TRUE(g.IsValid());
    DimensionGeometryPrivate& d = Priv(g);
    EXPECT_EQ(Text(d.ValueText()), "90.00");
    EXPECT_EQ(d.m_placementFlags, 0x44);
    // Two arc pieces, then the rays.
    ASSERT_EQ(g.GetPolylineCount(), 4);
    const std::vector<MbCartPoint3D> first = Group(g, 0);
    const std::vector<MbCartPoint3D> second = Group(g, 1);
    ASSERT_GE(first.size(), 2u);
    ASSERT_GE(second.size(), 2u);
    // Every vertex must lie on the circle, and the straight pieces must follow it closely. The
    // middle of a chord may lie at most 0.07 inside the circle, which at radius 25 allows about
    // 0.15 rad or 8.6 degrees per piece.
    for (const auto* arc : {&first, &second}) {
        for (std::size_t i = 0; i < arc->size(); ++i) {
            EXPECT_NEAR(Dist((*arc)[i], MbCartPoint3D()), 25.0, 1e-4);
            EXPECT_NEAR((*arc)[i].z, 0.0, 1e-9);
            if (i > 0) {
                const MbCartPoint3D& a = (*arc)[i - 1];
                const MbCartPoint3D& b = (*arc)[i];
                const MbCartPoint3D mid((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
                EXPECT_LE(25.0 - Dist(mid, MbCartPoint3D()), 0.07 + 1e-6);
            }
        }
    }
    // With the text on the line, the arc pieces reach the arrow tips at the rays, unlike the
    // linear line, which stops at the arrow bases.
    EXPECT_POINT_NEAR(first.front(), MbCartPoint3D(25, 0, 0), 1e-4);
    EXPECT_POINT_NEAR(second.back(), MbCartPoint3D(0, 25, 0), 1e-4);
    const double gapStart = std::atan2(first.back().y, first.back().x);
    const double gapEnd = std::atan2(second.front().y, second.front().x);
    EXPECT_NEAR((gapStart + gapEnd) / 2, Math::PI / 4, 1e-5);
    const double need = d.Metrics("90.00").need;
    // An arc length becomes an angle when divided by the radius. The gap here is need wide, not
    // just the text width W as on the linear dimension.
    EXPECT_NEAR(gapEnd - gapStart, need / 25.0, 1e-5);
    // The middle of the arc at 45 degrees: both coordinates are 25/√2, about 17.68.
    const double diag = 25.0 / std::sqrt(2.0);
    EXPECT_POINT_NEAR(d.m_textAnchor, MbCartPoint3D(diag, diag, 0), 1e-9);
    // Rays from the vertex to the arc's ends.
    EXPECT_POINT_NEAR(Group(g, 2)[1], MbCartPoint3D(25, 0, 0), 1e-4);
    EXPECT_POINT_NEAR(Group(g, 3)[1], MbCartPoint3D(0, 25, 0), 1e-4);

    // Not on the line: one arc between the arrow bases, the text at its middle.
    g.SetTextVPosition(DimensionGeometry::AboveLine);
    ASSERT_EQ(g.GetPolylineCount(), 3);
    const std::vector<MbCartPoint3D> whole = Group(g, 0);
    // It starts where the inside arrow's base projects onto the circle.
    EXPECT_NEAR(std::atan2(whole.front().y, whole.front().x), std::atan(6.0 / 25.0), 1e-5);
    EXPECT_POINT_NEAR(d.m_textAnchor, MbCartPoint3D(diag, diag, 0), 1e-9);
}

TEST(AngleDimension, ValueIgnoresThePointOrderAndDegenerateAnglesAreEmpty)
{
    AngleDimensionGeometry g;
    // The rays (0, 0, 4) and (3, 0, 0) have different lengths and do not lie in the xy plane, so
    // neither may influence the right angle. Swapping the points must not turn it into a negative
    // or a reflex one.
    g.SetMeasuredGeometry(MbCartPoint3D(1, 1, 1), MbCartPoint3D(1, 1, 5), MbCartPoint3D(4, 1, 1));
    const double value = g.GetValue();
    EXPECT_NEAR(value, Math::PI / 2, 1e-12);
    g.SetMeasuredGeometry(MbCartPoint3D(1, 1, 1), MbCartPoint3D(4, 1, 1), MbCartPoint3D(1, 1, 5));
    EXPECT_NEAR(g.GetValue(), value, 1e-12);

    // An obtuse and a straight angle stay within (0, pi].
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(-1, 1, 0));
    EXPECT_NEAR(g.GetValue(), 3 * Math::PI / 4, 1e-12);
    // Opposite rays have a zero cross product, so the three points fix no plane. The angle pi is
    // valid all the same and must be drawn without NaN; only rays in the same direction, the
    // "collinear" row below, are refused.
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(-2, 0, 0));
    EXPECT_NEAR(g.GetValue(), Math::PI, 1e-12);
    EXPECT_FALSE(g.IsWireframeEmpty());
    EXPECT_FALSE(HasNaN(g.GetWireFrameVertexPositions()));
    EXPECT_FALSE(HasNaN(g.GetPositions()));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        MbCartPoint3D v, p1, p2;
    } rows[] = {
        {"collinear", MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(3, 0, 0)},
        {"point on the vertex", MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 1, 0)},
        {"1e-8 from the vertex", MbCartPoint3D(0, 0, 0), MbCartPoint3D(1e-8, 0, 0), MbCartPoint3D(0, 1, 0)},
        {"NaN", MbCartPoint3D(0, 0, 0), MbCartPoint3D(nan, 0, 0), MbCartPoint3D(0, 1, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AngleDimensionGeometry a;
        // A valid angle first, so that the check also proves the old arc and arrows are removed.
        a.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
        ASSERT_FALSE(a.IsWireframeEmpty());
        EXPECT_NO_THROW(a.SetMeasuredGeometry(row.v, row.p1, row.p2));
        ExpectEmpty(a);
    }
}

TEST(AngleDimension, SmallAngleSendsTheTextBeyondTheFirstEnd)
{
    AngleDimensionGeometry g;
    // The angle is about 0.05 rad, so the arc at radius 25 is only about 1.25 long, far too short
    // for text or arrows. Both go outside, and the text goes to the first end.
    g.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(1, 0.05, 0));
    DimensionGeometryPrivate& d = Priv(g);
    EXPECT_EQ(d.m_placementFlags, 0x41);
    // The leader starts at the outside arrow base, below A1 = (25, 0), along -y, 6 long.
    const std::vector<MbCartPoint3D> leader = Group(g, 0);
    // The leader follows the tangent at (25, 0), away from the arc: the outside arrow takes y from
    // 0 to -6, the leader from -6 to -12.
    EXPECT_POINT_NEAR(leader[0], MbCartPoint3D(25, -6, 0), 1e-4);
    EXPECT_POINT_NEAR(leader[1], MbCartPoint3D(25, -12, 0), 1e-4);
    EXPECT_POINT_NEAR(d.m_textAnchor, MbCartPoint3D(25, -12, 0), 1e-9);
    // The text reads along the chord, not along an earlier build's direction.
    EXPECT_NEAR(d.m_textDirection.Length(), 1.0, 1e-12);
}

// ---- Diameter --------------------------------------------------------------------------

namespace {

// A full circle around (10, 20, 0) whose angle 0 lies on +x, so it starts at (10 + r, 20, 0). The
// axis sets only the sense of rotation here, which the choice of the fix point depends on.
MbArc3D Circle(const MbVector3D& axis, double r)
{
    return MbArc3D(MbPlacement3D(MbCartPoint3D(10, 20, 0), axis, MbVector3D(1, 0, 0)), r, r, Math::PI2);
}

} // namespace

TEST(DiameterDimension, ThroughTheCentreWithoutAPlane)
{
    DiameterDimensionGeometry g;
    g.SetMeasuredGeometry(Circle(MbVector3D(0, 0, 1), 5.0));
    ASSERT_TRUE(g.IsValid());
    EXPECT_DOUBLE_EQ(g.GetValue(), 10.0);
    EXPECT_EQ(Text(Priv(g).ValueText()), "10.00");
    // Without a plane the fix point is the circle's start: 10 + 5 = 15 on x. The other end of the
    // diameter is opposite, at x = 5.
    EXPECT_POINT_NEAR(g.GetFixPoint(), MbCartPoint3D(15, 20, 0), 1e-9);
    // The extension lines have zero length; the arrow tips are the diameter's ends.
    const std::vector<float> v = g.GetPositions();
    ASSERT_EQ(v.size(), 18u);
    // The extension lines are the last two groups. They are counted from the end because the
    // number of groups before them depends on where the text is placed.
    const int polylines = g.GetPolylineCount();
    const std::vector<MbCartPoint3D> ext1 = Group(g, polylines - 2);
    const std::vector<MbCartPoint3D> ext2 = Group(g, polylines - 1);
    EXPECT_POINT_NEAR(ext1[0], MbCartPoint3D(15, 20, 0), 1e-4);
    EXPECT_POINT_NEAR(ext1[1], MbCartPoint3D(15, 20, 0), 1e-4);
    EXPECT_POINT_NEAR(ext2[0], MbCartPoint3D(5, 20, 0), 1e-4);
    EXPECT_EQ(Text(g.GetOutputUnits()), "mm");
}

TEST(DiameterDimension, PlaneThroughTheCentrePicksTheFixPointBySign)
{
    // The plane x = 10 cuts the circle at (10, 15) and (10, 25); n = (1, 0, 0).
    const MbPlane plane(MbPlacement3D(MbCartPoint3D(10, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
    // With the axis along -z the same product for (10, 15) is -5, so the other point, (10, 25), is
    // taken.
    const struct {
        MbVector3D axis;
        MbCartPoint3D fix;
    } rows[] = {
        // (n × (O − P)) · a > 0 picks P: for P = (10, 15): n × (0, 5, 0) = (0, 0, 5).
        {MbVector3D(0, 0, 1), MbCartPoint3D(10, 15, 0)},
        {MbVector3D(0, 0, -1), MbCartPoint3D(10, 25, 0)},
    };
    for (const auto& row : rows) {
        DiameterDimensionGeometry g;
        // The plane is set before the circle, so the first build already cuts the circle with it.
        g.SetPlane(plane);
        g.SetMeasuredGeometry(Circle(row.axis, 5.0));
        ASSERT_TRUE(g.IsValid());
        EXPECT_POINT_NEAR(g.GetFixPoint(), row.fix, 1e-6);
        EXPECT_DOUBLE_EQ(g.GetValue(), 10.0);
        const std::vector<float> v = g.GetPositions();
        ASSERT_EQ(v.size(), 18u);
        // Floats 3 to 5 and 12 to 14 are the two arrow tips. Their distance must be the full
        // diameter, whichever point was picked as the fix point.
        EXPECT_NEAR(Dist(MbCartPoint3D(v[3], v[4], v[5]), MbCartPoint3D(v[12], v[13], v[14])), 10.0, 1e-4);
    }
}

TEST(DiameterDimension, MissingTouchingOrDegenerateGiveAnEmptyDimension)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The circle reaches from x = 5 to 15. The plane x = 30 misses it; x = 15 meets it in a single
    // point, which gives no second end for a diameter.
    const MbPlane missing(MbPlacement3D(MbCartPoint3D(30, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
    const MbPlane touching(MbPlacement3D(MbCartPoint3D(15, 0, 0), MbVector3D(1, 0, 0), MbVector3D(0, 1, 0)));
    const struct {
        const char* name;
        const MbPlane* plane;
        double radius;
    } rows[] = {
        {"missing plane", &missing, 5.0},
        {"touching plane", &touching, 5.0},
        {"zero radius", nullptr, 0.0},
        {"NaN radius", nullptr, nan},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DiameterDimensionGeometry g;
        if (row.plane)
            g.SetPlane(*row.plane);
        EXPECT_NO_THROW(g.SetMeasuredGeometry(Circle(MbVector3D(0, 0, 1), row.radius)));
        ExpectEmpty(g);
        // The tolerance is 0: the fix point of an invalid dimension is exactly the origin, not a
        // leftover of the failed calculation.
        EXPECT_POINT_NEAR(g.GetFixPoint(), MbCartPoint3D(), 0.0);
    }
}

// ---- Font ------------------------------------------------------------------------------

TEST(DimensionFont, BytesAreReadOnceAndShared)
{
    // Other tests may have left entries, so the count is compared with this start value and not
    // with zero.
    const std::size_t heldBefore = FontStore::GetHeldCount();
    {
        LinearDimensionGeometry a;
        AngleDimensionGeometry b;
        // The file's bytes are shared between dimensions of any kind, while each dimension has its
        // own font object on top of them.
        EXPECT_EQ(Priv(a).m_fontData.get(), Priv(b).m_fontData.get());
        EXPECT_TRUE(Priv(a).m_font != nullptr);
        EXPECT_TRUE(Priv(a).m_font.get() != Priv(b).m_font.get());
        EXPECT_GT(Priv(a).m_fontData->size(), 100000u);
        // Exactly the two dimensions own the bytes. The store is not an owner itself, so the
        // memory can go with the last dimension.
        EXPECT_EQ(Priv(a).m_fontData.use_count(), 2);
    }
    EXPECT_LE(FontStore::GetHeldCount(), heldBefore);
}

TEST(DimensionFont, MissingOrRefusedFontFailsConstruction)
{
    // The default font is a setting of the whole process. Unless it is restored, every dimension
    // constructed by a later test would fail.
    const String original = DimensionGeometry::GetDefaultFont();
    for (const char* path : {":/orvane/text/fonts/None.ttf", ":/orvane/shaders/outline.vert", ""}) {
        SCOPED_TRACE(path);
        DimensionGeometry::SetDefaultFont(path);
        // Construction fails as a whole instead of giving a dimension without text, both for the
        // geometry and for the representation that creates one.
        EXPECT_EQ(test::FailedCondition([] { LinearDimensionGeometry g; }), "false");
        EXPECT_EQ(test::FailedCondition([] { DiameterDimensionRep rep; }), "false");
    }
    DimensionGeometry::SetDefaultFont(original);
    // Works again once the font is restored, so a failed attempt leaves no lasting mark.
    EXPECT_NO_THROW(LinearDimensionGeometry());
}

// ---- Representations ---------------------------------------------------------------------

TEST(DimensionRepresentation, ReEmitsChangesAndForwards)
{
    LinearDimensionRep rep;
    DimensionGeometry* g = rep.GetDimensionGeometry();
    // Both signals write to one list, with 100 or 200 added to tell them apart, so the order is
    // checked as well. 101 is FacingScreen and 201 is BeyondSecond.
    std::vector<int> seen;
    Object::Connect(&rep, &DimensionRep::TextOrientationModified, &rep,
                    [&](DimensionGeometry::TextOrientation o) { seen.push_back(100 + o); });
    Object::Connect(&rep, &DimensionRep::TextHPositionModified, &rep,
                    [&](DimensionGeometry::TextHPosition h) { seen.push_back(200 + h); });
    rep.SetTextHPosition(DimensionGeometry::Automatic); // unchanged: nothing
    // One change is made on the geometry directly and one through the representation. Each must be
    // reported by the representation exactly once.
    g->SetTextOrientation(DimensionGeometry::FacingScreen);
    rep.SetTextHPosition(DimensionGeometry::BeyondSecond);
    EXPECT_EQ(seen, (std::vector<int>{101, 201}));

    rep.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(0, 50, 0), kXY);
    EXPECT_DOUBLE_EQ(g->GetValue(), 50.0);
    // Group ids come from a process-wide counter: a rebuild would give new ones.
    const std::vector<unsigned> groups = g->GetPolylineGroupIds();
    // Setting the value it already has must not rebuild, so the ids stay; a real change below must
    // give new ones.
    rep.SetTextHPosition(DimensionGeometry::BeyondSecond);
    EXPECT_EQ(g->GetPolylineGroupIds(), groups);
    rep.SetTextVPosition(DimensionGeometry::AboveLine);
    EXPECT_NE(g->GetPolylineGroupIds(), groups);
    EXPECT_NEAR(rep.GetSecondPoint().y, 50.0, 0.0);
    EXPECT_EQ(Text(rep.GetOutputUnits()), "mm");
    rep.SetOutputUnits("m");
    EXPECT_EQ(Text(g->GetOutputUnits()), "m");

    AngleDimensionRep angle;
    // The angle is measured in radians but shown in "grad" by default, unlike the length kinds,
    // which use "mm".
    EXPECT_EQ(Text(angle.GetOutputUnits()), "grad");
    EXPECT_EQ(Text(angle.GetDefaultUnits()), "rad");
    angle.SetMeasuredGeometry(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    EXPECT_NEAR(angle.GetDimensionGeometry()->GetValue(), Math::PI / 2, 1e-12);

    DiameterDimensionRep diameter;
    EXPECT_EQ(Text(diameter.GetDefaultUnits()), "mm");
    diameter.SetMeasuredGeometry(Circle(MbVector3D(0, 0, 1), 2.5));
    EXPECT_DOUBLE_EQ(diameter.GetDimensionGeometry()->GetValue(), 5.0);
}

// A readable text frame, seen from any side, runs left to right (bottom to top when upright) and
// is never mirrored: its x and y rows keep a right-handed turn on screen. Oblique views shear the
// frame, which a per-axis flip alone can mirror.
TEST(ReadableMatrix, ReadsLeftToRightAndUnmirroredFromEverySide)
{
    // Six views along the axes and six oblique ones, all towards the origin.
    const MbVector3D eyes[] = {{0, -1, 0}, {0, 1, 0},  {0, 0, 1},   {0, 0, -1},  {1, 0, 0},  {-1, 0, 0},
                               {1, -1, 1}, {-1, 1, 1}, {1, 1, -1},  {-1, -1, -1}, {3, -1, 2}, {-1, -4, -2}};
    const MbVector3D ups[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const MbVector3D directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -1, 1}, {0, 1, -1}, {-2, 1, 3}};
    const MbVector3D sides[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}};
    int checked = 0;
    for (const MbVector3D& eye : eyes) {
        for (const MbVector3D& up : ups) {
            // A view direction parallel to up leaves the camera's roll undefined, so the pair is
            // skipped.
            if ((eye | up).Length() < 1e-6)
                continue;
            const Camera camera(MbCartPoint3D(eye.x, eye.y, eye.z) , MbCartPoint3D(0, 0, 0), up);
            RenderState state;
            state.SetModelViewMatrix(camera.GetModelViewMatrix());
            for (const MbVector3D& direction : directions) {
                for (const MbVector3D& side : sides) {
                    // The cross product gives a normal at right angles to the direction. A side
                    // parallel to the direction gives none, and the case is skipped.
                    MbVector3D n = direction | side;
                    if (n.Length() < 1e-6)
                        continue;
                    const MbVector3D d = direction.GetNormalized();
                    n.Normalize();
                    // Rows are reading direction, text up and normal. As n × d is the up row, the
                    // frame is right-handed and of unit length before the view is applied.
                    MbMatrix3D frame;
                    frame.SetRow(0, d);
                    frame.SetRow(1, n | d);
                    frame.SetRow(2, n);
                    MbVector3D normalView = n;
                    normalView.Transform(camera.GetModelViewMatrix());
                    // In view space z is the cosine between normal and line of sight, so 0.2 skips
                    // faces turned away by more than about 78 degrees.
                    if (std::fabs(normalView.z) < 0.2)
                        continue; // seen nearly edge-on: no reading direction
                    const MbMatrix3D readable = ReadableMatrix(state, frame);
                    MbVector3D x = readable.GetRow(0);
                    MbVector3D y = readable.GetRow(1);
                    // Both axes are compared in view space, where x points right and y up on
                    // screen.
                    x.Transform(camera.GetModelViewMatrix());
                    y.Transform(camera.GetModelViewMatrix());
                    SCOPED_TRACE(::testing::Message() << "eye " << eye.x << ' ' << eye.y << ' ' << eye.z << " up "
                                                      << up.x << ' ' << up.y << ' ' << up.z << " direction "
                                                      << d.x << ' ' << d.y << ' ' << d.z << " normal " << n.x
                                                      << ' ' << n.y << ' ' << n.z);
                    // Text that runs exactly upright has no left or right, so only then does the
                    // vertical direction decide. The small limit keeps rounding noise from
                    // choosing the wrong branch.
                    if (std::fabs(x.x) > 1e-9)
                        EXPECT_GT(x.x, 0.0) << "left to right";
                    else
                        EXPECT_GT(x.y, 0.0) << "bottom to top";
                    // The turn from x to y on screen: (1, 0) and (0, 1) give 1, a mirrored (-1, 0)
                    // and (0, 1) give -1. Text turned by 180 degrees also gives 1, which is why
                    // the direction is checked separately above.
                    EXPECT_GT(x.x * y.y - x.y * y.x, 0.0) << "unmirrored";
                    ++checked;
                }
            }
        }
    }
    // Guards against the skips emptying the loops. 30 usable cameras times 25 usable frames are at
    // most 750 cases, before those seen edge-on are dropped.
    EXPECT_GT(checked, 300);
}
