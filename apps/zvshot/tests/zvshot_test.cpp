// zvshot's command line on bad input: every row ends with a clear message on stderr and its
// exit status, never a signal. The program runs as a child process, as a user starts it.

#include "zyn_testkit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
    bool exited = false;
    int status = -1; // exit status, or the signal when !exited
    std::string err;
};

// Runs zvshot with `args`, its stderr collected, stdout discarded.
ProgramRun RunZvshot(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (std::FILE* null = std::freopen("/dev/null", "w", stdout); !null)
            ::_exit(127);
        std::vector<char*> argv;
        std::string program = ZVSHOT_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    ProgramRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof(buffer))) > 0;)
        run.err.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}

TEST(Zvshot, BadInputGivesAMessageAndAnExitStatus)
{
    zyn::testkit::TempDir dir;
    const std::string broken = dir.File("broken.step");
    ASSERT_TRUE(zyn::testkit::WriteBytes(broken, "ISO-10303-21;\nHEADER;\nthis is not STEP\n"));
    const std::string truncated = dir.File("truncated.igs");
    ASSERT_TRUE(zyn::testkit::WriteTruncatedIges(truncated, 0.3));
    const std::string empty = dir.File("empty.stl");
    ASSERT_TRUE(zyn::testkit::WriteBytes(empty, ""));
    const std::string text = dir.File("notes.txt");
    ASSERT_TRUE(zyn::testkit::WriteBytes(text, "a model? no\n"));
    const std::string out = dir.File("out.png");

    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message; // part of stderr
    };
    const std::vector<Row> rows = {
        {"missing file", {dir.File("nothere.step"), "-o", out}, 1, "does not exist"},
        {"a folder", {dir.Path(), "-o", out}, 1, "is not a regular file"},
        {"unknown format", {text, "-o", out}, 1, "no format the kernel reads"},
        {"broken STEP", {broken, "-o", out}, 1, "broken.step"},
        {"truncated IGES", {truncated, "-o", out}, 1, "truncated.igs"},
        {"empty STL", {empty, "-o", out}, 1, "empty.stl"},
        {"unknown option", {"--frobnicate"}, 2, "unknown option"},
        {"unknown surface", {"--surface", "paper"}, 2, "unknown surface"},
        {"unknown corner", {"--corner", "4"}, 2, "unknown corner"},
        {"option without value", {"-o"}, 2, "needs a value"},
        {"two models", {broken, empty}, 2, "one model at a time"},
        {"unwritable picture", {"--surface", "test", "-o", dir.File("no/such/folder/out.png")}, 1, "cannot write"},
    };
    for (const Row& row : rows) {
        const ProgramRun run = RunZvshot(row.args);
        EXPECT_TRUE(run.exited) << row.name << ": died of signal " << run.status << "\n" << run.err;
        EXPECT_EQ(run.status, row.status) << row.name << "\n" << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << row.name << ": " << run.err;
        EXPECT_EQ(run.err.find("zvshot: "), 0u) << row.name << ": " << run.err;
    }
}

} // namespace
