// Shared by the benchmarks: timing, the spread of repeated figures, runs in child processes,
// and the summary lines scripts read.
//
// A benchmark compares two sides (ours and a reference) over several rounds, alternating which
// side goes first, and reports each figure as the median and range of the per-round ratio.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zv::bench {

using Clock = std::chrono::steady_clock;

// Milliseconds from `from` to `to`.
[[nodiscard]] double Ms(Clock::time_point from, Clock::time_point to);

// Median, smallest and largest of a set of figures; all zero when the set is empty.
struct Spread {
    double median = 0.0;
    double min = 0.0;
    double max = 0.0;
    std::size_t count = 0;
};
[[nodiscard]] Spread SpreadOf(std::vector<double> values);

// a[i] / b[i] for each round; rounds where either side has no figure (<= 0) are left out.
[[nodiscard]] std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);

// Whether side A goes first in a round: the order alternates so that a machine getting slower
// or faster during the run weighs on both sides alike.
[[nodiscard]] inline bool AFirst(int round)
{
    return round % 2 == 0;
}

// What a run in a child process sent back, and the child's memory.
struct ChildRun {
    bool ok = false;
    std::string error;          // why not, when !ok
    std::vector<double> values; // what the work returned
    long startKb = 0;           // resident set of the child when the work began
    long peakKb = 0;            // the child's high-water mark (ru_maxrss); 0 when unknown

    // Memory the work itself added; 0 when it cannot be told.
    [[nodiscard]] long AddedKb() const { return peakKb > startKb && startKb > 0 ? peakKb - startKb : 0; }
};

// Runs `work` in a forked child, so that its peak memory is its own and nothing it leaves behind
// (caches, heap) reaches the next run. The child starts as a copy of this process: call it
// while this process runs a single thread. Output is flushed before the fork.
[[nodiscard]] ChildRun RunInChild(const std::function<std::vector<double>()>& work);

// A program run with every process it starts: wall time, the CPU time of the whole tree, the
// most resident memory the tree held at once (its live processes' resident sets added, sampled
// every few milliseconds) and that of its largest process. Processes the program leaves behind
// (an import worker still ending) are waited for and counted.
struct TreeRun {
    bool ok = false;  // exited with 0 (and `mustExist`, when given, was written)
    std::string error;
    double ms = 0.0;
    double cpuMs = 0.0;
    long treePeakKb = 0;
    long largestPeakKb = 0;
};

// Runs `args` (searched on PATH) with its output to `log` (or /dev/null when empty). Call it
// while this process runs a single thread; it makes this process the reaper of orphans.
[[nodiscard]] TreeRun RunTree(const std::vector<std::string>& args, const std::string& log = std::string(),
                              const std::string& mustExist = std::string());

// A fresh folder of this run under the temporary folder, named after `stem`; empty on failure.
[[nodiscard]] std::string UniqueTempDir(const std::string& stem);

// Resident set of this process in KB; 0 when unknown.
[[nodiscard]] long ResidentKb();

// The line a script reads for one figure: "<name> ratio <median> <min> <max>". `name` holds no
// spaces.
void PrintRatio(const std::string& name, const Spread& spread);

// One figure timed on both sides: each function runs the work once and returns its time, in the
// same unit on both sides.
struct Pair {
    std::string name; // no spaces: it becomes part of the summary line
    std::function<double()> ours;
    std::function<double()> reference;
    // The figure's target: at most this many times the reference; 0 for a figure without one
    // (shown for reference).
    double target = 1.0;
};

// How RunPairs labels its table.
struct PairTable {
    std::string ours = "lyrix";
    std::string reference = "Qt";
    std::string unit = "ms";
    std::string prefix; // put before each name in the summary lines
    int decimals = 2;
};

// Runs every pair once untimed (caches, pools and meta-objects warm up), then `rounds` rounds of
// each with alternating order, and prints one table row per pair (medians, the spread of the
// per-round ratio, the verdict on its target) and then the summary lines. A pair with no figure
// in some round (a failed run gives 0) is a failure of that row, never a ratio. Returns the
// spreads.
std::vector<Spread> RunPairs(const std::vector<Pair>& pairs, int rounds, const PairTable& table);

} // namespace zv::bench
