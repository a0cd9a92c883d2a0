/*
 * Collects a tick's mouse input and keeps the event filter on the object that produces it. The
 * filter copies events into a mutex-guarded queue, which MouseEventWorks swaps out, feeds to the
 * mice and wraps in dispatcher works. The source travels from the installation twin through
 * UpdateEventSource to the setter, which aims a shared attachment at it and has the attach run on
 * the source's own thread. Generation numbers in that attachment void an attach overtaken by a
 * later aim, detach or release. The setter attaches nothing until it has been given a service.
 */
#include "interaction/backend/lyr_inputhandler_p.h"

#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/thread/lyr_thread.h"
#include "interaction/backend/lyr_absphysicdevicebackendnode_p.h"
#include "interaction/backend/lyr_inputinstallationimpl_p.h"
#include "interaction/backend/lyr_inputworks_p.h"
#include "interaction/backend/lyr_internalcommand_p.h"
#include "interaction/backend/lyr_internalcoordinate_p.h"
#include "interaction/backend/lyr_internalmousedevice_p.h"
#include "interaction/backend/lyr_internalmouseeventhandler_p.h"
#include "interaction/backend/lyr_keyboarddeviceimpl_p.h"
#include "viewer/lyr_base_application.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace LYR {

namespace {

// The event that runs a SourceCall; it is the only receiver of this type.
constexpr auto kSourceCallEvent = static_cast<ProcessEvent::EventType>(ProcessEvent::User + 7);

// Runs one call on the thread it is bound to.
class SourceCall : public Object
{
public:
    explicit SourceCall(std::function<void()> call) : m_call(std::move(call)) {}

    void OnCustomEvent(ProcessEvent* event) override
    {
        if (event->GetType() != kSourceCallEvent || !m_call)
            return;
        // Emptied before it runs, so a second delivery, even one nested inside the call, finds
        // nothing left to run.
        std::function<void()> call = std::exchange(m_call, nullptr);
        call();
    }

private:
    std::function<void()> m_call;
};

// Owns its receiver: the call goes with the event, whether it was delivered or dropped
// undelivered because the thread or the application ended first.
class SourceCallEvent : public ProcessEvent
{
public:
    explicit SourceCallEvent(std::unique_ptr<SourceCall> receiver)
        : ProcessEvent(kSourceCallEvent), m_receiver(std::move(receiver))
    {
    }

    [[nodiscard]] SourceCall* Receiver() const { return m_receiver.get(); }

private:
    std::unique_ptr<SourceCall> m_receiver;
};

// Drops every copy of the handle and keeps the order of the rest: {3, 5, 3} without 3 becomes {5}.
// A handle that is not listed changes nothing.
void RemoveAll(std::vector<Handle>& handles, Handle handle)
{
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

} // namespace

// ---- InputHandler ----------------------------------------------------------------------

InputHandler::InputHandler()
    : m_keyboardDeviceManager(std::make_unique<ResourceManager<KeyboardDeviceImpl, 8>>()),
      m_keyboardHandlerManager(std::make_unique<ResourceManager<KeyboardHandlerImpl, 16>>()),
      m_mouseDeviceManager(std::make_unique<ResourceManager<InternalMouseDevice, 8>>()),
      m_mouseHandlerManager(std::make_unique<ResourceManager<InternalMouseEventHandler, 16>>()),
      m_pFilter(std::make_unique<MouseEventFilter>(nullptr)),
      m_axisSettingManager(std::make_unique<AxisSettingManager>()),
      m_axisManager(std::make_unique<AxisManager>()),
      m_analogAxisInputManager(std::make_unique<AnalogAxisInputManager>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_actionInputManager(std::make_unique<ActionInputManager>()),
      m_commandContainerManager(std::make_unique<CommandContainerManager>()),
      m_pSetter(std::make_unique<EventSourceSetterHelper>(this))
{
    // Until this is set, OnEventFilter turns every event away at its first check.
    m_pFilter->SetInputHandler(this);
}

InputHandler::~InputHandler()
{
    // The listener leaves the source before the filter it calls goes.
    m_pSetter.reset();
    m_pFilter.reset();
    // A tree that left the engine while held elsewhere never destroys its twins: the
    // installation made by the factory goes with the handler then.
    delete std::exchange(m_pInstallation, nullptr);
}

AbsInternalInputCommand* InputHandler::LookupInputCommand(NodeKey key) const
{
    return m_actionInputManager->LookupResource(key);
}

std::vector<std::shared_ptr<LyrixWork>> InputHandler::MouseEventWorks()
{
    // The two queues are cut under separate locks, so a mouse event arriving after this line waits
    // for the next tick.
    const std::vector<MouseEvent> mouseEvents = TakeMouseEvents();
    const std::vector<WheelEvent> wheelEvents = TakeWheelEvents();
    std::vector<std::shared_ptr<LyrixWork>> works;
    const bool noEvents = mouseEvents.empty() && wheelEvents.empty();
    // A copy, so the loop does not depend on the member list staying unchanged while the mice are
    // updated.
    const std::vector<Handle> mice = m_mouseDevices;
    for (const Handle mouseHandle : mice) {
        InternalMouseDevice* mouse = m_mouseDeviceManager->GetData(mouseHandle);
        // A listed handle may have outlived its twin and is passed over. Below, a null handler is
        // asserted instead, since the manager itself has just named that handle active.
        if (!mouse)
            continue;
        // Every mouse sees the whole batch, and an empty batch too, which is why the check for
        // events comes after this call.
        mouse->UpdateMouseState(mouseEvents);
        if (noEvents)
            continue;
        const NodeKey mouseKey = mouse->GetNodeKey();
        for (const Handle handlerHandle : m_mouseHandlerManager->GetActiveHandles()) {
            InternalMouseEventHandler* handler = m_mouseHandlerManager->GetData(handlerHandle);
            if (!handler)
                lyr_Assert("mouseHandler", "interaction/backend/lyr_inputhandler", __LINE__);
            if (handler->GetSourceDeviceKey() != mouseKey)
                continue;
            // With two handlers bound to the first mouse and one to the second, a tick with events
            // yields three works, all carrying the same batch.
            auto work = std::make_shared<MouseEventDispatcherWork>(handler->GetNodeKey(), mouseEvents, wheelEvents);
            work->SetInputHandler(this);
            works.push_back(std::move(work));
        }
    }
    return works;
}

void InputHandler::AppendMouseEvent(const MouseEvent& event)
{
    MutexLocker locker(&m_queueMutex);
    m_mouseEvents.push_back(event);
}

std::vector<MouseEvent> InputHandler::TakeMouseEvents()
{
    std::vector<MouseEvent> events;
    MutexLocker locker(&m_queueMutex);
    // Swapping with an empty vector keeps the lock short: the filter's thread never waits while
    // events are being processed.
    events.swap(m_mouseEvents);
    return events;
}

std::vector<WheelEvent> InputHandler::TakeWheelEvents()
{
    std::vector<WheelEvent> events;
    MutexLocker locker(&m_queueMutex);
    events.swap(m_wheelEvents);
    return events;
}

void InputHandler::RegisterMouseEventFilter(EventFilterService* service)
{
    {
        // Mouse events left from an earlier source must not be dispatched as input of the new one.
        // The inner scope frees the queue's mutex before the service is called.
        MutexLocker locker(&m_queueMutex);
        m_mouseEvents.clear();
    }
    if (service)
        service->RegisterEventFilter(m_pFilter.get(), kMouseFilterPriority);
}

void InputHandler::UnregisterMouseEventFilter(EventFilterService* service)
{
    if (service)
        service->UnregisterEventFilter(m_pFilter.get());
}

void InputHandler::SetInputInstallation(InputInstallationImpl* installation)
{
    // The old installation is still read here, so it may be deleted only after this call returns.
    if (m_pInstallation && !installation)
        m_pSetter->UnsetEventSource(m_pInstallation->GetEventSource());
    m_pInstallation = installation;
}

void InputHandler::UpdateEventSource()
{
    // Cheap to repeat each tick, since the setter returns early when the source is already the
    // current one.
    if (m_pInstallation)
        m_pSetter->SetEventSource(m_pInstallation->GetEventSource());
}

void InputHandler::AddKeyboardDevice(Handle handle)
{
    m_keyboardDevices.push_back(handle);
}

void InputHandler::RemoveKeyboardDevice(Handle handle)
{
    RemoveAll(m_keyboardDevices, handle);
}

void InputHandler::AddMouseDevice(Handle handle)
{
    // Duplicates are not filtered: a mouse listed twice would be updated twice and get its works
    // twice per tick.
    m_mouseDevices.push_back(handle);
}

void InputHandler::RemoveMouseDevice(Handle handle)
{
    RemoveAll(m_mouseDevices, handle);
}

void InputHandler::AddDeviceIntegration(InputDeviceIntegration* integration)
{
    m_integrations.push_back(integration);
}

std::vector<InputDeviceIntegration*> InputHandler::GetDeviceIntegrations() const
{
    return m_integrations;
}

// ---- MouseEventFilter ------------------------------------------------------------------

LYR_OBJECT_IMPL(MouseEventFilter)

MouseEventFilter::MouseEventFilter(Object* parent) : Object(parent) {}

MouseEventFilter::~MouseEventFilter() = default;

// A type left off this list never reaches the queue, so a new kind of mouse event has to be added
// here before MouseEventWorks can see it.
bool MouseEventFilter::IsQueuedType(int type)
{
    switch (type) {
    case ProcessEvent::LeftButtonPress:
    case ProcessEvent::LeftButtonRelease:
    case ProcessEvent::LeftButtonDblClick:
    case ProcessEvent::MiddleButtonPress:
    case ProcessEvent::MiddleButtonRelease:
    case ProcessEvent::RightButtonPress:
    case ProcessEvent::RightButtonRelease:
    case ProcessEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

bool MouseEventFilter::OnEventFilter(Object*, ProcessEvent* event)
{
    if (!event || !m_pInputHandler || !IsQueuedType(event->GetType()))
        return false;
    // A mouse type on an event of another class carries no position: nothing to copy.
    if (const auto* mouse = dynamic_cast<const MouseEvent*>(event))
        m_pInputHandler->AppendMouseEvent(*mouse);
    return false;
}

// ---- SourceAttachment ------------------------------------------------------------------

namespace detail {

// Each aim takes a new number. Aiming at A gives 1 and then at B gives 2; when the attach for A
// arrives with 1, it no longer matches and does nothing, while the one carrying 2 attaches B.
std::uint64_t SourceAttachment::Aim(EventFilterService* service, Object* source)
{
    MutexLocker locker(&m_mutex);
    m_pService = service;
    m_pAimed = source;
    return ++m_generation;
}

void SourceAttachment::Attach(std::uint64_t generation)
{
    // Held across the service call, so a Release on another thread either comes first and voids
    // this attach, or waits and then takes the listener off again.
    MutexLocker locker(&m_mutex);
    if (generation != m_generation || !m_pService || !m_pAimed || m_pAttached == m_pAimed)
        return;
    // The service's new listener replaces the one it had.
    m_pService->Initialize(m_pAimed);
    m_pAttached = m_pAimed;
}

void SourceAttachment::Detach(Object* source)
{
    MutexLocker locker(&m_mutex);
    // A late detach must not disturb a newer source: if the listener has moved on to B, a detach
    // meant for A ends here. The pointer is only compared up to this point.
    if (!source || source != m_pAttached)
        return;
    if (m_pService)
        m_pService->ShutDown(source);
    m_pAttached = nullptr;
}

void SourceAttachment::Release()
{
    MutexLocker locker(&m_mutex);
    // Runs on the caller's thread with nothing posted, so the source must not be walking its
    // listeners meanwhile. The new number stops attaches still waiting in that thread's queue.
    ++m_generation;
    if (m_pAttached && m_pService)
        m_pService->ShutDown(m_pAttached);
    m_pAttached = nullptr;
    m_pAimed = nullptr;
}

Object* SourceAttachment::GetAttachedSource()
{
    MutexLocker locker(&m_mutex);
    return m_pAttached;
}

// The aimed source stays recorded, but no attach already posted can match the new number.
std::uint64_t SourceAttachment::Void()
{
    MutexLocker locker(&m_mutex);
    return ++m_generation;
}

} // namespace detail

// ---- EventSourceSetterHelper -----------------------------------------------------------

LYR_OBJECT_IMPL(EventSourceSetterHelper)

EventSourceSetterHelper::EventSourceSetterHelper(InputHandler* handler)
    : Object(String()), m_pInputHandler(handler), m_attachment(std::make_shared<detail::SourceAttachment>())
{
}

EventSourceSetterHelper::~EventSourceSetterHelper()
{
    // Posted calls share ownership of the attachment and may run after this object is gone; they
    // then find an old number or no attached source and do nothing.
    m_attachment->Release();
}

void EventSourceSetterHelper::SetEventFilterService(EventFilterService* service)
{
    MutexLocker locker(&m_mutex);
    m_pService = service;
}

EventFilterService* EventSourceSetterHelper::GetEventFilterService()
{
    MutexLocker locker(&m_mutex);
    return m_pService;
}

void EventSourceSetterHelper::SetEventSource(Object* source)
{
    if (!source)
        return;
    // Comparison and attach share one lock, so two callers cannot both find the same source new.
    MutexLocker locker(&m_mutex);
    if (source == m_pCurrentSource)
        return;
    AttachLocked(source);
}

void EventSourceSetterHelper::SetEventSourceHelper(Object* source)
{
    MutexLocker locker(&m_mutex);
    AttachLocked(source);
}

// The caller holds m_mutex. Aiming happens now, attaching perhaps later on the source's thread.
void EventSourceSetterHelper::AttachLocked(Object* source)
{
    if (!m_pService)
        return;
    std::shared_ptr<detail::SourceAttachment> attachment = m_attachment;
    if (source) {
        const std::uint64_t generation = attachment->Aim(m_pService, source);
        RunOnThreadOf(source, [attachment, generation] { attachment->Attach(generation); });
    } else if (Object* old = m_pCurrentSource) {
        // Voided first, so an attach still on its way cannot put the listener back after the
        // detach.
        attachment->Void();
        RunOnThreadOf(old, [attachment, old] { attachment->Detach(old); });
    }
    // Setter's mutex, then the queue's.
    m_pInputHandler->RegisterMouseEventFilter(m_pService);
    // Records what was asked for, even if the posted attach has not run yet; GetAttachedSource
    // tells what has really happened.
    m_pCurrentSource = source;
}

void EventSourceSetterHelper::UnsetEventSource(Object* source)
{
    MutexLocker locker(&m_mutex);
    if (!m_pService)
        return;
    // The filter goes first and at once, while the listener may leave only later, through a posted
    // call.
    m_pInputHandler->UnregisterMouseEventFilter(m_pService);
    if (source) {
        std::shared_ptr<detail::SourceAttachment> attachment = m_attachment;
        attachment->Void();
        RunOnThreadOf(source, [attachment, source] { attachment->Detach(source); });
    }
    // Forgotten, so that the same source attaches again when it is set again.
    if (source == m_pCurrentSource)
        m_pCurrentSource = nullptr;
}

void EventSourceSetterHelper::Release()
{
    MutexLocker locker(&m_mutex);
    m_attachment->Release();
    m_pCurrentSource = nullptr;
}

Object* EventSourceSetterHelper::GetCurrentEventSource()
{
    MutexLocker locker(&m_mutex);
    return m_pCurrentSource;
}

Object* EventSourceSetterHelper::GetAttachedSource()
{
    // Needs no setter lock: the attachment pointer is set once in the constructor, and the
    // attachment has its own mutex.
    return m_attachment->GetAttachedSource();
}

// The call may run before this returns, while the setter's mutex is still held, so it should touch
// the attachment and not come back into the setter.
void EventSourceSetterHelper::RunOnThreadOf(Object* source, std::function<void()> call)
{
    Thread* sourceThread = source->GetThread();
    if (!sourceThread || sourceThread == Thread::GetCurrentThreadObject()) {
        call();
        return;
    }
    // Posted, not waited for: the source's thread may itself be waiting for the engine.
    auto sourceCall = std::make_unique<SourceCall>(std::move(call));
    // Binding the receiver to the source's thread is what makes the event be delivered there.
    sourceCall->BindWithThread(sourceThread);
    auto* event = new SourceCallEvent(std::move(sourceCall));
    BaseApplication::OnProcessPostEvent(event->Receiver(), event, 0);
}

} // namespace LYR
