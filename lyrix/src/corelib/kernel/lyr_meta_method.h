#pragma once

// The values a meta-object hands out: a method (signal, slot, plain method), an
// enumeration and a class info; and the event that carries a method call to another
// thread.

#include "corelib/kernel/lyr_basic_object.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_storage.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <list>
#include <map>
#include <memory>
#include <type_traits>

namespace LYR {

class MetaObject;
class Object;
class Semaphore;

namespace detail {
struct MetaMethodData;
}

class LYR_API MetaMethod
{
public:
    enum AccessType { Private = 0, Protected = 1, Public = 2 };
    enum MethodType { Method = 0, Signal = 1, Slot = 2, Constructor = 3 };
    // Cloned marks a form of a declaration that leaves out at least one default argument.
    enum Attributes { NoAttributes = 0, Cloned = 2 };

    // Empty texts, no parameters, no meta-object, no storage: what failed lookups return.
    MetaMethod();
    MetaMethod(const String& typeName, const String& signature, std::list<String> parameterNames, AccessType access,
               MethodType type, Attributes attributes, const MetaObject* metaObject);
    MetaMethod(const MetaMethod& other);
    MetaMethod& operator=(const MetaMethod& other);
    ~MetaMethod();

    // The normal form of the signature, e.g. "Destroyed(Object*)".
    [[nodiscard]] String MethodSignature() const;
    // The signature up to its "(", e.g. "Destroyed".
    [[nodiscard]] String GetName() const;
    // The return type, e.g. "void".
    [[nodiscard]] const char* GetTypeName() const;
    [[nodiscard]] std::list<String> GetParameterNames() const;
    [[nodiscard]] int GetParameterCount() const;
    // The parameter type texts of the signature, split at the commas outside brackets.
    [[nodiscard]] std::list<String> GetParameterTypes() const;
    // Not supported: always fails lyr_Assert (use GetParameterTypes).
    [[noreturn]] int GetParameterType(int index) const;
    [[nodiscard]] AccessType GetAccessType() const;
    [[nodiscard]] MethodType GetMethodType() const;
    [[nodiscard]] Attributes GetAttributes() const;
    [[nodiscard]] const MetaObject* GetMetaObject() const;
    // The index in the meta-object that registered the method; -1 without one.
    [[nodiscard]] int GetMethodIndex() const;
    [[nodiscard]] int GetVersionNumber() const;
    void SetVersionNumber(int version);
    [[nodiscard]] String GetTag() const;
    void SetTag(const String& tag);
    [[nodiscard]] const AbsStorage* GetStorage() const;
    [[nodiscard]] std::shared_ptr<const AbsStorage> GetSharedStorage() const;
    void SetStorage(std::shared_ptr<const AbsStorage> storage);
    // True when the method's storage holds the same member as `storage`.
    [[nodiscard]] bool IsCompare(const AbsStorageFunction& storage) const;

    // Calls the method on `object`: directly (1), as a posted meta-call event (2), or
    // posted while the caller waits for it to run (3); automatic (0) is direct on the
    // object's own thread and queued otherwise. False for a null object, a method without
    // meta-object or storage, a wrong number of arguments, an unknown type, an object
    // without a thread for a posted call, and a blocking call to an object of the calling
    // thread (whose loop could never run it). Arguments must be of the method's parameter
    // types (decayed): Invoke(object, DirectConnection, String("x")), not "x".
    template <class... Args>
    bool Invoke(Object* object, ConnectionType type, const Args&... args) const
    {
        static_assert(!(std::is_array_v<Args> || ...), "pass arrays and literals as the parameter's type");
        Internal::StorageTupleData<Internal::detail::Decay<Args>...> package(false, args...);
        return InvokeWith(object, type, static_cast<int>(sizeof...(Args)), package);
    }

    // The signature without copying it.
    [[nodiscard]] const String& lyr_Signature() const;

private:
    bool InvokeWith(Object* object, ConnectionType type, int count, AbsStorageTuple& arguments) const;
    detail::MetaMethodData& Detach();

    // Shared between copies until one of them changes (the values are all but immutable).
    std::shared_ptr<detail::MetaMethodData> m_d;
};

class LYR_API MetaEnum
{
public:
    MetaEnum() = default;
    MetaEnum(const char* name, const char* scope, bool isFlag);

    [[nodiscard]] const char* GetName() const { return m_name; }
    [[nodiscard]] const char* GetScope() const { return m_scope; }
    [[nodiscard]] bool IsFlag() const { return m_isFlag; }
    [[nodiscard]] bool IsValid() const { return m_name != nullptr; }
    [[nodiscard]] int GetKeyCount() const { return static_cast<int>(m_keys.size()); }
    // The key at `index` in key order; null outside the range.
    [[nodiscard]] const char* GetKey(int index) const;
    // The value at `index` in key order; -1 outside the range.
    [[nodiscard]] int GetValue(int index) const;
    // -1 for a null or unknown key.
    [[nodiscard]] int GetKeyToValue(const char* key) const;
    // Keys separated by "|" combined by bitwise or; -1 when one is unknown, 0 for none.
    [[nodiscard]] int GetKeysToValue(const char* keys) const;
    // The first key, in key order, with this value; null if none.
    [[nodiscard]] const char* GetValueToKey(int value) const;
    // The keys, in key order, whose value shares a bit with `value`, joined by "|".
    [[nodiscard]] String GetValueToKeys(int value) const;
    void SetData(std::map<String, int> keys) { m_keys = std::move(keys); }

private:
    const char* m_name = nullptr;  // not owned
    const char* m_scope = nullptr; // not owned: the registering class's name
    bool m_isFlag = false;
    std::map<String, int> m_keys;
};

class LYR_API MetaClassInfo
{
public:
    MetaClassInfo(const char* name, const char* value) : m_name(name), m_value(value) {}

    [[nodiscard]] const char* GetName() const { return m_name; }
    [[nodiscard]] const char* GetValue() const { return m_value; }

private:
    const char* m_name;  // not owned
    const char* m_value; // not owned
};

// One call of a member function on the receiving object, posted to its thread (type 38).
// It owns its arguments; a caller waiting for the call is released when the event dies,
// delivered or not.
class LYR_API MetaCallEvent : public ProcessEvent
{
public:
    MetaCallEvent(std::shared_ptr<const AbsStorageFunction> slot, std::unique_ptr<AbsStorageTuple> arguments,
                  Semaphore* semaphore);
    ~MetaCallEvent() override;

    [[nodiscard]] const AbsStorageFunction* GetSlot() const { return m_slot.get(); }
    [[nodiscard]] AbsStorageTuple* GetArguments() const { return m_arguments.get(); }
    [[nodiscard]] Semaphore* GetSemaphore() const { return m_semaphore; }
    // Runs the call on `receiver`; nothing without a slot.
    void Perform(Object* receiver) const;

private:
    std::shared_ptr<const AbsStorageFunction> m_slot;
    std::unique_ptr<AbsStorageTuple> m_arguments;
    Semaphore* m_semaphore; // not owned
};

} // namespace LYR
