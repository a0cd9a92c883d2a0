// Meta methods, enumerations and meta-call events.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/thread/lyr_semaphore.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

namespace {

using LYR::MetaMethod;
using LYR::MetaObject;
using LYR::Object;
using LYR::String;

// Goes from signature to index to method, so the tests do not depend on the order of registration
// where the index itself is not the point.
MetaMethod MethodOf(const MetaObject& meta, const char* signature)
{
    return meta.GetMethodByIndex(meta.GetIndexMethod(signature));
}

TEST(MetaMethodTest, FormsOfADeclarationWithDefaults)
{
    const MetaObject& meta = Object::GetStaticMetaObject();
    // One declaration with a default argument gives two entries in a row: the full form first,
    // then the shorter one, marked Cloned. Both refer to the same C++ function, which is why their
    // storages compare equal.
    const MetaMethod full = meta.GetMethodByIndex(1);
    const MetaMethod shorter = meta.GetMethodByIndex(2);

    EXPECT_STREQ(full.MethodSignature().c_str(), "Destroyed(Object*)");
    EXPECT_EQ(full.GetAttributes(), MetaMethod::NoAttributes);
    EXPECT_EQ(full.GetParameterNames(), (std::list<String>{"object"}));
    EXPECT_EQ(full.GetParameterCount(), 1);
    EXPECT_EQ(full.GetParameterTypes(), (std::list<String>{"Object*"}));

    EXPECT_STREQ(shorter.MethodSignature().c_str(), "Destroyed()");
    EXPECT_EQ(shorter.GetAttributes(), MetaMethod::Cloned);
    EXPECT_EQ(shorter.GetParameterCount(), 0);
    // Fatal on failure, because the next line dereferences the storage.
    ASSERT_NE(shorter.GetStorage(), nullptr);
    EXPECT_TRUE(shorter.GetStorage()->IsEqual(*full.GetStorage()));

    for (const MetaMethod& m : {full, shorter}) {
        EXPECT_EQ(m.GetMethodType(), MetaMethod::Signal);
        EXPECT_EQ(m.GetAccessType(), MetaMethod::Public);
        EXPECT_STREQ(m.GetTypeName(), "void");
        EXPECT_STREQ(m.GetName().c_str(), "Destroyed");
        EXPECT_EQ(m.GetMetaObject(), &meta);
    }

    const MetaMethod slot = MethodOf(meta, "DeferredDelete()");
    EXPECT_EQ(slot.GetMethodType(), MetaMethod::Slot);
    EXPECT_TRUE(slot.GetParameterNames().empty());
    EXPECT_TRUE(slot.GetParameterTypes().empty());
}

TEST(MetaMethodTest, MethodIndexIsTheOneInTheRegisteringMetaObject)
{
    const MetaObject& node = objtest::Node::GetStaticMetaObject();
    // In the derived class the inherited signal sits at index 1, while GetMethodIndex() still
    // answers 0, its place in Object. The number must therefore not be used as an index into the
    // meta object of a derived class.
    const MetaMethod inherited = node.GetMethodByIndex(1);
    EXPECT_STREQ(inherited.MethodSignature().c_str(), "ObjectNameChanged(constString&)");
    EXPECT_EQ(inherited.GetMethodIndex(), 0);
}

TEST(MetaMethodTest, DefaultMethodIsEmpty)
{
    const MetaMethod empty;
    // The storage of a real method, so that the comparison has something an empty method must
    // differ from.
    const LYR::StorageImpl<void (Object::*)()> storage(&Object::DeferredDelete);
    EXPECT_TRUE(empty.MethodSignature().IsEmpty());
    EXPECT_TRUE(empty.GetName().IsEmpty());
    EXPECT_EQ(empty.GetMethodIndex(), -1);
    EXPECT_FALSE(empty.IsCompare(storage));
    Object object;
    // Without a storage there is nothing to call, and this is reported with false, not with an
    // exception.
    EXPECT_FALSE(empty.Invoke(&object, LYR::DirectConnection));
}

TEST(MetaMethodTest, ParameterTypesSplitOutsideBrackets)
{
    struct Row {
        const char* signature;
        std::list<String> types;
    };
    // Only commas outside angle, round and square brackets separate parameters: the map with its
    // inner comma stays one type and the int after it is the second. Text without parentheses has
    // no parameters.
    const Row rows[] = {
        {"ObjectNameChanged(constString&)", {"constString&"}},
        {"f(std::map<int,String>,int)", {"std::map<int,String>", "int"}},
        {"f(void(*)(int))", {"void(*)(int)"}},
        {"f(int[2][3],double)", {"int[2][3]", "double"}},
        {"DeferredDelete()", {}},
        {"NoParentheses", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signature);
        // Built without a storage, since the types are read from the text of the signature alone.
        const MetaMethod m("void", row.signature, {}, MetaMethod::Public, MetaMethod::Method,
                           MetaMethod::NoAttributes, nullptr);
        EXPECT_EQ(m.GetParameterTypes(), row.types);
    }
    const MetaMethod m("void", "f(int)", {}, MetaMethod::Public, MetaMethod::Method, MetaMethod::NoAttributes,
                       nullptr);
    // Asserts even for the valid index 0, so callers have to take the type names from
    // GetParameterTypes().
    EXPECT_THROW((void)m.GetParameterType(0), LYR::AssertionViolationException);
}

TEST(MetaMethodTest, CopiesAreIndependentButShareTheStorage)
{
    const MetaMethod original = MethodOf(Object::GetStaticMetaObject(), "DeferredDelete()");
    // Tag and version belong to each copy, while both point to one storage. Clearing it in the
    // copy drops only the copy's pointer.
    MetaMethod copy = original;
    copy.SetTag("tag");
    copy.SetVersionNumber(3);
    EXPECT_TRUE(original.GetTag().IsEmpty());
    EXPECT_EQ(original.GetVersionNumber(), 0);
    EXPECT_STREQ(copy.GetTag().c_str(), "tag");
    EXPECT_EQ(copy.GetStorage(), original.GetStorage());
    copy.SetStorage(nullptr);
    EXPECT_NE(original.GetStorage(), nullptr);
}

TEST(MetaMethodTest, DirectInvokeCallsWithTheArguments)
{
    objtest::Log log;
    objtest::Receiver receiver("r", &log);
    const MetaObject& meta = objtest::Receiver::GetStaticMetaObject();
    EXPECT_TRUE(
        MethodOf(meta, "OnTextCount(const String&,int)").Invoke(&receiver, LYR::DirectConnection, String("x"), 2));
    // One argument for two parameters is refused. The log below has just two entries, so the
    // receiver was not called.
    EXPECT_FALSE(
        MethodOf(meta, "OnTextCount(const String&,int)").Invoke(&receiver, LYR::DirectConnection, String("x")));
    EXPECT_TRUE(MethodOf(meta, "OnWithDefault(int,int)").Invoke(&receiver, LYR::DirectConnection, 1, 5));
    EXPECT_EQ(log, (objtest::Log{"r:x/2", "r:1+5"}));
}

TEST(MetaEnumTest, KeysAndValues)
{
    LYR::MetaEnum flags("Flags", "Scope", true);
    // C is 5, the same bits as A and B together, which lets the lookups below show how overlapping
    // values are treated.
    flags.SetData({{"A", 1}, {"B", 4}, {"C", 5}, {"Z", 0}});
    EXPECT_TRUE(flags.IsValid());
    EXPECT_TRUE(flags.IsFlag());
    EXPECT_EQ(flags.GetKeyCount(), 4);
    EXPECT_STREQ(flags.GetKey(1), "B");
    // An index past the end gives a null key, and a bad index gives the value -1. As -1 also
    // stands for an unknown key, a real enumerator of that value could not be told apart.
    EXPECT_EQ(flags.GetKey(4), nullptr);
    EXPECT_EQ(flags.GetValue(-1), -1);
    EXPECT_EQ(flags.GetKeyToValue("C"), 5);
    EXPECT_EQ(flags.GetKeyToValue(nullptr), -1);
    EXPECT_STREQ(flags.GetValueToKey(4), "B");
    EXPECT_EQ(flags.GetValueToKey(7), nullptr);

    struct Row {
        const char* keys;
        int value;
    };
    // Blanks around a key are trimmed and an empty piece, as in "A||B", is skipped. A piece of
    // blanks only is an error, and one unknown key spoils the whole text: both give -1. Empty and
    // null text give 0, no flags at all.
    for (const Row& row : {Row{"A|B", 5}, Row{" A | B ", 5}, Row{"A||B", 5}, Row{"A|D", -1}, Row{"A| \t|B", -1},
                           Row{"", 0}, Row{nullptr, 0}}) {
        SCOPED_TRACE(row.keys ? row.keys : "null");
        EXPECT_EQ(flags.GetKeysToValue(row.keys), row.value);
    }
    // C is listed for 4 and for 1 because 5 contains both bits. The text is thus no exact inverse:
    // "B|C" read back gives 5, not 4. Zero gives an empty text even though Z has that value.
    EXPECT_STREQ(flags.GetValueToKeys(4).c_str(), "B|C");
    EXPECT_STREQ(flags.GetValueToKeys(1).c_str(), "A|C");
    EXPECT_TRUE(flags.GetValueToKeys(0).IsEmpty());

    const LYR::MetaEnum none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.IsFlag());
}

TEST(MetaCallEventTest, ReleasesTheWaitingCallerWhenDestroyedUndelivered)
{
    LYR::Semaphore done(0);
    auto* event = new LYR::MetaCallEvent(nullptr, nullptr, &done);
    EXPECT_EQ(event->GetType(), LYR::ProcessEvent::MetaCall);
    // The event is destroyed without having been delivered. A caller blocked on the semaphore
    // would wait forever if the destructor did not release it.
    delete event;
    EXPECT_EQ(done.Available(), 1);
}

} // namespace
