/*
 * Checks colours both through their public 8-bit channels and through the 16-bit values kept in
 * the private data. Most tests walk a table of inputs, convert or change each colour, and compare
 * the result with fixed numbers or, for round trips, with the starting colour within a tolerance.
 * Where equality itself is under test, stored channels are changed directly to reach values the
 * public calls would not readily give.
 */
#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_color_p.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace LYR;

namespace {

// Holds the stored values as they are, on a scale up to 65535. What c1 to c4 mean depends on type.
struct Channels {
    Color::ColorType type;
    int alpha, c1, c2, c3, c4;
};

Channels Raw(const Color& c)
{
    const ColorPrivate* d = c.lyr_d();
    return {d->m_type, d->m_alpha, d->m_c[0], d->m_c[1], d->m_c[2], d->m_c[3]};
}

// The getters give 8-bit values and also work on colours stored in another form, so this can be
// used after any conversion.
void ExpectRgb(const Color& c, int r, int g, int b)
{
    EXPECT_EQ(c.GetRed(), r);
    EXPECT_EQ(c.GetGreen(), g);
    EXPECT_EQ(c.GetBlue(), b);
}

} // namespace

TEST(ColorTest, DefaultIsInvalidOpaqueBlack)
{
    const Color c;
    EXPECT_FALSE(c.IsValid());
    ExpectRgb(c, 0, 0, 0);
    EXPECT_EQ(c.GetAlpha(), 255);
    EXPECT_EQ(c.GetRgba(), 0xFF000000u);
    EXPECT_EQ(Color::DEFINE_WHITE.GetRgba(), 0xFFFFFFFFu);
    EXPECT_TRUE(Color::DEFINE_WHITE.IsValid());
}

TEST(ColorTest, RgbSettersRangeCheck)
{
    // One channel outside 0 to 255 is enough to make the whole colour invalid, alpha included.
    // Nothing of the input is kept: alpha is full and the other channels are zero.
    const struct {
        int r, g, b, a;
        bool valid;
    } cases[] = {
        {0, 0, 0, 0, true},     {255, 255, 255, 255, true}, {256, 0, 0, 255, false},
        {-1, 0, 0, 255, false}, {0, 0, 0, 300, false},
    };
    for (const auto& c : cases) {
        const Color col(c.r, c.g, c.b, c.a);
        EXPECT_EQ(col.IsValid(), c.valid);
        if (!c.valid) {
            const Channels ch = Raw(col);
            EXPECT_EQ(ch.alpha, 65535);
            EXPECT_EQ(ch.c1 + ch.c2 + ch.c3 + ch.c4, 0);
        }
    }
    const Color half(0.5, 0.5, 0.5, 1.0);
    // Half of 65535 is 32767.5, which is rounded up to 32768.
    EXPECT_EQ(Raw(half).c1, 32768);
    EXPECT_EQ(Raw(half).c3, 32768);
    EXPECT_FALSE(Color(1.5, 0.0, 0.0, 1.0).IsValid());
    EXPECT_FALSE(Color::FromRgbF(0.0, -0.1, 0.0, 1.0).IsValid());
    // NaN compares false with everything, so a range check written as two "outside" comparisons
    // would let it through.
    EXPECT_FALSE(Color::FromRgbF(0.0, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN()).IsValid());
}

TEST(ColorTest, GetRgbPointerRules)
{
    const Color c(10, 20, 30, 40);
    int r = -1, g = -1, b = -1, a = -1;
    // One null among the three colour pointers means that nothing is written, not even alpha. A
    // null alpha pointer alone is allowed and only skips alpha.
    c.GetRgb(&r, nullptr, &b, &a);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(a, -1);
    c.GetRgb(&r, &g, &b, nullptr);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(a, -1);
    c.GetRgb(&r, &g, &b, &a);
    EXPECT_EQ(a, 40);
    // Alpha takes the top byte: 40, 10, 20 and 30 are 0x28, 0x0A, 0x14 and 0x1E.
    EXPECT_EQ(c.GetRgba(), 0x280A141Eu);
}

TEST(ColorTest, KnownConversions)
{
    // Hue is stored in hundredths of a degree, so blue at 240 degrees is 24000 and green at 120 is
    // 12000. Greys have no hue and store 65535 instead. An 8-bit channel is widened by 257, so 128
    // becomes 32896, and the lightness of pure green is half the scale, rounded to 32768.
    const struct {
        Color rgb;
        Color::ColorType to;
        Channels expect;
    } cases[] = {
        {Color(255, 0, 0, 255), Color::Hsv, {Color::Hsv, 65535, 0, 65535, 65535, 0}},
        {Color(0, 0, 255, 255), Color::Hsv, {Color::Hsv, 65535, 24000, 65535, 65535, 0}},
        {Color(128, 128, 128, 255), Color::Hsv, {Color::Hsv, 65535, 65535, 0, 32896, 0}},
        {Color(128, 128, 128, 255), Color::Hsl, {Color::Hsl, 65535, 65535, 0, 32896, 0}},
        {Color(0, 255, 0, 17), Color::Hsl, {Color::Hsl, 17 * 257, 12000, 65535, 32768, 0}},
        {Color(0, 0, 0, 255), Color::Cmyk, {Color::Cmyk, 65535, 65535, 65535, 65535, 65535}},
        {Color(255, 0, 0, 255), Color::Cmyk, {Color::Cmyk, 65535, 0, 65535, 65535, 0}},
    };
    for (const auto& c : cases) {
        const Channels got = Raw(c.rgb.ConvertTo(c.to));
        EXPECT_EQ(got.type, c.expect.type);
        EXPECT_EQ(got.alpha, c.expect.alpha);
        EXPECT_EQ(got.c1, c.expect.c1);
        EXPECT_EQ(got.c2, c.expect.c2);
        EXPECT_EQ(got.c3, c.expect.c3);
        EXPECT_EQ(got.c4, c.expect.c4);
    }
    ExpectRgb(Color(128, 128, 128, 255).ToHsv().ToRgb(), 128, 128, 128);
}

TEST(ColorTest, RoundTripOnGrid)
{
    // The steps 15, 17 and 51 all divide 255, so both ends of every channel are included. That
    // gives 18 * 16 * 6 = 1728 colours, each taken through three forms. Rounding may move a
    // channel by one, but alpha must come back exactly.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 17) {
            for (int b = 0; b <= 255; b += 51) {
                const Color c(r, g, b, 200);
                for (auto form : {Color::Hsv, Color::Cmyk, Color::Hsl}) {
                    const Color back = c.ConvertTo(form).ToRgb();
                    ASSERT_EQ(back.GetAlpha(), 200);
                    ASSERT_LE(std::abs(back.GetRed() - r), 1) << form << ' ' << r << ' ' << g << ' ' << b;
                    ASSERT_LE(std::abs(back.GetGreen() - g), 1) << form;
                    ASSERT_LE(std::abs(back.GetBlue() - b), 1) << form;
                    // Reading channels of another form goes through RGB.
                    ASSERT_EQ(c.ConvertTo(form).GetRed(), back.GetRed());
                }
            }
        }
    }
}

TEST(ColorTest, ConvertToSelfAndInvalidAreCopies)
{
    const Color hsv = Color(10, 200, 30, 255).ToHsv();
    EXPECT_EQ(hsv.ConvertTo(Color::Hsv), hsv);
    const Color inv;
    for (auto form : {Color::Rgb, Color::Hsv, Color::Cmyk, Color::Hsl})
        EXPECT_FALSE(inv.ConvertTo(form).IsValid());
    // Neither a number outside the enumeration nor Invalid itself is a form to convert to; both
    // give an invalid colour.
    EXPECT_FALSE(hsv.ConvertTo(static_cast<Color::ColorType>(9)).IsValid());
    EXPECT_FALSE(hsv.ConvertTo(Color::Invalid).IsValid());
}

TEST(ColorTest, LighterAndDarker)
{
    // The factor is a percentage: lighter by 150 turns 100, 50, 0 into 150, 75, 0. Red is already
    // at full brightness, so the surplus makes it paler instead, at 255, 127, 127. Lighter by 50
    // equals darker by 200, and a zero or negative factor leaves the colour as it was.
    const struct {
        Color in;
        bool lighter;
        int factor;
        int r, g, b;
    } cases[] = {
        {Color(255, 0, 0, 255), true, 150, 255, 127, 127},
        {Color(100, 50, 0, 255), true, 150, 150, 75, 0},
        {Color(100, 50, 0, 255), false, 200, 50, 25, 0},
        {Color(100, 50, 0, 255), true, 50, 50, 25, 0},
        {Color(100, 50, 0, 255), false, 0, 100, 50, 0},
        {Color(100, 50, 0, 255), true, -5, 100, 50, 0},
        {Color(0, 0, 0, 255), true, 300, 0, 0, 0},
        // A factor this large must not wrap the product: saturated white.
        {Color(100, 100, 100, 255), true, 100000000, 255, 255, 255},
    };
    for (const auto& c : cases) {
        const Color out = c.lighter ? c.in.GetLighter(c.factor) : c.in.GetDarker(c.factor);
        ExpectRgb(out, c.r, c.g, c.b);
        EXPECT_EQ(out.GetAlpha(), 255);
    }
    const Color base(100, 50, 0, 255);
    EXPECT_EQ(base.GetLight(50), base.GetDark(200));
    // The result keeps the source's form.
    const Color hsl = base.ToHsl();
    ExpectRgb(hsl.GetDarker(200), 50, 25, 0);
    EXPECT_EQ(Raw(hsl.GetLighter(120)).type, Color::Hsl);
}

TEST(ColorTest, FuzzyEquality)
{
    Color hue0 = Color(255, 0, 0, 255).ToHsv();
    Color hue36000 = hue0;
    // 0 and 36000 are the same angle, one full turn apart, and must compare equal.
    hue36000.lyr_d()->m_c[0] = 36000;
    EXPECT_EQ(hue0, hue36000);

    Color grey = Color(50, 50, 50, 255).ToHsv();
    Color odd = grey;
    // The stored hue of grey, 65535, is reduced by a full turn before the comparison: 65535 -
    // 36000 = 29535.
    odd.lyr_d()->m_c[0] = 29535; // 65535 mod 36000
    EXPECT_EQ(grey, odd);

    Color hslA = Color(10, 100, 200, 255).ToHsl();
    Color hslB = hslA;
    // Saturation and lightness may each differ by up to 49 and still count as equal. The extra
    // step on lightness below brings its difference to 50, which is enough to make the colours
    // differ.
    hslB.lyr_d()->m_c[1] += 49;
    hslB.lyr_d()->m_c[2] += 49;
    EXPECT_EQ(hslA, hslB);
    hslB.lyr_d()->m_c[2] += 1;
    EXPECT_NE(hslA, hslB);

    EXPECT_NE(Color(1, 2, 3, 255), Color(1, 2, 3, 254));
    // Colours in different forms are unequal even when one was converted from the other.
    EXPECT_NE(Color(1, 2, 3, 255), Color(1, 2, 3, 255).ToHsv());
}

TEST(ColorTest, SingleChannelSetters)
{
    Color c(1, 2, 3, 4);
    c.SetGreen(200);
    c.SetBlueF(1.0);
    c.SetAlpha(255);
    ExpectRgb(c, 1, 200, 255);
    EXPECT_EQ(c.GetAlpha(), 255);

    Color hsv = Color(10, 20, 30, 255).ToHsv();
    hsv.SetRed(300); // goes through SetRgb: out of range makes it invalid
    EXPECT_FALSE(hsv.IsValid());

    Color inv;
    // Setting one channel on an invalid colour makes it a valid RGB colour, with the remaining
    // channels at zero.
    inv.SetRed(9);
    EXPECT_TRUE(inv.IsValid());
    ExpectRgb(inv, 9, 0, 0);

    Color unchecked(0, 0, 0, 255);
    unchecked.SetRedF(7.0); // unchecked on RGB; saturates instead of an undefined cast
    EXPECT_EQ(unchecked.GetRed(), 255);
}

TEST(ColorTest, PrinterShowsTheFormAndItsChannels)
{
    // The printer shows the stored 16-bit values, so red appears as 65535 and not 255. The number
    // of channels follows the form: three for RGB and four for CMYK, while an invalid colour shows
    // none.
    EXPECT_EQ(testing::PrintToString(Color()), "Color(Invalid)");
    EXPECT_EQ(testing::PrintToString(Color(255, 0, 0, 255)), "Color(Rgb 65535 0 0 alpha 65535)");
    EXPECT_EQ(testing::PrintToString(Color(255, 0, 0, 255).ToCmyk()), "Color(Cmyk 0 65535 65535 0 alpha 65535)");
}
