// How much memory one import may take (private).
#pragma once

#include <cstdint>

namespace zyn::detail {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// The environment variable that sets the limit, in MiB; "0" lifts it.
inline constexpr const char* kImportMemoryLimitVariable = "ZYN_IMPORT_MEMORY_LIMIT_MB";

// The memory one import may use, in bytes (0: no limit): the variable's value when it is a plain
// decimal number, otherwise half of the machine's physical memory. Read at each call.
[[nodiscard]] std::uint64_t ImportMemoryLimit();

} // namespace zyn::detail
