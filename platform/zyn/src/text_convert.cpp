/*
 * Converts between wide strings and UTF-8 one code point at a time, replacing what cannot be
 * decoded instead of failing.
 */
#include "text_convert.h"

#include <zv/codepoint.h>

namespace zyn::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::string WideToUtf8(const std::wstring& text)
{
    namespace cp = zv::codepoint;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        // The pair D83D DE00 becomes U+1F600. The length test keeps a high surrogate at the very
        // end from reading past the text.
        if (cp::IsHighSurrogate(c) && i + 1 < text.size() && cp::IsLowSurrogate(static_cast<char32_t>(text[i + 1])))
            c = cp::JoinSurrogates(c, static_cast<char32_t>(text[++i]));
        cp::AppendUtf8(out, cp::IsScalar(c) ? c : kReplacement);
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // The decoder moves `p` forward itself, and the loop ends through that.
        const char32_t c = zv::codepoint::DecodeUtf8(p, end);
        out += static_cast<wchar_t>(c == zv::codepoint::kInvalid ? kReplacement : c);
    }
    return out;
}

} // namespace zyn::detail
