#pragma once

// A ready-made frame graph: one surface selector as its child node and one viewport with its
// camera and clear colour. A program gives it the surface to draw on; every change of the
// selector's surface is relayed as the renderer's own SurfaceChanged.

#include "corelib/lyr_export.h"
#include "render/framegraph/lyr_framegraphnode.h"

namespace LYR {

class Camera;
class Color;
class ForwardRendererPrivate;
class SceneContent;

class LYR_API ForwardRenderer : public FrameGraphNode
{
    LYR_OBJECT(ForwardRenderer, FrameGraphNode)
    LYR_PROPERTY("surface", GetSurface, SetSurface, SurfaceChanged)

public:
    LYR_SLOT("void SetSurface(Object* surfaceObject)", SetSurface)
    LYR_SIGNAL("void SurfaceChanged(Object* surface)", SurfaceChanged)

public:
    // Without a parent.
    ForwardRenderer();
    ~ForwardRenderer() override;

    [[nodiscard]] Camera* GetCamera() const;
    // The viewport's background colour: an invalid colour changes nothing; a valid one is
    // stored and applied to the current context (lyr_Assert "func != nullptr" after storing
    // when none is current).
    void SetClearColor(const Color& colour);
    // The object last passed to SetSurface, also one the selector refused.
    [[nodiscard]] Object* GetSurface() const;
    // Stores the object, then hands it to the selector, which may fail its assertion
    // "surface"; emits nothing itself.
    void SetSurface(Object* surfaceObject);
    void SurfaceChanged(Object* surface);
    // Does nothing.
    void SetScene(SceneContent* scene);

    [[nodiscard]] ForwardRendererPrivate& lyr_d();
    [[nodiscard]] const ForwardRendererPrivate& lyr_d() const;
};

} // namespace LYR
