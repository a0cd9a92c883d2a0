/*
 * Takes repeated measurements, isolates them in forked processes and prints them as ratios.
 * RunInChild forks, ChildMain runs the work and sends its numbers back through a pipe, and the
 * parent reads to the end before it reaps the child and checks the byte count. RunTree instead
 * executes another program and polls /proc while it reaps, so that memory and CPU time cover the
 * descendants too. RunPairs ties the arithmetic helpers together: paired figures go through
 * Ratios, then SpreadOf, then a table row and a summary line.
 */
#include "bench_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::bench {

namespace {

// What a child writes to its pipe: a header, then the values.
struct Header {
    // The struct crosses the pipe as raw bytes, padding included. That works because both ends are
    // copies of one process and share its layout.
    std::uint32_t count = 0;
    std::int64_t startKb = 0;
};

// A write may take only part of the data, so the loop advances by what was accepted and retries
// after a signal. A size of 0 succeeds without touching the pointer, which covers an empty
// vector's data().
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

// Reads until end of file, which comes only once every copy of the write end is closed. A read
// error also ends the loop and keeps what arrived, so the caller has to check the length.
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
    // Taken before the work runs: this is the baseline that AddedKb subtracts from the peak.
    header.startKb = ResidentKb();
    int status = 0;
    try {
        const std::vector<double> values = work();
        header.count = static_cast<std::uint32_t>(values.size());
        // The header goes first because it carries the count the parent checks the length against.
        // Exit status 3 means the pipe failed, 2 that the work threw.
        if (!WriteAll(fd, &header, sizeof header) || !WriteAll(fd, values.data(), values.size() * sizeof(double)))
            status = 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child run failed: %s\n", e.what());
        status = 2;
    } catch (...) {
        status = 2;
    }
    // _exit does not flush stdio, so text the work printed would be lost without these two calls.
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

// Takes its own copy because sorting reorders the values, and callers still need theirs in round
// order.
Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // With an even count the two middle values are averaged: 1, 2, 3, 4 gives n = 4 and 0.5 *
    // (values[1] + values[2]) = 2.5.
    s.median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    // Skipped rounds leave no gap, so an index in the result need not be the round number.
    // RunPairs detects a failed round by comparing the sizes.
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
    // Text still buffered at the fork would exist in both processes and be printed twice, since
    // the child flushes its copy too.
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
        // Does not return, so the code below runs in the parent alone.
        ChildMain(fds[1], work);
    }
    ::close(fds[1]);
    // The parent's write end must be closed by now, or this read would never see the end. Reading
    // comes before waiting because a child with more data than the pipe holds blocks until someone
    // reads it.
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
    // The peak is already stored, so a run that fails here still reports its memory.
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
    // The length must match exactly. With a 16-byte header, seven values make 16 + 7 * 8 = 72
    // bytes.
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

namespace {

// Parent and resident set (KB) of a live process, from /proc; false when it is gone.
bool ReadProcess(pid_t pid, pid_t& parent, long& residentKb)
{
    // The process can end between any two steps here, so each failed read counts as gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    // The command name may hold spaces: the fields after it start past the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    // Skips the parenthesis and the space after it: "12 (a b) S 7" leaves "S 7", the state and
    // then the parent.
    std::istringstream fields(text.substr(close + 2));
    char state = 0;
    long ppid = 0;
    if (!(fields >> state >> ppid))
        return false;
    parent = static_cast<pid_t>(ppid);
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return false;
    // statm counts pages: with 4096-byte pages, 500 pages become 500 * 4 = 2000 KB.
    residentKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
    return true;
}

// The live descendants of `root` with their resident sets.
std::vector<std::pair<pid_t, long>> Descendants(pid_t root)
{
    // The whole process table is collected first, because a parent may be listed after its child.
    std::map<pid_t, std::pair<pid_t, long>> all;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            // Entries that are not wholly a number, such as "self", are not processes.
            if (!end || *end != '\0' || pid <= 0)
                continue;
            pid_t parent = 0;
            long kb = 0;
            if (ReadProcess(static_cast<pid_t>(pid), parent, kb))
                all[static_cast<pid_t>(pid)] = {parent, kb};
        }
        ::closedir(proc);
    }
    std::vector<std::pair<pid_t, long>> out;
    for (const auto& [pid, info] : all) {
        // Climbs from parent to parent until it meets root, process 1 or a parent absent from the
        // snapshot. The climb starts at the parent, so root itself is not listed.
        for (pid_t up = info.first; up > 1;) {
            if (up == root) {
                out.emplace_back(pid, info.second);
                break;
            }
            const auto it = all.find(up);
            if (it == all.end())
                break;
            up = it->second.first;
        }
    }
    return out;
}

// User and system time together, from seconds and microseconds: 1 s and 250000 us give 1250 ms.
double CpuMs(const rusage& usage)
{
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

} // namespace

TreeRun RunTree(const std::vector<std::string>& args, const std::string& log, const std::string& mustExist)
{
    TreeRun run;
    // Orphans of the program (a worker it did not wait for) become ours, so their time counts.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A file left by an earlier run would otherwise pass the check at the end.
    if (!mustExist.empty())
        std::remove(mustExist.c_str());
    std::fflush(nullptr);
    // Taken before the fork, so the wall time includes starting the program.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.error = "fork failed";
        return run;
    }
    if (pid == 0) {
        const int out = log.empty() ? ::open("/dev/null", O_WRONLY)
                                    : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // execvp takes pointers to writable characters. They point into these copies, which must
        // stay alive until the call; if it fails, the parent sees exit code 127.
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv.front(), argv.data());
        ::_exit(127);
    }
    // Sampling starts from this process, not from the program, because adopted orphans hang
    // directly below it. Any other child of the caller would be counted and reaped as well.
    const pid_t self = ::getpid();
    int status = 0;
    bool mainDone = false;
    double cpu = 0.0;
    for (;;) {
        long tree = 0;
        long largest = 0;
        const auto live = Descendants(self);
        for (const auto& [child, kb] : live) {
            tree += kb;
            largest = std::max(largest, kb);
        }
        // The two peaks are kept separately and may come from different samples: 300 + 200 KB,
        // then 400 + 50 KB, gives a tree peak of 500 and a largest of 400.
        run.treePeakKb = std::max(run.treePeakKb, tree);
        run.largestPeakKb = std::max(run.largestPeakKb, largest);
        // Reap whatever ended: the program, and orphans handed to us.
        for (;;) {
            int st = 0;
            rusage usage{};
            // WNOHANG keeps the sampling going: 0 means nothing has ended yet, a negative result
            // that no child is left. On Linux the usage includes children the ended process had
            // itself waited for, so adding up the reaped ones covers the tree.
            const pid_t ended = ::wait4(-1, &st, WNOHANG, &usage);
            if (ended <= 0)
                break;
            cpu += CpuMs(usage);
            if (ended == pid) {
                mainDone = true;
                status = st;
                run.ms = Ms(start, Clock::now());
            }
        }
        // The list was taken before the reaping, so a process just reaped may still be in it and
        // cost another pass. The wall time is not affected: it was fixed when the program itself
        // was reaped.
        if (mainDone && live.empty())
            break;
        if (mainDone && Ms(start, Clock::now()) > run.ms + 10000.0) {
            run.error = "a process of the tree outlived the program by 10 s";
            break;
        }
        ::usleep(3000);
    }
    run.cpuMs = cpu;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                      : "ended by signal " + std::to_string(WTERMSIG(status));
        return run;
    }
    if (!mustExist.empty()) {
        struct stat info {};
        // An empty file counts as not written.
        if (::stat(mustExist.c_str(), &info) != 0 || info.st_size == 0) {
            run.error = mustExist + " was not written";
            return run;
        }
    }
    // The exit status can be good while the 10 s limit has already set an error, so that text
    // decides.
    run.ok = run.error.empty();
    return run;
}

std::string UniqueTempDir(const std::string& stem)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + stem + "_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

long ResidentKb()
{
    std::ifstream in("/proc/self/statm");
    long sizePages = 0, residentPages = 0;
    if (!(in >> sizePages >> residentPages))
        return 0;
    // If the page size is unavailable, -1 / 1024 gives 0 and the 4 KB fallback below applies.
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
    // The length of the heading "shape", the narrowest the first column may be.
    int width = 5;
    for (const Pair& pair : pairs)
        width = std::max(width, static_cast<int>(pair.name.size()));
    const std::string ours = table.ours + " " + table.unit;
    const std::string reference = table.reference + " " + table.unit;
    std::printf("%-*s %12s %12s %8s %8s %8s\n", width, "shape", ours.c_str(), reference.c_str(), "ratio", "min",
                "max");
    std::vector<Spread> spreads;
    for (const Pair& pair : pairs) {
        // Both lists are filled once per round whichever side leads, so equal indexes belong to
        // the same round.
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
        // One round without a positive figure on both sides fails the whole pair, which then gets
        // an all-zero Spread.
        const bool failed = perRound.size() != a.size();
        const Spread ratio = failed ? Spread() : SpreadOf(perRound);
        char verdict[64];
        // The median alone decides: with a target of 1.0, a median of 0.98 meets it even if one
        // round reached 1.10.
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
        // Failed pairs are added too, which keeps spreads[i] matched to pairs[i] in the summary
        // below.
        spreads.push_back(ratio);
    }
    std::printf("\n");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // A count of 0 marks a pair without a usable ratio, so no zero ratio reaches the scripts.
        if (spreads[i].count == 0)
            std::printf("%s%s failed\n", table.prefix.c_str(), pairs[i].name.c_str());
        else
            PrintRatio(table.prefix + pairs[i].name, spreads[i]);
    }
    return spreads;
}

} // namespace zv::bench
