#pragma once

// Private part of LYR::BaseApplication: the worker that delivers a thread's posted events.
// Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_thread.h"
#include "viewer/lyr_base_application.h"

#include <atomic>

namespace LYR {

class AbsEventDispatcher;
class ThreadData;

class LYR_API BaseApplicationPrivate : public ObjectPrivate
{
public:
    // Adopts the calling thread as the application thread.
    BaseApplicationPrivate();
    // Deletes the events still queued on the application thread and unbinds it.
    ~BaseApplicationPrivate() override;

    // Delivers the posted events of `data`'s thread in order (of one receiver and one type,
    // 0 for any) through the application; the thread's own code calls it. Events posted
    // during the pass wait for the next one.
    static void SendPostedEvents(Object* receiver, int eventType, ThreadData* data);
    // Removes and deletes the first queued timer or zero-timer event of `object` with that
    // timer id.
    static void RemovePostedTimerEvent(Object* object, int timerId);

    // The application thread's dispatcher, made once while the application is built; this
    // one is a Windows GUI dispatcher whose parent is nobody.
    virtual AbsEventDispatcher* CreateEventDispatcher();
    [[nodiscard]] virtual bool CanQuit();
    // Posts a quit event to the application when its loop runs and nothing holds it back.
    static void MaybeQuit();

    ThreadData* m_threadData = nullptr;
    bool m_inExec = false;
    // Nothing in the library takes a quit lock; the count is kept for hosts that add one.
    int m_quitLockCount = 0;
    // The application dispatcher (of the application thread, or of no thread).
    static std::atomic<AbsEventDispatcher*> m_eventDispatcher;

    // Closes down and deletes the application's dispatcher, if any, first unhooking it from
    // the thread data when it is the thread's.
    void DeleteEventDispatcher();
};

namespace detail {

// Whether the calling thread is the application's; false while there is no application.
[[nodiscard]] inline bool lyr_IsApplicationThread()
{
    const BaseApplication* application = BaseApplication::GetInstance();
    return application && Thread::GetCurrentThreadObject() == application->GetThread();
}

} // namespace detail

} // namespace LYR
