#pragma once

// Private part of LYR::BaseApplication: the worker that delivers a thread's posted events.
// Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_export.h"
#include "viewer/lyr_base_application.h"

namespace LYR {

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

    ThreadData* m_threadData = nullptr;
};

} // namespace LYR
