// Kernel objects and waits: the process-wide handle table (events, timer queues, timer-queue
// timers), events and the wait primitives. The table's lock and an event's lock are leaves: no
// other lock is taken while one is held.
#pragma once

#include <w32/windef.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace w32::detail {

enum class HandleKind { Event, TimerQueue, TimerQueueTimer };

struct KernelObject {
    virtual ~KernelObject() = default;
};

// An event: its descriptor is readable exactly while the event is signalled, so waits can poll it
// together with a message queue.
struct EventObject : KernelObject {
    EventObject(bool manualReset, bool initialState, int fd);
    ~EventObject() override;
    void set();
    void reset();
    // Takes the signal: true when signalled; an auto-reset event is reset on the way.
    bool tryAcquire();

    const bool manual;
    const int fd;

private:
    std::mutex m_mutex;
    bool m_signalled = false;
};

HANDLE insertHandle(HandleKind kind, std::shared_ptr<KernelObject> object);
// The object of a handle of that kind; null for anything else.
[[nodiscard]] std::shared_ptr<KernelObject> lookupHandle(HANDLE handle, HandleKind kind);
// Takes the handle out of the table; false when it is not there with that kind.
bool removeHandle(HANDLE handle, HandleKind kind);

template <class T>
[[nodiscard]] std::shared_ptr<T> lookupHandleAs(HANDLE handle, HandleKind kind)
{
    return std::static_pointer_cast<T>(lookupHandle(handle, kind));
}

// End of a wait given in milliseconds (INFINITE: none), on the monotonic clock.
class Deadline
{
public:
    explicit Deadline(DWORD milliseconds);
    [[nodiscard]] bool passed() const;
    // Timeout argument for poll(): -1 without end, else the milliseconds left, rounded up.
    [[nodiscard]] int pollTimeout() const;

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_at;
};

// Waits until one of the descriptors is readable or the deadline passes (EINTR is not an error).
// False when poll itself fails.
bool pollReadable(const int* fds, std::size_t count, const Deadline& deadline);

} // namespace w32::detail
