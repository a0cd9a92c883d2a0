#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include <memory>

namespace LYR {

class EventFilterService;

class LYR_API InputDevicesLyrixPrivate : public AbsLyrixComponentPrivate
{
public:
    InputDevicesLyrixPrivate();
    ~InputDevicesLyrixPrivate() override;

    // Stops listening to the current source.
    void ReleaseSource();

    // The engine's service, from installation to uninstallation.
    EventFilterService* m_pFilterService = nullptr;
    Object* m_pEventSource = nullptr;
    // The component's filter: lets every event pass for now; owned.
    std::unique_ptr<Object> m_filter;
};

} // namespace LYR
