/*
 * Takes a dying area off the context current on this thread, and decides from the area type
 * whether OpenGL is supported.
 */
#include "viewer/lyr_renderingarea.h"

#include "opengl/lyr_openglcontextinterface.h"

namespace LYR {

RenderingArea::~RenderingArea()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    // Only addresses are compared; a context current over another area stays current.
    if (context && context->GetSurface() == this)
        context->DoneCurrent();
}

bool RenderingArea::IsSupportsOpenGL() const
{
    const RenderingAreaType type = GetRenderingAreaType();
    return type == OpenGLArea || type == DefaultArea;
}

} // namespace LYR
