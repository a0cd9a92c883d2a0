/*
 * Converts UTF-16 text to UTF-8 and holds a prompt until a key arrives, sharing the saved terminal
 * settings with a signal handler that puts them back if the wait is interrupted.
 */
#include <toolconsole/console.h>

#include <zv/codepoint.h>

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace toolconsole {

namespace {

// The terminal's settings while pause waits, so that an interrupt gives them back.
struct termios g_saved {};
// Set only once g_saved is filled, so the handler never applies settings that were not read.
volatile std::sig_atomic_t g_rawMode = 0;

void restoreAndRaise(int signal)
{
    if (g_rawMode)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    // With the default action back, the second raise ends the process by the same signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void waitForKey()
{
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0)
        return;
    struct termios raw = g_saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    const auto oldInt = std::signal(SIGINT, restoreAndRaise);
    const auto oldTerm = std::signal(SIGTERM, restoreAndRaise);
    g_rawMode = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        // The read repeats only after EINTR; end of input returns 0 and ends the wait.
        char key = 0;
        while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    }
    g_rawMode = 0;
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
}

} // namespace

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Nothing else in the loop moves p, so it relies on the decoder to advance it.
        const char32_t cp = zv::codepoint::DecodeUtf16(p, end);
        zv::codepoint::AppendUtf8(out, cp == zv::codepoint::kInvalid ? U'\uFFFD' : cp);
    }
    return out;
}

void pause(std::ostream& out)
{
    out << "Press any key to continue . . ." << std::flush;
    if (::isatty(STDIN_FILENO))
        waitForKey();
    out << std::endl;
}

} // namespace toolconsole
