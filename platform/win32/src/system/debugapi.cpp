/*
 * Writes the debug string to standard error as UTF-8, retrying a write that a signal interrupts
 * and going on after a short one. Null is ignored, and another write error drops the rest.
 */
#include <w32/debugapi.h>

#include "base/text.h"

#include <cerrno>
#include <unistd.h>

extern "C" void WINAPI OutputDebugStringW(LPCWSTR lpOutputString)
{
    if (!lpOutputString)
        return;
    const std::string text = w32::detail::toUtf8(lpOutputString);
    // One write per call keeps lines from several threads whole.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}
