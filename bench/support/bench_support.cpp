#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::bench {

namespace {

// What a child writes to its pipe: a header, then the values.
struct Header {
    std::uint32_t count = 0;
    std::int64_t startKb = 0;
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string ReadAll(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

[[noreturn]] void ChildMain(int fd, const std::function<std::vector<double>()>& work)
{
    Header header;
    header.startKb = ResidentKb();
    int status = 0;
    try {
        const std::vector<double> values = work();
        header.count = static_cast<std::uint32_t>(values.size());
        if (!WriteAll(fd, &header, sizeof header) || !WriteAll(fd, values.data(), values.size() * sizeof(double)))
            status = 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child run failed: %s\n", e.what());
        status = 2;
    } catch (...) {
        status = 2;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // No destructors or exit handlers: they belong to the parent's copy of the process.
    ::_exit(status);
}

} // namespace

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] > 0.0 && b[i] > 0.0)
            out.push_back(a[i] / b[i]);
    return out;
}

ChildRun RunInChild(const std::function<std::vector<double>()>& work)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.error = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ChildMain(fds[1], work);
    }
    ::close(fds[1]);
    const std::string bytes = ReadAll(fds[0]);
    ::close(fds[0]);

    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    pid_t waited;
    do {
        waited = ::wait4(pid, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        run.error = std::string("wait4: ") + std::strerror(errno);
        return run;
    }
    run.peakKb = usage.ru_maxrss; // KB on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = WIFSIGNALED(status) ? "child killed by signal " + std::to_string(WTERMSIG(status))
                                        : "child exited with " + std::to_string(WEXITSTATUS(status));
        return run;
    }
    Header header;
    if (bytes.size() < sizeof header) {
        run.error = "child sent no result";
        return run;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (bytes.size() != sizeof header + header.count * sizeof(double)) {
        run.error = "child sent a short result";
        return run;
    }
    run.values.resize(header.count);
    if (header.count > 0)
        std::memcpy(run.values.data(), bytes.data() + sizeof header, header.count * sizeof(double));
    run.startKb = static_cast<long>(header.startKb);
    run.ok = true;
    return run;
}

long ResidentKb()
{
    std::ifstream in("/proc/self/statm");
    long sizePages = 0, residentPages = 0;
    if (!(in >> sizePages >> residentPages))
        return 0;
    const long pageKb = ::sysconf(_SC_PAGESIZE) / 1024;
    return residentPages * (pageKb > 0 ? pageKb : 4);
}

void PrintRatio(const std::string& name, const Spread& spread)
{
    std::printf("%s ratio %.3f %.3f %.3f\n", name.c_str(), spread.median, spread.min, spread.max);
}

std::vector<Spread> RunPairs(const std::vector<Pair>& pairs, int rounds, const PairTable& table)
{
    for (const Pair& pair : pairs) {
        (void)pair.ours();
        (void)pair.reference();
    }
    int width = 5;
    for (const Pair& pair : pairs)
        width = std::max(width, static_cast<int>(pair.name.size()));
    const std::string ours = table.ours + " " + table.unit;
    const std::string reference = table.reference + " " + table.unit;
    std::printf("%-*s %12s %12s %8s %8s %8s\n", width, "shape", ours.c_str(), reference.c_str(), "ratio", "min",
                "max");
    std::vector<Spread> spreads;
    for (const Pair& pair : pairs) {
        std::vector<double> a;
        std::vector<double> b;
        for (int round = 0; round < rounds; ++round) {
            if (AFirst(round)) {
                a.push_back(pair.ours());
                b.push_back(pair.reference());
            } else {
                b.push_back(pair.reference());
                a.push_back(pair.ours());
            }
        }
        const std::vector<double> perRound = Ratios(a, b);
        const bool failed = perRound.size() != a.size();
        const Spread ratio = failed ? Spread() : SpreadOf(perRound);
        char verdict[64];
        if (failed)
            std::snprintf(verdict, sizeof verdict, "  (FAILED: a round gave no figure)");
        else if (!(pair.target > 0.0))
            std::snprintf(verdict, sizeof verdict, "  (reference)");
        else
            std::snprintf(verdict, sizeof verdict, ratio.median <= pair.target ? "  (target %.2fx met)"
                                                                                : "  (TARGET %.2fx MISSED)",
                          pair.target);
        std::printf("%-*s %12.*f %12.*f %8.3f %8.3f %8.3f%s\n", width, pair.name.c_str(), table.decimals,
                    SpreadOf(a).median, table.decimals, SpreadOf(b).median, ratio.median, ratio.min, ratio.max,
                    verdict);
        std::fflush(stdout);
        spreads.push_back(ratio);
    }
    std::printf("\n");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (spreads[i].count == 0)
            std::printf("%s%s failed\n", table.prefix.c_str(), pairs[i].name.c_str());
        else
            PrintRatio(table.prefix + pairs[i].name, spreads[i]);
    }
    return spreads;
}

} // namespace zv::bench
