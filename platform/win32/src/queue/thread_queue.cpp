// Thread identities and their queues: creation on first use, the queue's signals and descriptors,
// and the clean-up when a thread ends.
#include "queue/queue_internal.h"
#include "window/window.h"

#include <w32/error.h>
#include <w32/thread.h>

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace w32::detail {

namespace {

// Per-thread identity and queue. Released by a thread-specific key destructor, which runs after the
// thread's C++ thread_local destructors, so those may still use windows and queues.
struct ThreadState {
    DWORD id = 0;
    std::shared_ptr<ThreadQueue> queue;
};

thread_local ThreadState* t_state = nullptr;
pthread_key_t g_stateKey;
std::atomic<DWORD> g_nextThreadId{0x100};

void threadEnded(void* p);

void makeKey()
{
    pthread_key_create(&g_stateKey, &threadEnded);
}

ThreadState& state()
{
    if (!t_state) {
        static pthread_once_t once = PTHREAD_ONCE_INIT;
        pthread_once(&once, &makeKey);
        t_state = new ThreadState;
        t_state->id = g_nextThreadId.fetch_add(4);
        pthread_setspecific(g_stateKey, t_state);
        QueueTable& table = queueTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.liveThreads.insert(t_state->id);
    }
    return *t_state;
}

// The thread is gone: its windows and hooks go silently, senders waiting on it get 0.
void threadEnded(void* p)
{
    auto* ts = static_cast<ThreadState*>(p);
    std::shared_ptr<ThreadQueue> queue = std::move(ts->queue);
    // Windows first: the window table's lock comes before the queue table's.
    forgetThreadWindows(ts->id);
    {
        QueueTable& table = queueTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.liveThreads.erase(ts->id);
        table.queues.erase(ts->id);
        auto hooks = table.hooks.find(ts->id);
        if (hooks != table.hooks.end()) {
            for (auto& hook : hooks->second) {
                hook->removed = true;
                table.hookThreads.erase(reinterpret_cast<std::uintptr_t>(hook->handle));
            }
            table.hooks.erase(hooks);
        }
    }
    if (queue) {
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->closed = true;
            pending.swap(queue->sent);
            queue->posted.clear();
            queue->input.clear();
            queue->timers.clear();
            queue->paintPending.clear();
        }
        for (auto& sent : pending)
            replySent(sent, 0);
    }
    if (t_state == ts)
        t_state = nullptr;
    delete ts;
}

} // namespace

QueueTable& queueTable()
{
    // Leaked on purpose: thread and timer cleanup may run while the process exits.
    static QueueTable* table = new QueueTable;
    return *table;
}

void drainFd(int fd)
{
    std::uint64_t value;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

void signalFd(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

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

DWORD tickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void replySent(const std::shared_ptr<SentMessage>& sent, LRESULT result)
{
    if (!sent->sender)
        return;
    ThreadQueue& sender = *sent->sender;
    std::lock_guard<std::mutex> lock(sender.mutex);
    sent->result = result;
    sent->done = true;
    sender.wake();
}

ThreadQueue::ThreadQueue(DWORD tid) : threadId(tid)
{
    readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (readyFd < 0 || wakeFd < 0 || timerFd < 0)
        return;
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
    pollFd = epoll;
}

ThreadQueue::~ThreadQueue()
{
    for (int fd : {pollFd, readyFd, wakeFd, timerFd})
        if (fd >= 0)
            ::close(fd);
}

DWORD ThreadQueue::currentBits() const
{
    DWORD bits = 0;
    for (const QueuedMessage& m : input)
        bits |= inputKind(m.msg.message);
    if (!sent.empty())
        bits |= QS_SENDMESSAGE;
    if (!posted.empty() || quitPosted)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (timers.anyReady())
        bits |= QS_TIMER;
    if (!paintPending.empty())
        bits |= QS_PAINT;
    return bits;
}

void ThreadQueue::refreshTimers(Clock::time_point now)
{
    if (timers.refresh(now))
        changedBits |= QS_TIMER;
}

void ThreadQueue::syncSignals(const Clock::time_point* now)
{
    const bool pending = !sent.empty() || !posted.empty() || !input.empty() || quitPosted || timers.anyReady() ||
                         !paintPending.empty();
    Clock::time_point next{};
    const bool armed = timers.nextDue(&next);
    if (pending != m_readySignalled) {
        if (pending)
            signalFd(readyFd);
        else
            drainFd(readyFd);
        m_readySignalled = pending;
    }
    // Re-armed when the wake has to come sooner, when it has come (the descriptor is readable and
    // must be drained) or when no timer is left; a later expiry than the one set (the earliest
    // timer was killed or handed out) only costs an early wake that comes back here.
    const bool expired = m_armed && now && m_armedAt <= *now;
    if ((armed && (!m_armed || next < m_armedAt)) || expired || (m_armed && !armed)) {
        if (expired || !armed)
            drainFd(timerFd);
        itimerspec due{};
        if (armed) {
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

void ThreadQueue::wake()
{
    signalFd(wakeFd);
}

std::shared_ptr<ThreadQueue> currentQueue()
{
    ThreadState& ts = state();
    if (!ts.queue) {
        auto queue = std::make_shared<ThreadQueue>(ts.id);
        if (!queue->valid()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        QueueTable& table = queueTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.queues[ts.id] = queue;
        ts.queue = std::move(queue);
    }
    return ts.queue;
}

bool ensureQueue()
{
    return currentQueue() != nullptr;
}

std::shared_ptr<ThreadQueue> queueOfThread(DWORD threadId)
{
    // The calling thread's own queue is at hand without the table's lock; the table holds the same
    // one for as long as the thread keeps it.
    if (t_state && t_state->id == threadId && t_state->queue)
        return t_state->queue;
    QueueTable& table = queueTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.queues.find(threadId);
    return it == table.queues.end() ? nullptr : it->second;
}

void discardWindowMessages(DWORD threadId, HWND hwnd)
{
    std::shared_ptr<ThreadQueue> queue = queueOfThread(threadId);
    if (!queue)
        return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    auto forWindow = [hwnd](const QueuedMessage& m) { return m.msg.hwnd == hwnd; };
    queue->posted.erase(std::remove_if(queue->posted.begin(), queue->posted.end(), forWindow), queue->posted.end());
    queue->input.erase(std::remove_if(queue->input.begin(), queue->input.end(), forWindow), queue->input.end());
    queue->timers.killWindow(hwnd);
    queue->paintPending.erase(std::remove(queue->paintPending.begin(), queue->paintPending.end(), hwnd),
                              queue->paintPending.end());
    auto systemFor = [hwnd](const std::shared_ptr<SentMessage>& m) { return !m->sender && m->hwnd == hwnd; };
    queue->sent.erase(std::remove_if(queue->sent.begin(), queue->sent.end(), systemFor), queue->sent.end());
    queue->updateSignals();
}

void setPaintPending(DWORD threadId, HWND hwnd, bool pending)
{
    std::shared_ptr<ThreadQueue> queue = queueOfThread(threadId);
    if (!queue)
        return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    auto& list = queue->paintPending;
    const auto it = std::find(list.begin(), list.end(), hwnd);
    if (pending && it == list.end()) {
        list.push_back(hwnd);
        queue->changedBits |= QS_PAINT;
        queue->updateSignals();
        queue->wake();
    } else if (!pending && it != list.end()) {
        list.erase(it);
        queue->updateSignals();
    }
}

} // namespace w32::detail

extern "C" DWORD WINAPI GetCurrentThreadId()
{
    return w32::detail::state().id;
}
