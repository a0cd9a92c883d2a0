#include <w32qt/queuewait.h>

#include <w32/queuefd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <exception>

#include <poll.h>
#include <unistd.h>

namespace w32 {

namespace {

// The thread's notifier, on its own duplicate of the queue descriptor so that it never meets a
// QtQueuePump's notifier on the same number. Enabled only while GetMessageW waits: the descriptor
// stays readable until the host takes its message, and an enabled notifier would spin any Qt loop
// run from a handler meanwhile.
struct WaitState {
    QPointer<QSocketNotifier> notifier;
};
thread_local WaitState t_state;

bool queueReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

BOOL WINAPI waitWithQt(void*, int queueFd)
{
    QSocketNotifier* notifier = t_state.notifier;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!notifier || !dispatcher || !QCoreApplication::instance())
        return FALSE;
    notifier->setEnabled(true);
    try {
        while (!queueReadable(queueFd)) {
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            // Outside any Qt loop only an explicit request delivers deleteLater's events.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!t_state.notifier || !QCoreApplication::instance())
                return TRUE;
        }
    } catch (const std::exception& e) {
        qWarning("w32qt: Qt work run from GetMessageW threw: %s", e.what());
    } catch (...) {
        qWarning("w32qt: Qt work run from GetMessageW threw an exception");
    }
    if (t_state.notifier)
        t_state.notifier->setEnabled(false);
    return TRUE;
}

} // namespace

bool InstallQtQueueWait()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    if (t_state.notifier)
        return true;
    const int fd = w32QueueDescriptor();
    if (fd < 0)
        return false;
    const int own = ::dup(fd);
    if (own < 0)
        return false;
    auto* notifier = new QSocketNotifier(own, QSocketNotifier::Read, app);
    notifier->setEnabled(false);
    // The duplicate closes with the notifier, when the application goes.
    QObject::connect(notifier, &QObject::destroyed, [own] { ::close(own); });
    t_state.notifier = notifier;
    w32SetQueueWaitProc(&waitWithQt, nullptr);
    return true;
}

void RemoveQtQueueWait()
{
    w32SetQueueWaitProc(nullptr, nullptr);
    delete t_state.notifier.data();
    t_state.notifier = nullptr;
}

} // namespace w32
