/*
 * Checks how Messenger gathers outgoing changes and hands on incoming ones. AddToPackage()
 * collects records and posts one call to the messenger itself; when that call runs, the package
 * goes to the master set in the scene tables as one batch. Incoming records are matched by key to
 * a node registered in the same tables, at once on the messenger's own thread and through a posted
 * call from another. No event loop runs here: the tests deliver posted calls by hand with
 * OnProcessSendPostedEvents(), so they can look at the state before and after.
 */
#include "corelib/kernel/lyr_messenger.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

using Batch = std::vector<std::shared_ptr<SceneModification>>;

// Every call becomes one entry, a single record being a batch of one, so the number of batches is
// the number of calls received.
class RecordingMaster : public AbstractMaster
{
public:
    void ReceiveModification(const std::shared_ptr<SceneModification>& r) override { m_batches.push_back({r}); }
    void ReceiveModifications(const Batch& records) override { m_batches.push_back(records); }
    void ReceiveModificationLocked(const std::shared_ptr<SceneModification>& r) override
    {
        m_batches.push_back({r});
    }
    AbsMessenger* GetMessenger() override { return nullptr; }
    std::vector<Batch> m_batches;
};

// A node that keeps what the Messenger delivers to it.
class ReceivingNode : public Node
{
public:
    std::vector<std::shared_ptr<SceneModification>> m_received;

protected:
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override
    {
        m_received.push_back(record);
    }
};

// Posted meta-calls of the calling thread still waiting for `receiver`.
int PendingCalls(Object* receiver)
{
    ThreadData* data = ThreadData::Current();
    // Other threads post into this list as well, so it is read under its mutex.
    MutexLocker locker(&data->m_postEventMutex);
    int n = 0;
    for (const PostEvent& e : data->m_postEventList)
        if (e.m_event && e.m_receiver == receiver && e.m_event->GetType() == ProcessEvent::MetaCall)
            ++n;
    return n;
}

class MessengerTest : public ::testing::Test
{
protected:
    // The messenger finds both the master and the receiving nodes through these tables, so they
    // are set before any test body runs.
    MessengerTest() { m_messenger.SetSceneTables(&m_tables); }

    std::shared_ptr<SceneModification> Record(unsigned long long key)
    {
        return std::make_shared<PropUpdatedModification>(NodeKey(key));
    }

    BaseApplication m_application;
    SceneNodeTables m_tables;
    Messenger m_messenger;
    RecordingMaster m_master;
};

} // namespace

TEST_F(MessengerTest, ThreeChangesMakeOnePostedSubmissionAndOneOrderedBatch)
{
    m_tables.SetMaster(&m_master);
    const Batch records{Record(1), Record(2), Record(3)};
    for (const auto& r : records)
        m_messenger.AddToPackage(r);
    EXPECT_EQ(PendingCalls(&m_messenger), 1);
    EXPECT_TRUE(m_master.m_batches.empty()) << "nothing before the posted call runs";
    BaseApplication::OnProcessSendPostedEvents();
    ASSERT_EQ(m_master.m_batches.size(), 1u);
    // Compares the pointers: the master must get the very records that were added, in the order of
    // adding.
    EXPECT_EQ(m_master.m_batches[0], records);
}

TEST_F(MessengerTest, PendingPackageJoinsTheNextSubmission)
{
    // No master is set yet, so the posted call cannot deliver and the package stays open with its
    // record. The second record joins it, and the explicit submission then sends both in one
    // batch.
    m_messenger.AddToPackage(Record(1));
    BaseApplication::OnProcessSendPostedEvents();
    m_messenger.AddToPackage(Record(2));
    EXPECT_EQ(PendingCalls(&m_messenger), 0) << "the open package posts no second call";
    m_tables.SetMaster(&m_master);
    m_messenger.SubmitModificationPackage();
    ASSERT_EQ(m_master.m_batches.size(), 1u);
    EXPECT_EQ(m_master.m_batches[0].size(), 2u);
}

TEST_F(MessengerTest, RepliesReachLiveNodesOnlyAndDirectlyOnTheOwnThread)
{
    auto node = std::make_unique<ReceivingNode>();
    auto doomed = std::make_unique<ReceivingNode>();
    m_tables.RegisterFrontEnd(node.get());
    m_tables.RegisterFrontEnd(doomed.get());
    auto direct = Record(node->GetUniqueKey().GetKey());
    m_messenger.ReceiveModification(direct);
    ASSERT_EQ(node->m_received.size(), 1u) << "own thread: at once";

    // From another thread: posted, one call per record, in order.
    auto first = Record(node->GetUniqueKey().GetKey());
    auto second = Record(node->GetUniqueKey().GetKey());
    auto lost = Record(doomed->GetUniqueKey().GetKey());
    std::thread([&] {
        m_messenger.ReceiveModification(first);
        m_messenger.ReceiveModification(lost);
        m_messenger.ReceiveModification(second);
    }).join();
    // The thread has been joined, so all three posts are complete. They wait in the list of this
    // thread, where the messenger lives, not in that of the sender.
    EXPECT_EQ(PendingCalls(&m_messenger), 3);
    // Removed while its record is still queued. The node is looked up by key on delivery, so the
    // record for the destroyed node is dropped and the one queued after it still arrives.
    m_tables.UnregisterFrontEnd(doomed.get());
    doomed.reset();
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(node->m_received, (Batch{direct, first, second}));
    m_tables.UnregisterFrontEnd(node.get());
}
