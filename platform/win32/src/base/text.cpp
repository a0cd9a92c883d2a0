/*
 * Converts between UTF-16 and UTF-8 one code point at a time and compares names without regard to
 * case. Every comparison goes through the single-unit foldCase, so equality and ordering agree on
 * which letters match. Folding maps one unit to one unit, so a folded string keeps its length.
 */
#include "base/text.h"

#include <zv/codepoint.h>

#include <algorithm>

namespace w32::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::string toUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    // The loop has no step of its own: it relies on the decoder moving p forward.
    while (p < end) {
        const char32_t c = zv::codepoint::DecodeUtf16(p, end);
        zv::codepoint::AppendUtf8(out, c == zv::codepoint::kInvalid ? kReplacement : c);
    }
    return out;
}

std::string toUtf8(LPCWSTR text)
{
    // Constructing a string from a null pointer would be undefined, so null gives an empty result.
    if (!text)
        return {};
    return toUtf8(std::u16string(text));
}

std::u16string fromUtf8(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char32_t c = zv::codepoint::DecodeUtf8(p, end);
        zv::codepoint::AppendUtf16(out, c == zv::codepoint::kInvalid ? kReplacement : c);
    }
    return out;
}

char16_t foldCase(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c < 0x80)
        return c;
    // 0xF7 is the division sign; subtracting 0x20 would turn it into 0xD7, the multiplication
    // sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    // 0x3C2, the final sigma, stays as it is: 0x3A2 is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 0x20);
    // These capitals lie 0x50 lower: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return c;
}

std::u16string foldCase(const std::u16string& text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = foldCase(c);
    return out;
}

bool equalNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

int compareNoCase(const std::u16string& a, const std::u16string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = foldCase(a[i]);
        const char16_t y = foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace w32::detail
