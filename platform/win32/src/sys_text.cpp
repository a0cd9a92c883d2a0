/*
 * Converts text between UTF-16 and UTF-8 and compares UTF-16 strings without regard to case. Both
 * converters decode one code point at a time and hand it to an append helper that encodes it,
 * putting U+FFFD in place of bad input. Comparison folds one UTF-16 unit to one unit, so folding
 * keeps the length and equality can reject on size alone. No state is kept between calls.
 */
#include "sys_text.h"

#include <algorithm>

namespace w32sys {

namespace {

// Expects a code point up to 0x10FFFF that is not a surrogate; nothing is checked here. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 leaves 0xF600, whose top bits 0x3D give D83D and whose low ten bits 0x200 give
        // DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

std::string utf8Of(const char16_t* p, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = p[i];
        // The test of i + 1 < n comes before the read of the next unit, so a high surrogate at the
        // very end falls to the branch below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

std::string toUtf8(const std::u16string& text)
{
    return utf8Of(text.data(), text.size());
}

std::string toUtf8(LPCWSTR text)
{
    if (!text)
        return {};
    return toUtf8(std::u16string(text));
}

std::u16string fromUtf8(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int extra = 0;
        char32_t cp = 0;
        // Smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to
        // 0, which is below 0x80.
        char32_t min = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            appendUtf16(out, 0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (s[j] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            appendUtf16(out, 0xFFFD);
            // After a broken sequence j rests on the byte that did not fit, which is then decoded
            // afresh: E2 82 41 gives one U+FFFD and then 'A'. A complete but forbidden sequence is
            // skipped whole.
            i = ok ? j : std::max(j, i + 1);
            continue;
        }
        appendUtf16(out, cp);
        i = j;
    }
    return out;
}

char16_t foldCase(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c < 0x80)
        return c;
    // 0xF7 is the division sign, not a letter. 0xFF is left alone because its capital, U+0178,
    // does not lie 0x20 below it.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    // Final sigma, 0x3C2, is left out because 0x3A2 is not a letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 0x20);
    // These capitals lie 0x50 lower, at 0x400 to 0x40F.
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
    // When one string is a prefix of the other, the shorter sorts first.
    return a.size() < b.size() ? -1 : 1;
}

} // namespace w32sys
