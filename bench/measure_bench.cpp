// The measurement plug-in's computations beside OpenCASCADE alone on the same placed shapes:
// the Component Summary of sample models and of a generated assembly of 1,000 placed filleted
// solids, the area total of every face of a sample model, and 200 distances between B-spline
// faces. Both sides get their inputs ready before the clock starts.
//
// Usage: measure_bench [--rounds N]
#include "bench_support.h"
#include "measurelist.h"

#include "occ/occ_common.h"
#include "occ/solid_impl.h"
#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "zyn_testkit.h"

#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <GProp_PrincipalProps.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Trsf.hxx>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using zv::bench::Clock;

namespace {

const double kAccuracy = 0.35;

// The solids of a model as the summary walks them, and their shapes placed as OpenCASCADE
// alone would place them (a location, no copy).
struct Placed {
    std::vector<TopoDS_Shape> shapes;
    std::vector<const MbSolid*> solids;
    std::vector<MbMatrix3D> matrices;
};

Placed PlaceAll(const MbModel& model)
{
    Placed p;
    RPArray<MbItem> items;
    model.GetItems(st_Solid, MbMatrix3D::identity, items, p.matrices);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* solid = static_cast<const MbSolid*>(items[i]);
        gp_Trsf t;
        zyn::detail::RowsToTrsf(p.matrices[i].GetData(), t);
        p.solids.push_back(solid);
        p.shapes.push_back(solid->Impl().Shape().Moved(TopLoc_Location(t)));
    }
    return p;
}

double OccSummary(const Placed& placed)
{
    const auto from = Clock::now();
    GProp_GProps total;
    double area = 0.0;
    for (const TopoDS_Shape& shape : placed.shapes) {
        GProp_GProps v, s;
        BRepGProp::VolumeProperties(shape, v);
        BRepGProp::SurfaceProperties(shape, s);
        total.Add(v, 1.0);
        area += s.Mass();
    }
    const GProp_PrincipalProps pp = total.PrincipalProperties();
    volatile double sink = area + total.Mass() + pp.FirstAxisOfInertia().X();
    (void)sink;
    return zv::bench::Ms(from, Clock::now());
}

double OurSummary(const Measure::MeasureObjectList& objects)
{
    const auto from = Clock::now();
    const Measure::MeasureResultList r = Measure::computeResults(objects, Measure::Summary, &kAccuracy);
    if (r.isEmpty())
        std::printf("(summary gave nothing)\n");
    return zv::bench::Ms(from, Clock::now());
}

bool Import(MbModel& model, const std::string& path)
{
    if (!std::ifstream(path).good()) {
        std::printf("(sample %s missing: skipped)\n", path.c_str());
        return false;
    }
    const std::wstring wide(path.begin(), path.end());
    if (zyn::ImportFromFile(model, wide) != 0 && model.ItemsCount() == 0) {
        std::printf("(sample %s not read: skipped)\n", path.c_str());
        return false;
    }
    return true;
}

// Every face of every placed solid as a measured object, and the same faces placed for OCCT.
struct Faces {
    Measure::MeasureObjectList objects;
    std::vector<TopoDS_Shape> shapes;
};

Faces AllFaces(const Placed& placed)
{
    Faces f;
    for (std::size_t i = 0; i < placed.solids.size(); ++i) {
        const MbSolid& solid = *placed.solids[i];
        const zyn::detail::ShapeData& data = *solid.Impl().m_data;
        gp_Trsf t;
        zyn::detail::RowsToTrsf(placed.matrices[i].GetData(), t);
        for (std::size_t k = 0; k < solid.GetFacesCount(); ++k) {
            f.objects += Measure::createTopologyMeasures(solid.GetFace(k), placed.matrices[i], QString());
            f.shapes.push_back(data.Faces()(static_cast<int>(k + 1)).Moved(TopLoc_Location(t)));
        }
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: measure_bench [--rounds N]\n");
            return 2;
        }
    }
    zyn::detail::EnsureInit();

    std::vector<zv::bench::Pair> pairs;
    const std::string base = "/usr/share/opencascade/data/";

    // Component Summary of the sample models: the model's solids at their placements.
    std::vector<SPtr<MbModel>> models;
    std::vector<Placed> placements;
    std::vector<Measure::MeasureObjectList> summaries;
    models.reserve(3);
    placements.reserve(3);
    summaries.reserve(3);
    // bearing.iges and hammer.iges hold free surfaces, no solid: a summary has nothing to weigh.
    for (const auto& [name, file] : {std::pair<const char*, const char*>{"summary_linkrods", "step/linkrods.step"},
                                     {"summary_screw", "step/screw.step"}}) {
        SPtr<MbModel> model(new MbModel());
        if (!Import(*model, base + file))
            continue;
        models.push_back(model);
        placements.push_back(PlaceAll(*model));
        summaries.push_back(Measure::createModelMeasures(model.get(), MbMatrix3D(), QStringLiteral("Model")));
        const Placed& placed = placements.back();
        const Measure::MeasureObjectList& objects = summaries.back();
        std::printf("%s: %zu placed solids\n", file, placed.shapes.size());
        pairs.push_back(
            {name, [&objects] { return OurSummary(objects); }, [&placed] { return OccSummary(placed); }});
    }

    // A generated assembly: 1,000 placed filleted boxes on a grid, some turned; first all
    // instances of one part, then each instance holding a solid of its own (nothing to share).
    SPtr<MbSolid> part(zyn::detail::MakeSolid(zyn::testkit::MakeFilletedBox()));
    const auto grid = [&part](bool shared) {
        SPtr<MbModel> model(new MbModel());
        MbAssembly* assembly = new MbAssembly();
        for (int i = 0; i < 1000; ++i) {
            const MbCartPoint3D at(40.0 * (i % 10), 40.0 * ((i / 10) % 10), 40.0 * (i / 100));
            const MbVector3D z = i % 3 == 0 ? MbVector3D(0, 0, 1) : MbVector3D(1, i % 7, 2);
            MbItem& solid = shared ? static_cast<MbItem&>(*part) : *part->Duplicate();
            assembly->AddItem(*new MbInstance(solid, MbPlacement3D(at, z)));
        }
        model->AddItem(*assembly);
        return model;
    };
    std::vector<SPtr<MbModel>> grids = {grid(true), grid(false)};
    std::vector<Placed> gridPlaced = {PlaceAll(*grids[0]), PlaceAll(*grids[1])};
    std::vector<Measure::MeasureObjectList> gridSummaries = {
        Measure::createModelMeasures(grids[0].get(), MbMatrix3D(), QStringLiteral("Shared")),
        Measure::createModelMeasures(grids[1].get(), MbMatrix3D(), QStringLiteral("Distinct"))};
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const Measure::MeasureObjectList& objects = gridSummaries[i];
        const Placed& placed = gridPlaced[i];
        pairs.push_back({i == 0 ? "summary_1000_filleted_shared" : "summary_1000_filleted_distinct",
                         [&objects] { return OurSummary(objects); }, [&placed] { return OccSummary(placed); }});
    }

    // The area total of every face of the first sample.
    Faces faces;
    if (!placements.empty()) {
        faces = AllFaces(placements.front());
        std::printf("area total over %d faces\n", faces.objects.size());
        pairs.push_back({"area_total_faces",
                         [&] {
                             const auto from = Clock::now();
                             const auto r = Measure::computeResults(faces.objects, Measure::Area, &kAccuracy);
                             if (r.size() != 1)
                                 std::printf("(area total missing)\n");
                             return zv::bench::Ms(from, Clock::now());
                         },
                         [&] {
                             const auto from = Clock::now();
                             double area = 0.0;
                             for (const TopoDS_Shape& f : faces.shapes) {
                                 GProp_GProps s;
                                 BRepGProp::SurfaceProperties(f, s);
                                 area += s.Mass();
                             }
                             volatile double sink = area;
                             (void)sink;
                             return zv::bench::Ms(from, Clock::now());
                         }});
    }

    // 200 distances between B-spline faces: 20 wavy faces, each against ten others.
    std::vector<SPtr<MbSolid>> waves;
    std::vector<TopoDS_Shape> waveShapes;
    std::vector<std::shared_ptr<Measure::AbsMeasureObject>> waveObjects;
    for (int i = 0; i < 20; ++i) {
        const TopoDS_Shape face = zyn::testkit::MakeBSplineFace(3.0 * i, 0.37 * i);
        waves.emplace_back(zyn::detail::MakeSolid(face));
        waveShapes.push_back(face);
        waveObjects.push_back(
            Measure::createTopologyMeasures(waves.back()->GetFace(0), MbMatrix3D(), QString()).front());
    }
    std::vector<std::pair<int, int>> wavePairs;
    for (int i = 0; i < 20; ++i)
        for (int k = 1; k <= 10; ++k)
            wavePairs.emplace_back(i, (i + k) % 20);
    pairs.push_back({"distances_200_bspline",
                     [&] {
                         const auto from = Clock::now();
                         for (const auto& [a, b] : wavePairs) {
                             Measure::MeasureObjectList two;
                             two << waveObjects[a] << waveObjects[b];
                             if (Measure::computeResults(two, Measure::Distance, nullptr).size() != 1)
                                 std::printf("(distance missing)\n");
                         }
                         return zv::bench::Ms(from, Clock::now());
                     },
                     [&] {
                         const auto from = Clock::now();
                         for (const auto& [a, b] : wavePairs) {
                             BRepExtrema_DistShapeShape d(waveShapes[a], waveShapes[b]);
                             if (!d.IsDone())
                                 std::printf("(distance failed)\n");
                         }
                         return zv::bench::Ms(from, Clock::now());
                     }});

    zv::bench::PairTable table;
    table.ours = "measure";
    table.reference = "OCCT";
    table.prefix = "measure_";
    zv::bench::RunPairs(pairs, rounds, table);
    return 0;
}
