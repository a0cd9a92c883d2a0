// Pumps the calling thread's Win32 message queue from Qt's event loop: a QSocketNotifier on the
// queue's descriptor calls w32PumpQueue whenever a message, input or a due timer waits. A
// WM_QUIT taken off the queue ends Qt's loops with its exit code, as Qt's own loop does on
// Windows.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace w32 {

class QtQueuePump : public QObject
{
public:
    // For the calling thread, which must run a Qt event loop (the notifier lives there).
    explicit QtQueuePump(QObject* parent = nullptr);
    ~QtQueuePump() override;
    QtQueuePump(const QtQueuePump&) = delete;
    QtQueuePump& operator=(const QtQueuePump&) = delete;

    // False when the thread's queue descriptor could not be made: nothing is pumped then.
    [[nodiscard]] bool IsActive() const { return m_notifier != nullptr; }

private:
    void Pump();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace w32
