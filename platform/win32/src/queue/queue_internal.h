// The message queue's own structures, shared by the files of queue/ only; the rest of the layer
// uses queue.h. Lock order: see queue.h.
#pragma once

#include "queue/queue.h"

#include <w32/winuser.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// For private helpers of the queue's types: bound inside the library, so the calls among them skip
// the symbol table and can be inlined.
#define W32_QUEUE_LOCAL __attribute__((visibility("hidden")))

namespace w32::detail {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// A SendMessageW from another thread, waiting for the owner to run it.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadQueue> sender; // null for a message the window system sends
    LRESULT result = 0;                  // guarded by sender->mutex
    bool done = false;                   // guarded by sender->mutex
};

struct QueuedMessage {
    MSG msg;
    std::uint64_t serial;
};

struct WindowTimer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    Clock::time_point due;
    bool ready; // expired and waiting to be handed out as WM_TIMER
    TIMERPROC proc;
    std::uint64_t order; // when it was first set: ready timers are handed out in this order
    std::size_t slot;    // its place in the due heap while not ready
};

// A queue's window timers, found by (window, id) and kept in due order, so that setting, killing
// and finding the next expiry cost O(log n) however many timers a thread has. The due order lives
// in a heap inside one vector; the table nodes of killed timers serve the next ones.
class TimerTable
{
public:
    // Sets a new timer or restarts an existing one (which keeps its place in the order).
    void set(HWND hwnd, UINT_PTR id, UINT interval, Clock::time_point due, TIMERPROC proc);
    // False when there is no such timer.
    bool kill(HWND hwnd, UINT_PTR id);
    void killWindow(HWND hwnd);
    void clear();
    [[nodiscard]] const WindowTimer* find(HWND hwnd, UINT_PTR id) const;

    // Marks every timer due at or before `now` as ready; true when one became ready.
    bool refresh(Clock::time_point now);
    [[nodiscard]] bool anyReady() const { return !m_ready.empty(); }
    // The earliest due time of the timers that are not ready; false when there is none.
    [[nodiscard]] bool nextDue(Clock::time_point* due) const;
    // The first ready timer, in the order set, that `accept` takes; null when there is none.
    template <typename Accept>
    [[nodiscard]] WindowTimer* firstReady(Accept accept)
    {
        for (const auto& entry : m_ready) {
            if (accept(static_cast<const WindowTimer&>(*entry.second)))
                return entry.second;
        }
        return nullptr;
    }
    // Starts the next period of a ready timer, due at `due`.
    void restart(WindowTimer* timer, Clock::time_point due);

private:
    struct Key {
        HWND hwnd;
        UINT_PTR id;
        bool operator==(const Key& other) const { return hwnd == other.hwnd && id == other.id; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::uintptr_t>()(reinterpret_cast<std::uintptr_t>(key.hwnd) * 31u + key.id);
        }
    };
    // Room for one more timer in the due heap, so that a timer taken out can go back without fail.
    W32_QUEUE_LOCAL void makeRoom();
    // Out of the due heap or the ready list, whichever holds it.
    W32_QUEUE_LOCAL void unschedule(WindowTimer& timer);
    W32_QUEUE_LOCAL void pushDue(WindowTimer& timer);
    W32_QUEUE_LOCAL void eraseDue(std::size_t slot);
    W32_QUEUE_LOCAL void siftUp(std::size_t slot);
    W32_QUEUE_LOCAL void siftDown(std::size_t slot);

    // A waiting timer in the due heap, with its sort keys at hand so that sifting reads no timer.
    struct DueEntry {
        Clock::time_point due;
        std::uint64_t order;
        WindowTimer* timer;
    };
    using TimerMap = std::unordered_map<Key, WindowTimer, KeyHash>;
    W32_QUEUE_LOCAL void place(std::size_t slot, const DueEntry& entry);

    TimerMap m_timers;           // nodes stay put: the heap points into them
    std::vector<DueEntry> m_due; // min-heap of the waiting timers by (due, order)
    // Nodes of killed timers, reused by the next ones (never more than the most timers set at once).
    std::vector<TimerMap::node_type> m_spare;
    std::map<std::uint64_t, WindowTimer*> m_ready; // by order
    std::uint64_t m_nextOrder = 0;
};

// One per thread that uses the queue calls. Everything below `mutex` is guarded by it, except the
// descriptors, which are fixed for the queue's life.
struct ThreadQueue {
    explicit ThreadQueue(DWORD tid);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;
    [[nodiscard]] bool valid() const { return pollFd >= 0; }

    const DWORD threadId;
    // readyFd: readable while anything waits (level). wakeFd: written on every arrival and reply, for
    // the owner's own waits. timerFd: expires at the earliest due timer. pollFd: epoll of readyFd and
    // timerFd, handed to host loops.
    int readyFd = -1;
    int wakeFd = -1;
    int timerFd = -1;
    int pollFd = -1;

    std::mutex mutex;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input;
    bool quitPosted = false;
    int quitCode = 0;
    TimerTable timers;
    std::vector<HWND> paintPending; // windows with an invalid region, in the order invalidated
    DWORD changedBits = 0;
    std::uint64_t nextSerial = 1;
    bool closed = false;

    // The following run with `mutex` held.
    [[nodiscard]] DWORD currentBits() const;
    void refreshTimers(Clock::time_point now);
    // Brings readyFd and timerFd in line with the queue; timerFd may expire early (see there).
    void updateSignals() { updateSignals(Clock::now()); }
    // The same with the caller's recent clock reading; an older one only leaves an expired timerFd
    // for the next retrieval or wait.
    void updateSignals(Clock::time_point now) { syncSignals(&now); }
    // The same after a timer was killed, which never brings a wake forward, so no clock is read: an
    // expired timerFd stays readable until the next retrieval or wait, which refresh the timers
    // (and so drain it) before they sleep.
    void updateSignalsAfterKill() { syncSignals(nullptr); }
    void wake();

private:
    // `now` null: an expired timerFd is not looked for.
    W32_QUEUE_LOCAL void syncSignals(const Clock::time_point* now);

    bool m_readySignalled = false;
    bool m_armed = false;
    Clock::time_point m_armedAt{};
};

struct Hook {
    HHOOK handle;
    DWORD threadId;
    HOOKPROC proc;
    std::atomic<bool> removed{false};
};

// The threads that use the queue calls, their queues and their hooks, under one lock (see the
// lock order in queue.h).
struct QueueTable {
    std::mutex mutex;
    std::unordered_set<DWORD> liveThreads;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::unordered_map<DWORD, std::vector<std::shared_ptr<Hook>>> hooks; // newest first
    std::unordered_map<std::uintptr_t, DWORD> hookThreads;
    std::uintptr_t nextHook = 0x20010;
};

QueueTable& queueTable();

// The calling thread's queue, created on first use; null (with the last error set) when its
// descriptors can not be created.
std::shared_ptr<ThreadQueue> currentQueue();

// The queue of a thread that has one; null otherwise. Takes the queue table's lock, except for the
// calling thread's own queue.
std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId);

// Answers a SendMessageW with its result and wakes the sender.
void replySent(const std::shared_ptr<SentMessage>& sent, LRESULT result);

// Runs the WH_GETMESSAGE hooks of a thread on a message that is being retrieved.
void runGetMessageHooks(DWORD threadId, WPARAM removal, MSG* msg);

// The QS_* status bit of an input message (key, mouse move, mouse button, raw input).
[[nodiscard]] DWORD inputKind(UINT message);

// Descriptor helpers: empty an eventfd or timerfd, and signal an eventfd.
void drainFd(int fd);
void signalFd(int fd);

} // namespace w32::detail
