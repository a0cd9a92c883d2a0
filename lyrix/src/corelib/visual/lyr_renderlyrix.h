#pragma once

// The threaded render component: it owns a Renderer from installation to uninstallation,
// registers the back-end kinds of essences, render settings and frame-graph nodes, paces the
// engine with the renderer's vertical-sync service and hands the renderer's jobs to each
// frame. The library's own render windows install it.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class NodeManagers;
class OpenGLContext;
class RenderContainer;
class Renderer;
class RenderingArea;
class RenderLyrixPrivate;
class Viewport;

class LYR_API RenderLyrix : public AbsLyrixComponent
{
    LYR_OBJECT(RenderLyrix, AbsLyrixComponent)

public:
    explicit RenderLyrix(Object* parent = nullptr);
    ~RenderLyrix() override;

    // Engine thread: the renderer learns the time. Without a surface, render settings or a
    // frame graph the frame is skipped; a frame that is not due too; else the renderer gets the
    // container and its jobs are the frame's works.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) override;
    // Makes the renderer, registers the four back-end kinds and, at the first installation
    // only, the renderer's frame-advance service.
    void OnInstalled() override;
    // Removes the kinds, then deletes the renderer.
    void OnUninstalled() override;
    // Engine thread: hands the renderer the twin of the top essence (lyr_Assert
    // "pRootAnything" without one).
    void OnEngineStarting() override;

    // Not owned; the renderer draws into it.
    void SetRenderingArea(RenderingArea* area);
    [[nodiscard]] RenderingArea* GetRenderingArea() const;
    // The renderer gets it every frame; empty is allowed.
    void SetRenderContainer(std::shared_ptr<RenderContainer> container);
    // Passed to the renderer; nothing without one.
    void SetSize(const Size& size, Viewport* viewport);
    // The renderer's context; null without renderer.
    [[nodiscard]] OpenGLContext* GetOpenGLContext() const;

    // Null outside installation.
    [[nodiscard]] Renderer* GetRenderer() const;
    [[nodiscard]] NodeManagers* GetNodeManagers() const;

    [[nodiscard]] RenderLyrixPrivate& lyr_d();
    [[nodiscard]] const RenderLyrixPrivate& lyr_d() const;
};

} // namespace LYR
