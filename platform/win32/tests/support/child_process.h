// Starts the tests' child program (W32_TEST_CHILD) in a process of its own.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace w32test {

struct ChildOptions {
    std::vector<std::string> args;        // after the program name
    std::vector<std::string> environment; // "NAME=value" entries that replace or add
    std::string folder;                   // working directory; empty: the current one
    int outputFd = -1;                    // standard output; -1: inherited
};

// Spawns the child and returns its process id, or -1.
inline pid_t startChild(const ChildOptions& options)
{
    std::vector<std::string> argStore{W32_TEST_CHILD};
    argStore.insert(argStore.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string name(*e, eq ? static_cast<std::size_t>(eq - *e) : std::strlen(*e));
        bool replaced = false;
        for (const auto& over : options.environment)
            replaced = replaced || over.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            envStore.emplace_back(*e);
    }
    envStore.insert(envStore.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    if (options.outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.outputFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, W32_TEST_CHILD, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs the child to its end; returns its standard output, and its exit code in *status
// (-1 when it did not exit normally).
inline std::string runChild(const ChildOptions& options, int* status)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *status = -1;
        return {};
    }
    ChildOptions withOutput = options;
    withOutput.outputFd = fds[1];
    const pid_t pid = startChild(withOutput);
    ::close(fds[1]);
    std::string output;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
            output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int wstatus = 0;
    if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus))
        *status = -1;
    else
        *status = WEXITSTATUS(wstatus);
    return output;
}

} // namespace w32test
