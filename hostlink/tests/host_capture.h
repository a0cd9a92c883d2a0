// Capturing what the control logs, for the test hosts of both kinds.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace hosttest {

// What `work` writes to the standard error stream, where the log's debugger side goes, every
// level of it.
inline std::string capturedLog(const std::function<void()>& work)
{
    const char* before = std::getenv("ZYNVIEWER_STDERR_LEVEL");
    const std::string savedLevel = before ? before : "";
    ::setenv("ZYNVIEWER_STDERR_LEVEL", "0", 1);
    struct Restore {
        bool had;
        std::string value;
        ~Restore()
        {
            if (had)
                ::setenv("ZYNVIEWER_STDERR_LEVEL", value.c_str(), 1);
            else
                ::unsetenv("ZYNVIEWER_STDERR_LEVEL");
        }
    } restore{before != nullptr, savedLevel};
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
