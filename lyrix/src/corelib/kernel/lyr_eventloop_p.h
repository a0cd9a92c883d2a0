#pragma once

// Private part of LYR::EventLoop. Internal to the library and its tests.

#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_object_p.h"

#include <atomic>

namespace LYR {

class EventLoopPrivate : public ObjectPrivate
{
public:
    // Exit stores the code before the flag; exec reads the flag once per pass.
    std::atomic<bool> m_exit{true};
    std::atomic<int> m_returnCode{-1};
};

} // namespace LYR
