// Logs one scenario and exits, for vlog_test.cpp, which reads the log file and the standard
// error it leaves. Every scenario runs in a process of its own because the default logger is
// made once per process and its shutdown is for good.
#include "services/vlog.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

int runLevels()
{
    vlog::Logger& unnamed = vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO, QString(), nullptr);
    const QString ignored = QStringLiteral("/nowhere/else.log");
    vlog::Logger& named = vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO, QStringLiteral("viewer_log"), &ignored);
    std::printf("same=%d\n", &unnamed == &named ? 1 : 0);

    VLOG_HERE().trace(QStringLiteral("m-trace %1 %2"));
    VLOG_HERE().log(-3, QStringLiteral("m-negative"));
    VLOG_HERE().debug(QStringLiteral("m-debug"));
    VLOG_HERE().info(QStringLiteral("m-info"));
    VLOG_HERE().warning(QStringLiteral("m-warning"));
    VLOG_HERE().error(QStringLiteral("m-error"));
    VLOG_HERE().critical(QStringLiteral("m-critical"));
    VLOG_HERE().level1(QStringLiteral("m-level1"));
    VLOG_HERE().setLevel(3);
    VLOG_HERE().trace(QStringLiteral("h-trace"));
    VLOG_HERE().debug(QStringLiteral("h-debug"));
    VLOG_HERE().info(QStringLiteral("h-info"));
    VLOG_HERE().warning(QStringLiteral("h-warning"));
    vlog::shutDownLogger();
    VLOG_HERE().critical(QStringLiteral("after-shutdown"));
    vlog::shutDownLogger();
    VLOG_HERE().critical(QStringLiteral("after-second-shutdown"));
    return 0;
}

int runPlain()
{
    VLOG_HERE().trace(QStringLiteral("plain-1"));
    VLOG_HERE().error(QStringLiteral("plain-2"));
    return 0;
}

// A second file logger while the default one writes: its spdlog name is taken.
int runSecondFileLogger(const char* secondPath)
{
    VLOG_HERE().trace(QStringLiteral("first-default"));
    const QString path = QString::fromLocal8Bit(secondPath);
    vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO, QStringLiteral("second"), &path)
        .trace(QStringLiteral("second-file"));
    VLOG_HERE().trace(QStringLiteral("second-default"));
    return 0;
}

int runMany(int count)
{
    for (int i = 0; i < count; ++i)
        VLOG_HERE().trace(QStringLiteral("many %1").arg(i));
    // No shutDownLogger: a normal exit must still write every record.
    return 0;
}

// Each thread logs from a site of its own; every record must carry its own site.
void logFromSiteA(int count)
{
    for (int i = 0; i < count; ++i)
        VLOG_HERE().error(QStringLiteral("site=siteA i=%1").arg(i));
}
void logFromSiteB(int count)
{
    for (int i = 0; i < count; ++i)
        VLOG_HERE().warning(QStringLiteral("site=siteB i=%1").arg(i));
}
void logFromSiteC(int count)
{
    for (int i = 0; i < count; ++i)
        VLOG_HERE().warning(QStringLiteral("site=siteC i=%1").arg(i));
}
void logFromSiteMain(int count)
{
    for (int i = 0; i < count; ++i)
        VLOG_HERE().critical(QStringLiteral("site=siteMain i=%1").arg(i));
}

int runThreads(int count)
{
    std::vector<std::thread> workers;
    workers.emplace_back(logFromSiteA, count);
    workers.emplace_back(logFromSiteB, count);
    workers.emplace_back(logFromSiteC, count);
    logFromSiteMain(count);
    for (std::thread& worker : workers)
        worker.join();
    vlog::shutDownLogger();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* scenario = argv[1];
    if (std::strcmp(scenario, "levels") == 0)
        return runLevels();
    if (std::strcmp(scenario, "plain") == 0)
        return runPlain();
    if (std::strcmp(scenario, "second") == 0 && argc > 2)
        return runSecondFileLogger(argv[2]);
    if (std::strcmp(scenario, "many") == 0 && argc > 2)
        return runMany(std::atoi(argv[2]));
    if (std::strcmp(scenario, "threads") == 0 && argc > 2)
        return runThreads(std::atoi(argv[2]));
    return 2;
}
