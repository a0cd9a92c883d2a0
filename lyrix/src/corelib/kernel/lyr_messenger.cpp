/*
 * Carries scene modification records between front-end nodes and the arbiter. AddToPackage gathers
 * records under the mutex, and the first one into an empty package posts
 * SubmitModificationPackage, which swaps the package out and hands it over. ReceiveModification
 * goes the other way: it invokes NotifyExternalNode, which finds the node by the record's key.
 * Both hops use MetaMethod objects looked up by signature, so the slots must stay registered under
 * exactly those texts.
 */
#include "corelib/kernel/lyr_messenger.h"

#include "corelib/kernel/lyr_meta_method.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/thread/lyr_mutex.h"

#include <vector>

namespace LYR {

// m_mutex guards the other two members; nodes and the arbiter get their records after it is
// released.
class MessengerPrivate : public ObjectPrivate
{
public:
    Mutex m_mutex;
    SceneNodeTables* m_pSceneTables = nullptr;
    std::vector<std::shared_ptr<SceneModification>> m_package;
};

namespace {

// The signature must leave out the return type and parameter names: NotifyExternalNode is
// registered with a parameter e but looked up without it.
const MetaMethod& lyr_MessengerMethod(const char* signature)
{
    const MetaObject& meta = Messenger::GetStaticMetaObject();
    const int idx = meta.GetIndexMethod(signature);
    LYR_ASSERT(idx != -1);
    return *meta.lyr_MethodAt(idx);
}

const MetaMethod& lyr_SubmitMethod()
{
    static const MetaMethod method = lyr_MessengerMethod("SubmitModificationPackage()");
    return method;
}

const MetaMethod& lyr_NotifyMethod()
{
    static const MetaMethod method =
        lyr_MessengerMethod("NotifyExternalNode(const std::shared_ptr<SceneModification>&)");
    return method;
}

} // namespace

Messenger::Messenger(Object* parent) : Object(*new MessengerPrivate, parent) {}

Messenger::~Messenger() = default;

void Messenger::ReceiveModification(const std::shared_ptr<SceneModification>& record)
{
    lyr_NotifyMethod().Invoke(this, AutoConnection, record);
}

void Messenger::SetSceneTables(SceneNodeTables* tables)
{
    MutexLocker locker(&lyr_d().m_mutex);
    lyr_d().m_pSceneTables = tables;
}

void Messenger::AddToPackage(const std::shared_ptr<SceneModification>& record)
{
    MessengerPrivate& d = lyr_d();
    // Held across the test and the push, so a submission already running on another thread waits
    // until the record is in. Of three records added before it runs, the first posts and all three
    // leave in one batch.
    MutexLocker locker(&d.m_mutex);
    // Always posted, also from the Messenger's own thread: one call per package.
    if (d.m_package.empty())
        lyr_SubmitMethod().Invoke(this, QueuedConnection);
    d.m_package.push_back(record);
}

void Messenger::SubmitModificationPackage()
{
    MessengerPrivate& d = lyr_d();
    std::vector<std::shared_ptr<SceneModification>> package;
    AbstractMaster* master = nullptr;
    {
        MutexLocker locker(&d.m_mutex);
        if (!d.m_pSceneTables)
            return;
        master = d.m_pSceneTables->GetMaster();
        if (!master)
            return;
        package.swap(d.m_package);
    }
    // The Messenger's mutex is never held while the arbiter's is taken.
    if (!package.empty())
        master->ReceiveModifications(package);
}

void Messenger::NotifyExternalNode(const std::shared_ptr<SceneModification>& e)
{
    SceneNodeTables* tables = nullptr;
    {
        // Only the pointer is read under the lock, so a node's handler can call AddToPackage
        // without meeting a held mutex.
        MutexLocker locker(&lyr_d().m_mutex);
        tables = lyr_d().m_pSceneTables;
    }
    if (!tables || !e)
        return;
    if (Node* node = tables->LookupFrontEnd(e->GetSubjectKey()))
        node->SceneModificationEvent(e);
}

MessengerPrivate& Messenger::lyr_d()
{
    return static_cast<MessengerPrivate&>(Object::lyr_d());
}

const MessengerPrivate& Messenger::lyr_d() const
{
    return static_cast<const MessengerPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(Messenger)

} // namespace LYR
