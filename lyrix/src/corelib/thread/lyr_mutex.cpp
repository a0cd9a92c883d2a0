#include "corelib/thread/lyr_mutex.h"

#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace LYR {

// The owner is tracked explicitly: relocking a plain mutex on its own thread is undefined, and we
// need a busy error there instead. Its accesses are relaxed: a thread only asks whether it is the
// owner itself, and it always sees its own last store. The lock spins a little before it sleeps:
// the critical sections it guards are short, and a contended lock that sleeps at once costs a
// system call on each side.
class MutexPrivate
{
public:
    explicit MutexPrivate(bool recursive) : m_recursive(recursive)
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
#if defined(__GLIBC__)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
        pthread_mutex_init(&m_lock, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~MutexPrivate() { pthread_mutex_destroy(&m_lock); }
    MutexPrivate(const MutexPrivate&) = delete;
    MutexPrivate& operator=(const MutexPrivate&) = delete;

    pthread_mutex_t m_lock;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0; // touched only by the owning thread
    const bool m_recursive;
};

Mutex::Mutex(RecursionMode mode) : m_d(std::make_shared<MutexPrivate>(mode == Recursive)) {}

Mutex::Mutex(const Mutex& other) = default;

Mutex& Mutex::operator=(const Mutex& other) = default;

Mutex::~Mutex() = default;

void Mutex::Lock()
{
    MutexPrivate* d = m_d.get();
    const std::thread::id self = std::this_thread::get_id();
    if (d->m_owner.load(std::memory_order_relaxed) == self) {
        if (!d->m_recursive)
            throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy));
        ++d->m_depth;
        return;
    }
    pthread_mutex_lock(&d->m_lock);
    d->m_owner.store(self, std::memory_order_relaxed);
    d->m_depth = 1;
}

bool Mutex::TryLock()
{
    MutexPrivate* d = m_d.get();
    const std::thread::id self = std::this_thread::get_id();
    if (d->m_owner.load(std::memory_order_relaxed) == self) {
        if (!d->m_recursive)
            return false;
        ++d->m_depth;
        return true;
    }
    if (pthread_mutex_trylock(&d->m_lock) != 0)
        return false;
    d->m_owner.store(self, std::memory_order_relaxed);
    d->m_depth = 1;
    return true;
}

void Mutex::Unlock()
{
    MutexPrivate* d = m_d.get();
    if (d->m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
    if (--d->m_depth > 0)
        return;
    d->m_owner.store(std::thread::id(), std::memory_order_relaxed);
    pthread_mutex_unlock(&d->m_lock);
}

bool Mutex::IsRecursive() const
{
    return m_d->m_recursive;
}

MutexLocker::MutexLocker(Mutex* mutex) : m_mutex(mutex)
{
    Relock();
}

MutexLocker::~MutexLocker()
{
    if (m_locked && m_mutex) {
        try {
            m_mutex->Unlock();
        } catch (...) {
            // The lock was released behind the locker's back; nothing to undo.
        }
    }
}

void MutexLocker::Unlock()
{
    if (m_locked && m_mutex) {
        m_mutex->Unlock();
        m_locked = false;
    }
}

void MutexLocker::Relock()
{
    if (!m_locked && m_mutex) {
        m_mutex->Lock();
        m_locked = true;
    }
}

} // namespace LYR
