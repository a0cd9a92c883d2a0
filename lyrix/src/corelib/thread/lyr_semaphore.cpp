#include "corelib/thread/lyr_semaphore.h"

#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_semaphore_p.h"

#include <climits>

namespace LYR {

namespace {

void lyr_CheckCount(int n, const char* place)
{
    if (n < 0)
        lyr_Assert_X("n >= 0", __FILE__, __LINE__, place, "parameter 'n' must be non-negative");
}

} // namespace

Semaphore::Semaphore(int n)
{
    lyr_CheckCount(n, "Semaphore");
    m_d = std::make_unique<SemaphorePrivate>(n);
}

Semaphore::~Semaphore() = default;

void Semaphore::acquire(int n)
{
    lyr_CheckCount(n, "Semaphore::acquire");
    MutexLocker locker(&m_d->m_mutex);
    while (m_d->m_available < n)
        m_d->m_cond.Wait(&m_d->m_mutex);
    m_d->m_available -= n;
}

void Semaphore::release(int n)
{
    lyr_CheckCount(n, "Semaphore::release");
    MutexLocker locker(&m_d->m_mutex);
    // Signed overflow would be undefined; refuse it with the count unchanged.
    if (n > INT_MAX - m_d->m_available)
        lyr_Assert_X("n <= INT_MAX - available", __FILE__, __LINE__, "Semaphore::release",
                     "the count would overflow");
    m_d->m_available += n;
    m_d->m_cond.NotifyAll();
}

int Semaphore::Available() const
{
    MutexLocker locker(&m_d->m_mutex);
    return m_d->m_available;
}

} // namespace LYR
