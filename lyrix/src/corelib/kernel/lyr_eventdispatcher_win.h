#pragma once

// The event dispatcher of every lyrix thread, over the Windows message queue. It owns a
// hidden message-only window and a message hook, so that whatever message loop pumps the
// thread (its own processEvents, a host's GetMessageW/DispatchMessageW loop, Qt's loop through
// the queue descriptor) delivers the thread's timers and posted events.

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/lyr_export.h"

namespace LYR {

class EventDispatcherWin32Private;

// An object that owns a wait handle the dispatcher can wait on; once registered, it
// receives a NotifierActivated event (type 31) whenever the handle is signalled.
class LYR_API EventNotifierSource
{
public:
    virtual ~EventNotifierSource();
    // The wait handle (a Win32 HANDLE).
    [[nodiscard]] virtual void* GetWaitHandle() const = 0;
};

class LYR_API EventDispatcherWin32 : public AbsEventDispatcher
{
    LYR_OBJECT(EventDispatcherWin32, AbsEventDispatcher)

public:
    // For the calling thread; the one-dispatcher rule applies. Window and hook come with the
    // first processEvents (or CreateInternalWindow).
    explicit EventDispatcherWin32(Object* parent = nullptr);
    // Destroys the window; the owner has called closingDown before.
    ~EventDispatcherWin32() override;

    // Creates the window and the hook when missing, then hands the pending timers to Windows.
    void CreateInternalWindow();

    bool OnEvent(ProcessEvent* event) override;

    bool processEvents(int flags) override;
    bool hasPendingEvents() override;
    bool registerTimer(int timerId, int interval, TimerType type, Object* object) override;
    using AbsEventDispatcher::registerTimer;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(Object* object) override;
    [[nodiscard]] std::vector<TimerInfo> registeredTimers(Object* object) const override;
    void wakeUp() override;
    void interrupt() override;
    void flush() override;
    void startingUp() override;
    void closingDown() override;
    // Notifiers must derive from EventNotifierSource; at most 62 are enabled.
    bool registerEventNotifier(Object* notifier) override;
    void unregisterEventNotifier(Object* notifier) override;
    // Delivers the thread's posted events.
    virtual void sendPostedEvents();

    EventDispatcherWin32Private& lyr_d();
    const EventDispatcherWin32Private& lyr_d() const;

protected:
    EventDispatcherWin32(EventDispatcherWin32Private& d, Object* parent);
};

} // namespace LYR
