// The measurement plug-in's computations beside OpenCASCADE alone on the same placed shapes:
// the Component Summary of sample models and of a generated assembly of 1,000 placed filleted
// solids, the area total of every face of a sample model, and 200 distances between B-spline
// faces. Both sides get their inputs ready before the clock starts and do the same work: where
// our summary integrates a part shared by many instances once, OpenCASCADE's side integrates it
// once too and places the results. Every row checks that both sides found the same volume, area
// or distance; a row whose figures differ or are missing is a failure, not a ratio.
//
// Usage: measure_bench [--rounds N]
#include "bench_support.h"
#include "measurelist.h"

#include "zyn/assembly.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/occ_shapes.h"
#include "zyn/solid.h"
#include "zyn_testkit.h"

#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <GProp_PrincipalProps.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_TShape.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>
#include <math_Jacobi.hxx>
#include <math_Matrix.hxx>

#include <cmath>
#include <map>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using zv::bench::Clock;

namespace {

const double kAccuracy = 0.35;

// What each side found on its last run of a row.
struct Found {
    double ours = 0.0;
    double reference = 0.0;
};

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
        zyn::occ::ToTrsf(p.matrices[i], t);
        p.solids.push_back(solid);
        p.shapes.push_back(zyn::occ::ShapeOf(*solid).Moved(TopLoc_Location(t)));
    }
    return p;
}

// A part's properties in its own frame, integrated once however many instances place it.
struct PartProps {
    double volume = 0.0;
    double area = 0.0;
    gp_Pnt centre;
    gp_Mat inertia; // about the centre
};

// The summary as OpenCASCADE alone gives it: each distinct part integrated once, its volume,
// area, centre and inertia placed for every instance, then the principal axes of the whole.
double OccSummary(const Placed& placed, double& volumeOut, double& areaOut)
{
    const auto from = Clock::now();
    std::map<const TopoDS_TShape*, PartProps> parts;
    double volume = 0.0;
    double area = 0.0;
    gp_XYZ moment(0, 0, 0);
    std::vector<std::pair<gp_Pnt, const PartProps*>> placedParts;
    std::vector<gp_Mat> rotations;
    placedParts.reserve(placed.shapes.size());
    for (const TopoDS_Shape& shape : placed.shapes) {
        auto [it, fresh] = parts.try_emplace(shape.TShape().get());
        PartProps& part = it->second;
        if (fresh) {
            const TopoDS_Shape own = shape.Located(TopLoc_Location());
            GProp_GProps v, s;
            BRepGProp::VolumeProperties(own, v);
            BRepGProp::SurfaceProperties(own, s);
            part.volume = v.Mass();
            part.area = s.Mass();
            part.centre = v.CentreOfMass();
            part.inertia = v.MatrixOfInertia();
        }
        const gp_Trsf t = shape.Location().Transformation();
        const gp_Pnt centre = part.centre.Transformed(t);
        volume += part.volume;
        area += part.area;
        moment += centre.XYZ() * part.volume;
        placedParts.emplace_back(centre, &part);
        rotations.push_back(t.VectorialPart());
    }
    const gp_XYZ whole = volume > 0.0 ? moment / volume : gp_XYZ(0, 0, 0);
    gp_Mat total(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (std::size_t i = 0; i < placedParts.size(); ++i) {
        const gp_Mat& r = rotations[i];
        gp_Mat turned = r * placedParts[i].second->inertia * r.Transposed();
        const gp_XYZ d = placedParts[i].first.XYZ() - whole;
        const double m = placedParts[i].second->volume;
        const double dd = d.SquareModulus();
        for (int a = 1; a <= 3; ++a)
            for (int b = 1; b <= 3; ++b)
                turned(a, b) += m * ((a == b ? dd : 0.0) - d.Coord(a) * d.Coord(b));
        total += turned;
    }
    math_Matrix m(1, 3, 1, 3);
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b)
            m(a, b) = total(a, b);
    math_Jacobi axes(m);
    volatile double sink = axes.IsDone() ? axes.Value(1) : 0.0;
    (void)sink;
    const double ms = zv::bench::Ms(from, Clock::now());
    volumeOut = volume;
    areaOut = area;
    return ms;
}

double OurSummary(const Measure::MeasureObjectList& objects, double& volumeOut, double& areaOut)
{
    const auto from = Clock::now();
    const Measure::MeasureResultList r = Measure::computeResults(objects, Measure::Summary, &kAccuracy);
    const double ms = zv::bench::Ms(from, Clock::now());
    volumeOut = 0.0;
    areaOut = 0.0;
    for (const auto& result : r) {
        volumeOut += result.value(Measure::Volume).toDouble();
        areaOut += result.value(Measure::AreaValue).toDouble();
    }
    return ms;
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
        gp_Trsf t;
        zyn::occ::ToTrsf(placed.matrices[i], t);
        for (std::size_t k = 0; k < solid.GetFacesCount(); ++k) {
            f.objects += Measure::createTopologyMeasures(solid.GetFace(k), placed.matrices[i], QString());
            f.shapes.push_back(zyn::occ::FaceOf(solid, k).Moved(TopLoc_Location(t)));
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
    zyn::occ::Init();

    std::vector<zv::bench::Pair> pairs;
    // What each row found, checked after the table: a pair of figures per row.
    std::vector<std::vector<Found>> found;
    found.reserve(16);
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
        found.push_back(std::vector<Found>(2));
        std::vector<Found>& f = found.back();
        pairs.push_back({name, [&objects, &f] { return OurSummary(objects, f[0].ours, f[1].ours); },
                         [&placed, &f] { return OccSummary(placed, f[0].reference, f[1].reference); }});
    }

    // A generated assembly: 1,000 placed filleted boxes on a grid, some turned; first all
    // instances of one part, then each instance holding a solid of its own (nothing to share).
    SPtr<MbSolid> part(zyn::occ::MakeSolid(zyn::testkit::MakeFilletedBox()));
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
        found.push_back(std::vector<Found>(2));
        std::vector<Found>& f = found.back();
        pairs.push_back({i == 0 ? "summary_1000_filleted_shared" : "summary_1000_filleted_distinct",
                         [&objects, &f] { return OurSummary(objects, f[0].ours, f[1].ours); },
                         [&placed, &f] { return OccSummary(placed, f[0].reference, f[1].reference); }});
    }

    // The area total of every face of the first sample.
    Faces faces;
    if (!placements.empty()) {
        faces = AllFaces(placements.front());
        std::printf("area total over %d faces\n", faces.objects.size());
        found.push_back(std::vector<Found>(1));
        std::vector<Found>& f = found.back();
        pairs.push_back({"area_total_faces",
                         [&] {
                             const auto from = Clock::now();
                             const auto r = Measure::computeResults(faces.objects, Measure::Area, &kAccuracy);
                             const double ms = zv::bench::Ms(from, Clock::now());
                             f[0].ours = r.size() == 1 ? r.front().value(Measure::AreaValue).toDouble() : 0.0;
                             return ms;
                         },
                         [&] {
                             const auto from = Clock::now();
                             double area = 0.0;
                             for (const TopoDS_Shape& face : faces.shapes) {
                                 GProp_GProps s;
                                 BRepGProp::SurfaceProperties(face, s);
                                 area += s.Mass();
                             }
                             const double ms = zv::bench::Ms(from, Clock::now());
                             f[0].reference = area;
                             return ms;
                         }});
    }

    // 200 distances between B-spline faces: 20 wavy faces, each against ten others.
    std::vector<SPtr<MbSolid>> waves;
    std::vector<TopoDS_Shape> waveShapes;
    std::vector<std::shared_ptr<Measure::AbsMeasureObject>> waveObjects;
    for (int i = 0; i < 20; ++i) {
        const TopoDS_Shape face = zyn::testkit::MakeBSplineFace(3.0 * i, 0.37 * i);
        waves.emplace_back(zyn::occ::MakeSolid(face));
        waveShapes.push_back(face);
        waveObjects.push_back(
            Measure::createTopologyMeasures(waves.back()->GetFace(0), MbMatrix3D(), QString()).front());
    }
    std::vector<std::pair<int, int>> wavePairs;
    for (int i = 0; i < 20; ++i)
        for (int k = 1; k <= 10; ++k)
            wavePairs.emplace_back(i, (i + k) % 20);
    found.push_back(std::vector<Found>(1));
    std::vector<Found>& distances = found.back();
    pairs.push_back({"distances_200_bspline",
                     [&] {
                         double sum = 0.0;
                         bool all = true;
                         const auto from = Clock::now();
                         for (const auto& [a, b] : wavePairs) {
                             Measure::MeasureObjectList two;
                             two << waveObjects[a] << waveObjects[b];
                             const auto r = Measure::computeResults(two, Measure::Distance, nullptr);
                             if (r.size() == 1)
                                 sum += r.front().value(Measure::Main).toDouble();
                             else
                                 all = false;
                         }
                         const double ms = zv::bench::Ms(from, Clock::now());
                         distances[0].ours = all ? sum : 0.0;
                         return ms;
                     },
                     [&] {
                         double sum = 0.0;
                         bool all = true;
                         const auto from = Clock::now();
                         for (const auto& [a, b] : wavePairs) {
                             BRepExtrema_DistShapeShape d(waveShapes[a], waveShapes[b]);
                             if (d.IsDone())
                                 sum += d.Value();
                             else
                                 all = false;
                         }
                         const double ms = zv::bench::Ms(from, Clock::now());
                         distances[0].reference = all ? sum : 0.0;
                         return ms;
                     }});

    zv::bench::PairTable table;
    table.ours = "measure";
    table.reference = "OCCT";
    table.prefix = "measure_";
    zv::bench::RunPairs(pairs, rounds, table);

    // Both sides must have found the same figures, on every row.
    int failed = 0;
    const char* what[] = {"volume", "area"};
    for (std::size_t i = 0; i < pairs.size() && i < found.size(); ++i) {
        for (std::size_t k = 0; k < found[i].size(); ++k) {
            const Found& f = found[i][k];
            const char* figure = found[i].size() == 2 ? what[k] : pairs[i].name == "distances_200_bspline" ? "distance sum" : "area";
            const double scale = std::max(std::fabs(f.ours), std::fabs(f.reference));
            const bool same = f.ours > 0.0 && f.reference > 0.0 && std::fabs(f.ours - f.reference) <= 1e-3 * scale;
            std::printf("%s %s: ours %.6g, OCCT %.6g: %s\n", pairs[i].name.c_str(), figure, f.ours, f.reference,
                        same ? "same" : "DIFFERENT OR MISSING (row failed)");
            failed += same ? 0 : 1;
        }
    }
    return failed == 0 ? 0 : 1;
}
