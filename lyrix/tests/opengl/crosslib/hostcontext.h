#pragma once

// A host-style context from a library of its own: it implements the context interface over a
// platform context it owns, creates and joins its own sharing group, and writes the current
// context pointer itself, as another deliverable's contexts do.

#include "opengl/lyr_openglcontextinterface.h"

namespace crosslib {

// A new host context (compatibility profile, its own off-screen pbuffer), or null.
LYR::OpenGLContextInterface* lyr_CreateHostContext();
// The context pointer as this library sees it.
LYR::OpenGLContextInterface* lyr_HostSeenCurrentContext();

} // namespace crosslib
