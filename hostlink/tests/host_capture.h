// Capturing what the control logs, for the test hosts of both kinds.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

namespace hosttest {

// What `work` writes to the standard error stream, where the log's debugger side goes.
inline std::string capturedLog(const std::function<void()>& work)
{
    std::fflush(stderr);
    std::FILE* file = std::tmpfile();
    if (!file)
        return {};
    const int saved = ::dup(2);
    ::dup2(::fileno(file), 2);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

} // namespace hosttest
