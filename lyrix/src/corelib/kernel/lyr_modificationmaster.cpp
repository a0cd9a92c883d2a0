/*
 * Change records are queued per thread and delivered later in one pass. A thread's queue sits in
 * m_queueSlot and is also listed in m_workerQueues or m_otherQueues, so its owner appends through
 * the slot while Distribute walks the lists. SetWorkManager gives the pool threads their queues
 * and RegisterThread does the same for another thread; a thread without one has its records
 * dropped with a warning. m_mutex is recursive because delivery holds it while a receiver may call
 * back, for instance to add an observer.
 */
#include "corelib/kernel/lyr_modificationmaster.h"

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/engine/lyr_lyrixworkmanager.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <algorithm>
#include <exception>
#include <string>

namespace LYR {

namespace {

// Cleanup function of m_queueSlot. The slot holds a void pointer, so the cast is needed for delete
// to run the vector's destructor and release the records.
void lyr_DeleteQueue(void* queue)
{
    delete static_cast<ModificationMaster::Queue*>(queue);
}

} // namespace

ModificationMaster::ModificationMaster(Object* parent) : Object(parent), m_queueSlot(&lyr_DeleteQueue) {}

ModificationMaster::~ModificationMaster()
{
    // Without SetWorkManager there are no worker queues to take away. Otherwise the drop has to
    // run on the pool threads themselves, because DropThreadQueue reaches only the calling
    // thread's slot; the work manager must therefore still be alive here.
    if (m_pWorkManager) {
        m_pWorkManager->RunOnAllThreads(
            [](void* self) { static_cast<ModificationMaster*>(self)->DropThreadQueue(true); }, this);
    }
}

ModificationMaster::Queue* ModificationMaster::GetThreadQueue() const
{
    void** place = m_queueSlot.Get();
    return place ? static_cast<Queue*>(*place) : nullptr;
}

// A second call on the same thread returns the queue it already has, so repeated registration
// neither loses records nor lists a queue twice.
ModificationMaster::Queue* ModificationMaster::AppendQueue(bool worker)
{
    if (Queue* existing = GetThreadQueue())
        return existing;
    auto* queue = new Queue();
    // The queue is listed only after the slot has taken it. If the slot refuses, nothing else
    // refers to the queue and it is freed here.
    if (!m_queueSlot.Set(queue)) {
        delete queue;
        return nullptr;
    }
    MutexLocker locker(&m_mutex);
    (worker ? m_workerQueues : m_otherQueues).push_back(queue);
    return queue;
}

// The flag must be the one the queue was appended with, since only that list is searched. The
// queue leaves the list before the slot is cleared, so Distribute cannot reach it afterwards.
void ModificationMaster::DropThreadQueue(bool worker)
{
    Queue* queue = GetThreadQueue();
    if (!queue)
        return;
    {
        MutexLocker locker(&m_mutex);
        std::vector<Queue*>& list = worker ? m_workerQueues : m_otherQueues;
        const auto it = std::find(list.begin(), list.end(), queue);
        if (it != list.end())
            list.erase(it);
    }
    m_queueSlot.Set(nullptr);
}

void ModificationMaster::ReceiveModification(const std::shared_ptr<SceneModification>& record)
{
    Queue* queue = GetThreadQueue();
    if (!queue) {
        detail::lyr_EngineWarning("A change record from a thread without a change queue is dropped", __FILE__,
                                  __LINE__);
        return;
    }
    queue->push_back(record);
}

void ModificationMaster::ReceiveModifications(const std::vector<std::shared_ptr<SceneModification>>& records)
{
    // Distribute holds the same mutex throughout, so it cannot read this queue while it grows.
    MutexLocker locker(&m_mutex);
    Queue* queue = GetThreadQueue();
    if (!queue) {
        detail::lyr_EngineWarning("Change records from a thread without a change queue are dropped", __FILE__,
                                  __LINE__);
        return;
    }
    queue->reserve(queue->size() + records.size());
    queue->insert(queue->end(), records.begin(), records.end());
}

void ModificationMaster::ReceiveModificationLocked(const std::shared_ptr<SceneModification>& record)
{
    MutexLocker locker(&m_mutex);
    ReceiveModification(record);
}

AbsMessenger* ModificationMaster::GetMessenger()
{
    return m_pMessenger;
}

void ModificationMaster::SetWorkManager(AbsLyrixWorkManager* pWorkManager)
{
    if (!pWorkManager)
        Bugcheck::nullPointer("pWorkManager", __FILE__, __LINE__);
    m_pWorkManager = pWorkManager;
    pWorkManager->RunOnAllThreads([](void* self) { static_cast<ModificationMaster*>(self)->AppendQueue(true); },
                                  this);
}

void ModificationMaster::Distribute()
{
    MutexLocker locker(&m_mutex);
    for (std::size_t i = 0; i < m_workerQueues.size(); ++i)
        DeliverQueue(*m_workerQueues[i]);
    for (std::size_t i = 0; i < m_otherQueues.size(); ++i)
        DeliverQueue(*m_otherQueues[i]);
}

void ModificationMaster::DeliverQueue(Queue& queue)
{
    MutexLocker locker(&m_mutex);
    // Fixed before the walk. With 3 records queued and a receiver that appends 2 more, the first 3
    // are delivered and erased, and the 2 new ones move to the front for the next call.
    const std::size_t n = queue.size();
    if (n == 0)
        return;
    std::vector<std::pair<std::int32_t, WatcherInterface*>> observers;
    for (std::size_t i = 0; i < n; ++i) {
        // By value: a receiver may append to this queue meanwhile.
        const std::shared_ptr<SceneModification> rec = queue[i];
        if (!rec)
            continue;
        const std::int32_t kind = rec->GetKind();
        // Scene watchers hear of created and destroyed nodes whatever the record's delivery flags
        // say.
        if (kind == KindNodeCreated || kind == KindNodeDestroyed) {
            for (std::size_t w = 0; w < m_sceneWatchers.size(); ++w) {
                SceneWatcherInterface* watcher = m_sceneWatchers[w];
                detail::lyr_WarnOnThrow("A scene watcher failed on a change record", [&] {
                    if (kind == KindNodeCreated)
                        watcher->OnNodeCreated(rec);
                    else
                        watcher->OnNodeDestroyed(rec);
                });
            }
        }
        const DeliveryFlags flags = rec->GetDeliveryFlags();
        if (flags.TestFlag(DeliverToBackEnd)) {
            const auto it = m_observers.find(rec->GetSubjectKey());
            if (it != m_observers.end() && !it->second.empty()) {
                // A copy: observers may come and go while the record is delivered.
                observers = it->second;
                for (const auto& [mask, watcher] : observers) {
                    // Kinds are matched as bits: a mask of 6 accepts kinds 2 and 4 but not 1.
                    if (mask & kind)
                        detail::lyr_WarnOnThrow("An observer failed on a change record",
                                                [&, w = watcher] { w->ReceiveModification(rec); });
                }
            }
        }
        if (flags.TestFlag(DeliverToFrontEnd) && m_pMessenger)
            detail::lyr_WarnOnThrow("The Messenger failed on a change record",
                                    [&] { m_pMessenger->ReceiveModification(rec); });
    }
    // Records appended during the delivery wait for the next one.
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(n));
}

void ModificationMaster::AddObserver(WatcherInterface* watcher, NodeKey key, std::int32_t mask)
{
    MutexLocker locker(&m_mutex);
    // Duplicates are kept: a watcher added twice for a key receives a matching record twice.
    m_observers[key].emplace_back(mask, watcher);
}

void ModificationMaster::RemoveObserver(WatcherInterface* watcher, NodeKey key)
{
    MutexLocker locker(&m_mutex);
    const auto it = m_observers.find(key);
    if (it == m_observers.end())
        return;
    auto& list = it->second;
    // Walks backwards so that an erase does not shift entries still to be checked: removing A from
    // [A, B, A] leaves [B].
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].second == watcher)
            list.erase(list.begin() + std::ptrdiff_t(i));
}

void ModificationMaster::AddSceneWatcher(SceneWatcherInterface* watcher)
{
    if (std::find(m_sceneWatchers.begin(), m_sceneWatchers.end(), watcher) == m_sceneWatchers.end())
        m_sceneWatchers.push_back(watcher);
}

void ModificationMaster::RemoveSceneWatcher(SceneWatcherInterface* watcher)
{
    const auto it = std::find(m_sceneWatchers.begin(), m_sceneWatchers.end(), watcher);
    if (it != m_sceneWatchers.end())
        m_sceneWatchers.erase(it);
}

void ModificationMaster::SetMessenger(AbsMessenger* messenger)
{
    m_pMessenger = messenger;
}

void ModificationMaster::SetSceneTables(SceneNodeTables* tables)
{
    m_pSceneTables = tables;
}

SceneNodeTables* ModificationMaster::GetSceneTables() const
{
    return m_pSceneTables;
}

void RegisterThread(ModificationMaster* pModificationMaster)
{
    LYR_ASSERT(pModificationMaster != nullptr);
    pModificationMaster->AppendQueue(false);
}

void UnregisterThread(ModificationMaster* changeArbiter)
{
    LYR_ASSERT(changeArbiter);
    changeArbiter->DropThreadQueue(false);
}

LYR_OBJECT_IMPL(ModificationMaster)

} // namespace LYR
