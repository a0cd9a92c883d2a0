#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include <memory>
#include <vector>

namespace LYR {

class EventFilterService;
class InputDeviceIntegration;
class InputHandler;
class KeyboardMouseCommonDeviceUnion;

class LYR_API InputDevicesLyrixPrivate : public AbsLyrixComponentPrivate
{
public:
    InputDevicesLyrixPrivate();
    // The integrations first, then the handler if it is still there.
    ~InputDevicesLyrixPrivate() override;

    // The engine's service, from installation to uninstallation.
    EventFilterService* m_pFilterService = nullptr;
    // Null from uninstallation on.
    std::unique_ptr<InputHandler> m_pInputHandler;
    // The library's integration; listed in the handler after the loaded ones, owned here.
    std::unique_ptr<KeyboardMouseCommonDeviceUnion> m_pIntegration;
    std::vector<std::unique_ptr<InputDeviceIntegration>> m_loadedIntegrations;
    // A component serves one installation only.
    bool m_installedOnce = false;
};

} // namespace LYR
