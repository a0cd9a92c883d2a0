#pragma once

// A program run as a user starts it, in a child process with its standard output discarded: how
// it ended and, when asked for, what it wrote to standard error.

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace app_test {

struct ProgramRun {
    bool exited = false;
    int status = -1; // exit status, or the signal when !exited
    std::string errors;
};

// A child started by StartProgram; `pid` is -1 when it could not be started.
struct StartedProgram {
    pid_t pid = -1;
    std::string errorFile;
};

// With `errorFile`, the child's standard error goes there and comes back in `errors`; otherwise it
// stays the test's own. `environment` is set in the child only.
inline StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& errorFile = {},
                                   const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    // Made before the fork: the child only execs.
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.push_back(program);
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (std::FILE* null = std::freopen("/dev/null", "w", stdout); !null)
            ::_exit(127);
        if (!errorFile.empty() && !std::freopen(errorFile.c_str(), "w", stderr))
            ::_exit(127);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return {pid, errorFile};
}

// Waits for the child's end. With a timeout (milliseconds, 0: none) a child still running then is
// killed, and the run reports the kill.
inline ProgramRun WaitProgram(const StartedProgram& started, int timeoutMs = 0)
{
    ProgramRun run;
    if (started.pid < 0)
        return run;
    int status = 0;
    pid_t done = 0;
    if (timeoutMs <= 0) {
        done = ::waitpid(started.pid, &status, 0);
    } else {
        for (int waited = 0; (done = ::waitpid(started.pid, &status, WNOHANG)) == 0; waited += 20) {
            if (waited >= timeoutMs) {
                ::kill(started.pid, SIGKILL);
                done = ::waitpid(started.pid, &status, 0);
                break;
            }
            ::usleep(20 * 1000);
        }
    }
    if (done != started.pid)
        return run;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    if (!started.errorFile.empty()) {
        std::ifstream file(started.errorFile, std::ios::binary);
        run.errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return run;
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& errorFile = {},
                             const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    return WaitProgram(StartProgram(program, args, errorFile, environment));
}

} // namespace app_test
