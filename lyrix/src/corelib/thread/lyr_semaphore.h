#pragma once

// Counting semaphore.

#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class SemaphorePrivate;

class LYR_API Semaphore
{
public:
    // n is the initial count and must not be negative (asserts).
    explicit Semaphore(int n = 0);
    // No thread may still wait in acquire.
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits until n are available and takes them. n >= 0 (asserts).
    void acquire(int n = 1);
    // Adds n and wakes every waiter; each takes what it asked for if it fits.
    // n >= 0, and the count must stay within int (both assert).
    void release(int n = 1);
    [[nodiscard]] int Available() const;

    // Internal.
    SemaphorePrivate* lyr_d() const { return m_d.get(); }

private:
    std::unique_ptr<SemaphorePrivate> m_d;
};

} // namespace LYR
