/*
 * Gives each storage object a process-wide slot number and keeps the values in per-thread tables
 * indexed by it. The registry, guarded by its lock, records which slots are taken and how their
 * values are destroyed; a table is reached through the calling thread's ThreadData without that
 * lock. Set creates the table on first use, and Finish empties and frees it.
 */
#include "corelib/thread/lyr_threadstorage.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread_p.h"

#include <cstdio>
#include <mutex>

namespace LYR {

namespace {

struct StorageSlot {
    bool m_inUse = false;
    void (*m_destructor)(void*) = nullptr;
};

struct StorageRegistry {
    std::mutex m_lock;
    StorageSlot m_slots[ThreadStorageData::MAX_THREAD_STORAGE];
};

StorageRegistry& lyr_StorageRegistry()
{
    static StorageRegistry* registry = new StorageRegistry; // outlives every thread's end
    return *registry;
}

// Null, after the report, for a thread without ThreadData, so both callers check the result.
ThreadData* lyr_StorageThreadData()
{
    ThreadData* data = ThreadData::Current();
    if (!data)
        Bugcheck::debugger("ThreadStorage может использоваться только с запущенными потоками Thread", __FILE__,
                           __LINE__);
    return data;
}

} // namespace

ThreadStorageData::ThreadStorageData(void (*destructor)(void*)) : m_id(-1)
{
    StorageRegistry& registry = lyr_StorageRegistry();
    std::lock_guard<std::mutex> guard(registry.m_lock);
    int id = 0;
    // Search and claim share one lock, so two constructors cannot take the same slot. With 0 and 1
    // taken and 2 free, the scan stops at 2.
    while (id < MAX_THREAD_STORAGE && registry.m_slots[id].m_inUse)
        ++id;
    if (!(id >= 0 && id < MAX_THREAD_STORAGE))
        lyr_Assert("id >= 0 && id < MAX_THREAD_STORAGE", __FILE__, __LINE__);
    registry.m_slots[id].m_inUse = true;
    registry.m_slots[id].m_destructor = destructor;
    m_id = id;
}

ThreadStorageData::~ThreadStorageData()
{
    StorageRegistry& registry = lyr_StorageRegistry();
    std::lock_guard<std::mutex> guard(registry.m_lock);
    registry.m_slots[m_id].m_inUse = false;
    registry.m_slots[m_id].m_destructor = nullptr;
}

void** ThreadStorageData::Get() const
{
    ThreadData* data = lyr_StorageThreadData();
    // A stored null counts as no value: after Set(nullptr), Get returns null although Set returned
    // the slot's place.
    if (!data || !data->m_storage || !data->m_storage[m_id])
        return nullptr;
    return &data->m_storage[m_id];
}

void** ThreadStorageData::Set(void* value)
{
    ThreadData* data = lyr_StorageThreadData();
    if (!data)
        return nullptr;
    // The trailing parentheses zero the table; Get, Set and Finish recognise an empty slot by its
    // null.
    if (!data->m_storage)
        data->m_storage = new void*[MAX_THREAD_STORAGE]();
    void*& slot = data->m_storage[m_id];
    if (void* old = slot) {
        // Cleared first, so a destructor that calls Get finds no value instead of the one being
        // destroyed.
        slot = nullptr;
        void (*destructor)(void*) = nullptr;
        {
            // The destructor is copied under the lock but called after its release, because it may
            // itself create or destroy a ThreadStorageData, which takes the same non-recursive
            // lock.
            StorageRegistry& registry = lyr_StorageRegistry();
            std::lock_guard<std::mutex> guard(registry.m_lock);
            destructor = registry.m_slots[m_id].m_destructor;
        }
        if (destructor)
            destructor(old);
    }
    slot = value;
    return &slot;
}

void ThreadStorageData::Finish(void** table)
{
    if (!table)
        return;
    StorageRegistry& registry = lyr_StorageRegistry();
    for (int i = 0; i < MAX_THREAD_STORAGE; ++i) {
        void* value = table[i];
        if (!value)
            continue;
        void (*destructor)(void*) = nullptr;
        {
            std::lock_guard<std::mutex> guard(registry.m_lock);
            // A value whose slot has been freed has no destructor left to call; it is reported
            // below and its pointer dropped.
            if (registry.m_slots[i].m_inUse)
                destructor = registry.m_slots[i].m_destructor;
        }
        table[i] = nullptr;
        if (destructor) {
            destructor(value);
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "ThreadStorage: thread %p exited after ThreadStorage destroyed",
                          static_cast<void*>(Thread::GetCurrentThreadObject()));
            Bugcheck::debugger(text, __FILE__, __LINE__);
        }
    }
    delete[] table;
}

} // namespace LYR
