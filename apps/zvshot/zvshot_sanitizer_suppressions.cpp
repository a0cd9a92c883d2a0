// zvshot drives a real OpenGL context and OpenCASCADE (meshing on TBB's threads) in one process. Mesa, Xlib and the
// GL vendor libraries keep per-process state and run their own synchronised worker threads; OpenCASCADE keeps
// process-wide registries and allocates through its memory manager, whose frame is all a fast unwind sees in its
// uninstrumented libraries. Neither is ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libGLX.so\n"
           "leak:libEGL.so\n"
           "leak:libglapi.so\n"
           "leak:libdrm.so\n"
           "leak:Standard_MMgrRaw::Allocate\n"
           "leak:Standard_MMgrRaw::Reallocate\n"
           "leak:IGESFile_Read\n"
           "leak:libTKIGES.so\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libGLX.so\n"
           "race:libGLX_mesa.so\n"
           "race:libEGL_mesa.so\n"
           "race:libGLdispatch.so\n"
           "race:libglapi.so\n"
           "race:libgallium\n"
           "race:swrast_dri.so\n"
           "race:libLLVM\n"
           "race:libX11.so\n"
           "race:libxcb.so\n"
           "race:libtbb.so\n"
           "mutex:libGLX.so\n"
           "mutex:libGLX_mesa.so\n"
           "mutex:libEGL_mesa.so\n"
           "mutex:libX11.so\n"
           "mutex:libxcb.so\n"
           "mutex:libglapi.so\n"
           "mutex:libgallium\n"
           "mutex:swrast_dri.so\n"
           "deadlock:libgallium\n"
           "deadlock:libGLX_mesa.so\n";
}
