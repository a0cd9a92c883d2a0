#pragma once

// One view's scene as the viewer runs it: an engine with the graphics scene, input, logic
// and picking components, set up at the first paint. GUI thread only.
//
// The scene content keeps owning its root segment: PreparingToDisplay lends it to the
// engine, and the destructor takes it back before anything is torn down.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class Camera;
class Essence;
class GraphicsScene;
class GraphicsSceneEnginePrivate;
class InputDevicesLyrix;
class InputInstallation;
class LogicLyrix;
class LyrixEngine;
class ObjectPickSelection;
class RenderSettings;

class LYR_API GraphicsSceneEngine : public Object
{
    LYR_OBJECT(GraphicsSceneEngine, Object)

public:
    // Starts the engine thread and installs the scene, input, logic and picking components.
    GraphicsSceneEngine();
    // Safe in every state, also when the engine was started but never painted.
    ~GraphicsSceneEngine() override;

    [[nodiscard]] GraphicsScene* GetGraphicsScene() const;
    [[nodiscard]] ObjectPickSelection* GetObjectPickSelection() const;
    [[nodiscard]] LyrixEngine* GetEngine() const;
    [[nodiscard]] Camera* GetCamera() const;
    [[nodiscard]] RenderSettings* GetRenderSettings() const;
    [[nodiscard]] InputInstallation* GetInputInstallation() const;
    [[nodiscard]] InputDevicesLyrix* GetInputDevices() const;
    [[nodiscard]] LogicLyrix* GetLogic() const;
    // The root segment of the scene's content.
    [[nodiscard]] Essence* GetTopEssence() const;

    // First paint: the marker under the top essence, the engine's camera in the viewport,
    // the scene as event translator, the picking bound to the scene. Expects a root segment
    // (lyr_Assert "pTopEssence != nullptr") and a marker ("pOrientationMarker != nullptr").
    void Initialize();
    // First paint, after Initialize and the host's GL set-up: the input and render settings
    // join the top essence, which the engine then simulates. Once; later calls do nothing.
    void PreparingToDisplay();
    [[nodiscard]] bool IsPrepared() const;

    [[nodiscard]] GraphicsSceneEnginePrivate& lyr_d();
    [[nodiscard]] const GraphicsSceneEnginePrivate& lyr_d() const;
};

} // namespace LYR
