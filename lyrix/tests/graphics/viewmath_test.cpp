/*
 * Checks the plane classes, the vector and angle helpers, and the 4x4 matrix and window projection
 * functions. Small cases are compared with values worked out by hand, while random matrices test
 * inversion by multiplying back and projection against GLU. Matrices are used with row vectors:
 * the point stands on the left and the translation sits in the last row. Random cases start from
 * fixed seeds, so a failure can be repeated. Functions that can fail must return false and leave
 * their outputs alone, which the tests see by filling the outputs beforehand.
 */
#include "graphics/lyr_viewmath.h"

#include <gtest/gtest.h>

#include <zyn/constants.h>

#include <GL/glu.h>

#include <clocale>
#include <cmath>
#include <random>
#include <string>

using namespace LYR;

namespace {

// Keeps only the low byte of each character, which is enough for the plain ASCII text compared
// here.
std::string lyr_Narrow(const WString& text)
{
    std::string s;
    for (unsigned i = 0; i < text.Length(); ++i)
        s.push_back(static_cast<char>(text[i]));
    return s;
}

// Compares the raw coefficients. The == of SamplePlane would not do, as it also accepts a multiple
// of the same plane.
void ExpectPlane(const SamplePlane& plane, double a, double b, double c, double d)
{
    const double* v = plane.data();
    EXPECT_NEAR(v[0], a, 1e-12);
    EXPECT_NEAR(v[1], b, 1e-12);
    EXPECT_NEAR(v[2], c, 1e-12);
    EXPECT_NEAR(v[3], d, 1e-12);
}

void ExpectVector(const MbVector3D& actual, const MbVector3D& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// A random matrix that is comfortably invertible: random entries on a dominant diagonal.
MbMatrix3D RandomInvertible(std::mt19937& random)
{
    // Diagonal entries lie between 3 and 5, while the other three in a row add up to at most 3 in
    // size, which keeps the matrix away from being singular.
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    MbMatrix3D m;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            m.SetEl(i, j, entry(random) + (i == j ? 4.0 : 0.0));
    return m;
}

void ExpectRelative(double actual, double expected, const char* what)
{
    // Relative for large values, absolute for small ones: 5000 allows an error of 5e-6, while 0.2
    // still allows 1e-9. A NaN fails, because the comparison is then false.
    EXPECT_LE(std::fabs(actual - expected), 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

} // namespace

TEST(ViewMath, SamplePlaneCases)
{
    // The normal is the cross product of the edges, (1, 0, 0) x (0, 1, 0) = (0, 0, 1), and the
    // plane passes through the origin, so d is 0.
    const SamplePlane through(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
    ExpectPlane(through, 0, 0, 1, 0);
    EXPECT_DOUBLE_EQ(through.DistanceToPoint(MbCartPoint3D(5, 5, 3)), 3.0);
    EXPECT_FALSE(through.PointRelative(MbCartPoint3D(5, 5, 3)));
    EXPECT_TRUE(through.PointRelative(MbCartPoint3D(5, 5, 0)));

    // A zero normal has no direction to normalise. Normalize falls back to the plane z = 0 and
    // drops the 7 as well.
    SamplePlane degenerate(0, 0, 0, 7);
    degenerate.Normalize();
    ExpectPlane(degenerate, 0, 0, 1, 0);

    SamplePlane scaled(0, 0, 2, 4);
    const SamplePlane unit(0, 0, 1, 2);
    // 2z + 4 = 0 and z + 2 = 0 are both the plane z = -2, so they compare equal although their
    // coefficients differ.
    EXPECT_EQ(scaled, unit);
    scaled = unit; // equal planes: the left side keeps its own values
    ExpectPlane(scaled, 0, 0, 2, 4);
    // This plane does differ from the unit one, so here the assignment copies the coefficients.
    SamplePlane other(1, 0, 0, 0);
    other = unit;
    ExpectPlane(other, 0, 0, 1, 2);
    EXPECT_NE(SamplePlane(0, 0, 1, 2), SamplePlane(0, 0, 1, 2.001));

    // d is minus the dot product of normal and point: -(2 * 3) = -6.
    SamplePlane normal(MbVector3D(0, 0, 2), MbCartPoint3D(1, 1, 3)); // not normalised
    ExpectPlane(normal, 0, 0, 2, -6);
    // Replacing the normal leaves d alone, so the plane is now x = 6 and no longer passes through
    // (1, 1, 3).
    normal.SetNormal(MbVector3D(1, 0, 0));
    ExpectPlane(normal, 1, 0, 0, -6);
    EXPECT_DOUBLE_EQ(normal.Offset(), -6.0);
}

TEST(ViewMath, ToStringIsPlainCFormattingWhateverTheLocale)
{
    const SamplePlane plane(0, 1, 0, -5);
    // Each letter stands before its own value, so this reads x 0, y 1, z 0, d -5.
    const std::string expected = "x + 0.000000y + 1.000000z + 0.000000d + -5.000000";
    EXPECT_EQ(lyr_Narrow(plane.ToString()), expected);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, because the next setlocale call may overwrite the text behind the
    // pointer.
    const std::string saved = previous ? previous : "C";
    // Both locales write a decimal comma. setlocale returns null where a locale is not installed,
    // and if neither is there this part is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(lyr_Narrow(plane.ToString()), expected);
        // The locale belongs to the whole process, so later tests would inherit it without this.
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(ViewMath, PlaneCases)
{
    // Built from a normal and a point. Here the normal is brought to unit length, unlike in
    // SamplePlane, which gives d = -(1 * 5) = -5.
    const Plane plane(MbVector3D(0, 2, 0), MbVector3D(0, 5, 0));
    ExpectVector(plane.GetNormal(), MbVector3D(0, 1, 0));
    EXPECT_DOUBLE_EQ(plane.GetD(), -5.0);
    // (3, 9, 1) lies 4 above the plane y = 5 and drops straight down onto it.
    ExpectVector(plane.Project(MbVector3D(3, 9, 1)), MbVector3D(3, 5, 1));
    EXPECT_EQ(plane.ToVector4(), MbHomogeneous3D(0, 1, 0, -5));
    EXPECT_DOUBLE_EQ(plane.Distance(MbVector3D(0, 7, 0)), 2.0);
    // Reflect treats its argument as a direction, so d must not matter: v - 2(v . n)n = (1, -1, 0)
    // + 2 * (0, 1, 0).
    for (double d : {0.0, -5.0, 12.0}) {
        const Plane mirror(MbHomogeneous3D(0, 1, 0, d));
        ExpectVector(mirror.Reflect(MbVector3D(1, -1, 0)), MbVector3D(1, 1, 0));
    }
    // Built from four coefficients the normal keeps its length 5, and GetAbsNormal only removes
    // the signs.
    const Plane tilted(MbHomogeneous3D(0, -3, 4, 1));
    ExpectVector(tilted.GetAbsNormal(), MbVector3D(0, 3, 4));
    // The order of the points sets the side: (1, 0, 0) x (0, 1, 0) points to +z. Swapping the last
    // two would flip both the normal and d.
    const Plane points(MbVector3D(0, 0, 1), MbVector3D(1, 0, 1), MbVector3D(0, 1, 1));
    ExpectVector(points.GetNormal(), MbVector3D(0, 0, 1));
    EXPECT_DOUBLE_EQ(points.GetD(), -1.0);

    ExpectVector(Plane::UP.GetNormal(), MbVector3D(0, 1, 0));
    ExpectVector(Plane::UP.GetAbsNormal(), MbVector3D(0, 1, 0));
    EXPECT_EQ(Plane::UP.GetD(), 0.0);

    // A plane moves with its matrix as a homogeneous 4-vector; the original stays.
    MbMatrix3D scale;
    scale.Scale(2.0);
    const Plane moved = plane.Transformed(scale);
    // The coefficients are multiplied by the matrix as a row: the normal doubles, d stays at -5,
    // and nothing is normalised afterwards.
    EXPECT_EQ(moved.ToVector4(), MbHomogeneous3D(0, 2, 0, -5));
    EXPECT_EQ(plane.ToVector4(), MbHomogeneous3D(0, 1, 0, -5));
}

TEST(ViewMath, VectorHelpers)
{
    ExpectVector(SetVectorLength(MbVector3D(0, 0, 0), 5.0), MbVector3D(0, 0, 0));
    // The length is 5, so a factor of 2 gives 10.
    ExpectVector(SetVectorLength(MbVector3D(3, 0, 4), 10.0), MbVector3D(6, 0, 8));
    MbVector3D v(0, 2, 0);
    SetVectorLength(v, 0.5);
    ExpectVector(v, MbVector3D(0, 0.5, 0));
    // A vector shorter than the epsilon is left as it is, because scaling it up would mostly
    // magnify rounding noise.
    MbVector3D tiny(Math::lengthEpsilon / 2, 0, 0);
    SetVectorLength(tiny, 1.0);
    ExpectVector(tiny, MbVector3D(Math::lengthEpsilon / 2, 0, 0));
    // The limit is inclusive. These numbers are exact in binary, so the difference is precisely
    // 0.5.
    EXPECT_TRUE(IsEqualWithTolerance(1.0, 1.5, 0.5));
    EXPECT_FALSE(IsEqualWithTolerance(1.0, 1.5001, 0.5));
}

TEST(ViewMath, TransformingGivenVectorDividesByW)
{
    // The new w is 3 * perspective + w, because the point's z is 3. In the last row that is 4, so
    // (11, 2, 3) becomes (2.75, 0.5, 0.75). When w is too close to zero the undivided coordinates
    // come back.
    struct Row {
        const char* name;
        double w;           // the matrix's element (3, 3)
        double perspective; // element (2, 3): z feeds w
        MbVector3D expected;
    };
    // The point (1, 2, 3) through a matrix that moves by (10, 0, 0).
    const Row rows[] = {
        {"affine", 1.0, 0.0, {11.0, 2.0, 3.0}},
        {"w of 2 divides", 2.0, 0.0, {5.5, 1.0, 1.5}},
        {"w of zero is left undivided", 0.0, 0.0, {11.0, 2.0, 3.0}},
        {"w under 1e-5 is left undivided", 1e-6, 0.0, {11.0, 2.0, 3.0}},
        {"z feeds w", 1.0, 1.0, {11.0 / 4.0, 0.5, 0.75}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MbMatrix3D m;
        m.Move(10.0, 0.0, 0.0);
        m.SetEl(3, 3, row.w);
        m.SetEl(2, 3, row.perspective);
        ExpectVector(TransformingGivenVector(m, MbVector3D(1.0, 2.0, 3.0)), row.expected);
    }
}

TEST(ViewMath, IsEqualAngles)
{
    struct Row {
        const char* name;
        double a;
        double b;
        bool equal;
    };
    // The rows place the tolerance between 0.009 and 0.0102. The angles are reduced by full turns
    // and then compared as plain numbers, not around the circle: 6.28 and 0 count as different,
    // and so do -0.004 and 6.2831, which are about 6.287 apart. In the last row 7.0 reduces to
    // about 0.7168.
    const Row rows[] = {
        {"below the tolerance", 0.009, 0.0, true},
        {"just above the tolerance", 0.0102, 0.0, false},
        {"6.28 is not a full turn away from 0", 6.28, 0.0, false},
        {"a full turn reduces to 0", 6.2831854820251465 + 0.001, 0.0, true},
        {"the sign is kept", -0.004, 6.2831, false},
        {"both negative", -0.004, -0.001, true},
        {"reduced together", 7.0, 7.0 - 6.2831854820251465, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsEqualAngles(row.a, row.b), row.equal) << row.name;
}

TEST(ViewMath, RemoveScaleAndTranslationKeepsTheRotation)
{
    MbMatrix3D rotation;
    rotation.RotateAbout(MbVector3D(1, 2, 3), 0.7);
    MbMatrix3D m(rotation);
    m.Scale(2.0, 3.0, 0.5);
    m.Move(5, 6, 7);
    m.SetEl(0, 3, 0.25); // a projective part goes too
    MbMatrix3D scaledRows;
    scaledRows.Scale(2.0, 3.0, 0.5);
    // With the scale on the left, each row of the rotation is multiplied by its own factor, so
    // bringing the rows to unit length gives back the rotation exactly.
    const MbMatrix3D r = RemoveScaleAndTranslation(scaledRows * rotation);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(r.El(i, j), rotation.El(i, j), 1e-12) << i << "," << j;
    // For this matrix only the cleared parts are checked: the fourth column and the last row must
    // be those of the identity.
    const MbMatrix3D stripped = RemoveScaleAndTranslation(m);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(stripped.El(i, 3), 0.0);
    EXPECT_EQ(stripped.GetRow(3), MbVector3D(0, 0, 0));
    EXPECT_EQ(stripped.El(3, 3), 1.0);

    // A flattened axis has no direction: its row stays as it was (zero), never NaN.
    MbMatrix3D flat;
    // The second row has length zero, and dividing by it would fill the row with NaN.
    flat.Scale(2.0, 0.0, 1.0);
    const MbMatrix3D f = RemoveScaleAndTranslation(flat);
    EXPECT_EQ(f.GetRow(0), MbVector3D(1, 0, 0));
    EXPECT_EQ(f.GetRow(1), MbVector3D(0, 0, 0));
    EXPECT_EQ(f.GetRow(2), MbVector3D(0, 0, 1));
}

TEST(ViewMath, InvertMatrix4x4)
{
    std::mt19937 random(11);
    for (int n = 0; n < 100; ++n) {
        const MbMatrix3D m = RandomInvertible(random);
        double inverse[16];
        ASSERT_TRUE(InvertMatrix4x4(m.GetData(), inverse));
        double product[16];
        MultiplyMatrix4x4(m.GetData(), inverse, product);
        // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 array.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12);
        // In place gives the same doubles.
        double inPlace[16];
        for (int i = 0; i < 16; ++i)
            inPlace[i] = m.GetData()[i];
        // With one array as input and output, an element must not be overwritten while it is still
        // needed. The comparison is exact, so both ways have to run the same arithmetic.
        ASSERT_TRUE(InvertMatrix4x4(inPlace, inPlace));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(inPlace[i], inverse[i]);
    }
    // The first two rows are equal, so the determinant is zero and there is no inverse.
    double twoEqualRows[16] = {1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 1};
    double untouched[16];
    // A known filling that would reveal any element written before the failure was noticed.
    for (double& v : untouched)
        v = 42.0;
    EXPECT_FALSE(InvertMatrix4x4(twoEqualRows, untouched));
    for (double v : untouched)
        EXPECT_EQ(v, 42.0);
}

TEST(ViewMath, MultiplyMatrix4x4AppliesTheLeftFirst)
{
    MbMatrix3D a;
    a.Move(1, 2, 3);
    MbMatrix3D b;
    b.Scale(2.0);
    double r[16];
    MultiplyMatrix4x4(a.GetData(), b.GetData(), r);
    // The order matters: moving by (1, 2, 3) and then doubling gives a translation of (2, 4, 6),
    // while the reverse order would leave (1, 2, 3).
    const MbMatrix3D expected = a * b;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r[i], expected.GetData()[i]);
}

TEST(ViewMath, WorldToWindowOfTheOriginWithIdentities)
{
    const int viewport[4] = {0, 0, 800, 600};
    double x = -1, y = -1, z = -1;
    // With identities the origin stays at 0 on each axis. The range -1 to 1 is then mapped to the
    // viewport, giving 800 * (0 + 1) / 2 = 400 and 300 in the same way, and depth to 0..1, giving
    // 0.5.
    ASSERT_TRUE(WorldToWindow(0, 0, 0, MbMatrix3D(), MbMatrix3D(), viewport, &x, &y, &z));
    EXPECT_DOUBLE_EQ(x, 400.0);
    EXPECT_DOUBLE_EQ(y, 300.0);
    EXPECT_DOUBLE_EQ(z, 0.5);

    // w = 0: false, the outputs untouched.
    MbMatrix3D noW;
    // The last row is now all zeros. The origin therefore gets w = 0, and as a projection the
    // matrix has no inverse, which makes the two reverse functions fail as well.
    noW.SetEl(3, 3, 0.0);
    x = y = z = 7.0;
    EXPECT_FALSE(WorldToWindow(0, 0, 0, noW, MbMatrix3D(), viewport, &x, &y, &z));
    EXPECT_EQ(x, 7.0);
    EXPECT_FALSE(WindowToWorld(0, 0, 0.5, MbMatrix3D(), noW, viewport, &x, &y, &z));
    EXPECT_EQ(x, 7.0);
    EXPECT_FALSE(UnProjectWindowPoint(0, 0, 0.5, MbMatrix3D(), noW, viewport, &x, &y, &z));
    EXPECT_EQ(x, 7.0);
}

// The same 16 doubles into GLU: glu's column-major arrays are our row-vector rows.
TEST(ViewMath, ProjectionFunctionsAgreeWithGlu)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    // Offsets other than zero, negative ones included, show whether the viewport's origin is added
    // and later taken off again.
    std::uniform_int_distribution<int> origin(-50, 50);
    // Starts at 1, because going back from window coordinates divides by the width and height.
    std::uniform_int_distribution<int> side(1, 2000);
    for (int n = 0; n < 300; ++n) {
        const MbMatrix3D modelView = RandomInvertible(random);
        const MbMatrix3D projection = RandomInvertible(random);
        const int viewport[4] = {origin(random), origin(random), side(random), side(random)};
        const double px = coordinate(random), py = coordinate(random), pz = coordinate(random);

        double wx, wy, wz, gx, gy, gz;
        ASSERT_TRUE(WorldToWindow(px, py, pz, modelView, projection, viewport, &wx, &wy, &wz));
        // No transpose is needed: our translation is in elements 12 to 14, exactly where GLU's
        // column-major layout expects it.
        ASSERT_EQ(gluProject(px, py, pz, modelView.GetData(), projection.GetData(), viewport, &gx, &gy, &gz),
                  GL_TRUE);
        ExpectRelative(wx, gx, "project x");
        ExpectRelative(wy, gy, "project y");
        ExpectRelative(wz, gz, "project z");

        double ux, uy, uz;
        ASSERT_TRUE(UnProjectWindowPoint(wx, wy, wz, modelView, projection, viewport, &ux, &uy, &uz));
        // Reuses gx, gy and gz, so the projection has to be compared before this call.
        ASSERT_EQ(gluUnProject(wx, wy, wz, modelView.GetData(), projection.GetData(), viewport, &gx, &gy, &gz),
                  GL_TRUE);
        ExpectRelative(ux, gx, "unproject x");
        ExpectRelative(uy, gy, "unproject y");
        ExpectRelative(uz, gz, "unproject z");
        // Round trip back to the world point.
        ExpectRelative(ux, px, "round trip x");
        // Comparing with the starting point does not depend on GLU, and it ties the forward and
        // reverse functions to each other.
        ExpectRelative(uy, py, "round trip y");
        ExpectRelative(uz, pz, "round trip z");

        double vx, vy, vz;
        ASSERT_TRUE(WindowToWorld(wx, wy, wz, modelView, projection, viewport, &vx, &vy, &vz));
        // Compared with the gluUnProject result still held in gx, gy and gz, so both reverse
        // functions must give the same point.
        ExpectRelative(vx, gx, "window to world x");
        ExpectRelative(vy, gy, "window to world y");
        ExpectRelative(vz, gz, "window to world z");
    }
}
