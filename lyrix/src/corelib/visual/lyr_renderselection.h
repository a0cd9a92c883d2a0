#pragma once

// The off-screen target that one scene is drawn into for colour-id picking, made on the first
// pick in the context current then and kept for later picks. With a pick window set, only that
// window of the view is drawn, into a framebuffer of the window's size (a hover pick then costs
// a few pixels, not a frame); without one, the framebuffer has the viewport's size.

#include "corelib/lyr_export.h"

namespace LYR {

class GraphicsScene;
class OpenGLContextInterface;
class OpenGLFramebufferObject;

class LYR_API RenderSelection
{
public:
    explicit RenderSelection(GraphicsScene* scene);
    virtual ~RenderSelection();
    RenderSelection(const RenderSelection&) = delete;
    RenderSelection& operator=(const RenderSelection&) = delete;

    // Binds the framebuffer and draws the scene into it (the caller has switched selection
    // mode on). Without a current context on the first call nothing is drawn.
    virtual void Begin();
    // Releases the framebuffer and gives the view its whole projection back.
    virtual void End();

    // The window of the view (pixels, origin bottom left) that the next Begin draws; a width or
    // height of 0 draws the whole view. Pixel (x, y) of the view is pixel (x - left, y - bottom)
    // of the framebuffer.
    void SetWindow(int left, int bottom, int width, int height);
    [[nodiscard]] int GetWindowLeft() const { return m_window[0]; }
    [[nodiscard]] int GetWindowBottom() const { return m_window[1]; }

    [[nodiscard]] int GetWidth() const { return m_width; }
    [[nodiscard]] int GetHeight() const { return m_height; }
    [[nodiscard]] OpenGLContextInterface* GetContext() const { return m_context; }
    [[nodiscard]] OpenGLFramebufferObject* GetFramebuffer() const { return m_framebuffer; }

private:
    int m_width = -1;
    int m_height = -1;
    int m_window[4] = {0, 0, 0, 0};
    bool m_windowDrawn = false;
    GraphicsScene* m_scene = nullptr;
    OpenGLContextInterface* m_context = nullptr;
    OpenGLFramebufferObject* m_framebuffer = nullptr;
    // The GL viewport in use before Begin, given back by End.
    int m_savedViewport[4] = {0, 0, 0, 0};
    bool m_viewportSaved = false;
};

} // namespace LYR
