/*
 * Keeps each work's weak references to the works it waits for, and passes engine warnings on to an
 * optional capture and then to Bugcheck. Nothing here orders or runs a work; the list is only
 * stored for a scheduler to read. The list takes no lock, whereas the capture is atomic and can be
 * swapped while pool threads report.
 */
#include "corelib/engine/lyr_lyrixwork.h"

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/lyr_global.h"

#include <algorithm>
#include <atomic>

namespace LYR {

class LyrixWorkPrivate
{
public:
    explicit LyrixWorkPrivate(LyrixWork* q) : m_pWork(q) {}
    LyrixWork* m_pWork;
    std::vector<std::weak_ptr<LyrixWork>> m_dependencies;
};

LyrixWork::LyrixWork() : m_d(std::make_unique<LyrixWorkPrivate>(this)) {}

// Defined here because destroying the unique_ptr needs the complete LyrixWorkPrivate.
LyrixWork::~LyrixWork() = default;

void LyrixWork::AddDependency(const std::weak_ptr<LyrixWork>& dependency)
{
    m_d->m_dependencies.push_back(dependency);
}

void LyrixWork::RemoveDependency(const std::weak_ptr<LyrixWork>&)
{
    auto& list = m_d->m_dependencies;
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const std::weak_ptr<LyrixWork>& w) { return !w.expired(); }),
        list.end());
}

std::vector<std::weak_ptr<LyrixWork>> LyrixWork::GetDependencies() const
{
    return m_d->m_dependencies;
}

bool LyrixWork::HasDependencies() const
{
    return !m_d->m_dependencies.empty();
}

namespace detail {

namespace {
std::atomic<EngineWarningCapture> g_engineWarningCapture{nullptr};
}

void lyr_EngineWarning(const char* message, const char* file, int line)
{
    // Loaded once into a local, so a capture cleared by another thread cannot become null between
    // the test and the call.
    if (EngineWarningCapture capture = g_engineWarningCapture.load())
        capture(message);
    Bugcheck::Warning(message, file, line);
}

void lyr_SetEngineWarningCapture(EngineWarningCapture capture)
{
    g_engineWarningCapture.store(capture);
}

} // namespace detail
} // namespace LYR
