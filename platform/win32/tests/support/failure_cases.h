// A table of calls made with bad arguments: each must fail and leave its Windows error code.
#pragma once

#include <w32/error.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace w32test {

struct FailureCase {
    const char* name;
    std::function<bool()> call; // true when the call reported failure
    DWORD error;
};

inline void expectFailures(const std::vector<FailureCase>& cases)
{
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// A handle value that names nothing.
inline HANDLE bogusHandle()
{
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0xDEAD0));
}

// A window handle that names nothing.
inline HWND bogusWindow()
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xBAD0));
}

} // namespace w32test
