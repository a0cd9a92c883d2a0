/*
 * Turns the environment setting into a byte limit, falling back to half of physical memory when
 * the text is unset, empty or not purely digits.
 */
#include "import_limits.h"

#include <cstdlib>
#include <unistd.h>

namespace zyn::detail {

namespace {

// Past this a value is surely a mistake (16 EiB does not fit either).
constexpr std::uint64_t kMaxMiB = std::uint64_t(1) << 40;

std::uint64_t HalfOfPhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(size) / 2;
}

} // namespace

std::uint64_t ImportMemoryLimit()
{
    const char* text = std::getenv(kImportMemoryLimitVariable);
    if (text && *text) {
        std::uint64_t mib = 0;
        const char* p = text;
        // Checking the bound before each digit keeps the arithmetic from overflowing; "512" yields
        // 536870912 bytes, while "12x" stops at x and falls back.
        for (; *p >= '0' && *p <= '9' && mib <= kMaxMiB; ++p)
            mib = mib * 10 + std::uint64_t(*p - '0');
        if (*p == '\0' && mib <= kMaxMiB)
            return mib * kMiB;
    }
    return HalfOfPhysicalMemory();
}

} // namespace zyn::detail
