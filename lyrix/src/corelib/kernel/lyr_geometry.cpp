/*
 * Turns the geometry values into readable text such as "IntPoint(1, 2)". Each PrintTo passes a
 * type name and its numbers to one shared template, which sends doubles through to_chars and
 * integers straight to the stream.
 */
#include "corelib/kernel/lyr_geometry.h"

#include <charconv>
#include <initializer_list>
#include <ostream>
#include <type_traits>

namespace LYR {

namespace {

// The shortest text that reads back as the same double.
std::ostream& lyr_PrintNumber(std::ostream& os, double v)
{
    // The longest shortest-form double takes 24 characters, as in -2.2250738585072014e-308, so the
    // conversion fits and its error code needs no test.
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    return os.write(text, r.ptr - text);
}

// T is deduced from the braced list, so the values of one call must share one type.
template <typename T>
void lyr_PrintTuple(std::ostream& os, const char* name, std::initializer_list<T> values)
{
    os << name << '(';
    // Empty before the first value, so separators appear only between values.
    const char* separator = "";
    for (T v : values) {
        os << separator;
        if constexpr (std::is_floating_point_v<T>)
            lyr_PrintNumber(os, v);
        else
            os << v;
        separator = ", ";
    }
    os << ')';
}

} // namespace

void PrintTo(const IntPoint& p, std::ostream* os)
{
    lyr_PrintTuple(*os, "IntPoint", {p.GetX(), p.GetY()});
}

void PrintTo(const DblPoint& p, std::ostream* os)
{
    lyr_PrintTuple(*os, "DblPoint", {p.GetX(), p.GetY()});
}

void PrintTo(const Size& s, std::ostream* os)
{
    lyr_PrintTuple(*os, "Size", {s.GetWidth(), s.GetHeight()});
}

void PrintTo(const DoubleSize& s, std::ostream* os)
{
    lyr_PrintTuple(*os, "DoubleSize", {s.GetWidth(), s.GetHeight()});
}

void PrintTo(const Fields& f, std::ostream* os)
{
    lyr_PrintTuple(*os, "Fields", {f.GetLeft(), f.GetTop(), f.GetRight(), f.GetBottom()});
}

void PrintTo(const DoubleFields& f, std::ostream* os)
{
    lyr_PrintTuple(*os, "DoubleFields", {f.GetLeft(), f.GetTop(), f.GetRight(), f.GetBottom()});
}

// Edges, as the rectangle keeps them.
void PrintTo(const IntRect& r, std::ostream* os)
{
    lyr_PrintTuple(*os, "IntRect", {r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom()});
}

// Origin and extent, as the rectangle keeps them.
void PrintTo(const DblRect& r, std::ostream* os)
{
    lyr_PrintTuple(*os, "DblRect", {r.GetX(), r.GetY(), r.GetWidth(), r.GetHeight()});
}

} // namespace LYR
