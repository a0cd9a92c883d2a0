/*
 * Maps handle values to shared kernel objects, and implements events and the timed poll that waits
 * are built on. A lookup hands out a shared reference, so an object outlives its handle while a
 * caller still uses it. An event keeps its flag and its eventfd in step under its own lock: the
 * flag decides who gets the signal, the descriptor only wakes pollers.
 */
#include "sync/handles.h"

#include <w32/error.h>
#include <w32/synchapi.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace w32::detail {

namespace {

struct Entry {
    HandleKind kind;
    std::shared_ptr<KernelObject> object;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Entry> entries;
    // Values are never reused, so a stale handle can not reach a newer object.
    std::uintptr_t next = 0x1000;
};

Table& table()
{
    // Leaked on purpose: timer threads may still use handles while the process exits.
    static Table* t = new Table;
    return *t;
}

void drain(int fd)
{
    std::uint64_t value;
    // One read returns the eventfd's count and zeroes it; the next fails because the descriptor is
    // non-blocking, which ends the loop.
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

} // namespace

EventObject::EventObject(bool manualReset, bool initialState, int eventFd) : manual(manualReset), fd(eventFd)
{
    if (initialState)
        set();
}

EventObject::~EventObject()
{
    ::close(fd);
}

void EventObject::set()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting twice writes once, so the eventfd's count stays at 0 or 1.
    if (m_signalled)
        return;
    m_signalled = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

void EventObject::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_signalled)
        return;
    m_signalled = false;
    drain(fd);
}

bool EventObject::tryAcquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_signalled)
        return false;
    // Clearing under the same lock as the check lets just one waiter through per signal; a
    // manual-reset event stays set for all.
    if (!manual) {
        m_signalled = false;
        drain(fd);
    }
    return true;
}

HANDLE insertHandle(HandleKind kind, std::shared_ptr<KernelObject> object)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::uintptr_t value = t.next;
    // Handles run 0x1000, 0x1004, 0x1008 and so on.
    t.next += 4;
    t.entries.emplace(value, Entry{kind, std::move(object)});
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle, HandleKind kind)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    // The kind check is what makes the unchecked cast in lookupHandleAs valid.
    if (it == t.entries.end() || it->second.kind != kind)
        return nullptr;
    return it->second.object;
}

bool removeHandle(HANDLE handle, HandleKind kind)
{
    // Declared before the lock, so it is destroyed after the unlock: if this was the last
    // reference, the object's destructor runs without the table's lock.
    std::shared_ptr<KernelObject> released;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.entries.end() || it->second.kind != kind)
        return false;
    released = std::move(it->second.object);
    t.entries.erase(it);
    return true;
}

} // namespace w32::detail

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject)
{
    // Timer queues and their timers are not closable; they have their own delete calls.
    if (!w32::detail::removeHandle(hObject, w32::detail::HandleKind::Event)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace w32::detail {

// m_infinite is declared before m_at and so is set first, as the choice of 0 for INFINITE needs.
Deadline::Deadline(DWORD milliseconds)
    : m_infinite(milliseconds == INFINITE),
      m_at(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_infinite ? 0 : milliseconds))
{
}

bool Deadline::passed() const
{
    return !m_infinite && std::chrono::steady_clock::now() >= m_at;
}

int Deadline::pollTimeout() const
{
    if (m_infinite)
        return -1;
    const auto left = m_at - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // With 0.4 ms left this gives 1; rounding down would give 0 and make the wait loop spin until
    // the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // A DWORD timeout can exceed an int. A capped poll returns early and the caller's loop polls
    // again.
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

bool pollReadable(const int* fds, std::size_t count, const Deadline& deadline)
{
    std::vector<pollfd> set(count);
    for (std::size_t i = 0; i < count; ++i)
        set[i] = pollfd{fds[i], POLLIN, 0};
    const int rc = ::poll(set.data(), set.size(), deadline.pollTimeout());
    // True also covers a timeout and an interrupted poll, so callers must check the event and the
    // deadline again.
    return rc >= 0 || errno == EINTR;
}

} // namespace w32::detail
