#pragma once

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/visual/lyr_graphicssceneengine.h"

#include <memory>

namespace LYR {

class LYR_API GraphicsSceneEnginePrivate : public ObjectPrivate
{
public:
    GraphicsSceneEnginePrivate();
    ~GraphicsSceneEnginePrivate() override;

    GraphicsSceneEngine* m_pOwner = nullptr;
    LyrixEngine* m_pEngine = nullptr;
    Camera* m_pCamera = nullptr;
    // The components belong to the engine once installed.
    GraphicsScene* m_pGraphicsScene = nullptr;
    // Parentless until PreparingToDisplay hands them to the top essence; the scene engine
    // deletes them in any case.
    RenderSettings* m_pRenderSettings = nullptr;
    InputInstallation* m_pInputInstallation = nullptr;
    InputDevicesLyrix* m_pInputDevices = nullptr;
    LogicLyrix* m_pLogic = nullptr;
    ObjectPickSelection* m_pObjectPickSelection = nullptr;
    bool m_prepared = false;
    // The root lent by the scene content, as the engine holds it (no deleter): kept here too,
    // so that clearing the engine's top essence lets go of the tree without destroying it.
    std::shared_ptr<Essence> m_lentRoot;
};

} // namespace LYR
