// What the registration tools need of a Windows console: wide text written as UTF-8, and the
// shell's "pause".
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace toolconsole {

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string toUtf8(std::u16string_view text);

// The shell's "pause": writes "Press any key to continue . . ." and, when standard input is a
// terminal, waits for one key (without echo, without Enter). On a pipe, a file or at the end of
// input it returns at once, so a script or CI never blocks.
void pause(std::ostream& out);

} // namespace toolconsole
