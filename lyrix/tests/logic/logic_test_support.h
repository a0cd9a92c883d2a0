#pragma once

// A frame-advance service for the logic tests: frames are handed out when the test allows
// them, or freely (a short sleep apart); frame n of a run is at n periods after the start.

#include "corelib/lyr_string.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace lyr_test {

class PacedFrames : public LYR::AbstractFrameAdvanceService
{
public:
    static constexpr std::int64_t kSixtieth = 16'666'667; // ns

    PacedFrames()
        : LYR::AbstractFrameAdvanceService(LYR::ServiceLocator::FrameAdvanceService, LYR::String("paced frames"))
    {
    }

    std::int64_t WaitForNextFrame() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_free) {
            const int sleep = m_sleepMicroseconds;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(sleep));
            lock.lock();
        } else {
            m_cv.wait(lock, [this] { return m_allowed > 0 || m_proceed || m_free; });
            if (m_allowed > 0)
                --m_allowed;
        }
        m_proceed = false;
        ++m_handedOut;
        return m_handedOut * m_period;
    }
    void Start() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_proceed = false;
        m_handedOut = 0;
        m_period = m_nextPeriod;
    }
    void ProceedToNextFrame() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_proceed = true;
        m_cv.notify_all();
    }

    void Advance(int frames)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_allowed += frames;
        m_cv.notify_all();
    }
    void SetFree(bool free, int sleepMicroseconds = 1000)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free = free;
        m_sleepMicroseconds = sleepMicroseconds;
        m_cv.notify_all();
    }
    // Takes effect at the next start.
    void SetPeriod(std::int64_t ns)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nextPeriod = ns;
    }
    // Frames handed out since the last start.
    [[nodiscard]] std::int64_t GetHandedOut() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handedOut;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_allowed = 0;
    bool m_proceed = false;
    bool m_free = false;
    int m_sleepMicroseconds = 1000;
    std::int64_t m_handedOut = 0;
    std::int64_t m_period = kSixtieth;
    std::int64_t m_nextPeriod = kSixtieth;
};

} // namespace lyr_test
