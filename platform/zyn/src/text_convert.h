// Conversions between wide text and UTF-8 (private to the layer).
#pragma once

#include <string>

namespace zyn::detail {

// UTF-8 of wide text. UTF-16 surrogate pairs are joined; lone surrogates and values past
// U+10FFFF become U+FFFD.
std::string WideToUtf8(const std::wstring& text);

// Wide text of UTF-8; a malformed or truncated sequence gives U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

} // namespace zyn::detail
