/*
 * Writes messages to spdlog's default logger with the source location that getLogger has just set.
 * Each thread reuses one Logger, so a reference kept past the thread's next getLogger call reports
 * that later location.
 */
#include "shell/vlog.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace vlog {

void Logger::log(int level, const QString& message)
{
    static constexpr spdlog::level::level_enum kLevels[] = {spdlog::level::trace, spdlog::level::debug,
                                                            spdlog::level::info,  spdlog::level::warn,
                                                            spdlog::level::err,   spdlog::level::critical};
    // Levels outside the range go to the nearest end: -3 logs as trace, 9 as critical.
    const auto spdLevel = kLevels[std::clamp(level, 0, 5)];
    try {
        const QByteArray text = message.toUtf8();
        // The message is an argument, not the format string, so braces in it are printed as they
        // stand.
        spdlog::log(spdlog::source_loc{m_file, m_line, m_function}, spdLevel, "{}{}{}",
                    m_name.isEmpty() ? std::string() : m_name.toStdString(), m_name.isEmpty() ? "" : ": ",
                    std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (...) {
        // A log line that cannot be written is dropped; the caller goes on.
    }
}

Logger& getLogger(const char* file, int line, const char* function, const QString& name, const QString*)
{
    thread_local Logger logger;
    // Only the pointers are kept, so both texts must outlive the logging call; string literals do.
    logger.m_file = file ? file : "";
    logger.m_line = line;
    logger.m_function = function ? function : "";
    logger.m_name = name;
    return logger;
}

} // namespace vlog
