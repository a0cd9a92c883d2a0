#pragma once

// The connection store beneath signals and slots. Every LYR::Object is a BasicObject: it
// keeps the connections it sends on, the list of objects connected to it as receivers,
// and carries each emission of a signal to the connected slots.

#include "corelib/kernel/lyr_storage.h"
#include "corelib/lyr_export.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <set>

namespace LYR {

// The kind argument of every connect operation; UniqueConnection may be added to one of
// the four kinds.
enum ConnectionType : int {
    AutoConnection = 0,
    DirectConnection = 1,
    QueuedConnection = 2,
    BlockingQueuedConnection = 3,
    UniqueConnection = 0x80,
};

constexpr ConnectionType operator|(ConnectionType a, ConnectionType b)
{
    return static_cast<ConnectionType>(static_cast<int>(a) | static_cast<int>(b));
}

// The kind stored in a connection record: the connect kind without the unique bit, or
// Removed, the mark a disconnect leaves while the sender is emitting.
enum class ConnectionInner : int {
    Auto = 0,
    Direct = 1,
    Queued = 2,
    BlockingQueued = 3,
    Removed = 4,
};

class BasicObject;

namespace detail {
class BasicObjectPrivate;
}

// One pending slot call of a queued or blocking-queued connection, handed to the
// receiver's AsyncSlot. Whatever the receiver does not take over dies with it.
class LYR_API ExpectedSlot
{
public:
    ExpectedSlot(BasicObject* sender, std::unique_ptr<AbsStorageFunction> signal, BasicObject* receiver,
                 std::unique_ptr<AbsStorageFunction> slot, std::unique_ptr<AbsStorageTuple> arguments);
    ~ExpectedSlot();
    ExpectedSlot(const ExpectedSlot&) = delete;
    ExpectedSlot& operator=(const ExpectedSlot&) = delete;

    // Calls the slot on the receiver with the arguments (nothing once either was taken).
    void operator()() const;

    [[nodiscard]] std::unique_ptr<AbsStorageFunction> GetMoveSlot() { return std::move(m_slot); }
    [[nodiscard]] std::unique_ptr<AbsStorageTuple> GetMoveTupleData() { return std::move(m_arguments); }
    [[nodiscard]] BasicObject* GetSender() const { return m_sender; }
    [[nodiscard]] BasicObject* GetReceiver() const { return m_receiver; }
    [[nodiscard]] const AbsStorageFunction* GetSignal() const { return m_signal.get(); }

private:
    BasicObject* m_sender;
    std::unique_ptr<AbsStorageFunction> m_signal;
    BasicObject* m_receiver;
    std::unique_ptr<AbsStorageFunction> m_slot;
    std::unique_ptr<AbsStorageTuple> m_arguments;
};

class LYR_API BasicObject
{
public:
    BasicObject();
    // Leaves every list it is in: its records vanish from its senders (or are marked
    // Removed while a sender emits), and an emission of its own still running on the
    // destroying thread (a slot deleted the object) is told to stop touching it. No other
    // thread may be inside one of the object's signal functions or connection calls then.
    virtual ~BasicObject();
    BasicObject(const BasicObject&) = delete;
    BasicObject& operator=(const BasicObject&) = delete;

    // Receives an exception that a slot threw during one of this object's emissions.
    // The base discards it.
    virtual void HandleException(std::exception_ptr error);
    // Asked of the receiver of an automatic connection: true calls the slot directly on
    // the emitting thread. The base answers true.
    [[nodiscard]] virtual bool IsSameThreads() const;
    // Receives a queued (2) or blocking-queued (3) call; it may take the slot and the
    // arguments out of the record. The base does nothing with it.
    virtual void AsyncSlot(ExpectedSlot* slot, ConnectionInner kind);

    // Records of a kind other than Removed whose signal equals `signal` and whose receiver
    // is `receiver` (any receiver for null).
    [[nodiscard]] int GetConnections(const BasicObject* receiver, const AbsStorageFunction& signal) const;
    [[nodiscard]] std::set<BasicObject*> GetReceiverList(const AbsStorageFunction& signal) const;
    // The distinct objects that have connections to this one.
    [[nodiscard]] std::set<BasicObject*> GetSenderList() const;

    // The object whose signal is being emitted on the calling thread; null outside slots.
    [[nodiscard]] BasicObject* GetSender() const;
    [[nodiscard]] static BasicObject*& GetThreadLocalCurrentSender();

    // The emission of one signal: calls or hands over every connection made to `signal`,
    // in connection order. Returns false when the sender was destroyed by a slot; it must
    // not be touched then. Precondition: the caller holds the sender's signal lock (the
    // signal functions do, through Emit). Nothing thrown by a slot leaves it.
    static bool Activate(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments);

protected:
    [[nodiscard]] static const AbsStorageFunction*& GetThreadLocalCurrentSignal();

    // The body of every signal function: takes the signal lock for the whole emission and
    // runs Activate. Emitting a signal of an object on a thread that is already inside one
    // of its emissions throws std::system_error (device_or_resource_busy) at once.
    static void Emit(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments);
    // Emit for a destructor: when the calling thread already holds the signal lock (the
    // object is being deleted by a slot of its own signal), runs the nested emission under
    // that lock instead of failing.
    static void EmitWhileDestroying(BasicObject* sender, const AbsStorageFunction& signal,
                                    AbsStorageTuple& arguments);

    enum class DuplicateRule {
        SameSignalAndSlot, // a record with the receiver, signal and slot given
        SameSignal,        // a record with the receiver and signal given, whatever its slot
    };
    // Appends a connection record, taking over both storages, unless `unique` finds a
    // duplicate by `rule` (marked records count too); false then.
    static bool ConnectWorker(const BasicObject* sender, std::unique_ptr<AbsStorageFunction> signal,
                              const BasicObject* receiver, std::unique_ptr<AbsStorageFunction> slot,
                              ConnectionInner kind, bool unique, DuplicateRule rule);
    // ConnectWorker with storages that the record borrows instead of owning: a borrowed one
    // must stay alive and unchanged as long as any record made with it (process-lifetime
    // storages). The first form borrows the signal only.
    static bool ConnectSharedWorker(const BasicObject* sender, const AbsStorageFunction& signal,
                                    const BasicObject* receiver, std::unique_ptr<AbsStorageFunction> slot,
                                    ConnectionInner kind, bool unique, DuplicateRule rule);
    static bool ConnectSharedWorker(const BasicObject* sender, const AbsStorageFunction& signal,
                                    const BasicObject* receiver, const AbsStorageFunction& slot,
                                    ConnectionInner kind, bool unique, DuplicateRule rule);
    // Removes the sender's records that match: a null signal or slot matches any, a null
    // receiver any receiver (and then any slot). True when at least one matched.
    static bool DisconnectWorker(const BasicObject* sender, const AbsStorageFunction* signal,
                                 const BasicObject* receiver, const AbsStorageFunction* slot);

    // The two steps of the destructor, as a sender and as a receiver.
    void DestroySignals();
    void DestroySlots();

private:
    friend class detail::BasicObjectPrivate;

    // The private part lives inside the object, built in m_basicStorage (one allocation
    // less per object); the size is checked where the type is complete.
    static constexpr std::size_t kBasicStorageSize = 96;
    detail::BasicObjectPrivate* m_basic;
    alignas(8) unsigned char m_basicStorage[kBasicStorageSize];
};

// The emission of `signal` of `sender` with the given arguments (see BasicObject::Activate).
template <class C, class... A>
bool ActivateSignal(C* sender, void (C::*signal)(A...), const Internal::detail::Decay<A>&... args)
{
    Internal::StorageFunction<void (C::*)(A...)> storage(signal);
    Internal::StorageTupleData<Internal::detail::Decay<A>...> package(false, args...);
    return BasicObject::Activate(sender, storage, package);
}

} // namespace LYR
