// Linked into the measuring tools' OpenGL test: Mesa's, Xlib's and Qt's X platform state and
// threads, and OpenCASCADE's process-wide registries, are not ours to report.
#include "gl_sanitizer_suppressions.h"

extern "C" const char* __lsan_default_suppressions()
{
    return LYR_GL_LEAK_SUPPRESSIONS "leak:libQt5XcbQpa.so\n"
                                    "leak:libfontconfig.so\n"
                                    "leak:libdbus-1.so\n"
                                    "leak:Standard_MMgrRaw::Allocate\n"
                                    "leak:Standard_MMgrRaw::Reallocate\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return LYR_GL_THREAD_SUPPRESSIONS "race:libQt5Core.so.5\n"
                                      "race:libQt5Gui.so.5\n"
                                      "race:libQt5XcbQpa.so.5\n"
                                      "race:libQt5DBus.so.5\n"
                                      "race:libglib-2.0.so\n";
}
