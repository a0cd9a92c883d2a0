// The event-posting half of the application object: queues, priorities, compression,
// removal and delivery through the application.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_base_application_p.h"

#include <gtest/gtest.h>

namespace {

using LYR::BaseApplication;
using LYR::Object;
using LYR::ProcessEvent;

// A custom event that counts its deletions.
class Numbered : public ProcessEvent
{
public:
    explicit Numbered(int number, int* deleted = nullptr)
        : ProcessEvent(EventType(User + 2)), m_number(number), m_deleted(deleted)
    {
    }
    ~Numbered() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    int m_number;
    int* m_deleted;
};

class Recorder : public Object
{
public:
    bool OnEvent(ProcessEvent* event) override
    {
        if (event->GetType() == ProcessEvent::Timer)
            m_seen.push_back(-static_cast<LYR::TimerEvent*>(event)->GetTimerId());
        return Object::OnEvent(event);
    }
    void OnCustomEvent(ProcessEvent* event) override
    {
        const int number = static_cast<Numbered*>(event)->m_number;
        m_seen.push_back(number);
        if (m_onEvent)
            m_onEvent(number);
    }
    std::vector<int> m_seen;
    std::function<void(int)> m_onEvent;
};

TEST(BaseApplicationTest, InstanceLivesWithTheApplication)
{
    EXPECT_EQ(BaseApplication::GetInstance(), nullptr);
    Recorder receiver;
    Numbered event(1);
    EXPECT_FALSE(BaseApplication::OnProcessSendEvent(&receiver, &event));
    {
        BaseApplication application;
        EXPECT_EQ(BaseApplication::GetInstance(), &application);
        EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), LYR::BaseApplicationThread::GetInstance());
        EXPECT_EQ(application.GetThread(), LYR::BaseApplicationThread::GetInstance());
        EXPECT_TRUE(BaseApplication::OnProcessSendEvent(nullptr, &event));
    }
    EXPECT_EQ(BaseApplication::GetInstance(), nullptr);
    EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), nullptr);
}

class PostingTest : public testing::Test
{
protected:
    BaseApplication m_application;
};

TEST_F(PostingTest, HigherPrioritiesFirstEqualOnesInPostingOrder)
{
    Recorder receiver;
    const int priorities[] = {0, 5, 5, 1};
    for (int i = 0; i < 4; ++i)
        BaseApplication::OnProcessPostEvent(&receiver, new Numbered(i), priorities[i]);
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 4);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 0);
}

TEST_F(PostingTest, EventPostedDuringAPassWaitsForTheNext)
{
    Recorder receiver;
    receiver.m_onEvent = [&](int number) {
        if (number == 1)
            BaseApplication::OnProcessPostEvent(&receiver, new Numbered(2));
    };
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1));
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{1}));
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{1, 2}));
}

TEST_F(PostingTest, DuplicatesAreCompressed)
{
    Recorder receiver;
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(7));
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(7));
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(8));
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 2);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{-7, -8}));
}

TEST_F(PostingTest, RemovedEventsAreDeletedUndelivered)
{
    Recorder receiver;
    Recorder other;
    int deleted = 0;
    BaseApplication::OnProcessRemovePostedEvents(&receiver); // nothing queued: nothing changes
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1, &deleted));
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(3));
    BaseApplication::OnProcessPostEvent(&other, new Numbered(2, &deleted));
    BaseApplication::OnProcessRemovePostedEvents(&receiver, ProcessEvent::User + 2);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 1);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{-3}));
    EXPECT_EQ(other.m_seen, (std::vector<int>{2}));
    EXPECT_EQ(deleted, 2);
}

TEST_F(PostingTest, EventsOfADestroyedReceiverGoWithIt)
{
    int deleted = 0;
    {
        Recorder receiver;
        BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1, &deleted));
    }
    EXPECT_EQ(deleted, 1);
    BaseApplication::OnProcessSendPostedEvents();
    BaseApplication::OnProcessPostEvent(nullptr, new Numbered(2, &deleted));
    EXPECT_EQ(deleted, 2);
}

TEST(BaseApplicationTest, QueuedEventsAreDeletedWithTheApplication)
{
    int deleted = 0;
    Recorder* receiver = nullptr;
    {
        BaseApplication application;
        receiver = new Recorder;
        BaseApplication::OnProcessPostEvent(receiver, new Numbered(1, &deleted));
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(receiver->m_seen.empty());
    EXPECT_EQ(receiver->lyr_d().m_postedEvents, 0);
    delete receiver;
}

} // namespace
