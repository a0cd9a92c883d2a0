// Linked into every program that drives a real OpenGL context.
#include "gl_sanitizer_suppressions.h"

extern "C" const char* __lsan_default_suppressions()
{
    return LYR_GL_LEAK_SUPPRESSIONS;
}

extern "C" const char* __tsan_default_suppressions()
{
    return LYR_GL_THREAD_SUPPRESSIONS;
}
