#pragma once

// The rendering library's application object on a Qt GUI thread: one per process, made on the
// GUI thread after the QApplication and before the first view. While it lives, Qt's event loop
// pumps the thread's message queue, so the library's timers, posted events and deferred deletes
// arrive while Qt runs.

#include <memory>

namespace LYR {

class Application;

namespace QtLyrix {

class QtLyrixApplication
{
public:
    QtLyrixApplication();
    ~QtLyrixApplication();
    QtLyrixApplication(const QtLyrixApplication&) = delete;
    QtLyrixApplication& operator=(const QtLyrixApplication&) = delete;

    [[nodiscard]] Application* application() const { return m_application.get(); }
    // False when the thread's queue could not be watched: nothing is pumped then.
    [[nodiscard]] bool isPumping() const;

private:
    std::unique_ptr<Application> m_application;
    struct Pump;
    std::unique_ptr<Pump> m_pump;
};

} // namespace QtLyrix
} // namespace LYR
