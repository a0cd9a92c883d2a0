#pragma once

// The hub of an input component's back end: one table per kind of input twin, the mouse events
// queued since the last tick, the device integrations, the event filter that fills the queue
// and the setter that puts it on the event source.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "corelib/thread/lyr_mutex.h"
#include "interaction/backend/lyr_internalcoordtuning_p.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace LYR {

class AbsInternalInputCommand;
class CommandContainerManager;
class EventFilterService;
class EventSourceSetterHelper;
class InputDeviceIntegration;
class InputInstallationImpl;
class InternalCommand;
class InternalCoordinate;
class InternalCoordLocationListener;
class InternalCoordTuning;
class InternalInputCommand;
class InternalMouseDevice;
class InternalMouseEventHandler;
class KeyboardDeviceImpl;
class KeyboardHandlerImpl;
class LyrixWork;
class MouseEventFilter;

using AxisSettingManager = ResourceManager<InternalCoordTuning, 16>;
using AxisManager = ResourceManager<InternalCoordinate, 16>;
using AnalogAxisInputManager = ResourceManager<InternalCoordLocationListener, 16>;
using ActionManager = ResourceManager<InternalCommand, 16>;
using ActionInputManager = ResourceManager<InternalInputCommand, 16>;

class LYR_API InputHandler
{
public:
    static constexpr int kMouseFilterPriority = 513;

    InputHandler();
    // Deletes the twins, the filter, the setter and an installation twin still set (its
    // factory's Destroy never came); integrations are not owned.
    ~InputHandler();
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    // Any thread (the filter's, on the source's thread).
    void AppendMouseEvent(const MouseEvent& event);
    // The queue so far, in arrival order, leaving it empty.
    [[nodiscard]] std::vector<MouseEvent> TakeMouseEvents();
    [[nodiscard]] std::vector<WheelEvent> TakeWheelEvents();

    // Drops the queued events, then registers the filter (priority 513); null does nothing.
    void RegisterMouseEventFilter(EventFilterService* service);
    void UnregisterMouseEventFilter(EventFilterService* service);

    // Null unsets: the old installation's source is let go.
    void SetInputInstallation(InputInstallationImpl* installation);
    [[nodiscard]] InputInstallationImpl* GetInputInstallation() const { return m_pInstallation; }
    // Offers the installation's source to the setter; first thing of every tick.
    void UpdateEventSource();

    void AddKeyboardDevice(Handle handle);
    void RemoveKeyboardDevice(Handle handle);
    void AddMouseDevice(Handle handle);
    void RemoveMouseDevice(Handle handle);
    [[nodiscard]] const std::vector<Handle>& GetKeyboardDevices() const { return m_keyboardDevices; }
    [[nodiscard]] const std::vector<Handle>& GetMouseDevices() const { return m_mouseDevices; }

    void AddDeviceIntegration(InputDeviceIntegration* integration);
    [[nodiscard]] std::vector<InputDeviceIntegration*> GetDeviceIntegrations() const;

    [[nodiscard]] ResourceManager<KeyboardDeviceImpl, 8>& GetKeyboardDeviceManager()
    {
        return *m_keyboardDeviceManager;
    }
    [[nodiscard]] ResourceManager<KeyboardHandlerImpl, 16>& GetKeyboardHandlerManager()
    {
        return *m_keyboardHandlerManager;
    }
    [[nodiscard]] ResourceManager<InternalMouseDevice, 8>& GetMouseDeviceManager() { return *m_mouseDeviceManager; }
    [[nodiscard]] ResourceManager<InternalMouseEventHandler, 16>& GetMouseHandlerManager()
    {
        return *m_mouseHandlerManager;
    }
    [[nodiscard]] AxisSettingManager& GetAxisSettingManager() { return *m_axisSettingManager; }
    [[nodiscard]] AxisManager& GetAxisManager() { return *m_axisManager; }
    [[nodiscard]] AnalogAxisInputManager& GetAnalogAxisInputManager() { return *m_analogAxisInputManager; }
    [[nodiscard]] ActionManager& GetActionManager() { return *m_actionManager; }
    [[nodiscard]] ActionInputManager& GetActionInputManager() { return *m_actionInputManager; }
    [[nodiscard]] CommandContainerManager& GetCommandContainerManager() { return *m_commandContainerManager; }

    // The live input command behind `key`, or null.
    [[nodiscard]] AbsInternalInputCommand* LookupInputCommand(NodeKey key) const;

    // Engine thread, once per tick: the queues are cut, every mouse brought up to date (also
    // without events), and when there were events one dispatcher work made per pair of a
    // mouse and a mouse handler bound to it, by mouse, then by handler.
    [[nodiscard]] std::vector<std::shared_ptr<LyrixWork>> MouseEventWorks();

    [[nodiscard]] MouseEventFilter* GetMouseEventFilter() const { return m_pFilter.get(); }
    [[nodiscard]] EventSourceSetterHelper* GetEventSourceSetter() const { return m_pSetter.get(); }

private:
    std::unique_ptr<ResourceManager<KeyboardDeviceImpl, 8>> m_keyboardDeviceManager;
    std::unique_ptr<ResourceManager<KeyboardHandlerImpl, 16>> m_keyboardHandlerManager;
    std::unique_ptr<ResourceManager<InternalMouseDevice, 8>> m_mouseDeviceManager;
    std::unique_ptr<ResourceManager<InternalMouseEventHandler, 16>> m_mouseHandlerManager;
    std::vector<Handle> m_keyboardDevices;
    std::vector<Handle> m_mouseDevices;
    std::unique_ptr<MouseEventFilter> m_pFilter;
    std::vector<MouseEvent> m_mouseEvents;
    std::vector<WheelEvent> m_wheelEvents;
    Mutex m_queueMutex;
    std::unique_ptr<AxisSettingManager> m_axisSettingManager;
    std::unique_ptr<AxisManager> m_axisManager;
    std::unique_ptr<AnalogAxisInputManager> m_analogAxisInputManager;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<ActionInputManager> m_actionInputManager;
    std::unique_ptr<CommandContainerManager> m_commandContainerManager;
    std::vector<InputDeviceIntegration*> m_integrations;
    InputInstallationImpl* m_pInstallation = nullptr;
    std::unique_ptr<EventSourceSetterHelper> m_pSetter;
};

// Copies the mouse events of the event source into the handler's queue; consumes nothing.
class LYR_API MouseEventFilter : public Object
{
    LYR_OBJECT(MouseEventFilter, Object)

public:
    explicit MouseEventFilter(Object* parent = nullptr);
    ~MouseEventFilter() override;

    void SetInputHandler(InputHandler* handler) { m_pInputHandler = handler; }
    // Queues presses and releases of the three buttons, left double clicks and moves; false.
    bool OnEventFilter(Object* watched, ProcessEvent* event) override;

    // Whether OnEventFilter queues events of this type.
    [[nodiscard]] static bool IsQueuedType(int type);

private:
    InputHandler* m_pInputHandler = nullptr;
};

namespace detail {

// Who listens to what, shared with the events posted to the source's thread: the service's
// listener joins and leaves the source's listener list only there (or while that thread waits
// for the engine to stop), since the source walks the list without a lock.
class SourceAttachment
{
public:
    // Aims at `source` through `service`; earlier attaches still on their way are voided.
    [[nodiscard]] std::uint64_t Aim(EventFilterService* service, Object* source);
    // Puts the listener on the aimed source unless `generation` is no longer current.
    void Attach(std::uint64_t generation);
    // Takes the listener off `source` if it is on it.
    void Detach(Object* source);
    // Takes the listener off whatever it is on and voids every attach on its way.
    void Release();
    [[nodiscard]] Object* GetAttachedSource();
    // Voids attaches on their way without touching the listener.
    std::uint64_t Void();

private:
    Mutex m_mutex;
    std::uint64_t m_generation = 0;
    EventFilterService* m_pService = nullptr;
    Object* m_pAimed = nullptr;    // the source an attach on its way is for
    Object* m_pAttached = nullptr; // the source the listener is on
};

} // namespace detail

// Puts the engine's event filter service on the event source and the mouse filter in the
// service, once per distinct source. Engine thread, but for the service's hand-over.
class LYR_API EventSourceSetterHelper : public Object
{
    LYR_OBJECT(EventSourceSetterHelper, Object)

public:
    LYR_SLOT("void SetEventSourceHelper(Object*)", SetEventSourceHelper)

public:
    explicit EventSourceSetterHelper(InputHandler* handler);
    // Takes the listener off the source.
    ~EventSourceSetterHelper() override;

    void SetEventFilterService(EventFilterService* service);
    [[nodiscard]] EventFilterService* GetEventFilterService();
    // A null or the current source does nothing; without a service nothing changes and the
    // next tick tries again.
    void SetEventSource(Object* source);
    // The same without the checks: a null source takes the listener off.
    void SetEventSourceHelper(Object* source);
    // Unregisters the filter, takes the listener off the source and forgets it, so that the
    // same source can be set again.
    void UnsetEventSource(Object* source);
    // The engine stops (its host waits): the listener leaves at once and the source is
    // forgotten.
    void Release();

    [[nodiscard]] Object* GetCurrentEventSource();
    // The source the service's listener is on now; null before the attach ran.
    [[nodiscard]] Object* GetAttachedSource();

private:
    void AttachLocked(Object* source);
    // Runs `call` on the source's thread: at once when that is this thread (or it has none),
    // else through a posted event.
    static void RunOnThreadOf(Object* source, std::function<void()> call);

    EventFilterService* m_pService = nullptr;
    InputHandler* m_pInputHandler;
    Object* m_pCurrentSource = nullptr;
    Mutex m_mutex;
    std::shared_ptr<detail::SourceAttachment> m_attachment;
};

} // namespace LYR
