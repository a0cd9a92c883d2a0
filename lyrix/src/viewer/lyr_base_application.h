#pragma once

// The application object as far as the object runtime needs it: the process-wide root of
// event delivery. It sends events through the application's and the receiver's event
// listeners to the receiver, and queues, removes and delivers the events posted to the
// objects of every thread. The event loop and the platform integration complete it.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_thread.h"

namespace LYR {

class BaseApplicationPrivate;
class PostEventList;
class ProcessEvent;

// Application attributes; bits 0 to 2 ask for an OpenGL implementation.
enum AppAttribute : int {
    AA_UseDesktopOpenGL = 0,
    AA_UseOpenGLES = 1,
    AA_UseSoftwareOpenGL = 2,
};

class LYR_API BaseApplication : public Object
{
    LYR_OBJECT(BaseApplication, Object)

public:
    // Adopts the calling thread as the application thread.
    BaseApplication();
    // Events still queued on the application thread are deleted undelivered.
    ~BaseApplication() override;

    // Null before the application is constructed and after it is destroyed.
    [[nodiscard]] static BaseApplication* GetInstance();

    // Delivers at once on the calling thread (OnProcessNotify); false without application.
    static bool OnProcessSendEvent(Object* receiver, ProcessEvent* event);
    // Takes ownership of `event` and queues it for the receiver's thread, where it reaches
    // the receiver's OnEvent and is deleted. Higher priorities are delivered first, equal
    // ones in posting order. Callable from any thread; for a null receiver or one without
    // a thread the event is deleted.
    static void OnProcessPostEvent(Object* receiver, ProcessEvent* event, int priority = 0);
    // Delivers the application thread's posted events (of one receiver and one type, 0
    // for any).
    static void OnProcessSendPostedEvents(Object* receiver = nullptr, int eventType = 0);
    // Deletes the queued events of `receiver` (of the calling thread's objects for null)
    // and of `eventType` (0: any) undelivered.
    static void OnProcessRemovePostedEvents(Object* receiver, int eventType = 0);

    // Runs the application thread's event loop (on that thread, when none runs there yet),
    // then delivers the deferred deletes left; the loop's code, or -1.
    static int OnExec();
    // Makes every loop of the application thread return `returnCode`; no loop starts there
    // afterwards while this application lives.
    static void OnExit(int returnCode);
    static void OnQuit();

    // The texts stay empty unless set; they read empty once the process has destroyed them.
    [[nodiscard]] static String GetApplName();
    // An empty name stands for the default (empty) name and clears the name-set flag.
    static void SetAppName(const String& name);
    [[nodiscard]] static String GetApplVersion();
    static void SetApplVersion(const String& version);

    // Bit (value mod 32) of the process's attribute set.
    [[nodiscard]] static bool IsCheckAttribute(AppAttribute attribute);
    static void SetAttribute(AppAttribute attribute, bool on = true);
    [[nodiscard]] static bool IsQuitLockEnabled();
    static void SetQuitLockEnabled(bool enabled);

    // A quit event ends the application's loops with 0.
    bool OnEvent(ProcessEvent* event) override;

    BaseApplicationPrivate& lyr_d();
    const BaseApplicationPrivate& lyr_d() const;

protected:
    explicit BaseApplication(BaseApplicationPrivate& d);

    // Delivers one event: each listener of the application, then (unless the receiver is
    // the application) each listener of the receiver, may consume it; otherwise the
    // receiver's OnEvent answers. Swallowed (true) while the application is destroyed.
    virtual bool OnProcessNotify(Object* receiver, ProcessEvent* event);
    // Asked before an event is queued for a receiver that has queued events already; true
    // when it consumed (deleted) the event: a timer event with the same timer id, a second
    // deferred delete or quit.
    virtual bool CompressEvent(ProcessEvent* event, Object* receiver, PostEventList* postedEvents);

private:
    friend class BaseApplicationPrivate;
    friend class WinApplicationPrivate;
    // Delivers a window-system event with the thread's scope level raised.
    static bool NotifyInternal2(Object* receiver, ProcessEvent* event);
};

// The thread object of the application thread: it stands for the running thread that
// creates the application and is never started.
class LYR_API BaseApplicationThread : public Thread
{
public:
    // Created at the first call; null once destroyed at process exit.
    [[nodiscard]] static BaseApplicationThread* GetInstance();

protected:
    void run() override;

private:
    BaseApplicationThread();
};

} // namespace LYR
