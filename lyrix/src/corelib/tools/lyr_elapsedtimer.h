#pragma once

// A monotonic stopwatch over the performance counter (tick counts when there is none), and
// the process-wide millisecond clock built on it.

#include "corelib/lyr_export.h"

#include <cstdint>

namespace LYR {

class LYR_API ElapsedTimer
{
public:
    ElapsedTimer() = default;

    void Start();
    void Invalidate();
    [[nodiscard]] bool IsValid() const;
    // Milliseconds and nanoseconds since Start; -1 for a timer that is not valid.
    [[nodiscard]] std::int64_t Elapsed() const;
    [[nodiscard]] std::int64_t NsecsElapsed() const;

    // The process-wide clock in milliseconds.
    [[nodiscard]] static std::int64_t CurrentMsecs();

private:
    static constexpr std::int64_t kUnset = INT64_MIN;

    std::int64_t m_start = kUnset;
    std::int64_t m_second = kUnset;
};

} // namespace LYR
