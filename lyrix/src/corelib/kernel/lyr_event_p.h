#pragma once

// Private part of LYR::ProcessEvent. Internal to the library and its tests.

#include <cstdint>

namespace LYR {

class ProcessEventPrivate
{
public:
    static constexpr std::uint16_t kPosted = 0x1;
    static constexpr std::uint16_t kApplied = 0x2;

    std::uint16_t m_type = 0;
    std::uint16_t m_flags = kApplied;
};

} // namespace LYR
