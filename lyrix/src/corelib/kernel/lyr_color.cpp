/*
 * Holds a colour in one of four forms and converts between them; m_type tells how the four 16-bit
 * values in ColorPrivate::m_c are to be read. Rgb is the hub: ToHsv, ToHsl and ToCmyk first bring
 * any other valid form to Rgb, and ToRgb decodes the other three. The channel getters read through
 * ToRgb, while the single-channel setters edit an Rgb colour in place and rebuild any other as
 * Rgb. Lightening and darkening scale the HSV value and then return to the starting form. Rejected
 * input gives Invalid, which the four To conversions hand back unchanged.
 */
#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_color_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace LYR {

namespace {

// Stored as the hue of a grey. It lies above 36000, the highest hue that lyr_HueOf yields, so
// ToRgb can tell it from a real angle.
constexpr unsigned short kNoHue = 65535;

// Nearest integer, halves up, saturated to the 16-bit channel range so that
// an unchecked fraction outside [0, 1] (or NaN) never makes an undefined cast.
unsigned short lyr_ToChannel(double fraction)
{
    // A fraction of 0.5 gives 32767.5, and adding 0.5 before the floor makes it 32768.
    const double v = std::floor(fraction * 65535.0 + 0.5);
    // Negated so that NaN, for which v > 0.0 is false, returns 0 here and never reaches the cast.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<unsigned short>(v);
}

// An absolute test, meant for values between 0 and 1. Neighbouring 16-bit levels are about 1.5e-5
// apart, so a delta passes only when the channels are equal.
bool lyr_IsNearZero(double x)
{
    return std::fabs(x) <= 1e-12;
}

// A relative test: the gap may be at most 1e-12 of the smaller magnitude, so zero matches only
// zero. Multiplying instead of dividing keeps zero operands harmless.
bool lyr_FuzzyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// The RGB channels as fractions with their extremes: where HSV and HSL both start.
struct RgbFractions {
    double r, g, b, max, min, delta;
};

// Expects three channels in Rgb form; callers convert first.
RgbFractions lyr_RgbFractions(const unsigned short* c)
{
    RgbFractions f;
    f.r = c[0] / 65535.0;
    f.g = c[1] / 65535.0;
    f.b = c[2] / 65535.0;
    f.max = std::max(f.r, std::max(f.g, f.b));
    f.min = std::min(f.r, std::min(f.g, f.b));
    f.delta = f.max - f.min;
    return f;
}

// Hue in hundredths of a degree from normalised RGB (delta must not be near zero).
unsigned short lyr_HueOf(const RgbFractions& f)
{
    // The largest channel picks the base 0, 2 or 4 on a circle of six, and the difference of the
    // other two shifts it by at most 1 either way. Pure blue gives 4 + 0, then 240 degrees, stored
    // as 24000. On a tie the earlier test wins: yellow takes the red branch and gets 1, which is
    // 60 degrees.
    const double r = f.r, g = f.g, b = f.b, max = f.max, delta = f.delta;
    double h = 0.0;
    if (lyr_FuzzyEqual(r, max))
        h = (g - b) / delta;
    else if (lyr_FuzzyEqual(g, max))
        h = 2.0 + (b - r) / delta;
    else if (lyr_FuzzyEqual(b, max))
        h = 4.0 + (r - g) / delta;
    h *= 60.0;
    // Only the red branch can go below zero, when blue exceeds green: magenta gives -1, so -60
    // degrees becomes 300.
    if (h < 0.0)
        h += 360.0;
    // Rounding can reach 36000 itself: channels 65535, 0, 1 give about 35999.91 before rounding.
    // Equality and ToRgb therefore treat 36000 as 0.
    return static_cast<unsigned short>(std::floor(h * 100.0 + 0.5));
}

} // namespace

const Color Color::DEFINE_WHITE(255, 255, 255, 255);

Color::Color() : m_d(new ColorPrivate(this)) {}

Color::Color(int red, int green, int blue, int alpha) : m_d(new ColorPrivate(this))
{
    SetRgb(red, green, blue, alpha);
}

Color::Color(double red, double green, double blue, double alpha) : m_d(new ColorPrivate(this))
{
    SetRgbF(red, green, blue, alpha);
}

// Each colour owns its private part, with m_owner pointing at itself, so a copy allocates a new
// one and then takes over the value only.
Color::Color(const Color& other) : m_d(new ColorPrivate(this))
{
    *this = other;
}

Color& Color::operator=(const Color& other)
{
    if (this == &other)
        return *this;
    // m_owner is left alone: it names the object that holds this private part, not the source of
    // the value.
    ColorPrivate* d = lyr_d();
    const ColorPrivate* o = other.lyr_d();
    d->m_type = o->m_type;
    d->m_alpha = o->m_alpha;
    std::copy(o->m_c, o->m_c + 4, d->m_c);
    return *this;
}

Color::~Color() = default;

bool Color::IsValid() const
{
    return lyr_d()->m_type != Invalid;
}

// Colours of different forms are unequal even if they would look the same; nothing is converted
// here.
bool Color::operator==(const Color& other) const
{
    const ColorPrivate* a = lyr_d();
    const ColorPrivate* b = other.lyr_d();
    if (a->m_type == Hsl && b->m_type == Hsl) {
        // The modulo makes 0 and 36000 the same angle.
        const bool hueEqual = a->m_c[0] == b->m_c[0] || a->m_c[0] % 36000 == b->m_c[0] % 36000;
        // Hsl tolerates differences below 50 of 65535 in saturation and lightness. At lightness 0
        // or 65535 the colour is black or white whatever its saturation, so saturation is then
        // ignored.
        const bool satEqual = std::abs(a->m_c[1] - b->m_c[1]) < 50 || a->m_c[2] == 0 || b->m_c[2] == 0 ||
                              a->m_c[2] == 65535 || b->m_c[2] == 65535;
        return a->m_alpha == b->m_alpha && hueEqual && satEqual && std::abs(a->m_c[2] - b->m_c[2]) < 50;
    }
    // Every other pairing is compared exactly, apart from the wrapped Hsv hue below.
    if (a->m_type != b->m_type || a->m_alpha != b->m_alpha)
        return false;
    const bool firstEqual = a->m_c[0] == b->m_c[0] || (a->m_type == Hsv && a->m_c[0] % 36000 == b->m_c[0] % 36000);
    return firstEqual && a->m_c[1] == b->m_c[1] && a->m_c[2] == b->m_c[2] && a->m_c[3] == b->m_c[3];
}

bool Color::operator!=(const Color& other) const
{
    return !(*this == other);
}

// The RGB channels of this colour: its own for Invalid and Rgb, else through ToRgb.
#define LYR_RGB_CHANNEL(index)                                                                                     \
    (lyr_d()->m_type == Invalid || lyr_d()->m_type == Rgb ? lyr_d()->m_c[index] : ToRgb().lyr_d()->m_c[index])

// The top byte undoes the setters' factor of 257: 200 is stored as 51400, and 51400 >> 8 is 200
// again.
int Color::GetRed() const
{
    return LYR_RGB_CHANNEL(0) >> 8;
}
int Color::GetGreen() const
{
    return LYR_RGB_CHANNEL(1) >> 8;
}
int Color::GetBlue() const
{
    return LYR_RGB_CHANNEL(2) >> 8;
}
int Color::GetAlpha() const
{
    return lyr_d()->m_alpha >> 8;
}
double Color::GetRedF() const
{
    return LYR_RGB_CHANNEL(0) / 65535.0;
}
double Color::GetGreenF() const
{
    return LYR_RGB_CHANNEL(1) / 65535.0;
}
double Color::GetBlueF() const
{
    return LYR_RGB_CHANNEL(2) / 65535.0;
}
double Color::GetAlphaF() const
{
    return lyr_d()->m_alpha / 65535.0;
}

#undef LYR_RGB_CHANNEL

void Color::GetRgb(int* red, int* green, int* blue, int* alpha) const
{
    // A missing colour pointer leaves all outputs untouched, alpha included; only alpha is
    // optional.
    if (!red || !green || !blue)
        return;
    // Converted once for all three channels, where separate getters would convert three times.
    const Color rgb = lyr_d()->m_type == Invalid || lyr_d()->m_type == Rgb ? *this : ToRgb();
    *red = rgb.lyr_d()->m_c[0] >> 8;
    *green = rgb.lyr_d()->m_c[1] >> 8;
    *blue = rgb.lyr_d()->m_c[2] >> 8;
    // Read from this colour, not from the copy; conversions carry alpha over unchanged, so both
    // agree.
    if (alpha)
        *alpha = lyr_d()->m_alpha >> 8;
}

void Color::GetRgbF(double* red, double* green, double* blue, double* alpha) const
{
    if (!red || !green || !blue)
        return;
    const Color rgb = lyr_d()->m_type == Invalid || lyr_d()->m_type == Rgb ? *this : ToRgb();
    *red = rgb.lyr_d()->m_c[0] / 65535.0;
    *green = rgb.lyr_d()->m_c[1] / 65535.0;
    *blue = rgb.lyr_d()->m_c[2] / 65535.0;
    if (alpha)
        *alpha = lyr_d()->m_alpha / 65535.0;
}

// Packs alpha, red, green and blue from the highest byte down: opaque red is 0xFFFF0000. An
// Invalid colour from the default constructor gives 0xFF000000, the same as opaque black.
unsigned Color::GetRgba() const
{
    int r = 0, g = 0, b = 0, a = 0;
    GetRgb(&r, &g, &b, &a);
    return (static_cast<unsigned>(a) << 24) | (static_cast<unsigned>(r) << 16) | (static_cast<unsigned>(g) << 8) |
           static_cast<unsigned>(b);
}

void Color::SetRgb(int red, int green, int blue, int alpha)
{
    ColorPrivate* d = lyr_d();
    // The cast turns a negative number into a huge one, so a single comparison checks both ends.
    // One bad argument resets the whole colour to Invalid with full alpha.
    if (static_cast<unsigned>(red) > 255 || static_cast<unsigned>(green) > 255 ||
        static_cast<unsigned>(blue) > 255 || static_cast<unsigned>(alpha) > 255) {
        *this = Color();
        return;
    }
    // 257 spreads 0..255 over the full 16 bits: 255 * 257 is 65535, which a shift by 8 would miss.
    d->m_type = Rgb;
    d->m_alpha = static_cast<unsigned short>(alpha * 257);
    d->m_c[0] = static_cast<unsigned short>(red * 257);
    d->m_c[1] = static_cast<unsigned short>(green * 257);
    d->m_c[2] = static_cast<unsigned short>(blue * 257);
    d->m_c[3] = 0;
}

void Color::SetRgbF(double red, double green, double blue, double alpha)
{
    // Written as "inside" tests so that NaN counts as out of range too.
    auto inRange = [](double x) { return x >= 0.0 && x <= 1.0; };
    // Tested before anything is written, so a rejected call never leaves a mix of old and new
    // channels.
    if (!inRange(red) || !inRange(green) || !inRange(blue) || !inRange(alpha)) {
        *this = Color();
        return;
    }
    ColorPrivate* d = lyr_d();
    d->m_type = Rgb;
    d->m_alpha = lyr_ToChannel(alpha);
    d->m_c[0] = lyr_ToChannel(red);
    d->m_c[1] = lyr_ToChannel(green);
    d->m_c[2] = lyr_ToChannel(blue);
    d->m_c[3] = 0;
}

Color Color::FromRgbF(double red, double green, double blue, double alpha)
{
    Color c;
    c.SetRgbF(red, green, blue, alpha);
    return c;
}

// An Rgb colour keeps its other channels at full 16-bit precision. Any other form is rebuilt from
// 8-bit values and ends up as Rgb. SetGreen and SetBlue work the same way.
void Color::SetRed(int v)
{
    if (lyr_d()->m_type == Rgb)
        lyr_d()->m_c[0] = static_cast<unsigned short>(v * 257);
    else
        SetRgb(v, GetGreen(), GetBlue(), GetAlpha());
}

void Color::SetGreen(int v)
{
    if (lyr_d()->m_type == Rgb)
        lyr_d()->m_c[1] = static_cast<unsigned short>(v * 257);
    else
        SetRgb(GetRed(), v, GetBlue(), GetAlpha());
}

void Color::SetBlue(int v)
{
    if (lyr_d()->m_type == Rgb)
        lyr_d()->m_c[2] = static_cast<unsigned short>(v * 257);
    else
        SetRgb(GetRed(), GetGreen(), v, GetAlpha());
}

// As SetRed, but the remaining channels travel as fractions, so the rebuild does not cut them to 8
// bits.
void Color::SetRedF(double v)
{
    if (lyr_d()->m_type == Rgb)
        lyr_d()->m_c[0] = lyr_ToChannel(v);
    else
        SetRgbF(v, GetGreenF(), GetBlueF(), GetAlphaF());
}

void Color::SetGreenF(double v)
{
    if (lyr_d()->m_type == Rgb)
        lyr_d()->m_c[1] = lyr_ToChannel(v);
    else
        SetRgbF(GetRedF(), v, GetBlueF(), GetAlphaF());
}

void Color::SetBlueF(double v)
{
    if (lyr_d()->m_type == Rgb)
        lyr_d()->m_c[2] = lyr_ToChannel(v);
    else
        SetRgbF(GetRedF(), GetGreenF(), v, GetAlphaF());
}

// Alpha is stored apart from the channels, so the form stays as it is and an Invalid colour
// remains Invalid.
void Color::SetAlpha(int v)
{
    lyr_d()->m_alpha = static_cast<unsigned short>(v * 257);
}

void Color::SetAlphaF(double v)
{
    lyr_d()->m_alpha = lyr_ToChannel(v);
}

// An Invalid source stays Invalid whatever form is asked for, and asking for Invalid gives a
// default colour.
Color Color::ConvertTo(ColorType type) const
{
    if (type == lyr_d()->m_type)
        return *this;
    switch (type) {
    case Rgb:
        return ToRgb();
    case Hsv:
        return ToHsv();
    case Cmyk:
        return ToCmyk();
    case Hsl:
        return ToHsl();
    default:
        return Color();
    }
}

Color Color::ToRgb() const
{
    const ColorPrivate* d = lyr_d();
    if (d->m_type == Invalid || d->m_type == Rgb)
        return *this;

    Color result;
    ColorPrivate* r = result.lyr_d();
    r->m_type = Rgb;
    r->m_alpha = d->m_alpha;
    unsigned short* out = r->m_c;

    switch (d->m_type) {
    case Hsv: {
        const unsigned short hue = d->m_c[0];
        // Without saturation or hue the colour is grey at its value. The test must come before the
        // division, as kNoHue is no angle.
        if (d->m_c[1] == 0 || hue == kNoHue) {
            out[0] = out[1] = out[2] = d->m_c[2];
            break;
        }
        // Hue in sixths of the circle. 36000 would give 6, which no case below handles, so it is
        // folded to 0.
        const double h = hue == 36000 ? 0.0 : hue / 6000.0;
        const double s = d->m_c[1] / 65535.0;
        const double v = d->m_c[2] / 65535.0;
        const int i = static_cast<int>(h);
        const double f = h - i;
        const double p = v * (1.0 - s);
        double rgb[3] = {0.0, 0.0, 0.0};
        // i is the sixth and f the position inside it. One channel stays at v and one at p, while
        // the third falls (q) in odd sixths and rises (t) in even ones. Hue 12000 gives i = 2 and
        // f = 0; at full saturation t and p are 0, leaving pure green.
        if (i & 1) {
            const double q = v * (1.0 - s * f);
            switch (i) {
            case 1:
                rgb[0] = q;
                rgb[1] = v;
                rgb[2] = p;
                break;
            case 3:
                rgb[0] = p;
                rgb[1] = q;
                rgb[2] = v;
                break;
            case 5:
                rgb[0] = v;
                rgb[1] = p;
                rgb[2] = q;
                break;
            default:
                break;
            }
        } else {
            const double t = v * (1.0 - s * (1.0 - f));
            switch (i) {
            case 0:
                rgb[0] = v;
                rgb[1] = t;
                rgb[2] = p;
                break;
            case 2:
                rgb[0] = p;
                rgb[1] = v;
                rgb[2] = t;
                break;
            case 4:
                rgb[0] = t;
                rgb[1] = p;
                rgb[2] = v;
                break;
            default:
                break;
            }
        }
        for (int k = 0; k < 3; ++k)
            out[k] = lyr_ToChannel(rgb[k]);
        break;
    }
    case Cmyk: {
        const double k = d->m_c[3] / 65535.0;
        for (int n = 0; n < 3; ++n) {
            const double c = d->m_c[n] / 65535.0;
            // Equals (1 - c) * (1 - k), so full black gives 0 whatever the ink.
            out[n] = lyr_ToChannel(1.0 - (c * (1.0 - k) + k));
        }
        break;
    }
    case Hsl: {
        const unsigned short hue = d->m_c[0];
        if (d->m_c[1] == 0 || hue == kNoHue) {
            out[0] = out[1] = out[2] = d->m_c[2];
            break;
        }
        // Lightness 0 is black, and the channels of the new colour are already 0.
        if (d->m_c[2] == 0)
            break;
        const double h = hue == 36000 ? 0.0 : hue / 36000.0;
        const double s = d->m_c[1] / 65535.0;
        const double l = d->m_c[2] / 65535.0;
        // t2 is the highest and t1 the lowest level a channel can take; they lie evenly around l.
        // Saturation 1 at l = 0.5 gives 1 and 0.
        const double t2 = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double t1 = 2.0 * l - t2;
        const double shifts[3] = {1.0 / 3.0, 0.0, -1.0 / 3.0};
        for (int n = 0; n < 3; ++n) {
            // Red looks a third of a turn ahead of the hue and blue a third behind, wrapped back
            // into one turn. The branches below then rise from t1, stay at t2, fall again and rest
            // at t1.
            double t = h + shifts[n];
            if (t < 0.0)
                t += 1.0;
            else if (t > 1.0)
                t -= 1.0;
            double x;
            if (6.0 * t < 1.0)
                x = t1 + (t2 - t1) * 6.0 * t;
            else if (2.0 * t < 1.0)
                x = t2;
            else if (3.0 * t < 2.0)
                x = t1 + (t2 - t1) * (2.0 / 3.0 - t) * 6.0;
            else
                x = t1;
            out[n] = lyr_ToChannel(x);
        }
        // Removes a rounding leftover. Pure red has lightness 0.5, stored as 32768, so t1 comes
        // back as 1/65535 and green and blue would be 1 instead of 0.
        for (int n = 0; n < 3; ++n) {
            if (out[n] == 1)
                out[n] = 0;
        }
        break;
    }
    default:
        break;
    }
    return result;
}

Color Color::ToHsv() const
{
    const ColorPrivate* d = lyr_d();
    if (d->m_type == Invalid || d->m_type == Hsv)
        return *this;
    if (d->m_type != Rgb)
        return ToRgb().ToHsv();

    const RgbFractions f = lyr_RgbFractions(d->m_c);

    Color result;
    ColorPrivate* o = result.lyr_d();
    o->m_type = Hsv;
    o->m_alpha = d->m_alpha;
    o->m_c[2] = lyr_ToChannel(f.max);
    // A grey has no hue, and for black f.max is 0, so this must return before the division below.
    if (lyr_IsNearZero(f.delta)) {
        o->m_c[0] = kNoHue;
        o->m_c[1] = 0;
        return result;
    }
    o->m_c[1] = lyr_ToChannel(f.delta / f.max);
    o->m_c[0] = lyr_HueOf(f);
    return result;
}

Color Color::ToHsl() const
{
    const ColorPrivate* d = lyr_d();
    if (d->m_type == Invalid || d->m_type == Hsl)
        return *this;
    if (d->m_type != Rgb)
        return ToRgb().ToHsl();

    const RgbFractions f = lyr_RgbFractions(d->m_c);
    const double max = f.max, min = f.min, delta = f.delta;
    const double l = (max + min) / 2.0;

    Color result;
    ColorPrivate* o = result.lyr_d();
    o->m_type = Hsl;
    o->m_alpha = d->m_alpha;
    o->m_c[2] = lyr_ToChannel(l);
    if (lyr_IsNearZero(delta)) {
        o->m_c[0] = kNoHue;
        o->m_c[1] = 0;
        return result;
    }
    // Divides by the largest delta possible at this lightness. Channels 1, 0.5, 0.5 give l = 0.75
    // and 0.5 / 0.5 = 1. With delta above zero neither divisor can be 0.
    o->m_c[1] = lyr_ToChannel(l < 0.5 ? delta / (max + min) : delta / (2.0 - max - min));
    o->m_c[0] = lyr_HueOf(f);
    return result;
}

Color Color::ToCmyk() const
{
    const ColorPrivate* d = lyr_d();
    if (d->m_type == Invalid || d->m_type == Cmyk)
        return *this;
    if (d->m_type != Rgb)
        return ToRgb().ToCmyk();

    double c = 1.0 - d->m_c[0] / 65535.0;
    double m = 1.0 - d->m_c[1] / 65535.0;
    double y = 1.0 - d->m_c[2] / 65535.0;
    // The ink shared by all three goes into k. For black k is 1, so the division is skipped and
    // all four channels are stored as 65535.
    const double k = std::min(c, std::min(m, y));
    if (!lyr_IsNearZero(k - 1.0)) {
        c = (c - k) / (1.0 - k);
        m = (m - k) / (1.0 - k);
        y = (y - k) / (1.0 - k);
    }

    Color result;
    ColorPrivate* o = result.lyr_d();
    o->m_type = Cmyk;
    o->m_alpha = d->m_alpha;
    o->m_c[0] = lyr_ToChannel(c);
    o->m_c[1] = lyr_ToChannel(m);
    o->m_c[2] = lyr_ToChannel(y);
    o->m_c[3] = lyr_ToChannel(k);
    return result;
}

Color Color::GetLight(int factor) const
{
    if (factor <= 0)
        return *this;
    // Below 100 the factor is inverted and handed to the opposite method: 50 becomes darker by
    // 200. The result is at least 101, so the call cannot bounce back.
    if (factor < 100)
        return GetDarker(10000 / factor);

    Color hsv = ToHsv();
    ColorPrivate* h = hsv.lyr_d();
    // 64-bit so that a large factor cannot wrap the product.
    std::uint64_t v = static_cast<std::uint64_t>(h->m_c[2]) * static_cast<std::uint64_t>(factor) / 100u;
    // Brightness beyond the maximum is taken from saturation, moving the colour towards white.
    // Value 60000 at factor 150 gives 90000, so 24465 is subtracted and the value stays at 65535.
    if (v > 65535u) {
        const std::uint64_t excess = v - 65535u;
        h->m_c[1] = excess >= h->m_c[1] ? 0 : static_cast<unsigned short>(h->m_c[1] - excess);
        v = 65535u;
    }
    h->m_c[2] = static_cast<unsigned short>(v);
    return hsv.ConvertTo(lyr_d()->m_type);
}

Color Color::GetLighter(int factor) const
{
    return GetLight(factor);
}

Color Color::GetDark(int factor) const
{
    if (factor <= 0)
        return *this;
    if (factor < 100)
        return GetLighter(10000 / factor);

    Color hsv = ToHsv();
    ColorPrivate* h = hsv.lyr_d();
    // Factor 200 halves the value. 65535 * 100 fits in 32 bits, and dividing by 100 or more keeps
    // the result in channel range.
    h->m_c[2] =
        static_cast<unsigned short>(static_cast<unsigned>(h->m_c[2]) * 100u / static_cast<unsigned>(factor));
    return hsv.ConvertTo(lyr_d()->m_type);
}

Color Color::GetDarker(int factor) const
{
    return GetDark(factor);
}

void PrintTo(const Color& color, std::ostream* os)
{
    // Indexed by ColorType, so the order must follow the enum's values.
    static const char* const kTypeNames[] = {"Invalid", "Rgb", "Hsv", "Cmyk", "Hsl"};
    const ColorPrivate& d = *color.lyr_d();
    *os << "Color(" << kTypeNames[d.m_type];
    if (d.m_type != Color::Invalid) {
        const int channels = d.m_type == Color::Cmyk ? 4 : 3;
        for (int i = 0; i < channels; ++i)
            *os << ' ' << d.m_c[i];
        *os << " alpha " << d.m_alpha;
    }
    *os << ')';
}

} // namespace LYR
