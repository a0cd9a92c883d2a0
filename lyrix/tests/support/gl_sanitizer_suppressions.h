#pragma once

// Mesa, Xlib and the GL vendor libraries keep per-process state (dispatch tables, the display
// connection, LLVM's compiled shaders) for the life of the process, and run their own worker
// threads with their own synchronisation: neither is ours to report. String literals, so a
// program with libraries of its own to leave out can append to them.

#define LYR_GL_LEAK_SUPPRESSIONS                                                                                   \
    "leak:libGLX_mesa.so\n"                                                                                        \
    "leak:libEGL_mesa.so\n"                                                                                        \
    "leak:libgallium\n"                                                                                            \
    "leak:swrast_dri.so\n"                                                                                         \
    "leak:libLLVM\n"                                                                                               \
    "leak:libX11.so\n"                                                                                             \
    "leak:libxcb.so\n"                                                                                             \
    "leak:libGLdispatch.so\n"                                                                                      \
    "leak:libGLX.so\n"                                                                                             \
    "leak:libEGL.so\n"                                                                                             \
    "leak:libglapi.so\n"                                                                                           \
    "leak:libdrm.so\n"

// Their locks are taken inside the libraries, so only races and lock misuse within them are left
// out; interceptors stay on, or TSan would see unlocks of locks it never saw taken.
#define LYR_GL_THREAD_SUPPRESSIONS                                                                                 \
    "race:libGLX.so\n"                                                                                             \
    "race:libGLX_mesa.so\n"                                                                                        \
    "race:libEGL_mesa.so\n"                                                                                        \
    "race:libGLdispatch.so\n"                                                                                      \
    "race:libglapi.so\n"                                                                                           \
    "race:libgallium\n"                                                                                            \
    "race:swrast_dri.so\n"                                                                                         \
    "race:libLLVM\n"                                                                                               \
    "race:libX11.so\n"                                                                                             \
    "race:libxcb.so\n"                                                                                             \
    "mutex:libGLX.so\n"                                                                                            \
    "mutex:libGLX_mesa.so\n"                                                                                       \
    "mutex:libEGL_mesa.so\n"                                                                                       \
    "mutex:libX11.so\n"                                                                                            \
    "mutex:libxcb.so\n"                                                                                            \
    "mutex:libglapi.so\n"                                                                                          \
    "mutex:libgallium\n"                                                                                           \
    "mutex:swrast_dri.so\n"                                                                                        \
    "deadlock:libgallium\n"                                                                                        \
    "deadlock:libGLX_mesa.so\n"
