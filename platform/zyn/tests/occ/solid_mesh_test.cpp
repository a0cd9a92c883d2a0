// Solids: tessellation (identifiers, seams, accuracy, orientation, concurrent meshing) and moves.
#include "occ_test_util.h"
#include "zyn/box.h"
#include "zyn/constants.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Bnd_Box.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace zyn::test;
namespace tk = zyn::testkit;

namespace {

// Shared by every meshing in these tests, so that differences in the result come from the shape or
// the sag and not from the settings.
const MbFormNote kNote(false, false, true, true, false);

// Volume enclosed by the grids (divergence theorem); positive when triangles face outwards.
double SignedVolume(const MbMesh& mesh)
{
    // Adds the signed volume of the tetrahedron between the origin and each triangle. For (1, 0,
    // 0), (0, 1, 0), (0, 0, 1) that is 1/6, and swapping two corners gives -1/6. The sum is the
    // enclosed volume only if the grids close up together.
    double v = 0.0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
        const MbGrid& grid = *mesh.GetGrid(g);
        for (std::size_t t = 0; t < grid.TrianglesCount(); ++t) {
            std::uint32_t a, b, c;
            if (!grid.GetTriangleIndex(t, a, b, c))
                continue;
            MbCartPoint3D p, q, r;
            grid.GetPoint(a, p);
            grid.GetPoint(b, q);
            grid.GetPoint(c, r);
            v += (p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) + p.z * (q.x * r.y - q.y * r.x)) /
                 6.0;
        }
    }
    return v;
}

// Collects the name hashes of one kind of topology item. The kind is part of each loop condition,
// so at most one of the loops runs.
std::set<SimpleName> Hashes(const MbSolid& s, MbeTopologyType kind)
{
    std::set<SimpleName> out;
    for (std::size_t i = 0; i < s.GetFacesCount() && kind == tt_Face; ++i)
        out.insert(s.GetFace(i)->GetName().Hash());
    // Degenerate edges are left out because they have no length to draw and so no polyline to be
    // matched with.
    for (std::size_t i = 0; i < s.GetEdgesCount() && kind == tt_CurveEdge; ++i)
        if (!s.GetEdge(i)->IsDegenerate())
            out.insert(s.GetEdge(i)->GetName().Hash());
    for (std::size_t i = 0; i < s.GetVerticesCount() && kind == tt_Vertex; ++i)
        out.insert(s.GetVertex(i)->GetName().Hash());
    return out;
}

// Meshes each shape at three sags and checks the same rules each time: the mesh identifiers are
// those of the topology, seams are hidden, triangles face outwards and stay close to their face.
TEST(OccMesh, InvariantsOverShapesAndSags)
{
    struct Shape {
        const char* name;
        TopoDS_Shape (*make)();
        std::size_t seams;
    };
    const Shape shapes[] = {
        {"box", tk::MakeBox, 0}, {"cylinder", tk::MakeCylinder, 1}, {"frustum", tk::MakeFrustum, 1}};
    for (const Shape& sh : shapes) {
        // One solid serves all three sags, so each finer meshing starts from a solid that was
        // already meshed more coarsely.
        SPtr<MbSolid> solid(zyn::detail::MakeSolid(sh.make()));
        const double volume = Volume(*solid);
        for (double sag : {1.0, 0.1, 0.01}) {
            SCOPED_TRACE(std::string(sh.name) + " sag " + std::to_string(sag));
            MbMesh mesh(false);
            solid->CalculateMesh(MbStepData(ist_SpaceStep, sag), kNote, mesh);

            std::set<SimpleName> grids, polys, apexes;
            std::size_t hidden = 0;
            for (std::size_t i = 0; i < mesh.GridsCount(); ++i)
                grids.insert(mesh.GetGrid(i)->GetPrimitiveName());
            for (std::size_t i = 0; i < mesh.PolygonsCount(); ++i) {
                polys.insert(mesh.GetPolygon(i)->GetPrimitiveName());
                // The seam is where a closed surface meets itself; its polyline exists but is not
                // visible, so the hidden count must equal the shape's seams.
                hidden += mesh.GetPolygon(i)->IsVisible() ? 0 : 1;
            }
            for (std::size_t i = 0; i < mesh.ApexCount(); ++i)
                apexes.insert(mesh.GetApex(i)->GetPrimitiveName());
            // Comparing whole sets works both ways: no face may lack a grid, and no grid may carry
            // a name unknown to the solid.
            EXPECT_EQ(grids, Hashes(*solid, tt_Face));
            EXPECT_EQ(polys, Hashes(*solid, tt_CurveEdge));
            EXPECT_EQ(apexes, Hashes(*solid, tt_Vertex));
            EXPECT_EQ(hidden, sh.seams);
            // Each identifier leads back to exactly its topology item.
            for (SimpleName id : grids) {
                const MbTopologyItem* t = solid->FindByHash(id);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->IsA(), tt_Face);
                EXPECT_EQ(t->GetName().Hash(), id);
            }

            // Outward orientation and closeness to the exact volume (a coarse sag cuts more off).
            EXPECT_NEAR(SignedVolume(mesh), volume, volume * (sag >= 1.0 ? 0.05 : 0.02));

            // Triangle centroids lie within the sag of their face.
            for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
                const MbGrid& grid = *mesh.GetGrid(g);
                // Cannot be null here, since the loop above has already asserted that every grid
                // identifier is found.
                const MbTopologyItem* face = solid->FindByHash(grid.GetPrimitiveName());
                // The index is passed on unshifted, so the topology item must be numbered in the
                // same way as the shape map.
                const TopoDS_Shape& f = solid->Impl().m_data->Faces()(static_cast<int>(face->GetIndex()));
                // Takes only a few samples, as each one costs an exact distance computation. With
                // 100 triangles the step is 25 and four are tested; below eight the step is 1 and
                // all are.
                for (std::size_t t = 0; t < grid.TrianglesCount();
                     t += std::max<std::size_t>(1, grid.TrianglesCount() / 4)) {
                    std::uint32_t a, b, c;
                    ASSERT_TRUE(grid.GetTriangleIndex(t, a, b, c));
                    MbCartPoint3D p, q, r;
                    grid.GetPoint(a, p);
                    grid.GetPoint(b, q);
                    grid.GetPoint(c, r);
                    const gp_Pnt centre((p.x + q.x + r.x) / 3, (p.y + q.y + r.y) / 3, (p.z + q.z + r.z) / 3);
                    BRepExtrema_DistShapeShape d(f, BRepBuilderAPI_MakeVertex(centre).Vertex());
                    ASSERT_TRUE(d.IsDone());
                    // A little slack over the sag: for 0.1 the limit is 0.1011.
                    EXPECT_LE(d.Value(), sag * 1.01 + 1e-4);
                }
            }
        }
    }
}

TEST(OccMesh, FinerSagGivesMoreTrianglesAndCoarserSagFewerAgain)
{
    SPtr<MbSolid> cyl(zyn::detail::MakeSolid(tk::MakeCylinder()));
    // Uses a new mesh for each call, so the count is that of one meshing; the solid is the same
    // throughout and may carry state from one call to the next.
    auto triangles = [&](double sag) {
        MbMesh mesh(false);
        cyl->CalculateMesh(MbStepData(ist_SpaceStep, sag), kNote, mesh);
        std::size_t n = 0;
        for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
            n += mesh.GetGrid(g)->TrianglesCount();
        return n;
    };
    const std::size_t coarse = triangles(0.1);
    const std::size_t fine = triangles(0.01);
    EXPECT_GT(fine, coarse);
    EXPECT_EQ(triangles(0.1), coarse); // an existing fine mesh is not kept for a coarser sag
}

// Two kinds of concurrency run at once: eight solids with a thread each, and one solid meshed by
// two threads at different sags.
TEST(OccMesh, DistinctSolidsInParallelAndOneSolidFromTwoThreads)
{
    std::vector<SPtr<MbSolid>> solids;
    for (int i = 0; i < 8; ++i)
        solids.emplace_back(zyn::detail::MakeSolid(i % 2 ? tk::MakeCylinder() : tk::MakeFrustum()));
    SPtr<MbSolid> shared(zyn::detail::MakeSolid(tk::MakeCylinder()));
    // Computed before any thread starts, so the main thread does not touch the solid while it is
    // being meshed.
    const double sharedVolume = Volume(*shared);

    // Sized in advance: each thread writes only its own element, so no lock is needed and nothing
    // is moved while they run.
    std::vector<double> volumes(solids.size()), sharedVolumes(2);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable changes while the thread runs.
    for (std::size_t i = 0; i < solids.size(); ++i)
        threads.emplace_back([&, i] {
            MbMesh mesh(false);
            solids[i]->CalculateMesh(MbStepData(ist_SpaceStep, 0.02), kNote, mesh);
            volumes[i] = SignedVolume(mesh);
        });
    for (int k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            // Repeated so that the two sags have more chances to overlap; each round must give a
            // complete mesh, whichever thread meshed last.
            for (int round = 0; round < 3; ++round) {
                MbMesh mesh(false);
                shared->CalculateMesh(MbStepData(ist_SpaceStep, k ? 0.05 : 0.2), kNote, mesh);
                sharedVolumes[k] = SignedVolume(mesh);
            }
        });
    // All threads must be finished before the results are read and before the vectors and solids
    // they refer to go away.
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < solids.size(); ++i)
        EXPECT_NEAR(volumes[i], Volume(*solids[i]), Volume(*solids[i]) * 0.02);
    for (double v : sharedVolumes)
        EXPECT_NEAR(v, sharedVolume, sharedVolume * 0.02);
}

// The box before meshing is only a fast bound; once meshed, every caller gets the box of the
// triangulation, within the sag of the exact box, and the same again after a native round trip
// and the same meshing.
TEST(OccMesh, TheMeshedBoxIsTightAndSurvivesARoundTrip)
{
    const double sag = 0.01;
    SPtr<MbSolid> solid(zyn::detail::MakeSolid(tk::MakeSplineSolid()));
    Bnd_Box exactBox;
    // The two false arguments leave out any triangulation and the shape tolerance, so the box
    // comes from the geometry itself.
    BRepBndLib::AddOptimal(tk::MakeSplineSolid(), exactBox, Standard_False, Standard_False);
    double e[6];
    exactBox.Get(e[0], e[1], e[2], e[3], e[4], e[5]);
    const MbCube exact(MbCartPoint3D(e[0], e[1], e[2]), MbCartPoint3D(e[3], e[4], e[5]));
    EXPECT_NEAR(exact.pmax.z - exact.pmin.z, 10.0, 1e-6);

    // The fixture is a fair one: its fast bound is loose.
    MbCube before;
    solid->AddYourGabaritTo(before);
    // If the first box were already tight, the checks after meshing would prove nothing; it must
    // exceed the exact one by more than 1 in X and Y together.
    EXPECT_GT(before.GetLengthX() + before.GetLengthY(), exact.GetLengthX() + exact.GetLengthY() + 1.0)
        << testing::PrintToString(before);

    MbMesh mesh(false);
    solid->CalculateMesh(MbStepData(ist_SpaceStep, sag), kNote, mesh);
    MbCube meshed;
    solid->AddYourGabaritTo(meshed);
    // Goes through x, y and z. The triangulation may differ from the exact surface by up to the
    // sag, so that is the tolerance on each side.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR((&meshed.pmin.x)[k], (&exact.pmin.x)[k], sag);
        EXPECT_NEAR((&meshed.pmax.x)[k], (&exact.pmax.x)[k], sag);
    }
    // The model's box and the local-box query say the same.
    SPtr<MbModel> model(new MbModel(0));
    model->AddItem(*solid);
    MbCube whole;
    model->AddYourGabaritTo(whole);
    // No sag tolerance here: all queries are to answer from the same meshing.
    EXPECT_TRUE(whole == meshed) << testing::PrintToString(whole);
    MbCube local;
    solid->CalculateLocalGabarit(MbMatrix3D(), local);
    EXPECT_TRUE(local == meshed) << testing::PrintToString(local);

    tk::TempDir dir;
    const std::wstring path = Wide(dir.File("spline.zyn"));
    ASSERT_EQ(zyn::ExportIntoFile(*model, path), cnv_Success);
    MbModel back;
    ASSERT_EQ(zyn::ImportFromFile(back, path), cnv_Success);
    // Checked before the iterator is dereferenced, which is not allowed on an empty model.
    ASSERT_NE(back.CBegin(), back.CEnd());
    MbItem* read = *back.CBegin();
    MbMesh again(false);
    // The imported solid has to be meshed with the same sag first; otherwise the comparison would
    // be with the box of some other state.
    read->CalculateMesh(MbStepData(ist_SpaceStep, sag), kNote, again);
    MbCube after;
    read->AddYourGabaritTo(after);
    EXPECT_TRUE(after == meshed) << testing::PrintToString(after) << " " << testing::PrintToString(meshed);

    // A finer meshing answers its own box, not the first one.
    solid->CalculateMesh(MbStepData(ist_SpaceStep, sag / 10), kNote, mesh);
    MbCube finer;
    solid->AddYourGabaritTo(finer);
    // An equal box would mean that the one from the first meshing had been kept.
    EXPECT_FALSE(finer == meshed);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((&finer.pmin.x)[k], (&exact.pmin.x)[k], sag / 10) << k;
        EXPECT_NEAR((&finer.pmax.x)[k], (&exact.pmax.x)[k], sag / 10) << k;
    }
}

// A moved or turned solid carries its shape and keeps its faces.
TEST(OccSolid, MoveAndRotateCarryTheShape)
{
    SPtr<MbSolid> moved(zyn::detail::MakeSolid(tk::MakeBox())); // 10 x 20 x 30 at the origin
    SPtr<MbSolid> turned(zyn::detail::MakeSolid(tk::MakeBox()));
    // Taken before the move, to be compared with the same face afterwards.
    const MbFace* face = moved->GetFace(0);
    moved->Move(MbVector3D(1, -2, 3));
    // A quarter turn about z takes (x, y) to (-y, x), so the 10 x 20 base then covers x from -20
    // to 0 and y from 0 to 10, while z stays 0 to 30.
    turned->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), Math::PI / 2);
    MbCube a, b;
    moved->AddYourGabaritTo(a);
    turned->AddYourGabaritTo(b);
    EXPECT_LT(a.pmin.DistanceToPoint(MbCartPoint3D(1, -2, 3)), 1e-6) << testing::PrintToString(a);
    // The far corner (10, 20, 30) moved by (1, -2, 3).
    EXPECT_LT(a.pmax.DistanceToPoint(MbCartPoint3D(11, 18, 33)), 1e-6) << testing::PrintToString(a);
    EXPECT_LT(b.pmin.DistanceToPoint(MbCartPoint3D(-20, 0, 0)), 1e-6) << testing::PrintToString(b);
    EXPECT_LT(b.pmax.DistanceToPoint(MbCartPoint3D(0, 10, 30)), 1e-6) << testing::PrintToString(b);
    // The same object, not just an equal face, so a face pointer held by a caller still belongs to
    // the solid after the move.
    EXPECT_EQ(moved->GetFace(0), face);
    // The volume is integrated from the turned shape and must still be 10 * 20 * 30.
    EXPECT_NEAR(Volume(*turned), 6000.0, 1e-6);
}

} // namespace
