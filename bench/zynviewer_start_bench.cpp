// The viewer started as a user starts it, beside F3D: the whole process of
// `zynviewer --screenshot` against `f3d --output` at the same size, on OCCT's sample models,
// interleaved rounds. Figures per file: wall time from the start to the written first model
// frame (both exit right after it) and the peak resident memory of the process tree; then the
// start without a model. Run under a display (xvfb-run).
//
// Usage: zynviewer_start_bench [--rounds N] [sample files...]

#include "bench_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Run {
    bool ok = false;
    double ms = 0.0;
    double peakMb = 0.0;
};

Run RunProcess(const std::vector<std::string>& args)
{
    std::fflush(nullptr);
    const auto start = zv::bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv.front(), argv.data());
        ::_exit(127);
    }
    Run run;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ms = zv::bench::Ms(start, zv::bench::Clock::now());
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string Base(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: zynviewer_start_bench [--rounds N] [sample files...]\n");
            return 2;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "zynviewer_start_bench needs a display: run it under xvfb-run\n");
        return 2;
    }
    if (files.empty()) {
        const char* base = "/usr/share/opencascade/data/";
        for (const char* f : {"step/screw.step", "step/linkrods.step", "iges/bearing.iges", "stl/propeller.stl",
                              "stl/head.stl"}) {
            const std::string p = std::string(base) + f;
            if (std::ifstream(p).good())
                files.push_back(p);
            else
                std::printf("(sample %s missing: skipped)\n", p.c_str());
        }
    }
    const std::string viewer = ZYNVIEWER_PROGRAM;
    char dirTemplate[] = "/tmp/zynviewer_bench_XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (!dir)
        return 1;
    const std::string ours = std::string(dir) + "/ours.png";
    const std::string peer = std::string(dir) + "/f3d.png";

    std::vector<std::string> cases = files;
    cases.emplace_back(); // the start without a model
    std::printf("%-16s %10s %10s %8s %10s %10s %8s\n", "model", "ours ms", "f3d ms", "time x", "ours MB",
                "f3d MB", "mem x");
    for (const std::string& file : cases) {
        std::vector<std::string> ourArgs{viewer, "--screenshot", ours};
        std::vector<std::string> peerArgs{"f3d", "--output", peer, "--resolution", "1280,800"};
        if (!file.empty()) {
            ourArgs.push_back(file);
            peerArgs.push_back(file);
        }
        // One untimed run each: file caches and shader caches warm.
        (void)RunProcess(ourArgs);
        (void)RunProcess(peerArgs);
        std::vector<double> ourMs, peerMs, ourMb, peerMb;
        bool failed = false;
        for (int round = 0; round < rounds; ++round) {
            Run a;
            Run b;
            if (zv::bench::AFirst(round)) {
                a = RunProcess(ourArgs);
                b = RunProcess(peerArgs);
            } else {
                b = RunProcess(peerArgs);
                a = RunProcess(ourArgs);
            }
            failed = failed || !a.ok || !b.ok;
            ourMs.push_back(a.ok ? a.ms : 0.0);
            peerMs.push_back(b.ok ? b.ms : 0.0);
            ourMb.push_back(a.ok ? a.peakMb : 0.0);
            peerMb.push_back(b.ok ? b.peakMb : 0.0);
        }
        const std::string name = file.empty() ? std::string("no-model") : Base(file);
        if (file.empty()) {
            // F3D renders nothing without a file: our start alone.
            std::printf("%-16s %10.0f %10s %8s %10.1f\n", name.c_str(), zv::bench::SpreadOf(ourMs).median, "-", "-",
                        zv::bench::SpreadOf(ourMb).median);
            continue;
        }
        const zv::bench::Spread time = zv::bench::SpreadOf(zv::bench::Ratios(ourMs, peerMs));
        const zv::bench::Spread memory = zv::bench::SpreadOf(zv::bench::Ratios(ourMb, peerMb));
        std::printf("%-16s %10.0f %10.0f %8.2f %10.1f %10.1f %8.2f%s\n", name.c_str(),
                    zv::bench::SpreadOf(ourMs).median, zv::bench::SpreadOf(peerMs).median, time.median,
                    zv::bench::SpreadOf(ourMb).median, zv::bench::SpreadOf(peerMb).median, memory.median,
                    failed ? "  (a run failed)" : "");
        zv::bench::PrintRatio("start_time_" + name, time);
        zv::bench::PrintRatio("start_memory_" + name, memory);
    }
    std::remove(ours.c_str());
    std::remove(peer.c_str());
    ::rmdir(dir);
    return 0;
}
