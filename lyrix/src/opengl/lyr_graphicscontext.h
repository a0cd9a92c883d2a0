#pragma once

// The drawing-side wrapper a threaded renderer keeps for its OpenGL context: a process-unique id,
// the viewport of its frames, the begin and end of a frame on a surface, and one OpenGL 4
// assistant per surface drawn on. Used by its renderer's thread only; the id table is shared by
// the process under one lock.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"

#include <map>
#include <memory>

namespace LYR {

class GrAssistantInterface;
class GrAssistantOpenGL4;
class OpenGLContext;
class RenderingArea;
class Viewport;

class LYR_API GraphicsContext
{
public:
    // The id that stands for none: every id of 0 ... 0xFFFE was taken.
    static constexpr unsigned kNoContextId = 0xFFFF;

    // Takes the smallest free id of 0 ... 0xFFFE (kNoContextId, reported, when none is free).
    GraphicsContext();
    // Frees the id, the viewport and the assistants; never throws.
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    [[nodiscard]] unsigned GetContextId() const { return m_contextId; }
    // Not owned; must not be null (lyr_Assert "pContext").
    void SetOpenGLContext(OpenGLContext* pContext);
    [[nodiscard]] OpenGLContext* GetOpenGLContext() const { return m_glContext; }
    // The size applied to the viewport at each BeginDrawing; none is applied before it is set.
    void SetSurfaceSize(const Size& size);
    [[nodiscard]] Viewport* GetViewport() const { return m_viewport.get(); }
    // The assistant of the current frame's surface.
    [[nodiscard]] GrAssistantInterface* GetAssistant() const { return m_assistant; }

    // Makes the context current on the surface (unless it is already), picks the surface's
    // assistant (made on first use, with dithering off), sets up the viewport on the first frame
    // and applies the surface size. False when the context cannot be made current. A context
    // without OpenGL 4.3 core functions, or an OpenGL ES one, fails lyr_Assert.
    bool BeginDrawing(RenderingArea* pRenderingArea);
    // Swaps when asked; releases the context when BeginDrawing made it current.
    void EndDrawing(bool swap);
    // A new assistant over the context's 4.3 core table; fails lyr_Assert when there is none.
    [[nodiscard]] GrAssistantOpenGL4* resolveHighestOpenGLFunctions();

private:
    bool m_initialized = false;
    bool m_madeCurrentHere = false;
    unsigned m_contextId = kNoContextId;
    OpenGLContext* m_glContext = nullptr;
    RenderingArea* m_surface = nullptr;
    GrAssistantInterface* m_assistant = nullptr;
    std::map<RenderingArea*, std::unique_ptr<GrAssistantInterface>> m_assistants;
    std::unique_ptr<Viewport> m_viewport;
    int m_width = -1;
    int m_height = -1;
};

} // namespace LYR
