// The viewer started as a user starts it, beside F3D: the whole process of
// `zynviewer --screenshot` against `f3d --output` at the same size, on OCCT's sample models,
// interleaved rounds. Figures per file: wall time from the start to the written first model
// frame (both exit right after it), the CPU time of the whole process tree (the viewer's import
// worker included), the most resident memory the tree held at once and its largest process's;
// then the start without a model. A failed run fails its row: no ratio is printed for it. Run
// under a display (xvfb-run). Targets: time and tree memory at most 1.0x F3D.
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

using zv::bench::TreeRun;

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
    const std::string dir = zv::bench::UniqueTempDir("zynviewer_start_bench");
    if (dir.empty())
        return 1;
    const std::string ours = dir + "/ours.png";
    const std::string peer = dir + "/f3d.png";

    std::vector<std::string> cases = files;
    cases.emplace_back(); // the start without a model
    std::printf("%-16s %9s %9s %7s %9s %9s %7s %9s %9s %7s %9s\n", "model", "ours ms", "f3d ms", "time x",
                "ours cpu", "f3d cpu", "cpu x", "ours MB", "f3d MB", "mem x", "largest");
    int failures = 0;
    for (const std::string& file : cases) {
        std::vector<std::string> ourArgs{viewer, "--screenshot", ours};
        std::vector<std::string> peerArgs{"f3d", "--output", peer, "--resolution", "1280,800"};
        if (!file.empty()) {
            ourArgs.push_back(file);
            peerArgs.push_back(file);
        }
        const std::string name = file.empty() ? std::string("no-model") : Base(file);
        const bool withPeer = !file.empty(); // F3D renders nothing without a file: our start alone
        // One untimed run each: file caches and shader caches warm.
        (void)zv::bench::RunTree(ourArgs, std::string(), ours);
        if (withPeer)
            (void)zv::bench::RunTree(peerArgs, std::string(), peer);
        std::vector<double> ourMs, peerMs, ourCpu, peerCpu, ourMb, peerMb, largestMb;
        std::string failure;
        for (int round = 0; round < rounds && failure.empty(); ++round) {
            TreeRun a;
            TreeRun b;
            b.ok = !withPeer;
            if (zv::bench::AFirst(round) || !withPeer) {
                a = zv::bench::RunTree(ourArgs, std::string(), ours);
                if (withPeer)
                    b = zv::bench::RunTree(peerArgs, std::string(), peer);
            } else {
                b = zv::bench::RunTree(peerArgs, std::string(), peer);
                a = zv::bench::RunTree(ourArgs, std::string(), ours);
            }
            if (!a.ok)
                failure = "zynviewer: " + a.error;
            else if (!b.ok)
                failure = "f3d: " + b.error;
            ourMs.push_back(a.ms);
            ourCpu.push_back(a.cpuMs);
            ourMb.push_back(a.treePeakKb / 1024.0);
            largestMb.push_back(a.largestPeakKb / 1024.0);
            peerMs.push_back(b.ms);
            peerCpu.push_back(b.cpuMs);
            peerMb.push_back(b.treePeakKb / 1024.0);
        }
        if (!failure.empty()) {
            std::printf("%-16s FAILED: %s\n", name.c_str(), failure.c_str());
            std::printf("start_%s failed\n", name.c_str());
            ++failures;
            continue;
        }
        auto median = [](const std::vector<double>& v) { return zv::bench::SpreadOf(v).median; };
        if (!withPeer) {
            std::printf("%-16s %9.0f %9s %7s %9.0f %9s %7s %9.1f %9s %7s %9.1f\n", name.c_str(), median(ourMs), "-",
                        "-", median(ourCpu), "-", "-", median(ourMb), "-", "-", median(largestMb));
            continue;
        }
        const zv::bench::Spread time = zv::bench::SpreadOf(zv::bench::Ratios(ourMs, peerMs));
        const zv::bench::Spread cpu = zv::bench::SpreadOf(zv::bench::Ratios(ourCpu, peerCpu));
        const zv::bench::Spread memory = zv::bench::SpreadOf(zv::bench::Ratios(ourMb, peerMb));
        std::printf("%-16s %9.0f %9.0f %7.2f %9.0f %9.0f %7.2f %9.1f %9.1f %7.2f %9.1f  (time %s, memory %s)\n",
                    name.c_str(), median(ourMs), median(peerMs), time.median, median(ourCpu), median(peerCpu),
                    cpu.median, median(ourMb), median(peerMb), memory.median, median(largestMb),
                    time.median <= 1.0 ? "target met" : "TARGET MISSED",
                    memory.median <= 1.0 ? "target met" : "TARGET MISSED");
        zv::bench::PrintRatio("start_time_" + name, time);
        zv::bench::PrintRatio("start_cpu_" + name, cpu);
        zv::bench::PrintRatio("start_memory_" + name, memory);
    }
    std::remove(ours.c_str());
    std::remove(peer.c_str());
    ::rmdir(dir.c_str());
    return failures == 0 ? 0 : 1;
}
