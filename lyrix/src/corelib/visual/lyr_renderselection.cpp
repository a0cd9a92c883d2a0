/*
 * Draws a scene into an off-screen framebuffer for picking. SetWindow chooses the part of the
 * view, Begin sizes and binds the framebuffer, sets up viewport, scissor and projection and draws,
 * and End puts the view's state back. Two flags, m_windowDrawn and m_viewportSaved, tell End what
 * Begin really changed, so it is harmless after a Begin that returned early.
 */
#include "corelib/visual/lyr_renderselection.h"

#include "graphics/lyr_viewport.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsscene.h"

#include <algorithm>

namespace LYR {

RenderSelection::RenderSelection(GraphicsScene* scene) : m_scene(scene) {}

RenderSelection::~RenderSelection()
{
    // Only the framebuffer is owned; scene and context are not deleted here.
    delete m_framebuffer;
}

void RenderSelection::SetWindow(int left, int bottom, int width, int height)
{
    // An invalid size clears all four values, so Begin need only test the width to know whether a
    // window is set.
    const bool window = width > 0 && height > 0;
    m_window[0] = window ? left : 0;
    m_window[1] = window ? bottom : 0;
    m_window[2] = window ? width : 0;
    m_window[3] = window ? height : 0;
}

void RenderSelection::Begin()
{
    if (!m_context)
        m_context = OpenGLContextInterface::GetCurrentContext();
    if (!m_context || !m_scene)
        return;
    Viewport* viewport = m_scene->GetViewport();
    int viewWidth = 0;
    int viewHeight = 0;
    if (viewport)
        viewport->GetViewportSize(viewWidth, viewHeight);
    const bool window = m_window[2] > 0 && viewport;
    const int width = window ? m_window[2] : viewWidth;
    const int height = window ? m_window[3] : viewHeight;
    // An existing framebuffer is resized only when the size changes; repeated picks with an equal
    // window reuse it as it is.
    if ((width != m_width || height != m_height) && m_framebuffer)
        m_framebuffer->Update(width, height);
    m_width = width;
    m_height = height;
    m_context->MakeCurrent();
    if (!m_framebuffer)
        m_framebuffer = new OpenGLFramebufferObject(width, height, 0, true, true);
    m_framebuffer->Bind();
    OpenGLFunctionListInterface* func = m_context->GetFunctionList();
    // Set only when the window setup below really runs, as End undoes exactly that.
    m_windowDrawn = window && func;
    if (func) {
        // The framebuffer has logical pixels, as the pick positions do; the GL viewport of a
        // scaled screen's picture is larger and is put back at the end.
        func->glGetIntegerv(GL_VIEWPORT, m_savedViewport);
        m_viewportSaved = true;
        func->glViewport(0, 0, width, height);
        func->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (m_windowDrawn) {
        // glClear obeys the scissor, so the test is off while the whole framebuffer is cleared to
        // background.
        func->glDisable(GL_SCISSOR_TEST);
        func->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Only the part of the window inside the view is drawn: the rest stays background, as
        // pixels beyond the view's edge would.
        const int left = std::max(0, -m_window[0]);
        // Limits are in framebuffer pixels. For a window 5 wide at left -2 in a view 100 wide,
        // left is 2 and right min(5, 102) = 5: columns 2 to 4 are drawn. At left 98, right is 2
        // and columns 0 and 1 are drawn.
        const int bottom = std::max(0, -m_window[1]);
        const int right = std::min(width, viewWidth - m_window[0]);
        const int top = std::min(height, viewHeight - m_window[1]);
        // A window wholly outside the view gives a negative extent, which glScissor rejects as an
        // error; 0 draws nothing.
        func->glScissor(left, bottom, std::max(0, right - left), std::max(0, top - bottom));
        func->glEnable(GL_SCISSOR_TEST);
        viewport->SetPickWindow(m_window[0], m_window[1], width, height);
        // Must follow SetPickWindow, so that the matrix is worked out for the window.
        viewport->UpdateProjectionMatrix();
    }
    m_scene->DrawGL();
}

void RenderSelection::End()
{
    if (m_windowDrawn) {
        m_windowDrawn = false;
        Viewport* viewport = m_scene->GetViewport();
        if (viewport)
            viewport->ClearPickWindow();
        if (OpenGLFunctionListInterface* func = m_context ? m_context->GetFunctionList() : nullptr) {
            // Left on, the scissor would also clip whatever is drawn next in this context.
            func->glDisable(GL_SCISSOR_TEST);
            if (viewport)
                viewport->UpdateProjectionMatrix();
        }
    }
    if (m_context && m_framebuffer)
        m_framebuffer->Release();
    if (m_viewportSaved && m_context) {
        // Cleared so that a second End does not put back an outdated viewport.
        m_viewportSaved = false;
        if (OpenGLFunctionListInterface* func = m_context->GetFunctionList())
            func->glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    }
}

} // namespace LYR
