#pragma once

// A thread of lyrix, as far as objects need one: the registry through which an object
// finds the thread that owns it, and the calling thread's own Thread object.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class ThreadPrivate;

class LYR_API Thread : public Object
{
    LYR_OBJECT(Thread, Object)

public:
    // Registers the thread under its data's id for ThreadPrivate::threadForId.
    explicit Thread(Object* parent = nullptr);
    ~Thread() override;

    // The Thread object of the calling thread: the one it was started with or adopted
    // (ThreadData::SetCurrentThreadObject); null for any other thread.
    [[nodiscard]] static Thread* GetCurrentThreadObject();

    ThreadPrivate& lyr_d();
    const ThreadPrivate& lyr_d() const;

protected:
    Thread(ThreadPrivate& d, Object* parent);

    // The thread's body.
    virtual void run() = 0;
};

} // namespace LYR
