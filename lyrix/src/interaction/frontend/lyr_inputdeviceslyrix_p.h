#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include <memory>

namespace LYR {

class EventFilterService;
class InputHandler;
class KeyboardMouseCommonDeviceUnion;

class LYR_API InputDevicesLyrixPrivate : public AbsLyrixComponentPrivate
{
public:
    InputDevicesLyrixPrivate();
    ~InputDevicesLyrixPrivate() override;

    // The engine's service, from installation to uninstallation.
    EventFilterService* m_pFilterService = nullptr;
    std::unique_ptr<InputHandler> m_pInputHandler;
    // The library's integration; listed in the handler, owned here.
    std::unique_ptr<KeyboardMouseCommonDeviceUnion> m_pIntegration;
};

} // namespace LYR
