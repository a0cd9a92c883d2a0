#pragma once

// The records of the window-system event queue and the queue itself. Internal to the library
// and its tests.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_region.h"
#include "corelib/lyr_export.h"
#include "viewer/lyr_windowsysteminterface.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace LYR {

class LYR_API WindowSystemInterfacePrivate
{
public:
    enum EventType : int {
        GeometryChange = 2,
        ActivatedWindow = 5,
        WindowStateChanged = 6,
        Expose = 18,
        FlushEvents = 32,
        WindowScreenChanged = 33,
        UserInputEvent = 0x100,
        Close = UserInputEvent | 0x01,
        Mouse = UserInputEvent | 0x07,
        NonClientMouse = UserInputEvent | 0x08,
    };

    class LYR_API WindowSystemEvent
    {
    public:
        static constexpr int kSynthetic = 1; // sent without a window
        WindowSystemEvent(int type, int flags) : m_type(type), m_flags(flags) {}
        virtual ~WindowSystemEvent();
        [[nodiscard]] bool IsUserInput() const { return (m_type & UserInputEvent) != 0; }
        int m_type;
        int m_flags;
        bool m_accepted = true;
    };

    class LYR_API GeometryChangeEvent : public WindowSystemEvent
    {
    public:
        GeometryChangeEvent(Window* window, const IntRect& newGeometry, const IntRect& oldGeometry)
            : WindowSystemEvent(GeometryChange, 0), m_window(window), m_newGeometry(newGeometry),
              m_oldGeometry(oldGeometry)
        {
        }
        Window* m_window;
        IntRect m_newGeometry;
        IntRect m_oldGeometry;
    };

    class LYR_API ActivatedWindowEvent : public WindowSystemEvent
    {
    public:
        ActivatedWindowEvent(Window* window, int reason)
            : WindowSystemEvent(ActivatedWindow, 0), m_window(window), m_reason(reason)
        {
        }
        Window* m_window;
        int m_reason;
    };

    class LYR_API WindowStateChangedEvent : public WindowSystemEvent
    {
    public:
        WindowStateChangedEvent(Window* window, int state)
            : WindowSystemEvent(WindowStateChanged, 0), m_window(window), m_newState(state)
        {
        }
        Window* m_window;
        int m_newState;
    };

    class LYR_API ExposeEvent : public WindowSystemEvent
    {
    public:
        ExposeEvent(Window* window, bool exposed, const Region& region)
            : WindowSystemEvent(Expose, 0), m_window(window), m_isExposed(exposed), m_region(region)
        {
        }
        Window* m_window;
        bool m_isExposed;
        Region m_region;
    };

    class LYR_API FlushEventsEvent : public WindowSystemEvent
    {
    public:
        explicit FlushEventsEvent(int processFlags)
            : WindowSystemEvent(FlushEvents, 0), m_processFlags(processFlags)
        {
        }
        int m_processFlags;
    };

    class LYR_API WindowScreenChangedEvent : public WindowSystemEvent
    {
    public:
        WindowScreenChangedEvent(Window* window, Screen* screen)
            : WindowSystemEvent(WindowScreenChanged, 0), m_window(window), m_screen(screen)
        {
        }
        Window* m_window;
        Screen* m_screen;
    };

    class LYR_API CloseEvent : public WindowSystemEvent
    {
    public:
        explicit CloseEvent(Window* window) : WindowSystemEvent(Close, 0), m_window(window) {}
        Window* m_window;
        int m_unused = 0;
    };

    class LYR_API MouseEvent : public WindowSystemEvent
    {
    public:
        MouseEvent(Window* window, int timestamp, int modifiers, const IntPoint& local, const IntPoint& global,
                   int buttons, int source, bool nonClient = false)
            : WindowSystemEvent(nonClient ? NonClientMouse : Mouse, 0), m_window(window), m_timestamp(timestamp),
              m_modifiers(modifiers), m_local(local), m_global(global), m_buttons(buttons), m_source(source)
        {
        }
        Window* m_window;
        int m_timestamp;
        int m_modifiers;
        IntPoint m_local;
        IntPoint m_global;
        int m_buttons;
        int m_source;
    };

    using Records = std::vector<std::unique_ptr<WindowSystemEvent>>;

    // The window of a record being processed on this thread; it reads null once that window is
    // deleted (by a handler of one of the record's deliveries). Guards nest.
    class LYR_API WindowGuard
    {
    public:
        explicit WindowGuard(Window* window);
        ~WindowGuard();
        WindowGuard(const WindowGuard&) = delete;
        WindowGuard& operator=(const WindowGuard&) = delete;
        [[nodiscard]] Window* Get() const { return m_window; }

    private:
        friend class WindowSystemInterfacePrivate;
        Window* m_window;
        WindowGuard* m_outer;
    };

    // Appends under the queue's lock and wakes the application thread's dispatcher when an
    // application exists; true.
    static bool HandleWindowSystemEvent(std::unique_ptr<WindowSystemEvent> record);
    // Takes every queued record, in arrival order.
    [[nodiscard]] static Records TakeRecords();
    // Takes the first queued record or, with `skipUserInput`, the first that is not user input;
    // null when there is none.
    [[nodiscard]] static std::unique_ptr<WindowSystemEvent> TakeFirstRecord(bool skipUserInput);
    // True once after a send that left user input queued (flags bit 0); clears the mark.
    [[nodiscard]] static bool TakeHeldBackInput();
    // The accepted flag (0 or 1) of the last processed record that was not a flush request.
    [[nodiscard]] static int GetLastAccepted();
    // While held, sending processes nothing and the records stay queued: for tests that read
    // what the native window layer queues.
    static void HoldDelivery(bool hold);
    [[nodiscard]] static std::size_t GetQueuedCount();
    // Drops the records of a window that is going away (a dangling target is never delivered)
    // and clears the guards of this thread that hold it.
    static void RemoveRecordsOf(const Window* window);
    // The window a record targets; null for a flush request.
    [[nodiscard]] static Window* GetTarget(const WindowSystemEvent& record);
};

} // namespace LYR
