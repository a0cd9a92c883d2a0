// Text helpers shared by the layer: UTF-16 <-> UTF-8 and case-insensitive names.
#pragma once

#include <w32/windef.h>

#include <string>

namespace w32::detail {

// Unpaired surrogates become U+FFFD; never fails.
[[nodiscard]] std::string toUtf8(const std::u16string& text);
[[nodiscard]] std::string toUtf8(LPCWSTR text);
// Malformed sequences become U+FFFD; never fails.
[[nodiscard]] std::u16string fromUtf8(const std::string& text);

// Simple upper-case folding of one UTF-16 unit (ASCII, Latin-1, Greek, Cyrillic), the way
// Windows compares key and module names.
[[nodiscard]] char16_t foldCase(char16_t c);
[[nodiscard]] std::u16string foldCase(const std::u16string& text);
[[nodiscard]] bool equalNoCase(const std::u16string& a, const std::u16string& b);
// <0, 0, >0 by folded units.
[[nodiscard]] int compareNoCase(const std::u16string& a, const std::u16string& b);

} // namespace w32::detail
