#pragma once

// Run-time checks of lyrix, bug checks and the environment readers.
// Checks are always active: a failed check throws, it never aborts.

#include <string>

#include "corelib/lyr_export.h"

namespace LYR {

class String;

// Reports a failed check; never returns. Throws AssertionViolationException.
[[noreturn]] LYR_API void lyr_Assert(const char* condition, const char* file, int line);
// Same, with the failing place (e.g. "Object::SetParent") and a description
// that reaches only the debugger hook, not the exception's message.
[[noreturn]] LYR_API void lyr_Assert_X(const char* condition, const char* file, int line, const char* place,
                                       const char* description);

class LYR_API Bugcheck
{
public:
    Bugcheck() = delete;

    [[noreturn]] static void assertion(const char* condition, const char* file, int line, const char* place,
                                       const char* description);
    [[noreturn]] static void assertion(const char* condition, const char* file, int line, const char* place);
    [[noreturn]] static void bugcheck(const char* message, const char* file, int line);
    [[noreturn]] static void bugcheck(const char* file, int line);
    [[noreturn]] static void nullPointer(const char* name, const char* file, int line);
    static void debugger(const char* message, const char* file, int line);
    static void debugger(const char* file, int line);
    static void Warning(const char* message, const char* file, int line);
    static void unexpected(const char* file, int line);

protected:
    // "<text> (<place>) in file "<file>", line <line>"; null parts are left out.
    static String what(const char* text, const char* file, int line, const char* place);
};

// The hook through which debug messages would reach a debugger; it has none.
class LYR_API MessageDebugger
{
public:
    MessageDebugger() = delete;

    static void Enter(const String& message, const String& detail, const char* file, int line);
    static void Enter(const String& message, const char* file, int line);
    static void Enter(const String& message);
    static void Enter(const char* file, int line);
    static void Enter();
    static void Message(const String& message, const String& detail, const char* file, int line);
    static void Message(const String& message, const char* file, int line);
    static void Message(const String& message);
    static bool IsAvailable();
};

// Value of the environment variable, or "" when it is not set.
LYR_API std::string lyr_GetEnv(const char* name);
LYR_API bool lyr_IsEnvVariableIsSet(const char* name);

} // namespace LYR

// Check sites: the condition's source text, file and line go to the entry point.
#define LYR_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::LYR::lyr_Assert(#cond, __FILE__, __LINE__))
#define LYR_ASSERT_X(cond, place, description)                                                                     \
    ((cond) ? static_cast<void>(0) : ::LYR::lyr_Assert_X(#cond, __FILE__, __LINE__, place, description))
