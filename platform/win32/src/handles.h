// Process-wide table of kernel-object handles (events, timer queues, timer-queue timers).
#pragma once

#include <w32/windef.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace w32h {

enum class Kind { Event, TimerQueue, TimerQueueTimer };

struct Object {
    virtual ~Object() = default;
};

// An event: its descriptor is readable exactly while the event is signalled, so waits can poll it
// together with a message queue.
struct EventObject : Object {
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

HANDLE insert(Kind kind, std::shared_ptr<Object> object);
std::shared_ptr<Object> lookup(HANDLE handle, Kind kind);
// Takes the handle out of the table; false when it is not there with that kind.
bool remove(HANDLE handle, Kind kind);

template <class T>
std::shared_ptr<T> lookupAs(HANDLE handle, Kind kind)
{
    return std::static_pointer_cast<T>(lookup(handle, kind));
}

// End of a wait given in milliseconds (INFINITE: none), on the monotonic clock.
class Deadline {
public:
    explicit Deadline(DWORD milliseconds);
    bool passed() const;
    // Timeout argument for poll(): -1 without end, else the milliseconds left, rounded up.
    int pollTimeout() const;

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_at;
};

// Waits until one of the descriptors is readable or the deadline passes (EINTR is not an error).
// False when poll itself fails.
bool pollReadable(const int* fds, std::size_t count, const Deadline& deadline);

} // namespace w32h
