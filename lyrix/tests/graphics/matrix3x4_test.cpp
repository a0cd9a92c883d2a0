// The affine 3×4 matrix: the kernel-matrix round trip, composition, inverse, scale.

#include "graphics/lyr_matrix3x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using LYR::Matrix3x4;

// A random rotation-scale-shear with translation, well away from singular.
MbMatrix3D lyr_RandomAffine(std::mt19937& rng)
{
    std::uniform_real_distribution<double> angle(-3.0, 3.0), scale(0.5, 3.0), shift(-100.0, 100.0);
    MbMatrix3D m;
    m.RotateAbout(MbVector3D(angle(rng), angle(rng), angle(rng)), angle(rng));
    m.Scale(scale(rng), scale(rng), scale(rng));
    m.SetEl(1, 0, m.El(1, 0) + 0.3 * angle(rng) / 3.0);
    m.Move(shift(rng), shift(rng), shift(rng));
    return m;
}

void lyr_ExpectNearMatrix(const Matrix3x4& actual, const Matrix3x4& expected, double tolerance)
{
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(actual.Data()[k], expected.Data()[k], tolerance)
            << "element " << k << " of " << ::testing::PrintToString(actual);
}

TEST(Matrix3x4Test, KernelMatrixLayoutIsTransposed)
{
    MbMatrix3D m;
    m.SetRow(0, 1, 2, 3, 0);
    m.SetRow(1, 4, 5, 6, 0);
    m.SetRow(2, 7, 8, 9, 0);
    m.SetRow(3, 10, 11, 12, 1);
    const Matrix3x4 a(m);
    EXPECT_EQ(a, Matrix3x4(1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12));
    // A point maps the same way in both conventions.
    const MbVector3D p = a * MbVector3D(1, -1, 2);
    EXPECT_EQ(p, MbVector3D(21, 24, 27));
    EXPECT_EQ(a * MbHomogeneous3D(1, -1, 2, 0), MbVector3D(11, 13, 15));
    const double raw[12] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};
    EXPECT_EQ(Matrix3x4(raw), a);
}

TEST(Matrix3x4Test, RandomAffineRoundTripAndInverse)
{
    std::mt19937 rng(24);
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        const MbMatrix3D m = lyr_RandomAffine(rng);
        const Matrix3x4 a(m);
        const MbMatrix3D back = a.ToMatrix4();
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ(back.GetData()[k], m.GetData()[k]) << k;
        lyr_ExpectNearMatrix(a * a.Inverse(), Matrix3x4::identity, 1e-9);
        lyr_ExpectNearMatrix(a.Inverse() * a, Matrix3x4::identity, 1e-9);
        // Composition agrees with the kernel's product (kernel A·B applies A first).
        const MbMatrix3D m2 = lyr_RandomAffine(rng);
        lyr_ExpectNearMatrix(Matrix3x4(m2) * a, Matrix3x4(m * m2), 1e-9);
    }
}

TEST(Matrix3x4Test, ArithmeticScaleAndTranslation)
{
    Matrix3x4 a(0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 3, 3); // rotated and scaled
    EXPECT_EQ(a.Scale(), MbVector3D(2, 2, 3));
    a.SetScale(5.0);
    EXPECT_EQ(a, Matrix3x4(5, -2, 0, 1, 2, 5, 0, 2, 0, 0, 5, 3));
    a.SetTranslation(MbVector3D(7, 8, 9));
    EXPECT_EQ(a.Translation(), MbVector3D(7, 8, 9));
    EXPECT_EQ(a - a, Matrix3x4::zero);
    EXPECT_EQ(a + a, a * 2.0);
    EXPECT_NE(a, Matrix3x4::identity);
    // A singular matrix is not refused: its inverse is not finite.
    EXPECT_FALSE(std::isfinite(Matrix3x4::zero.Inverse().Data()[0]));
}

} // namespace
