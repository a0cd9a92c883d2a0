// One worker thread for the measuring tools' computations. Only the latest request counts: a
// new request or a cancel sets the stop flag of the running one and drops a waiting one, and a
// result reaches the owner's thread only when no newer request or cancel came since it began.
#pragma once

#include "measurelist.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Measure {

class MeasureWorker : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker; it must stop soon once the flag is set. An exception ends the request
    // with no result.
    using Job = std::function<MeasureResultList(const std::atomic<bool>& stop)>;

    explicit MeasureWorker(QObject* parent = nullptr);
    // Cancels and waits for the worker.
    ~MeasureWorker() override;
    MeasureWorker(const MeasureWorker&) = delete;
    MeasureWorker& operator=(const MeasureWorker&) = delete;

    // Supersedes every earlier request; answers the new request's number.
    quint64 submit(Job job);
    void cancel();
    // A request is waiting or running and its result is still wanted.
    [[nodiscard]] bool isBusy() const { return m_busy; }

signals:
    // On the owner's thread, for the latest request only.
    void finished(quint64 request, const Measure::MeasureResultList& results);
    void busyChanged(bool busy);

private:
    struct Request
    {
        quint64 number = 0;
        Job job;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    void run();
    void deliver(quint64 number, const MeasureResultList& results);
    void setBusy(bool busy);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<Request> m_pending;                  // guarded by m_mutex
    std::shared_ptr<std::atomic<bool>> m_runningStop;    // guarded by m_mutex
    bool m_quit = false;                                 // guarded by m_mutex
    quint64 m_latest = 0;                                // owner's thread only
    bool m_busy = false;                                 // owner's thread only
    std::thread m_thread;
};

} // namespace Measure

Q_DECLARE_METATYPE(Measure::MeasureResultList)
