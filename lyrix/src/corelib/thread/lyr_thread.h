#pragma once

// A thread of lyrix: an object that owns one system thread and runs its virtual run there,
// with an event dispatcher and the registry through which an object finds the thread that
// owns it.
//
// Termination is cooperative: terminate never kills the system thread. A requested end is
// carried out at the thread's next setTerminationEnabled(true), sleep or event-loop pass,
// which unwind run; code under run must let that unwinding pass (no catch (...) that
// swallows it).

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class ThreadPrivate;

class LYR_API Thread : public Object
{
    LYR_OBJECT(Thread, Object)

public:
    // Logical priorities; waiters of a WaitCondition wake in this order (higher first).
    // The system priority is only ever lowered (Lowest and Low run niced).
    enum Priority {
        IdlePriority = 0,
        LowestPriority = 1,
        LowPriority = 2,
        NormalPriority = 3,
        HighPriority = 4,
        HighestPriority = 5,
        TimeCriticalPriority = 6,
        InheritPriority = 7,
    };
    LYR_ENUM("Thread::Priority", Priority)

    LYR_SLOT("void start(Priority un_named_arg1 = InheritPriority)", start)
    LYR_SLOT("void terminate()", terminate)
    LYR_SLOT("void quit()", quit)
    LYR_SIGNAL("void started()", started)
    LYR_SIGNAL("void finished()", finished)
    LYR_SIGNAL("void terminated()", terminated)

    static constexpr unsigned long kWaitForever = 0xFFFFFFFFul;

    // Registers the thread under its data's id for ThreadPrivate::threadForId.
    explicit Thread(Object* parent = nullptr);
    // Reports a thread still running; the system thread is left to end on its own.
    ~Thread() override;

    // Starts run on a new system thread; does nothing while the thread runs. A finished
    // thread starts anew.
    void start(Priority priority = InheritPriority);
    // Asks the thread to end (see the header comment); emits terminated and finished.
    void terminate();
    // exit(0).
    void quit();
    // Sets the quit flag and makes every event loop running on the thread return `code`;
    // until the thread starts anew its exec calls return -1 at once.
    void exit(int code);
    // Runs an event loop on the calling thread until exit; its code, or -1.
    int exec();
    // True once the thread has ended (or never started); false on timeout and when called
    // from the thread itself. kWaitForever waits without limit.
    bool wait(unsigned long milliseconds = kWaitForever);

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool isFinished() const;
    // Zero for the system's default. Asserts while the thread runs.
    void setStackSize(unsigned int size);
    [[nodiscard]] unsigned int stackSize() const;
    // The logical priority the thread was last started with.
    [[nodiscard]] Priority GetPriority() const;

    // Signals. Emitted on the thread itself, with the thread's lock released.
    void started();
    void finished();
    void terminated();

    // The Thread object of the calling thread: the one it was started with or adopted
    // (ThreadData::SetCurrentThreadObject); null for any other thread.
    [[nodiscard]] static Thread* GetCurrentThreadObject();
    // The system id of the calling thread (the id message queues key on).
    [[nodiscard]] static unsigned long GetCurrentHandleThread();
    [[nodiscard]] static int idealThreadCount();
    static void sleep(unsigned long seconds);
    static void msleep(unsigned long milliseconds);
    // Sleeps microseconds / 1000 + 1 milliseconds.
    static void usleep(unsigned long microseconds);
    static void yieldCurrentThread();
    // For the calling thread, which must have a current Thread (asserts otherwise). Enabling
    // carries out a termination requested meanwhile: the call does not return then.
    static void setTerminationEnabled(bool enabled = true);
    // The process-wide mutex pool: made by initialize when missing, destroyed by cleanup.
    static void initialize();
    static void cleanup();

    ThreadPrivate& lyr_d();
    const ThreadPrivate& lyr_d() const;

protected:
    Thread(ThreadPrivate& d, Object* parent);

    // The thread's body.
    virtual void run() = 0;

private:
    friend class ThreadPrivate;
};

} // namespace LYR
