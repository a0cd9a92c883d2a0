/*
 * Runs jobs one at a time on a single thread that sleeps until a one-place slot is filled. The
 * owner's thread fills the slot and the worker empties it, runs the job without holding the mutex
 * and posts the result back as a queued call. Staleness is checked twice: by the stop flag on the
 * worker, and by the request number once the posted call arrives.
 */
#include "measureworker.h"

#include <QMetaObject>

#include <cstdio>
#include <exception>

namespace Measure {

MeasureWorker::MeasureWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Measure::MeasureResultList>("Measure::MeasureResultList");
    // Started in the body, when every member the loop uses has been constructed.
    m_thread = std::thread([this] { run(); });
}

MeasureWorker::~MeasureWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_pending.reset();
        if (m_runningStop)
            m_runningStop->store(true);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

quint64 MeasureWorker::submit(Job job)
{
    auto request = std::make_unique<Request>();
    request->number = ++m_latest;
    request->job = std::move(job);
    request->stop = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_runningStop)
            m_runningStop->store(true);
        m_pending = std::move(request);
    }
    m_wake.notify_all();
    setBusy(true);
    return m_latest;
}

void MeasureWorker::cancel()
{
    // Raising the number also disowns a result already posted: if request 5 is in the event queue,
    // the latest becomes 6 and deliver drops 5.
    ++m_latest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.reset();
        if (m_runningStop)
            m_runningStop->store(true);
    }
    setBusy(false);
}

void MeasureWorker::run()
{
    for (;;) {
        std::unique_ptr<Request> request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested again after every wake-up, so a spurious one, or a request
            // cancelled meanwhile, sends the thread back to sleep.
            m_wake.wait(lock, [this] { return m_quit || m_pending; });
            if (m_quit)
                return;
            request = std::move(m_pending);
            // Set under the same lock that empties the slot, so submit and cancel find a request
            // either waiting or running, never in between.
            m_runningStop = request->stop;
        }
        MeasureResultList results;
        bool ok = false;
        try {
            results = request->job(*request->stop);
            ok = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "measurement failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "measurement failed\n");
        }
        bool stopped = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_runningStop.reset();
            stopped = request->stop->load();
            // A failed request still ends the busy state of its owner, with no rows.
            if (!stopped) {
                const quint64 number = request->number;
                if (!ok)
                    results.clear();
                // The destructor joins this thread before the object goes, and Qt drops the
                // events posted to an object that is destroyed.
                QMetaObject::invokeMethod(
                    this, [this, number, results] { deliver(number, results); }, Qt::QueuedConnection);
            }
        }
        request.reset(); // the job's captures go on the worker
    }
}

void MeasureWorker::deliver(quint64 number, const MeasureResultList& results)
{
    if (number != m_latest)
        return;
    // Busy ends before the signal goes out, so a slot that submits a new request from finished
    // leaves the worker marked busy.
    setBusy(false);
    emit finished(number, results);
}

void MeasureWorker::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

} // namespace Measure
