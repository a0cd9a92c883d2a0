/*
 * Turns failed checks and bug checks into exceptions, and reads environment variables under a
 * lock. The throwing reporters first pass a heading to MessageDebugger, then throw with a text
 * that what() builds from the same parts. The debugger and warning reports return to their caller
 * instead, and a capture function held in an atomic can listen to the former. Both environment
 * readers share one mutex, and a value is copied out before that mutex is released.
 */
#include "corelib/lyr_global.h"
#include "corelib/lyr_global_p.h"

#include <atomic>
#include <cstdlib>

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_mutex.h"

namespace LYR {

void lyr_Assert(const char* condition, const char* file, int line)
{
    Bugcheck::assertion(condition, file, line, nullptr, nullptr);
}

void lyr_Assert_X(const char* condition, const char* file, int line, const char* place, const char* description)
{
    Bugcheck::assertion(condition, file, line, place, description);
}

// ---------------------------------------------------------------------------------------------------------------
// Bugcheck

String Bugcheck::what(const char* text, const char* file, int line, const char* place)
{
    String result;
    if (text) {
        result.Append(text);
        result.Append(' ');
    }
    if (place) {
        result.Append('(');
        result.Append(place);
        result.Append(") ");
    }
    // Unlike text and place, file has no null test, so callers must supply it.
    result.Append("in file \"");
    result.Append(file);
    result.Append("\", line ");
    result += line;
    return result;
}

namespace {

String DebuggerHeading(const char* prefix, const char* condition, const char* place)
{
    String heading(prefix);
    if (condition)
        heading.Append(condition);
    if (place) {
        heading.Append(" (");
        heading.Append(place);
        heading.Append(")");
    }
    return heading;
}

} // namespace

void Bugcheck::assertion(const char* condition, const char* file, int line, const char* place,
                         const char* description)
{
    MessageDebugger::Enter(DebuggerHeading("Assertion violation: ", condition, place), String(description), file,
                           line);
    // Enter returns normally, so this throw is what keeps the [[noreturn]] promise.
    throw AssertionViolationException(what(condition, file, line, place), 0);
}

void Bugcheck::assertion(const char* condition, const char* file, int line, const char* place)
{
    MessageDebugger::Enter(DebuggerHeading("Assertion violation: ", condition, place), file, line);
    throw AssertionViolationException(what(condition, file, line, place), 0);
}

void Bugcheck::bugcheck(const char* message, const char* file, int line)
{
    String heading("Bugcheck");
    if (message) {
        heading.Append(": ");
        heading.Append(message);
    }
    MessageDebugger::Enter(heading, file, line);
    // The "Bugcheck" prefix is only in the heading; with a null message the exception's text
    // starts at "in file".
    throw BugcheckException(what(message, file, line, nullptr), 0);
}

void Bugcheck::bugcheck(const char* file, int line)
{
    MessageDebugger::Enter(String("Bugcheck"), file, line);
    throw BugcheckException(what(nullptr, file, line, nullptr), 0);
}

void Bugcheck::nullPointer(const char* name, const char* file, int line)
{
    MessageDebugger::Enter(String("NULL pointer: ") + name, file, line);
    throw NullPointerException(what(name, file, line, nullptr), 0);
}

namespace {
std::atomic<detail::DebuggerCapture> g_debuggerCapture{nullptr};
}

void detail::lyr_SetDebuggerCapture(DebuggerCapture capture)
{
    // A debugger() call that has already loaded the old pointer may still run that function after
    // this returns.
    g_debuggerCapture.store(capture);
}

void Bugcheck::debugger(const char* message, const char* file, int line)
{
    // One load into a local: the pointer tested is the pointer called, even if another thread
    // clears the hook in between.
    if (const detail::DebuggerCapture capture = g_debuggerCapture.load())
        capture(message, file, line);
    MessageDebugger::Enter(String(message), file, line);
}

void Bugcheck::debugger(const char* file, int line)
{
    if (const detail::DebuggerCapture capture = g_debuggerCapture.load())
        capture(nullptr, file, line);
    MessageDebugger::Enter(file, line);
}

void Bugcheck::Warning(const char* message, const char* file, int line)
{
    // The location is folded into the message itself, and the capture function is not told.
    MessageDebugger::Enter(what(message, file, line, nullptr));
}

void Bugcheck::unexpected(const char*, int) {}

// ---------------------------------------------------------------------------------------------------------------
// MessageDebugger: no debugger is attached on this system, so every message is dropped.

void MessageDebugger::Enter(const String&, const String&, const char*, int) {}
void MessageDebugger::Enter(const String&, const char*, int) {}
void MessageDebugger::Enter(const String&) {}
void MessageDebugger::Enter(const char*, int) {}
void MessageDebugger::Enter() {}
void MessageDebugger::Message(const String&, const String&, const char*, int) {}
void MessageDebugger::Message(const String&, const char*, int) {}
void MessageDebugger::Message(const String&) {}
bool MessageDebugger::IsAvailable()
{
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Environment

Mutex* detail::lyr_EnvironmentMutex()
{
    // Built on first call, so it is ready even for code running during static initialization.
    // Being non-recursive, it must not be held by a thread that calls the readers below.
    static Mutex mutex(Mutex::NonRecursive);
    return &mutex;
}

namespace {

bool IsValidEnvName(const char* name)
{
    return name && *name;
}

} // namespace

std::string lyr_GetEnv(const char* name)
{
    if (!IsValidEnvName(name))
        return std::string();
    // Declared outside the locked block so that the copy outlives the lock.
    String env_buffer;
    {
        // getenv returns a pointer into the environment, which a later change may invalidate, so
        // the copy must finish under this lock.
        MutexLocker lock(detail::lyr_EnvironmentMutex());
        const char* value = std::getenv(name);
        if (!value)
            return std::string();
        // The size includes the terminating zero, which is read along with the value.
        const unsigned size = String::CStringLength(value) + 1;
        env_buffer = String(value, size);
        LYR_ASSERT(env_buffer.EndsWith(String('\0')));
    }
    // Building from c_str() stops at the first zero: "abc" is stored as 4 characters and returned
    // as 3. A variable set to nothing gives "", just like an unset one.
    return std::string(env_buffer.c_str());
}

bool lyr_IsEnvVariableIsSet(const char* name)
{
    if (!IsValidEnvName(name))
        return false;
    MutexLocker lock(detail::lyr_EnvironmentMutex());
    // Only the pointer is tested, so a variable set to an empty value counts as set.
    return std::getenv(name) != nullptr;
}

} // namespace LYR
