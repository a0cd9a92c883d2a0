// The first frame of a model, as a user meets it: zvview --screenshot against F3D's offscreen
// render (f3d --output ... --resolution 800,600), each a cold process from spawn to the written
// PNG, interleaved, in one X server (run the bench under xvfb-run). Our phases, the triangles of
// the scene where zvview reports them, and the peak memory of both are printed beside.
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
    double ms = 0.0;  // spawn to exit; 0 when the run failed
    long peakKb = 0;
    std::string output; // what the program printed
};

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

// Runs the program with its output to a file; the PNG must exist afterwards.
Run Spawn(const std::vector<std::string>& args, const std::string& png)
{
    Run run;
    std::remove(png.c_str());
    const std::string log = png + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    const auto end = Clock::now();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && FileExists(png)) {
        run.ms = zv::bench::Ms(start, end);
        run.peakKb = usage.ru_maxrss;
    }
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
    const std::string out = "/tmp/zv_first_frame_bench";
    std::printf("%-14s %10s %10s %8s %10s %10s  %s\n", "model", "zvview ms", "f3d ms", "ratio", "zv peak MB",
                "f3d peak MB", "our phases (last round)");
    for (const std::string& model : models) {
        const std::string name = model.substr(model.rfind('/') + 1);
        if (!FileExists(model)) {
            std::printf("%-14s missing (occt-misc)\n", name.c_str());
            continue;
        }
        std::vector<double> ours, theirs;
        long ourPeak = 0, theirPeak = 0;
        std::string phases;
        // One untimed run each: the file and the libraries in the page cache.
        (void)Spawn({zvview, model, "--screenshot", out + "_zv.png", "--size", "800x600"}, out + "_zv.png");
        if (peer)
            (void)Spawn({"f3d", model, "--output", out + "_f3d.png", "--resolution", "800,600"}, out + "_f3d.png");
        for (int round = 0; round < rounds; ++round) {
            auto runOurs = [&] {
                const Run run = Spawn({zvview, model, "--screenshot", out + "_zv.png", "--size", "800x600"},
                                      out + "_zv.png");
                ours.push_back(run.ms);
                ourPeak = std::max(ourPeak, run.peakKb);
                if (run.ms > 0)
                    phases = PhasesOf(run.output);
            };
            auto runTheirs = [&] {
                if (!peer)
                    return;
                const Run run =
                    Spawn({"f3d", model, "--output", out + "_f3d.png", "--resolution", "800,600"}, out + "_f3d.png");
                theirs.push_back(run.ms);
                theirPeak = std::max(theirPeak, run.peakKb);
            };
            if (zv::bench::AFirst(round)) {
                runOurs();
                runTheirs();
            } else {
                runTheirs();
                runOurs();
            }
        }
        const zv::bench::Spread ourSpread = zv::bench::SpreadOf(ours);
        const zv::bench::Spread theirSpread = zv::bench::SpreadOf(theirs);
        const zv::bench::Spread ratio = zv::bench::SpreadOf(zv::bench::Ratios(ours, theirs));
        std::printf("%-14s %10.0f %10.0f %7.2fx %10.1f %10.1f  %s\n", name.c_str(), ourSpread.median,
                    theirSpread.median, ratio.median, ourPeak / 1024.0, theirPeak / 1024.0, phases.c_str());
        if (peer)
            zv::bench::PrintRatio("first_frame_" + name, ratio);
    }
    return 0;
}
