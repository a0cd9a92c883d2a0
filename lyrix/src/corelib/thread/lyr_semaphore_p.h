#pragma once

// Private part of LYR::Semaphore. Internal to the library and its tests.

#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_waitcondition.h"

namespace LYR {

class SemaphorePrivate
{
public:
    explicit SemaphorePrivate(int n) : m_available(n) {}

    Mutex m_mutex;
    WaitCondition m_cond;
    int m_available;
};

} // namespace LYR
