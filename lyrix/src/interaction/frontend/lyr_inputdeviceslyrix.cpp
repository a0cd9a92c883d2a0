/*
 * Connects the frontend input nodes to their backend twins and supplies the input works of each
 * tick. The constructor registers one functor for each node type, all working on the single
 * InputHandler that the private part owns, and then the device integrations. OnInstalled gives the
 * handler its event filter service, WorksToExecute runs per tick, OnEngineClosing lets go of the
 * event source, and OnUninstalled destroys the handler. From then on the handler pointer is null,
 * which the methods using it check first, and the component cannot be put to use again.
 */
#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "interaction/backend/lyr_inputhandler_p.h"
#include "interaction/backend/lyr_inputinstallationimpl_p.h"
#include "interaction/backend/lyr_inputnodefunctor_p.h"
#include "interaction/backend/lyr_inputworks_p.h"
#include "interaction/backend/lyr_internalcommand_p.h"
#include "interaction/backend/lyr_internalcoordinate_p.h"
#include "interaction/backend/lyr_internalcoordtuning_p.h"
#include "interaction/backend/lyr_internalmousedevice_p.h"
#include "interaction/backend/lyr_internalmouseeventhandler_p.h"
#include "interaction/backend/lyr_keyboarddeviceimpl_p.h"
#include "interaction/frontend/lyr_command.h"
#include "interaction/frontend/lyr_commandcontainer.h"
#include "interaction/frontend/lyr_coordinate.h"
#include "interaction/frontend/lyr_coordtuning.h"
#include "interaction/frontend/lyr_inputdeviceintegration.h"
#include "interaction/frontend/lyr_inputdeviceslyrix_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "interaction/frontend/lyr_keyboarddevice.h"
#include "interaction/frontend/lyr_mousedevice.h"
#include "interaction/frontend/lyr_mouseeventhandler.h"

namespace LYR {

LYR_OBJECT_IMPL(InputDevicesLyrix)

InputDevicesLyrix::InputDevicesLyrix(Object* parent) : AbsLyrixComponent(*new InputDevicesLyrixPrivate, parent)
{
    SetObjectName(String("Input Devices Lyrix"));
    InputDevicesLyrixPrivate& d = lyr_d();
    // Borrowed: the private part keeps ownership, and the functors below receive this pointer or
    // the address of one of the handler's managers.
    InputHandler* handler = d.m_pInputHandler.get();
    InstallInternalKind(KeyboardDevice::GetStaticMetaObject(), std::make_shared<KeyboardDeviceFunctor>(this, handler));
    InstallInternalKind(KeyboardHandler::GetStaticMetaObject(), std::make_shared<KeyboardHandlerFunctor>(handler));
    InstallInternalKind(MouseDevice::GetStaticMetaObject(), std::make_shared<InternalMouseDeviceFunctor>(this, handler));
    InstallInternalKind(MouseEventHandler::GetStaticMetaObject(),
                        std::make_shared<InternalMouseEventHandlerFunctor>(handler));
    // Node types that need no more than their own manager get that manager instead of the whole
    // handler; the manager named in the template arguments has to match the getter.
    InstallInternalKind(Coordinate::GetStaticMetaObject(),
                        std::make_shared<InputNodeFunctor<InternalCoordinate, AxisManager>>(&handler->GetAxisManager()));
    InstallInternalKind(CoordLocationListener::GetStaticMetaObject(),
                        std::make_shared<InputNodeFunctor<InternalCoordLocationListener, AnalogAxisInputManager>>(
                            &handler->GetAnalogAxisInputManager()));
    InstallInternalKind(CoordTuning::GetStaticMetaObject(),
                        std::make_shared<InputNodeFunctor<InternalCoordTuning, AxisSettingManager>>(
                            &handler->GetAxisSettingManager()));
    InstallInternalKind(Command::GetStaticMetaObject(),
                        std::make_shared<InputNodeFunctor<InternalCommand, ActionManager>>(&handler->GetActionManager()));
    InstallInternalKind(InputCommand::GetStaticMetaObject(),
                        std::make_shared<InputNodeFunctor<InternalInputCommand, ActionInputManager>>(
                            &handler->GetActionInputManager()));
    InstallInternalKind(CommandContainer::GetStaticMetaObject(),
                        std::make_shared<CommandContainerNodeFunctor>(&handler->GetCommandContainerManager()));
    InstallInternalKind(InputInstallation::GetStaticMetaObject(), std::make_shared<InputInstallationFunctor>(handler));

    // Integrations of other device families come before the library's own, which a twin
    // consults last; the library's is never initialised.
    for (const String& name : InputDeviceIntegrationFactory::GetKeys()) {
        // The caller owns what Create returns, so the unique_ptr takes it at once. With the
        // factory's empty key list this loop does not run, and the library's own integration is
        // the one added.
        std::unique_ptr<InputDeviceIntegration> integration(InputDeviceIntegrationFactory::Create(name, {}));
        if (!integration)
            continue;
        // The handler gets the raw pointer before ownership moves into m_loadedIntegrations.
        // Moving a unique_ptr leaves the object where it is, so the pointer stays valid as long as
        // the list keeps the integration.
        handler->AddDeviceIntegration(integration.get());
        integration->Initialize(this);
        d.m_loadedIntegrations.push_back(std::move(integration));
    }
    handler->AddDeviceIntegration(d.m_pIntegration.get());
}

InputDevicesLyrix::~InputDevicesLyrix() = default;

void InputDevicesLyrix::OnInstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    // m_installedOnce is not reset on removal, and OnUninstalled gives the handler away. Install,
    // uninstall, install therefore ends in the warning, and WorksToExecute keeps returning an
    // empty list.
    if (d.m_installedOnce || !d.m_pInputHandler) {
        detail::lyr_EngineWarning("The input component was installed again; it serves its first engine only",
                                  __FILE__, __LINE__);
        return;
    }
    d.m_installedOnce = true;
    ServiceLocator* locator = GetServiceLocator();
    // A missing locator becomes a null service, so one assertion covers both cases.
    EventFilterService* service = locator ? locator->GetEventFilterService() : nullptr;
    if (!service)
        lyr_Assert("pEventService != V_NULL", "interaction/frontend/lyr_inputdeviceslyrix", __LINE__);
    // Remembered because OnUninstalled must name the same service when it takes the mouse event
    // filter out.
    d.m_pFilterService = service;
    d.m_pInputHandler->GetEventSourceSetter()->SetEventFilterService(service);
}

void InputDevicesLyrix::OnUninstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    // Moving the handler into a local makes the member null at once, so calls that arrive during
    // the teardown find no handler. The object itself lives until this function returns, after the
    // steps below.
    std::unique_ptr<InputHandler> handler = std::move(d.m_pInputHandler);
    if (!handler)
        return;
    EventSourceSetterHelper* setter = handler->GetEventSourceSetter();
    // The order matters: leave the event source first, then take out the mouse filter while the
    // service is still known, then clear the service. The setter is reached through the handler
    // and must not be used after it.
    setter->Release();
    handler->UnregisterMouseEventFilter(d.m_pFilterService);
    setter->SetEventFilterService(nullptr);
    d.m_pFilterService = nullptr;
}

std::vector<std::shared_ptr<LyrixWork>> InputDevicesLyrix::WorksToExecute(std::int64_t time)
{
    InputHandler* handler = lyr_d().m_pInputHandler.get();
    if (!handler)
        return {};
    // Comes first so that a changed event source is taken up before this tick's mouse event works
    // are made.
    handler->UpdateEventSource();
    std::vector<std::shared_ptr<LyrixWork>> works = handler->MouseEventWorks();
    for (InputDeviceIntegration* integration : handler->GetDeviceIntegrations()) {
        std::vector<std::shared_ptr<LyrixWork>> more = integration->WorksToExecute(time);
        works.insert(works.end(), more.begin(), more.end());
    }
    // A copy, because works grows in the loop below. With two mouse works, one integration work
    // and two containers the result is five works, and each container work depends on the first
    // three. Looping over works itself would make the second container wait for the first as well.
    const std::vector<std::shared_ptr<LyrixWork>> before = works;
    for (const Handle container : handler->GetCommandContainerManager().GetLiveHandles()) {
        auto update = std::make_shared<UpdateCoordinateActionWork>(time, handler, container);
        for (const std::shared_ptr<LyrixWork>& work : before)
            update->AddDependency(work);
        works.push_back(std::move(update));
    }
    return works;
}

void InputDevicesLyrix::OnEngineStarting() {}

void InputDevicesLyrix::OnEngineClosing()
{
    // The host waits for the stop, so the listener may leave the source from here.
    if (InputHandler* handler = lyr_d().m_pInputHandler.get())
        handler->GetEventSourceSetter()->Release();
}

Object* InputDevicesLyrix::GetEventSource() const
{
    const InputHandler* handler = lyr_d().m_pInputHandler.get();
    return handler ? handler->GetEventSourceSetter()->GetAttachedSource() : nullptr;
}

InputHandler* InputDevicesLyrix::GetInputHandler() const
{
    // Null after OnUninstalled, which destroys the handler; a caller must not keep the pointer
    // beyond that.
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

// Members are initialised in the order of their declaration, not of this list. The handler has to
// be declared before the integration, whose constructor takes the handler's pointer.
InputDevicesLyrixPrivate::InputDevicesLyrixPrivate()
    : m_pInputHandler(std::make_unique<InputHandler>()),
      m_pIntegration(std::make_unique<KeyboardMouseCommonDeviceUnion>(m_pInputHandler.get()))
{
}

InputDevicesLyrixPrivate::~InputDevicesLyrixPrivate()
{
    // Explicit resets fix the order whatever the declaration order is: own integration, loaded
    // integrations, then the handler. After OnUninstalled the handler is already gone and the last
    // reset does nothing.
    m_pIntegration.reset();
    m_loadedIntegrations.clear();
    // The listener leaves the source before the handler's filter goes.
    m_pInputHandler.reset();
}

} // namespace LYR
