#pragma once

// Private part of LYR::ReadWriteLock. Internal to the library and its tests.

#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_readwritelock.h"
#include "corelib/thread/lyr_waitcondition.h"

#include <map>
#include <thread>

namespace LYR {

class ReadWriteLockPrivate
{
public:
    explicit ReadWriteLockPrivate(bool recursive) : m_recursive(recursive) {}

    Mutex m_mutex;
    WaitCondition m_readerWait;
    WaitCondition m_writerWait;
    // > 0: read locks held; < 0: minus the write depth; 0: free.
    int m_accessCount = 0;
    int m_waitingReaders = 0;
    int m_waitingWriters = 0;
    const bool m_recursive;
    // Kept in recursive mode only.
    std::thread::id m_currentWriter;
    std::map<std::thread::id, int> m_currentReaders;
};

} // namespace LYR
