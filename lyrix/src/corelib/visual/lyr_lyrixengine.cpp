/*
 * Moves a scene tree in and out of simulation on a separate engine thread, whose manager does the
 * frame work. Construction waits for that thread's manager, since the other calls reach the loop
 * through it. Components go in first, then SetTopEssence ties the calling thread to the arbiter,
 * registers the tree's nodes, hands their creation records to the components and starts the loop.
 * Replacing or clearing the tree runs the same steps backwards, and destruction clears the tree
 * before it uninstalls components and joins the thread.
 */
#include "corelib/visual/lyr_lyrixengine.h"

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_messenger.h"
#include "corelib/kernel/lyr_modificationmaster.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/visual/lyr_lyrixmanager.h"

#include <algorithm>

namespace LYR {

class LyrixEnginePrivate : public ObjectPrivate
{
public:
    SceneNodeTables* m_pSceneTables = nullptr;
    LyrixThread* m_pThread = nullptr;
    Messenger* m_pMessenger = nullptr;
    std::shared_ptr<Essence> m_topEssence;
    std::vector<AbsLyrixComponent*> m_components;
    // Creation records of the tree set last, which SetRootNode passes to each component.
    std::vector<std::shared_ptr<NCreatedModificationBasic>> m_creationRecords;
    // True from RegisterThread to UnregisterThread, so that the two calls stay paired.
    bool m_registered = false;

    // Follows the thread's pointer, which is null before run has built the manager and after run
    // has deleted it.
    [[nodiscard]] LyrixManager* GetManager() const { return m_pThread->GetManager(); }
};

LyrixEngine::LyrixEngine(Object* parent) : Object(*new LyrixEnginePrivate, parent)
{
    LyrixEnginePrivate& d = lyr_d();
    d.m_pSceneTables = new SceneNodeTables(this);
    d.m_pMessenger = new Messenger(this);
    d.m_pMessenger->SetSceneTables(d.m_pSceneTables);
    d.m_pThread = new LyrixThread(this);
    d.m_pThread->start(Thread::HighestPriority);
    // Pairs with the release in LyrixThread::run, which comes after the manager is initialized;
    // without this wait GetManager could still give null.
    d.m_pThread->GetStartSemaphore().acquire(1);
}

LyrixEngine::~LyrixEngine()
{
    LyrixEnginePrivate& d = lyr_d();
    // Must come first: LyrixManager::Stop asserts that the simulation has ended.
    SetTopEssence(nullptr);
    // A copy, because ComponentUninstallation erases from m_components during the loop.
    const std::vector<AbsLyrixComponent*> installed = d.m_components;
    for (AbsLyrixComponent* component : installed)
        ComponentUninstallation(component);
    d.GetManager()->Stop();
    d.m_pThread->wait();
    // The arbiter points to the messenger and the tables and is deleted at the end of run, so both
    // have to outlive the join.
    delete d.m_pMessenger;
    d.m_pMessenger = nullptr;
    delete d.m_pThread;
    d.m_pThread = nullptr;
    delete d.m_pSceneTables;
    d.m_pSceneTables = nullptr;
}

void LyrixEngine::ComponentInstallation(AbsLyrixComponent* component)
{
    LyrixEnginePrivate& d = lyr_d();
    // Bound before the manager installs it, so OnInstalled, which runs on the calling thread,
    // finds the component already tied to the engine thread.
    component->BindWithThread(d.m_pThread);
    d.m_components.push_back(component);
    d.GetManager()->InstallComponent(component);
}

void LyrixEngine::ComponentUninstallation(AbsLyrixComponent* component)
{
    LyrixEnginePrivate& d = lyr_d();
    const auto it = std::find(d.m_components.begin(), d.m_components.end(), component);
    if (it == d.m_components.end()) {
        Bugcheck::debugger("Попытка отмены инсталляции", __FILE__, __LINE__);
        return;
    }
    component->OnUninstalled();
    d.GetManager()->UninstallComponent(component);
    delete component;
    // Leaves the list last, so GetComponents still reports the component while OnUninstalled runs.
    // The search is repeated because a change to the vector in the calls above would invalidate
    // the first iterator.
    d.m_components.erase(std::find(d.m_components.begin(), d.m_components.end(), component));
}

std::vector<AbsLyrixComponent*> LyrixEngine::GetComponents() const
{
    return lyr_d().m_components;
}

void LyrixEngine::SetTopEssence(std::shared_ptr<Essence> essence)
{
    LyrixEnginePrivate& d = lyr_d();
    if (essence == d.m_topEssence)
        return;
    const bool wasRegistered = d.m_topEssence && d.m_registered;
    LyrixManager* manager = d.GetManager();
    ModificationMaster* arbiter = manager->GetArbiter();

    // The member is switched before the old tree is released, so GetTopEssence called meanwhile
    // gives the new tree, or null.
    std::shared_ptr<Essence> old = std::move(d.m_topEssence);
    d.m_topEssence = essence;
    // The engine's reference was the last one: the old tree goes now, and its destroyed
    // records still reach the engine through the detach below.
    if (old && old.use_count() == 1)
        old.reset();

    if (wasRegistered) {
        // Submitted before the stop: the loop distributes once more after its last frame, which
        // delivers this package while the components are still running.
        d.m_pMessenger->SubmitModificationPackage();
        manager->StopSimulation();
        d.m_pSceneTables->SetMaster(nullptr);
        UnregisterThread(arbiter);
        d.m_registered = false;
    }
    // A tree someone else still holds leaves the engine for good, once nothing runs: our
    // Object base would delete it under their reference, and its nodes would keep
    // reporting to an arbiter that dies with us.
    if (old) {
        lyr_ForEachNode(old.get(), [&d](Node* node) {
            d.m_pSceneTables->UnregisterFrontEnd(node);
            node->lyr_d().m_pSceneTables = nullptr;
        });
        if (old->GetParent() == this)
            static_cast<Object*>(old.get())->SetParent(nullptr);
        old.reset();
    }
    // Without a tree the engine thread stays up and idle, ready for a later one.
    if (!essence)
        return;

    d.m_pSceneTables->SetMaster(arbiter);
    RegisterThread(arbiter);
    arbiter->SetMessenger(d.m_pMessenger);
    arbiter->SetSceneTables(d.m_pSceneTables);
    d.m_registered = true;

    static_cast<Object*>(essence.get())->SetParent(this);
    lyr_RegisterSubtree(essence.get(), *d.m_pSceneTables);
    d.m_creationRecords = lyr_CollectCreationRecords(essence.get());
    // Ends before StartSimulation, so the components know the tree by the first frame.
    manager->SetRootNode(essence.get(), d.m_creationRecords);
    manager->StartSimulation();
}

std::shared_ptr<Essence> LyrixEngine::GetTopEssence() const
{
    return lyr_d().m_topEssence;
}

bool LyrixEngine::IsSimulationStopped() const
{
    return lyr_d().GetManager()->IsSimulationStopped();
}

LyrixEnginePrivate& LyrixEngine::lyr_d()
{
    return static_cast<LyrixEnginePrivate&>(Object::lyr_d());
}

const LyrixEnginePrivate& LyrixEngine::lyr_d() const
{
    return static_cast<const LyrixEnginePrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(LyrixEngine)

} // namespace LYR
