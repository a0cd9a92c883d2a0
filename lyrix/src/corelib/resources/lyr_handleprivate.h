#pragma once

// Handles: a table slot's index in the low bits and that slot's use counter above it, so
// that a handle kept after its slot was freed and reused no longer resolves.

#include "corelib/lyr_global.h"

#include <cstdint>

namespace LYR {

using Handle = std::uint32_t;

namespace qHandle {

// The numbers of one handle width; IndexBits is 8, 16 or 20.
template <int IndexBits>
struct Layout {
    static_assert(IndexBits == 8 || IndexBits == 16 || IndexBits == 20, "8, 16 or 20 index bits");
    static constexpr int kIndexBits = IndexBits;
    static constexpr int kCounterBits = 32 - IndexBits - 2;
    static constexpr std::uint32_t MaxIndex = (1u << IndexBits) - 1;
    static constexpr std::uint32_t MaxCounter = (1u << kCounterBits) - 1;
    static constexpr std::uint32_t kIndexMask = MaxIndex;
    static constexpr std::uint32_t kCounterMask = MaxCounter << IndexBits;
    static constexpr std::uint32_t kActiveBit = 0x40000000u;
    static constexpr std::uint32_t kEndOfFreeListBit = 0x80000000u;

    // Expects i < MaxIndex and count < MaxCounter (lyr_Assert).
    [[nodiscard]] static Handle Make(std::uint32_t i, std::uint32_t count)
    {
        if (!(i < MaxIndex))
            lyr_Assert("i < MaxIndex", "lyr_handleprivate", 52);
        if (!(count < MaxCounter))
            lyr_Assert("count < MaxCounter", "lyr_handleprivate", 53);
        return i | (count << IndexBits);
    }
    [[nodiscard]] static constexpr std::uint32_t Index(Handle h) { return h & kIndexMask; }
    [[nodiscard]] static constexpr std::uint32_t Counter(Handle h) { return (h & kCounterMask) >> IndexBits; }
};

} // namespace qHandle
} // namespace LYR
