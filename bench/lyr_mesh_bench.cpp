// Filling and closing a triangle mesh of 1M triangles in 5,000 lists with 20,000 polylines,
// beside the floor: the same data copied into plain vectors with one bounding-box pass.
// Each side runs in a child process per round (its own peak memory), alternating the order.

#include "bench_support.h"

#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"

#include <zyn/box.h>

#include <cstdio>
#include <vector>

namespace {

using namespace zv::bench;

constexpr int kGrid = 708; // vertices per row: 707² · 2 ≈ 1M triangles
constexpr int kTriangles = 1000000;
// The lists must divide the indices evenly and hold whole triangles: 3,000,000 indices over 5,000
// lists give 600 each, or 200 triangles. A count that leaves a remainder would drop the tail on
// both sides, since the per-list size is an integer division.
constexpr int kLists = 5000;
constexpr int kPolylines = 20000;
constexpr int kPolylinePoints = 10;
constexpr int kRounds = 5;

// Flat arrays with three floats to a vertex, normal or polyline point. It is built once before the
// first round and only read afterwards, so both sides work from identical data.
struct Input {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<unsigned> indices; // kLists lists back to back, equal lengths
    std::vector<float> polylines;  // kPolylines polylines back to back, equal lengths
};

Input MakeInput()
{
    Input in;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // The height cycles through eleven steps from 0.0 to 1.0, so the surface is not flat.
            in.positions.insert(in.positions.end(), {float(x), float(y), float((x * 7 + y * 3) % 11) * 0.1f});
            in.normals.insert(in.normals.end(), {0.0f, 0.0f, 1.0f});
        }
    in.indices.reserve(3u * kTriangles);
    for (int t = 0; t < kTriangles; ++t) {
        // Two consecutive triangles share one grid cell, and a row of 708 vertices has 707 cells,
        // hence kGrid - 1 in the division. For t = 3 the cell is 1, v is 1 and the odd branch adds
        // 2, 710, 709. Both branches wind the same way.
        const int cell = t / 2;
        const unsigned x = unsigned(cell % (kGrid - 1)), y = unsigned(cell / (kGrid - 1));
        const unsigned v = y * kGrid + x;
        if (t % 2 == 0)
            in.indices.insert(in.indices.end(), {v, v + 1, v + kGrid});
        else
            in.indices.insert(in.indices.end(), {v + 1, v + kGrid + 1, v + kGrid});
    }
    // Each polyline runs along y from 0 to 9; x and z come from its number, so p = 1400 lies at x
    // = 0, z = 2.
    for (int p = 0; p < kPolylines; ++p)
        for (int k = 0; k < kPolylinePoints; ++k)
            in.polylines.insert(in.polylines.end(), {float(p % 700), float(k), float(p / 700)});
    return in;
}

// Returns the milliseconds first, which main reads, then a value computed from the finished mesh
// after the clock has stopped.
std::vector<double> Ours(const Input& in)
{
    const auto start = Clock::now();
    LYR::MeshGeometry mesh;
    mesh.AddVertices(in.positions);
    mesh.AddNormals(in.normals);
    // One material serves all the lists, so its creation is timed once, not per list.
    auto* material = new LYR::Material;
    const std::size_t perList = in.indices.size() / kLists;
    for (int l = 0; l < kLists; ++l)
        (void)mesh.AddTriangles(LYR::Triangles, material, in.indices.data() + l * perList, perList, 0, 0.0);
    const std::size_t perPolyline = in.polylines.size() / kPolylines;
    // A polyline is 30 floats here. The buffer already has that size, so refilling it in the loop
    // below needs no new allocation.
    std::vector<float> points(perPolyline);
    for (int p = 0; p < kPolylines; ++p) {
        points.assign(in.polylines.begin() + p * perPolyline, in.polylines.begin() + (p + 1) * perPolyline);
        (void)mesh.AddPoligonGroup(points);
    }
    mesh.CloseMesh();
    const double ms = Ms(start, Clock::now());
    const double check = mesh.GetBoundingBox().pmax.x + mesh.GetFaceCount(0);
    return {ms, check};
}

// The least work that still keeps the data: plain copies, one append per list and per polyline,
// then the box over vertices and polyline points. The vectors grow without a reserve, so their
// regrowth counts in both time and peak memory.
std::vector<double> Floor(const Input& in)
{
    const auto start = Clock::now();
    std::vector<float> positions(in.positions.begin(), in.positions.end());
    std::vector<float> normals(in.normals.begin(), in.normals.end());
    std::vector<unsigned> indices;
    const std::size_t perList = in.indices.size() / kLists;
    for (int l = 0; l < kLists; ++l)
        indices.insert(indices.end(), in.indices.begin() + l * perList, in.indices.begin() + (l + 1) * perList);
    std::vector<float> lines;
    std::vector<int> sizes;
    const std::size_t perPolyline = in.polylines.size() / kPolylines;
    for (int p = 0; p < kPolylines; ++p) {
        lines.insert(lines.end(), in.polylines.begin() + p * perPolyline,
                     in.polylines.begin() + (p + 1) * perPolyline);
        sizes.push_back(int(perPolyline / 3));
    }
    MbCube box;
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        box |= MbCartPoint3D(positions[i], positions[i + 1], positions[i + 2]);
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3)
        box |= MbCartPoint3D(lines[i], lines[i + 1], lines[i + 2]);
    const double ms = Ms(start, Clock::now());
    return {ms, box.pmax.x + double(indices.size() / 3 + sizes.size() * 0)};
}

} // namespace

int main()
{
    const Input in = MakeInput();
    std::printf("mesh fill and close: %d triangles in %d lists, %d polylines of %d points, %d rounds\n", kTriangles,
                kLists, kPolylines, kPolylinePoints, kRounds);
    std::vector<double> oursMs, floorMs, oursKb, floorKb;
    for (int round = 0; round < kRounds; ++round) {
        ChildRun a, b;
        // Swapping the order each round keeps a drift in machine speed from always favouring the
        // same side.
        if (AFirst(round)) {
            a = RunInChild([&] { return Ours(in); });
            b = RunInChild([&] { return Floor(in); });
        } else {
            b = RunInChild([&] { return Floor(in); });
            a = RunInChild([&] { return Ours(in); });
        }
        // One failed child ends the run before any ratio is printed, so the medians always cover
        // all five rounds.
        if (!a.ok || !b.ok || a.values.empty() || b.values.empty()) {
            std::printf("round %d failed: %s %s\n", round, a.error.c_str(), b.error.c_str());
            return 1;
        }
        oursMs.push_back(a.values[0]);
        floorMs.push_back(b.values[0]);
        oursKb.push_back(double(a.AddedKb()));
        floorKb.push_back(double(b.AddedKb()));
        std::printf("round %d: mesh %.1f ms %ld KB, floor %.1f ms %ld KB\n", round, a.values[0], a.AddedKb(),
                    b.values[0], b.AddedKb());
    }
    // Entries are paired by round, which is why the four vectors are filled together above. A
    // missed target is only printed; the exit code stays 0.
    const Spread time = SpreadOf(Ratios(oursMs, floorMs));
    const Spread memory = SpreadOf(Ratios(oursKb, floorKb));
    std::printf("time ratio   median %.2fx (%.2f..%.2f), target <= 1.5x: %s\n", time.median, time.min, time.max,
                time.median <= 1.5 ? "met" : "missed");
    std::printf("memory ratio median %.2fx (%.2f..%.2f), target <= 1.5x: %s\n", memory.median, memory.min,
                memory.max, memory.median <= 1.5 ? "met" : "missed");
    PrintRatio("mesh_fill_close_time", time);
    PrintRatio("mesh_fill_close_memory", memory);
    return 0;
}
