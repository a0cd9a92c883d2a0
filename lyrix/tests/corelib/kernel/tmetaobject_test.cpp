// Class registration: building a meta-object once, on any thread; the registration chain;
// member storages and argument packages.

#include "corelib/kernel/lyr_metaobject.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace regtest {

using LYR::Object;

// A class whose meta-object no other test asks for, so that the race below builds it.
class RaceTarget : public Object
{
    LYR_OBJECT(RaceTarget, Object)

public:
    // Each step pairs a declaration text with a member. The name in the text and the member must
    // agree, which Broken below violates on purpose.
    LYR_SIGNAL("void Ready(int value)", Ready)
    LYR_SLOT("void Take(int value)", Take)

public:
    void Ready(int value) { lyr_Emit(&RaceTarget::Ready, value); }
    void Take(int) {}
};
LYR_OBJECT_IMPL(RaceTarget)

// A signal step naming a member that its declaration does not declare.
class Broken : public Object
{
    LYR_OBJECT(Broken, Object)

public:
    // The text declares Fine but the member given is Wrong, so building the meta-object throws
    // instead of registering a mismatched signal.
    LYR_SIGNAL("void Fine(int value)", Wrong)

public:
    void Wrong(int) {}
};
LYR_OBJECT_IMPL(Broken)

} // namespace regtest

namespace {

using LYR::MetaMethod;
using LYR::MetaObject;
using LYR::Object;
using regtest::Broken;
using regtest::RaceTarget;

// Eight threads ask for the same meta-object at once. All must get the same address and a complete
// method list, and the registry must end up with a single entry.
TEST(RegistrationTest, ConcurrentFirstCallsBuildOneMetaObject)
{
    constexpr int kThreads = 8;
    // This works as a start gate: each thread counts it down and spins until it reaches zero, so
    // no thread makes its first call before all eight are running.
    std::atomic<int> waiting{kThreads};
    // Both vectors get their full size up front, so each thread writes only its own element and
    // needs no lock.
    std::vector<const MetaObject*> seen(kThreads);
    std::vector<int> methods(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while threads run. The
        // references stay valid since every thread is joined before the locals go away.
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            const MetaObject& meta = RaceTarget::GetStaticMetaObject();
            seen[t] = &meta;
            methods[t] = meta.GetMethodCount(); // a complete chain, never a half-built one
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        // The count includes inherited methods: Ready and Take from this class and four more from
        // its base.
        EXPECT_EQ(methods[t], 6);
    }
    EXPECT_EQ(objtest::RegistryPeek::Count(typeid(RaceTarget)), 1u);
    EXPECT_EQ(&RaceTarget::GetStaticMetaObject(), seen[0]);
}

TEST(RegistrationTest, ChainThatThrowsLeavesNothingAndThrowsAgain)
{
    // The second attempt matters: if the first failure left a partly built entry behind, the next
    // call could return it instead of throwing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            (void)Broken::GetStaticMetaObject();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "Broken::Wrong Unable to register method pointer, verify signal/slot");
        }
        EXPECT_EQ(objtest::RegistryPeek::Count(typeid(Broken)), 0u);
    }
}

TEST(RegistrationTest, ObjectRegistersItsDeclarations)
{
    const MetaObject& meta = Object::GetStaticMetaObject();
    EXPECT_EQ(&meta, &Object::GetStaticMetaObject());
    EXPECT_EQ(objtest::RegistryPeek::Count(typeid(Object)), 1u);
    const LYR::StorageImpl<void (Object::*)(Object*)> destroyed(&Object::Destroyed);
    // Both signatures, with and without the argument, must lead to the same member pointer.
    for (const char* form : {"Destroyed()", "Destroyed(Object*)"}) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(meta.GetMethodByIndex(meta.GetIndexMethod(form)).IsCompare(destroyed));
    }
    // Index 0 is the first property of the root class. It can be read and written but announces no
    // change.
    const LYR::MetaProperty name = meta.GetPropByIndex(0);
    EXPECT_TRUE(name.IsReadable());
    EXPECT_TRUE(name.IsWritable());
    EXPECT_FALSE(name.HasNotifySignal());
}

// The specified chain reruns the steps after each signal step (2^k times for the last);
// the meta-object must look as after one run.
TEST(RegistrationTest, GeometryBufferShapedClassRegistersEachMemberOnce)
{
    using objtest::GeometryBuffer;
    const MetaObject& meta = GeometryBuffer::GetStaticMetaObject();
    const MetaObject& node = objtest::Node::GetStaticMetaObject();
    // Subtracting the offset leaves out what Node contributes: three slots and four signals make
    // 7.
    EXPECT_EQ(meta.GetMethodCount() - meta.GetMethodOffset(), 7);
    EXPECT_EQ(meta.GetPropCount() - meta.GetPropOffset(), 3);
    EXPECT_EQ(meta.GetEnumCount(), 2);
    EXPECT_EQ(meta.GetSuperClass(), &node);

    // The storage is held through its base class because the rows have different StorageImpl
    // types.
    struct Row {
        const char* signature;
        MetaMethod::MethodType type;
        std::shared_ptr<LYR::AbsStorage> storage;
    };
    // Lookup signatures carry no return type, no spaces and no class prefix on the nested
    // enumerations. That is why the last row reads conststd::vector<float>&, with const run into
    // the type name.
    const Row rows[] = {
        {"SetType(BufferType)", MetaMethod::Slot,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(GeometryBuffer::BufferType)>>(
             &GeometryBuffer::SetType)},
        {"SetUsage(UsageType)", MetaMethod::Slot,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(GeometryBuffer::UsageType)>>(
             &GeometryBuffer::SetUsage)},
        {"SetSyncData(bool)", MetaMethod::Slot,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(bool)>>(&GeometryBuffer::SetSyncData)},
        {"TypeModified(BufferType)", MetaMethod::Signal,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(GeometryBuffer::BufferType)>>(
             &GeometryBuffer::TypeModified)},
        {"UsageModified(UsageType)", MetaMethod::Signal,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(GeometryBuffer::UsageType)>>(
             &GeometryBuffer::UsageModified)},
        {"SyncDataModified(bool)", MetaMethod::Signal,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(bool)>>(&GeometryBuffer::SyncDataModified)},
        {"DataModified(conststd::vector<float>&)", MetaMethod::Signal,
         std::make_shared<LYR::StorageImpl<void (GeometryBuffer::*)(const std::vector<float>&)>>(
             &GeometryBuffer::DataModified)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signature);
        const int index = meta.GetIndexMethod(row.signature);
        // A missing signature must stop the test here, since the index is used for the next
        // lookup.
        ASSERT_GE(index, 0);
        const MetaMethod method = meta.GetMethodByIndex(index);
        EXPECT_EQ(method.GetMethodType(), row.type);
        EXPECT_TRUE(method.IsCompare(*row.storage));
        // The reverse lookup, from member pointer to method, must find the same entry. SetType and
        // TypeModified take the same argument type, so only the member itself tells them apart.
        EXPECT_EQ(meta.GetMethodByStorage(*row.storage).MethodSignature(), method.MethodSignature());
    }
    // The property's notify signal is checked by its signature, which ties a property name to the
    // signal registered for it.
    EXPECT_STREQ(meta.GetPropByIndex(meta.GetIndexProp("type")).GetNotifySignal().MethodSignature().c_str(),
                 "TypeModified(BufferType)");
    EXPECT_STREQ(meta.GetPropByIndex(meta.GetIndexProp("syncData")).GetNotifySignal().MethodSignature().c_str(),
                 "SyncDataModified(bool)");
}

// ---- Storages and packages --------------------------------------------------------------

TEST(StorageTest, EqualityIsTheStorageTypeAndTheMember)
{
    using objtest::DimensionGeometry;
    using objtest::Sender;
    using Fired = void (Sender::*)(int);
    // The same member is wrapped in both storage classes. They must compare equal in either
    // direction, although their own types differ.
    const LYR::Internal::StorageFunction<Fired> plain(&Sender::Fired);
    const LYR::StorageImpl<Fired> impl(&Sender::Fired);
    const LYR::StorageImpl<Fired> other(&Sender::Other);
    const LYR::StorageImpl<void (DimensionGeometry::*)(DimensionGeometry::TextHPosition)> foreign(
        &DimensionGeometry::TextHPositionModified);
    EXPECT_TRUE(impl.IsEqual(plain));
    EXPECT_TRUE(plain.IsEqual(impl));
    EXPECT_FALSE(impl.IsEqual(other)); // same class and arguments, another signal
    EXPECT_FALSE(impl.IsEqual(foreign));
    EXPECT_TRUE(impl.Clone()->IsEqual(impl));
}

// A call with an unsuitable receiver or package must be dropped without effect, so m_calls shows
// which calls got through.
TEST(StorageTest, CallChecksTheReceiverAndThePackage)
{
    objtest::Receiver receiver;
    const LYR::Internal::StorageFunction<void (objtest::Receiver::*)(int)> slot(&objtest::Receiver::OnValue);
    // Packages in referring mode point at these.
    const int five = 5;
    const double real = 5.0;
    const int six = 6;
    const LYR::String text("x");
    // False selects referring mode, where the package keeps addresses only. The values are named
    // locals so that they outlive the calls.
    LYR::Internal::StorageTupleData<int> number(false, five);
    LYR::Internal::StorageTupleData<double> other(false, real);
    LYR::Internal::StorageTupleData<int, LYR::String> longer(false, six, text);
    Object plain;

    slot.Call(&plain, &number);   // another class
    slot.Call(nullptr, &number);  // no receiver
    slot.Call(&receiver, &other); // another argument type
    slot.Call(&receiver, nullptr);
    EXPECT_EQ(receiver.m_calls, 0);
    slot.Call(&receiver, &number);
    // The package holds an int and a String while the slot takes one int. Surplus trailing
    // arguments are accepted as long as the leading ones match, so the count goes from 1 to 2.
    slot.Call(&receiver, &longer); // leading argument
    EXPECT_EQ(receiver.m_calls, 2);

    const LYR::StorageImpl<void (objtest::Receiver::*)(int)> impl(&objtest::Receiver::OnValue);
    // A null return holder is accepted for a slot that returns nothing.
    impl.Invoke(&receiver, &number, nullptr);
    EXPECT_EQ(receiver.m_calls, 3);
    LYR::ArgReturn<int> result;
    // OnValue returns void, so an int result holder must not be reported as matching.
    EXPECT_FALSE(impl.IsReturnType(&result));
}

TEST(StorageTest, CopyingPackageOwnsItsArguments)
{
    LYR::String text("before");
    LYR::Internal::StorageTupleData<LYR::String> referring(false, text);
    // The duplicates are taken before text changes: the copying one must keep "before", while the
    // referring one must follow the variable.
    const auto copying = referring.Duplicate(true);
    const auto stillReferring = referring.Duplicate(false);
    text = "after";
    using Package = LYR::Internal::StorageTuple<LYR::String>;
    // Comparing addresses, not contents, shows that the referring packages point at text itself
    // and hold no equal copy.
    EXPECT_EQ(&referring.Get<0>(), &text);
    EXPECT_STREQ(static_cast<const Package&>(*copying).Get<0>().c_str(), "before");
    EXPECT_EQ(&static_cast<const Package&>(*stillReferring).Get<0>(), &text);
}

} // namespace
