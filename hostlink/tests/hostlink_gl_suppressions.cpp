// Linked into the control's test hosts: Mesa's, Xlib's and Qt's X platform state and threads are
// not ours to report.
#include "gl_sanitizer_suppressions.h"

extern "C" const char* __lsan_default_suppressions()
{
    return LYR_GL_LEAK_SUPPRESSIONS "leak:libQt5XcbQpa.so\n"
                                    "leak:libXext.so\n"
                                    "leak:libfontconfig.so\n"
                                    "leak:libdbus-1.so\n";
}

// glibc frees an ended thread's TLS block when it reuses the thread's cached stack, a hand-over
// ThreadSanitizer does not see: the loader's reading threads end with thread-local destructors.
extern "C" const char* __tsan_default_suppressions()
{
    return LYR_GL_THREAD_SUPPRESSIONS "race:libQt5Core.so.5\n"
                                      "race:libQt5Gui.so.5\n"
                                      "race:libQt5XcbQpa.so.5\n"
                                      "race:libQt5DBus.so.5\n"
                                      "race:libglib-2.0.so\n"
                                      "race:_dl_deallocate_tls\n";
}
