#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "interaction/frontend/lyr_inputdeviceslyrix_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"

#include <mutex>

namespace LYR {

LYR_OBJECT_IMPL(InputDevicesLyrix)

InputDevicesLyrix::InputDevicesLyrix(Object* parent) : AbsLyrixComponent(*new InputDevicesLyrixPrivate, parent) {}

InputDevicesLyrix::~InputDevicesLyrix() = default;

void InputDevicesLyrix::OnInstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    d.m_pFilterService = locator ? locator->GetEventFilterService() : nullptr;
    if (d.m_pFilterService)
        d.m_pFilterService->RegisterEventFilter(d.m_filter.get(), kEventFilterPriority);
}

void InputDevicesLyrix::OnUninstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    d.ReleaseSource();
    if (d.m_pFilterService)
        d.m_pFilterService->UnregisterEventFilter(d.m_filter.get());
    d.m_pFilterService = nullptr;
}

void InputDevicesLyrix::OnEngineStarting()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    // The features were set before the simulation started and do not change while it runs.
    const auto* top = dynamic_cast<const Essence*>(d.m_pRootNode);
    if (!top || !d.m_pFilterService)
        return;
    for (Feature* feature : top->GetFeatures()) {
        if (const auto* installation = dynamic_cast<const InputInstallation*>(feature)) {
            if (Object* source = installation->GetEventTranslator()) {
                d.m_pEventSource = source;
                d.m_pFilterService->Initialize(source);
            }
            return;
        }
    }
}

void InputDevicesLyrix::OnEngineClosing()
{
    lyr_d().ReleaseSource();
}

Object* InputDevicesLyrix::GetEventSource() const
{
    return lyr_d().m_pEventSource;
}

InputDevicesLyrixPrivate& InputDevicesLyrix::lyr_d()
{
    return static_cast<InputDevicesLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

const InputDevicesLyrixPrivate& InputDevicesLyrix::lyr_d() const
{
    return static_cast<const InputDevicesLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

InputDevicesLyrixPrivate::InputDevicesLyrixPrivate() : m_filter(std::make_unique<Object>()) {}

InputDevicesLyrixPrivate::~InputDevicesLyrixPrivate() = default;

void InputDevicesLyrixPrivate::ReleaseSource()
{
    if (m_pEventSource && m_pFilterService)
        m_pFilterService->ShutDown(m_pEventSource);
    m_pEventSource = nullptr;
}

} // namespace LYR
