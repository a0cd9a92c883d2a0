#include "viewer/lyr_windowsysteminterface.h"
#include "viewer/lyr_windowsysteminterface_p.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/thread/lyr_mutex.h"
#include "corelib/tools/lyr_elapsedtimer.h"
#include "viewer/lyr_base_application_p.h"
#include "viewer/lyr_platformwindow.h"
#include "viewer/lyr_window.h"

#include <algorithm>
#include <deque>

namespace LYR {

namespace {

struct RecordQueue {
    Mutex m_mutex;
    std::deque<std::unique_ptr<WindowSystemInterfacePrivate::WindowSystemEvent>> m_records;
};

RecordQueue& lyr_RecordQueue()
{
    static RecordQueue* queue = new RecordQueue; // handlers may run while the process ends
    return *queue;
}

int lyr_ElapsedMilliseconds()
{
    static const ElapsedTimer* clock = [] {
        auto* timer = new ElapsedTimer;
        timer->Start();
        return timer;
    }();
    return static_cast<int>(clock->Elapsed());
}

} // namespace

WindowSystemInterfacePrivate::WindowSystemEvent::~WindowSystemEvent() = default;

bool WindowSystemInterfacePrivate::HandleWindowSystemEvent(std::unique_ptr<WindowSystemEvent> record)
{
    RecordQueue& queue = lyr_RecordQueue();
    {
        MutexLocker locker(&queue.m_mutex);
        queue.m_records.push_back(std::move(record));
    }
    if (BaseApplication::GetInstance()) {
        if (AbsEventDispatcher* dispatcher = BaseApplicationPrivate::m_eventDispatcher.load())
            dispatcher->wakeUp();
    }
    return true;
}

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

std::size_t WindowSystemInterfacePrivate::GetQueuedCount()
{
    RecordQueue& queue = lyr_RecordQueue();
    MutexLocker locker(&queue.m_mutex);
    return queue.m_records.size();
}

Window* WindowSystemInterfacePrivate::GetTarget(const WindowSystemEvent& record)
{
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
    if (!window)
        return;
    RecordQueue& queue = lyr_RecordQueue();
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

bool WindowSystemInterface::FlushWindowSystemEvents(int)
{
    return false;
}

bool WindowSystemInterface::SendWindowSystemEvents(int)
{
    return false;
}

} // namespace LYR
