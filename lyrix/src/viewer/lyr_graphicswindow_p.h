#pragma once

// Private part of LYR::GraphicsWindow. Internal to the library and its tests.

#include "viewer/lyr_graphicswindow.h"
#include "viewer/lyr_openglwindow_p.h"

namespace LYR {

class LYR_API GraphicsWindowPrivate : public OpenGLWindowPrivate
{
public:
    GraphicsWindowPrivate();
    ~GraphicsWindowPrivate() override;

    // Made by the window's constructor; cleared when the scene is deleted.
    GraphicsScene* m_pScene = nullptr;
    // The scene's InitializeGL has run with a renderer.
    bool m_sceneInitialized = false;
};

} // namespace LYR
