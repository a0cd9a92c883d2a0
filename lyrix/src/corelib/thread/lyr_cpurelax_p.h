#pragma once

// Internal to the library: the pause a spinning thread makes between two looks at a shared
// word, so that its sibling hardware thread and the memory bus are not starved.

namespace LYR::detail {

inline void lyr_CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

} // namespace LYR::detail
