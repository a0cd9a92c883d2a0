#pragma once

// The base of every lyrix class with a name, an owner, an owning thread, signals and
// slots, reflection or events.
//
// An object owns its children and deletes them after it has emitted Destroyed. It belongs
// to one thread (the parent's, or the constructing thread's); SetParent, BindWithThread
// and the destructor are for that thread, and objects of other threads are deleted
// through DeferredDelete.

#include "corelib/kernel/lyr_basic_object.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_namespace.h"
#include "corelib/kernel/lyr_tmetaobject.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace LYR {

class Mutex;
class ObjectPrivate;
class ProcessEvent;
class Thread;

class LYR_API Object : public BasicObject
{
public:
    virtual const MetaObject* GetMetaObject() const;
    LYR_DETAIL_OBJECT(Object, void)
    LYR_PROPERTY_READ("objectName", GetObjectName)
    LYR_PROPERTY_WRITE("objectName", SetObjectName)

public:
    LYR_SIGNAL("void ObjectNameChanged(const String& objectName)", ObjectNameChanged)
    LYR_SIGNAL("void Destroyed(Object* object = nullptr)", Destroyed)
    LYR_SLOT("void DeferredDelete()", DeferredDelete)

public:
    // Attached to `parent` when one is given; otherwise owned by the calling thread.
    explicit Object(Object* parent = nullptr);
    // A top-level object with that name.
    explicit Object(const String& name);
    // A top-level object of the calling thread with the other's name; nothing else is copied.
    Object(const Object& other);
    // Emits Destroyed (even with signals blocked), deletes the children in attachment
    // order, leaves the parent, drops the events still queued for the object and every
    // connection it has. Meant for the owning thread. Nothing thrown leaves it.
    ~Object() override;
    // Copies the other's name; emits nothing.
    Object& operator=(const Object& other);

    [[nodiscard]] String GetObjectName() const;
    // Emits ObjectNameChanged when the name changes, with the object mutex held.
    void SetObjectName(const String& name);

    [[nodiscard]] Object* GetParent() const;
    // Leaves the old parent (which receives a child-removed event) and joins the end of the
    // new one's children. Refused for a control, and (leaving the object without parent)
    // for a parent of another thread than the object's: both fail lyr_Assert.
    void SetParent(Object* parent);
    [[nodiscard]] const std::vector<Object*>& GetChildren() const;

    // Null for no thread, or a thread that no longer exists.
    [[nodiscard]] Thread* GetThread() const;
    // Moves the object, its children, their queued events and their running timers (ids kept)
    // to `thread` (null: no thread, and the timers stop).
    // Only for a parentless object that is not a control, called on its own thread (or
    // any thread for an object without one); otherwise fails lyr_Assert, changing nothing.
    void BindWithThread(Thread* thread);

    [[nodiscard]] Mutex* GetMutex();
    [[nodiscard]] bool IsControlType() const;
    [[nodiscard]] bool IsSignalsBlocked() const;

    // The property's value; invalid for a null or unknown name.
    [[nodiscard]] Variant GetProperty(const char* name) const;
    // The sender of the signal whose slot runs on the calling thread; null outside slots.
    [[nodiscard]] Object* GetSender() const;

    // Signals.
    void ObjectNameChanged(const String& objectName);
    void Destroyed(Object* object = nullptr);

    // Posts a deferred-delete event: the object is deleted by its own thread's loop.
    void DeferredDelete();

    // Starts a timer on the dispatcher of the object's thread (from that thread): expiries
    // arrive as TimerEvents with the returned id. 0 when refused (no thread or dispatcher,
    // another thread, bad arguments); nothing is recorded then.
    int StartTimer(int interval, TimerType type = CoarseTimer);
    // Stops the timer with that id, whichever object started it.
    void KillTimer(int id);

    // Default handling: deletes the object on a deferred-delete event, runs the call of a
    // meta-call event, hands custom events (500 and above) to OnCustomEvent. Returns false.
    virtual bool OnEvent(ProcessEvent* event);
    // A listener's look at an event for `receiver`; true consumes it.
    virtual bool OnEventFilter(Object* receiver, ProcessEvent* event);
    virtual void OnCustomEvent(ProcessEvent* event);
    // Told after a connect or disconnect on one of the object's signals.
    virtual void OnConnectNotify(const MetaMethod& signal) const;
    virtual void OnConnectNotify(const char* signal) const;
    virtual void OnDisconnectNotify(const MetaMethod& signal) const;
    virtual void OnDisconnectNotify(const char* signal) const;

    // Listeners see the object's events first; a listener is in the list at most once, and
    // adding it again moves it to the end. A destroyed listener leaves the lists it is in.
    void AddEventListener(Object* listener);
    void RemoveEventListener(Object* listener);

    // Queued and blocking-queued connections post the call to the receiver's thread as a
    // meta-call event; a blocking call waits until it has run. A receiver without a
    // thread, or a blocking call to an object of the calling thread, is refused with a
    // warning and nothing is called.
    void AsyncSlot(ExpectedSlot* slot, ConnectionInner kind) override;

    // ---- Connections ---------------------------------------------------------------
    // A connection ties a signal of `sender` to a slot (or signal) of `receiver`. The slot
    // may take the signal's leading arguments. `type` is a ConnectionType, optionally with
    // UniqueConnection, which refuses (false) a connection that exists already. Every
    // refused argument gives false and changes nothing.

    // By member functions.
    template <class Sender, class SignalClass, class... SA, class Receiver, class Slot,
              std::enable_if_t<std::is_member_function_pointer_v<Slot>, int> = 0>
    static bool Connect(const Sender* sender, void (SignalClass::*signal)(SA...), const Receiver* receiver,
                        Slot slot, ConnectionType type = AutoConnection);
    // To a function object taking the signal's leading arguments; `context` stands as the
    // receiver (the connection dies with it).
    template <class Sender, class SignalClass, class... SA, class Functor,
              std::enable_if_t<!std::is_member_function_pointer_v<Functor>, int> = 0>
    static bool Connect(const Sender* sender, void (SignalClass::*signal)(SA...), const Object* context,
                        Functor functor, ConnectionType type = AutoConnection);
    // By meta methods (the method may be a slot or a signal, not a form without its
    // default arguments).
    static bool Connect(const Object* sender, const MetaMethod& signal, const Object* receiver,
                        const MetaMethod& method, ConnectionType type = AutoConnection);
    // By signature texts such as "Destroyed(Object*)"; the trailing texts are unused.
    static bool Connect(const Object* sender, const char* signal, const Object* receiver, const char* method,
                        ConnectionType type = AutoConnection, const char* text = nullptr);
    bool Connect(const Object* sender, const char* signal, const char* method,
                 ConnectionType type = AutoConnection);
    bool Connect(const Object* sender, const char* signal, const char* text, const char* method,
                 ConnectionType type);
    static bool Connect(const Object* sender, const char* signal, const char* text, const Object* receiver,
                        const char* method, ConnectionType type);

    // Removes the connections of `sender` to that slot of `receiver` (to every slot of it
    // when none is given); true when one was removed.
    template <class Sender, class SignalClass, class... SA, class Receiver, class Slot>
    static bool Disconnect(const Sender* sender, void (SignalClass::*signal)(SA...), const Receiver* receiver,
                           Slot slot);
    template <class Sender, class SignalClass, class... SA>
    static bool Disconnect(const Sender* sender, void (SignalClass::*signal)(SA...),
                           const Object* receiver = nullptr);
    // By meta methods: an empty one (of no meta-object) matches every signal or slot.
    // True unless an argument is refused, also when nothing was removed.
    static bool Disconnect(const Object* sender, const MetaMethod& signal, const Object* receiver,
                           const MetaMethod& method);
    // By indices in the two meta-objects.
    static bool Disconnect(const Object* sender, int signalIndex, const Object* receiver, int methodIndex);
    // By texts: a null text or receiver matches every signal, receiver or slot; a text that
    // names nothing removes nothing. True when a connection was removed.
    static bool Disconnect(const Object* sender, const char* signal, const Object* receiver, const char* method);
    static bool Disconnect(const Object* sender, const char* signal, const char* text, const Object* receiver,
                           const char* method);
    bool Disconnect(const char* signal, const Object* receiver, const char* method) const;
    bool Disconnect(const char* signal, const char* text, const Object* receiver, const char* method) const;
    bool Disconnect(const Object* receiver, const char* method) const;

    [[nodiscard]] ObjectPrivate& lyr_d() { return *m_d; }
    [[nodiscard]] const ObjectPrivate& lyr_d() const { return *m_d; }

protected:
    // For derived classes: takes ownership of `d`, which they created (and may have marked
    // as a control).
    Object(ObjectPrivate& d, Object* parent);

    // The body of a signal function: `lyr_Emit(&Class::Signal, arguments...)`. Returns at
    // once while signals are blocked.
    template <class C, class... A>
    void lyr_Emit(void (C::*signal)(A...), const Internal::detail::Decay<A>&... args)
    {
        Internal::StorageFunction<void (C::*)(A...)> storage(signal);
        Internal::StorageTupleData<Internal::detail::Decay<A>...> package(false, args...);
        EmitUnlessBlocked(storage, package);
    }
    void EmitUnlessBlocked(const AbsStorageFunction& signal, AbsStorageTuple& arguments);

    // The process-wide registry of meta-objects by class, and the lock they are built under.
    static std::unordered_map<std::type_index, MetaObject*>& GetMetaObjectsMap();
    static Mutex& m_metaObjectMutex();

private:
    friend const MetaObjectImpl& detail::lyr_BuildMetaObject(detail::MetaObjectSlot&, const std::type_info&,
                                                             MetaObjectImpl* (*)(), void (*)());

    static bool CheckKind(ConnectionType type, ConnectionInner& kind, bool& unique);
    void EmitDestroyed();

    std::unique_ptr<ObjectPrivate> m_d;
};

// ---------------------------------------------------------------------------------------

template <class Sender, class SignalClass, class... SA, class Receiver, class Slot,
          std::enable_if_t<std::is_member_function_pointer_v<Slot>, int>>
bool Object::Connect(const Sender* sender, void (SignalClass::*signal)(SA...), const Receiver* receiver, Slot slot,
                     ConnectionType type)
{
    using SlotTraits = Internal::detail::MemberTraits<Slot>;
    using SlotClass = typename SlotTraits::Class;
    static_assert(std::is_base_of_v<SignalClass, Sender>, "the signal must be a member of the sender's class");
    static_assert(std::is_base_of_v<SlotClass, Receiver> || std::is_base_of_v<Receiver, SlotClass>,
                  "the slot must be a member of the receiver's class");
    static_assert(Internal::detail::IsLeadingPart<typename SlotTraits::Parameters,
                                                  std::tuple<Internal::detail::Decay<SA>...>>::value,
                  "the slot's parameters must be the signal's leading ones");

    ConnectionInner kind;
    bool unique;
    if (!sender || !receiver || !signal || !slot || !CheckKind(type, kind, unique))
        return false;
    const Object* senderObject = sender;
    const Internal::StorageFunction<void (SignalClass::*)(SA...)> key(signal);
    const MetaMethod* method = senderObject->GetMetaObject()->lyr_FindMethod(key);
    if (!method || method->GetMethodType() != MetaMethod::Signal)
        return false;
    if (!ConnectWorker(senderObject, key.Clone(), static_cast<const Object*>(receiver),
                       std::make_unique<Internal::StorageFunction<Slot>>(slot), kind, unique,
                       DuplicateRule::SameSignalAndSlot))
        return false;
    senderObject->OnConnectNotify(*method);
    return true;
}

template <class Sender, class SignalClass, class... SA, class Functor,
          std::enable_if_t<!std::is_member_function_pointer_v<Functor>, int>>
bool Object::Connect(const Sender* sender, void (SignalClass::*signal)(SA...), const Object* context,
                     Functor functor, ConnectionType type)
{
    static_assert(std::is_base_of_v<SignalClass, Sender>, "the signal must be a member of the sender's class");
    ConnectionInner kind;
    bool unique;
    if (!sender || !context || !CheckKind(type, kind, unique))
        return false;
    if (!signal)
        throw std::invalid_argument("connect(): Can not connect, the signal is zero");
    const Object* senderObject = sender;
    const Internal::StorageFunction<void (SignalClass::*)(SA...)> key(signal);
    const MetaMethod* method = senderObject->GetMetaObject()->lyr_FindMethod(key);
    if (!method || method->GetMethodType() != MetaMethod::Signal)
        return false;
    using Storage = Internal::StorageFunctor<Functor, Internal::detail::Decay<SA>...>;
    if (!ConnectWorker(senderObject, key.Clone(), context, std::make_unique<Storage>(std::move(functor)), kind,
                       unique, DuplicateRule::SameSignal))
        return false;
    senderObject->OnConnectNotify(*method);
    return true;
}

template <class Sender, class SignalClass, class... SA, class Receiver, class Slot>
bool Object::Disconnect(const Sender* sender, void (SignalClass::*signal)(SA...), const Receiver* receiver,
                        Slot slot)
{
    static_assert(std::is_member_function_pointer_v<Slot>, "slots are member functions");
    if (!sender || !receiver || !signal || !slot)
        return false;
    const Object* senderObject = sender;
    const Internal::StorageFunction<void (SignalClass::*)(SA...)> key(signal);
    const Internal::StorageFunction<Slot> slotKey(slot);
    if (!DisconnectWorker(senderObject, &key, static_cast<const Object*>(receiver), &slotKey))
        return false;
    if (const MetaMethod* method = senderObject->GetMetaObject()->lyr_FindMethod(key))
        senderObject->OnDisconnectNotify(*method);
    return true;
}

template <class Sender, class SignalClass, class... SA>
bool Object::Disconnect(const Sender* sender, void (SignalClass::*signal)(SA...), const Object* receiver)
{
    if (!sender || !signal)
        return false;
    const Object* senderObject = sender;
    const Internal::StorageFunction<void (SignalClass::*)(SA...)> key(signal);
    if (!DisconnectWorker(senderObject, &key, receiver, nullptr))
        return false;
    if (const MetaMethod* method = senderObject->GetMetaObject()->lyr_FindMethod(key))
        senderObject->OnDisconnectNotify(*method);
    return true;
}

} // namespace LYR
