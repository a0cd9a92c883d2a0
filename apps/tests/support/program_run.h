#pragma once

// A program run as a user starts it, in a child process with its standard output discarded: how
// it ended and, when asked for, what it wrote to standard error.

#include <sys/wait.h>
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

// With `errorFile`, the child's standard error goes there and comes back in `errors`; otherwise it
// stays the test's own. `environment` is set in the child only.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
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
    ProgramRun run;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return run;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    if (!errorFile.empty()) {
        std::ifstream file(errorFile, std::ios::binary);
        run.errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return run;
}

} // namespace app_test
