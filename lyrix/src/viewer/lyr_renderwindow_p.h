#pragma once

// Private part of LYR::RenderWindow. Internal to the library and its tests.

#include "viewer/lyr_renderwindow.h"
#include "viewer/lyr_window_p.h"

namespace LYR {

class ForwardRenderer;
class InputDevicesLyrix;
class InputInstallation;
class LogicLyrix;
class LyrixEngine;
class RenderLyrix;
class RenderSettings;

class LYR_API RenderWindowPrivate : public WindowPrivate
{
public:
    // Makes the eight objects, in field order.
    RenderWindowPrivate();
    ~RenderWindowPrivate() override;

    RenderLyrix* m_pRenderLyrix = nullptr;             // the engine's once installed
    InputDevicesLyrix* m_pInputDevices = nullptr;      // the engine's once installed
    LyrixEngine* m_pEngine = nullptr;                  // owned
    RenderSettings* m_pRenderSettings = nullptr;       // the root's feature once shown
    ForwardRenderer* m_pForwardRenderer = nullptr;     // the render settings' child
    InputInstallation* m_pInputInstallation = nullptr; // the root's feature once shown
    LogicLyrix* m_pLogic = nullptr;                    // the engine's once installed
    Essence* m_pRootEntity = nullptr;                  // the engine's once shown
    Essence* m_pShownTree = nullptr;                   // not owned
    bool m_started = false;
};

} // namespace LYR
