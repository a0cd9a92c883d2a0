#include "logic/lyr_executor.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/thread/lyr_semaphore.h"
#include "logic/lyr_frameaction.h"
#include "logic/lyr_frameupdateevent.h"

#include <utility>

namespace LYR {

Executor::Executor(Object* parent) : Object(parent) {}

Executor::~Executor() = default;

void Executor::EnqueueLogicFrameUpdates(const std::vector<NodeKey>& nodeKeys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys = nodeKeys;
}

std::vector<NodeKey> Executor::GetQueuedKeys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys;
}

bool Executor::OnEvent(ProcessEvent* event)
{
    if (event->GetType() != FrameUpdateEvent::kType)
        return false;
    auto* frame = dynamic_cast<FrameUpdateEvent*>(event);
    if (!frame)
        return false; // someone else's user event
    event->SetApply();
    const std::vector<NodeKey>& keys = frame->GetKeys();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Posted before the last stop: its frame was let go by the stop already.
        if (frame->GetRun() != m_run.load())
            return true;
        // Assigned rather than swapped: the list keeps its storage from frame to frame.
        m_keys = keys;
    }
    const std::uint64_t run = frame->GetRun();
    // The event's own list, which no slot can reach, is emitted without another copy.
    EmitKeys(keys, frame->GetDt());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run == m_run.load())
        m_pSemaphore->release(1);
    return true;
}

void Executor::OnFrameUpdate(float dt)
{
    EmitFrame(dt);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pSemaphore->release(1);
}

void Executor::EmitFrame(float dt)
{
    std::vector<NodeKey> keys;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        keys = m_keys; // the queued keys stay until the next frame replaces them
    }
    EmitKeys(keys, dt);
}

void Executor::EmitKeys(const std::vector<NodeKey>& keys, float dt)
{
    SceneNodeTables* scene = m_pScene.load();
    if (!scene)
        lyr_Assert("m_pScene != nullptr", "src/logic/lyr_executor", 59);
    if (!m_pSemaphore)
        lyr_Assert("m_pSemaphore != nullptr", "src/logic/lyr_executor", 60);
    // Each node is looked up right before its emission: a slot may delete a later action.
    // Destroyed nodes and nodes of other classes are skipped.
    for (const NodeKey key : keys)
        if (auto* action = dynamic_cast<FrameAction*>(scene->LookupFrontEnd(key)))
            action->triggered(dt);
}

void Executor::Cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys.clear();
    m_run.fetch_add(1);
    if (m_pSemaphore && m_pSemaphore->Available() == 0)
        m_pSemaphore->release(1);
}

void Executor::StartRun(SceneNodeTables* scene)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pScene.store(scene);
    // A stop that found no waiting frame left its permit; nothing else can hold one now.
    if (m_pSemaphore)
        while (m_pSemaphore->Available() > 0)
            m_pSemaphore->acquire(1);
}

LYR_OBJECT_IMPL(Executor)

} // namespace LYR
