// Import and tessellation through the kernel layer against OpenCASCADE alone.
// Usage: zyn_import_bench [--no-threads] [sample files...] | --threads-only
// (default: OCCT's sample models, a generated assembly of 300 instances, then thread scaling)
#include "occ/solid_impl.h"
#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/progress.h"
#include "zyn/solid.h"
#include "zyn_testkit.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Poly.hxx>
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Phases {
    double read = 0, transfer = 0, build = 0, mesh = 0;
    std::size_t triangles = 0;
    long peakKb = 0;
    double Total() const { return read + transfer + build + mesh; }
};

// Stage boundaries of the layer's import, timed.
class StageClock : public IProgressIndicator {
public:
    struct Extract : Visitor, VisitorImpl<MbeProgBarId_Converters> {
        int v = pbarId_None;
        void Visit(MbeProgBarId_Converters& x) override { v = x; }
    };
    bool Query(int) override { return false; }
    bool Initialize(std::size_t, std::size_t, const IProgressMsg& m) override
    {
        Extract e;
        m.Accept(e);
        marks.push_back({e.v, Clock::now()});
        return true;
    }
    bool Progress(std::size_t) override { return true; }
    void Success() override {}
    bool IsCancel() override { return false; }
    void SetCancel(bool) override {}
    void Stop() override {}
    std::vector<std::pair<int, Clock::time_point>> marks;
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

Phases RunLayer(const std::string& path)
{
    Phases ph;
    ResetPeak();
    MbModel model;
    StageClock clock;
    const auto t0 = Clock::now();
    const MbeConvResType r = zyn::ImportFromFile(model, std::wstring(path.begin(), path.end()), nullptr, &clock);
    const auto t1 = Clock::now();
    if (r != cnv_Success && r != cnv_NotAllConverted && r != cnv_OpenShellsLeft) {
        std::printf("  layer import failed: %d\n", int(r));
        return ph;
    }
    // read = to the transfer stage; transfer = to the build stage; build = the rest.
    auto at = [&](int stage, Clock::time_point dflt) {
        for (auto& m : clock.marks)
            if (m.first == stage)
                return m.second;
        return dflt;
    };
    const auto tTransfer = at(pbarId_TransferRoots, at(pbarId_BuildItems, t1));
    const auto tNames = at(pbarId_NamesAndColours, at(pbarId_BuildItems, t1));
    ph.read = Ms(t0, tTransfer);
    ph.transfer = Ms(tTransfer, tNames);
    MbCube cube;
    model.AddYourGabaritTo(cube);  // the viewer derives its sag from the model's box
    ph.build = Ms(tNames, Clock::now());

    Bnd_Box box;
    if (!cube.IsEmpty())
        box.Update(cube.pmin.x, cube.pmin.y, cube.pmin.z, cube.pmax.x, cube.pmax.y, cube.pmax.z);
    const double sag = SagFor(box);
    std::set<const MbItem*> items;
    for (auto it = model.CBegin(); it != model.CEnd(); ++it)
        CollectDistinct(*it, items);
    const auto m0 = Clock::now();
    for (const MbItem* item : items) {
        if (item->IsA() == st_Mesh) {
            const MbMesh* m = static_cast<const MbMesh*>(item);
            for (std::size_t g = 0; g < m->GridsCount(); ++g)
                ph.triangles += m->GetGrid(g)->TrianglesCount();
            continue;
        }
        MbMesh mesh(false);
        item->CalculateMesh(MbStepData(ist_SpaceStep, sag), MbFormNote(false, false, true, true, false), mesh);
        for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
            ph.triangles += mesh.GetGrid(g)->TrianglesCount();
    }
    ph.mesh = Ms(m0, Clock::now());
    ph.peakKb = PeakKb();
    return ph;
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
            sink.insert(sink.end(), {float(p.X()), float(p.Y()), float(p.Z()), float(n.X()), float(n.Y()), float(n.Z())});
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

Phases RunFloor(const std::string& path)
{
    Phases ph;
    ResetPeak();
    const std::string ext = path.substr(path.find_last_of('.') + 1);
    const auto t0 = Clock::now();
    if (ext == "stl") {
        Handle(Poly_Triangulation) tri = RWStl::ReadFile(path.c_str());
        ph.read = Ms(t0, Clock::now());
        const auto t1 = Clock::now();
        if (!tri.IsNull())
            Poly::ComputeNormals(tri);  // a viewer needs normals
        ph.build = Ms(t1, Clock::now());
        ph.triangles = tri.IsNull() ? 0 : static_cast<std::size_t>(tri->NbTriangles());
        ph.peakKb = PeakKb();
        return ph;
    }
    Handle(TDocStd_Document) doc = new TDocStd_Document("MDTV-XCAF");
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    bool ok;
    Clock::time_point t1;
    if (ext == "step" || ext == "stp") {
        STEPCAFControl_Reader r;
        r.SetColorMode(true);
        r.SetNameMode(true);
        ok = r.ReadFile(path.c_str()) == IFSelect_RetDone;
        t1 = Clock::now();
        ok = ok && r.Transfer(doc);
    } else {
        IGESCAFControl_Reader r;
        r.SetColorMode(true);
        r.SetNameMode(true);
        ok = r.ReadFile(path.c_str()) == IFSelect_RetDone;
        t1 = Clock::now();
        ok = ok && r.Transfer(doc);
    }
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
    for (int i = 1; i <= free.Length(); ++i)
        BRepBndLib::AddOptimal(st->GetShape(free(i)), box, Standard_False, Standard_False);
    for (int i = 1; i <= labels.Length(); ++i)
        if (st->IsSimpleShape(labels(i)))
            parts.push_back(st->GetShape(labels(i)));
    const auto t3 = Clock::now();
    ph.build = Ms(t2, t3);
    const double sag = SagFor(box);
    for (const TopoDS_Shape& s : parts)
        ph.triangles += OccMeshAndExtract(s, sag);
    ph.mesh = Ms(t3, Clock::now());
    ph.peakKb = PeakKb();
    return ph;
}

template <class F>
Phases Best(F run, int repeats)
{
    Phases best;
    for (int i = 0; i < repeats; ++i) {
        Phases p = run();
        if (i == 0 || p.Total() < best.Total())
            best = p;
    }
    return best;
}

void Report(const std::string& name, const Phases& layer, const Phases& floor)
{
    std::printf("%s\n", name.c_str());
    std::printf("  %-10s read %8.1f  transfer %8.1f  build %7.1f  mesh %8.1f  total %8.1f ms  tris %9zu  peak %7ld KB\n",
                "layer", layer.read, layer.transfer, layer.build, layer.mesh, layer.Total(), layer.triangles, layer.peakKb);
    std::printf("  %-10s read %8.1f  transfer %8.1f  build %7.1f  mesh %8.1f  total %8.1f ms  tris %9zu  peak %7ld KB\n",
                "occt-alone", floor.read, floor.transfer, floor.build, floor.mesh, floor.Total(), floor.triangles,
                floor.peakKb);
    if (floor.Total() > 0)
        std::printf("  ratio layer/occt %.3f\n", layer.Total() / floor.Total());
}

void ThreadScaling()
{
    // Distinct solids, each fine enough to take a while.
    const int count = 16;
    // Sag 0.01 on tori of tube radius 5: a few hundred ms of meshing per solid.
    std::vector<SPtr<MbSolid>> solids;
    for (int i = 0; i < count; ++i)
        solids.emplace_back(zyn::detail::MakeSolid(BRepPrimAPI_MakeTorus(20.0 + i, 5.0).Shape()));
    const double sag = 0.01;
    auto meshAll = [&](int threads) {
        for (auto& s : solids)
            BRepTools::Clean(s->Impl().Shape());
        std::atomic<int> next{0};
        const auto t0 = Clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < count;) {
                    MbMesh mesh(false);
                    solids[i]->CalculateMesh(MbStepData(ist_SpaceStep, sag + 1e-9 * threads),
                                             MbFormNote(false, false, true, true, false), mesh);
                }
            });
        for (auto& th : pool)
            th.join();
        return Ms(t0, Clock::now());
    };
    // The same work with OCCT alone (BRepMesh plus extraction), for comparison.
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < count; ++i)
        shapes.push_back(BRepPrimAPI_MakeTorus(20.0 + i, 5.0).Shape());
    auto occAll = [&](int threads) {
        for (auto& s : shapes)
            BRepTools::Clean(s);
        std::atomic<int> next{0};
        const auto t0 = Clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < count;)
                    OccMeshAndExtract(shapes[i], sag);
            });
        for (auto& th : pool)
            th.join();
        return Ms(t0, Clock::now());
    };
    meshAll(1);  // warm-up
    // Best of three: the machine may be shared.
    auto best = [](auto run, int n) {
        double b = run(n);
        for (int i = 0; i < 2; ++i)
            b = std::min(b, run(n));
        return b;
    };
    const double one = best(meshAll, 1);
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    std::printf("\nmeshing %d distinct solids (sag %.3f), %u hardware threads\n", count, sag, hw);
    const double occOne = best(occAll, 1);
    std::printf("  1 thread   %8.1f ms   (occt-alone %8.1f ms)\n", one, occOne);
    for (int n : {2, 4, 8}) {
        const double t = best(meshAll, n);
        const double o = best(occAll, n);
        std::printf("  %d threads  %8.1f ms  speed-up %.2fx   (occt-alone %8.1f ms, %.2fx)\n", n, t, one / t, o, occOne / o);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool scaling = !(argc > 1 && std::string(argv[1]) == "--no-threads");
    if (!scaling) {
        --argc;
        ++argv;
    }
    Message::DefaultMessenger()->ChangePrinters().Clear();
    const bool threadsOnly = argc > 1 && std::string(argv[1]) == "--threads-only";
    std::vector<std::string> files;
    for (int i = threadsOnly ? argc : 1; i < argc; ++i)
        files.push_back(argv[i]);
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
        const std::string generated = dir.File("assembly300.step");
        if (zyn::testkit::WriteAssemblyStep(generated, 297))
            files.push_back(generated);
    }
    for (const std::string& f : files) {
        // Warm up caches once, then the best of three for each road.
        RunLayer(f);
        const Phases floor = Best([&] { return RunFloor(f); }, 3);
        const Phases layer = Best([&] { return RunLayer(f); }, 3);
        Report(f.substr(f.find_last_of('/') + 1), layer, floor);
    }
    if (scaling)
        ThreadScaling();
    return 0;
}
