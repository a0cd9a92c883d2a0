// Import and tessellation through the kernel layer against OpenCASCADE alone, with the layer's
// import run in its worker process (as the viewer runs it) and in process (the floor the worker
// adds to).
// Usage: zyn_import_bench [--rounds N] [--no-threads | --threads-only] [sample files...]
// (default: OCCT's sample models, a generated assembly of 300 instances, then thread scaling)
//
// Each round runs every side, each in its own child process, in rotating order; figures are
// medians over the rounds, and each ratio's spread is over its per-round values. Lines of the
// form "<name> ratio <median> <min> <max>" are for scripts.
#include "bench_support.h"
#include "foreign_formats.h"
#include "worker/import_worker.h"
#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/occ_shapes.h"
#include "zyn/progress.h"
#include "zyn/solid.h"
#include "zyn_progress_stage.h"
#include "zyn_testkit.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <Poly.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using zv::bench::Clock;
using zv::bench::Ms;

// One side's import of one file, phase by phase, in ms.
struct Phases {
    bool ok = false;
    double read = 0, transfer = 0, build = 0, mesh = 0;
    double box = 0; // the model's box, for the sag (part of build)
    double triangles = 0;
    double Total() const { return read + transfer + build + mesh; }
    double Import() const { return read + transfer + build - box; }

    // Sent from the child process as plain numbers.
    std::vector<double> Values() const { return {ok ? 1.0 : 0.0, read, transfer, build, mesh, triangles, box}; }
    static Phases FromValues(const std::vector<double>& v)
    {
        Phases ph;
        if (v.size() != 7)
            return ph;
        ph.ok = v[0] != 0.0;
        ph.read = v[1];
        ph.transfer = v[2];
        ph.build = v[3];
        ph.mesh = v[4];
        ph.triangles = v[5];
        ph.box = v[6];
        return ph;
    }
};

// Stage boundaries of the layer's import, timed.
class StageClock : public IProgressIndicator
{
public:
    bool Query(int) override { return false; }
    bool Initialize(std::size_t, std::size_t, const IProgressMsg& msg) override
    {
        marks.push_back({zyn::testkit::StageOf(msg), Clock::now()});
        return true;
    }
    bool Progress(std::size_t) override { return true; }
    void Success() override {}
    bool IsCancel() override { return false; }
    void SetCancel(bool) override {}
    void Stop() override {}

    // When the stage began; `otherwise` when it never did.
    Clock::time_point At(MbeProgBarId_Converters stage, Clock::time_point otherwise) const
    {
        for (const auto& [s, t] : marks)
            if (s == stage)
                return t;
        return otherwise;
    }

    std::vector<std::pair<MbeProgBarId_Converters, Clock::time_point>> marks;
};

double SagFor(const Bnd_Box& box)
{
    if (box.IsVoid())
        return 0.1;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    // As the viewer does: default factor 0.0002 of half the largest extent.
    return std::max(1e-4, 0.0002 * 0.5 * std::max({x1 - x0, y1 - y0, z1 - z0}));
}

void CollectDistinct(const MbItem* item, std::set<const MbItem*>& out)
{
    if (!item)
        return;
    if (const MbAssembly* a = dynamic_cast<const MbAssembly*>(item)) {
        for (std::size_t i = 0; i < a->ItemsCount(); ++i)
            CollectDistinct(a->GetItem(i), out);
    } else if (const MbInstance* inst = dynamic_cast<const MbInstance*>(item)) {
        CollectDistinct(inst->GetItem(), out);
    } else {
        out.insert(item);
    }
}

Phases RunLayer(const std::string& path, zyn::detail::ImportIsolation isolation)
{
    zyn::detail::SetImportIsolation(isolation);
    Phases ph;
    MbModel model;
    StageClock clock;
    const auto t0 = Clock::now();
    const MbeConvResType r = zyn::ImportFromFile(model, std::wstring(path.begin(), path.end()), nullptr, &clock);
    const auto t1 = Clock::now();
    if (r != cnv_Success && r != cnv_NotAllConverted && r != cnv_OpenShellsLeft) {
        std::fprintf(stderr, "  layer import failed: %d\n", int(r));
        return ph;
    }
    // read = to the transfer stage; transfer = to the build stage; build = the rest.
    const auto tTransfer = clock.At(pbarId_TransferRoots, clock.At(pbarId_BuildItems, t1));
    const auto tNames = clock.At(pbarId_NamesAndColours, clock.At(pbarId_BuildItems, t1));
    ph.read = Ms(t0, tTransfer);
    ph.transfer = Ms(tTransfer, tNames);
    const auto b0 = Clock::now();
    MbCube cube;
    model.AddYourGabaritTo(cube); // the viewer derives its sag from the model's box
    const auto b1 = Clock::now();
    ph.box = Ms(b0, b1);
    ph.build = Ms(tNames, b1);

    Bnd_Box box;
    if (!cube.IsEmpty())
        box.Update(cube.pmin.x, cube.pmin.y, cube.pmin.z, cube.pmax.x, cube.pmax.y, cube.pmax.z);
    const double sag = SagFor(box);
    std::set<const MbItem*> items;
    for (auto it = model.CBegin(); it != model.CEnd(); ++it)
        CollectDistinct(*it, items);
    const auto m0 = Clock::now();
    std::size_t triangles = 0;
    for (const MbItem* item : items) {
        if (item->IsA() == st_Mesh) {
            const MbMesh* m = static_cast<const MbMesh*>(item);
            for (std::size_t g = 0; g < m->GridsCount(); ++g)
                triangles += m->GetGrid(g)->TrianglesCount();
            continue;
        }
        MbMesh mesh(false);
        item->CalculateMesh(MbStepData(ist_SpaceStep, sag), MbFormNote(false, false, true, true, false), mesh);
        for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
            triangles += mesh.GetGrid(g)->TrianglesCount();
    }
    ph.mesh = Ms(m0, Clock::now());
    ph.triangles = double(triangles);
    ph.ok = true;
    return ph;
}

// The worker as a viewer has it: started and set up ahead of the import (its start is measured
// on its own, see WorkerStart).
Phases RunWorker(const std::string& path)
{
    std::string why;
    if (!zyn::detail::StartImportWorker(why))
        std::fprintf(stderr, "  worker cannot start: %s\n", why.c_str());
    return RunLayer(path, zyn::detail::ImportIsolation::worker);
}
// The worker as the first import of a process finds it: not started, so that the import pays
// its start and set-up.
Phases RunWorkerCold(const std::string& path)
{
    return RunLayer(path, zyn::detail::ImportIsolation::worker);
}
Phases RunInProcess(const std::string& path)
{
    return RunLayer(path, zyn::detail::ImportIsolation::inProcess);
}

// What a plain OCCT viewer does with a shape: mesh it, take triangles, normals and edge polylines.
std::size_t OccMeshAndExtract(const TopoDS_Shape& shape, double sag)
{
    BRepMesh_IncrementalMesh(shape, sag, Standard_False, 0.5, Standard_False);
    std::size_t triangles = 0;
    std::vector<float> sink;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int f = 1; f <= faces.Extent(); ++f) {
        const TopoDS_Face& face = TopoDS::Face(faces(f));
        TopLoc_Location loc;
        const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(face, loc);
        if (tri.IsNull())
            continue;
        BRepAdaptor_Surface surf(face, Standard_False);
        sink.clear();
        for (int i = 1; i <= tri->NbNodes(); ++i) {
            const gp_Pnt p = tri->Node(i).Transformed(loc.Transformation());
            gp_Pnt q;
            gp_Vec du(0, 0, 1), dv(1, 0, 0);
            if (tri->HasUVNodes())
                surf.D1(tri->UVNode(i).X(), tri->UVNode(i).Y(), q, du, dv);
            const gp_Vec n = du.Crossed(dv);
            sink.insert(sink.end(),
                        {float(p.X()), float(p.Y()), float(p.Z()), float(n.X()), float(n.Y()), float(n.Z())});
        }
        for (int t = 1; t <= tri->NbTriangles(); ++t) {
            int a, b, c;
            tri->Triangle(t).Get(a, b, c);
            sink.push_back(float(a + b + c));
        }
        triangles += static_cast<std::size_t>(tri->NbTriangles());
    }
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int e = 1; e <= edgeFaces.Extent(); ++e) {
        const TopTools_ListOfShape& fl = edgeFaces(e);
        if (fl.IsEmpty())
            continue;
        TopLoc_Location loc;
        const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(TopoDS::Face(fl.First()), loc);
        if (tri.IsNull())
            continue;
        const Handle(Poly_PolygonOnTriangulation) pot =
            BRep_Tool::PolygonOnTriangulation(TopoDS::Edge(edgeFaces.FindKey(e)), tri, loc);
        if (pot.IsNull())
            continue;
        for (int i = 1; i <= pot->NbNodes(); ++i) {
            const gp_Pnt p = tri->Node(pot->Node(i)).Transformed(loc.Transformation());
            sink.insert(sink.end(), {float(p.X()), float(p.Y()), float(p.Z())});
        }
    }
    return triangles;
}

// Reads and transfers a file into an XCAF document as a plain OCCT viewer would; false on failure.
template <class Reader>
bool ReadIntoDoc(const std::string& path, Handle(TDocStd_Document) & doc, Clock::time_point& readDone)
{
    Reader reader;
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    const bool read = reader.ReadFile(path.c_str()) == IFSelect_RetDone;
    readDone = Clock::now();
    return read && reader.Transfer(doc);
}

Phases RunFloor(const std::string& path)
{
    Phases ph;
    const std::string ext = path.substr(path.find_last_of('.') + 1);
    const auto t0 = Clock::now();
    if (ext == "stl") {
        Handle(Poly_Triangulation) tri = RWStl::ReadFile(path.c_str());
        ph.read = Ms(t0, Clock::now());
        const auto t1 = Clock::now();
        if (!tri.IsNull())
            Poly::ComputeNormals(tri); // a viewer needs normals
        ph.build = Ms(t1, Clock::now());
        ph.triangles = tri.IsNull() ? 0.0 : double(tri->NbTriangles());
        ph.ok = !tri.IsNull();
        return ph;
    }
    Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    Clock::time_point t1;
    const bool ok = ext == "step" || ext == "stp" ? ReadIntoDoc<STEPCAFControl_Reader>(path, doc, t1)
                                                  : ReadIntoDoc<IGESCAFControl_Reader>(path, doc, t1);
    const auto t2 = Clock::now();
    ph.read = Ms(t0, t1);
    ph.transfer = Ms(t1, t2);
    if (!ok)
        return ph;
    // Distinct part shapes (what a viewer would display once and instance).
    Handle(XCAFDoc_ShapeTool) st = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    TDF_LabelSequence labels;
    st->GetShapes(labels);
    std::vector<TopoDS_Shape> parts;
    Bnd_Box box;
    TDF_LabelSequence free;
    st->GetFreeShapes(free);
    const auto b0 = Clock::now();
    for (int i = 1; i <= free.Length(); ++i)
        BRepBndLib::Add(st->GetShape(free(i)), box, Standard_True);
    ph.box = Ms(b0, Clock::now());
    for (int i = 1; i <= labels.Length(); ++i)
        if (st->IsSimpleShape(labels(i)))
            parts.push_back(st->GetShape(labels(i)));
    const auto t3 = Clock::now();
    ph.build = Ms(t2, t3);
    const double sag = SagFor(box);
    std::size_t triangles = 0;
    for (const TopoDS_Shape& s : parts)
        triangles += OccMeshAndExtract(s, sag);
    ph.mesh = Ms(t3, Clock::now());
    ph.triangles = double(triangles);
    ph.ok = true;
    return ph;
}

// One side over all rounds.
struct Side {
    const char* label;
    Phases (*run)(const std::string&);
    std::vector<Phases> rounds;  // failed rounds have !ok
    std::vector<double> totals;  // ms per round; 0 for a failed round
    std::vector<double> addedKb; // memory the run added per round; 0 when unknown
    std::vector<long> peakKb;
    std::string memoryNote; // why memory is missing, when it is

    double MedianOf(double Phases::*field) const
    {
        std::vector<double> v;
        for (const Phases& p : rounds)
            if (p.ok)
                v.push_back(p.*field);
        return zv::bench::SpreadOf(v).median;
    }
};

void RunRound(Side& side, const std::string& path)
{
    const zv::bench::ChildRun run = zv::bench::RunInChild([&] { return side.run(path).Values(); });
    Phases ph = run.ok ? Phases::FromValues(run.values) : Phases();
    if (!run.ok)
        std::printf("  %s: round failed: %s\n", side.label, run.error.c_str());
    side.rounds.push_back(ph);
    side.totals.push_back(ph.ok ? ph.Total() : 0.0);
    side.peakKb.push_back(run.peakKb);
    side.addedKb.push_back(ph.ok ? double(run.AddedKb()) : 0.0);
    if (run.ok && run.peakKb == 0)
        side.memoryNote = "the system reports no peak for child processes";
}

void PrintSide(const Side& side)
{
    std::vector<double> totals, peaks, added;
    for (std::size_t i = 0; i < side.rounds.size(); ++i) {
        if (!side.rounds[i].ok)
            continue;
        totals.push_back(side.rounds[i].Total());
        if (side.peakKb[i] > 0)
            peaks.push_back(double(side.peakKb[i]));
        if (side.addedKb[i] > 0)
            added.push_back(side.addedKb[i]);
    }
    std::printf(
        "  %-10s read %8.1f  transfer %8.1f  build %7.1f (box %6.1f)  mesh %8.1f  total %8.1f ms  tris %9.0f",
        side.label, side.MedianOf(&Phases::read), side.MedianOf(&Phases::transfer), side.MedianOf(&Phases::build),
        side.MedianOf(&Phases::box), side.MedianOf(&Phases::mesh), zv::bench::SpreadOf(totals).median,
        side.MedianOf(&Phases::triangles));
    if (peaks.empty())
        std::printf("  peak not measured (%s)\n",
                    side.memoryNote.empty() ? "no successful round" : side.memoryNote.c_str());
    else
        std::printf("  peak %7.0f KB (+%.0f KB)\n", zv::bench::SpreadOf(peaks).median,
                    zv::bench::SpreadOf(added).median);
}

// A figure's name for the summary lines: no spaces.
std::string FigureName(std::string name)
{
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

void CompareOnFile(const std::string& path, int rounds)
{
    const std::string name = FigureName(path.substr(path.find_last_of('/') + 1));
    {
        // Into the page cache, so that no round pays the disk alone.
        std::ifstream warm(path, std::ios::binary);
        char buf[1 << 16];
        while (warm.read(buf, sizeof buf) || warm.gcount() > 0) {
        }
    }
    Side worker{"worker", &RunWorker, {}, {}, {}, {}, {}};
    Side cold{"worker-cold", &RunWorkerCold, {}, {}, {}, {}, {}};
    Side inProcess{"in-process", &RunInProcess, {}, {}, {}, {}, {}};
    Side floor{"occt-alone", &RunFloor, {}, {}, {}, {}, {}};
    Side* sides[] = {&worker, &cold, &inProcess, &floor};
    constexpr int kSides = 4;
    std::printf("%s (%d rounds, medians; worker: started ahead, worker-cold: started by the import)\n",
                name.c_str(), rounds);
    for (int r = 0; r < rounds; ++r) {
        // Each side leads in turn.
        for (int k = 0; k < kSides; ++k)
            RunRound(*sides[(r + k) % kSides], path);
    }
    for (const Side* side : sides)
        PrintSide(*side);
    auto import = [](const Side& side) {
        std::vector<double> v;
        for (const Phases& p : side.rounds)
            v.push_back(p.ok ? p.Import() : 0.0);
        return v;
    };
    const std::vector<double> time = zv::bench::Ratios(worker.totals, floor.totals);
    if (!time.empty())
        zv::bench::PrintRatio(name + ":time", zv::bench::SpreadOf(time));
    const std::vector<double> coldTime = zv::bench::Ratios(cold.totals, floor.totals);
    if (!coldTime.empty())
        zv::bench::PrintRatio(name + ":time-cold", zv::bench::SpreadOf(coldTime));
    // The worker's reading happens in a process of its own: the in-process side shows the memory.
    const std::vector<double> memory = zv::bench::Ratios(inProcess.addedKb, floor.addedKb);
    if (!memory.empty())
        zv::bench::PrintRatio(name + ":peak", zv::bench::SpreadOf(memory));
    // What running the import in the worker costs over running it here.
    const std::vector<double> workerImport = import(worker), hereImport = import(inProcess);
    const std::vector<double> overhead = zv::bench::Ratios(workerImport, hereImport);
    if (!overhead.empty())
        zv::bench::PrintRatio(name + ":worker-import", zv::bench::SpreadOf(overhead));
    const std::vector<double> load = zv::bench::Ratios(worker.totals, inProcess.totals);
    if (!load.empty())
        zv::bench::PrintRatio(name + ":worker-load", zv::bench::SpreadOf(load));
    std::vector<double> extra;
    for (std::size_t i = 0; i < workerImport.size() && i < hereImport.size(); ++i)
        if (workerImport[i] > 0 && hereImport[i] > 0)
            extra.push_back(workerImport[i] - hereImport[i]);
    const zv::bench::Spread e = zv::bench::SpreadOf(extra);
    if (e.count)
        std::printf("%s:worker-extra-ms median %.1f min %.1f max %.1f\n", name.c_str(), e.median, e.min, e.max);
}

// The worker program's start, from nothing to ready: a viewer pays it ahead of its first import
// and after an import that crashed or was cancelled.
void WorkerStart(const std::string& path, int rounds)
{
    std::vector<double> start, first;
    for (int r = 0; r < rounds; ++r) {
        const zv::bench::ChildRun run = zv::bench::RunInChild([&] {
            const auto t0 = Clock::now();
            std::string why;
            const bool started = zyn::detail::StartImportWorker(why);
            const auto t1 = Clock::now();
            const Phases ph = RunLayer(path, zyn::detail::ImportIsolation::worker);
            return std::vector<double>{started && ph.ok ? 1.0 : 0.0, Ms(t0, t1), ph.Import()};
        });
        if (run.ok && run.values.size() == 3 && run.values[0] == 1.0) {
            start.push_back(run.values[1]);
            first.push_back(run.values[2]);
        }
    }
    const zv::bench::Spread s = zv::bench::SpreadOf(start), f = zv::bench::SpreadOf(first);
    std::printf("worker start (ahead of the first import, %zu rounds): %.1f ms (%.1f-%.1f) to ready, then import "
                "of %s %.1f ms\n",
                s.count, s.median, s.min, s.max, path.substr(path.find_last_of('/') + 1).c_str(), f.median);
}

void ThreadScaling(int rounds)
{
    // Distinct solids, each fine enough to take a while.
    const int count = 16;
    // Sag 0.01 on tori of tube radius 5: a few hundred ms of meshing per solid.
    const double sag = 0.01;
    std::vector<SPtr<MbSolid>> solids;
    std::vector<TopoDS_Shape> shapes; // the same work with OCCT alone (BRepMesh plus extraction)
    for (int i = 0; i < count; ++i) {
        solids.emplace_back(zyn::occ::MakeSolid(BRepPrimAPI_MakeTorus(20.0 + i, 5.0).Shape()));
        shapes.push_back(BRepPrimAPI_MakeTorus(20.0 + i, 5.0).Shape());
    }
    auto inThreads = [count](int threads, const auto& job) {
        std::atomic<int> next{0};
        const auto t0 = Clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < count;)
                    job(i);
            });
        for (auto& th : pool)
            th.join();
        return Ms(t0, Clock::now());
    };
    auto layerAll = [&](int threads) {
        for (auto& s : solids)
            BRepTools::Clean(zyn::occ::ShapeOf(*s));
        return inThreads(threads, [&](int i) {
            MbMesh mesh(false);
            // A sag new to the solid each time, so that it meshes again.
            solids[i]->CalculateMesh(MbStepData(ist_SpaceStep, sag + 1e-9 * threads),
                                     MbFormNote(false, false, true, true, false), mesh);
        });
    };
    auto occAll = [&](int threads) {
        for (auto& s : shapes)
            BRepTools::Clean(s);
        return inThreads(threads, [&](int i) { OccMeshAndExtract(shapes[i], sag); });
    };
    layerAll(1); // warm-up
    occAll(1);

    const int threadCounts[] = {1, 2, 4, 8};
    std::map<int, std::vector<double>> layerMs, occMs;
    for (int r = 0; r < rounds; ++r) {
        for (int n : threadCounts) {
            if (zv::bench::AFirst(r)) {
                layerMs[n].push_back(layerAll(n));
                occMs[n].push_back(occAll(n));
            } else {
                occMs[n].push_back(occAll(n));
                layerMs[n].push_back(layerAll(n));
            }
        }
    }
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    std::printf("\nmeshing %d distinct solids (sag %.3f), %u hardware threads, %d rounds, medians\n", count, sag,
                hw, rounds);
    std::printf("  peak not measured (threads share one process)\n");
    for (int n : threadCounts) {
        const double l = zv::bench::SpreadOf(layerMs[n]).median;
        const double o = zv::bench::SpreadOf(occMs[n]).median;
        std::printf("  %d thread%s %8.1f ms  speed-up %.2fx   (occt-alone %8.1f ms, %.2fx)\n", n, n > 1 ? "s" : " ",
                    l, zv::bench::SpreadOf(zv::bench::Ratios(layerMs[1], layerMs[n])).median, o,
                    zv::bench::SpreadOf(zv::bench::Ratios(occMs[1], occMs[n])).median);
    }
    for (int n : threadCounts) {
        const std::string name = "mesh-" + std::to_string(n) + "-threads";
        zv::bench::PrintRatio(name + ":time", zv::bench::SpreadOf(zv::bench::Ratios(layerMs[n], occMs[n])));
        if (n > 1)
            zv::bench::PrintRatio(name + ":speedup",
                                  zv::bench::SpreadOf(zv::bench::Ratios(layerMs[1], layerMs[n])));
    }
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: zyn_import_bench [--rounds N] [--no-threads | --threads-only] [sample files...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    bool scaling = true;
    bool threadsOnly = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-threads") {
            scaling = false;
        } else if (arg == "--threads-only") {
            threadsOnly = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            if (rounds < 1)
                return Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (rounds < 5)
        std::printf("(%d rounds: fewer than 5, the spreads are rough)\n", rounds);
    // One-time set-up of OCCT (controllers, messages, the readers' tables) before the first fork,
    // so that every side starts warm, as in a viewer that has imported before; the worker sets
    // itself up the same way before it reports ready.
    zyn::occ::Init();
    zyn::detail::WarmUpReaders();

    zyn::testkit::TempDir dir;
    if (files.empty() && !threadsOnly) {
        const char* base = "/usr/share/opencascade/data/";
        for (const char* f : {"step/screw.step", "step/linkrods.step", "iges/bearing.iges", "iges/hammer.iges",
                              "stl/propeller.stl", "stl/head.stl"}) {
            const std::string p = std::string(base) + f;
            if (std::ifstream(p).good())
                files.push_back(p);
            else
                std::printf("(sample %s missing: skipped)\n", p.c_str());
        }
        // Made in a child, so that this process stays as small as the children start.
        const std::string generated = dir.File("assembly300.step");
        const zv::bench::ChildRun made = zv::bench::RunInChild(
            [&] { return std::vector<double>{zyn::testkit::WriteAssemblyStep(generated, 297) ? 1.0 : 0.0}; });
        if (made.ok && made.values == std::vector<double>{1.0})
            files.push_back(generated);
        else
            std::printf("(generated assembly could not be written: skipped)\n");
    }
    if (!threadsOnly && !files.empty()) {
        WorkerStart(files.front(), rounds);
        std::printf("# name ratio median min max  (time: worker started ahead/occt-alone per round; time-cold: "
                    "worker started by the import/occt-alone; peak: in-process/occt-alone, memory each side added; "
                    "worker-import, worker-load: worker/in-process)\n");
        for (const std::string& f : files)
            CompareOnFile(f, rounds);
    }
    if (scaling || threadsOnly)
        ThreadScaling(rounds);
    return 0;
}
