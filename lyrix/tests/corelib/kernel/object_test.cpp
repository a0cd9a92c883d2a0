// LYR::Object: connections by member, meta method and text; the owning tree; events and
// listeners; thread binding; queued and blocking calls between threads.

#include "corelib/kernel/lyr_basic_object_p.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/thread/lyr_thread_p.h"
#include "object_test_classes.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_base_application_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace {

using LYR::Object;
using objtest::Log;
using objtest::Receiver;
using objtest::Sender;

// Every test here runs with an application on the test's thread.
class ObjectTest : public testing::Test
{
protected:
    // One application per test. As a fixture member it outlives the locals of the test body, so
    // listeners and receivers declared there are gone before it is destroyed.
    LYR::BaseApplication m_application;
};

// ---- Connections ----------------------------------------------------------------------

TEST_F(ObjectTest, SlotTakesTheSignalsLeadingArguments)
{
    Log log;
    Sender sender;
    Receiver receiver("r", &log);
    // One signal, three slots: OnText takes the first argument, OnTextCount both, OnNothing none.
    // They run in the order they were connected, which is the order of the log. The second signal
    // text has a blank after the comma and still matches.
    EXPECT_TRUE(Object::Connect(&sender, &Sender::Named, &receiver, &Receiver::OnText));
    EXPECT_TRUE(Object::Connect(&sender, "Named(const String&, int)", &receiver, "OnTextCount(const String&,int)"));
    EXPECT_TRUE(Object::Connect(&sender, "Named(const String&,int)", &receiver, "OnNothing()"));
    sender.Named("abc", 4);
    EXPECT_EQ(log, (Log{"r:abc", "r:abc/4", "r:nothing"}));
}

TEST_F(ObjectTest, ConnectByTextRefusesWhatDoesNotFit)
{
    Sender sender;
    Receiver receiver;
    struct Row {
        const char* name;
        const char* signal;
        const char* method;
    };
    // Each row must fail without a trace: no sender is recorded at the receiver and the sender
    // gets no connect note. In the third row, for example, Fired offers one int while the slot
    // wants a text and an int.
    const Row rows[] = {
        {"UnknownSignal", "Fire(int)", "OnValue(int)"},
        {"UnknownMethod", "Fired(int)", "OnValues(int)"},
        {"MoreParametersThanTheSignal", "Fired(int)", "OnTextCount(const String&,int)"},
        {"OtherParameterType", "Fired(int)", "OnDouble(double)"},
        {"SlotAsSignal", "OnValue(int)", "OnValue(int)"},
        {"FormWithoutDefaultArgument", "Fired(int)", "OnWithDefault(int)"},
        {"NullTexts", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Object::Connect(&sender, row.signal, &receiver, row.method));
        EXPECT_TRUE(receiver.GetSenderList().empty());
        EXPECT_TRUE(sender.m_connectNotes.empty());
    }
    EXPECT_FALSE(Object::Connect(nullptr, "Fired(int)", &receiver, "OnValue(int)"));
    EXPECT_FALSE(Object::Connect(&sender, "Fired(int)", nullptr, "OnValue(int)"));
    // Signal and slot fit here, so it is the connection type value alone that makes Connect return
    // false.
    EXPECT_FALSE(Object::Connect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue, LYR::ConnectionType(9)));
    // A member that is registered, but not as a signal.
    EXPECT_FALSE(Object::Connect(&receiver, &Receiver::OnValue, &receiver, &Receiver::OnValue));
}

TEST_F(ObjectTest, UniqueConnectionRefusesTheSecondAndDoesNotNotify)
{
    Log log;
    Sender sender;
    Receiver receiver("r", &log);
    const auto unique = LYR::AutoConnection | LYR::UniqueConnection;
    EXPECT_TRUE(Object::Connect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue, unique));
    EXPECT_FALSE(Object::Connect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue, unique));
    // The text form must find the record made through member pointers, so uniqueness does not
    // depend on how the connection was written.
    EXPECT_FALSE(Object::Connect(&sender, "Fired(int)", &receiver, "OnValue(int)", unique));
    EXPECT_EQ(sender.m_connectNotes, (std::vector<std::string>{"Fired(int)"}));
    // Without the flag the same connection is made again, and both run.
    EXPECT_TRUE(Object::Connect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue));
    // Two records now lead to the same slot, so a single emission logs the value twice.
    sender.Fired(1);
    EXPECT_EQ(log, (Log{"r:1", "r:1"}));
}

TEST_F(ObjectTest, ConnectToCallableLivesAsLongAsItsContext)
{
    Sender sender;
    std::vector<int> seen;
    {
        Receiver context;
        // A callable may take fewer arguments than the signal, as a slot may: the second one below
        // takes none and pushes -1.
        EXPECT_TRUE(Object::Connect(&sender, &Sender::Fired, &context, [&](int v) { seen.push_back(v); }));
        EXPECT_TRUE(Object::Connect(&sender, &Sender::Fired, &context, [&] { seen.push_back(-1); }));
        // A callable is refused with the unique flag, even though this one was not connected
        // before.
        EXPECT_FALSE(Object::Connect(
            &sender, &Sender::Fired, &context, [&] {}, LYR::AutoConnection | LYR::UniqueConnection));
        sender.Fired(3);
    }
    // The context was destroyed at the end of the block and took both connections with it, so 4
    // never reaches the vector.
    sender.Fired(4);
    EXPECT_EQ(seen, (std::vector<int>{3, -1}));
}

TEST_F(ObjectTest, DisconnectByTextFindsWhatConnectFinds)
{
    Log log;
    Sender sender;
    Sender relay;
    Receiver a("a", &log);
    Receiver b("b", &log);
    ASSERT_TRUE(Object::Connect(&sender, "Fired(int)", &a, "OnValue(int)"));
    ASSERT_TRUE(Object::Connect(&sender, "Other(int)", &a, "OnValue(int)"));
    ASSERT_TRUE(Object::Connect(&sender, "Fired(int)", &b, "OnValue(int)"));
    ASSERT_TRUE(Object::Connect(&sender, "Fired(int)", &relay, "Other(int)")); // to a signal of the receiver

    // Texts that name nothing remove nothing.
    EXPECT_FALSE(Object::Disconnect(&sender, "Fird(int)", &a, "OnValue(int)"));
    EXPECT_FALSE(Object::Disconnect(&sender, "Fired(int)", &a, "OnValues(int)"));
    // The failed calls must not notify the sender either, so the notes checked further down come
    // from successful calls alone.
    EXPECT_TRUE(sender.m_disconnectNotes.empty());
    // A method text may name a signal of the receiver, as for Connect.
    EXPECT_TRUE(Object::Disconnect(&sender, "Fired( int )", &relay, "Other(int)"));
    // The relay's record of its sender goes together with the connection, so neither side keeps a
    // reference to the other.
    EXPECT_TRUE(relay.GetSenderList().empty());
    // Every signal to one receiver.
    EXPECT_TRUE(sender.Disconnect(&a, nullptr));
    // The first call removed both connections to this receiver, Fired and Other. A second finds
    // nothing, returns false and adds no note.
    EXPECT_FALSE(sender.Disconnect(&a, nullptr));
    sender.Fired(1);
    sender.Other(2);
    // Fired still reaches the other receiver, while Other has no connection left, so the log holds
    // one entry.
    EXPECT_EQ(log, (Log{"b:1"}));
    EXPECT_EQ(sender.m_disconnectNotes, (std::vector<std::string>{"Fired(int)", ""}));
    // Everything of the sender.
    EXPECT_TRUE(Object::Disconnect(&sender, static_cast<const char*>(nullptr), nullptr, nullptr));
    EXPECT_TRUE(b.GetSenderList().empty());
    EXPECT_FALSE(Object::Disconnect(static_cast<const Object*>(nullptr), "Fired(int)", &a, nullptr));
    // A method without a receiver is refused rather than taken as that method on every receiver.
    EXPECT_FALSE(Object::Disconnect(&sender, "Fired(int)", nullptr, "OnValue(int)"));
}

TEST_F(ObjectTest, DisconnectByMetaMethodAndIndex)
{
    Sender sender;
    Receiver receiver;
    const LYR::MetaObject& senderMeta = Sender::GetStaticMetaObject();
    const LYR::MetaObject& receiverMeta = Receiver::GetStaticMetaObject();
    // These are indices as GetMethodByIndex and the index form of Disconnect expect them, so the
    // same two numbers serve for connecting here and disconnecting below.
    const int fired = senderMeta.GetIndexSignal("Fired(int)");
    const int slot = receiverMeta.GetIndexSlot("OnValue(int)");
    ASSERT_TRUE(Object::Connect(&sender, senderMeta.GetMethodByIndex(fired), &receiver,
                                receiverMeta.GetMethodByIndex(slot)));

    // Nothing to remove is still true by meta method, and notifies nobody.
    EXPECT_TRUE(Object::Disconnect(&sender, senderMeta.GetMethodByIndex(senderMeta.GetIndexSignal("Other(int)")),
                                   &receiver, LYR::MetaMethod()));
    EXPECT_TRUE(sender.m_disconnectNotes.empty());
    // Refused because the method given as the signal is a slot. The next call fails because it
    // names a method without a receiver, and the one after because index 1000 matches no method.
    EXPECT_FALSE(Object::Disconnect(&sender, receiverMeta.GetMethodByIndex(slot), &receiver, LYR::MetaMethod()));
    EXPECT_FALSE(Object::Disconnect(&sender, LYR::MetaMethod(), nullptr, receiverMeta.GetMethodByIndex(slot)));
    EXPECT_FALSE(Object::Disconnect(&sender, fired, &receiver, 1000));
    // The connection made at the start survived all the calls above, so this one removes it and
    // gives the single note.
    EXPECT_TRUE(Object::Disconnect(&sender, fired, &receiver, slot));
    EXPECT_EQ(sender.m_disconnectNotes, (std::vector<std::string>{"Fired(int)"}));
    EXPECT_TRUE(receiver.GetSenderList().empty());
}

// The same connection is made twice, then the slot removes both while the signal is still walking
// its records. The count is read inside the slot, before the emission ends, and must be 1 for the
// one Disconnect call although two records went.
TEST_F(ObjectTest, SlotDisconnectingItselfRaisesTheChangeCountOnce)
{
    Sender sender;
    Receiver receiver;
    ASSERT_TRUE(Object::Connect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue));
    ASSERT_TRUE(Object::Connect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue));
    int changeCount = -1;
    receiver.m_onValue = [&](int) {
        EXPECT_TRUE(Object::Disconnect(&sender, &Sender::Fired, &receiver, &Receiver::OnValue));
        changeCount = LYR::detail::BasicObjectPrivate::Get(&sender).m_changeCount;
        receiver.m_onValue = nullptr;
    };
    sender.Fired(1);
    EXPECT_EQ(receiver.m_calls, 1); // the second record was marked and skipped
    EXPECT_EQ(changeCount, 1);
    // Records marked during the emission are gone once the signal has returned.
    EXPECT_TRUE(LYR::detail::BasicObjectPrivate::Get(&sender).m_connections.empty());
}

// ---- Tree -----------------------------------------------------------------------------

// Logs its destruction and may run a hook first.
class Tracked : public Object
{
public:
    Tracked(std::string name, Log& log, Object* parent = nullptr)
        : Object(parent), m_name(std::move(name)), m_log(log)
    {
    }
    // This body runs before the base destructor, which deletes the children, so a parent's name is
    // logged before theirs. The name is also pushed before the hook runs, so whatever the hook
    // deletes is logged after this object.
    ~Tracked() override
    {
        m_log.push_back(m_name);
        if (m_onDestroy)
            m_onDestroy();
    }
    bool OnEvent(LYR::ProcessEvent* event) override
    {
        m_events.push_back(event->GetType());
        if (event->GetType() == LYR::ProcessEvent::ChildRemoved)
            m_removedChild = static_cast<LYR::ChildEvent*>(event)->GetChild();
        // Only custom events record their thread, so m_threads is not mixed with entries for
        // events such as ThreadChange, which m_events does hold.
        if (event->GetType() >= LYR::ProcessEvent::User)
            m_threads.push_back(LYR::Thread::GetCurrentThreadObject());
        // The base must still see the event, since it does the default handling that the tests
        // rely on.
        return Object::OnEvent(event);
    }

    std::string m_name;
    Log& m_log;
    std::function<void()> m_onDestroy;
    std::vector<int> m_events;
    std::vector<LYR::Thread*> m_threads;
    Object* m_removedChild = nullptr;
};

// Sees every event the application delivers.
class EventSpy : public Object
{
public:
    bool OnEventFilter(Object*, LYR::ProcessEvent* event) override
    {
        m_types.push_back(event->GetType());
        // False lets the event go on, so the spy watches without changing what is delivered.
        return false;
    }
    std::vector<int> m_types;
};

TEST_F(ObjectTest, ChildrenAreDeletedInOrderAndASiblingDeletedMidWalkOnlyOnce)
{
    Log log;
    EventSpy spy;
    m_application.AddEventListener(&spy);
    auto* parent = new Tracked("parent", log);
    auto* a = new Tracked("a", log, parent);
    auto* b = new Tracked("b", log, parent);
    auto* c = new Tracked("c", log, parent);
    (void)a;
    // While the parent walks its children, deleting the second also deletes the third. The walk
    // must notice this: the third name appears once in the log, right after the second.
    b->m_onDestroy = [c] { delete c; };
    std::size_t childrenSeen = 0;
    // The parent is its own context, so the callable must still be connected when Destroyed is
    // emitted from its destructor. At that point it counts all three children.
    ASSERT_TRUE(
        Object::Connect(parent, &Object::Destroyed, parent, [&] { childrenSeen = parent->GetChildren().size(); }));
    delete parent;
    EXPECT_EQ(log, (Log{"parent", "a", "b", "c"}));
    EXPECT_EQ(childrenSeen, 3u);      // Destroyed comes before the children go
    EXPECT_TRUE(spy.m_types.empty()); // no child-removed events while the children are deleted
}

TEST_F(ObjectTest, ReparentingTellsOnlyTheOldParent)
{
    Log log;
    Tracked p("p", log);
    Tracked q("q", log);
    auto* child = new Object(&p);
    child->SetParent(&p); // same parent: nothing
    EXPECT_TRUE(p.m_events.empty());
    child->SetParent(&q);
    // Exactly one event came from the two SetParent calls, as the first changed nothing. The new
    // parent gets no event for its new child.
    EXPECT_EQ(p.m_events, (std::vector<int>{LYR::ProcessEvent::ChildRemoved}));
    EXPECT_EQ(p.m_removedChild, child);
    EXPECT_TRUE(p.GetChildren().empty());
    EXPECT_EQ(q.GetChildren(), (std::vector<Object*>{child}));
    EXPECT_TRUE(q.m_events.empty());
}

// An object under itself would be deleted twice: the call fails with the library's assertion
// and the tree stays as it was.
TEST_F(ObjectTest, AParentFromTheObjectsOwnSubtreeIsRefused)
{
    Log log;
    auto* top = new Tracked("top", log);
    auto* root = new Tracked("root", log, top);
    auto* child = new Tracked("child", log, root);
    auto* grandchild = new Tracked("grandchild", log, child);
    // Taken after the tree is built, so an event sent by any refused call below would raise the
    // sum.
    const std::size_t eventsBefore = top->m_events.size() + root->m_events.size() + child->m_events.size();
    // The three refused parents are the object itself, its child and its grandchild, so the check
    // has to climb the whole chain and not just compare with the object.
    for (Tracked* parent : {root, child, grandchild}) {
        SCOPED_TRACE(parent->m_name);
        try {
            root->SetParent(parent);
            ADD_FAILURE() << "accepted";
        } catch (const LYR::AssertionViolationException& error) {
            // The message carries the text of the failed condition, which shows that this check
            // threw and not some other assertion.
            EXPECT_NE(std::string(error.message().c_str()).find("parent != this && !isAncestorOf(parent)"),
                      std::string::npos)
                << error.message().c_str();
        }
        EXPECT_EQ(root->GetParent(), top);
        EXPECT_EQ(top->GetChildren(), (std::vector<Object*>{root}));
        EXPECT_EQ(root->GetChildren(), (std::vector<Object*>{child}));
        EXPECT_EQ(child->GetChildren(), (std::vector<Object*>{grandchild}));
        EXPECT_EQ(top->m_events.size() + root->m_events.size() + child->m_events.size(), eventsBefore);
    }
    // A later good move still works; deleting the tree deletes each object once.
    grandchild->SetParent(top);
    // The moved object is appended after the existing child and has left its old parent, otherwise
    // deleting the tree would reach it by two paths.
    EXPECT_EQ(top->GetChildren(), (std::vector<Object*>{root, grandchild}));
    delete top;
    EXPECT_EQ(log, (Log{"top", "root", "child", "grandchild"}));
}

TEST_F(ObjectTest, NameChangesAreSignalledOnce)
{
    Log log;
    Object object;
    Receiver receiver("r", &log);
    ASSERT_TRUE(Object::Connect(&object, &Object::ObjectNameChanged, &receiver, &Receiver::OnText));
    object.SetObjectName("a");
    // Setting the name it already has emits nothing, so three calls give two log entries.
    object.SetObjectName("a");
    object.SetObjectName("b");
    EXPECT_EQ(log, (Log{"r:a", "r:b"}));
    EXPECT_STREQ(object.GetProperty("objectName").GetString().c_str(), "b");
    // Property names are case-sensitive, and an unknown or null name gives an empty value instead
    // of an error.
    EXPECT_TRUE(object.GetProperty("ObjectName").IsEmpty());
    EXPECT_TRUE(object.GetProperty(nullptr).IsEmpty());

    Object copy(object);
    EXPECT_STREQ(copy.GetObjectName().c_str(), "b");
    EXPECT_EQ(copy.GetParent(), nullptr);
    copy = Object(LYR::String("c"));
    EXPECT_STREQ(copy.GetObjectName().c_str(), "c");
}

// ---- Events and listeners -------------------------------------------------------------

class Filter : public Object
{
public:
    Filter(std::string name, Log& log, bool consume) : m_name(std::move(name)), m_log(log), m_consume(consume) {}
    bool OnEventFilter(Object*, LYR::ProcessEvent*) override
    {
        m_log.push_back(m_name);
        return m_consume;
    }
    std::string m_name;
    Log& m_log;
    bool m_consume;
};

class CustomEvent : public LYR::ProcessEvent
{
public:
    // The type lies above User, so Object::OnEvent hands the event on to OnCustomEvent, where
    // Counter records it.
    explicit CustomEvent(int number = 0) : ProcessEvent(EventType(User + 1)), m_number(number) {}
    int m_number;
};

class Counter : public Object
{
public:
    // The cast needs every custom event sent to a Counter to be a CustomEvent, so a test that
    // sends another type must not use this class.
    void OnCustomEvent(LYR::ProcessEvent* event) override
    {
        m_numbers.push_back(static_cast<CustomEvent*>(event)->m_number);
        m_threads.push_back(LYR::Thread::GetCurrentThreadObject());
    }
    std::vector<int> m_numbers;
    std::vector<LYR::Thread*> m_threads;
};

TEST_F(ObjectTest, ListenersSeeEventsFirstAndMayConsumeThem)
{
    Log log;
    Counter receiver;
    Filter global("global", log, false);
    Filter first("first", log, false);
    Filter consumer("consumer", log, true);
    Filter last("last", log, false);
    m_application.AddEventListener(&global);
    receiver.AddEventListener(&first);
    receiver.AddEventListener(&consumer);
    receiver.AddEventListener(&last);
    // The receiver's list is now consumer, last, first. The application's listener runs before all
    // of these, then the consumer stops the event, so neither the other two nor the receiver sees
    // it.
    receiver.AddEventListener(&first); // moves to the end

    CustomEvent event;
    EXPECT_TRUE(LYR::BaseApplication::OnProcessSendEvent(&receiver, &event));
    EXPECT_EQ(log, (Log{"global", "consumer"}));
    EXPECT_TRUE(receiver.m_numbers.empty());

    receiver.RemoveEventListener(&consumer);
    log.clear();
    // The event lives on the stack and is sent a second time, which works because sending does not
    // take ownership as posting does. With nobody consuming it, the call returns false and the
    // receiver counts it.
    EXPECT_FALSE(LYR::BaseApplication::OnProcessSendEvent(&receiver, &event));
    EXPECT_EQ(log, (Log{"global", "last", "first"}));
    EXPECT_EQ(receiver.m_numbers.size(), 1u);
    m_application.RemoveEventListener(&global);
}

TEST_F(ObjectTest, DestroyedListenerLeavesEveryListItIsIn)
{
    Log log;
    Counter a;
    Counter b;
    {
        // One listener in three lists, two of objects and one of the application. Its destruction
        // must clear it from each, or the sends below would call a dead object.
        Filter listener("listener", log, false);
        a.AddEventListener(&listener);
        b.AddEventListener(&listener);
        m_application.AddEventListener(&listener);
    }
    CustomEvent event;
    LYR::BaseApplication::OnProcessSendEvent(&a, &event);
    LYR::BaseApplication::OnProcessSendEvent(&b, &event);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.m_numbers.size(), 1u);
    // The null left behind goes with the next addition.
    Filter next("next", log, false);
    a.AddEventListener(&next);
    // Only the new listener remains, so the addition also dropped the entry of the destroyed one.
    EXPECT_EQ(a.lyr_d().m_eventListeners, (std::vector<Object*>{&next}));
}

TEST_F(ObjectTest, DeferredDeleteTwiceDeletesOnce)
{
    Log log;
    auto* object = new Tracked("object", log);
    object->DeferredDelete();
    object->DeferredDelete();
    EXPECT_TRUE(log.empty());
    LYR::BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(log, (Log{"object"}));
    // The second request must not leave an event behind for an object that no longer exists.
    // Delivering again therefore logs nothing new.
    LYR::BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(log, (Log{"object"}));
}

// ---- Threads --------------------------------------------------------------------------

class TestThread : public LYR::Thread
{
protected:
    // Never started: the object only serves as the identity that a Worker's OS thread takes on.
    void run() override {}
};

// An OS thread adopted by a Thread object that runs jobs and delivers its posted events.
class Worker
{
public:
    // The loop may start running before this constructor returns. m_os is declared last so that
    // the mutex, the job list and the stop flag are constructed before the thread uses them.
    Worker() : m_os([this] { Loop(); }) {}
    ~Worker()
    {
        // The stop flag is set by a job, so the loop finishes that pass, including its delivery of
        // events, before it ends. Joining here keeps the members alive until the thread is done
        // with them.
        Run([this] { m_stop = true; });
        m_os.join();
    }

    // Runs `job` on the worker, before the worker's next delivery of posted events.
    std::future<void> Post(std::function<void()> job)
    {
        // The packaged task catches what the job throws and stores it in the future, so an
        // exception reaches the test at get() and does not end the worker's thread.
        std::packaged_task<void()> task(std::move(job));
        auto done = task.get_future();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(task));
        return done;
    }
    // Runs `job` on the worker and waits for it.
    void Run(std::function<void()> job) { Post(std::move(job)).get(); }
    // Returns once the events posted to the worker so far were delivered.
    void Settle()
    {
        // Run returns as soon as its job is done, perhaps before that pass has delivered its
        // events. The second job can only run in a later pass, so the first pass's delivery is
        // complete by then.
        Run([] {});
        Run([] {});
    }
    LYR::Thread* GetThread() { return &m_thread; }

private:
    void Loop()
    {
        // From here on, objects constructed on this OS thread belong to m_thread.
        LYR::ThreadData::SetCurrentThreadObject(&m_thread);
        while (!m_stop) {
            // The jobs are moved out under the lock and run without it, so other threads can post
            // meanwhile. Jobs posted during this pass wait for the next one.
            std::vector<std::packaged_task<void()>> jobs;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                jobs.swap(m_jobs);
            }
            for (auto& job : jobs)
                job();
            // Delivery comes after the jobs of the pass, on which tests rely: events posted to
            // this thread during a job stay queued until the job has ended.
            LYR::BaseApplicationPrivate::SendPostedEvents(nullptr, 0, LYR::ThreadData::Get(&m_thread));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        LYR::ThreadData::SetCurrentThreadObject(nullptr);
    }

    TestThread m_thread;
    std::mutex m_mutex;
    std::vector<std::packaged_task<void()>> m_jobs;
    bool m_stop = false; // written by a job on the worker itself
    std::thread m_os;
};

TEST_F(ObjectTest, ObjectsBelongToTheirConstructingThread)
{
    Worker worker;
    Object* made = nullptr;
    worker.Run([&] { made = new Object; });
    EXPECT_EQ(made->GetThread(), worker.GetThread());
    Object child(made); // the parent's thread
    EXPECT_EQ(child.GetThread(), worker.GetThread());
    // The child is a local of this test. Left under its parent, it would be deleted together with
    // it on the next line.
    child.SetParent(nullptr);
    worker.Run([&] { delete made; });
    // A test thread without a parent or adopted Thread object of its own gives the application's
    // thread.
    EXPECT_EQ(Object().GetThread(), LYR::BaseApplicationThread::GetInstance());
}

TEST_F(ObjectTest, ParentOfAnotherThreadIsRefused)
{
    Worker worker;
    Object local;
    // The child is made on the worker while the intended parent belongs to the test's thread. The
    // refusal must leave both ends unchanged.
    worker.Run([&] {
        Object child;
        try {
            child.SetParent(&local);
            ADD_FAILURE() << "a parent of another thread was accepted";
        } catch (const LYR::AssertionViolationException& error) {
            EXPECT_NE(std::string(error.message().c_str()).find("m_thread == -1 ||"), std::string::npos);
        }
        EXPECT_EQ(child.GetParent(), nullptr);
        EXPECT_TRUE(local.GetChildren().empty());
    });
}

TEST_F(ObjectTest, BindWithThreadMovesQueuedEventsInOrder)
{
    Worker first;
    Worker second;
    Counter* moving = nullptr;
    Tracked* child = nullptr;
    Counter* staying = nullptr;
    Log log;
    // All of this is one job, so the first worker delivers nothing until it ends. The five events
    // are therefore still queued when the object moves.
    first.Run([&] {
        moving = new Counter;
        child = new Tracked("child", log, moving);
        staying = new Counter;
        for (int i = 1; i <= 3; ++i)
            LYR::BaseApplication::OnProcessPostEvent(moving, new CustomEvent(i));
        LYR::BaseApplication::OnProcessPostEvent(child, new CustomEvent(9));
        LYR::BaseApplication::OnProcessPostEvent(staying, new CustomEvent(4));
        // A move from a thread that does not own the object is refused, changing nothing.
        std::thread([&] {
            EXPECT_THROW(moving->BindWithThread(second.GetThread()), LYR::AssertionViolationException);
        }).join();
        // Called on the owning thread, as required. The child moves along with its parent, and so
        // does its queued event 9, while event 4 stays with the object that was not moved.
        moving->BindWithThread(second.GetThread());
    });
    // Delivered on the second thread, in posting order; the other object's event stayed.
    second.Settle();
    first.Settle();
    EXPECT_EQ(moving->m_numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(moving->m_threads, (std::vector<LYR::Thread*>(3, second.GetThread())));
    EXPECT_EQ(child->m_threads, (std::vector<LYR::Thread*>{second.GetThread()}));
    EXPECT_EQ(child->m_events.front(), LYR::ProcessEvent::ThreadChange); // told before the move
    EXPECT_EQ(staying->m_threads, (std::vector<LYR::Thread*>{first.GetThread()}));
    EXPECT_EQ(moving->GetThread(), second.GetThread());
    EXPECT_EQ(child->GetThread(), second.GetThread());

    // Each object is deleted on the thread it now belongs to; the child goes with its parent.
    second.Run([&] { delete moving; });
    first.Run([&] { delete staying; });
}

TEST_F(ObjectTest, QueuedConnectionRunsOnTheReceiversThreadWithACopy)
{
    Worker worker;
    Object sender;
    Receiver* receiver = nullptr;
    worker.Run([&] { receiver = new Receiver; });
    ASSERT_TRUE(
        Object::Connect(&sender, &Object::ObjectNameChanged, receiver, &Receiver::OnText, LYR::QueuedConnection));
    std::promise<std::pair<std::string, LYR::Thread*>> seen;
    // Connected after OnText, so it also runs after it. Once the promise is set, the slot has been
    // called, and the test can go on without calling Settle.
    ASSERT_TRUE(Object::Connect(
        &sender, &Object::ObjectNameChanged, receiver,
        [&](const LYR::String& name) {
            seen.set_value({name.c_str(), LYR::Thread::GetCurrentThreadObject()});
        },
        LYR::QueuedConnection));
    sender.SetObjectName("queued");
    const auto result = seen.get_future().get();
    EXPECT_EQ(result.first, "queued");
    EXPECT_EQ(result.second, worker.GetThread());
    worker.Run([&] {
        EXPECT_EQ(receiver->m_calls, 1);
        EXPECT_NE(receiver->m_lastTextAddress, &sender.lyr_d().m_objectName); // a copy was delivered
        delete receiver;
    });
}

TEST_F(ObjectTest, BlockingQueuedConnectionWaitsForTheCall)
{
    Worker worker;
    Sender sender;
    Receiver* receiver = nullptr;
    worker.Run([&] { receiver = new Receiver; });
    ASSERT_TRUE(
        Object::Connect(&sender, &Sender::Named, receiver, &Receiver::OnText, LYR::BlockingQueuedConnection));
    const LYR::String text("blocking");
    sender.Named(text, 1);
    // The call has run when the signal returns, and saw the emitter's own string.
    EXPECT_EQ(receiver->m_calls, 1);
    // The emitter is blocked until the slot returns, so its string stays valid and need not be
    // copied, unlike in a plain queued connection.
    EXPECT_EQ(receiver->m_lastTextAddress, &text);
    worker.Run([&] { delete receiver; });
}

TEST_F(ObjectTest, QueuedCallsToAnObjectWithoutThreadOrOfTheSameThreadAreRefused)
{
    Sender sender;
    Receiver local;
    ASSERT_TRUE(
        Object::Connect(&sender, &Sender::Fired, &local, &Receiver::OnValue, LYR::BlockingQueuedConnection));
    sender.Fired(1); // would wait for ever: refused
    Receiver lost;
    // Sets the thread index to -1 by hand to get an object without a thread. Connecting still
    // succeeds; the call is refused only when the signal is emitted.
    lost.lyr_d().m_thread = -1;
    ASSERT_TRUE(Object::Connect(&sender, &Sender::Other, &lost, &Receiver::OnValue, LYR::QueuedConnection));
    sender.Other(2);
    // Flushes this thread's queue, so a call queued by mistake would show up in the counts below.
    LYR::BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(local.m_calls, 0);
    EXPECT_EQ(lost.m_calls, 0);
}

TEST_F(ObjectTest, InvokeAcrossThreads)
{
    Worker worker;
    Receiver* receiver = nullptr;
    worker.Run([&] { receiver = new Receiver; });
    const LYR::MetaObject& meta = Receiver::GetStaticMetaObject();
    const LYR::MetaMethod onValue = meta.GetMethodByIndex(meta.GetIndexMethod("OnValue(int)"));

    EXPECT_TRUE(onValue.Invoke(receiver, LYR::BlockingQueuedConnection, 5));
    EXPECT_EQ(receiver->m_calls, 1);
    EXPECT_TRUE(onValue.Invoke(receiver, LYR::AutoConnection, 6)); // another thread: queued
    // The queued call may still be pending when Invoke returns, so the count is read only after
    // the worker has delivered it.
    worker.Settle();
    EXPECT_EQ(receiver->m_calls, 2);

    Receiver local;
    EXPECT_TRUE(onValue.Invoke(&local, LYR::AutoConnection, 7)); // this thread: direct
    EXPECT_EQ(local.m_calls, 1);
    // Five refusals in a row: blocking on the own thread, an unaccepted type, a missing argument,
    // a null object and an empty meta method. The count stays at 1 after them.
    EXPECT_FALSE(onValue.Invoke(&local, LYR::BlockingQueuedConnection, 8));
    EXPECT_FALSE(onValue.Invoke(&local, LYR::ConnectionType(7), 8));
    EXPECT_FALSE(onValue.Invoke(&local, LYR::DirectConnection));
    EXPECT_FALSE(onValue.Invoke(nullptr, LYR::DirectConnection, 1));
    EXPECT_FALSE(LYR::MetaMethod().Invoke(&local, LYR::DirectConnection, 1));
    EXPECT_EQ(local.m_calls, 1);
    worker.Run([&] { delete receiver; });
}

TEST_F(ObjectTest, BlockingCallIsReleasedWhenItsReceiverDiesUndelivered)
{
    Worker worker;
    Receiver* receiver = nullptr;
    worker.Run([&] { receiver = new Receiver; });
    // The worker, busy with this job (so delivering nothing), deletes the receiver as soon
    // as the call is queued.
    std::atomic<bool> started{false};
    // Starts at -1 so that the final 0 proves the job got as far as reading the count, and that
    // the slot had not run by then.
    std::atomic<int> callsBeforeDeletion{-1};
    // Posted and not run with Run, since the test's thread must be free to make the blocking call
    // that this job waits for.
    auto deleted = worker.Post([&] {
        started = true;
        while (receiver->lyr_d().m_postedEvents == 0)
            std::this_thread::yield();
        // Read before the deletion, because the counter goes with the receiver.
        callsBeforeDeletion = receiver->m_calls.load();
        delete receiver;
    });
    while (!started)
        std::this_thread::yield();
    const LYR::MetaObject& meta = Receiver::GetStaticMetaObject();
    // True here means that the call was queued, not that the slot ran: deleting the receiver
    // discards the event and wakes the waiting caller. Were the caller not released, the test
    // would hang here.
    EXPECT_TRUE(meta.GetMethodByIndex(meta.GetIndexMethod("OnValue(int)"))
                    .Invoke(receiver, LYR::BlockingQueuedConnection, 1));
    deleted.get();
    EXPECT_EQ(callsBeforeDeletion, 0);
}

// The running-timer list against a plain model, killed oldest first, newest first and at random.
TEST(TimerIdListTest, RemovesInAnyOrder)
{
    for (int order = 0; order < 3; ++order) {
        LYR::TimerIdList list;
        std::vector<int> model;
        // The fixed seed repeats the same steps on each run, so the order and step in a failure
        // message can be reproduced.
        std::mt19937 random(7);
        int next = 1;
        for (int step = 0; step < 4000; ++step) {
            // About one step in three adds and the rest remove, so the list keeps running empty
            // and refilling, which exercises both its ends.
            if (model.empty() || random() % 3 == 0) {
                list.push_back(next);
                model.push_back(next++);
                continue;
            }
            std::size_t at = order == 0 ? 0 : order == 1 ? model.size() - 1 : random() % model.size();
            ASSERT_TRUE(list.Remove(model[at])) << "order " << order << " step " << step;
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            // Ids are handed out from 1 upwards, so next + 100 was never added, and removing it
            // must fail without disturbing the others.
            ASSERT_FALSE(list.Remove(next + 100));
            ASSERT_EQ(list.empty(), model.empty());
        }
        // Removes what the random steps left over, so a lost id shows here and an extra one in the
        // check for an empty list.
        for (int id : model)
            EXPECT_TRUE(list.Remove(id));
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(list.Remove(1));
    }
}

} // namespace
