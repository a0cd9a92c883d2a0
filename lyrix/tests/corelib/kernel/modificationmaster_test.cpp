/*
 * Checks how modification records travel from a thread's queue through Distribute to their
 * receivers. Watchers, a scene watcher and a messenger write into one shared log, so a single
 * comparison shows who received a record and in which order. The fixture registers the test
 * thread, which gives it a queue, and removes that queue before the master goes away. The tests
 * cover the choice of receivers, the order of worker queues, repeated registration, dropped
 * records and failing observers.
 */
#include "corelib/kernel/lyr_modificationmaster.h"

#include "corelib/kernel/lyr_exception.h"

#include "../engine/engine_test_support.h"
#include "corelib/engine/lyr_lyrixworkmanager.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Everything any receiver sees, in one log: "<who>:<kind>:<key>".
using Log = std::vector<std::string>;

// For example "observer:16:5" is a property update for key 5 as seen by the receiver named
// observer.
std::string Entry(const std::string& who, const std::shared_ptr<SceneModification>& record)
{
    return who + ":" + std::to_string(record->GetKind()) + ":" + std::to_string(record->GetSubjectKey().GetKey());
}

// Keeps a reference to the log, so the log has to outlive the watcher.
class LogWatcher : public WatcherInterface
{
public:
    LogWatcher(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override
    {
        m_log.push_back(Entry(m_name, record));
    }

private:
    std::string m_name;
    Log& m_log;
};

class LogMessenger : public AbsMessenger
{
public:
    explicit LogMessenger(Log& log) : m_log(log) {}
    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override
    {
        m_log.push_back(Entry("messenger", record));
    }
    // Required by the interface but without effect here, since the tests look at delivery alone.
    void SetSceneTables(SceneNodeTables*) override {}
    void AddToPackage(const std::shared_ptr<SceneModification>&) override {}

private:
    Log& m_log;
};

// Logs, and on a created record registers `observer` for its key with every kind, as a
// component's factory does for the twin it makes.
class LogSceneWatcher : public SceneWatcherInterface
{
public:
    // The observer may be null, in which case created records are logged and nothing is
    // registered.
    LogSceneWatcher(Log& log, ModificationMaster& master, WatcherInterface* observer)
        : m_log(log), m_master(master), m_pObserver(observer)
    {
    }
    void OnNodeCreated(const std::shared_ptr<SceneModification>& record) override
    {
        // Logged before the observer is added, so the scene entry stands ahead of whatever the new
        // observer receives.
        m_log.push_back(Entry("scene", record));
        if (m_pObserver)
            m_master.AddObserver(m_pObserver, record->GetSubjectKey(), KindAll);
    }
    void OnNodeDestroyed(const std::shared_ptr<SceneModification>& record) override
    {
        m_log.push_back(Entry("scene", record));
    }

private:
    Log& m_log;
    ModificationMaster& m_master;
    WatcherInterface* m_pObserver;
};

class ModificationMasterTest : public ::testing::Test
{
protected:
    // The messenger is set and the thread registered before a test body runs, because a record
    // received on a thread without a queue is not delivered.
    ModificationMasterTest()
    {
        m_master = std::make_unique<ModificationMaster>();
        m_master->SetMessenger(&m_messenger);
        RegisterThread(m_master.get());
    }
    ~ModificationMasterTest() override
    {
        // The queue is taken away while the master still exists, since the call needs it.
        UnregisterThread(m_master.get());
        m_master.reset();
    }

    // The flags decide the receivers: bit 1 stands for the observers and bit 2 for the messenger,
    // so 3 reaches both.
    std::shared_ptr<SceneModification> Updated(NodeKey key, int flags)
    {
        auto record = std::make_shared<PropUpdatedModification>(key);
        record->SetDeliveryFlags(DeliveryFlags(flags));
        return record;
    }

    // Declaration order matters: the messenger holds a reference to the log, so the log is built
    // before it and destroyed after it.
    BaseApplication m_application;
    Log m_log;
    LogMessenger m_messenger{m_log};
    std::unique_ptr<ModificationMaster> m_master;
};

} // namespace

TEST_F(ModificationMasterTest, FlagsKindsAndMasksChooseTheReceivers)
{
    Node node;
    const NodeKey key = node.GetUniqueKey();
    const std::string k = std::to_string(key.GetKey());
    struct Row {
        const char* name;
        int kind; // 1 created, 2 destroyed, 16 property updated
        int flags;
        int mask;
        Log expected;
    };
    // The scene watcher gets created and destroyed records whatever the flags and mask are. An
    // observer needs both flag bit 1 and its kind in the mask: a created record (1) with flags 3
    // and mask 16 misses it, as 1 & 16 is 0. The messenger depends on flag bit 2 alone. Where
    // several receive a record, the order is scene watcher, observer, messenger.
    const std::vector<Row> rows = {
        {"updated, flags 0", 16, 0, 0xffff, {}},
        {"updated, flags 2", 16, 2, 0xffff, {"messenger:16:" + k}},
        {"updated, flags 3", 16, 3, 0xffff, {"observer:16:" + k, "messenger:16:" + k}},
        {"updated, flags 3, mask 16", 16, 3, 16, {"observer:16:" + k, "messenger:16:" + k}},
        {"updated, flags 3, mask 1", 16, 3, 1, {"messenger:16:" + k}},
        {"created, flags 0", 1, 0, 0xffff, {"scene:1:" + k}},
        {"created, flags 2", 1, 2, 0xffff, {"scene:1:" + k, "messenger:1:" + k}},
        {"created, flags 3, mask 16", 1, 3, 16, {"scene:1:" + k, "messenger:1:" + k}},
        {"destroyed, flags 0", 2, 0, 0xffff, {"scene:2:" + k}},
        {"destroyed, flags 3", 2, 3, 2, {"scene:2:" + k, "observer:2:" + k, "messenger:2:" + k}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_log.clear();
        LogWatcher observer("observer", m_log);
        LogSceneWatcher scene(m_log, *m_master, nullptr);
        m_master->AddSceneWatcher(&scene);
        m_master->AddObserver(&observer, key, row.mask);
        std::shared_ptr<SceneModification> record;
        if (row.kind == 1)
            record = std::make_shared<NCreatedModificationBasic>(&node);
        else if (row.kind == 2)
            record = std::make_shared<NDestroyedModification>(&node, std::vector<NodeKeyClass>{});
        else
            record = std::make_shared<PropUpdatedModification>(key);
        record->SetDeliveryFlags(DeliveryFlags(row.flags));
        m_master->ReceiveModificationLocked(record);
        m_master->Distribute();
        EXPECT_EQ(m_log, row.expected);
        // Both receivers live on the stack of this round and were registered by pointer, so they
        // are removed before they go out of scope.
        m_master->RemoveObserver(&observer, key);
        m_master->RemoveSceneWatcher(&scene);
    }
}

TEST_F(ModificationMasterTest, TwinMadeByASceneWatcherGetsItsOwnCreatedRecord)
{
    Node node;
    LogWatcher twin("twin", m_log);
    // Registers twin while the created record is being distributed. The new observer must still
    // receive that same record, so observers have to be looked up after the scene watchers have
    // run.
    LogSceneWatcher scene(m_log, *m_master, &twin);
    m_master->AddSceneWatcher(&scene);
    m_master->AddSceneWatcher(&scene);
    auto record = std::make_shared<NCreatedModificationBasic>(&node);
    record->SetDeliveryFlags(DeliverToBackEnd);
    m_master->ReceiveModificationLocked(record);
    m_master->Distribute();
    const std::string k = std::to_string(node.GetUniqueKey().GetKey());
    EXPECT_EQ(m_log, (Log{"scene:1:" + k, "twin:1:" + k})) << "a scene watcher added twice is listed once";
}

TEST_F(ModificationMasterTest, WorkerQueuesComeFirstAndInQueueOrder)
{
    LyrixWorkManager workManager;
    m_master->SetWorkManager(&workManager);
    LogWatcher observer("observer", m_log);
    const NodeKey main(1), worker(2);
    m_master->AddObserver(&observer, main, KindAll);
    m_master->AddObserver(&observer, worker, KindAll);
    // Queued first but expected last in the log, because the queues of worker threads are emptied
    // ahead of this thread's queue.
    m_master->ReceiveModificationLocked(Updated(main, 1));
    auto first = Updated(worker, 1);
    auto second = Updated(worker, 1);
    // The work captures the records by reference, and WaitForAll below ensures that both are
    // queued before Distribute runs.
    workManager.ScheduleWorks({lyr_test::MakeWork([&] {
        m_master->ReceiveModification(first);
        m_master->ReceiveModification(second);
    })});
    workManager.WaitForAll();
    m_master->Distribute();
    EXPECT_EQ(m_log, (Log{"observer:16:2", "observer:16:2", "observer:16:1"}));
    // Done while workManager, a local of this test, still exists. A new master is then registered
    // so that the fixture's destructor finds what it expects.
    m_master.reset(); // takes the pool threads' queues away on the pool
    m_master = std::make_unique<ModificationMaster>();
    RegisterThread(m_master.get());
}

TEST_F(ModificationMasterTest, ObserverTwiceIsRemovedAtOnce)
{
    LogWatcher observer("observer", m_log);
    const NodeKey key(5);
    m_master->AddObserver(&observer, key, KindAll);
    m_master->AddObserver(&observer, key, KindAll);
    m_master->ReceiveModificationLocked(Updated(key, 1));
    m_master->Distribute();
    EXPECT_EQ(m_log.size(), 2u) << "added twice, received twice";
    // One removal takes away both registrations, and removing from a key that was not observed
    // does nothing.
    m_master->RemoveObserver(&observer, key);
    m_master->RemoveObserver(&observer, NodeKey(77));
    m_log.clear();
    m_master->ReceiveModificationLocked(Updated(key, 1));
    m_master->Distribute();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ModificationMasterTest, UnregisterDropsQueuedRecordsAndLaterOnesAreReported)
{
    LogWatcher observer("observer", m_log);
    const NodeKey key(5);
    m_master->AddObserver(&observer, key, KindAll);
    auto record = Updated(key, 1);
    m_master->ReceiveModificationLocked(record);
    UnregisterThread(m_master.get());
    UnregisterThread(m_master.get()); // no queue: nothing
    // Just the local pointer is left, which shows that the record was released and not merely
    // skipped.
    EXPECT_EQ(record.use_count(), 1) << "the queue's reference is gone";

    lyr_test::EngineWarnings warnings;
    m_master->ReceiveModificationLocked(record);
    m_master->ReceiveModification(record);
    m_master->Distribute();
    EXPECT_TRUE(m_log.empty());
    // One warning for each of the two receive calls made without a queue.
    EXPECT_EQ(warnings.Get().size(), 2u);
    RegisterThread(m_master.get());
}

TEST_F(ModificationMasterTest, NullArgumentsFailTheirChecks)
{
    EXPECT_THROW(RegisterThread(nullptr), std::exception);
    EXPECT_THROW(UnregisterThread(nullptr), std::exception);
    // Caught by hand to check that the message names the argument that was null.
    try {
        m_master->SetWorkManager(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.displayText().c_str()).find("pWorkManager"), std::string::npos);
    }
}

TEST_F(ModificationMasterTest, FailingObserverCostsItsOwnDeliveryOnly)
{
    class Thrower : public WatcherInterface
    {
    public:
        void ReceiveModification(const std::shared_ptr<SceneModification>&) override
        {
            throw std::runtime_error("x");
        }
    } thrower;
    lyr_test::EngineWarnings warnings;
    LogWatcher observer("observer", m_log);
    const NodeKey key(3);
    // Added before the logging observer, so its exception comes up while another delivery is still
    // to follow. The messenger must get the record too, and the failure leaves one warning.
    m_master->AddObserver(&thrower, key, KindAll);
    m_master->AddObserver(&observer, key, KindAll);
    m_master->ReceiveModificationLocked(Updated(key, 3));
    m_master->Distribute();
    EXPECT_EQ(m_log, (Log{"observer:16:3", "messenger:16:3"}));
    EXPECT_EQ(warnings.Get().size(), 1u);
}
