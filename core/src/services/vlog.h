#pragma once

// The application's log. Every logging site asks vlog::getLogger for a logger with its own
// location and calls one level operation on it in the same statement. Levels run from 0 (trace)
// to 5 (critical). The default logger "viewer_log" writes each line to the debugger output
// (standard error here) and to the log file "zynviewer.log" in the log folder, which is only
// written when it exists: $ZYNVIEWER_LOG_DIR, else $XDG_STATE_HOME/zynviewer/logs (by default
// ~/.local/state/zynviewer/logs).
//
// Safe from any thread: the location travels with the calling thread, not in the shared logger.

#include <QString>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace spdlog {
class logger;
}

namespace vlog {

class Logger
{
public:
    Logger() = default;
    Logger(const Logger&) = default;
    Logger& operator=(const Logger&) = default;
    virtual ~Logger() = default;

    // The lowest level written (a negative level counts as 0).
    virtual void setLevel(int level) = 0;
    virtual void log(int level, const QString& message) = 0;
    virtual void trace(const QString& message) = 0;
    virtual void debug(const QString& message) = 0;
    virtual void info(const QString& message) = 0;
    virtual void warning(const QString& message) = 0;
    virtual void error(const QString& message) = 0;
    virtual void critical(const QString& message) = 0;

    // By number, for sites that choose the level as a number.
    void level0(const QString& message) { log(0, message); }
    void level1(const QString& message) { log(1, message); }
    void level2(const QString& message) { log(2, message); }
    void level3(const QString& message) { log(3, message); }
    void level4(const QString& message) { log(4, message); }
    void level5(const QString& message) { log(5, message); }
};

// The logger registered under `name` ("viewer_log" when empty), made on first request: the
// default logger for "viewer_log", a file logger on *path for another name with a path, a
// debugger-output logger otherwise. The registry owns it; use it at once from the same thread.
// Never throws.
Logger& getLogger(const char* file, int line, const char* function, const QString& name = QString(),
                  const QString* path = nullptr);

// Ends file logging for good, writing what is queued; the debugger side goes on. Harmless twice.
void shutDownLogger();

} // namespace vlog

// Whether the UTF-8 path names an existing folder.
[[nodiscard]] bool isExistDirectory(const char* path);

// The base of the concrete loggers. The call site set by setLocation belongs to the calling
// thread and is read by the next level operation on that thread.
class LoggerImpl : public vlog::Logger
{
public:
    void setLevel(int level) override;
    void log(int level, const QString& message) override = 0;
    void trace(const QString& message) override;
    void debug(const QString& message) override;
    void info(const QString& message) override;
    void warning(const QString& message) override;
    void error(const QString& message) override;
    void critical(const QString& message) override;

    // The texts are UTF-8.
    virtual void setLocation(const char* file, int line, const char* function);
    virtual void shutDown();

protected:
    struct Location {
        QString file;
        QString function;
        int line = 0;
    };
    // The calling thread's site.
    [[nodiscard]] static const Location& location();

private:
    static Location& threadSite();
};

// Writes "<function> <file>(<line>): <message>" records to a file through spdlog's asynchronous
// logger "zynviewer". Silent for its whole life when the file's folder is missing or the file
// cannot be opened (the debugger output then gets one line saying why).
class FileLogger : public LoggerImpl
{
public:
    explicit FileLogger(const QString& path);
    ~FileLogger() override;

    void setLevel(int level) override;
    void log(int level, const QString& message) override;
    void shutDown() override;

    // Whether it writes (its folder existed and the file opened) and has not been shut down.
    [[nodiscard]] bool isWriting() const;

private:
    std::shared_ptr<spdlog::logger> m_logger;
    std::atomic<bool> m_closed{false};
    // Writers share it; shutDown takes it alone, so no record reaches a released thread pool.
    mutable std::shared_mutex m_mutex;
};

// Writes "<file>(<line>) : <function> ZynViewer: <message>" lines to the debugger output.
class OutputLogger : public LoggerImpl
{
public:
    OutputLogger() = default;
    void log(int level, const QString& message) override;
};

// Hands every operation to each of its loggers in order.
class MultiLogger : public LoggerImpl
{
public:
    explicit MultiLogger(std::vector<std::shared_ptr<LoggerImpl>> loggers);

    void setLevel(int level) override;
    void log(int level, const QString& message) override;
    void trace(const QString& message) override;
    void debug(const QString& message) override;
    void info(const QString& message) override;
    void warning(const QString& message) override;
    void error(const QString& message) override;
    void critical(const QString& message) override;
    void setLocation(const char* file, int line, const char* function) override;
    void shutDown() override;

private:
    const std::vector<std::shared_ptr<LoggerImpl>> m_loggers;
};

#define VLOG_HERE() vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO)
