/*
 * Counts the living guards under one mutex and touches the process's C locale only when the count
 * leaves zero or returns to it.
 */
#include "viewdocument/gr_localeguard_p.h"

#include <clocale>
#include <mutex>
#include <string>

namespace {

struct GuardState {
    std::mutex mutex;
    int count = 0;
    std::string saved;
};

GuardState& state()
{
    static GuardState s;
    return s;
}

} // namespace

GrLocaleGuard::GrLocaleGuard()
{
    GuardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The old count is tested, so a second guard does not overwrite `saved` with the changed
    // locale.
    if (s.count++ == 0) {
        // A null argument only queries; the result is copied because a later setlocale() may
        // overwrite it.
        const char* current = std::setlocale(LC_ALL, nullptr);
        s.saved = current ? current : "C";
        std::setlocale(LC_CTYPE, "");
    }
}

GrLocaleGuard::~GrLocaleGuard()
{
    GuardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (--s.count == 0)
        std::setlocale(LC_ALL, s.saved.c_str());
}

int GrLocaleGuard::count()
{
    GuardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.count;
}
