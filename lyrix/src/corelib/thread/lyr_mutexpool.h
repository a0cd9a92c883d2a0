#pragma once

// A fixed set of mutexes handed out by address, for locking many objects
// without a mutex in each.

#include "corelib/lyr_export.h"
#include "corelib/thread/lyr_mutex.h"

#include <atomic>
#include <memory>

namespace LYR {

class LYR_API MutexPool
{
public:
    // size must be positive (asserts). Mutexes are made on first use.
    MutexPool(bool recursive, int size);
    ~MutexPool();
    MutexPool(const MutexPool&) = delete;
    MutexPool& operator=(const MutexPool&) = delete;

    // The mutex for an address: slot (address >> 2) % size. A null address
    // asserts. The mutex lives as long as the pool.
    [[nodiscard]] Mutex* get(const volatile void* address);

private:
    Mutex m_lock;
    std::unique_ptr<std::atomic<Mutex*>[]> m_mutexes;
    int m_size;
    bool m_recursive;
};

} // namespace LYR
