#pragma once

// The process-wide registry of document sub-windows busy reading or writing. GUI thread only.

#include <QObject>

#include <set>

class BusyManager : public QObject
{
    Q_OBJECT
public:
    BusyManager();
    ~BusyManager() override;

    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] bool isWindowBusy(const QObject* window) const;
    // Marks the window busy or free; a free call that leaves no window busy emits
    // signalAllWindowsFree, also for a window that was never busy.
    void setWindowBusy(const QObject* window, bool busy);

signals:
    void signalAllWindowsFree();

private:
    // Keys only: never dereferenced, so a window may go while it is marked.
    std::set<const QObject*> m_busyWindows;
};

class ChildManager : public QObject
{
    Q_OBJECT
public:
    // The one registry of the process, made at first use.
    [[nodiscard]] static ChildManager* instance();
    [[nodiscard]] BusyManager* busyManager() const;

    ~ChildManager() override;

private:
    ChildManager();

    BusyManager* m_busyManager;
};
