/*
 * Checks how a component makes, finds and destroys backend twins for scene nodes. Maps are
 * installed per node class, and a created record leads to the maps of the closest class, which
 * build and own the twin. The fixture ties a ModificationMaster, the node tables and a component
 * together by hand, so a record passed to Deliver takes effect before the call returns. A shared
 * log shows the order of creations and destructions, and counters in the twins show which records
 * reached them. Watchers and observers have to be removed before the objects behind them go away.
 */
#include "corelib/engine/lyr_abslyrixcomponent.h"

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/kernel/lyr_modificationmaster.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_internalnodebasic_p.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// Notes what it had when its creation hook ran.
class Twin : public InternalNodeBasic
{
public:
    explicit Twin(AccessMode mode) : InternalNodeBasic(mode) {}
    // Copies the key and the enabled state at the moment of the call, so a test can tell whether
    // both were set earlier.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>&) override
    {
        m_keyAtInit = GetNodeKey();
        m_enabledAtInit = IsEnabled();
    }
    void OnModification(const std::shared_ptr<SceneModification>& record) override
    {
        ++m_received;
        // The base class still handles the record; the override only counts it.
        InternalNodeBasic::OnModification(record);
    }
    NodeKey m_keyAtInit;
    bool m_enabledAtInit = false;
    int m_received = 0;
};

// Owns its twins by node key. The log belongs to the fixture and is shared, so entries from
// several maps keep their common order.
class Maps : public InternalNodeMaps
{
public:
    Maps(std::string name, std::vector<std::string>& log,
         InternalNodeBasic::AccessMode mode = InternalNodeBasic::ReadOnly)
        : m_name(std::move(name)), m_log(log), m_mode(mode)
    {
    }
    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override
    {
        m_log.push_back(m_name + " create");
        auto& twin = m_twins[record->GetSubjectKey()];
        // Creating again for a known key would destroy the earlier twin, so the component has to
        // look a key up first.
        twin = std::make_unique<Twin>(m_mode);
        return twin.get();
    }
    InternalNodeBasic* Lookup(NodeKey key) override
    {
        const auto it = m_twins.find(key);
        // Null means that the key has no twin.
        return it == m_twins.end() ? nullptr : it->second.get();
    }
    void Destroy(NodeKey key) override
    {
        // The call is logged before the erase and even for an unknown key, so the log reveals a
        // Destroy that should not have been made.
        m_log.push_back(m_name + " destroy");
        m_twins.erase(key);
    }
    // The cast holds because Create stores nothing but Twin objects.
    Twin* Get(NodeKey key) { return static_cast<Twin*>(Lookup(key)); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    InternalNodeBasic::AccessMode m_mode;
    std::map<NodeKey, std::unique_ptr<Twin>> m_twins;
};

// Makes the installing function public so that the tests can call it directly.
class Component : public AbsLyrixComponent
{
public:
    using AbsLyrixComponent::InstallInternalKind;
};

class ComponentTest : public ::testing::Test
{
protected:
    ComponentTest()
    {
        // The master and the tables must know each other before records flow. The component gets
        // its arbiter through its private part, since no engine sets it here.
        m_tables.SetMaster(&m_arbiter);
        m_arbiter.SetSceneTables(&m_tables);
        RegisterThread(&m_arbiter);
        m_component.lyr_d().m_pArbiter = &m_arbiter;
    }
    // The destructor body runs before the members are destroyed, so the arbiter is still alive
    // when its thread entry is removed.
    ~ComponentTest() override { UnregisterThread(&m_arbiter); }

    void Deliver(const std::shared_ptr<SceneModification>& record)
    {
        // The record is first handed over and then passed on by Distribute, all on the test's own
        // thread.
        m_arbiter.ReceiveModificationLocked(record);
        m_arbiter.Distribute();
    }

    BaseApplication m_application;
    ModificationMaster m_arbiter;
    SceneNodeTables m_tables;
    Component m_component;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(ComponentTest, ClosestRegisteredClassServesTheNode)
{
    auto nodeMaps = std::make_shared<Maps>("node", m_log);
    auto essenceMaps = std::make_shared<Maps>("essence", m_log);
    m_component.InstallInternalKind(Node::GetStaticMetaObject(), nodeMaps);
    m_component.InstallInternalKind(Essence::GetStaticMetaObject(), essenceMaps);
    // A second registration for the same class is ignored: no "second create" entry appears in the
    // log below.
    m_component.InstallInternalKind(Essence::GetStaticMetaObject(), std::make_shared<Maps>("second", m_log));
    Essence essence;
    Node node;
    AbsLyrixComponentPrivate& d = m_component.lyr_d();
    // Both classes have maps by now, and the essence must get its own rather than those of Node.
    d.CreateBackendNode(std::make_shared<NCreatedModificationBasic>(&essence));
    d.CreateBackendNode(std::make_shared<NCreatedModificationBasic>(&node));
    EXPECT_EQ(m_log, (std::vector<std::string>{"essence create", "node create"}))
        << "the first maps of a class stay";

    // Essence maps stay installed, but they do not serve a plain Node.
    m_component.UninstallInternalKind(Node::GetStaticMetaObject());
    Node other;
    EXPECT_EQ(d.CreateBackendNode(std::make_shared<NCreatedModificationBasic>(&other)), nullptr)
        << "no registered class up to the root: no twin";
}

TEST_F(ComponentTest, TwinCreationStepsAndDestructionByTheRecordsList)
{
    // Read-write mode matters for the watcher check below.
    auto maps = std::make_shared<Maps>("rw", m_log, InternalNodeBasic::ReadWrite);
    m_component.InstallInternalKind(Node::GetStaticMetaObject(), maps);
    // From here on records reach the component through Distribute, not through direct calls as in
    // the test above.
    m_arbiter.AddSceneWatcher(&m_component.lyr_d());
    Node node;
    const NodeKey key = node.GetUniqueKey();
    auto created = std::make_shared<NCreatedModificationBasic>(&node);
    Deliver(created);

    Twin* twin = maps->Get(key);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->m_keyAtInit, key) << "key and enabled state come before the twin's own hook";
    EXPECT_EQ(twin->m_enabledAtInit, created->IsNodeEnabled());
    EXPECT_EQ(twin->m_received, 1) << "the new twin observes its key and gets its own created record";
    EXPECT_EQ(twin->lyr_d().m_pWatcher, &m_arbiter) << "a read-write twin is registered with the tables";

    // The twin is found by its key, so Create is not called again and the log keeps its single
    // entry.
    EXPECT_EQ(m_component.lyr_d().CreateBackendNode(created), twin) << "a second record finds the same twin";
    EXPECT_EQ(m_log, std::vector<std::string>{"rw create"});

    // The record lists the keys to destroy. Key 999 never had a twin, and the single "rw destroy"
    // entry shows that Destroy is not called for it.
    auto destroyed = std::make_shared<NDestroyedModification>(
        &node, std::vector<NodeKeyClass>{{key, &Node::GetStaticMetaObject()},
                                         {NodeKey(999), &Node::GetStaticMetaObject()}});
    Deliver(destroyed);
    EXPECT_EQ(maps->Get(key), nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"rw create", "rw destroy"})) << "a key without twin does nothing";
    Deliver(std::make_shared<PropUpdatedModification>(key)); // no observer left for the gone twin
    m_arbiter.RemoveSceneWatcher(&m_component.lyr_d());
}

TEST_F(ComponentTest, TwoComponentsMakeTwoTwinsForOneRecord)
{
    // The second component shares the arbiter but has maps of its own, so one node key leads to
    // two separate twins.
    Component second;
    second.lyr_d().m_pArbiter = &m_arbiter;
    auto mapsA = std::make_shared<Maps>("a", m_log);
    auto mapsB = std::make_shared<Maps>("b", m_log);
    m_component.InstallInternalKind(Node::GetStaticMetaObject(), mapsA);
    second.InstallInternalKind(Node::GetStaticMetaObject(), mapsB);
    m_arbiter.AddSceneWatcher(&m_component.lyr_d());
    m_arbiter.AddSceneWatcher(&second.lyr_d());
    Node node;
    Deliver(std::make_shared<NCreatedModificationBasic>(&node));
    Deliver(std::make_shared<PropUpdatedModification>(node.GetUniqueKey()));
    ASSERT_NE(mapsA->Get(node.GetUniqueKey()), nullptr);
    ASSERT_NE(mapsB->Get(node.GetUniqueKey()), nullptr);
    // One for the created record and one for the property update. Two observers on the same key
    // each get a record once.
    EXPECT_EQ(mapsA->Get(node.GetUniqueKey())->m_received, 2);
    EXPECT_EQ(mapsB->Get(node.GetUniqueKey())->m_received, 2);
    m_arbiter.RemoveSceneWatcher(&m_component.lyr_d());
    // This component is local and dies before the fixture's arbiter, which must not keep a pointer
    // to it.
    m_arbiter.RemoveSceneWatcher(&second.lyr_d());
    // No destroyed record is sent in this test, so the twins are still observers and have to be
    // taken off by hand before their maps go.
    m_arbiter.RemoveObserver(&mapsA->Get(node.GetUniqueKey())->lyr_d(), node.GetUniqueKey());
    m_arbiter.RemoveObserver(&mapsB->Get(node.GetUniqueKey())->lyr_d(), node.GetUniqueKey());
}
