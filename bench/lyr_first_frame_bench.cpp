// Time to first frame and peak memory of zvshot's pipeline against a floor of OpenCASCADE
// alone, each run in a child process of its own, interleaved (the side going first alternates),
// over several rounds:
//  - zvshot: import through the kernel on a thread of its own beside the view set-up, the walk,
//    the event loop until the build has every mesh, the frustum tree, the fitted isometric
//    camera, the settling engine ticks and one finished frame on the test platform's EGL
//    surfaceless context (800 x 600 framebuffer);
//  - floor: the same file read and transferred by OpenCASCADE, one BRepMesh_IncrementalMesh per
//    distinct shape at the same sag, side by side on the layer's threads (inside one shape only
//    when the kernel's multithreaded mode allows it, as in the layer), one buffer pair per shape
//    and one glDrawElements per instance with zvshot's camera, glFinish, on its own EGL
//    surfaceless context.
// Targets: time to first frame at most 1.15x the floor's plus 50 ms; peak memory at most 1.5x
// the floor's. A row whose frame shows nothing of the model fails and gives no figure. zvshot's STEP and IGES reading runs in the kernel's worker process, which stays
// alive for later imports: zvshot's memory is what it and the worker hold together at their
// highest, the pages the worker holds alone added to zvshot's resident pages, sampled as they
// run. The two processes' own peaks, added, are printed beside it as an upper bound.
//
// zvshot's line also gives the time its render back end's bounding jobs (world transforms,
// local and world spheres) spent, added up over the run.
//
//   lyr_first_frame_bench [rounds] [model...]
// Without models: screw.step, linkrods.step, bearing.iges, hammer.iges and head.stl from
// OpenCASCADE's samples (those present; ZV_OCCT_DATA names another folder) and a generated
// assembly of 300 instances, which the model name "assembly300" also asks for.

#include "bench_support.h"
#include "zvshot_floor.h"
#include "zvshot_pipeline.h"
#include "zyn_testkit.h"

#include "render/backend/lyr_renderworks.h"

#include <zyn/codes.h>
#include <zyn/constants.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using zv::bench::ChildRun;
using zv::bench::Spread;
using zv::bench::SpreadOf;

constexpr double kTimeFactor = 1.15;
constexpr double kTimeAllowanceMs = 50.0;
constexpr double kMemoryFactor = 1.5;

// zvshot's figures, in this order, then its sag and camera (16 values), then the bounding jobs'
// time.
enum ShotValue {
    kShotTotal,
    kShotApplication,
    kShotLoad,
    kShotView,
    kShotBuild,
    kShotTessellation,
    kShotFrame,
    kShotWorkerKb,
    kShotCombinedKb,
    kShotLeaves,
    kShotCovered,
    kShotSag,
    kShotMatrix,
    kShotJobs = kShotMatrix + 16
};
// The floor's figures.
enum FloorValue { kFloorTotal, kFloorContext, kFloorRead, kFloorTransfer, kFloorMesh, kFloorFrame };

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The sum of the listed "Key: N kB" fields of a /proc file; 0 when it cannot be read.
long ProcKb(const std::string& path, std::initializer_list<const char*> keys)
{
    std::ifstream in(path);
    std::string line;
    long kb = 0;
    while (std::getline(in, line)) {
        for (const char* key : keys) {
            const std::size_t n = std::strlen(key);
            if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
                kb += std::atol(line.c_str() + n + 1);
        }
    }
    return kb;
}

// The processes this one started that are still running: the kernel keeps its import worker
// alive for later imports.
std::vector<std::string> LiveChildren()
{
    std::vector<std::string> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0) {
                if (line.substr(line.find_first_not_of(" \t", 5)) == self)
                    children.emplace_back(entry->d_name);
                break;
            }
        }
    }
    ::closedir(proc);
    return children;
}

// The peak resident sizes of the live children, added up, in KiB. getrusage counts only children
// that were waited for, so it never sees the worker.
long LiveChildrenPeakKb()
{
    long peak = 0;
    for (const std::string& child : LiveChildren())
        peak += ProcKb("/proc/" + child + "/status", {"VmHWM"});
    return peak;
}

// What this process and its workers hold together, sampled while the pipeline runs: this
// process's resident pages plus the pages each worker holds alone. The libraries both load are
// resident once, so they count once; adding the processes' peaks would count them twice and
// add up peaks that never meet (the worker's is during the import, trimmed once it answers).
class CombinedMemorySampler
{
public:
    CombinedMemorySampler() : m_thread([this] { Run(); }) {}
    ~CombinedMemorySampler() { Stop(); }

    // Takes a last sample and ends the sampling.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    [[nodiscard]] long PeakKb() const { return m_peakKb; }

private:
    void Run()
    {
        std::vector<std::string> children;
        std::unique_lock<std::mutex> lock(m_lock);
        for (int sample = 0;; ++sample) {
            const bool last = m_stop;
            lock.unlock();
            if (last || sample % 10 == 0)
                children = LiveChildren();
            long kb = ProcKb("/proc/self/status", {"VmRSS"});
            for (const std::string& child : children)
                kb += ProcKb("/proc/" + child + "/smaps_rollup", {"Private_Clean", "Private_Dirty"});
            m_peakKb = std::max(m_peakKb, kb);
            lock.lock();
            if (last)
                return;
            m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stop; });
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    long m_peakKb = 0; // the sampling thread's until it is joined
    std::thread m_thread;
};

std::vector<double> ShotWork(const std::string& model)
{
    zvshot::ShotOptions options;
    options.model = model;
    options.keepImage = false;
    CombinedMemorySampler sampler;
    const zvshot::ShotReport r = zvshot::RunShot(options);
    sampler.Stop();
    if (!r.ok) {
        std::fprintf(stderr, "zvshot: %s\n", r.error.c_str());
        return {};
    }
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::vector<double> values = {r.totalMs,        r.applicationMs,
                                  r.loadMs,         r.viewMs,
                                  r.sceneBuildMs,   r.tessellationMs,
                                  r.firstFrameMs,   double(children.ru_maxrss + LiveChildrenPeakKb()),
                                  double(sampler.PeakKb()), double(r.leaves),
                                  double(r.coveredPixels),  r.sag};
    values.insert(values.end(), r.matrix.begin(), r.matrix.end());
    values.push_back(double(LYR::lyr_BoundingWorksNanoseconds()) / 1e6);
    return values;
}

std::vector<double> FloorWork(const std::string& model, const std::vector<double>& shot)
{
    zvshot::FloorOptions options;
    options.path = model;
    options.sag = shot[kShotSag];
    std::copy(shot.begin() + kShotMatrix, shot.begin() + kShotMatrix + 16, options.matrix.begin());
    options.keepImage = false;
    options.parallelInsideShape = Math::MultithreadedMode() >= mtm_SmartSafety;
    const zvshot::FloorReport r = zvshot::RunFloor(options);
    if (!r.ok) {
        std::fprintf(stderr, "floor: %s\n", r.error.c_str());
        return {};
    }
    return {r.totalMs, r.contextMs, r.readMs, r.transferMs, r.meshMs, r.frameMs};
}

double MedianOf(const std::vector<std::vector<double>>& runs, std::size_t index)
{
    std::vector<double> v;
    for (const auto& r : runs)
        v.push_back(r[index]);
    return SpreadOf(v).median;
}

struct ModelVerdict {
    std::string name;
    bool shown = false; // the frame shows the model
    bool timeMet = false;
    bool memoryMet = false;
};

// Whether a zvshot run's frame shows the model; an empty frame is no figure at all.
bool FrameShowsModel(const std::vector<double>& shot)
{
    zvshot::ShotReport report;
    report.ok = true;
    report.coveredPixels = long(shot[kShotCovered]);
    const zvshot::ShotOptions options;
    return report.ShowsModel(options.width, options.height);
}

// One model: a warm-up of each side, then `rounds` interleaved rounds.
bool BenchModel(const std::string& model, int rounds, ModelVerdict& verdict)
{
    const std::string name = model.substr(model.find_last_of('/') + 1);
    verdict.name = name;
    std::printf("\n== %s\n", name.c_str());
    const ChildRun warmShot = zv::bench::RunInChild([&] { return ShotWork(model); });
    if (!warmShot.ok || warmShot.values.size() < kShotJobs + 1) {
        std::printf("zvshot failed: %s\n", warmShot.error.c_str());
        return false;
    }
    const std::vector<double> camera = warmShot.values;
    if (!FrameShowsModel(camera)) {
        std::printf("FAILED: zvshot's frame shows nothing of this model (%.0f pixels off the background, %s): no "
                    "figure for this row\n",
                    camera[kShotCovered],
                    camera[kShotLeaves] == 0 ? "no solid or mesh among its items" : "its meshes are not in view");
        return true;
    }
    const ChildRun warmFloor = zv::bench::RunInChild([&] { return FloorWork(model, camera); });
    if (!warmFloor.ok || warmFloor.values.empty()) {
        std::printf("floor failed: %s\n", warmFloor.error.c_str());
        return false;
    }

    std::vector<std::vector<double>> shots;
    std::vector<std::vector<double>> floors;
    std::vector<double> shotPeak, addedPeaks, floorPeak, timeMargin, timeRatio, memoryRatio;
    for (int round = 0; round < rounds; ++round) {
        ChildRun s, f;
        for (int side = 0; side < 2; ++side) {
            const bool shotNow = (side == 0) == zv::bench::AFirst(round);
            if (shotNow)
                s = zv::bench::RunInChild([&] { return ShotWork(model); });
            else
                f = zv::bench::RunInChild([&] { return FloorWork(model, camera); });
        }
        if (!s.ok || s.values.size() < kShotJobs + 1 || !f.ok || f.values.size() < 6) {
            std::printf("round %d failed: %s%s\n", round, s.error.c_str(), f.error.c_str());
            continue;
        }
        if (!FrameShowsModel(s.values)) {
            std::printf("round %d FAILED: zvshot's frame shows nothing of the model\n", round);
            return true;
        }
        shots.push_back(s.values);
        floors.push_back(f.values);
        // The pages held together at their highest, and never less than this process's own peak,
        // which a sample may fall just short of.
        const double ours = std::max(double(s.peakKb), s.values[kShotCombinedKb]);
        shotPeak.push_back(ours);
        addedPeaks.push_back(double(s.peakKb) + s.values[kShotWorkerKb]);
        floorPeak.push_back(double(f.peakKb));
        timeRatio.push_back(s.values[kShotTotal] / f.values[kFloorTotal]);
        timeMargin.push_back(s.values[kShotTotal] / (kTimeFactor * f.values[kFloorTotal] + kTimeAllowanceMs));
        memoryRatio.push_back(ours / double(f.peakKb));
    }
    if (shots.empty())
        return false;
    verdict.shown = true;

    std::printf("zvshot (median ms): application %.1f, load %.1f, view %.1f, scene build %.1f, tessellation %.1f, "
                "first frame %.1f;"
                " time to first frame %.1f; bounding jobs %.2f\n",
                MedianOf(shots, kShotApplication), MedianOf(shots, kShotLoad), MedianOf(shots, kShotView),
                MedianOf(shots, kShotBuild), MedianOf(shots, kShotTessellation), MedianOf(shots, kShotFrame),
                MedianOf(shots, kShotTotal), MedianOf(shots, kShotJobs));
    std::printf("floor  (median ms): context %.1f, read %.1f, transfer %.1f, mesh %.1f, buffers and frame %.1f;"
                " time to first frame %.1f\n",
                MedianOf(floors, kFloorContext), MedianOf(floors, kFloorRead), MedianOf(floors, kFloorTransfer),
                MedianOf(floors, kFloorMesh), MedianOf(floors, kFloorFrame), MedianOf(floors, kFloorTotal));
    std::printf("peak memory (median MiB): zvshot with its import worker %.1f, floor %.1f; the two processes' own "
                "peaks, added (an upper bound): %.1f, the worker's %.1f\n",
                SpreadOf(shotPeak).median / 1024.0, SpreadOf(floorPeak).median / 1024.0,
                SpreadOf(addedPeaks).median / 1024.0, MedianOf(shots, kShotWorkerKb) / 1024.0);

    const Spread ratio = SpreadOf(timeRatio);
    const Spread margin = SpreadOf(timeMargin);
    const Spread memory = SpreadOf(memoryRatio);
    verdict.timeMet = margin.median <= 1.0;
    verdict.memoryMet = memory.median <= kMemoryFactor;
    std::printf("time to first frame: %.2fx the floor [%.2f-%.2f]; against 1.15x + 50 ms: %.2f [%.2f-%.2f] -> %s\n",
                ratio.median, ratio.min, ratio.max, margin.median, margin.min, margin.max,
                verdict.timeMet ? "met" : "MISSED");
    std::printf("peak memory: %.2fx the floor [%.2f-%.2f] (target <= %.1fx) -> %s\n", memory.median, memory.min,
                memory.max, kMemoryFactor, verdict.memoryMet ? "met" : "MISSED");
    zv::bench::PrintRatio("first_frame_" + name, ratio);
    zv::bench::PrintRatio("first_frame_margin_" + name, margin);
    zv::bench::PrintRatio("peak_memory_" + name, memory);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::vector<std::string> models;
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && std::atoi(argv[i]) > 0)
            rounds = std::atoi(argv[i]);
        else
            models.emplace_back(argv[i]);
    }
    zyn::testkit::TempDir dir;
    for (std::string& model : models) {
        if (model == "assembly300") {
            model = dir.File("assembly300.step");
            if (!zyn::testkit::WriteAssemblyStep(model, 297))
                std::printf("the 300-instance assembly could not be written\n");
        }
    }
    if (models.empty()) {
        const char* env = std::getenv("ZV_OCCT_DATA");
        const std::string data = env && *env ? env : "/usr/share/opencascade/data";
        for (const char* sample :
             {"step/screw.step", "step/linkrods.step", "iges/bearing.iges", "iges/hammer.iges", "stl/head.stl"}) {
            const std::string path = data + "/" + sample;
            if (FileExists(path))
                models.push_back(path);
            else
                std::printf("not present: %s\n", path.c_str());
        }
        const std::string assembly = dir.File("assembly300.step");
        if (zyn::testkit::WriteAssemblyStep(assembly, 297))
            models.push_back(assembly);
        else
            std::printf("the 300-instance assembly could not be written\n");
    }
    std::printf("lyr_first_frame_bench: %d rounds, zvshot's pipeline against OpenCASCADE alone, 800 x 600\n",
                rounds);
    std::vector<ModelVerdict> verdicts;
    for (const std::string& model : models) {
        ModelVerdict verdict;
        if (BenchModel(model, rounds, verdict))
            verdicts.push_back(verdict);
    }
    std::printf("\nsummary:\n");
    for (const ModelVerdict& v : verdicts) {
        if (!v.shown)
            std::printf("  %-20s FAILED: the frame shows nothing of the model\n", v.name.c_str());
        else
            std::printf("  %-20s time %s, memory %s\n", v.name.c_str(), v.timeMet ? "met" : "MISSED",
                        v.memoryMet ? "met" : "MISSED");
    }
    return 0;
}
