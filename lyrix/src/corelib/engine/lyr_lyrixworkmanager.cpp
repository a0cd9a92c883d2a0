/*
 * Turns a list of works into pool tasks, starts those with nothing to wait for, and starts the
 * rest as their dependencies finish. ScheduleWorks wraps the works, registers the dependency pairs
 * and then calls Launch; a task ends in TaskFinished, which releases its dependents and, when
 * nothing is pending any more, completes the future that WaitForAll waits on. The pooler's mutex
 * guards the pairs, the started flags and the current future, so pairs have to be registered
 * before their tasks are launched.
 */
#include "corelib/engine/lyr_lyrixworkmanager.h"

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_thread.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace LYR {

// ---- runnables -------------------------------------------------------------------------

RunnableInterface::~RunnableInterface() = default;
void RunnableInterface::SetDependencyHandler(DependencyHandler* handler)
{
    m_pDependencyHandler = handler;
}
DependencyHandler* RunnableInterface::GetDependencyHandler() const
{
    return m_pDependencyHandler;
}
int RunnableInterface::GetTag() const
{
    return m_tag;
}
void RunnableInterface::SetTag(int tag)
{
    m_tag = tag;
}
void RunnableInterface::SetStarted(bool started)
{
    m_started = started;
}
bool RunnableInterface::IsStarted() const
{
    return m_started;
}
void RunnableInterface::SetPooler(ThreadPooler* pooler)
{
    m_pPooler = pooler;
}

AspectTaskRunnable::AspectTaskRunnable(std::shared_ptr<LyrixWork> work) : m_work(std::move(work)) {}

void AspectTaskRunnable::Run()
{
    // A failed work must still finish its task, or the frame would never end.
    try {
        m_work->Run();
    } catch (const std::exception& e) {
        const std::string text = std::string("A work of the frame failed: ") + e.what();
        detail::lyr_EngineWarning(text.c_str(), __FILE__, __LINE__);
    } catch (...) {
        detail::lyr_EngineWarning("A work of the frame failed", __FILE__, __LINE__);
    }
    // Comes last because it may start dependents and complete the future, both of which require
    // that the work has already run.
    if (m_pPooler)
        m_pPooler->TaskFinished(this);
}

SyncTaskRunnable::SyncTaskRunnable(Function function, void* value, std::atomic<int>* countdown)
    : m_function(function), m_value(value), m_pCountdown(countdown)
{
}

void SyncTaskRunnable::Run()
{
    try {
        m_function(m_value);
    } catch (...) {
        // The exception is swallowed so that the countdown below still drops; otherwise the
        // sibling tasks would spin for ever.
        detail::lyr_EngineWarning("A function run on every pool thread failed", __FILE__, __LINE__);
    }
    m_pCountdown->fetch_sub(1);
    // Holding the thread until the count reaches zero keeps the pool from giving it a second
    // sibling, which is what spreads the n calls over n threads.
    while (m_pCountdown->load() > 0)
        Thread::yieldCurrentThread();
    if (m_pPooler)
        m_pPooler->TaskFinished(this);
}

// Ignoring the handler and returning null below makes LaunchReady start this task at once and
// TaskFinished look for no dependents.
void SyncTaskRunnable::SetDependencyHandler(DependencyHandler*) {}
DependencyHandler* SyncTaskRunnable::GetDependencyHandler() const
{
    return nullptr;
}

// ---- DependencyHandler -----------------------------------------------------------------

void DependencyHandler::AddDependencies(std::vector<Pair> pairs)
{
    // Sorted before the lock is taken, so other threads wait only for the insertion and the merge.
    std::sort(pairs.begin(), pairs.end());
    MutexLocker locker(m_pMutex);
    const std::size_t middle = m_pairs.size();
    m_pairs.insert(m_pairs.end(), pairs.begin(), pairs.end());
    // Both halves are sorted already; merging them restores the order that the binary search in
    // HasDependencies relies on.
    std::inplace_merge(m_pairs.begin(), m_pairs.begin() + std::ptrdiff_t(middle), m_pairs.end());
}

bool DependencyHandler::HasDependencies(RunnableInterface* runnable) const
{
    // Null orders before any other dependency pointer, so the search lands on the first pair of
    // this runnable, if it has one.
    const auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), Pair(runnable, nullptr));
    return it != m_pairs.end() && it->first == runnable;
}

// Compacts the pairs in place, which keeps them sorted, and collects the tasks that waited for the
// finished one. A collected task may still wait for others: if C depends on A and B, A's end
// returns C, but the pair (C, B) remains and LaunchReady passes C over until B ends.
std::vector<RunnableInterface*> DependencyHandler::ReleaseDependents(RunnableInterface* finished)
{
    std::vector<RunnableInterface*> dependents;
    auto out = m_pairs.begin();
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
        // The pool deletes the finished task after its run, so no pair may keep its pointer.
        if (it->first == finished)
            continue;
        if (it->second == finished) {
            if (!it->first->IsStarted())
                dependents.push_back(it->first);
            continue;
        }
        *out++ = *it;
    }
    m_pairs.erase(out, m_pairs.end());
    return dependents;
}

// ---- ThreadPooler ----------------------------------------------------------------------

ThreadPooler::ThreadPooler(Object* parent) : Object(parent)
{
    // The engine's pool never shrinks, so frames never pay for thread creation.
    m_pool.SetExpiryTimeout(-1);
}

ThreadPooler::~ThreadPooler()
{
    // Running tasks still call TaskFinished, which uses the mutex and the future, so they must end
    // before either is destroyed.
    m_pool.WaitForDone();
    delete m_pCurrentFuture;
}

QFutureInterface<void> ThreadPooler::Launch(const std::vector<RunnableInterface*>& runnables)
{
    MutexLocker locker(&m_mutex);
    // A launch made while earlier tasks are pending joins their future, so waiting on it covers
    // both batches.
    if (!m_pCurrentFuture)
        m_pCurrentFuture = new QFutureInterface<void>();
    if (!runnables.empty())
        m_pCurrentFuture->ReportStarted();
    // Counts tasks that are still blocked as well, so the future cannot finish while a dependent
    // waits. With B depending on A the count is 2; A's end leaves 1 and starts B, and B's end
    // leaves 0.
    m_pendingCount.fetch_add(int(runnables.size()));
    LaunchReady(runnables);
    return *m_pCurrentFuture;
}

QFutureInterface<void> ThreadPooler::CurrentFuture()
{
    MutexLocker locker(&m_mutex);
    if (m_pCurrentFuture)
        return *m_pCurrentFuture;
    // Already marked as finished, so a caller that waits on it returns at once.
    return QFutureInterface<void>(QFutureInterfaceBase::Started | QFutureInterfaceBase::Finished |
                                  QFutureInterfaceBase::Canceled);
}

void ThreadPooler::LaunchReady(const std::vector<RunnableInterface*>& runnables)
{
    for (RunnableInterface* r : runnables) {
        DependencyHandler* handler = r->GetDependencyHandler();
        // A task that is passed over here is not lost: it is offered again when one of its
        // dependencies finishes. The started check also covers a dependent listed twice because of
        // a duplicate pair.
        if ((handler && handler->HasDependencies(r)) || r->IsStarted())
            continue;
        // The flag and the pooler are set before Start, since the task may run on another thread
        // immediately and its Run reads the pooler.
        r->SetStarted(true);
        r->SetPooler(this);
        m_pool.Start(r, 0);
    }
}

void ThreadPooler::TaskFinished(RunnableInterface* runnable)
{
    MutexLocker locker(&m_mutex);
    m_pendingCount.fetch_sub(1);
    if (DependencyHandler* handler = runnable->GetDependencyHandler())
        LaunchReady(handler->ReleaseDependents(runnable));
    // Runs under the same mutex as Launch, so a new batch either joins this future before it
    // finishes or creates a new one. Waiters hold their own copies, so the pooler's object can be
    // deleted.
    if (m_pendingCount.load() == 0 && m_pCurrentFuture) {
        m_pCurrentFuture->ReportFinished();
        delete m_pCurrentFuture;
        m_pCurrentFuture = nullptr;
    }
}

int ThreadPooler::GetMaxThreadCount() const
{
    return m_pool.GetMaxThreadCount();
}

// ---- work managers ---------------------------------------------------------------------

AbsLyrixWorkManager::AbsLyrixWorkManager(Object* parent) : Object(parent) {}
AbsLyrixWorkManager::~AbsLyrixWorkManager() = default;
void AbsLyrixWorkManager::Initialize() {}

LyrixWorkManager::LyrixWorkManager(Object* parent) : AbsLyrixWorkManager(parent), m_pPooler(new ThreadPooler(this))
{
    // The handler shares the pooler's mutex, so adding pairs and releasing them exclude each
    // other.
    m_dependencyHandler = std::make_shared<DependencyHandler>(m_pPooler->GetPoolerMutex());
    m_pPooler->SetDependencyHandler(m_dependencyHandler.get());
}

LyrixWorkManager::~LyrixWorkManager() = default;

namespace {

// Whether `to` can be reached from `from` along the edges (dependent -> dependencies).
bool lyr_Reaches(const std::unordered_map<LyrixWork*, std::vector<LyrixWork*>>& edges, LyrixWork* from,
                 LyrixWork* to)
{
    // Depth-first walk with an explicit stack; the seen set keeps a work reached by several paths
    // from being walked twice. The start is compared too, so a work that depends on itself counts
    // as a cycle.
    std::vector<LyrixWork*> stack{from};
    std::unordered_set<LyrixWork*> seen{from};
    while (!stack.empty()) {
        LyrixWork* w = stack.back();
        stack.pop_back();
        if (w == to)
            return true;
        const auto it = edges.find(w);
        if (it == edges.end())
            continue;
        for (LyrixWork* next : it->second)
            if (seen.insert(next).second)
                stack.push_back(next);
    }
    return false;
}

} // namespace

void LyrixWorkManager::ScheduleWorks(const std::vector<std::shared_ptr<LyrixWork>>& works)
{
    std::vector<RunnableInterface*> runnables;
    runnables.reserve(works.size());
    bool anyDependency = false;
    for (const std::shared_ptr<LyrixWork>& w : works) {
        runnables.push_back(new AspectTaskRunnable(w));
        anyDependency = anyDependency || w->HasDependencies();
    }
    // Without any dependency entry the maps and the cycle search are skipped, and the tasks keep a
    // null handler.
    if (!anyDependency) {
        (void)m_pPooler->Launch(runnables);
        return;
    }
    std::unordered_map<LyrixWork*, RunnableInterface*> byWork;
    byWork.reserve(works.size());
    for (std::size_t i = 0; i < works.size(); ++i)
        byWork.emplace(works[i].get(), runnables[i]);
    std::vector<DependencyHandler::Pair> pairs;
    std::unordered_map<LyrixWork*, std::vector<LyrixWork*>> edges;
    for (const std::shared_ptr<LyrixWork>& w : works) {
        for (const std::weak_ptr<LyrixWork>& weak : w->GetDependencies()) {
            // The lock keeps the dependency alive while its address is looked up; an expired one
            // has nothing left to wait for.
            const std::shared_ptr<LyrixWork> d = weak.lock();
            if (!d)
                continue;
            const auto found = byWork.find(d.get());
            if (found == byWork.end())
                continue;
            // An edge that closes a cycle would leave its works unstarted for ever.
            if (lyr_Reaches(edges, d.get(), w.get())) {
                detail::lyr_EngineWarning("A dependency that closes a cycle among the works of a frame is ignored",
                                          __FILE__, __LINE__);
                continue;
            }
            // Only accepted edges are recorded, so the graph stays free of cycles. If A depends on
            // B and B on A, the first edge is kept; for the second, A already reaches B, so it is
            // dropped and B runs before A.
            edges[w.get()].push_back(d.get());
            RunnableInterface* rw = byWork[w.get()];
            RunnableInterface* rd = found->second;
            pairs.emplace_back(rw, rd);
            // The dependent needs the handler so that LaunchReady checks its pairs, the dependency
            // so that TaskFinished releases them.
            rw->SetDependencyHandler(m_dependencyHandler.get());
            rd->SetDependencyHandler(m_dependencyHandler.get());
        }
    }
    // Must precede Launch, which would otherwise find no pairs and start the dependents at once.
    if (!pairs.empty())
        m_dependencyHandler->AddDependencies(std::move(pairs));
    (void)m_pPooler->Launch(runnables);
}

void LyrixWorkManager::WaitForAll()
{
    // The wait happens on a copy, outside the pooler's mutex, because TaskFinished needs that
    // mutex to complete the future.
    QFutureInterface<void> future = m_pPooler->CurrentFuture();
    future.WaitForFinished();
}

void LyrixWorkManager::RunOnAllThreads(void (*function)(void*), void* value)
{
    const int n = m_pPooler->GetMaxThreadCount();
    // Lives on this stack frame; the tasks touch it only before TaskFinished, and the wait below
    // lasts until all of them have got there.
    std::atomic<int> countdown{n};
    std::vector<RunnableInterface*> runnables;
    runnables.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        runnables.push_back(new SyncTaskRunnable(function, value, &countdown));
    QFutureInterface<void> future = m_pPooler->Launch(runnables);
    future.WaitForFinished();
}

LYR_OBJECT_IMPL(ThreadPooler)
LYR_OBJECT_IMPL(AbsLyrixWorkManager)
LYR_OBJECT_IMPL(LyrixWorkManager)

} // namespace LYR
