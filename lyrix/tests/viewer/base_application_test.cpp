// The event-posting half of the application object: queues, priorities, compression,
// removal and delivery through the application.

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_global_p.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_base_application_p.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using LYR::BaseApplication;
using LYR::Object;
using LYR::ProcessEvent;

// A custom event that counts its deletions.
class Numbered : public ProcessEvent
{
public:
    // The tests pass the type User + 2 to pick these events out for removal. A non-null `deleted`
    // must outlive the event, as the destructor writes through it.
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

// Keeps both kinds of event in one list, so their relative order can be checked: timer ids are
// stored negated, numbers as they are. {1, -4} means Numbered 1, then timer 4.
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
        // The cast is unchecked: a custom event posted to a Recorder has to be a Numbered.
        const int number = static_cast<Numbered*>(event)->m_number;
        m_seen.push_back(number);
        // Called after the number is recorded and while the event is still being delivered, which
        // lets a test post, remove or exit in the middle of a pass.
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
    // Sending leaves the event with the caller, so it can live on the stack; posting takes
    // ownership, so posted events come from new.
    Numbered event(1);
    EXPECT_FALSE(BaseApplication::OnProcessSendEvent(&receiver, &event));
    {
        BaseApplication application;
        EXPECT_EQ(BaseApplication::GetInstance(), &application);
        EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), LYR::BaseApplicationThread::GetInstance());
        EXPECT_EQ(application.GetThread(), LYR::BaseApplicationThread::GetInstance());
        // With an application present, a send to a null receiver answers true, unlike the send
        // above that had a receiver but no application.
        EXPECT_TRUE(BaseApplication::OnProcessSendEvent(nullptr, &event));
    }
    EXPECT_EQ(BaseApplication::GetInstance(), nullptr);
    EXPECT_EQ(LYR::Thread::GetCurrentThreadObject(), nullptr);
}

class PostingTest : public testing::Test
{
protected:
    // Built before a test's body and destroyed after it, so receivers local to the body are gone
    // before the application is.
    BaseApplication m_application;
};

TEST_F(PostingTest, HigherPrioritiesFirstEqualOnesInPostingOrder)
{
    Recorder receiver;
    // Event i gets priorities[i]. Events 1 and 2 share priority 5 and keep their posting order,
    // then comes 3 with priority 1, then 0 with priority 0.
    const int priorities[] = {0, 5, 5, 1};
    for (int i = 0; i < 4; ++i)
        BaseApplication::OnProcessPostEvent(&receiver, new Numbered(i), priorities[i]);
    // m_postedEvents counts the events still queued for this receiver.
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 4);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 0);
}

TEST_F(PostingTest, EventPostedDuringAPassWaitsForTheNext)
{
    Recorder receiver;
    // Event 2 is queued while event 1 is being delivered. A pass covers only what was queued when
    // it began, so a handler that keeps posting can't make it endless.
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
    // The second event for timer 7 is dropped because an equal one is still waiting for this
    // receiver; timer 8 differs and stays, which leaves 2 of the 3.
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
    // Receiver and type must both match: Numbered 1 is deleted, while this receiver's timer event
    // and the other receiver's Numbered 2 stay queued.
    BaseApplication::OnProcessRemovePostedEvents(&receiver, ProcessEvent::User + 2);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 1);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{-3}));
    EXPECT_EQ(other.m_seen, (std::vector<int>{2}));
    // The second deletion is that of Numbered 2, which the pass deletes once it is delivered.
    EXPECT_EQ(deleted, 2);
}

TEST_F(PostingTest, RemovedDuringAPassAreNeverDelivered)
{
    Recorder receiver;
    int deleted = 0;
    receiver.m_onEvent = [&](int number) {
        if (number == 1) // the rest of this pass and a later one skip the gaps
            BaseApplication::OnProcessRemovePostedEvents(&receiver, ProcessEvent::User + 2);
    };
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1, &deleted));
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(2, &deleted));
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(4));
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(3, &deleted));
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{1, -4}));
    // One deletion each for events 1, 2 and 3. Event 1 is in delivery when the removal runs, so
    // the removal must leave its deletion to the pass.
    EXPECT_EQ(deleted, 3);
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(5, &deleted));
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{1, -4, 5}));
}

TEST_F(PostingTest, TimerEventRemovalTakesThatTimersEvent)
{
    Recorder receiver;
    Recorder other;
    BaseApplication::OnProcessPostEvent(&other, new LYR::TimerEvent(5));
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(6));
    BaseApplication::OnProcessPostEvent(&receiver, new LYR::TimerEvent(5));
    // Timer 6 of the same receiver and timer 5 of the other one survive, since both receiver and
    // id have to match.
    LYR::BaseApplicationPrivate::RemovePostedTimerEvent(&receiver, 5);
    LYR::BaseApplicationPrivate::RemovePostedTimerEvent(&receiver, 9); // none: nothing changes
    EXPECT_EQ(receiver.lyr_d().m_postedEvents, 1);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(receiver.m_seen, (std::vector<int>{-6}));
    EXPECT_EQ(other.m_seen, (std::vector<int>{-5}));
}

TEST_F(PostingTest, EventsOfADestroyedReceiverGoWithIt)
{
    int deleted = 0;
    {
        Recorder receiver;
        BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1, &deleted));
    }
    // The receiver's destructor took its event out of the queue; otherwise the pass below would
    // deliver to a dead object.
    EXPECT_EQ(deleted, 1);
    BaseApplication::OnProcessSendPostedEvents();
    // Posting takes ownership even without a receiver, so this event is deleted at once instead of
    // leaking.
    BaseApplication::OnProcessPostEvent(nullptr, new Numbered(2, &deleted));
    EXPECT_EQ(deleted, 2);
}

TEST(BaseApplicationTest, QueuedEventsAreDeletedWithTheApplication)
{
    int deleted = 0;
    Recorder* receiver = nullptr;
    {
        BaseApplication application;
        // Deleted only after the application, so that its count can still be read once the queue
        // is gone.
        receiver = new Recorder;
        BaseApplication::OnProcessPostEvent(receiver, new Numbered(1, &deleted));
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(receiver->m_seen.empty());
    EXPECT_EQ(receiver->lyr_d().m_postedEvents, 0);
    delete receiver;
}

// The library's diagnostics while it lives.
class Diagnostics
{
public:
    // The hook is a plain function without an object to work on, so Capture and the data it fills
    // are static and shared by all instances.
    Diagnostics() { LYR::detail::lyr_SetDebuggerCapture(&Capture); }
    ~Diagnostics()
    {
        // The hook goes before the list is cleared, so that a late message doesn't end up in the
        // next test's list.
        LYR::detail::lyr_SetDebuggerCapture(nullptr);
        std::lock_guard<std::mutex> lock(Mutex());
        Seen().clear();
    }
    static std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Seen();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    static void Capture(const char* message, const char*, int)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Seen().emplace_back(message ? message : "");
    }
};

// Tells when it is deleted.
class Watched : public Object
{
public:
    // `deleted` must outlive the object, and so must whatever `onDelete` captures by reference.
    explicit Watched(bool* deleted, std::function<void()> onDelete = {})
        : m_deleted(deleted), m_onDelete(std::move(onDelete))
    {
    }
    ~Watched() override
    {
        *m_deleted = true;
        // Runs after the flag is set, so a callback that ends a loop leaves the flag true for the
        // code that follows the loop.
        if (m_onDelete)
            m_onDelete();
    }
    bool* m_deleted;
    std::function<void()> m_onDelete;
};

TEST_F(PostingTest, ExecRefusesANestedCallAndOtherThreads)
{
    Diagnostics diagnostics;
    Recorder receiver;
    int nested = 0;
    int fromWorker = 0;
    receiver.m_onEvent = [&](int) {
        // The outer OnExec is still running this handler, so the nested call must return -1 at
        // once instead of starting a second loop.
        nested = BaseApplication::OnExec();
        std::thread worker([&] { fromWorker = BaseApplication::OnExec(); });
        // Joining here fixes the order of the two messages compared below and completes the write
        // to fromWorker before the test reads it.
        worker.join();
        // The exit code becomes the outer OnExec's result; 3 sets it apart from the -1 of a
        // refused call.
        BaseApplication::OnExit(3);
    };
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1));
    EXPECT_EQ(BaseApplication::OnExec(), 3);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(fromWorker, -1);
    EXPECT_EQ(Diagnostics::Messages(),
              (std::vector<std::string>{"Application::Exec() failed: the event loop is already running.",
                                        "Application::Exec() failed: must be called from the main thread."}));
}

TEST_F(PostingTest, ExitDeliversTheDeferredDeletesLeft)
{
    bool deleted = false;
    auto* doomed = new Watched(&deleted);
    Recorder receiver;
    receiver.m_onEvent = [&](int) {
        // The delete is requested by the same handler that ends the loop, so it is still pending
        // when the loop stops. OnExec has to carry it out before returning.
        doomed->DeferredDelete();
        BaseApplication::OnExit(3);
    };
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1));
    EXPECT_EQ(BaseApplication::OnExec(), 3);
    EXPECT_TRUE(deleted);
}

// A deferred delete posted before a nested loop is not run by that loop: the frame that
// posted it still uses the object when the loop returns.
TEST_F(PostingTest, DeferredDeleteWaitsForTheLoopItWasPostedFrom)
{
    bool deleted = false;
    // Starts true, so the final check fails if the nested handler never runs.
    bool deletedInNestedLoop = true;
    Recorder receiver;
    // The deletion itself ends the outer loop: if it never came, OnExec would not return.
    auto* doomed = new Watched(&deleted, [] { BaseApplication::OnExit(3); });
    LYR::EventLoop nested;
    // Event 1 posts the delete and event 2, then enters the nested loop. That loop delivers event
    // 2, whose branch notes that the object still lives and exits the nested loop. Back in the
    // outer loop the delete runs, and its callback exits with 3.
    receiver.m_onEvent = [&](int number) {
        if (number == 1) {
            doomed->DeferredDelete();
            BaseApplication::OnProcessPostEvent(&receiver, new Numbered(2));
            nested.exec();
            doomed->SetObjectName("still in use"); // freed here, ASan would tell
            EXPECT_FALSE(deleted);
        } else {
            deletedInNestedLoop = deleted;
            nested.Exit(0);
        }
    };
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1));
    EXPECT_EQ(BaseApplication::OnExec(), 3); // the outer loop deleted it
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(deletedInNestedLoop);
}

TEST_F(PostingTest, DeferredDeletePostedOutsideAnyLoopGoesWithAnyPass)
{
    bool deleted = false;
    auto* doomed = new Watched(&deleted);
    doomed->DeferredDelete();
    // A deferred delete waits in the queue as a posted event and is counted like one.
    EXPECT_EQ(static_cast<int>(doomed->lyr_d().m_postedEvents), 1);
    // It was posted at no loop level, so there is no loop to wait for and a plain pass carries it
    // out.
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_TRUE(deleted);
}

TEST_F(PostingTest, QuitEventAndMaybeQuitEndTheLoop)
{
    Recorder receiver;
    receiver.m_onEvent = [&](int number) {
        if (number == 1) {
            BaseApplication::SetQuitLockEnabled(false);
            LYR::BaseApplicationPrivate::MaybeQuit(); // held back: nothing posted
            // The quit event is addressed to the application object, so its count is the one to
            // watch.
            EXPECT_EQ(static_cast<int>(m_application.lyr_d().m_postedEvents), 0);
            BaseApplication::SetQuitLockEnabled(true);
            LYR::BaseApplicationPrivate::MaybeQuit();
            LYR::BaseApplicationPrivate::MaybeQuit(); // compressed with the first
            EXPECT_EQ(static_cast<int>(m_application.lyr_d().m_postedEvents), 1);
        }
    };
    LYR::BaseApplicationPrivate::MaybeQuit(); // no loop runs: nothing
    EXPECT_EQ(static_cast<int>(m_application.lyr_d().m_postedEvents), 0);
    BaseApplication::OnProcessPostEvent(&receiver, new Numbered(1));
    // Nothing here calls OnExit: the one queued quit event ends the loop, with code 0.
    EXPECT_EQ(BaseApplication::OnExec(), 0);
}

// Sends an event from its destructor, which runs while the application is destroyed.
class LateSender : public Object
{
public:
    LateSender(Object* parent, Recorder* receiver, bool* answer)
        : Object(parent), m_receiver(receiver), m_answer(answer)
    {
    }
    ~LateSender() override
    {
        Numbered event(9);
        *m_answer = BaseApplication::OnProcessSendEvent(m_receiver, &event);
    }
    Recorder* m_receiver;
    bool* m_answer;
};

TEST(BaseApplicationTest, NothingIsDeliveredWhileTheApplicationIsDestroyed)
{
    Recorder receiver;
    // Starts true, so only a refused send can make it false.
    bool answer = true;
    {
        BaseApplication application;
        // The application owns this child and deletes it during its own destruction, which is when
        // the child's destructor tries to send.
        new LateSender(&application, &receiver, &answer);
    }
    EXPECT_FALSE(answer);
    EXPECT_TRUE(receiver.m_seen.empty());
}

TEST(BaseApplicationTest, NamesAndAttributes)
{
    // These functions are static and work without an application object, so what they set outlasts
    // the test unless it is put back.
    BaseApplication::SetAppName(LYR::String("viewer"));
    BaseApplication::SetApplVersion(LYR::String("1.2"));
    EXPECT_EQ(BaseApplication::GetApplName(), LYR::String("viewer"));
    EXPECT_EQ(BaseApplication::GetApplVersion(), LYR::String("1.2"));
    BaseApplication::SetAppName(LYR::String(""));
    EXPECT_TRUE(BaseApplication::GetApplName().IsEmpty());
    BaseApplication::SetApplVersion(LYR::String(""));

    EXPECT_FALSE(BaseApplication::IsCheckAttribute(LYR::AA_UseOpenGLES));
    BaseApplication::SetAttribute(LYR::AA_UseOpenGLES);
    EXPECT_TRUE(BaseApplication::IsCheckAttribute(LYR::AA_UseOpenGLES));
    // 33 leaves 1 when divided by 32, so it reads the bit that AA_UseOpenGLES has just set.
    EXPECT_TRUE(BaseApplication::IsCheckAttribute(static_cast<LYR::AppAttribute>(33))); // bit 33 mod 32
    EXPECT_FALSE(BaseApplication::IsCheckAttribute(LYR::AA_UseDesktopOpenGL));
    BaseApplication::SetAttribute(LYR::AA_UseOpenGLES, false);
    EXPECT_FALSE(BaseApplication::IsCheckAttribute(LYR::AA_UseOpenGLES));
}

} // namespace
