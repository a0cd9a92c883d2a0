// Opening model files without blocking on FIFOs or spinning on devices (private).
#pragma once

#include <string>

namespace zyn::detail {

// Opens a file for reading: regular files only. A FIFO, device or directory is refused with
// "not a regular file" before anything is read from it, so no open or read can block. Returns
// the descriptor (close-on-exec, blocking again) or -1 with `why` set.
[[nodiscard]] int OpenRegularFile(const std::string& path, std::string& why);

// Whether the path names a regular file that can be opened for reading; `why` says why not.
[[nodiscard]] bool IsReadableRegularFile(const std::string& path, std::string& why);

// The text of an errno value, in English whatever the locale.
[[nodiscard]] std::string ErrnoText(int error);

} // namespace zyn::detail
