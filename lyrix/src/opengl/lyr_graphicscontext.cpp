/*
 * Wraps an OpenGL context for drawing frames on one or more surfaces. A frame runs from
 * BeginDrawing, which makes the context current where needed and selects the surface's assistant,
 * to EndDrawing, which swaps on request and releases the context only if this frame made it
 * current. SetOpenGLContext has to come before the first frame. Each wrapper also holds an id in a
 * process-wide table from construction to destruction.
 */
#include "opengl/lyr_graphicscontext.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_glfunctionlist_4_3.h"
#include "opengl/lyr_grassistantgl4.h"
#include "opengl/lyr_openglcontext.h"
#include "opengl/lyr_openglcontext_p.h"
#include "opengl/lyr_openglfunctionlistinterface.h"

#include <mutex>
#include <unordered_map>

#define V_NULL nullptr

namespace LYR {

namespace {

constexpr unsigned kLastContextId = 0xFFFE;

struct ContextIdTable {
    std::mutex m_mutex;
    std::unordered_map<unsigned, GraphicsContext*> m_contexts;
};

ContextIdTable& lyr_ContextIds()
{
    static ContextIdTable* table = new ContextIdTable(); // outlives static destructors
    return *table;
}

} // namespace

GraphicsContext::GraphicsContext() : m_viewport(std::make_unique<Viewport>())
{
    ContextIdTable& table = lyr_ContextIds();
    std::lock_guard<std::mutex> lock(table.m_mutex);
    // The scan starts at 0 each time, so freed ids are used again: with 0, 1 and 3 taken, the new
    // context gets 2.
    for (unsigned id = 0; id <= kLastContextId; ++id) {
        if (table.m_contexts.find(id) == table.m_contexts.end()) {
            m_contextId = id;
            table.m_contexts[id] = this;
            return;
        }
    }
    // Taking an id in use would leave two contexts under one key; this one goes without.
    Bugcheck::debugger("Couldn't find free context KEY", __FILE__, __LINE__);
}

GraphicsContext::~GraphicsContext()
{
    // A destructor that lets an exception out ends the process, so a failure is reported instead.
    try {
        if (m_contextId != kNoContextId) {
            ContextIdTable& table = lyr_ContextIds();
            std::lock_guard<std::mutex> lock(table.m_mutex);
            const auto it = table.m_contexts.find(m_contextId);
            if (it != table.m_contexts.end() && it->second == this)
                table.m_contexts.erase(it);
            else
                Bugcheck::debugger("it->second == this", __FILE__, __LINE__);
        }
        // This pointer refers to an object the map owns, so it is cleared before the map is
        // emptied.
        m_assistant = nullptr;
        m_assistants.clear();
        m_viewport.reset();
    } catch (...) {
        Bugcheck::debugger("GraphicsContext: clean-up failed", __FILE__, __LINE__);
    }
}

void GraphicsContext::SetOpenGLContext(OpenGLContext* pContext)
{
    LYR_ASSERT(pContext);
    m_glContext = pContext;
}

void GraphicsContext::SetSurfaceSize(const Size& size)
{
    m_width = size.GetWidth();
    m_height = size.GetHeight();
}

bool GraphicsContext::BeginDrawing(RenderingArea* pRenderingArea)
{
    LYR_ASSERT(pRenderingArea);
    LYR_ASSERT(m_glContext);
    m_surface = pRenderingArea;
    // A context already on this surface was made current by someone else, so EndDrawing must leave
    // it current.
    if (pRenderingArea == m_glContext->GetSurface()) {
        m_madeCurrentHere = false;
    } else {
        m_madeCurrentHere = true;
        if (!m_glContext->MakeCurrent(pRenderingArea))
            return false;
    }

    const auto it = m_assistants.find(pRenderingArea);
    if (it != m_assistants.end()) {
        m_assistant = it->second.get();
    } else {
        // Needs the context made current above, because initialising the function table looks up
        // the current context. Moving the unique_ptr into the map does not move the assistant, so
        // m_assistant stays valid.
        std::unique_ptr<GrAssistantInterface> assistant(resolveHighestOpenGLFunctions());
        m_assistant = assistant.get();
        m_assistants.emplace(pRenderingArea, std::move(assistant));
        m_glContext->GetFunctionList()->glDisable(GL_DITHER);
    }

    // Done once per wrapper rather than per surface, and only here because OpenGL set-up needs a
    // current context.
    if (!m_initialized) {
        m_initialized = true;
        LYR_ASSERT(m_glContext != V_NULL);
        m_viewport->InitOpenGl();
        m_viewport->SetBackgroundColour(Color(0, 180, 255, 255));
    }
    // Before the renderer reports a surface size there is nothing to apply (not -1 x -1).
    if (m_width >= 0 && m_height >= 0)
        m_viewport->SetSizeViewport(m_width, m_height, true);
    return true;
}

void GraphicsContext::EndDrawing(bool swap)
{
    LYR_ASSERT(m_glContext);
    // The swap comes before the release, while the context is still current on the surface.
    if (swap)
        m_glContext->SwapBuffers(m_surface);
    if (m_madeCurrentHere)
        m_glContext->DoneCurrent();
}

GrAssistantOpenGL4* GraphicsContext::resolveHighestOpenGLFunctions()
{
    LYR_ASSERT(m_glContext != V_NULL);
    if (m_glContext->IsOpenGLES())
        lyr_Assert("0", __FILE__, __LINE__);
    AbsGLFunctionList* table =
        OpenGLContextPrivate::Get(m_glContext)->GetVersionFunctionList(GLFunctionList_4_3::versionProfile());
    GrAssistantOpenGL4* pGLAssistant = nullptr;
    if (table) {
        // Held by a unique_ptr so that the assistant is not leaked if Initialize throws; the
        // caller owns the returned pointer.
        auto assistant = std::make_unique<GrAssistantOpenGL4>();
        assistant->Initialize(m_glContext, table);
        pGLAssistant = assistant.release();
    }
    LYR_ASSERT_X(pGLAssistant, "GraphicsContext::resolveHighestOpenGLFunctions",
                 "unable to create valid helper for available OpenGL version");
    return pGLAssistant;
}

} // namespace LYR
