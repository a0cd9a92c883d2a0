#pragma once

// Private part of LYR::BasicObject and the two small locks of the connection store.
// Internal to the library and its tests.

#include "corelib/kernel/lyr_basic_object.h"
#include "corelib/lyr_export.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Internals of the emission, called only inside lyrix: bound directly, never through the
// dynamic linker's tables.
#define LYR_INTERNAL __attribute__((visibility("hidden")))

namespace LYR::detail {

// A short-held lock: the connection-list and sender-list locks are never held across a
// slot call, so a waiter spins (then yields) instead of sleeping.
class SpinLock
{
public:
    void lock() noexcept
    {
        while (m_locked.exchange(true, std::memory_order_acquire))
            WaitUntilFree();
    }
    void unlock() noexcept { m_locked.store(false, std::memory_order_release); }

private:
    LYR_INTERNAL void WaitUntilFree() const noexcept;

    std::atomic<bool> m_locked{false};
};

// Whether membarrier can order the owner's side of a signal lock (decided at the first
// call, so that owners and waiters always agree).
LYR_INTERNAL bool lyr_AsymmetricFences() noexcept;

// The signal lock: held for one whole emission, slot calls included. Other threads sleep
// until it is free; the thread that holds it gets a busy error instead of a deadlock.
// Unlike a pthread mutex it may be destroyed while held, which is what happens to the
// lock of an object deleted by a slot of its own signal.
//
// Releasing it takes no locked instruction: a waiter announces itself and then has every
// thread of the process pass a memory barrier (membarrier), which orders the owner's
// release before its look at the waiters. Where the system lacks membarrier, both sides
// use full fences instead.
class SignalLock
{
public:
    // `self`: the calling thread's token (see lyr_ThreadToken).
    void Lock(std::uint32_t self)
    {
        std::uint32_t expected = 0;
        if (!m_owner.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended(self, expected);
    }
    void Unlock() noexcept
    {
        if (lyr_AsymmetricFences()) {
            m_owner.store(0, std::memory_order_release);
            // Only the compiler must keep the order here; the waiter's membarrier orders the CPU.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        } else {
            m_owner.exchange(0, std::memory_order_seq_cst);
        }
        if (m_waiters.load(std::memory_order_seq_cst) != 0)
            WakeOne();
    }
    [[nodiscard]] bool IsHeldBy(std::uint32_t self) const noexcept
    {
        return m_owner.load(std::memory_order_relaxed) == self;
    }

private:
    // Throws the busy error for the owner, else waits.
    LYR_INTERNAL void LockContended(std::uint32_t self, std::uint32_t owner);
    LYR_INTERNAL void WakeOne() noexcept;

    std::atomic<std::uint32_t> m_owner{0}; // the owner's token; 0 when free
    std::atomic<std::uint32_t> m_waiters{0};
};

// A small number that tells the live threads apart (never 0).
LYR_INTERNAL std::uint32_t lyr_ThreadToken() noexcept;

// The body of a signal function: the signal lock around the emission (BasicObject::Emit).
LYR_INTERNAL void lyr_EmitSignal(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments);

// How many destroyed senders still wait for their emission to notice (for tests).
LYR_API int lyr_SendersBeingDestroyed();

// A record disconnected while no emission ran: its storages are gone and every walk skips
// it until the list is compacted. Removal this way keeps disconnecting from a long list
// from shifting it each time.
inline constexpr ConnectionInner kErased = static_cast<ConnectionInner>(5);

// A connection's storage: owned, or borrowed from one that outlives every connection made
// with it (shared by many connections, so that connecting allocates nothing for it).
struct StorageDeleter {
    bool m_owned = true;
    void operator()(AbsStorageFunction* storage) const noexcept
    {
        if (m_owned)
            delete storage;
    }
};
using StoragePtr = std::unique_ptr<AbsStorageFunction, StorageDeleter>;

struct Connection {
    StoragePtr signal;
    BasicObject* receiver;
    StoragePtr slot;
    ConnectionInner kind;

    [[nodiscard]] bool IsLive() const { return kind != ConnectionInner::Removed && kind != kErased; }
};

class BasicObjectPrivate
{
public:
    static BasicObjectPrivate& Get(const BasicObject* object) { return *object->m_basic; }

    // The first live record at or after `from` made for `signal`; `end` if none.
    // Precondition: the list lock is held.
    [[nodiscard]] std::size_t NextMatch(const AbsStorageFunction& signal, std::size_t from, std::size_t end) const
    {
        for (; from < end; ++from) {
            const Connection& c = m_connections[from];
            if (c.IsLive() && c.signal->IsSame(signal))
                break;
        }
        return from;
    }
    // Marks a record removed while an emission runs, erases it (storages freed, skipped
    // until compaction) otherwise. Precondition: the list lock is held.
    void Drop(Connection& connection);
    // Drops the marked records while no emission runs. Precondition: the list lock is held.
    void CompactIfIdle(bool always);

    SignalLock m_signalLock;
    SpinLock m_listLock; // guards the records and the change count
    std::vector<Connection> m_connections;
    int m_marked = 0; // records marked Removed or erased, waiting for compaction
    // Slot calls of this sender running now. Written only by the thread that holds the
    // signal lock; the others read it under the list lock.
    std::atomic<int> m_depth{0};
    // Raised when the records change while m_depth > 0 (under the list lock).
    std::atomic<int> m_changeCount{0};
    std::vector<BasicObject*> m_senders; // one entry per record whose receiver is this object
    SpinLock m_senderLock;
};

} // namespace LYR::detail
