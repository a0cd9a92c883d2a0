// Per-thread message queues: posting, sending across threads, retrieval with WH_GETMESSAGE hooks,
// window timers, queue status, waits on queue and handles, and the host-loop descriptor.
#include "handles.h"
#include "queue_internal.h"

#include <w32/error.h>
#include <w32/queuefd.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace w32q {

namespace {

// Reads until the descriptor reports nothing left, which leaves it unreadable for the next poll.
// The descriptor has to be non-blocking, or the read that finds it empty would hang here.
void drainFd(int fd)
{
    std::uint64_t value;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

// Adds one to an eventfd counter. The result can be ignored: a counter too full to take the write
// is already readable, and that is all a waiter looks at.
void writeOne(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

// Per-thread identity and queue. Released by a thread-specific key destructor, which runs after the
// thread's C++ thread_local destructors, so those may still use windows and queues.
struct ThreadState {
    // Set once when the state is created. The queue beside it stays null until currentQueue()
    // first needs it, so a thread can have an id without owning any descriptors.
    DWORD id = 0;
    std::shared_ptr<ThreadQueue> queue;
};

thread_local ThreadState* t_state = nullptr;
pthread_key_t g_stateKey;
// Ids go up in steps of four: the first thread to ask gets 0x100, the next 0x104.
std::atomic<DWORD> g_nextThreadId{0x100};

void threadEnded(void* p);

void makeKey()
{
    pthread_key_create(&g_stateKey, &threadEnded);
}

// Creates the calling thread's identity on first use and lists it in liveThreads, which
// SetWindowsHookExW checks. No queue is made here.
ThreadState& state()
{
    if (!t_state) {
        static pthread_once_t once = PTHREAD_ONCE_INIT;
        pthread_once(&once, &makeKey);
        t_state = new ThreadState;
        t_state->id = g_nextThreadId.fetch_add(4);
        // The key's destructor runs only for threads that stored a non-null value, so this call is
        // what gets threadEnded() run for this thread.
        pthread_setspecific(g_stateKey, t_state);
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.liveThreads.insert(t_state->id);
    }
    return *t_state;
}

// Stores the result and the done flag under the sender's own mutex, the one SendMessageW holds
// when it checks them, then wakes its poll. The shared pointer in the message keeps the sender's
// queue alive meanwhile.
void replySent(const std::shared_ptr<SentMessage>& sent, LRESULT result)
{
    ThreadQueue& sender = *sent->sender;
    std::lock_guard<std::mutex> lock(sender.mutex);
    sent->result = result;
    sent->done = true;
    sender.wake();
}

// The thread is gone: its windows and hooks go silently, senders waiting on it get 0.
void threadEnded(void* p)
{
    auto* ts = static_cast<ThreadState*>(p);
    std::shared_ptr<ThreadQueue> queue = std::move(ts->queue);
    {
        // Unregistering comes first, so no new lookup can find this queue. Whoever fetched the
        // pointer earlier is stopped by the closed flag further down.
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.liveThreads.erase(ts->id);
        r.queues.erase(ts->id);
        auto hooks = r.hooks.find(ts->id);
        if (hooks != r.hooks.end()) {
            for (auto& hook : hooks->second) {
                // The flag matters beyond the erase: callChainFrom() works on copies of the chain
                // and skips hooks by this mark.
                hook->removed = true;
                r.hookThreads.erase(reinterpret_cast<std::uintptr_t>(hook->handle));
            }
            r.hooks.erase(hooks);
        }
        // The handles are gathered first so that r.windows is not being iterated while
        // forgetWindowLocked() runs.
        std::vector<HWND> owned;
        for (auto& entry : r.windows)
            if (entry.second->threadId == ts->id)
                owned.push_back(entry.second->handle);
        for (HWND hwnd : owned)
            forgetWindowLocked(hwnd);
    }
    if (queue) {
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            // Closing and taking the sent list happen under one lock. A concurrent SendMessageW
            // has either queued its message already, and gets its reply from the loop below, or
            // sees closed and fails; none is left waiting.
            queue->closed = true;
            pending.swap(queue->sent);
            queue->posted.clear();
            queue->input.clear();
            queue->timers.clear();
        }
        // Replies go out after this queue's mutex is released, because replySent() locks the
        // sender's. Holding both could deadlock two threads that end while having messages pending
        // for each other.
        for (auto& sent : pending)
            replySent(sent, 0);
    }
    // Code that still runs on this thread, such as another key's destructor, then gets a fresh
    // state from state() instead of the freed one.
    if (t_state == ts)
        t_state = nullptr;
    delete ts;
}

bool isInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_INPUT;
}

// Maps an input message to its queue status bit. It expects a message accepted by
// isInputMessage(), because whatever is neither keyboard nor mouse falls through to QS_RAWINPUT.
// Wheel messages lie in the mouse range above WM_MOUSEMOVE and so count as buttons.
DWORD inputKind(UINT message)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (message > WM_MOUSEMOVE && message <= WM_MOUSELAST)
        return QS_MOUSEBUTTON;
    return QS_RAWINPUT;
}

// Filter value -1 selects messages that have no window, while a null filter selects everything.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

bool matchesWindow(HWND hwnd, HWND filter)
{
    if (filter == kThreadMessagesOnly)
        return hwnd == nullptr;
    return filter == nullptr || hwnd == filter;
}

// Both bounds are inclusive, and 0 with 0 means no filter. A minimum of 5 with a maximum of 0 is
// not that special case and matches nothing.
bool matchesRange(UINT message, UINT min, UINT max)
{
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// Runs every sent message waiting in the queue (the owner thread only).
void processSentMessages(ThreadQueue& queue)
{
    // One message is taken per round and the lock dropped before its procedure runs, since the
    // procedure may itself post, send or retrieve on this queue. Messages arriving meanwhile are
    // picked up by later rounds.
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.sent.empty())
                return;
            sent = std::move(queue.sent.front());
            queue.sent.pop_front();
            queue.updateSignals();
        }
        // The sender is answered even when the procedure throws.
        struct Reply {
            // A reference suffices: reply is declared after sent and is therefore destroyed before
            // it. If the procedure throws, result is still 0 and that is what the sender receives.
            std::shared_ptr<SentMessage>& sent;
            LRESULT result = 0;
            ~Reply() { replySent(sent, result); }
        } reply{sent};
        reply.result = callWindowProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    }
}

// Hook chain of the running hook procedure, for CallNextHookEx.
struct HookFrame {
    const std::vector<std::shared_ptr<Hook>>* chain;
    std::size_t index;
    HookFrame* previous;
};
thread_local HookFrame* t_hookFrame = nullptr;

// Runs one hook, the first at or after start that is not removed; the rest run only if that hook
// calls CallNextHookEx. With hook 0 running and hook 1 removed, the next call starts at 1, skips
// it and runs hook 2. Past the end the result is 0.
LRESULT callChainFrom(const std::vector<std::shared_ptr<Hook>>& chain, std::size_t start, int code, WPARAM wParam,
                      LPARAM lParam)
{
    for (std::size_t i = start; i < chain.size(); ++i) {
        if (chain[i]->removed)
            continue;
        HookFrame frame{&chain, i, t_hookFrame};
        t_hookFrame = &frame;
        // Puts the outer frame back even when the hook procedure throws, so t_hookFrame does not
        // point into a stack frame that is gone.
        struct Restore {
            HookFrame* previous;
            ~Restore() { t_hookFrame = previous; }
        } restore{frame.previous};
        return chain[i]->proc(code, wParam, lParam);
    }
    return 0;
}

void runGetMessageHooks(DWORD threadId, WPARAM removal, MSG* msg)
{
    // The chain is copied under the registry mutex and run without it, so a hook procedure may
    // install or remove hooks. The copy also keeps the Hook objects alive, and one installed
    // meanwhile takes part from the next message on.
    std::vector<std::shared_ptr<Hook>> chain;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.hooks.find(threadId);
        if (it == r.hooks.end())
            return;
        chain = it->second;
    }
    callChainFrom(chain, 0, HC_ACTION, removal, reinterpret_cast<LPARAM>(msg));
}

// Bounds a pump to what was there when it started. Sent messages and WM_QUIT are not subject to
// it; PeekMessageW and GetMessageW pass no limit.
struct RetrievalLimit {
    std::uint64_t serial;     // messages queued after this one are left
    Clock::time_point timers; // timers due after this are left
};

// Hands out the next message in Windows order: sent messages are run first, then posted messages,
// input, WM_QUIT and, only when none of those matches, a due timer.
bool retrieve(ThreadQueue& queue, DWORD threadId, MSG* out, HWND filter, UINT min, UINT max, UINT flags,
              const RetrievalLimit* limit)
{
    // Done before the queue mutex is taken, because the window procedures run here may use the
    // queue. It happens whatever the filter says.
    processSentMessages(queue);
    const bool remove = (flags & PM_REMOVE) != 0;
    MSG msg{};
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        const Clock::time_point now = Clock::now();
        // Timers are refreshed before changedBits is cleared, so one that becomes due at this
        // moment counts as seen too.
        queue.refreshTimers(now);
        // Looking at the queue makes what is in it old news for MsgWaitForMultipleObjectsEx.
        queue.changedBits = 0;
        for (auto* list : {&queue.posted, &queue.input}) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                // Messages are appended with rising serials, so the first one beyond the limit
                // ends the search of this list.
                if (limit && it->serial > limit->serial)
                    break;
                if (matchesWindow(it->msg.hwnd, filter) && matchesRange(it->msg.message, min, max)) {
                    msg = it->msg;
                    found = true;
                    if (remove)
                        list->erase(it);
                    // Leaving at once is required after the erase, which invalidates the iterator.
                    break;
                }
            }
            if (found)
                break;
        }
        // WM_QUIT ignores the range filter, as on Windows.
        if (!found && queue.quitPosted && (filter == nullptr || filter == kThreadMessagesOnly)) {
            // WM_QUIT is kept as a flag and built on demand. A look without PM_REMOVE leaves the
            // flag set, so it will be reported again.
            msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, tickCount(), POINT{0, 0}};
            found = true;
            if (remove)
                queue.quitPosted = false;
        }
        // WM_TIMER is also built on demand from the ready flags, so a timer that missed several
        // periods yields one message, not a backlog.
        if (!found && matchesRange(WM_TIMER, min, max)) {
            for (WindowTimer& timer : queue.timers) {
                if (!timer.ready || !matchesWindow(timer.hwnd, filter) || (limit && timer.due > limit->timers))
                    continue;
                msg = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), tickCount(),
                          POINT{0, 0}};
                found = true;
                if (remove) {
                    // The next period counts from the moment this one is handed out.
                    timer.ready = false;
                    // A 100 ms timer due at 1000 but handed out at 1030 is next due at 1130, not
                    // 1100.
                    timer.due = now + std::chrono::milliseconds(timer.interval);
                }
                break;
            }
        }
        // Removing a message or restarting a timer may change whether anything is pending and
        // which timer is next, so both descriptors are brought into line before the lock goes.
        queue.updateSignals();
    }
    if (!found)
        return false;
    // Hooks run without the queue mutex and on the local copy; the caller receives the message as
    // they leave it.
    runGetMessageHooks(threadId, remove ? PM_REMOVE : PM_NOREMOVE, &msg);
    *out = msg;
    return true;
}

bool validFilter(HWND filter)
{
    if (filter == nullptr || filter == kThreadMessagesOnly)
        return true;
    return IsWindow(filter) != FALSE;
}

// Waits for an arrival on the owner's queue, a due timer or the deadline.
void waitOnQueue(ThreadQueue& queue, const w32h::Deadline& deadline)
{
    // Waits on wakeFd, not readyFd: readyFd stays readable while anything is pending, so a message
    // the caller's filter rejects would turn the wait into a busy loop. Callers drain wakeFd
    // before looking at the queue.
    const int fds[] = {queue.wakeFd, queue.timerFd};
    w32h::pollReadable(fds, 2, deadline);
}

// The member pointer selects the posted or the input list. Callers may hold the registry mutex, so
// the lock order is registry first, then queue; taking them the other way round could deadlock.
BOOL postTo(const std::shared_ptr<ThreadQueue>& queue, std::deque<QueuedMessage> ThreadQueue::*list, const MSG& msg,
            DWORD kinds)
{
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& target = (*queue).*list;
    // The limit applies to each list by itself, so a flood of posted messages does not keep input
    // out.
    if (target.size() >= kPostedLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    // Both lists draw from one counter, which lets w32PumpQueue bound them with a single serial.
    target.push_back(QueuedMessage{msg, queue->nextSerial++});
    queue->changedBits |= kinds;
    queue->updateSignals();
    // Needed besides updateSignals(), which writes to readyFd only when the queue goes from idle
    // to pending. A waiter that skipped earlier messages must still hear of this one.
    queue->wake();
    return TRUE;
}

// The owner queue of a live window; the registry mutex must be held.
std::shared_ptr<ThreadQueue> ownerQueueLocked(HWND hwnd)
{
    // The result is null both for an unknown window and for an owner thread without a registered
    // queue; callers report either as an invalid window.
    Window* window = findWindowLocked(hwnd);
    if (!window)
        return nullptr;
    auto it = registry().queues.find(window->threadId);
    return it == registry().queues.end() ? nullptr : it->second;
}

} // namespace

Registry& registry()
{
    // Leaked on purpose: thread and timer cleanup may run while the process exits.
    static Registry* r = new Registry;
    return *r;
}

// Monotonic milliseconds cut to 32 bits, so the value wraps after about 49.7 days. The sum is
// formed in 64 bits first: 5 s and 250000000 ns give 5250.
DWORD tickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

ThreadQueue::ThreadQueue(DWORD tid) : threadId(tid)
{
    readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (readyFd < 0 || wakeFd < 0 || timerFd < 0)
        return;
    // The epoll set joins readyFd and timerFd into one descriptor for a host loop. wakeFd stays
    // out, since it is also written for replies, which leave nothing to retrieve.
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0)
        return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = readyFd;
    const bool ok = ::epoll_ctl(epoll, EPOLL_CTL_ADD, readyFd, &ev) == 0;
    ev.data.fd = timerFd;
    if (!ok || ::epoll_ctl(epoll, EPOLL_CTL_ADD, timerFd, &ev) != 0) {
        ::close(epoll);
        return;
    }
    // Assigned last, once both registrations have succeeded. After an early return, descriptors
    // already opened remain in their members for the destructor to close.
    pollFd = epoll;
}

ThreadQueue::~ThreadQueue()
{
    for (int fd : {pollFd, readyFd, wakeFd, timerFd})
        if (fd >= 0)
            ::close(fd);
}

// Describes what is in the queue now, whereas changedBits records what arrived since the last
// look. Needs the mutex held and refreshTimers() called before, or a timer that has just come due
// is missed.
DWORD ThreadQueue::currentBits() const
{
    DWORD bits = 0;
    if (!sent.empty())
        bits |= QS_SENDMESSAGE;
    if (!posted.empty() || quitPosted)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const QueuedMessage& m : input)
        bits |= inputKind(m.msg.message);
    for (const WindowTimer& timer : timers)
        if (timer.ready)
            bits |= QS_TIMER;
    return bits;
}

// Marks due timers as ready and reports each as new once, at that transition; it stays ready until
// handed out, restarted or killed. The mutex must be held, and updateSignals() has to follow so
// the descriptors reflect the change.
void ThreadQueue::refreshTimers(Clock::time_point now)
{
    for (WindowTimer& timer : timers) {
        if (!timer.ready && timer.due <= now) {
            timer.ready = true;
            changedBits |= QS_TIMER;
        }
    }
}

// Makes readyFd and timerFd match the queue's contents. It must run under the mutex after every
// change to the lists, the quit flag or the timers; the cached members save system calls when
// nothing has changed.
void ThreadQueue::updateSignals()
{
    bool pending = !sent.empty() || !posted.empty() || !input.empty() || quitPosted;
    bool armed = false;
    Clock::time_point next{};
    for (const WindowTimer& timer : timers) {
        if (timer.ready) {
            pending = true;
        } else if (!armed || timer.due < next) {
            // Only timers not yet ready compete for the earliest due time. A ready one already
            // counts as pending and needs no further alarm.
            next = timer.due;
            armed = true;
        }
    }
    // Writing only on a change keeps readyFd's counter at 0 or 1, so it is readable exactly while
    // something is pending.
    if (pending != m_readySignalled) {
        if (pending)
            writeOne(readyFd);
        else
            drainFd(readyFd);
        m_readySignalled = pending;
    }
    if (armed != m_armed || (armed && next != m_armedAt)) {
        // An expiry already recorded would keep the descriptor readable, and pollFd with it, so it
        // is read away before the new time is set.
        drainFd(timerFd);
        // Left all zero when no timer is waiting, which disarms the descriptor.
        itimerspec due{};
        if (armed) {
            // The time is absolute, so Clock must count from the same origin as CLOCK_MONOTONIC. A
            // due time of 5250000000 ns becomes 5 s and 250000000 ns.
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
            // Zero would disarm: a due time at the clock's origin still has to fire.
            due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
            due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
            if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0)
                due.it_value.tv_nsec = 1;
        }
        ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &due, nullptr);
        m_armed = armed;
        m_armedAt = next;
    }
}

// Ends the owner's current or next poll, whether or not anything is pending. The count stays until
// the owner drains it, so a wake that comes just before the poll is not lost.
void ThreadQueue::wake()
{
    writeOne(wakeFd);
}

// Creates the queue on first use and enters it in the registry, from where other threads can reach
// it. Returns null with ERROR_NOT_ENOUGH_MEMORY when the descriptors cannot be set up. Takes the
// registry mutex, so it must not be called with that held.
std::shared_ptr<ThreadQueue> currentQueue()
{
    ThreadState& ts = state();
    if (!ts.queue) {
        auto queue = std::make_shared<ThreadQueue>(ts.id);
        if (!queue->valid()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.queues[ts.id] = queue;
        ts.queue = std::move(queue);
    }
    return ts.queue;
}

BOOL postInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt)
{
    if (!isInputMessage(message)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Registry& r = registry();
    // Held until the message is queued, so the window cannot be unregistered between the lookup
    // and the post.
    std::lock_guard<std::mutex> lock(r.mutex);
    auto queue = ownerQueueLocked(hwnd);
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return postTo(queue, &ThreadQueue::input, MSG{hwnd, message, wParam, lParam, tickCount(), pt},
                  inputKind(message));
}

} // namespace w32q

using namespace w32q;

// The first call on a thread also registers it as live, a side effect SetWindowsHookExW relies on.
extern "C" DWORD WINAPI GetCurrentThreadId()
{
    return state().id;
}

extern "C" BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const MSG msg{hWnd, Msg, wParam, lParam, tickCount(), POINT{0, 0}};
    const DWORD kinds = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!hWnd) {
        // A null window posts a thread message to the calling thread.
        auto queue = currentQueue();
        // This branch comes before the registry lock because currentQueue() may take that
        // non-recursive mutex itself.
        return queue ? postTo(queue, &ThreadQueue::posted, msg, kinds) : FALSE;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto queue = ownerQueueLocked(hWnd);
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return postTo(queue, &ThreadQueue::posted, msg, kinds);
}

// Calls the window procedure directly when the window belongs to this thread. Otherwise it queues
// the message with the owner and blocks, without a time limit, until that thread has run it or
// ended.
extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const DWORD self = GetCurrentThreadId();
    std::shared_ptr<ThreadQueue> target;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        Window* window = findWindowLocked(hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (window->threadId != self) {
            auto it = r.queues.find(window->threadId);
            if (it == r.queues.end()) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            target = it->second;
        }
    }
    // A null target means the window is the caller's own. The registry mutex has been released by
    // now, so the procedure may call back into these functions.
    if (!target)
        return callWindowProc(hWnd, Msg, wParam, lParam);

    // The reply arrives through the sender's own wakeFd, so a thread that sends to another needs a
    // queue as well.
    auto own = currentQueue();
    if (!own)
        return 0;
    auto sent = std::make_shared<SentMessage>(SentMessage{hWnd, Msg, wParam, lParam, own});
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->closed) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        target->sent.push_back(sent);
        target->changedBits |= QS_SENDMESSAGE;
        target->updateSignals();
        target->wake();
    }
    // While waiting, run what other threads send here, so two threads sending to each other
    // do not deadlock.
    const w32h::Deadline forever(INFINITE);
    for (;;) {
        // Draining must precede the check of done. A reply that comes after the check then leaves
        // wakeFd readable and the poll returns at once; draining afterwards could swallow that
        // wake and block for good.
        drainFd(own->wakeFd);
        processSentMessages(*own);
        {
            std::lock_guard<std::mutex> lock(own->mutex);
            if (sent->done)
                return sent->result;
        }
        // timerFd is left out because timers are not handed out during a send.
        w32h::pollReadable(&own->wakeFd, 1, forever);
    }
}

extern "C" BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!validFilter(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto queue = currentQueue();
    if (!queue)
        return FALSE;
    return retrieve(*queue, GetCurrentThreadId(), lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, nullptr)
               ? TRUE
               : FALSE;
}

// The result has three values: 1 for a message, 0 for WM_QUIT and -1 for an error, so a caller
// testing only for non-zero takes an error for a message.
extern "C" BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!validFilter(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto queue = currentQueue();
    if (!queue)
        return -1;
    const DWORD self = GetCurrentThreadId();
    const w32h::Deadline forever(INFINITE);
    for (;;) {
        // Drained before the queue is examined, so an arrival during or after the search makes the
        // wait below return at once.
        drainFd(queue->wakeFd);
        if (retrieve(*queue, self, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, nullptr))
            return lpMsg->message == WM_QUIT ? 0 : 1;
        waitOnQueue(*queue, forever);
    }
}

extern "C" void WINAPI PostQuitMessage(int nExitCode)
{
    auto queue = currentQueue();
    if (!queue)
        return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // A flag, not a list entry, so matching posted messages and input are still delivered first. A
    // second call before delivery replaces the exit code.
    queue->quitPosted = true;
    queue->quitCode = nExitCode;
    queue->changedBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    queue->updateSignals();
    queue->wake();
}

extern "C" BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    // Character messages come from the window-system back end, which knows the keyboard layout;
    // here key messages are only reported as translated, as Windows does.
    if (!lpMsg)
        return FALSE;
    switch (lpMsg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

extern "C" LRESULT WINAPI DispatchMessageW(const MSG* lpMsg)
{
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        // Only a procedure registered for this timer is called: a posted WM_TIMER must not be able
        // to make the dispatcher jump to an arbitrary address.
        TIMERPROC proc = nullptr;
        if (auto queue = currentQueue()) {
            std::lock_guard<std::mutex> lock(queue->mutex);
            for (const WindowTimer& timer : queue->timers)
                if (timer.hwnd == lpMsg->hwnd && timer.id == lpMsg->wParam &&
                    reinterpret_cast<LPARAM>(timer.proc) == lpMsg->lParam)
                    proc = timer.proc;
        }
        // Called after the queue mutex is released, so the procedure may set or kill timers. If no
        // registered timer matched, for instance because it was killed after retrieval, the
        // message goes on to the window procedure.
        if (proc) {
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, tickCount());
            return 0;
        }
    }
    if (!lpMsg->hwnd)
        return 0;
    const DWORD self = GetCurrentThreadId();
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        Window* window = findWindowLocked(lpMsg->hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A window procedure runs only on the thread that owns the window; other threads have to
        // go through SendMessageW.
        if (window->threadId != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return callWindowProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// The high word tells what is in the queue, the low word what is new since the last look. With one
// fresh key message and QS_KEY (1) asked for, the first call gives 0x00010001 and the next
// 0x00010000.
extern "C" DWORD WINAPI GetQueueStatus(UINT flags)
{
    auto queue = currentQueue();
    if (!queue)
        return 0;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->refreshTimers(Clock::now());
    queue->updateSignals();
    const DWORD current = queue->currentBits() & flags & 0xFFFFu;
    const DWORD changed = queue->changedBits & flags & 0xFFFFu;
    // Kinds not asked about stay marked as new for a later call.
    queue->changedBits &= ~flags;
    return (current << 16) | changed;
}

extern "C" DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                                    DWORD dwWakeMask, DWORD dwFlags)
{
    // One slot is kept free because the queue itself reports as index nCount, directly after the
    // handles.
    if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount && !pHandles) ||
        (dwFlags & ~(MWMO_ALERTABLE | MWMO_INPUTAVAILABLE)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<w32h::EventObject>> events;
    events.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        // The shared pointer keeps the event and its descriptor open for the whole wait, even if
        // another thread closes the handle.
        auto event = w32h::lookupAs<w32h::EventObject>(pHandles[i], w32h::Kind::Event);
        if (!event) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        events.push_back(std::move(event));
    }
    auto queue = currentQueue();
    if (!queue)
        return WAIT_FAILED;
    std::vector<int> fds;
    fds.reserve(nCount + 2);
    for (auto& event : events)
        fds.push_back(event->fd);
    fds.push_back(queue->wakeFd);
    fds.push_back(queue->timerFd);

    // Without MWMO_INPUTAVAILABLE only input that arrived since the queue was last looked at counts.
    const bool available = (dwFlags & MWMO_INPUTAVAILABLE) != 0;
    // Fixed once before the loop, so wake-ups that lead to nothing do not lengthen the wait.
    const w32h::Deadline deadline(dwMilliseconds);
    for (;;) {
        drainFd(queue->wakeFd);
        // Events are tried before the queue and in order, so the lowest signalled index wins and
        // only that auto-reset event is consumed.
        for (DWORD i = 0; i < nCount; ++i)
            if (events[i]->tryAcquire())
                return WAIT_OBJECT_0 + i;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->refreshTimers(Clock::now());
            queue->updateSignals();
            // changedBits is read but not cleared: another wait returns at once until the caller
            // retrieves messages or asks for the queue status.
            if ((queue->changedBits & dwWakeMask) || (available && (queue->currentBits() & dwWakeMask)))
                return WAIT_OBJECT_0 + nCount;
        }
        // Tested after a full look at events and queue, so a timeout of 0 still reports whatever
        // is ready.
        if (deadline.passed())
            return WAIT_TIMEOUT;
        if (!w32h::pollReadable(fds.data(), fds.size(), deadline)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
}

extern "C" HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId)
{
    if (idHook != WH_GETMESSAGE) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!lpfn) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    if (dwThreadId == 0) {
        // Hooks on every thread of the desktop are not offered.
        SetLastError(hmod ? ERROR_NOT_SUPPORTED : ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    GetCurrentThreadId(); // the calling thread counts as live from here on
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.liveThreads.count(dwThreadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto hook = std::make_shared<Hook>();
    // The handle is a running number, not an address, so UnhookWindowsHookEx looks a stale one up
    // and refuses it without dereferencing it.
    hook->handle = reinterpret_cast<HHOOK>(r.nextHook);
    r.nextHook += 2;
    hook->threadId = dwThreadId;
    hook->proc = lpfn;
    auto& chain = r.hooks[dwThreadId];
    // New hooks go to the front, so the latest installed runs first and decides whether older ones
    // run.
    chain.insert(chain.begin(), hook);
    r.hookThreads[reinterpret_cast<std::uintptr_t>(hook->handle)] = dwThreadId;
    return hook->handle;
}

extern "C" BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto owner = r.hookThreads.find(reinterpret_cast<std::uintptr_t>(hhk));
    if (owner == r.hookThreads.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    auto& chain = r.hooks[owner->second];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if ((*it)->handle == hhk) {
            (*it)->removed = true;
            // A retrieval already under way may still hold this hook in its copied chain; the
            // removed mark makes it skip the hook there.
            chain.erase(it);
            break;
        }
    }
    // Has to come before owner is erased below, because the thread id is read through that
    // iterator.
    if (chain.empty())
        r.hooks.erase(owner->second);
    r.hookThreads.erase(owner);
    return TRUE;
}

extern "C" LRESULT WINAPI CallNextHookEx(HHOOK, int nCode, WPARAM wParam, LPARAM lParam)
{
    // The chain position comes from the hook procedure that is running, as on Windows.
    if (!t_hookFrame)
        return 0;
    // The handle argument is ignored. The running frame supplies the chain and index, and the
    // search resumes one place further on.
    return callChainFrom(*t_hookFrame->chain, t_hookFrame->index + 1, nCode, wParam, lParam);
}

extern "C" UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    const DWORD self = GetCurrentThreadId();
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        Window* window = findWindowLocked(hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (window->threadId != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    auto queue = currentQueue();
    if (!queue)
        return 0;
    // Out-of-range periods are adjusted, not refused: a request for 0 ms gets USER_TIMER_MINIMUM.
    const UINT interval = std::clamp(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(interval);
    std::lock_guard<std::mutex> lock(queue->mutex);
    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const WindowTimer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (it != queue->timers.end()) {
        // Setting an existing timer again restarts it with the new interval.
        it->interval = interval;
        it->due = due;
        // Drops an expiry that was not yet handed out, so the restarted timer waits its full new
        // interval.
        it->ready = false;
        it->proc = lpTimerFunc;
    } else {
        queue->timers.push_back(WindowTimer{hWnd, nIDEvent, interval, due, false, lpTimerFunc});
    }
    queue->updateSignals();
    queue->wake();
    // Zero would mean failure, so a timer with id 0 reports 1. It is still stored under 0, and
    // that is the id KillTimer needs.
    return nIDEvent != 0 ? nIDEvent : 1;
}

extern "C" BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto queue = ownerQueueLocked(hWnd);
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Taken after the registry mutex, the same order as when posting.
    std::lock_guard<std::mutex> queueLock(queue->mutex);
    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const WindowTimer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == queue->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Pending WM_TIMER messages exist only as the timer's ready flag, so an expiry not yet
    // retrieved disappears with it.
    queue->timers.erase(it);
    queue->updateSignals();
    return TRUE;
}

// Gives a host event loop one descriptor that is readable while w32PumpQueue may have work. The
// queue keeps ownership and closes it, so the caller must not. Returns -1 when there is no queue.
extern "C" int WINAPI w32QueueDescriptor()
{
    auto queue = currentQueue();
    return queue ? queue->pollFd : -1;
}

// Handles what was waiting at the time of the call and returns without blocking for more. FALSE
// means WM_QUIT was retrieved and the host should stop.
extern "C" BOOL WINAPI w32PumpQueue(int* quitCode)
{
    auto queue = currentQueue();
    if (!queue)
        return TRUE;
    RetrievalLimit limit{};
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        // The serial of the newest queued message: if the next number is 8, messages up to 7 are
        // handled in this call.
        limit.serial = queue->nextSerial - 1;
    }
    limit.timers = Clock::now();
    const DWORD self = GetCurrentThreadId();
    MSG msg;
    // The limit keeps a handler that posts a new message each time from holding the host loop
    // here. A timer handed out in this loop is next due after limit.timers, so it does not repeat
    // within the call.
    while (retrieve(*queue, self, &msg, nullptr, 0, 0, PM_REMOVE, &limit)) {
        if (msg.message == WM_QUIT) {
            if (quitCode)
                *quitCode = static_cast<int>(msg.wParam);
            return FALSE;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return TRUE;
}
