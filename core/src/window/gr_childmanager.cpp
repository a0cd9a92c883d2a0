/*
 * Keeps the set of busy windows in one process-wide object and signals when it empties;
 * ChildManager only creates, hands out and deletes that object.
 */
#include "window/gr_childmanager.h"

BusyManager::BusyManager() = default;

BusyManager::~BusyManager() = default;

bool BusyManager::isBusy() const
{
    return !m_busyWindows.empty();
}

bool BusyManager::isWindowBusy(const QObject* window) const
{
    return m_busyWindows.count(window) != 0;
}

void BusyManager::setWindowBusy(const QObject* window, bool busy)
{
    if (busy) {
        // A set: marking a window twice counts once, and one free call undoes both.
        m_busyWindows.insert(window);
        return;
    }
    m_busyWindows.erase(window);
    if (m_busyWindows.empty())
        emit signalAllWindowsFree();
}

ChildManager::ChildManager() : m_busyManager(new BusyManager) {}

ChildManager::~ChildManager()
{
    delete m_busyManager;
}

ChildManager* ChildManager::instance()
{
    static ChildManager manager;
    return &manager;
}

BusyManager* ChildManager::busyManager() const
{
    return m_busyManager;
}
