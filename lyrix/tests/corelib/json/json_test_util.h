#pragma once

// Conversions between the library's strings and std::string for the JSON tests.

#include "corelib/lyr_string.h"

#include <string>

namespace LYR::test {

inline std::string Std(const String& s)
{
    return std::string(s.c_str(), s.Length());
}

} // namespace LYR::test
