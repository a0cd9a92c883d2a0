#pragma once

// The clock's conversions, apart from the system's counters so that tests can feed them.
// Internal to the library and its tests.

#include "corelib/lyr_export.h"

#include <cstdint>

namespace LYR::detail {

// Ticks to nanoseconds: `frequency` ticks per second, or milliseconds for frequency 0. Whole
// seconds are split off first so that high frequencies do not overflow.
[[nodiscard]] LYR_API std::int64_t lyr_TicksToNsecs(std::int64_t ticks, std::uint64_t frequency);

// Extends a 32-bit millisecond count that wraps every 49.7 days to 64 bits.
class LYR_API TickExtender
{
public:
    [[nodiscard]] std::uint64_t Extend(std::uint32_t value);

private:
    std::uint32_t m_last = 0;
    std::uint32_t m_wraps = 0;
};

} // namespace LYR::detail
