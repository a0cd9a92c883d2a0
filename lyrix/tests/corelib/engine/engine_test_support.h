#pragma once

// Helpers shared by the engine's tests: works from lambdas, a collector of engine warnings and a
// frame service the test drives.

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/lyr_string.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lyr_test {

class FunctionWork : public LYR::LyrixWork
{
public:
    explicit FunctionWork(std::function<void()> body) : m_body(std::move(body)) {}
    void Run() override { m_body(); }

private:
    std::function<void()> m_body;
};

inline std::shared_ptr<FunctionWork> MakeWork(std::function<void()> body)
{
    return std::make_shared<FunctionWork>(std::move(body));
}

// Collects engine warnings while it lives (one at a time).
class EngineWarnings
{
public:
    EngineWarnings()
    {
        Messages().clear();
        LYR::detail::lyr_SetEngineWarningCapture(&Capture);
    }
    ~EngineWarnings() { LYR::detail::lyr_SetEngineWarningCapture(nullptr); }
    [[nodiscard]] std::vector<std::string> Get() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Messages();
    }

private:
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void Capture(const char* message)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Messages().emplace_back(message ? message : "");
    }
};

// Frames go only when the test releases them (or the engine proceeds to stop); frame n is at
// n microseconds.
class GatedFrames final : public LYR::AbstractFrameAdvanceService
{
public:
    GatedFrames()
        : LYR::AbstractFrameAdvanceService(LYR::ServiceLocator::FrameAdvanceService, LYR::String("gated frames"))
    {
    }
    std::int64_t WaitForNextFrame() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_allowed > 0 || m_proceed; });
        if (m_allowed > 0)
            --m_allowed;
        else
            m_proceed = false;
        return ++m_frame * 1000;
    }
    void Start() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_proceed = false;
    }
    void ProceedToNextFrame() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_proceed = true;
        m_cv.notify_all();
    }
    // Lets `frames` more frames go without waiting for them.
    void Advance(int frames)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_allowed += frames;
        m_cv.notify_all();
    }
    // Runs one frame: returns once the engine waits for the next one, so the frame's
    // distribution and works are over.
    void Step()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_entered > m_released; });
        ++m_released;
        ++m_allowed;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_entered > m_released; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_entered = 0;
    int m_released = 0;
    int m_allowed = 0;
    bool m_proceed = false;
    std::int64_t m_frame = 0;
};

} // namespace lyr_test
