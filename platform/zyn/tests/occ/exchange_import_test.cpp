// Importing exchange formats from files and buffers, and refusing bad input.
#include "occ_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zyn::test;
namespace tk = zyn::testkit;

namespace {

const double kCylVolume = 250.0 * M_PI;

struct Fixture {
    const char* name;
    const char* file;
    std::function<bool(const std::string&)> write;
    MbeModelExchangeFormat format;
    bool stitch;
    int code;
    std::map<int, int> counts;   // IsA -> occurrences
    std::size_t distinctSolids;
    double volume;               // of distinct solids
    std::size_t triangles;       // of meshes
    std::set<std::wstring> names;
    std::set<std::uint32_t> colours;
};

std::vector<Fixture> Fixtures()
{
    using F = tk::Format;
    auto shape = [](TopoDS_Shape (*make)(), F f) {
        return [make, f](const std::string& p) { return tk::WriteShape(make(), f, p); };
    };
    return {
        {"box_step", "box.step", shape(tk::MakeBox, F::step), mxf_STEP, false, 0, {{st_Solid, 1}}, 1, 6000.0, 0, {}, {}},
        // Stitching never touches solids (sewing a solid would give back a shell).
        {"box_step_stitched", "box.step", shape(tk::MakeBox, F::step), mxf_STEP, true, 0, {{st_Solid, 1}}, 1, 6000.0, 0, {}, {}},
        {"box_iges", "box.igs", shape(tk::MakeBox, F::iges), mxf_IGES, false, 0, {{st_Solid, 1}}, 1, 6000.0, 0, {}, {}},
        {"box_stl", "box.stl", shape(tk::MakeBox, F::stl), mxf_STL, false, 0, {{st_Mesh, 1}}, 0, 0.0, 12, {}, {}},
        {"box_vrml", "box.wrl", shape(tk::MakeBox, F::vrml), mxf_VRML, false, 0, {}, 0, 0.0, 12, {}, {}},
        {"assembly_step", "asm.step", [](const std::string& p) { return tk::WriteAssemblyStep(p); }, mxf_STEP, false, 0,
         {{st_Assembly, 1}, {st_Instance, 3}, {st_Solid, 3}}, 2, 6000.0 + kCylVolume, 0,
         {L"ASM", L"BOX", L"CYL", L"BOX-2", L"CYL-1"}, {0x0000FF, 0xFF0000, 0x00FF00}},
        {"open_box_iges", "open.igs", shape(tk::MakeOpenBoxFaces, F::iges), mxf_IGES, false, 0,
         {{st_SpaceInstance, 5}}, 0, 0.0, 0, {}, {}},
        {"open_box_iges_stitched", "open.igs", shape(tk::MakeOpenBoxFaces, F::iges), mxf_IGES, true, cnv_OpenShellsLeft,
         {{st_Solid, 1}}, 1, 0.0, 0, {}, {}},
        {"free_face_step", "face.step", shape(tk::MakeFreeFace, F::step), mxf_STEP, false, 0, {{st_SpaceInstance, 1}}, 0,
         0.0, 0, {}, {}},
    };
}

TEST(OccImport, FixturesFromFilesAndBuffers)
{
    tk::TempDir dir;
    for (const Fixture& f : Fixtures()) {
        const std::string path = dir.File(f.file);
        ASSERT_TRUE(f.write(path)) << f.name;
        const std::string bytes = tk::ReadBytes(path);
        for (bool buffer : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (buffer ? " (buffer)" : " (file)"));
            MbModel model;
            ConvConvertorProperty3D props;
            props.enableAutostitch = f.stitch;
            props.autostitchPrecision = 1e-3;
            const MbeConvResType r =
                buffer ? zyn::ImportFromBuffer(model, bytes.data(), unsigned(bytes.size()), f.format, &props, nullptr)
                       : zyn::ImportFromFile(model, Wide(path), &props, nullptr);
            ASSERT_EQ(r, f.code);
            const Census c(model);
            if (f.volume > 0.0) {
                EXPECT_NEAR(c.volume, f.volume, f.volume * 1e-6);
            }
            for (const auto& [type, count] : f.counts)
                EXPECT_EQ(c.Count(type), count) << "IsA " << type;
            EXPECT_EQ(c.solids.size(), f.distinctSolids);
            if (f.triangles) {
                EXPECT_EQ(c.triangles, f.triangles);
            }
            for (const std::wstring& n : f.names)
                EXPECT_TRUE(c.names.count(n)) << std::string(n.begin(), n.end());
            for (std::uint32_t col : f.colours)
                EXPECT_TRUE(c.colours.count(col)) << std::hex << col;
        }
    }
}

TEST(OccImport, SharedPartIsOneSolidAndFaceColourReachesItsGrid)
{
    tk::TempDir dir;
    const std::string path = dir.File("asm.step");
    ASSERT_TRUE(tk::WriteAssemblyStep(path));
    MbModel model;
    ASSERT_EQ(zyn::ImportFromFile(model, Wide(path)), cnv_Success);
    ASSERT_EQ(model.ItemsCount(), 1u);
    const MbAssembly* assembly = dynamic_cast<const MbAssembly*>(model.GetItem(0));
    ASSERT_NE(assembly, nullptr);
    const MbInstance* i0 = dynamic_cast<const MbInstance*>(assembly->GetItem(0));
    const MbInstance* i1 = dynamic_cast<const MbInstance*>(assembly->GetItem(1));
    const MbInstance* i2 = dynamic_cast<const MbInstance*>(assembly->GetItem(2));
    ASSERT_TRUE(i0 && i1 && i2);
    EXPECT_EQ(i0->GetItem(), i1->GetItem());
    EXPECT_NEAR(i1->GetPlacement().GetOrigin().y, 50.0, 1e-9);
    EXPECT_NEAR(i2->GetPlacement().GetOrigin().x, 30.0, 1e-9);

    const MbSolid* cyl = dynamic_cast<const MbSolid*>(i2->GetItem());
    ASSERT_NE(cyl, nullptr);
    MbMesh mesh(false);
    cyl->CalculateMesh(MbStepData(ist_SpaceStep, 0.1), MbFormNote(false, false, true, true), mesh);
    int green = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
        if (mesh.GetGrid(g)->HasColor() && mesh.GetGrid(g)->GetColor() == 0x00FF00u)
            ++green;
    EXPECT_EQ(green, 1);
}

TEST(OccImport, BadInputFailsAndLeavesModelUnchanged)
{
    tk::TempDir dir;
    const std::string step = dir.File("good.step");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), tk::Format::step, step));
    const std::string stepBytes = tk::ReadBytes(step);
    const std::string stl = dir.File("good.stl");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), tk::Format::stl, stl));
    const std::string stlBytes = tk::ReadBytes(stl);
    const std::string wrl = dir.File("good.wrl");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), tk::Format::vrml, wrl));
    const std::string wrlBytes = tk::ReadBytes(wrl);
    const std::string igs = dir.File("good.igs");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), tk::Format::iges, igs));
    const std::string igsBytes = tk::ReadBytes(igs);

    std::string stlLying = stlBytes.substr(0, 84);
    stlLying[80] = '\xFF';
    stlLying[81] = '\xFF';
    stlLying[82] = '\xFF';
    stlLying[83] = '\x7F';  // 2^31 facets claimed, none present

    struct Case {
        const char* file;
        std::string bytes;
        std::vector<MbeConvResType> accepted;
    };
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<MbeConvResType> failed = {cnv_Error, cnv_FileOpenError, cnv_NothingImported};
    const Case cases[] = {
        {"empty.step", "", failed},
        {"empty.stl", "", failed},
        {"empty.wrl", "", failed},
        {"empty.igs", "", failed},
        {"garbage.step", garbage, failed},
        {"garbage.igs", garbage, failed},
        {"garbage.stl", garbage, failed},
        {"garbage.wrl", garbage, failed},
        {"truncated.step", stepBytes.substr(0, stepBytes.size() / 3), failed},
        {"truncated.stl", stlBytes.substr(0, stlBytes.size() - 30), failed},
        {"lying.stl", stlLying, failed},
        {"step_named.stl", stepBytes, failed},
        {"stl_named.step", stlBytes, failed},
        {"vrml1.wrl", "#VRML V1.0 ascii\nSeparator { }\n", failed},
        {"vrml_garbage.wrl", "#VRML V2.0 utf8\n" + garbage, failed},
        {"truncated.wrl", wrlBytes.substr(0, wrlBytes.size() / 2), failed},
        {"truncated.igs", igsBytes.substr(0, igsBytes.size() / 2), failed},
        {"text.sat", "not acis", {cnv_UnsupportedFormat}},
        {"text.x_t", "not parasolid", {cnv_UnsupportedFormat}},
        {"text.jt", "not jt", {cnv_UnsupportedFormat}},
        {"text.unknown", "what", {cnv_UnknownExtension}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(tk::WriteBytes(path, c.bytes));
        MbModel model;
        SPtr<MbSolid> keep(zyn::detail::MakeSolid(tk::MakeBox()));
        model.AddItem(*keep);
        const MbeConvResType r = zyn::ImportFromFile(model, Wide(path));
        EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), r), c.accepted.end()) << "result " << r;
        EXPECT_EQ(model.ItemsCount(), 1u);
        EXPECT_EQ(model.GetItem(0), keep.get());
    }
    // Buffers of formats with no reader here.
    for (MbeModelExchangeFormat f : {mxf_ACIS, mxf_JT, mxf_Parasolid}) {
        MbModel model;
        EXPECT_EQ(zyn::ImportFromBuffer(model, "abc", 3, f), cnv_UnsupportedFormat);
        EXPECT_EQ(model.ItemsCount(), 0u);
    }
}

TEST(OccImport, ProgressStagesAndCancellation)
{
    tk::TempDir dir;
    const std::string path = dir.File("asm.step");
    ASSERT_TRUE(tk::WriteAssemblyStep(path, 50));

    RecordingIndicator rec;
    MbModel model;
    ASSERT_EQ(zyn::ImportFromFile(model, Wide(path), nullptr, &rec), cnv_Success);
    const std::set<int> seen(rec.stages.begin(), rec.stages.end());
    for (int stage : {pbarId_ReadFile, pbarId_TransferRoots, pbarId_NamesAndColours, pbarId_BuildItems})
        EXPECT_TRUE(seen.count(stage)) << stage;
    EXPECT_FALSE(rec.overshoot);
    EXPECT_TRUE(rec.success);
    EXPECT_EQ(Census(model).Count(st_Instance), 53);

    // Cancelled before the call, and during the transfer: nothing is added.
    for (int at : {-2, int(pbarId_TransferRoots), int(pbarId_BuildItems)}) {
        SCOPED_TRACE(at);
        RecordingIndicator cancel;
        if (at == -2)
            cancel.cancel = true;
        else
            cancel.cancelAtStage = at;
        MbModel m;
        EXPECT_EQ(zyn::ImportFromFile(m, Wide(path), nullptr, &cancel), cnv_Cancelled);
        EXPECT_EQ(m.ItemsCount(), 0u);
    }
}

}  // namespace
