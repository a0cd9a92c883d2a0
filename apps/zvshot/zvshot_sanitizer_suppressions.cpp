// zvshot drives a real OpenGL context and OpenCASCADE (meshing on TBB's threads) in one process.
// Beside the GL libraries' own state, OpenCASCADE keeps process-wide registries and allocates
// through its memory manager, whose frame is all a fast unwind sees in its uninstrumented
// libraries. Neither is ours to report.
#include "gl_sanitizer_suppressions.h"

extern "C" const char* __lsan_default_suppressions()
{
    return LYR_GL_LEAK_SUPPRESSIONS "leak:Standard_MMgrRaw::Allocate\n"
                                    "leak:Standard_MMgrRaw::Reallocate\n"
                                    "leak:IGESFile_Read\n"
                                    "leak:libTKIGES.so\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return LYR_GL_THREAD_SUPPRESSIONS "race:libtbb.so\n";
}
