#include "corelib/visual/lyr_renderselection.h"

#include "graphics/lyr_viewport.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsscene.h"

namespace LYR {

RenderSelection::RenderSelection(GraphicsScene* scene) : m_scene(scene) {}

RenderSelection::~RenderSelection()
{
    delete m_framebuffer;
}

void RenderSelection::Begin()
{
    if (!m_context)
        m_context = OpenGLContextInterface::GetCurrentContext();
    if (!m_context || !m_scene)
        return;
    int width = 0;
    int height = 0;
    if (Viewport* viewport = m_scene->GetViewport())
        viewport->GetViewportSize(width, height);
    if ((width != m_width || height != m_height) && m_framebuffer)
        m_framebuffer->Update(width, height);
    m_width = width;
    m_height = height;
    m_context->MakeCurrent();
    if (!m_framebuffer)
        m_framebuffer = new OpenGLFramebufferObject(width, height, 0, true, true);
    m_framebuffer->Bind();
    if (OpenGLFunctionListInterface* func = m_context->GetFunctionList()) {
        // The framebuffer has the viewport's logical size, which the pick positions use; the
        // GL viewport of a scaled screen's picture is larger and would overflow it.
        func->glGetIntegerv(GL_VIEWPORT, m_savedViewport);
        m_viewportSaved = true;
        func->glViewport(0, 0, width, height);
        func->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    m_scene->DrawGL();
}

void RenderSelection::End()
{
    if (m_context && m_framebuffer)
        m_framebuffer->Release();
    if (m_viewportSaved && m_context) {
        m_viewportSaved = false;
        if (OpenGLFunctionListInterface* func = m_context->GetFunctionList())
            func->glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    }
}

} // namespace LYR
