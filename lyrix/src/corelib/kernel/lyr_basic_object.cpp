#include "corelib/kernel/lyr_basic_object.h"

#include "corelib/kernel/lyr_basic_object_p.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace LYR {

namespace detail {

namespace {

// What a thread knows about the emissions running on it.
struct EmissionContext {
    BasicObject* sender;
    const AbsStorageFunction* signal;
    std::uint32_t token;
};

// Initial-exec: lyrix is loaded with the program, and every emission reads this.
__attribute__((tls_model("initial-exec"))) thread_local EmissionContext t_emission{};

std::atomic<std::uint32_t> g_nextToken{1};

std::uint32_t lyr_TokenOf(EmissionContext& context) noexcept
{
    // Tokens are never 0, the value of a free signal lock.
    while (context.token == 0)
        context.token = g_nextToken.fetch_add(1, std::memory_order_relaxed);
    return context.token;
}

// The senders destroyed while one of their slot calls ran.
struct BeingDestroyed {
    std::mutex mutex;
    std::unordered_set<const BasicObject*> senders;
};

// The size of that set: an emission takes the process-wide lock only while it is not 0.
std::atomic<int> g_beingDestroyedCount{0};

BeingDestroyed& lyr_BeingDestroyed()
{
    // Never destroyed: objects may die during static destruction.
    static BeingDestroyed* const set = new BeingDestroyed;
    return *set;
}

// After a served connection: true when the sender was destroyed meanwhile, so that the
// emission must stop without touching it. The outermost emission clears the entry.
bool lyr_SenderDestroyedSlow(const BasicObject* sender, int outerDepth)
{
    BeingDestroyed& set = lyr_BeingDestroyed();
    std::lock_guard<std::mutex> guard(set.mutex);
    const auto it = set.senders.find(sender);
    if (it == set.senders.end())
        return false;
    if (outerDepth == 0) {
        set.senders.erase(it);
        g_beingDestroyedCount.fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}

inline bool lyr_SenderDestroyed(const BasicObject* sender, int outerDepth)
{
    return g_beingDestroyedCount.load(std::memory_order_acquire) != 0 &&
           lyr_SenderDestroyedSlow(sender, outerDepth);
}

long lyr_Futex(std::atomic<std::uint32_t>* word, int operation, std::uint32_t value) noexcept
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), operation, value, nullptr, nullptr, 0);
}

// The waiter's half of the pairing with SignalLock::Unlock: a barrier in every running
// thread of the process. Without membarrier, the owner's release is a sequentially
// consistent exchange and the waiter's operations are sequentially consistent too.
void lyr_HeavyFence() noexcept
{
    if (lyr_AsymmetricFences())
        syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); // registered: cannot fail
}

inline void lyr_CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void lyr_RemoveLastEntry(std::vector<BasicObject*>& list, const BasicObject* entry)
{
    const auto it = std::find(list.rbegin(), list.rend(), entry);
    if (it != list.rend())
        list.erase(std::next(it).base());
}

// Hands a queued or blocking-queued call to the receiver.
void lyr_HandOver(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments,
                  BasicObject* receiver, const AbsStorageFunction& slot, ConnectionInner kind)
{
    const bool copy = kind == ConnectionInner::Queued;
    ExpectedSlot pending(sender, signal.Clone(), receiver, slot.Clone(), arguments.Duplicate(copy));
    receiver->AsyncSlot(&pending, kind);
}

void lyr_Serve(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments,
               BasicObject* receiver, const AbsStorageFunction& slot, ConnectionInner kind)
{
    switch (kind) {
    case ConnectionInner::Auto:
        if (receiver->IsSameThreads())
            slot.Call(receiver, &arguments);
        else
            lyr_HandOver(sender, signal, arguments, receiver, slot, ConnectionInner::Queued);
        break;
    case ConnectionInner::Direct:
        slot.Call(receiver, &arguments);
        break;
    case ConnectionInner::Queued:
    case ConnectionInner::BlockingQueued:
        lyr_HandOver(sender, signal, arguments, receiver, slot, kind);
        break;
    case ConnectionInner::Removed:
        break;
    }
}

// The emission proper; see BasicObject::Activate.
bool lyr_Activate(EmissionContext& context, BasicObject* sender, const AbsStorageFunction& signal,
                  AbsStorageTuple& arguments)
{
    BasicObjectPrivate& d = BasicObjectPrivate::Get(sender);
    BasicObject* const savedSender = context.sender;
    const AbsStorageFunction* const savedSignal = context.signal;
    const auto restore = [&] {
        context.sender = savedSender;
        context.signal = savedSignal;
    };

    std::unique_lock<SpinLock> lock(d.m_listLock);
    // Marks that a change racing the end of an earlier emission left behind.
    d.CompactIfIdle(true);
    std::size_t count = d.m_connections.size();
    bool changed = false;
    context.sender = sender;
    context.signal = &signal;

    std::size_t i = d.NextMatch(signal, 0, count);
    while (i < count) {
        // Read afresh: the list may have grown while a slot ran.
        const Connection& connection = d.m_connections[i];
        BasicObject* const receiver = connection.receiver;
        const AbsStorageFunction& slot = *connection.slot; // stays put: nothing is erased while depth > 0
        const ConnectionInner kind = connection.kind;
        // The records before the next candidate match no more after the slot ran: records
        // only get marks, or come at the end.
        const std::size_t next = d.NextMatch(signal, i + 1, count);
        const int changeCount = d.m_changeCount.load(std::memory_order_relaxed);
        const int outerDepth = d.m_depth.load(std::memory_order_relaxed);
        d.m_depth.store(outerDepth + 1, std::memory_order_relaxed);
        lock.unlock();

        try {
            lyr_Serve(sender, signal, arguments, receiver, slot, kind);
        } catch (...) {
            restore();
            if (lyr_SenderDestroyed(sender, outerDepth))
                return false;
            try {
                sender->HandleException(std::current_exception());
            } catch (...) {
                // A handler that throws loses its exception; the emission goes on.
            }
            context.sender = sender;
            context.signal = &signal;
        }
        if (lyr_SenderDestroyed(sender, outerDepth)) {
            restore();
            return false;
        }

        if (next == count && !changed && d.m_changeCount.load(std::memory_order_acquire) == changeCount) {
            // Nothing is left to serve and nothing to clean up: done without the list lock.
            // A connection change racing this on another thread either saw the depth
            // raised (and left a mark that the next emission removes) or comes after it.
            d.m_depth.store(outerDepth, std::memory_order_release);
            restore();
            return true;
        }

        lock.lock();
        d.m_depth.store(outerDepth, std::memory_order_relaxed);
        if (d.m_changeCount.load(std::memory_order_relaxed) != changeCount) {
            changed = true;
            count = d.m_connections.size();
        }
        i = d.NextMatch(signal, next, count);
    }

    restore();
    if (changed)
        d.CompactIfIdle(true);
    return true;
}

} // namespace

std::uint32_t lyr_ThreadToken() noexcept
{
    return lyr_TokenOf(t_emission);
}

bool lyr_AsymmetricFences() noexcept
{
    static const bool available = [] {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
               syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
}

int lyr_SendersBeingDestroyed()
{
    BeingDestroyed& set = lyr_BeingDestroyed();
    std::lock_guard<std::mutex> guard(set.mutex);
    return static_cast<int>(set.senders.size());
}

void SpinLock::WaitUntilFree() const noexcept
{
    for (int spins = 0; m_locked.load(std::memory_order_relaxed); ++spins) {
        if (spins < 100)
            lyr_CpuRelax();
        else
            std::this_thread::yield();
    }
}

void SignalLock::LockContended(std::uint32_t self, std::uint32_t owner)
{
    if (owner == self)
        throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy));
    // Announced before the owner is looked at again: either the owner's release sees this
    // waiter and wakes it, or this waiter sees the lock free.
    m_waiters.fetch_add(1, std::memory_order_seq_cst);
    lyr_HeavyFence();
    for (;;) {
        std::uint32_t expected = 0;
        if (m_owner.compare_exchange_strong(expected, self, std::memory_order_seq_cst))
            break;
        lyr_Futex(&m_owner, FUTEX_WAIT_PRIVATE, expected);
    }
    m_waiters.fetch_sub(1, std::memory_order_relaxed);
}

void SignalLock::WakeOne() noexcept
{
    lyr_Futex(&m_owner, FUTEX_WAKE_PRIVATE, 1);
}

void lyr_EmitSignal(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments)
{
    EmissionContext& context = t_emission;
    SignalLock& lock = BasicObjectPrivate::Get(sender).m_signalLock;
    lock.Lock(lyr_TokenOf(context));
    struct Release {
        SignalLock* lock;
        ~Release()
        {
            if (lock)
                lock->Unlock();
        }
    } release{&lock};
    if (!lyr_Activate(context, sender, signal, arguments))
        release.lock = nullptr; // the lock went with the sender
}

// The workers read the depth with acquire: an emission that left without the list lock
// published its last use of the records with its release of the depth.
void BasicObjectPrivate::Drop(Connection& connection)
{
    if (connection.IsLive())
        ++m_marked;
    else if (connection.kind == kErased)
        return;
    if (m_depth.load(std::memory_order_acquire) != 0) {
        connection.kind = ConnectionInner::Removed; // an emission holds positions: mark only
        return;
    }
    connection.kind = kErased;
    connection.signal.reset();
    connection.slot.reset();
    connection.receiver = nullptr;
}

void BasicObjectPrivate::CompactIfIdle(bool always)
{
    if (m_marked == 0 || m_depth.load(std::memory_order_acquire) != 0)
        return;
    if (!always && static_cast<std::size_t>(m_marked) * 2 <= m_connections.size())
        return;
    m_connections.erase(
        std::remove_if(m_connections.begin(), m_connections.end(), [](const Connection& c) { return !c.IsLive(); }),
        m_connections.end());
    m_marked = 0;
}

} // namespace detail

using detail::BasicObjectPrivate;
using detail::Connection;

// ---------------------------------------------------------------------------------------
// ExpectedSlot

ExpectedSlot::ExpectedSlot(BasicObject* sender, std::unique_ptr<AbsStorageFunction> signal, BasicObject* receiver,
                           std::unique_ptr<AbsStorageFunction> slot, std::unique_ptr<AbsStorageTuple> arguments)
    : m_sender(sender), m_signal(std::move(signal)), m_receiver(receiver), m_slot(std::move(slot)),
      m_arguments(std::move(arguments))
{
}

ExpectedSlot::~ExpectedSlot() = default;

void ExpectedSlot::operator()() const
{
    if (m_slot && m_arguments)
        m_slot->Call(m_receiver, m_arguments.get());
}

// ---------------------------------------------------------------------------------------
// BasicObject

BasicObject::BasicObject() : m_basic(new (m_basicStorage) BasicObjectPrivate)
{
    static_assert(sizeof(BasicObjectPrivate) <= kBasicStorageSize, "the private part outgrew its storage");
    static_assert(alignof(BasicObjectPrivate) <= 8, "the private part needs more alignment than its storage");
}

BasicObject::~BasicObject()
{
    // Nothing may leave a destructor; a lock failure here would leave the lists as they are.
    try {
        DestroySignals();
    } catch (...) {
    }
    try {
        DestroySlots();
    } catch (...) {
    }
    m_basic->~BasicObjectPrivate();
}

void BasicObject::HandleException(std::exception_ptr) {}

bool BasicObject::IsSameThreads() const
{
    return true;
}

void BasicObject::AsyncSlot(ExpectedSlot*, ConnectionInner) {}

int BasicObject::GetConnections(const BasicObject* receiver, const AbsStorageFunction& signal) const
{
    BasicObjectPrivate& d = *m_basic;
    std::lock_guard<detail::SpinLock> lock(d.m_listLock);
    return static_cast<int>(std::count_if(d.m_connections.begin(), d.m_connections.end(), [&](const Connection& c) {
        return c.IsLive() && (!receiver || c.receiver == receiver) && c.signal->IsSame(signal);
    }));
}

std::set<BasicObject*> BasicObject::GetReceiverList(const AbsStorageFunction& signal) const
{
    BasicObjectPrivate& d = *m_basic;
    std::lock_guard<detail::SpinLock> lock(d.m_listLock);
    std::set<BasicObject*> receivers;
    for (const Connection& c : d.m_connections) {
        if (c.IsLive() && c.signal->IsSame(signal))
            receivers.insert(c.receiver);
    }
    return receivers;
}

std::set<BasicObject*> BasicObject::GetSenderList() const
{
    BasicObjectPrivate& d = *m_basic;
    std::lock_guard<detail::SpinLock> lock(d.m_senderLock);
    return std::set<BasicObject*>(d.m_senders.begin(), d.m_senders.end());
}

BasicObject* BasicObject::GetSender() const
{
    return detail::t_emission.sender;
}

BasicObject*& BasicObject::GetThreadLocalCurrentSender()
{
    return detail::t_emission.sender;
}

const AbsStorageFunction*& BasicObject::GetThreadLocalCurrentSignal()
{
    return detail::t_emission.signal;
}

bool BasicObject::Activate(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments)
{
    return detail::lyr_Activate(detail::t_emission, sender, signal, arguments);
}

void BasicObject::Emit(BasicObject* sender, const AbsStorageFunction& signal, AbsStorageTuple& arguments)
{
    detail::lyr_EmitSignal(sender, signal, arguments);
}

void BasicObject::EmitWhileDestroying(BasicObject* sender, const AbsStorageFunction& signal,
                                      AbsStorageTuple& arguments)
{
    detail::EmissionContext& context = detail::t_emission;
    if (sender->m_basic->m_signalLock.IsHeldBy(detail::lyr_TokenOf(context)))
        detail::lyr_Activate(context, sender, signal, arguments);
    else
        Emit(sender, signal, arguments);
}

namespace detail {
namespace {

// The body of both connect calls.
bool lyr_AddConnection(const BasicObject* sender, StoragePtr signal, const BasicObject* receiver, StoragePtr slot,
                       ConnectionInner kind, bool unique, bool sameSignalOnly)
{
    BasicObjectPrivate& d = BasicObjectPrivate::Get(sender);
    std::lock_guard<SpinLock> lock(d.m_listLock);
    if (unique) {
        // Marked records count: a removed duplicate waits for the end of an emission.
        for (const Connection& c : d.m_connections) {
            if (c.kind != kErased && c.receiver == receiver && c.signal->IsSame(*signal) &&
                (sameSignalOnly || c.slot->IsSame(*slot)))
                return false;
        }
    }
    d.CompactIfIdle(false);
    // Room first, so that the push_back below cannot throw; grown geometrically (from a few
    // entries), as reserving one more each time reallocates on every connect.
    if (d.m_connections.size() == d.m_connections.capacity())
        d.m_connections.reserve(std::max<std::size_t>(4, 2 * d.m_connections.size()));
    if (receiver) {
        BasicObjectPrivate& r = BasicObjectPrivate::Get(receiver);
        std::lock_guard<SpinLock> receiverLock(r.m_senderLock);
        // A few entries at once: most receivers get several connections.
        if (r.m_senders.capacity() == 0)
            r.m_senders.reserve(4);
        r.m_senders.push_back(const_cast<BasicObject*>(sender));
    }
    d.m_connections.push_back(
        Connection{std::move(signal), const_cast<BasicObject*>(receiver), std::move(slot), kind});
    if (d.m_depth.load(std::memory_order_acquire) != 0)
        d.m_changeCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

} // namespace
} // namespace detail

bool BasicObject::ConnectWorker(const BasicObject* sender, std::unique_ptr<AbsStorageFunction> signal,
                                const BasicObject* receiver, std::unique_ptr<AbsStorageFunction> slot,
                                ConnectionInner kind, bool unique, DuplicateRule rule)
{
    return detail::lyr_AddConnection(sender, detail::StoragePtr(signal.release()), receiver,
                                     detail::StoragePtr(slot.release()), kind, unique,
                                     rule == DuplicateRule::SameSignal);
}

bool BasicObject::ConnectSharedWorker(const BasicObject* sender, const AbsStorageFunction& signal,
                                      const BasicObject* receiver, std::unique_ptr<AbsStorageFunction> slot,
                                      ConnectionInner kind, bool unique, DuplicateRule rule)
{
    const detail::StorageDeleter borrowed{false};
    return detail::lyr_AddConnection(sender, detail::StoragePtr(const_cast<AbsStorageFunction*>(&signal), borrowed),
                                     receiver, detail::StoragePtr(slot.release()), kind, unique,
                                     rule == DuplicateRule::SameSignal);
}

bool BasicObject::ConnectSharedWorker(const BasicObject* sender, const AbsStorageFunction& signal,
                                      const BasicObject* receiver, const AbsStorageFunction& slot,
                                      ConnectionInner kind, bool unique, DuplicateRule rule)
{
    const detail::StorageDeleter borrowed{false};
    return detail::lyr_AddConnection(sender, detail::StoragePtr(const_cast<AbsStorageFunction*>(&signal), borrowed),
                                     receiver, detail::StoragePtr(const_cast<AbsStorageFunction*>(&slot), borrowed),
                                     kind, unique, rule == DuplicateRule::SameSignal);
}

bool BasicObject::DisconnectWorker(const BasicObject* sender, const AbsStorageFunction* signal,
                                   const BasicObject* receiver, const AbsStorageFunction* slot)
{
    BasicObjectPrivate& d = *sender->m_basic;
    std::lock_guard<detail::SpinLock> lock(d.m_listLock);
    std::unique_lock<detail::SpinLock> receiverLock;
    if (receiver)
        receiverLock = std::unique_lock<detail::SpinLock>(receiver->m_basic->m_senderLock);

    const auto matches = [&](const Connection& c) {
        if (!c.IsLive() || (receiver && c.receiver != receiver))
            return false;
        if (signal && !c.signal->IsSame(*signal))
            return false;
        return !receiver || !slot || c.slot->IsSame(*slot);
    };

    bool removed = false;
    bool counted = false;
    for (Connection& c : d.m_connections) {
        if (!matches(c))
            continue;
        removed = true;
        if (BasicObject* r = c.receiver) {
            if (receiver) {
                detail::lyr_RemoveLastEntry(r->m_basic->m_senders, sender);
            } else {
                std::lock_guard<detail::SpinLock> entryLock(r->m_basic->m_senderLock);
                detail::lyr_RemoveLastEntry(r->m_basic->m_senders, sender);
            }
        }
        if (d.m_depth.load(std::memory_order_acquire) != 0 && !counted) {
            d.m_changeCount.fetch_add(1, std::memory_order_relaxed);
            counted = true;
        }
        d.Drop(c);
    }
    d.CompactIfIdle(false);
    return removed;
}

void BasicObject::DestroySignals()
{
    BasicObjectPrivate& d = *m_basic;
    std::lock_guard<detail::SpinLock> lock(d.m_listLock);
    if (d.m_depth.load(std::memory_order_acquire) > 0) {
        detail::BeingDestroyed& set = detail::lyr_BeingDestroyed();
        std::lock_guard<std::mutex> guard(set.mutex);
        if (set.senders.insert(this).second)
            detail::g_beingDestroyedCount.fetch_add(1, std::memory_order_release);
    }
    for (const Connection& c : d.m_connections) {
        if (!c.IsLive() || !c.receiver)
            continue;
        BasicObjectPrivate& r = *c.receiver->m_basic;
        std::lock_guard<detail::SpinLock> receiverLock(r.m_senderLock);
        r.m_senders.erase(std::remove(r.m_senders.begin(), r.m_senders.end(), this), r.m_senders.end());
    }
}

void BasicObject::DestroySlots()
{
    BasicObjectPrivate& d = *m_basic;
    std::vector<BasicObject*> senders;
    {
        std::lock_guard<detail::SpinLock> lock(d.m_senderLock);
        senders.swap(d.m_senders);
    }
    for (BasicObject* sender : senders) {
        BasicObjectPrivate& s = *sender->m_basic;
        std::lock_guard<detail::SpinLock> lock(s.m_listLock);
        // Marks left while the sender emits are not counted as a change: a later emission
        // that saw the list change removes them.
        for (Connection& c : s.m_connections) {
            if (c.receiver == this)
                s.Drop(c);
        }
        s.CompactIfIdle(false);
    }
}

} // namespace LYR
