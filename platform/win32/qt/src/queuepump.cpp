#include <w32qt/queuepump.h>

#include <w32/queuefd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <exception>

namespace w32 {

QtQueuePump::QtQueuePump(QObject* parent) : QObject(parent)
{
    const int fd = w32QueueDescriptor();
    if (fd < 0)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { Pump(); });
    // Messages queued before the notifier existed do not make the descriptor fire again.
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

QtQueuePump::~QtQueuePump() = default;

void QtQueuePump::Pump()
{
    // A handler's exception must not unwind through Qt's loop: report it and go on; what is
    // left in the queue keeps the descriptor readable, so the next pump delivers it.
    int code = 0;
    bool quit = false;
    try {
        quit = !w32PumpQueue(&code);
    } catch (const std::exception& e) {
        qWarning("w32qt: a handler pumped from Qt's loop threw: %s", e.what());
    } catch (...) {
        qWarning("w32qt: a handler pumped from Qt's loop threw an exception");
    }
    if (quit)
        QCoreApplication::exit(code);
}

} // namespace w32
