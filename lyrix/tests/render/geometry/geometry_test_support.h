#pragma once

#include "corelib/kernel/lyr_exception.h"

#include <string>

namespace LYR::test {

// The whole condition text of the lyr_Assert that `f` fails ("" when it throws none), also
// for conditions that hold parentheses.
template <class F>
std::string FailedCondition(F&& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        const std::string text = e.message().c_str();
        return text.substr(0, text.find(" in file \""));
    }
    return std::string();
}

} // namespace LYR::test
