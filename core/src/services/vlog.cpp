/*
 * Keeps named loggers and sends each message to the debug output, to a file through spdlog, or to
 * both. getLogger finds or makes the logger under the registry's lock, stores the call site for
 * the calling thread and returns the logger; the level method called on it then reads that site in
 * log. The default logger is a MultiLogger over an output and a file logger. shutDownLogger closes
 * the loggers first and spdlog after them.
 */
#include "services/vlog.h"

#include "services/gr_registrychanger.h"

#include <w32/debugapi.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace {

const QString kDefaultName = QStringLiteral("viewer_log");
// spdlog registers a name once, and each FileLogger asks for this one: while it is taken, a
// further FileLogger ends in the constructor's catch and stays silent.
const char kFileLoggerName[] = "zynviewer";
const QString kLogFileName = QStringLiteral("zynviewer.log");
constexpr std::size_t kQueueSlots = 8192;
constexpr std::size_t kWorkerThreads = 1;
constexpr int kLowestOutputLevel = 3; // "warning"

// The lowest level standard error shows: "warning", unless $ZYNVIEWER_STDERR_LEVEL (0 to 5) asks
// for more while a developer looks on. Read at each line, so a test may change it.
int lowestOutputLevel()
{
    const char* asked = std::getenv("ZYNVIEWER_STDERR_LEVEL");
    // Accepts exactly one digit: "1" shows debug and above, while "10", "7" or an empty text fall
    // back to 3. The second character is read only after the first proved to be a digit.
    if (!asked || *asked < '0' || *asked > '5' || asked[1] != '\0')
        return kLowestOutputLevel;
    return *asked - '0';
}

// Loggers by name. Created at the first request, never removed while the library is loaded.
struct Registry {
    std::mutex mutex;
    // getLogger hands out plain references to these objects, so an entry must not be removed or
    // replaced while callers may still hold one.
    QMap<QString, std::shared_ptr<LoggerImpl>> loggers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

void writeDebugLine(const QString& line)
{
    OutputDebugStringW(reinterpret_cast<const char16_t*>(line.utf16()));
}

// The log folder: $ZYNVIEWER_LOG_DIR, else $XDG_STATE_HOME/zynviewer/logs, else
// ~/.local/state/zynviewer/logs.
QString defaultLogFile()
{
    QString folder = qEnvironmentVariable("ZYNVIEWER_LOG_DIR");
    // A variable that is set but empty counts as unset, here and for the state folder below.
    if (folder.isEmpty()) {
        QString state = qEnvironmentVariable("XDG_STATE_HOME");
        if (state.isEmpty())
            state = QDir::homePath() + QStringLiteral("/.local/state");
        folder = state + QStringLiteral("/zynviewer/logs");
    }
    return QDir(folder).filePath(kLogFileName);
}

spdlog::level::level_enum toSpdLevel(int level, int highest)
{
    // Levels 0 to 5 match spdlog's trace to critical, and 6 is off. With highest 6, -1 becomes 0
    // and 9 becomes 6; log passes 5 as highest, so no message can carry the level off.
    return static_cast<spdlog::level::level_enum>(std::clamp(level, 0, highest));
}

std::shared_ptr<LoggerImpl> makeDefaultLogger()
{
    auto output = std::make_shared<OutputLogger>();
    auto file = std::make_shared<FileLogger>(defaultLogFile());
    auto multi = std::make_shared<MultiLogger>(std::vector<std::shared_ptr<LoggerImpl>>{output, file});
    // For the file logger -1 is clamped to 0, so it accepts every level.
    multi->setLevel(-1);
    return multi;
}

} // namespace

// ---- LoggerImpl ---------------------------------------------------------------------------

LoggerImpl::Location& LoggerImpl::threadSite()
{
    // One site per thread, shared by all loggers: threads do not overwrite each other's site, but
    // a second getLogger on the same thread replaces the first one's. A message must therefore be
    // logged from the thread that fetched the logger, before the next fetch.
    thread_local Location site;
    return site;
}

const LoggerImpl::Location& LoggerImpl::location()
{
    return threadSite();
}

void LoggerImpl::setLevel(int) {}
void LoggerImpl::trace(const QString& message)
{
    log(0, message);
}
void LoggerImpl::debug(const QString& message)
{
    log(1, message);
}
void LoggerImpl::info(const QString& message)
{
    log(2, message);
}
void LoggerImpl::warning(const QString& message)
{
    log(3, message);
}
void LoggerImpl::error(const QString& message)
{
    log(4, message);
}
void LoggerImpl::critical(const QString& message)
{
    log(5, message);
}

void LoggerImpl::setLocation(const char* file, int line, const char* function)
{
    Location& site = threadSite();
    site.file = QString::fromUtf8(file ? file : "");
    site.function = QString::fromUtf8(function ? function : "");
    site.line = line;
}

void LoggerImpl::shutDown() {}

// ---- FileLogger ---------------------------------------------------------------------------

FileLogger::FileLogger(const QString& path)
{
    const QByteArray folder = QFileInfo(path).absoluteDir().absolutePath().toUtf8();
    // The folder is not created: when it is missing, m_logger stays null and log drops every
    // message.
    if (!isExistDirectory(folder.constData()))
        return;
    try {
        // Asked first, so that a refused logger leaves no empty file behind.
        if (spdlog::get(kFileLoggerName))
            throw spdlog::spdlog_ex(std::string("logger with name '") + kFileLoggerName + "' already exists");
        // An existing pool is kept, because init_thread_pool would replace it, and async loggers
        // hold their pool only weakly and could no longer write.
        if (!spdlog::thread_pool())
            spdlog::init_thread_pool(kQueueSlots, kWorkerThreads);
        // False means append, so the lines of earlier runs stay in the file.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(toLocalString(path), false);
        // When all 8192 queue slots are taken, block makes the caller wait instead of losing a
        // message.
        auto logger = std::make_shared<spdlog::async_logger>(
            kFileLoggerName, std::move(sink), spdlog::thread_pool(), spdlog::async_overflow_policy::block);
        logger->set_formatter(
            std::make_unique<spdlog::pattern_formatter>("%+", spdlog::pattern_time_type::local, "\r\n"));
        spdlog::register_logger(logger);
        logger->set_level(spdlog::level::trace);
        // The sink buffers its writes; the periodic flush brings lines to the file about once a
        // second while the program runs.
        spdlog::flush_every(std::chrono::seconds(1));
        // Assigned last, so an exception in any step above leaves m_logger null and the object
        // silent.
        m_logger = std::move(logger);
    } catch (const std::exception& e) {
        // A log that cannot be written must not take its caller down: this side stays silent.
        writeDebugLine(QStringLiteral("ZynViewer: the log file %1 is not written: %2\n")
                           .arg(path, QString::fromLocal8Bit(e.what())));
    }
}

FileLogger::~FileLogger() = default;

bool FileLogger::isWriting() const
{
    return m_logger && !m_closed.load();
}

void FileLogger::setLevel(int level)
{
    if (m_logger)
        m_logger->set_level(toSpdLevel(level, spdlog::level::off));
}

void FileLogger::log(int level, const QString& message)
{
    // A check without the lock, which spares a closed or silent logger the work of building the
    // text.
    if (m_closed.load() || !m_logger)
        return;
    const Location& site = location();
    // One arg call fills all four places at once, so a "%1" inside the message stays as it is. The
    // result looks like "load reader.cpp(12): text".
    const std::string text = toLocalString(
        QStringLiteral("%1 %2(%3): %4").arg(site.function, site.file, QString::number(site.line), message));
    // Shared, so several threads may log together, while shutDown's exclusive lock waits until the
    // calls already inside have finished.
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    // Asked again under the lock, because shutDown may have run while the text was being built.
    if (m_closed.load())
        return;
    try {
        // The text goes in as an argument of "{}", so braces in a message are not read as format
        // fields.
        m_logger->log(toSpdLevel(level, spdlog::level::critical), "{}", text);
    } catch (...) {
        // spdlog reports its own write errors; nothing reaches the caller.
    }
}

void FileLogger::shutDown()
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // Once this is set under the exclusive lock, no later log call hands a message to spdlog.
    m_closed.store(true);
}

// ---- OutputLogger -------------------------------------------------------------------------

void OutputLogger::log(int level, const QString& message)
{
    // Standard error is the user's console: warnings and errors only; the file keeps every level.
    if (level < lowestOutputLevel())
        return;
    const Location& site = location();
    writeDebugLine(QStringLiteral("%1(%2) : %3 ZynViewer: %4\n")
                       .arg(site.file, QString::number(site.line), site.function, message));
}

// ---- MultiLogger --------------------------------------------------------------------------

MultiLogger::MultiLogger(std::vector<std::shared_ptr<LoggerImpl>> loggers) : m_loggers(std::move(loggers)) {}

// Skips null elements and holds a reference to each logger for the length of its call. The level
// methods forward to the method of the same name, not to log, so an element that overrides one of
// them is still reached through it.
#define VLOG_EACH(call)                                                                                            \
    for (const auto& element : m_loggers) {                                                                        \
        const std::shared_ptr<LoggerImpl> held = element;                                                          \
        if (held)                                                                                                  \
            held->call;                                                                                            \
    }

void MultiLogger::setLevel(int level)
{
    VLOG_EACH(setLevel(level))
}
void MultiLogger::log(int level, const QString& message)
{
    VLOG_EACH(log(level, message))
}
void MultiLogger::trace(const QString& message)
{
    VLOG_EACH(trace(message))
}
void MultiLogger::debug(const QString& message)
{
    VLOG_EACH(debug(message))
}
void MultiLogger::info(const QString& message)
{
    VLOG_EACH(info(message))
}
void MultiLogger::warning(const QString& message)
{
    VLOG_EACH(warning(message))
}
void MultiLogger::error(const QString& message)
{
    VLOG_EACH(error(message))
}
void MultiLogger::critical(const QString& message)
{
    VLOG_EACH(critical(message))
}
void MultiLogger::setLocation(const char* file, int line, const char* function)
{
    VLOG_EACH(setLocation(file, line, function))
}
void MultiLogger::shutDown()
{
    VLOG_EACH(shutDown())
}

#undef VLOG_EACH

// ---- Entry points -------------------------------------------------------------------------

bool isExistDirectory(const char* path)
{
    if (!path)
        return false;
    return QDir(QString::fromUtf8(path)).exists();
}

namespace vlog {

Logger& getLogger(const char* file, int line, const char* function, const QString& name, const QString* path)
{
    const QString key = name.isEmpty() ? kDefaultName : name;
    LoggerImpl* logger = nullptr;
    {
        Registry& reg = registry();
        // Held while the logger is made too, so two threads asking for a new name at once get the
        // same object.
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto it = reg.loggers.find(key);
        if (it == reg.loggers.end()) {
            std::shared_ptr<LoggerImpl> made;
            // The path counts only when a name other than the default is first asked for; later
            // calls get the existing logger, whatever path they pass.
            if (key == kDefaultName)
                made = makeDefaultLogger();
            else if (path)
                made = std::make_shared<FileLogger>(*path);
            else
                made = std::make_shared<OutputLogger>();
            it = reg.loggers.insert(key, std::move(made));
        }
        logger = it.value().get();
    }
    // Needs no lock, since the site belongs to the calling thread.
    logger->setLocation(file, line, function);
    return *logger;
}

void shutDownLogger()
{
    {
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        // Comes before spdlog's shutdown: each call waits for running writes and closes its
        // logger, so no FileLogger uses spdlog while it is taken down.
        for (const auto& logger : reg.loggers)
            logger->shutDown();
    }
    try {
        // Ends the periodic flush and the worker thread, which first writes the messages still
        // queued.
        spdlog::shutdown();
    } catch (...) {
        // Nothing more can be written then; the debugger side goes on.
    }
}

} // namespace vlog
