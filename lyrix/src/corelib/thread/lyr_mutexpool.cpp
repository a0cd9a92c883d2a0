/*
 * Hands out mutexes by address from fixed slots, creating each on first use. Addresses in the same
 * slot share a mutex, so unrelated objects can block each other. A filled slot is read without a
 * lock; only filling it takes m_lock.
 */
#include "corelib/thread/lyr_mutexpool.h"

#include "corelib/lyr_global.h"

#include <cstdint>

namespace LYR {

MutexPool::MutexPool(bool recursive, int size) : m_size(size), m_recursive(recursive)
{
    // A zero size would divide by zero in get().
    if (size <= 0)
        lyr_Assert_X("size > 0", __FILE__, __LINE__, "MutexPool::MutexPool()", "'size' must be positive");
    m_mutexes = std::make_unique<std::atomic<Mutex*>[]>(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        m_mutexes[i].store(nullptr, std::memory_order_relaxed);
}

MutexPool::~MutexPool()
{
    MutexLocker locker(&m_lock);
    for (int i = 0; i < m_size; ++i)
        delete m_mutexes[i].exchange(nullptr);
}

Mutex* MutexPool::get(const volatile void* address)
{
    if (!address)
        lyr_Assert_X("pAddress != nullptr", __FILE__, __LINE__, "MutexPool::get()",
                     "'address' argument cannot be zero");
    // Address 0x1004 with 128 slots: 1025 % 128 = slot 1.
    const std::size_t slot = (reinterpret_cast<std::uintptr_t>(address) >> 2) % static_cast<std::uintptr_t>(m_size);
    Mutex* mutex = m_mutexes[slot].load(std::memory_order_acquire);
    if (mutex)
        return mutex;
    MutexLocker locker(&m_lock);
    // Another thread may have filled the slot before m_lock was taken.
    mutex = m_mutexes[slot].load(std::memory_order_relaxed);
    if (!mutex) {
        mutex = new Mutex(m_recursive ? Mutex::Recursive : Mutex::NonRecursive);
        // Pairs with the acquire load above: whoever sees the pointer sees a built Mutex.
        m_mutexes[slot].store(mutex, std::memory_order_release);
    }
    return mutex;
}

} // namespace LYR
