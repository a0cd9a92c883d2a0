/*
 * Reads a monotonic tick source and converts its ticks to nanoseconds or milliseconds. The
 * performance counter is used when it has a frequency, then GetTickCount64 if kernel32 exports it,
 * then GetTickCount widened to 64 bits. Reading and conversion both look at g_frequency, where 0
 * means that ticks are already milliseconds. A timer stores raw ticks and converts only the
 * difference, while CurrentMsecs converts the reading itself.
 */
#include "corelib/lyr_global.h"
#include "corelib/tools/lyr_elapsedtimer.h"
#include "corelib/tools/lyr_elapsedtimer_p.h"

#include <w32/libloader.h>
#include <w32/sysinfo.h>

#include <atomic>
#include <mutex>

namespace LYR {

namespace detail {

std::int64_t lyr_TicksToNsecs(std::int64_t ticks, std::uint64_t frequency)
{
    if (frequency == 0)
        return ticks * 1000000;
    const bool negative = ticks < 0;
    // Complement plus one negates in unsigned arithmetic, which also works for INT64_MIN, whose
    // magnitude does not fit a signed 64-bit integer.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(ticks) + 1 : static_cast<std::uint64_t>(ticks);
    const std::uint64_t seconds = magnitude / frequency;
    const std::uint64_t remainder = magnitude - seconds * frequency;
    // At 10000000 ticks per second, 25000000 ticks are 2 seconds and 5000000 left over: 500000000
    // + 2000000000 = 2500000000 ns. The remainder is below the frequency, so its product fits 64
    // bits up to about 18 GHz.
    const std::uint64_t nsecs = remainder * 1000000000u / frequency + seconds * 1000000000u;
    return negative ? -static_cast<std::int64_t>(nsecs) : static_cast<std::int64_t>(nsecs);
}

std::uint64_t TickExtender::Extend(std::uint32_t value)
{
    // A value below the last one means the count wrapped: 4294967290 followed by 4 yields
    // 4294967300, 10 ms later. Needs a call in every wrap period, since a wrap passed over
    // entirely goes unnoticed.
    if (value < m_last)
        ++m_wraps;
    m_last = value;
    return (static_cast<std::uint64_t>(m_wraps) << 32) | value;
}

} // namespace detail

namespace {

using TickCount64Fn = ULONGLONG(WINAPI*)();

// Resolved by the first reading; concurrent first readings store the same values.
std::atomic<bool> g_resolved{false};
std::atomic<std::uint64_t> g_frequency{0};
std::atomic<TickCount64Fn> g_tickCount64{nullptr};

void lyr_ResolveCounter()
{
    if (g_resolved.load(std::memory_order_acquire))
        return;
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    if (!kernel)
        return;
    g_tickCount64.store(
        reinterpret_cast<TickCount64Fn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetTickCount64"))));
    LARGE_INTEGER frequency{};
    g_frequency.store(QueryPerformanceFrequency(&frequency) ? static_cast<std::uint64_t>(frequency.QuadPart) : 0);
    // Stored last with release order, so a thread that reads true also sees the frequency and the
    // function pointer.
    g_resolved.store(true, std::memory_order_release);
}

std::int64_t lyr_ReadTicks()
{
    lyr_ResolveCounter();
    if (g_frequency.load(std::memory_order_relaxed) != 0) {
        LARGE_INTEGER counter{};
        if (!QueryPerformanceCounter(&counter)) {
            Bugcheck::debugger("QueryPerformanceCounter failed, although QueryPerformanceFrequency succeeded.",
                               "lyrix/src/corelib/tools/lyr_elapsedtimer_win", 68);
            return 0;
        }
        return counter.QuadPart;
    }
    if (TickCount64Fn tickCount64 = g_tickCount64.load())
        return static_cast<std::int64_t>(tickCount64());
    // One wrap count for the process; locked, since a data race would lose wraps.
    static std::mutex lock;
    static detail::TickExtender extender;
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<std::int64_t>(extender.Extend(GetTickCount()));
}

std::int64_t lyr_Nsecs(std::int64_t ticks)
{
    return detail::lyr_TicksToNsecs(ticks, g_frequency.load(std::memory_order_relaxed));
}

} // namespace

void ElapsedTimer::Start()
{
    m_start = lyr_ReadTicks();
    // Not used for timing; it only has to differ from kUnset for IsValid to hold.
    m_second = 0;
}

void ElapsedTimer::Invalidate()
{
    m_start = kUnset;
    m_second = kUnset;
}

bool ElapsedTimer::IsValid() const
{
    return m_start != kUnset && m_second != kUnset;
}

std::int64_t ElapsedTimer::Elapsed() const
{
    if (!IsValid())
        return -1;
    // Truncates to whole milliseconds: 1999999 ns gives 1.
    return lyr_Nsecs(lyr_ReadTicks() - m_start) / 1000000;
}

std::int64_t ElapsedTimer::NsecsElapsed() const
{
    if (!IsValid())
        return -1;
    return lyr_Nsecs(lyr_ReadTicks() - m_start);
}

std::int64_t ElapsedTimer::CurrentMsecs()
{
    return lyr_Nsecs(lyr_ReadTicks()) / 1000000;
}

} // namespace LYR
