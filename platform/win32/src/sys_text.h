// Text helpers shared by the system services: UTF-16 <-> UTF-8 and case-insensitive names.
#pragma once

#include <w32/windef.h>

#include <string>

namespace w32sys {

// Unpaired surrogates become U+FFFD; never fails.
std::string toUtf8(const std::u16string& text);
std::string toUtf8(LPCWSTR text);
// Malformed sequences become U+FFFD; never fails.
std::u16string fromUtf8(const std::string& text);

// Simple upper-case folding of one UTF-16 unit (ASCII, Latin-1, Greek, Cyrillic), the way
// Windows compares key and module names.
char16_t foldCase(char16_t c);
std::u16string foldCase(const std::u16string& text);
bool equalNoCase(const std::u16string& a, const std::u16string& b);
// <0, 0, >0 by folded units.
int compareNoCase(const std::u16string& a, const std::u16string& b);

} // namespace w32sys
