/*
 * Queues what the window system reports and delivers it later on the application thread. The
 * Handle functions wrap each report in a record, append it under a lock and wake the event
 * dispatcher. SendWindowSystemEvents then takes the records out one by one, oldest first, and
 * passes them to the application; it can leave user input in the queue. Since a window may die
 * while records for it are waiting or being processed, RemoveRecordsOf clears both the queue and
 * the guards of the running thread.
 */
#include "viewer/lyr_windowsysteminterface.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_eventloop.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/tools/lyr_elapsedtimer.h"
#include "viewer/lyr_application_p.h"
#include "viewer/lyr_base_application_p.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_window.h"

#include <algorithm>
#include <atomic>
#include <deque>

namespace LYR {

namespace {

struct RecordQueue {
    Mutex m_mutex;
    std::deque<std::unique_ptr<WindowSystemInterfacePrivate::WindowSystemEvent>> m_records;
    Mutex m_flushMutex; // one flush request queued at a time
    // 1 or 0 for the last record sent that was not a flush request.
    std::atomic<int> m_lastAccepted{0};
    // Set when a search passed over user input, and cleared by TakeHeldBackInput.
    std::atomic<bool> m_heldBackInput{false};
    std::atomic<bool> m_deliveryHeld{false};
};

// The innermost guard of the records this thread is processing.
thread_local WindowSystemInterfacePrivate::WindowGuard* t_lyrWindowGuards = nullptr;

RecordQueue& lyr_RecordQueue()
{
    static RecordQueue* queue = new RecordQueue; // handlers may run while the process ends
    return *queue;
}

int lyr_ElapsedMilliseconds()
{
    // The clock starts with the first call, so times count from there and mean something only
    // relative to each other.
    static const ElapsedTimer* clock = [] {
        auto* timer = new ElapsedTimer;
        timer->Start();
        return timer;
    }();
    return static_cast<int>(clock->Elapsed());
}

} // namespace

WindowSystemInterfacePrivate::WindowSystemEvent::~WindowSystemEvent() = default;

// Guards form a stack linked through m_outer, one per thread. They must be destroyed in reverse
// order of creation, which local variables ensure.
WindowSystemInterfacePrivate::WindowGuard::WindowGuard(Window* window)
    : m_window(window), m_outer(t_lyrWindowGuards)
{
    t_lyrWindowGuards = this;
}

WindowSystemInterfacePrivate::WindowGuard::~WindowGuard()
{
    t_lyrWindowGuards = m_outer;
}

// Takes ownership of the record. The true it returns means queued, not accepted by a window.
bool WindowSystemInterfacePrivate::HandleWindowSystemEvent(std::unique_ptr<WindowSystemEvent> record)
{
    RecordQueue& queue = lyr_RecordQueue();
    {
        MutexLocker locker(&queue.m_mutex);
        queue.m_records.push_back(std::move(record));
    }
    // The lock is already released, so a woken thread can take the record at once. Without an
    // application or dispatcher the record just waits in the queue.
    if (BaseApplication::GetInstance()) {
        if (AbsEventDispatcher* dispatcher = BaseApplicationPrivate::m_eventDispatcher.load())
            dispatcher->wakeUp();
    }
    return true;
}

// Empties the queue in one step under the lock and hands the records to the caller in their order.
WindowSystemInterfacePrivate::Records WindowSystemInterfacePrivate::TakeRecords()
{
    RecordQueue& queue = lyr_RecordQueue();
    Records taken;
    MutexLocker locker(&queue.m_mutex);
    for (auto& record : queue.m_records)
        taken.push_back(std::move(record));
    queue.m_records.clear();
    return taken;
}

std::unique_ptr<WindowSystemInterfacePrivate::WindowSystemEvent>
WindowSystemInterfacePrivate::TakeFirstRecord(bool skipUserInput)
{
    RecordQueue& queue = lyr_RecordQueue();
    MutexLocker locker(&queue.m_mutex);
    auto& records = queue.m_records;
    auto it = records.begin();
    if (skipUserInput) {
        // With input, other, input in the queue, the middle record is taken and the flag set,
        // while both input records keep their order. With input alone the search ends at the end:
        // the flag is set and null returned. An empty queue leaves the flag as it was.
        it = std::find_if(records.begin(), records.end(), [](const auto& r) { return !r->IsUserInput(); });
        if (it != records.begin())
            queue.m_heldBackInput.store(true);
    }
    if (it == records.end())
        return nullptr;
    std::unique_ptr<WindowSystemEvent> record = std::move(*it);
    records.erase(it);
    return record;
}

bool WindowSystemInterfacePrivate::TakeHeldBackInput()
{
    RecordQueue& queue = lyr_RecordQueue();
    // The plain load spares the costlier exchange in the usual case of false. The exchange lets
    // only one caller see true for each time the flag was set.
    return queue.m_heldBackInput.load(std::memory_order_relaxed) && queue.m_heldBackInput.exchange(false);
}

int WindowSystemInterfacePrivate::GetLastAccepted()
{
    return lyr_RecordQueue().m_lastAccepted.load();
}

void WindowSystemInterfacePrivate::HoldDelivery(bool hold)
{
    // Records still queue up while delivery is held; SendWindowSystemEvents just returns false.
    lyr_RecordQueue().m_deliveryHeld.store(hold);
}

std::size_t WindowSystemInterfacePrivate::GetQueuedCount()
{
    RecordQueue& queue = lyr_RecordQueue();
    MutexLocker locker(&queue.m_mutex);
    return queue.m_records.size();
}

Window* WindowSystemInterfacePrivate::GetTarget(const WindowSystemEvent& record)
{
    // Each cast relies on m_type matching the record's class. Types not listed, flush requests
    // among them, have no target window.
    switch (record.m_type) {
    case GeometryChange:
        return static_cast<const GeometryChangeEvent&>(record).m_window;
    case ActivatedWindow:
        return static_cast<const ActivatedWindowEvent&>(record).m_window;
    case WindowStateChanged:
        return static_cast<const WindowStateChangedEvent&>(record).m_window;
    case Expose:
        return static_cast<const ExposeEvent&>(record).m_window;
    case WindowScreenChanged:
        return static_cast<const WindowScreenChangedEvent&>(record).m_window;
    case Close:
        return static_cast<const CloseEvent&>(record).m_window;
    case Mouse:
    case NonClientMouse:
        return static_cast<const MouseEvent&>(record).m_window;
    default:
        return nullptr;
    }
}

void WindowSystemInterfacePrivate::RemoveRecordsOf(const Window* window)
{
    // Null would match every record without a target, and flush requests would be lost.
    if (!window)
        return;
    // Nested processing can guard the same window more than once, so the walk goes through the
    // whole stack. A cleared m_window tells the code holding the guard that the window is gone.
    for (WindowGuard* guard = t_lyrWindowGuards; guard; guard = guard->m_outer)
        if (guard->m_window == window)
            guard->m_window = nullptr;
    RecordQueue& queue = lyr_RecordQueue();
    // Declared outside the locked block, so the records are destroyed after the lock is released
    // and their destructors cannot meet it.
    std::vector<std::unique_ptr<WindowSystemEvent>> gone;
    {
        MutexLocker locker(&queue.m_mutex);
        auto& records = queue.m_records;
        for (auto it = records.begin(); it != records.end();) {
            if (GetTarget(**it) == window) {
                gone.push_back(std::move(*it));
                it = records.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void WindowSystemInterface::HandleGeometryChange(Window* window, const IntRect& newGeometry,
                                                 const IntRect& oldGeometry)
{
    WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::GeometryChangeEvent>(window, newGeometry, oldGeometry));
}

bool WindowSystemInterface::HandleActivatedWindow(Window* window, int reason)
{
    return WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::ActivatedWindowEvent>(window, reason));
}

void WindowSystemInterface::HandleWindowStateChanged(Window* window, int state)
{
    WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::WindowStateChangedEvent>(window, state));
}

bool WindowSystemInterface::HandleExposeEvent(Window* window, const Region& region)
{
    // Exposure is read now, when the report arrives, and travels with the record. A null window,
    // or one without a platform window, counts as not exposed.
    const PlatformWindow* platform = window ? window->GetHandle() : nullptr;
    const bool exposed = platform && platform->IsExposed();
    return WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::ExposeEvent>(window, exposed, region));
}

void WindowSystemInterface::HandleWindowScreenChanged(Window* window, Screen* screen)
{
    WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::WindowScreenChangedEvent>(window, screen));
}

void WindowSystemInterface::HandleCloseEvent(Window* window)
{
    if (!window)
        return;
    WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::CloseEvent>(window));
}

void WindowSystemInterface::HandleMouseEvent(Window* window, const IntPoint& local, const IntPoint& global,
                                             int buttons, int modifiers, int source)
{
    WindowSystemInterfacePrivate::HandleWindowSystemEvent(
        std::make_unique<WindowSystemInterfacePrivate::MouseEvent>(window, lyr_ElapsedMilliseconds(), modifiers,
                                                                   local, global, buttons, source));
}

bool WindowSystemInterface::FlushWindowSystemEvents(int flags)
{
    using P = WindowSystemInterfacePrivate;
    // An empty queue answers false at once, whatever the last record's outcome was.
    if (P::GetQueuedCount() == 0)
        return false;
    if (!BaseApplication::GetInstance()) {
        (void)P::TakeRecords(); // nobody to deliver to
        return false;
    }
    RecordQueue& queue = lyr_RecordQueue();
    if (detail::lyr_IsApplicationThread()) {
        SendWindowSystemEvents(flags);
    } else {
        // Another thread does not wait: the application thread sends when it takes the request.
        MutexLocker locker(&queue.m_flushMutex);
        P::HandleWindowSystemEvent(std::make_unique<P::FlushEventsEvent>(flags));
    }
    // Reflects one record, not the whole batch: if three are sent and the last is rejected, the
    // answer is false although two were accepted.
    return queue.m_lastAccepted.load() > 0;
}

bool WindowSystemInterface::SendWindowSystemEvents(int flags)
{
    using P = WindowSystemInterfacePrivate;
    if (!detail::lyr_IsApplicationThread())
        return false; // windows get their events on the application thread only
    RecordQueue& queue = lyr_RecordQueue();
    if (queue.m_deliveryHeld.load(std::memory_order_relaxed))
        return false;
    // Input left behind here stays in the queue for a later call without this flag.
    const bool skipUserInput = (flags & EventLoop::ExcludeUserInputEvents) != 0;
    bool processed = false;
    // One record at a time, the lock released while it is processed: handlers may queue more.
    while (std::unique_ptr<P::WindowSystemEvent> record = P::TakeFirstRecord(skipUserInput)) {
        WinApplicationPrivate::ProcessWindowSystemEvent(*record);
        processed = true;
        // A flush request has no outcome of its own, and storing one would overwrite that of the
        // last real record.
        if (record->m_type != P::FlushEvents)
            queue.m_lastAccepted.store(record->m_accepted ? 1 : 0);
    }
    return processed;
}

} // namespace LYR
