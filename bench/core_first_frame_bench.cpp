// The first frame of a model, as a user meets it: zvview --screenshot against F3D's offscreen
// render (f3d --output ... --resolution 800,600), each a cold process from spawn to the written
// PNG, interleaved, in one X server (run the bench under xvfb-run). Our phases, the triangles of
// the scene where zvview reports them, the CPU time of each process tree (zvview's import worker
// included) and the most resident memory each tree held at once (beside its largest process)
// are printed beside. A failed run fails its row: no ratio is printed for it.
//
//   core_first_frame_bench [rounds=5] [zvview path]
//
// The models are occt-misc's samples; a missing file or a missing f3d is reported, not fatal.

#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using zv::bench::Clock;

struct Run {
    double ms = 0.0; // spawn to exit; 0 when the run failed
    double cpuMs = 0.0;
    long treeKb = 0;
    long largestKb = 0;
    std::string error;  // why the run failed
    std::string output; // what the program printed
};

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

// Runs the program with its whole process tree; the PNG must exist afterwards.
Run Spawn(const std::vector<std::string>& args, const std::string& png)
{
    Run run;
    const std::string log = png + ".log";
    const zv::bench::TreeRun tree = zv::bench::RunTree(args, log, png);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    if (!tree.ok) {
        run.error = tree.error;
        return run;
    }
    run.ms = tree.ms;
    run.cpuMs = tree.cpuMs;
    run.treeKb = tree.treePeakKb;
    run.largestKb = tree.largestPeakKb;
    return run;
}

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string PhasesOf(const std::string& output)
{
    std::istringstream lines(output);
    std::string line, phases;
    while (std::getline(lines, line))
        if (line.rfind("phases", 0) == 0 || line.rfind("triangles", 0) == 0)
            phases += (phases.empty() ? "" : "; ") + line;
    return phases;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string zvview = argc > 2 ? argv[2] : "";
    if (zvview.empty()) {
        // Beside this program in the build's bin folder.
        std::string self = argv[0];
        const auto slash = self.rfind('/');
        zvview = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/zvview";
    }
    if (!std::getenv("DISPLAY")) {
        std::printf("no X display: run under xvfb-run\n");
        return 1;
    }
    const bool peer = OnPath("f3d");
    if (!peer)
        std::printf("f3d is missing (Debian package f3d): only our own figures are printed\n");

    const std::string data = "/usr/share/opencascade/data/";
    const std::vector<std::string> models = {data + "step/screw.step", data + "step/linkrods.step",
                                             data + "iges/bearing.iges", data + "iges/hammer.iges",
                                             data + "stl/head.stl"};
    const std::string dir = zv::bench::UniqueTempDir("core_first_frame_bench");
    if (dir.empty())
        return 1;
    const std::string out = dir + "/shot";
    std::printf("%-14s %9s %9s %7s %9s %9s %7s %9s %9s %9s  %s\n", "model", "zvview ms", "f3d ms", "ratio",
                "zv cpu", "f3d cpu", "cpu x", "zv MB", "zv top MB", "f3d MB", "our phases (last round)");
    int failures = 0;
    for (const std::string& model : models) {
        const std::string name = model.substr(model.rfind('/') + 1);
        if (!FileExists(model)) {
            std::printf("%-14s missing (occt-misc)\n", name.c_str());
            continue;
        }
        std::vector<double> ours, theirs, ourCpu, theirCpu;
        long ourPeak = 0, ourTop = 0, theirPeak = 0;
        std::string phases;
        std::string failure;
        // One untimed run each: the file and the libraries in the page cache.
        (void)Spawn({zvview, model, "--screenshot", out + "_zv.png", "--size", "800x600"}, out + "_zv.png");
        if (peer)
            (void)Spawn({"f3d", model, "--output", out + "_f3d.png", "--resolution", "800,600"}, out + "_f3d.png");
        for (int round = 0; round < rounds; ++round) {
            auto runOurs = [&] {
                const Run run = Spawn({zvview, model, "--screenshot", out + "_zv.png", "--size", "800x600"},
                                      out + "_zv.png");
                ours.push_back(run.ms);
                ourCpu.push_back(run.cpuMs);
                ourPeak = std::max(ourPeak, run.treeKb);
                ourTop = std::max(ourTop, run.largestKb);
                if (run.ms > 0)
                    phases = PhasesOf(run.output);
                else if (failure.empty())
                    failure = "zvview: " + run.error;
            };
            auto runTheirs = [&] {
                if (!peer)
                    return;
                const Run run =
                    Spawn({"f3d", model, "--output", out + "_f3d.png", "--resolution", "800,600"}, out + "_f3d.png");
                theirs.push_back(run.ms);
                theirCpu.push_back(run.cpuMs);
                theirPeak = std::max(theirPeak, run.treeKb);
                if (run.ms <= 0 && failure.empty())
                    failure = "f3d: " + run.error;
            };
            if (zv::bench::AFirst(round)) {
                runOurs();
                runTheirs();
            } else {
                runTheirs();
                runOurs();
            }
        }
        if (!failure.empty()) {
            std::printf("%-14s FAILED: %s\nfirst_frame_%s failed\n", name.c_str(), failure.c_str(), name.c_str());
            ++failures;
            continue;
        }
        const zv::bench::Spread ourSpread = zv::bench::SpreadOf(ours);
        const zv::bench::Spread theirSpread = zv::bench::SpreadOf(theirs);
        const zv::bench::Spread ratio = zv::bench::SpreadOf(zv::bench::Ratios(ours, theirs));
        const zv::bench::Spread cpu = zv::bench::SpreadOf(zv::bench::Ratios(ourCpu, theirCpu));
        std::printf("%-14s %9.0f %9.0f %6.2fx %9.0f %9.0f %6.2fx %9.1f %9.1f %9.1f  %s\n", name.c_str(),
                    ourSpread.median, theirSpread.median, ratio.median, zv::bench::SpreadOf(ourCpu).median,
                    zv::bench::SpreadOf(theirCpu).median, cpu.median, ourPeak / 1024.0, ourTop / 1024.0,
                    theirPeak / 1024.0, phases.c_str());
        if (peer) {
            zv::bench::PrintRatio("first_frame_" + name, ratio);
            zv::bench::PrintRatio("first_frame_cpu_" + name, cpu);
        }
        std::remove((out + "_zv.png").c_str());
        std::remove((out + "_zv.png.log").c_str());
        std::remove((out + "_f3d.png").c_str());
        std::remove((out + "_f3d.png.log").c_str());
    }
    ::rmdir(dir.c_str());
    return failures == 0 ? 0 : 1;
}
