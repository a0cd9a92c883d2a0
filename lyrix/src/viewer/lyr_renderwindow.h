#pragma once

// A native window that runs a scene by itself: it builds an engine with the threaded render
// component, input and logic, a root essence carrying the render and input settings and a
// forward renderer drawing into this window. The program hands it the tree to show before the
// first show, which starts the engine. Application thread only.
//
// Constructing one replaces the process-wide default surface format (depth 24, samples 4,
// stencil 8): every window and context made afterwards asks for it too.

#include "corelib/lyr_export.h"
#include "viewer/lyr_window.h"

namespace LYR {

class Camera;
class Essence;
class ForwardRenderer;
class RenderWindowPrivate;
class SceneContent;

class LYR_API RenderWindow : public Window
{
    LYR_OBJECT(RenderWindow, Window)

public:
    // 1024 x 768, with its native window and the engine wired (not started).
    explicit RenderWindow(Window* parent = nullptr);
    // The engine goes first (with it the root essence and, once shown, the shown tree), then
    // the window.
    ~RenderWindow() override;
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // The tree attached under the root essence at the first show; later calls change nothing
    // that is shown. Not owned until the first show attaches it.
    void SetTopAnything(Essence* tree);
    [[nodiscard]] ForwardRenderer* GetDefaultForwardRenderer() const;
    // The forward renderer's camera.
    [[nodiscard]] Camera* GetCamera() const;
    // Always null: the window has no scene content of its own.
    [[nodiscard]] SceneContent* GetSceneContent() const;

    [[nodiscard]] RenderWindowPrivate& lyr_d();
    [[nodiscard]] const RenderWindowPrivate& lyr_d() const;

protected:
    void OnShowEvent(ShowEvent* event) override;
    void OnResizeEvent(ResizeEvent* event) override;
};

} // namespace LYR
