#pragma once

// Private part of LYR::Semaphore. Internal to the library and its tests.

#include "corelib/thread/lyr_semaphore.h"

#include <atomic>
#include <cstdint>

namespace LYR {

// The count and the number of blocked acquirers share one atomic word, so a release learns from
// the very step that publishes its count whether anyone must be woken, and never reads the
// semaphore again: the acquirer it lets go may destroy it at once.
class SemaphorePrivate
{
public:
    static constexpr std::uint64_t kOneWaiter = std::uint64_t(1) << 32;

    explicit SemaphorePrivate(int n) : m_state(static_cast<std::uint32_t>(n)) {}

    [[nodiscard]] static int Count(std::uint64_t state) { return static_cast<int>(state & 0xFFFFFFFFu); }
    [[nodiscard]] static int Waiters(std::uint64_t state) { return static_cast<int>(state >> 32); }

    // The count's half of m_state, the futex word blocked acquirers sleep on.
    [[nodiscard]] const void* CountWord() const
    {
        const int offset = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4;
        return reinterpret_cast<const char*>(&m_state) + offset;
    }

    // Low 32 bits: the count (0 to INT_MAX); high 32 bits: acquirers counted as blocked.
    std::atomic<std::uint64_t> m_state;
    static_assert(sizeof(std::atomic<std::uint64_t>) == 8 && std::atomic<std::uint64_t>::is_always_lock_free,
                  "the semaphore's state is one lock-free word");
};

} // namespace LYR
