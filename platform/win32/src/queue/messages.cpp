// Posting, sending across threads, retrieval in Windows order, dispatch, queue status, waits on the
// queue and on handles, and the host-loop descriptor.
#include "queue/queue_internal.h"
#include "sync/handles.h"
#include "window/window.h"

#include <w32/error.h>
#include <w32/queuefd.h>
#include <w32/thread.h>
#include <w32/winuser.h>

#include <algorithm>

namespace w32::detail {

namespace {

bool isInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_INPUT;
}

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

bool matchesWindow(HWND hwnd, HWND filter)
{
    if (filter == kThreadMessagesOnly)
        return hwnd == nullptr;
    return filter == nullptr || hwnd == filter;
}

bool matchesRange(UINT message, UINT min, UINT max)
{
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// Runs every sent message waiting in the queue (the owner thread only).
void processSentMessages(ThreadQueue& queue)
{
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
            std::shared_ptr<SentMessage>& sent;
            LRESULT result = 0;
            ~Reply() { replySent(sent, result); }
        } reply{sent};
        reply.result = callWindowProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    }
}

struct RetrievalLimit {
    std::uint64_t serial;      // messages queued after this one are left
    Clock::time_point timers;  // timers due after this are left
    std::vector<HWND> painted; // windows that had their WM_PAINT in this pass
};

// Hands out the next message in Windows order: sent messages are run first, then posted messages,
// input, WM_QUIT and, only when none of those matches, a due timer.
bool retrieve(ThreadQueue& queue, DWORD threadId, MSG* out, HWND filter, UINT min, UINT max, UINT flags,
              RetrievalLimit* limit)
{
    processSentMessages(queue);
    const bool remove = (flags & PM_REMOVE) != 0;
    MSG msg{};
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        const Clock::time_point now = Clock::now();
        queue.refreshTimers(now);
        // Looking at the queue makes what is in it old news for MsgWaitForMultipleObjectsEx.
        queue.changedBits = 0;
        for (auto* list : {&queue.posted, &queue.input}) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                if (limit && it->serial > limit->serial)
                    break;
                if (matchesWindow(it->msg.hwnd, filter) && matchesRange(it->msg.message, min, max)) {
                    msg = it->msg;
                    found = true;
                    if (remove)
                        list->erase(it);
                    break;
                }
            }
            if (found)
                break;
        }
        // WM_QUIT ignores the range filter, as on Windows.
        if (!found && queue.quitPosted && (filter == nullptr || filter == kThreadMessagesOnly)) {
            msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, tickCount(), POINT{0, 0}};
            found = true;
            if (remove)
                queue.quitPosted = false;
        }
        // WM_PAINT when nothing else waits; it stays until the window is validated.
        if (!found && matchesRange(WM_PAINT, min, max)) {
            for (HWND hwnd : queue.paintPending) {
                // A window whose procedure does not validate gets one WM_PAINT per pump pass.
                const bool again =
                    limit && std::find(limit->painted.begin(), limit->painted.end(), hwnd) != limit->painted.end();
                if (matchesWindow(hwnd, filter) && !again) {
                    if (limit)
                        limit->painted.push_back(hwnd);
                    msg = MSG{hwnd, WM_PAINT, 0, 0, tickCount(), POINT{0, 0}};
                    found = true;
                    break;
                }
            }
        }
        if (!found && matchesRange(WM_TIMER, min, max)) {
            WindowTimer* timer = queue.timers.firstReady([&](const WindowTimer& t) {
                return matchesWindow(t.hwnd, filter) && !(limit && t.due > limit->timers);
            });
            if (timer) {
                msg = MSG{timer->hwnd, WM_TIMER,   timer->id, reinterpret_cast<LPARAM>(timer->proc),
                          tickCount(), POINT{0, 0}};
                found = true;
                // The next period counts from the moment this one is handed out.
                if (remove)
                    queue.timers.restart(timer, now + std::chrono::milliseconds(timer->interval));
            }
        }
        queue.updateSignals(now);
    }
    if (!found)
        return false;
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

// The calling thread's wait procedure (w32SetQueueWaitProc).
struct WaitProc {
    W32QUEUEWAITPROC proc = nullptr;
    void* context = nullptr;
    bool running = false;
};
thread_local WaitProc t_waitProc;

// Lets the thread's wait procedure wait; false when there is none (or it is already running, or
// declined), so the caller waits itself.
bool waitThroughProc(const ThreadQueue& queue)
{
    WaitProc& w = t_waitProc;
    if (!w.proc || w.running)
        return false;
    w.running = true;
    const BOOL waited = w.proc(w.context, queue.pollFd);
    w.running = false;
    return waited != FALSE;
}

// Waits for an arrival on the owner's queue, a due timer or the deadline.
void waitOnQueue(ThreadQueue& queue, const Deadline& deadline)
{
    const int fds[] = {queue.wakeFd, queue.timerFd};
    pollReadable(fds, 2, deadline);
}

BOOL postTo(const std::shared_ptr<ThreadQueue>& queue, std::deque<QueuedMessage> ThreadQueue::*list, const MSG& msg,
            DWORD kinds)
{
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& target = (*queue).*list;
    if (target.size() >= kPostedLimit) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    target.push_back(QueuedMessage{msg, queue->nextSerial++});
    queue->changedBits |= kinds;
    queue->updateSignals();
    queue->wake();
    return TRUE;
}

// Posts to the owner queue of a live window. The window table stays locked until the message is
// in the queue, so a window being destroyed meanwhile can not be left with a message.
BOOL postToWindow(HWND hwnd, std::deque<QueuedMessage> ThreadQueue::*list, const MSG& msg, DWORD kinds)
{
    WindowTableLock windows;
    const DWORD owner = windowThreadLocked(hwnd);
    std::shared_ptr<ThreadQueue> queue = owner ? queueOfThread(owner) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return postTo(queue, list, msg, kinds);
}

} // namespace

BOOL postSystemMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowTableLock windows;
    const DWORD owner = windowThreadLocked(hwnd);
    std::shared_ptr<ThreadQueue> queue = owner ? queueOfThread(owner) : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, nullptr});
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    queue->sent.push_back(std::move(sent));
    queue->changedBits |= QS_SENDMESSAGE;
    queue->updateSignals();
    queue->wake();
    return TRUE;
}

BOOL postInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt)
{
    if (!isInputMessage(message)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return postToWindow(hwnd, &ThreadQueue::input, MSG{hwnd, message, wParam, lParam, tickCount(), pt},
                        inputKind(message));
}

} // namespace w32::detail

using namespace w32::detail;

extern "C" BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const MSG msg{hWnd, Msg, wParam, lParam, tickCount(), POINT{0, 0}};
    const DWORD kinds = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!hWnd) {
        // A null window posts a thread message to the calling thread.
        auto queue = currentQueue();
        return queue ? postTo(queue, &ThreadQueue::posted, msg, kinds) : FALSE;
    }
    return postToWindow(hWnd, &ThreadQueue::posted, msg, kinds);
}

extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const DWORD self = GetCurrentThreadId();
    std::shared_ptr<ThreadQueue> target;
    {
        WindowTableLock windows;
        const DWORD owner = windowThreadLocked(hWnd);
        if (!owner) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (owner != self) {
            target = queueOfThread(owner);
            if (!target) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
        }
    }
    if (!target)
        return callWindowProc(hWnd, Msg, wParam, lParam);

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
    const Deadline forever(INFINITE);
    for (;;) {
        drainFd(own->wakeFd);
        processSentMessages(*own);
        {
            std::lock_guard<std::mutex> lock(own->mutex);
            if (sent->done)
                return sent->result;
        }
        pollReadable(&own->wakeFd, 1, forever);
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
    const Deadline forever(INFINITE);
    for (;;) {
        drainFd(queue->wakeFd);
        if (retrieve(*queue, self, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, nullptr))
            return lpMsg->message == WM_QUIT ? 0 : 1;
        // With a filter the queue's descriptor may stay readable for messages this call leaves
        // alone, so only an unfiltered wait goes through the thread's wait procedure.
        const bool unfiltered = hWnd == nullptr && wMsgFilterMin == 0 && wMsgFilterMax == 0;
        if (!unfiltered || !waitThroughProc(*queue))
            waitOnQueue(*queue, forever);
    }
}

extern "C" void WINAPI PostQuitMessage(int nExitCode)
{
    auto queue = currentQueue();
    if (!queue)
        return;
    std::lock_guard<std::mutex> lock(queue->mutex);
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
            const WindowTimer* timer = queue->timers.find(lpMsg->hwnd, lpMsg->wParam);
            if (timer && reinterpret_cast<LPARAM>(timer->proc) == lpMsg->lParam)
                proc = timer->proc;
        }
        if (proc) {
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, tickCount());
            return 0;
        }
    }
    if (!lpMsg->hwnd)
        return 0;
    const DWORD self = GetCurrentThreadId();
    {
        WindowTableLock windows;
        const DWORD owner = windowThreadLocked(lpMsg->hwnd);
        if (!owner) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (owner != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return callWindowProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

extern "C" DWORD WINAPI GetQueueStatus(UINT flags)
{
    auto queue = currentQueue();
    if (!queue)
        return 0;
    std::lock_guard<std::mutex> lock(queue->mutex);
    const Clock::time_point now = Clock::now();
    queue->refreshTimers(now);
    queue->updateSignals(now);
    const DWORD current = queue->currentBits() & flags & 0xFFFFu;
    const DWORD changed = queue->changedBits & flags & 0xFFFFu;
    queue->changedBits &= ~flags;
    return (current << 16) | changed;
}

extern "C" DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                                    DWORD dwWakeMask, DWORD dwFlags)
{
    if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount && !pHandles) ||
        (dwFlags & ~(MWMO_ALERTABLE | MWMO_INPUTAVAILABLE)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<EventObject>> events;
    events.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        auto event = lookupHandleAs<EventObject>(pHandles[i], HandleKind::Event);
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
    const Deadline deadline(dwMilliseconds);
    for (;;) {
        drainFd(queue->wakeFd);
        for (DWORD i = 0; i < nCount; ++i)
            if (events[i]->tryAcquire())
                return WAIT_OBJECT_0 + i;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            const Clock::time_point now = Clock::now();
            queue->refreshTimers(now);
            queue->updateSignals(now);
            if ((queue->changedBits & dwWakeMask) || (available && (queue->currentBits() & dwWakeMask)))
                return WAIT_OBJECT_0 + nCount;
        }
        if (deadline.passed())
            return WAIT_TIMEOUT;
        if (!pollReadable(fds.data(), fds.size(), deadline)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
}

extern "C" int WINAPI w32QueueDescriptor()
{
    auto queue = currentQueue();
    return queue ? queue->pollFd : -1;
}

extern "C" void WINAPI w32SetQueueWaitProc(W32QUEUEWAITPROC proc, void* context)
{
    t_waitProc.proc = proc;
    t_waitProc.context = proc ? context : nullptr;
}

extern "C" BOOL WINAPI w32PumpQueue(int* quitCode)
{
    auto queue = currentQueue();
    if (!queue)
        return TRUE;
    RetrievalLimit limit{};
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        limit.serial = queue->nextSerial - 1;
    }
    limit.timers = Clock::now();
    const DWORD self = GetCurrentThreadId();
    MSG msg;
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
