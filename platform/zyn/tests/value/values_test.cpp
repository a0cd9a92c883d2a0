/*
 * Checks the basic value types: matrices, boxes, placements, vectors, the spherical conversions
 * and the text printed for them. Points are treated as row vectors, so the leftmost matrix of a
 * product acts first and the translation sits in the last row. Several tests pin down what happens
 * on degenerate input, such as a singular matrix, a zero axis or an empty box. Most expected
 * values are small enough to follow by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/matrix.h"
#include "zyn/placement.h"
#include "zyn_print.h"

namespace {

// The order is scale, rotate, move. Scaling first gives rows 0 to 2 the lengths 2, 0.5 and 3,
// which turning does not change, and moving last leaves row 3 as exactly (4, -5, 6).
// NormalizeAndScales relies on both.
MbMatrix3D Sample()
{
    MbMatrix3D m;
    m.Scale(2.0, 0.5, 3.0);
    m.RotateAbout(MbVector3D(1, 2, 3), 0.7);
    m.Move(MbVector3D(4, -5, 6));
    return m;
}

TEST(Matrix, DivTimesMatrixIsIdentity)
{
    const MbMatrix3D cases[] = {MbMatrix3D(), Sample(),
                                MbPlacement3D(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1)).GetMatrixInto()};
    for (const MbMatrix3D& m : cases) {
        MbMatrix3D inv;
        ASSERT_TRUE(m.Div(inv));
        // Both orders are checked, so the result must be an inverse from the left and from the
        // right.
        EXPECT_TRUE((inv * m).IsSingle(1e-12));
        EXPECT_TRUE((m * inv).IsSingle(1e-12));
    }
}

TEST(Matrix, DivOfSingularLeavesArgument)
{
    MbMatrix3D m;
    m.Scale(1.0, 0.0, 1.0);
    MbMatrix3D inv;
    // The argument starts with a translation, so that an untouched matrix can be told from one
    // reset to identity.
    inv.Move(MbVector3D(7, 7, 7));
    const MbMatrix3D before = inv;
    EXPECT_FALSE(m.Div(inv));
    EXPECT_EQ(inv, before);
}

TEST(Matrix, AdjIsTranspose)
{
    const MbMatrix3D m = Sample();
    MbMatrix3D t = m;
    t.Adj();
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(t.El(i, j), m.El(j, i));
    // Transposing puts the translation into the last column, so the status must no longer claim a
    // known kind of matrix.
    EXPECT_EQ(t.GetStatus(), MbMatrix3D::notClassified);
}

TEST(Matrix, RotateAboutIsRightHanded)
{
    struct Case {
        MbVector3D axis;
        MbVector3D in;
        MbVector3D out;
    };
    // The first three rows go round the cycle X to Y, Y to Z, Z to X. The last has an axis of
    // length 2 pointing down: its length must not matter, and its direction reverses the turn.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, -2}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        MbMatrix3D m;
        m.RotateAbout(c.axis, Math::PI / 2);
        MbVector3D v = c.in;
        v.Transform(m);
        EXPECT_TRUE(v.IsSame(c.out, 1e-12)) << v.x << " " << v.y << " " << v.z;
    }
    MbMatrix3D zeroAxis;
    zeroAxis.RotateAbout(MbVector3D(), 1.0);
    EXPECT_TRUE(zeroAxis.IsSingle());
}

TEST(Matrix, VerbsAppendAndLayoutIsGlOrder)
{
    // Rotate about Z, then move: the point is rotated first, then moved.
    MbMatrix3D m;
    m.RotateAbout(MbVector3D(0, 0, 1), Math::PI / 2);
    m.Move(MbVector3D(1.5, 0, 0));
    // The point goes to (0, 1, 0) and then to (1.5, 1, 0). In the opposite order it would end at
    // (0, 2.5, 0).
    MbCartPoint3D p(1, 0, 0);
    p.Transform(m);
    EXPECT_TRUE(p.IsSame(MbCartPoint3D(1.5, 1, 0), 1e-12));
    const double* d = m.GetData();
    EXPECT_EQ(d[12], 1.5);
    EXPECT_EQ(d[13], 0.0);
    EXPECT_EQ(d[14], 0.0);
    EXPECT_EQ(d[15], 1.0);
    // A * B applies A first.
    MbMatrix3D a, b;
    a.Scale(2.0);
    b.Move(MbVector3D(1, 0, 0));
    MbCartPoint3D q(1, 1, 1);
    // Scaling gives (2, 2, 2) and the move (3, 2, 2); with the move first the result would be (4,
    // 2, 2).
    q.Transform(a * b);
    EXPECT_EQ(q, MbCartPoint3D(3, 2, 2));
    // Vectors ignore the translation.
    MbVector3D v(1, 0, 0);
    v.Transform(b);
    EXPECT_EQ(v, MbVector3D(1, 0, 0));
}

TEST(Matrix, NormalizeAndScales)
{
    MbMatrix3D m = Sample();
    EXPECT_NEAR(m.GetScaleX(), 2.0, 1e-12);
    m.Normalize();
    EXPECT_NEAR(m.GetScaleX(), 1.0, 1e-12);
    EXPECT_NEAR(m.GetScaleY(), 1.0, 1e-12);
    EXPECT_NEAR(m.GetScaleZ(), 1.0, 1e-12);
    EXPECT_NEAR(m.GetRow(0) * m.GetRow(1), 0.0, 1e-12);
    // The cross product of rows 0 and 1 must point along row 2, so the triple product is +1. A
    // mirrored set of axes would give -1.
    EXPECT_NEAR((m.GetRow(0) | m.GetRow(1)) * m.GetRow(2), 1.0, 1e-12);
    EXPECT_EQ(m.GetRow(3), MbVector3D(4, -5, 6));
}

TEST(Cube, EmptyUnionTransform)
{
    const MbCube empty;
    EXPECT_TRUE(empty.IsEmpty());
    // An empty box has its lower bound above its upper bound on at least one axis.
    EXPECT_FALSE(empty.pmin.x <= empty.pmax.x && empty.pmin.y <= empty.pmax.y && empty.pmin.z <= empty.pmax.z);
    EXPECT_EQ(empty.GetDiagonal(), 0.0);

    MbCube c;
    c |= MbCube(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
    c |= MbCartPoint3D(-1, 5, 1);
    // Adding an empty box must change nothing, or its reversed bounds would spoil the union.
    c |= MbCube();
    EXPECT_EQ(c, MbCube(MbCartPoint3D(-1, 0, 0), MbCartPoint3D(1, 5, 3)));
    EXPECT_EQ(c.GetCentre(), MbCartPoint3D(0, 2.5, 1.5));

    MbMatrix3D m;
    m.RotateAbout(MbVector3D(0, 0, 1), Math::PI / 2);
    m.Move(MbVector3D(10, 0, 0));
    // The turn maps (x, y) to (-y, x), so x covers -2 to 0 and then 8 to 10 after the move, while
    // y covers 0 to 1. The bounds have to be sorted again after the transform.
    MbCube t(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 3));
    t.Transform(m);
    EXPECT_TRUE(t.pmin.IsSame(MbCartPoint3D(8, 0, 0), 1e-12));
    EXPECT_TRUE(t.pmax.IsSame(MbCartPoint3D(10, 1, 3), 1e-12));
    MbCube e;
    e.Transform(m);
    EXPECT_TRUE(e.IsEmpty());
}

TEST(Cube, AgainstPlacement)
{
    const MbCube c(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1));
    struct Case {
        double z;
        bool crosses;
        int location;
    };
    // The location is 1 when the box lies on the side the plane's Z axis points to, -1 on the
    // other side and 0 when the plane cuts it.
    const Case cases[] = {{-1, false, 1}, {0.5, true, 0}, {2, false, -1}};
    for (const Case& k : cases) {
        const MbPlacement3D p(MbCartPoint3D(0, 0, k.z), MbVector3D(0, 0, 1));
        EXPECT_EQ(c.Intersect(p, 1e-8), k.crosses) << k.z;
        EXPECT_EQ(c.GetLocation(p, 1e-8), k.location) << k.z;
    }
    MbRect r;
    c.ProjectionRect(MbPlacement3D(MbCartPoint3D(0, 0, 0.5), MbVector3D(0, 0, 1)), r);
    EXPECT_EQ(r, MbRect(0, 0, 1, 1));
}

TEST(Placement, PointRelativeSignAndMatrices)
{
    const MbPlacement3D p(MbCartPoint3D(0, 0, 2), MbVector3D(0, 0, 1));
    struct Case {
        MbCartPoint3D pt;
        int rel;
        double dist;
    };
    // PointRelative gives the side, while the distance has no sign: the origin lies 2 below the
    // plane and yields -1 and 2.
    const Case cases[] = {{{0, 0, 5}, 1, 3}, {{1, 1, 2}, 0, 0}, {{0, 0, 0}, -1, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(p.PointRelative(c.pt, 1e-6), c.rel);
        EXPECT_DOUBLE_EQ(p.DistanceToPoint(c.pt), c.dist);
    }
    const MbPlacement3D q(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 0), MbVector3D(0, 0, 1));
    EXPECT_TRUE((q.GetMatrixFrom() * q.GetMatrixInto()).IsSingle(1e-12));
    MbCartPoint3D local(0.5, -2, 4);
    MbCartPoint3D world = local;
    world.Transform(q.GetMatrixFrom());
    EXPECT_TRUE(world.IsSame(q.PointOn(0.5, -2, 4), 1e-12));
    double x, y;
    // Projection drops the local height of 4 and returns only the two coordinates in the plane.
    q.PointProjection(world, x, y);
    EXPECT_NEAR(x, 0.5, 1e-12);
    EXPECT_NEAR(y, -2, 1e-12);
    EXPECT_TRUE(MbPlacement3D(MbCartPoint3D(), MbVector3D(0, 0, 1)).IsSame(MbPlacement3D::global, 0.0));
    // A degenerate axis falls back to world Z instead of producing NaN.
    const MbPlacement3D d(MbCartPoint3D{}, MbVector3D{});
    // The braces in the declaration of d matter: with empty parentheses it would be read as a
    // function.
    EXPECT_EQ(d.GetAxisZ(), MbVector3D(0, 0, 1));
}

TEST(Spherical, RoundTripOverGrid)
{
    for (int i = 0; i < 36; ++i)
        for (int j = 0; j <= 18; ++j) {
            // At both poles every azimuth names the same point, so 0 is the only value that can
            // survive the round trip. The vector holds radius, azimuth and polar angle in x, y and
            // z.
            const double azimuth = (j == 0 || j == 18) ? 0.0 : i * 10 * Math::DEGRAD;
            const double polar = j * 10 * Math::DEGRAD;
            MbVector3D v(2.5, azimuth, polar);
            SphericalToCartesian(v);
            const MbVector3D cart = v;
            CartesianToSpherical(v);
            EXPECT_NEAR(v.x, 2.5, 1e-12);
            EXPECT_NEAR(v.y, azimuth, 1e-9) << i << " " << j;
            EXPECT_NEAR(v.z, polar, 1e-9);
            SphericalToCartesian(v);
            EXPECT_TRUE(v.IsSame(cart, 1e-12));
        }
    MbVector3D o;
    CartesianToSpherical(o);
    EXPECT_EQ(o, MbVector3D());
    // For y = -0.0 and a negative x, std::atan2 gives -π, but the azimuth has to lie from 0 up to,
    // but not including, 2π.
    MbVector3D nearAxis(-1e-300, -0.0, -1);
    CartesianToSpherical(nearAxis);
    EXPECT_GE(nearAxis.y, 0.0);
    EXPECT_LT(nearAxis.y, Math::PI2);
}

TEST(Vector, AngleColinearAndNormalize)
{
    // The true angle is π - 1e-9. A cosine rounded past -1 would give NaN, which fails this check
    // too.
    EXPECT_NEAR(MbVector3D(1, 0, 0).Angle(MbVector3D(-1, 1e-9, 0)), Math::PI, 1e-8);
    EXPECT_TRUE(MbVector3D(1, 1, 0).Colinear(MbVector3D(-2, -2, 0)));
    EXPECT_FALSE(MbVector3D(1, 1, 0).Colinear(MbVector3D(1, 0, 0)));
    // A zero vector has no direction, so it is colinear with nothing, and Normalize refuses it
    // without changing it.
    EXPECT_FALSE(MbVector3D().Colinear(MbVector3D(1, 0, 0)));
    MbVector3D z;
    EXPECT_FALSE(z.Normalize());
    EXPECT_EQ(z, MbVector3D::zero);
}

// A failed comparison names the values, not the bytes of the objects.
TEST(Printers, ShowValues)
{
    MbMatrix3D m;
    // The translation appears as the fourth group, because the matrix is printed row by row.
    m.Move(MbVector3D(1.5, -2, 0.1));
    EXPECT_EQ(testing::PrintToString(m), "[1 0 0 0; 0 1 0 0; 0 0 1 0; 1.5 -2 0.1 1]");
    EXPECT_EQ(testing::PrintToString(MbCartPoint3D(1, 2, 3)), "(1, 2, 3)");
    EXPECT_EQ(testing::PrintToString(MbVector3D(0, 0, 1)), "vector(0, 0, 1)");
    EXPECT_EQ(testing::PrintToString(MbCube()), "empty cube");
    EXPECT_EQ(testing::PrintToString(MbCube(MbCartPoint3D(-1, 0, 0), MbCartPoint3D(1, 5, 3))),
              "cube (-1, 0, 0) to (1, 5, 3)");
    EXPECT_EQ(testing::PrintToString(MbPlacement3D()),
              "placement at (0, 0, 0) X vector(1, 0, 0) Y vector(0, 1, 0) Z vector(0, 0, 1)");
}

} // namespace
