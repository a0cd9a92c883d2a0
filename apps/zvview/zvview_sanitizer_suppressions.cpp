// zvview drives real OpenGL contexts through Qt and reads with OpenCASCADE: Mesa's, Xlib's and the
// GL libraries' own state, Qt's X platform plug-in with the session bus it opens, and
// OpenCASCADE's process-wide registries (allocated through its memory manager, whose frame is all
// a fast unwind sees) are not ours to report.
#include "gl_sanitizer_suppressions.h"

extern "C" const char* __lsan_default_suppressions()
{
    return LYR_GL_LEAK_SUPPRESSIONS "leak:libQt5XcbQpa.so\n"
                                    "leak:libfontconfig.so\n"
                                    "leak:libdbus-1.so\n"
                                    "leak:Standard_MMgrRaw::Allocate\n"
                                    "leak:Standard_MMgrRaw::Reallocate\n"
                                    "leak:IFSelect_Editor::IFSelect_Editor\n"
                                    "leak:GeomToStep_\n"
                                    "leak:libTKIGES.so\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return LYR_GL_THREAD_SUPPRESSIONS "race:libQt5Core.so.5\n"
                                      "race:libQt5Gui.so.5\n"
                                      "race:libQt5XcbQpa.so.5\n"
                                      "race:libQt5DBus.so.5\n"
                                      "race:libglib-2.0.so\n"
                                      "race:libtbb.so\n";
}
