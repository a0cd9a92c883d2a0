#pragma once

// The off-screen target that one scene is drawn into for colour-id picking: a framebuffer of
// the viewport's size, made on the first pick in the context current then and kept for later
// picks (resized when the viewport's size has changed).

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
    // Releases the framebuffer.
    virtual void End();

    [[nodiscard]] int GetWidth() const { return m_width; }
    [[nodiscard]] int GetHeight() const { return m_height; }
    [[nodiscard]] OpenGLContextInterface* GetContext() const { return m_context; }
    [[nodiscard]] OpenGLFramebufferObject* GetFramebuffer() const { return m_framebuffer; }

private:
    int m_width = -1;
    int m_height = -1;
    GraphicsScene* m_scene = nullptr;
    OpenGLContextInterface* m_context = nullptr;
    OpenGLFramebufferObject* m_framebuffer = nullptr;
    // The GL viewport in use before Begin, given back by End.
    int m_savedViewport[4] = {0, 0, 0, 0};
    bool m_viewportSaved = false;
};

} // namespace LYR
