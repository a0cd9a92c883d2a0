#pragma once

// The application's log: one logger per source location, levels 0 (most detailed) to 5.

#include <QString>

namespace vlog {

class Logger
{
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void log(int level, const QString& message);
    void level0(const QString& message) { log(0, message); }
    void level1(const QString& message) { log(1, message); }
    void level2(const QString& message) { log(2, message); }
    void level3(const QString& message) { log(3, message); }
    void level4(const QString& message) { log(4, message); }
    void level5(const QString& message) { log(5, message); }

private:
    friend Logger& getLogger(const char*, int, const char*, const QString&, const QString*);
    const char* m_file = "";
    int m_line = 0;
    const char* m_function = "";
    QString m_name;
};

// The logger of the calling thread, aimed at the given location; use it at once.
Logger& getLogger(const char* file, int line, const char* function, const QString& name = QString(),
                  const QString* category = nullptr);

} // namespace vlog

#define VLOG_HERE() vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO)
