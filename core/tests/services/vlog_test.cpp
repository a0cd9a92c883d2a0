// The default logger as a user of the viewer meets it: each scenario runs in a child process
// (vlog_child.cpp) with its own log folder, and the test reads the log file and the child's
// standard error (the debugger side) through a pipe.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace {

// What is left of a finished child. The exit code stays -1 after a timeout or a crash, so a
// comparison with 0 fails in those cases too.
struct ChildResult {
    int exitCode = -1;
    QString out;
    QStringList errLines;
};

// Runs the child to its end and collects both of its output channels. The environment is the
// inherited one with changes: an entry with a value sets the variable, an entry without one
// removes it.
ChildResult runChild(const QStringList& arguments, const std::map<QString, std::optional<QString>>& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A log folder set in the shell that runs the tests would otherwise send the child's log
    // there, so a case that wants one has to name it.
    env.remove(QStringLiteral("ZYNVIEWER_LOG_DIR"));
    for (const auto& [name, value] : environment) {
        if (value)
            env.insert(name, *value);
        else
            env.remove(name);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ZV_VLOG_CHILD), arguments);
    ChildResult result;
    // Waits up to four minutes. QProcess buffers both channels during the wait, so a child that
    // writes a lot does not stall on a full pipe. A child that could not be started ends up in
    // this branch as well.
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child did not finish: " << arguments.join(' ').toStdString();
        return result;
    }
    // After a crash the exit code has no meaning, so it is replaced by -1.
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.out = QString::fromLocal8Bit(child.readAllStandardOutput());
    result.errLines = QString::fromLocal8Bit(child.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return result;
}

// Lines without their "\n"; each keeps its "\r".
QStringList fileLines(const QString& path)
{
    QFile file(path);
    // A missing file gives the same empty list as an empty one; cases that care about the
    // difference test for the file itself.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A whole file record: time stamp, logger name, level, the site with its line number in
// parentheses, the message and the closing "\r" that fileLines leaves in place.
const QRegularExpression kRecord(QStringLiteral(
    R"(^\[[0-9-]+ [0-9:.]+\] \[zynviewer\] \[(trace|debug|info|warning|error|critical)\] .+\(\d+\): .*\r$)"));
// The same record with the level fixed to trace.
const QRegularExpression
    kTraceRecord(QStringLiteral(R"(^\[[0-9-]+ [0-9:.]+\] \[zynviewer\] \[trace\] .+\(\d+\): .*\r$)"));

// The record or line that ends with ": <message>", or an empty text.
QString findEnding(const QStringList& lines, const QString& message, const QString& end = QString())
{
    // The first match wins. The leading ": " ties the message to the end of the site prefix, and
    // `end` is "\r" for file records and empty for standard error. For "plain-2" in the file the
    // line must end with ": plain-2\r".
    for (const QString& line : lines) {
        if (line.endsWith(QStringLiteral(": ") + message + end))
            return line;
    }
    return QString();
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int countContaining(const QStringList& lines, const QString& text)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

TEST(Vlog, DefaultLoggerLevelsFormatsAndShutdown)
{
    QTemporaryDir logs;
    const QString logFile = logs.filePath(QStringLiteral("zynviewer.log"));
    {
        // Puts a line in the file before the child starts. The block closes the file, so the line
        // is on disk when the child opens it.
        QFile old(logFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old record\r\n");
    }
    const ChildResult child =
        runChild({QStringLiteral("levels")}, {{QStringLiteral("ZYNVIEWER_LOG_DIR"), logs.path()}});
    ASSERT_EQ(child.exitCode, 0) << child.errLines.join('\n').toStdString();
    // The child asks for the logger twice, the second time with a name and a path of its own, and
    // must get the same object both times.
    EXPECT_EQ(child.out.trimmed(), QStringLiteral("same=1"));

    const QStringList records = fileLines(logFile);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first(), QStringLiteral("old record\r")) << "the file is appended to";
    for (int i = 1; i < records.size(); ++i)
        EXPECT_TRUE(kRecord.match(records.at(i)).hasMatch()) << records.at(i).toStdString();

    // One message of the child's "levels" scenario and the places where it must show up.
    struct Row {
        const char* message;
        const char* fileLevel; // null: not in the file
        bool onStderr;         // the debugger side shows warnings and above only
    };
    // In the order the child logs them. The "m-" rows run at the starting level and the "h-" rows
    // after setLevel(3), which drops trace, debug and info and still lets warning through.
    const Row rows[] = {
        {"m-trace %1 %2", "trace", false}, // the message is filled in last: its %1 stays
        {"m-negative", "trace", false},    // a negative level counts as 0
        {"m-debug", "debug", false},
        {"m-info", "info", false},
        {"m-warning", "warning", true},
        {"m-error", "error", true},
        {"m-critical", "critical", true},
        {"m-level1", "debug", false},
        {"h-trace", nullptr, false}, // setLevel(3) acts on the file side only
        {"h-debug", nullptr, false},
        {"h-info", nullptr, false},
        {"h-warning", "warning", true},
        {"after-shutdown", nullptr, true}, // the file side ends at shutDownLogger
        {"after-second-shutdown", nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const QString message = QString::fromUtf8(row.message);
        const QString record = findEnding(records, message, QStringLiteral("\r"));
        if (row.fileLevel) {
            // The brackets on both sides pin the level field, so a level word inside the message
            // cannot pass. A record that was not found is an empty text and fails here too.
            EXPECT_TRUE(record.contains(QStringLiteral("] [%1] ").arg(QString::fromUtf8(row.fileLevel))))
                << record.toStdString();
            // "<function> <file>(<line>): <message>"
            EXPECT_TRUE(QRegularExpression(
                            QStringLiteral(R"(\] int \{anonymous\}::runLevels\(\) \S*vlog_child\.cpp\(\d+\): )"))
                            .match(record)
                            .hasMatch())
                << record.toStdString();
        } else {
            EXPECT_TRUE(record.isEmpty()) << record.toStdString();
        }
        // "<file>(<line>) : <function> ZynViewer: <message>" on the debugger side.
        const QString line = findEnding(child.errLines, message);
        // A message below warning must have no line at all, so there is no layout left to check.
        if (!row.onStderr) {
            EXPECT_TRUE(line.isEmpty()) << line.toStdString();
            continue;
        }
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral(R"(^\S*vlog_child\.cpp\(\d+\) : int \{anonymous\}::runLevels\(\) ZynViewer: )"))
                .match(line)
                .hasMatch())
            << line.toStdString();
    }
    EXPECT_TRUE(
        kTraceRecord.match(findEnding(records, QStringLiteral("m-negative"), QStringLiteral("\r"))).hasMatch());
}

TEST(Vlog, LogFolderChoiceAndMissingFolder)
{
    // One environment and the log file it must lead to. The columns follow the order of choice:
    // the log variable first, then the state folder, then the home folder.
    struct Row {
        const char* name;
        // Relative to a fresh temporary folder; "" leaves the variable unset.
        const char* logDir;
        const char* stateHome;
        const char* home;
        const char* created; // folder made before the run
        const char* file;    // where the log must land; null: nowhere
    };
    // The first three rows drop one source after another. In the last, the variable names a folder
    // that does not exist while the state folder does: the logger must neither create the first
    // nor fall back to the second.
    const Row rows[] = {
        {"variable", "mine", "state", "home", "mine", "mine/zynviewer.log"},
        {"stateHome", "", "state", "home", "state/zynviewer/logs", "state/zynviewer/logs/zynviewer.log"},
        {"homeDefault", "", "", "home", "home/.local/state/zynviewer/logs",
         "home/.local/state/zynviewer/logs/zynviewer.log"},
        {"missingFolder", "mine", "state", "home", "state/zynviewer/logs", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(row.created)));
        // Turns a table entry into a path below this row's root. An empty entry becomes no value,
        // which makes runChild remove the variable, so a setting of the real user cannot leak into
        // the row.
        auto at = [&](const char* relative) -> std::optional<QString> {
            if (!*relative)
                return std::nullopt;
            return root.filePath(QString::fromUtf8(relative));
        };
        const ChildResult child =
            runChild({QStringLiteral("plain")}, {{QStringLiteral("ZYNVIEWER_LOG_DIR"), at(row.logDir)},
                                                 {QStringLiteral("XDG_STATE_HOME"), at(row.stateHome)},
                                                 {QStringLiteral("HOME"), at(row.home)}});
        EXPECT_EQ(child.exitCode, 0);
        // The error reaches standard error; the trace line does not.
        EXPECT_EQ(countContaining(child.errLines, QStringLiteral("ZynViewer: plain-2")), 1);
        EXPECT_EQ(countContaining(child.errLines, QStringLiteral("ZynViewer: plain-1")), 0);
        if (row.file) {
            // The file takes both messages of the "plain" scenario, the trace one included.
            const QStringList records = fileLines(root.filePath(QString::fromUtf8(row.file)));
            EXPECT_EQ(records.size(), 2);
            EXPECT_FALSE(findEnding(records, QStringLiteral("plain-2"), QStringLiteral("\r")).isEmpty());
        } else {
            // Nothing written anywhere, and the folder is not created.
            EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("mine"))));
            EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("state/zynviewer/logs/zynviewer.log"))));
        }
    }
}

// Standard error shows warnings and errors unless asked for every level; the file has them all.
TEST(Vlog, StandardErrorShowsLowerLevelsOnlyWhenAsked)
{
    // The scenario logs one trace and one error, so a count of 2 means that the trace got through.
    // Only "0" lets it through; "9" behaves as if nothing were set.
    const struct {
        const char* asked; // null: not set
        int lines;         // "plain-" lines on standard error
    } rows[] = {{nullptr, 1}, {"0", 2}, {"3", 1}, {"9", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.asked ? row.asked : "unset");
        QTemporaryDir logs;
        const ChildResult child = runChild(
            {QStringLiteral("plain")},
            {{QStringLiteral("ZYNVIEWER_LOG_DIR"), logs.path()},
             {QStringLiteral("ZYNVIEWER_STDERR_LEVEL"),
              row.asked ? std::optional<QString>(QString::fromLatin1(row.asked)) : std::nullopt}});
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(countContaining(child.errLines, QStringLiteral("ZynViewer: plain-")), row.lines);
        // The setting concerns standard error alone: the file keeps both records in each row.
        EXPECT_EQ(fileLines(logs.filePath(QStringLiteral("zynviewer.log"))).size(), 2);
    }
}

TEST(Vlog, UnopenableFileLeavesTheFileSideSilentAndSaysWhyOnce)
{
    QTemporaryDir logs;
    // A folder where the file should be.
    ASSERT_TRUE(QDir(logs.path()).mkdir(QStringLiteral("zynviewer.log")));
    const ChildResult child =
        runChild({QStringLiteral("plain")}, {{QStringLiteral("ZYNVIEWER_LOG_DIR"), logs.path()}});
    EXPECT_EQ(child.exitCode, 0);
    // Two messages are logged but the reason is given once, not per message.
    EXPECT_EQ(countContaining(child.errLines, QStringLiteral("is not written")), 1)
        << child.errLines.join('\n').toStdString();
    // Standard error keeps working without the file: the error shows and the trace is held back as
    // usual.
    EXPECT_EQ(countContaining(child.errLines, QStringLiteral("ZynViewer: plain-")), 1);
    EXPECT_TRUE(QFileInfo(logs.filePath(QStringLiteral("zynviewer.log"))).isDir());
}

TEST(Vlog, SecondFileLoggerIsSilentWhileTheDefaultWrites)
{
    QTemporaryDir logs;
    const QString second = logs.filePath(QStringLiteral("second.log"));
    const ChildResult child =
        runChild({QStringLiteral("second"), second}, {{QStringLiteral("ZYNVIEWER_LOG_DIR"), logs.path()}});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(countContaining(child.errLines, QStringLiteral("is not written")), 1)
        << child.errLines.join('\n').toStdString();
    // The refused logger does not even create its file, and as checked below its message is not
    // diverted to the default file either.
    EXPECT_FALSE(QFileInfo::exists(second));
    const QStringList records = fileLines(logs.filePath(QStringLiteral("zynviewer.log")));
    EXPECT_FALSE(findEnding(records, QStringLiteral("first-default"), QStringLiteral("\r")).isEmpty());
    EXPECT_FALSE(findEnding(records, QStringLiteral("second-default"), QStringLiteral("\r")).isEmpty());
    EXPECT_TRUE(findEnding(records, QStringLiteral("second-file"), QStringLiteral("\r")).isEmpty());
}

// Four threads log from their own sites at once: every record carries the site of its message.
// Under ThreadSanitizer the child is instrumented too and a race fails its exit code.
TEST(Vlog, EveryRecordCarriesItsOwnSiteAcrossThreads)
{
    QTemporaryDir logs;
    // Per thread, so the four sites make 6000 records together.
    constexpr int kCount = 1500;
    const ChildResult child = runChild({QStringLiteral("threads"), QString::number(kCount)},
                                       {{QStringLiteral("ZYNVIEWER_LOG_DIR"), logs.path()}});
    // The child writes thousands of lines to standard error, so a failure prints just the first
    // 40.
    ASSERT_EQ(child.exitCode, 0) << child.errLines.mid(0, 40).join('\n').toStdString();
    const QStringList records = fileLines(logs.filePath(QStringLiteral("zynviewer.log")));
    EXPECT_EQ(records.size(), 4 * kCount);
    // Captures the site twice, from the function name the logger recorded and from the message
    // text. "logFromSiteA(int)" with "site=siteA" gives A and A; a record that took over another
    // thread's site gives two different letters.
    const QRegularExpression fileSite(QStringLiteral(R"(logFromSite(\w+)\(int\) .*: site=site(\w+) i=\d+\r$)"));
    const QRegularExpression errSite(
        QStringLiteral(R"(: void \{anonymous\}::logFromSite(\w+)\(int\) ZynViewer: site=site(\w+) i=\d+$)"));
    int fileChecked = 0;
    for (const QString& record : records) {
        const auto match = fileSite.match(record);
        // The file holds nothing but records of this run, so a line that does not match is a
        // damaged record.
        ASSERT_TRUE(match.hasMatch()) << record.toStdString();
        ASSERT_EQ(match.captured(1), match.captured(2)) << record.toStdString();
        ++fileChecked;
    }
    int errChecked = 0;
    for (const QString& line : child.errLines) {
        const auto match = errSite.match(line);
        // Standard error may carry other output, so unmatched lines are skipped here. A torn or
        // lost record still shows, because the total below then falls short.
        if (!match.hasMatch())
            continue;
        ASSERT_EQ(match.captured(1), match.captured(2)) << line.toStdString();
        ++errChecked;
    }
    EXPECT_EQ(fileChecked, 4 * kCount);
    // The sites log at warning, error and critical, levels that standard error shows by default,
    // so it must carry as many records as the file.
    EXPECT_EQ(errChecked, 4 * kCount);
}

TEST(Vlog, NormalExitWithoutShutdownWritesEveryQueuedRecord)
{
    QTemporaryDir logs;
    // More records than the queue holds, so some wait in the queue at exit.
    constexpr int kCount = 20000;
    const ChildResult child = runChild({QStringLiteral("many"), QString::number(kCount)},
                                       {{QStringLiteral("ZYNVIEWER_LOG_DIR"), logs.path()}});
    EXPECT_EQ(child.exitCode, 0);
    const QStringList records = fileLines(logs.filePath(QStringLiteral("zynviewer.log")));
    // Stops here on a wrong count, since last() must not be called on an empty list.
    ASSERT_EQ(records.size(), kCount);
    // Numbering starts at 0, so the final record is "many 19999". Finding it last shows that the
    // end of the queue was written, and written in order.
    EXPECT_TRUE(records.last().endsWith(QStringLiteral(": many %1\r").arg(kCount - 1)));
}

} // namespace
