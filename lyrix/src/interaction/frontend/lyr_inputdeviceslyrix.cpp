#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_inputinstallationimpl_p.h"
#include "interaction/backend/lyr_internalmousedevice_p.h"
#include "interaction/backend/lyr_keyboarddeviceimpl_p.h"
#include "interaction/frontend/lyr_inputdeviceslyrix_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"

namespace LYR {

LYR_OBJECT_IMPL(InputDevicesLyrix)

InputDevicesLyrix::InputDevicesLyrix(Object* parent) : AbsLyrixComponent(*new InputDevicesLyrixPrivate, parent)
{
    InputDevicesLyrixPrivate& d = lyr_d();
    InstallInternalKind(InputInstallation::GetStaticMetaObject(),
                        std::make_shared<InputInstallationFunctor>(d.m_pInputHandler.get()));
}

InputDevicesLyrix::~InputDevicesLyrix() = default;

void InputDevicesLyrix::OnInstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    d.m_pFilterService = locator ? locator->GetEventFilterService() : nullptr;
    d.m_pInputHandler->GetEventSourceSetter()->SetEventFilterService(d.m_pFilterService);
}

void InputDevicesLyrix::OnUninstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    EventSourceSetterHelper* setter = d.m_pInputHandler->GetEventSourceSetter();
    setter->Release();
    d.m_pInputHandler->UnregisterMouseEventFilter(d.m_pFilterService);
    setter->SetEventFilterService(nullptr);
    d.m_pFilterService = nullptr;
}

std::vector<std::shared_ptr<LyrixWork>> InputDevicesLyrix::WorksToExecute(std::int64_t)
{
    InputHandler& handler = *lyr_d().m_pInputHandler;
    handler.UpdateEventSource();
    // Until the tick's input works exist the queue is only drained into the mice, so that
    // it does not grow.
    const std::vector<MouseEvent> events = handler.TakeMouseEvents();
    (void)handler.TakeWheelEvents();
    auto& mice = handler.GetMouseDeviceManager();
    for (const Handle handle : handler.GetMouseDevices()) {
        if (InternalMouseDevice* mouse = mice.GetData(handle))
            mouse->UpdateMouseState(events);
    }
    return {};
}

void InputDevicesLyrix::OnEngineStarting() {}

void InputDevicesLyrix::OnEngineClosing()
{
    // The host waits for the stop, so the listener may leave the source from here.
    lyr_d().m_pInputHandler->GetEventSourceSetter()->Release();
}

Object* InputDevicesLyrix::GetEventSource() const
{
    return lyr_d().m_pInputHandler->GetEventSourceSetter()->GetAttachedSource();
}

InputHandler* InputDevicesLyrix::GetInputHandler() const
{
    return lyr_d().m_pInputHandler.get();
}

InputDevicesLyrixPrivate& InputDevicesLyrix::lyr_d()
{
    return static_cast<InputDevicesLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

const InputDevicesLyrixPrivate& InputDevicesLyrix::lyr_d() const
{
    return static_cast<const InputDevicesLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

InputDevicesLyrixPrivate::InputDevicesLyrixPrivate()
    : m_pInputHandler(std::make_unique<InputHandler>()),
      m_pIntegration(std::make_unique<KeyboardMouseCommonDeviceUnion>(m_pInputHandler.get()))
{
    m_pInputHandler->AddDeviceIntegration(m_pIntegration.get());
}

InputDevicesLyrixPrivate::~InputDevicesLyrixPrivate()
{
    // The listener leaves the source before the handler's filter goes.
    m_pInputHandler.reset();
}

} // namespace LYR
