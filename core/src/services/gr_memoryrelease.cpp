#include "services/gr_memoryrelease.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace GrMemoryRelease {

namespace {

// Long enough for the deferred deletes of a closed document (Qt's and the engine's) to run.
constexpr int kDelayMs = 250;

std::atomic<int> g_count{0};
std::atomic<bool> g_pending{false};

void startTimer()
{
    QTimer::singleShot(kDelayMs, QCoreApplication::instance(), [] {
        g_pending.store(false);
        // Trimming a large heap walks all of it: not on the GUI thread.
        QThreadPool::globalInstance()->start([] { releaseNow(); });
    });
}

} // namespace

void requestSoon()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        releaseNow();
        return;
    }
    if (g_pending.exchange(true))
        return;
    QMetaObject::invokeMethod(app, &startTimer, Qt::QueuedConnection);
}

void releaseNow()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    g_count.fetch_add(1);
}

int releaseCount()
{
    return g_count.load();
}

} // namespace GrMemoryRelease
