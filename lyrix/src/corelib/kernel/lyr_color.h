/*
 * Declares a colour value whose state sits behind a pointer, so that users of the class do not see
 * its layout. Setters change the object itself, while conversions and the light and dark methods
 * return a new colour. The 8-bit and fractional accessors are two views of the same 16-bit
 * channels.
 */
#pragma once

// Colour in one of four forms with 16 bits per channel plus 16-bit alpha.

#include "corelib/lyr_export.h"

#include <iosfwd>
#include <memory>

namespace LYR {

class ColorPrivate;

class LYR_API Color
{
public:
    // The values index the name table in PrintTo, so a new form needs an entry there as well as in
    // ConvertTo and ToRgb.
    enum ColorType { Invalid = 0, Rgb = 1, Hsv = 2, Cmyk = 3, Hsl = 4 };

    static const Color DEFINE_WHITE;

    Color();
    Color(int red, int green, int blue, int alpha);
    Color(double red, double green, double blue, double alpha);
    Color(const Color& other);
    Color& operator=(const Color& other);
    // Defined in the source file, because destroying m_d needs the complete ColorPrivate.
    virtual ~Color();

    bool IsValid() const;
    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const;

    int GetRed() const;
    int GetGreen() const;
    int GetBlue() const;
    int GetAlpha() const;
    double GetRedF() const;
    double GetGreenF() const;
    double GetBlueF() const;
    double GetAlphaF() const;
    void GetRgb(int* red, int* green, int* blue, int* alpha) const;
    void GetRgbF(double* red, double* green, double* blue, double* alpha) const;
    unsigned GetRgba() const;

    void SetRgb(int red, int green, int blue, int alpha);
    void SetRgbF(double red, double green, double blue, double alpha);
    [[nodiscard]] static Color FromRgbF(double red, double green, double blue, double alpha);

    void SetRed(int v);
    void SetGreen(int v);
    void SetBlue(int v);
    void SetRedF(double v);
    void SetGreenF(double v);
    void SetBlueF(double v);
    void SetAlpha(int v);
    void SetAlphaF(double v);

    [[nodiscard]] Color ConvertTo(ColorType type) const;
    [[nodiscard]] Color ToRgb() const;
    [[nodiscard]] Color ToHsv() const;
    [[nodiscard]] Color ToCmyk() const;
    [[nodiscard]] Color ToHsl() const;

    [[nodiscard]] Color GetLight(int factor) const;
    [[nodiscard]] Color GetLighter(int factor) const;
    [[nodiscard]] Color GetDark(int factor) const;
    [[nodiscard]] Color GetDarker(int factor) const;

    // Internal: the private part (see lyr_color_p.h).
    ColorPrivate* lyr_d() { return m_d.get(); }
    const ColorPrivate* lyr_d() const { return m_d.get(); }

private:
    // Set by each constructor and never shared: copying duplicates the value, so changing one
    // colour leaves its copies alone.
    std::unique_ptr<ColorPrivate> m_d;
};

// Prints the form and its 16-bit channels, for test failures.
LYR_API void PrintTo(const Color& color, std::ostream* os);

} // namespace LYR
