#pragma once

// Helpers shared by the engine's tests: works from lambdas and a collector of engine warnings.

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixwork.h"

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

} // namespace lyr_test
