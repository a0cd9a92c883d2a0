// The connection store and the emission: what slots may do while a signal is emitted,
// and emissions racing connection changes.

#include "corelib/kernel/lyr_basic_object_p.h"
#include "corelib/kernel/lyr_object_p.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

using objtest::Log;
using objtest::Receiver;
using objtest::Sender;

// A sender, a second sender and four receivers that log into one list. Slots that delete
// one of them clear its pointer here.
struct Scene {
    // The order of this loop is the connection order that the expected logs rely on. The receiver
    // late and the sender other stay unconnected until a case connects them.
    Scene()
    {
        for (Receiver** r : {&r1, &r2, &r3})
            Connect(*r);
    }
    // Deleting a null pointer does nothing, so an object that a slot has already deleted is
    // skipped as long as its pointer was cleared.
    ~Scene()
    {
        for (LYR::Object* o :
             {static_cast<LYR::Object*>(sender), static_cast<LYR::Object*>(other), static_cast<LYR::Object*>(r1),
              static_cast<LYR::Object*>(r2), static_cast<LYR::Object*>(r3), static_cast<LYR::Object*>(late)})
            delete o;
    }
    void Connect(Receiver* receiver)
    {
        EXPECT_TRUE(LYR::Object::Connect(sender, &Sender::Fired, receiver, &Receiver::OnValue));
    }
    // A null receiver counts the connections of Fired to any receiver. The call goes through
    // sender, so a case that has destroyed it must not use this.
    int Connections() const
    {
        return sender->GetConnections(nullptr,
                                      LYR::Internal::StorageFunction<void (Sender::*)(int)>(&Sender::Fired));
    }

    // Comes before the receivers because their initializers take its address. It also outlives
    // them, so a slot may delete its receiver without losing what was logged.
    Log log;
    Sender* sender = new Sender;
    Sender* other = new Sender;
    Receiver* r1 = new Receiver("r1", &log);
    Receiver* r2 = new Receiver("r2", &log);
    Receiver* r3 = new Receiver("r3", &log);
    Receiver* late = new Receiver("late", &log);
};

// arrange runs before the single emission of Fired(1), expected is the log right after it, and
// check runs last. Either function may be null and is then skipped.
struct EmissionCase {
    const char* name;
    std::function<void(Scene&)> arrange;
    Log expected;
    std::function<void(Scene&)> check;
};

// GoogleTest finds this function by its name and argument type, and prints the case name in place
// of the raw bytes of the struct.
void PrintTo(const EmissionCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmissionTest : public testing::TestWithParam<EmissionCase>
{};

TEST_P(EmissionTest, SlotsSeeTheEmissionAsSpecified)
{
    const EmissionCase& c = GetParam();
    Scene scene;
    if (c.arrange)
        c.arrange(scene);
    if (scene.sender)
        scene.sender->Fired(1);
    // Has to come before check, which may emit again and lengthen the log.
    EXPECT_EQ(scene.log, c.expected);
    if (c.check)
        c.check(scene);
    // Holds for each case, including those where a slot throws or deletes the sender: the emission
    // must leave no current sender on the thread and no count of senders under destruction.
    EXPECT_EQ(LYR::BasicObject::GetThreadLocalCurrentSender(), nullptr);
    EXPECT_EQ(LYR::detail::lyr_SendersBeingDestroyed(), 0);
}

const EmissionCase kEmissionCases[] = {
    {"SlotsRunInConnectionOrder", nullptr, {"r1:1", "r2:1", "r3:1"}, nullptr},
    {"NewConnectionRunsInTheSameEmissionAfterTheOthers",
     [](Scene& s) { s.r1->m_onValue = [&s](int) { s.Connect(s.late); }; },
     {"r1:1", "r2:1", "r3:1", "late:1"},
     nullptr},
    {"LaterSlotDisconnectedBySlotIsSkippedAndErased",
     [](Scene& s) {
         // The slot removes itself after its first run, so the second emission in the check does
         // not try to disconnect r2 again.
         s.r1->m_onValue = [&s](int) {
             EXPECT_TRUE(LYR::Object::Disconnect(s.sender, &Sender::Fired, s.r2, &Receiver::OnValue));
             s.r1->m_onValue = nullptr;
         };
     },
     {"r1:1", "r3:1"},
     [](Scene& s) {
         EXPECT_EQ(s.Connections(), 2);
         // The second emission adds r1:2 and r3:2 to the two earlier entries, which makes four.
         s.sender->Fired(2);
         EXPECT_EQ(s.log.back(), "r3:2");
         EXPECT_EQ(s.log.size(), 4u);
     }},
    {"ThrowingSlotGoesToHandleExceptionAndTheOthersRun",
     [](Scene& s) { s.r1->m_onValue = [](int) { throw std::runtime_error("boom"); }; },
     {"r1:1", "r2:1", "r3:1"},
     [](Scene& s) {
         // The exception ends up in the sender's list and does not leave Fired. The slot after the
         // throwing one still sees the right sender.
         ASSERT_EQ(s.sender->m_exceptions.size(), 1u);
         EXPECT_THROW(std::rethrow_exception(s.sender->m_exceptions[0]), std::runtime_error);
         EXPECT_EQ(s.r2->m_lastSender, s.sender);
     }},
    {"ReceiverDestroyedBySlotIsSkipped",
     [](Scene& s) {
         s.r1->m_onValue = [&s](int) {
             delete s.r2;
             s.r2 = nullptr;
         };
     },
     {"r1:1", "r3:1"},
     [](Scene& s) { EXPECT_EQ(s.Connections(), 2); }},
    {"SlotDestroyingItsOwnReceiverLetsTheOthersRun",
     [](Scene& s) {
         s.r1->m_onValue = [&s](int) {
             delete s.r1;
             s.r1 = nullptr;
         };
     },
     {"r1:1", "r2:1", "r3:1"},
     [](Scene& s) { EXPECT_EQ(s.Connections(), 2); }},
    {"SenderDestroyedBySlotEmitsDestroyedAndStops",
     [](Scene& s) {
         // Deleting the sender emits Destroyed from inside r1's slot, so the entry of late follows
         // r1:1 directly, and r2 and r3 are never reached.
         EXPECT_TRUE(LYR::Object::Connect(s.sender, &LYR::Object::Destroyed, s.late, &Receiver::OnNothing));
         s.r1->m_onValue = [&s](int) {
             delete s.sender;
             s.sender = nullptr;
         };
     },
     {"r1:1", "late:nothing"},
     [](Scene& s) {
         // Connections to the dead sender are gone: the receivers can die and emit again.
         delete s.r2;
         // Cleared so that the destructor of Scene does not delete the receiver a second time.
         s.r2 = nullptr;
         EXPECT_TRUE(s.r3->GetSenderList().empty());
     }},
    {"SlotReemittingItsSenderGetsTheBusyError",
     [](Scene& s) {
         // The test on v keeps the slot from calling itself without end should a nested emission
         // ever be let through. As it is, Fired(2) throws inside the slot, so no entry ending in
         // :2 appears, and the error reaches the sender like any other exception from a slot.
         s.r1->m_onValue = [&s](int v) {
             if (v == 1)
                 s.sender->Fired(2);
         };
     },
     {"r1:1", "r2:1", "r3:1"},
     [](Scene& s) {
         ASSERT_EQ(s.sender->m_exceptions.size(), 1u);
         try {
             std::rethrow_exception(s.sender->m_exceptions[0]);
         } catch (const std::system_error& error) {
             EXPECT_EQ(error.code(), std::errc::device_or_resource_busy);
         }
     }},
    {"SlotEmittingAnotherSenderGivesEachSlotItsOwnSender",
     [](Scene& s) {
         // The inner emission runs to its end within r1's slot, which puts late:7 before r2:1.
         // Afterwards r2 and r3 must see the outer sender again, so the current sender has to be
         // restored when the inner emission returns.
         EXPECT_TRUE(LYR::Object::Connect(s.other, &Sender::Fired, s.late, &Receiver::OnValue));
         s.r1->m_onValue = [&s](int) { s.other->Fired(7); };
     },
     {"r1:1", "late:7", "r2:1", "r3:1"},
     [](Scene& s) {
         EXPECT_EQ(s.late->m_lastSender, s.other);
         EXPECT_EQ(s.r2->m_lastSender, s.sender);
         EXPECT_EQ(s.r3->m_lastSender, s.sender);
     }},
    {"SignalsOfOneSignatureStayApart",
     [](Scene& s) { EXPECT_TRUE(LYR::Object::Connect(s.sender, &Sender::Other, s.late, &Receiver::OnValue)); },
     {"r1:1", "r2:1", "r3:1"},
     nullptr},
    {"SlotTakingNoArgumentsIsCalled",
     [](Scene& s) { EXPECT_TRUE(LYR::Object::Connect(s.sender, &Sender::Fired, s.late, &Receiver::OnNothing)); },
     {"r1:1", "r2:1", "r3:1", "late:nothing"},
     nullptr},
    {"BlockedSignalsReachNobody", [](Scene& s) { s.sender->lyr_d().m_bBlockSignals = true; }, {}, nullptr},
};

// The case name becomes part of the test name, so it must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Slots, EmissionTest, testing::ValuesIn(kEmissionCases),
                         [](const testing::TestParamInfo<EmissionCase>& info) { return info.param.name; });

TEST(EmissionTest, SignalWithoutConnectionsCallsNothing)
{
    Sender sender;
    sender.Fired(1);
    sender.Plain();
    EXPECT_EQ(LYR::BasicObject::GetThreadLocalCurrentSender(), nullptr);
}

TEST(EmissionTest, DirectCallsReferToTheEmittersArguments)
{
    Sender sender;
    Receiver receiver;
    ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Named, &receiver, &Receiver::OnText));
    const LYR::String text("name");
    sender.Named(text, 3);
    // Equal addresses show that the slot received the caller's own String and not a copy.
    EXPECT_EQ(receiver.m_lastTextAddress, &text);
}

TEST(EmissionTest, SenderDestroyedInNestedSlotIsForgottenByTheOutermostEmission)
{
    // The inner emission of another sender notices nothing; the outer one stops.
    Log log;
    // Lives on the heap because a slot deletes it; the test must not touch it after Fired returns.
    auto* sender = new Sender;
    Sender middle;
    Receiver first("first", &log);
    Receiver inner("inner", &log);
    Receiver after("after", &log);
    ASSERT_TRUE(LYR::Object::Connect(sender, &Sender::Fired, &first, &Receiver::OnValue));
    ASSERT_TRUE(LYR::Object::Connect(sender, &Sender::Fired, &after, &Receiver::OnValue));
    ASSERT_TRUE(LYR::Object::Connect(&middle, &Sender::Fired, &inner, &Receiver::OnValue));
    // Fired(1) calls first, which emits middle, whose slot inner deletes the outer sender. Control
    // then returns through both emissions, and the outer one must not go on to after.
    first.m_onValue = [&](int) { middle.Fired(5); };
    inner.m_onValue = [&](int) { delete sender; };
    sender->Fired(1);
    EXPECT_EQ(log, (Log{"first:1", "inner:5"}));
    EXPECT_EQ(LYR::detail::lyr_SendersBeingDestroyed(), 0);
}

// Two threads emit one sender while a third connects and disconnects receivers.
TEST(EmissionConcurrencyTest, EmittersRaceConnectionChanges)
{
    Sender sender;
    Receiver steady;
    Receiver coming;
    ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Fired, &steady, &Receiver::OnValue));

    constexpr int kEmissions = 2000;
    std::atomic<bool> go{false};
    std::atomic<int> emittersDone{0};
    const auto emit = [&] {
        // All three threads wait for the same flag, so that the emissions and the connection
        // changes overlap.
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kEmissions; ++i)
            sender.Fired(i);
        ++emittersDone;
    };
    std::thread first(emit);
    std::thread second(emit);
    std::thread changer([&] {
        while (!go)
            std::this_thread::yield();
        // Each round ends with a disconnect, so coming is not connected when the loop stops,
        // whatever the timing.
        while (emittersDone < 2) {
            LYR::Object::Connect(&sender, &Sender::Fired, &coming, &Receiver::OnValue);
            LYR::Object::Disconnect(&sender, &Sender::Fired, &coming, &Receiver::OnValue);
        }
    });
    go = true;
    first.join();
    second.join();
    changer.join();

    // The steady receiver must get all 2 * 2000 = 4000 calls. Emissions of one sender from two
    // threads are therefore both carried out, unlike an emission repeated from within a slot.
    EXPECT_EQ(steady.m_calls, 2 * kEmissions);
    EXPECT_EQ(sender.GetConnections(&coming, LYR::Internal::StorageFunction<void (Sender::*)(int)>(&Sender::Fired)),
              0);
    EXPECT_TRUE(coming.GetSenderList().empty());
}

TEST(ConnectionStoreTest, ReceiverListsFollowConnections)
{
    Sender sender;
    Receiver a;
    Receiver b;
    const LYR::Internal::StorageFunction<void (Sender::*)(int)> fired(&Sender::Fired);
    ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Fired, &a, &Receiver::OnValue));
    ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Fired, &a, &Receiver::OnNothing));
    ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Fired, &b, &Receiver::OnValue));
    ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Other, &b, &Receiver::OnValue));

    // Receiver a is connected twice and b once, which makes three; b's connection to Other does
    // not count. The receiver list is a set, so a appears in it once.
    EXPECT_EQ(sender.GetConnections(nullptr, fired), 3);
    EXPECT_EQ(sender.GetConnections(&a, fired), 2);
    EXPECT_EQ(sender.GetReceiverList(fired), (std::set<LYR::BasicObject*>{&a, &b}));
    EXPECT_EQ(a.GetSenderList(), (std::set<LYR::BasicObject*>{&sender}));

    // A receiver destroyed outside any emission leaves the sender at once.
    {
        Receiver c;
        ASSERT_TRUE(LYR::Object::Connect(&sender, &Sender::Fired, &c, &Receiver::OnValue));
        EXPECT_EQ(sender.GetConnections(nullptr, fired), 4);
    }
    EXPECT_EQ(sender.GetConnections(nullptr, fired), 3);
}

} // namespace
