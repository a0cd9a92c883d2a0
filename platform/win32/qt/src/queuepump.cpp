#include <w32qt/queuepump.h>

#include <w32/queuefd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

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
    int code = 0;
    if (!w32PumpQueue(&code))
        QCoreApplication::exit(code);
}

} // namespace w32
