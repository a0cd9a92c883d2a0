// Importing exchange formats from files and buffers, and refusing bad input.
#include "foreign_formats.h"
#include "occ_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zyn::test;
namespace tk = zyn::testkit;

namespace {

// About 785.4; added to the box's 6000 wherever both parts of the assembly are expected.
const double kCylVolume = 250.0 * M_PI;

using FixtureWriter = std::function<bool(const std::string& path)>;

// One fixture file and what importing it must give. Rows are built by name, field by field.
struct ImportRow {
    // Becomes part of the GoogleTest name, so it has to be unique among the rows and hold only
    // letters, digits and underscores.
    std::string name;
    // The extension matters: an import from a file is given the path and no format.
    std::string file;
    FixtureWriter write;
    // Handed to the importer only for the buffer source, where there is no file name to go by.
    MbeModelExchangeFormat format = mxf_None;
    bool stitch = false;
    double precision = 1e-3;
    MbeConvResType result = cnv_Success;
    // Types left out of the map are not checked, so a row need not list everything its model
    // holds.
    std::map<int, int> counts; // IsA -> occurrences
    // Compared for every row, unlike the volume and triangles: the default of zero demands a model
    // without solids.
    std::size_t distinctSolids = 0;
    double volume = 0.0;       // of distinct solids; 0: not checked
    std::size_t triangles = 0; // of meshes; 0: not checked
    // Names and colours are required, not exhaustive: extra ones in the model do not fail the row.
    std::set<std::wstring> names;
    std::set<std::uint32_t> colours;

    ImportRow(std::string rowName, std::string fileName, MbeModelExchangeFormat fileFormat, FixtureWriter writer)
        : name(std::move(rowName)), file(std::move(fileName)), write(std::move(writer)), format(fileFormat)
    {
    }

    ImportRow& Stitched(double sewingPrecision = 1e-3)
    {
        stitch = true;
        precision = sewingPrecision;
        return *this;
    }
    ImportRow& Result(MbeConvResType r)
    {
        result = r;
        return *this;
    }
    // A second call for the same type replaces the first number; it does not add to it.
    ImportRow& Count(MbeSpaceType type, int n)
    {
        counts[type] = n;
        return *this;
    }
    // A part placed twice counts once in both numbers. Pass a volume of 0.0 to check the number of
    // solids alone, as the open shell row does.
    ImportRow& Solids(std::size_t distinct, double totalVolume)
    {
        distinctSolids = distinct;
        volume = totalVolume;
        return *this;
    }
    ImportRow& Triangles(std::size_t n)
    {
        triangles = n;
        return *this;
    }
    ImportRow& Names(std::set<std::wstring> n)
    {
        names = std::move(n);
        return *this;
    }
    ImportRow& Colours(std::set<std::uint32_t> c)
    {
        colours = std::move(c);
        return *this;
    }
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the object's raw bytes.
void PrintTo(const ImportRow& row, std::ostream* os)
{
    *os << row.name;
}

ImportRow ShapeRow(const char* name, const char* file, TopoDS_Shape (*make)(), MbeModelExchangeFormat format)
{
    // The shape is made when the test calls the writer, not when the table is built. Both captures
    // are by value because the lambda outlives this call.
    return ImportRow(name, file, format,
                     [make, format](const std::string& p) { return tk::WriteShape(make(), format, p); });
}

std::vector<ImportRow> ImportRows()
{
    // In the assembly row the box is placed twice and the cylinder once: three solids by
    // occurrence, two distinct, and a volume of 6000 + 785.4 = 6785.4. The tiny box is scaled by
    // 0.001, so its volume is 6000 * 0.001^3 = 6e-6.
    return {
        ShapeRow("box_step", "box.step", tk::MakeBox, mxf_STEP).Count(st_Solid, 1).Solids(1, 6000.0),
        // Stitching never touches solids (sewing a solid would give back a shell).
        ShapeRow("box_step_stitched", "box.step", tk::MakeBox, mxf_STEP)
            .Stitched()
            .Count(st_Solid, 1)
            .Solids(1, 6000.0),
        ShapeRow("box_iges", "box.igs", tk::MakeBox, mxf_IGES).Count(st_Solid, 1).Solids(1, 6000.0),
        ShapeRow("box_stl", "box.stl", tk::MakeBox, mxf_STL).Count(st_Mesh, 1).Triangles(12),
        ShapeRow("box_vrml", "box.wrl", tk::MakeBox, mxf_VRML).Triangles(12),
        ImportRow("assembly_step", "asm.step", mxf_STEP,
                  [](const std::string& p) { return tk::WriteAssemblyStep(p); })
            .Count(st_Assembly, 1)
            .Count(st_Instance, 3)
            .Count(st_Solid, 3)
            .Solids(2, 6000.0 + kCylVolume)
            .Names({L"ASM", L"BOX", L"CYL", L"BOX-2", L"CYL-1"})
            .Colours({0x0000FF, 0xFF0000, 0x00FF00}),
        ShapeRow("open_box_iges", "open.igs", tk::MakeOpenBoxFaces, mxf_IGES).Count(st_SpaceInstance, 5),
        ShapeRow("open_box_iges_stitched", "open.igs", tk::MakeOpenBoxFaces, mxf_IGES)
            .Stitched()
            .Result(cnv_OpenShellsLeft)
            .Count(st_Solid, 1)
            .Solids(1, 0.0),
        ShapeRow("free_face_step", "face.step", tk::MakeFreeFace, mxf_STEP).Count(st_SpaceInstance, 1),
        // A body written as six separate surfaces, each a root of the file: sewn together, they
        // close into one solid.
        ImportRow("box_faces_iges", "faces.igs", mxf_IGES,
                  [](const std::string& p) { return tk::WriteBoxFacesIges(p); })
            .Count(st_SpaceInstance, 6),
        ImportRow("box_faces_iges_stitched", "faces.igs", mxf_IGES,
                  [](const std::string& p) { return tk::WriteBoxFacesIges(p); })
            .Stitched()
            .Count(st_Solid, 1)
            .Solids(1, 6000.0),
        // A precision larger than the part itself is held to a hundredth of its size, which still
        // closes it.
        ImportRow("tiny_box_faces_iges_coarse_stitch", "tiny.igs", mxf_IGES,
                  [](const std::string& p) { return tk::WriteBoxFacesIges(p, 0.001); })
            .Stitched(0.3)
            .Count(st_Solid, 1)
            .Solids(1, 6000.0e-9),
    };
}

enum class Source { file, buffer };

void PrintTo(Source source, std::ostream* os)
{
    *os << (source == Source::buffer ? "buffer" : "file");
}

using zyn::detail::ImportIsolation;

// Sets where imports run for one test.
class Isolated
{
public:
    // The old setting is read in the initialiser list, before the body replaces it.
    explicit Isolated(ImportIsolation isolation) : m_saved(zyn::detail::GetImportIsolation())
    {
        zyn::detail::SetImportIsolation(isolation);
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so the
    // setting does not leak into later tests.
    ~Isolated() { zyn::detail::SetImportIsolation(m_saved); }

private:
    ImportIsolation m_saved;
};

// Each row in the worker process (the default) and in this one: the same model either way.
class OccImportRows : public testing::TestWithParam<std::tuple<ImportRow, Source, ImportIsolation>>
{};

// Writes the row's fixture into a fresh folder, imports it by the chosen route and compares a
// census of the model with the row. The expected values do not depend on the source or on where
// the import runs, so a difference between the routes shows up as a failure in one variant.
TEST_P(OccImportRows, ModelHoldsWhatTheFileHolds)
{
    const auto& [row, source, isolation] = GetParam();
    // Has to be a named object: an unnamed temporary would restore the old setting at the end of
    // this statement, before the import.
    const Isolated where(isolation);
    tk::TempDir dir;
    const std::string path = dir.File(row.file);
    ASSERT_TRUE(row.write(path));
    const std::string bytes = tk::ReadBytes(path);
    MbModel model;
    ConvConvertorProperty3D props;
    props.enableAutostitch = row.stitch;
    // Set for every row, but rows that do not stitch leave it at its default of 1e-3.
    props.autostitchPrecision = row.precision;
    const MbeConvResType r =
        source == Source::buffer
            ? zyn::ImportFromBuffer(model, bytes.data(), unsigned(bytes.size()), row.format, &props)
            : zyn::ImportFromFile(model, Wide(path), &props);
    // Success is not assumed: the open shell row expects cnv_OpenShellsLeft and still has its
    // model checked below.
    ASSERT_EQ(r, row.result) << zyn::LastExchangeMessage();
    const Census c(model);
    // The tolerance is relative, so one rule suits every size: 0.006 for the 6000 box and 6e-12
    // for the tiny one of 6e-6.
    if (row.volume > 0.0) {
        EXPECT_NEAR(c.volume, row.volume, row.volume * 1e-6);
    }
    for (const auto& [type, count] : row.counts)
        EXPECT_EQ(c.Count(type), count) << "IsA " << type;
    EXPECT_EQ(c.solids.size(), row.distinctSolids);
    if (row.triangles) {
        EXPECT_EQ(c.triangles, row.triangles);
    }
    // Narrowing character by character gives a readable message only for ASCII names, which the
    // rows use.
    for (const std::wstring& n : row.names)
        EXPECT_TRUE(c.names.count(n)) << std::string(n.begin(), n.end());
    for (std::uint32_t col : row.colours)
        EXPECT_TRUE(c.colours.count(col)) << std::hex << col;
}

// The worker adds no suffix, so box_step gives box_step_file, box_step_buffer,
// box_step_file_in_process and box_step_buffer_in_process. Each combination needs a name of its
// own, or GoogleTest rejects the suite.
std::string RowName(const testing::TestParamInfo<OccImportRows::ParamType>& info)
{
    const auto& [row, source, isolation] = info.param;
    return row.name + (source == Source::buffer ? "_buffer" : "_file") +
           (isolation == ImportIsolation::inProcess ? "_in_process" : "");
}

// Every row runs four times, two sources by two isolation settings, so the 12 rows make 48 tests.
INSTANTIATE_TEST_SUITE_P(, OccImportRows,
                         testing::Combine(testing::ValuesIn(ImportRows()),
                                          testing::Values(Source::file, Source::buffer),
                                          testing::Values(ImportIsolation::worker, ImportIsolation::inProcess)),
                         RowName);

// Looks at what the table's counts cannot show: which components share an item, where they are
// placed, and which grid carries the face's colour.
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
    // Compares pointers, not contents: two placements of one part have to refer to a single item,
    // not to equal copies.
    EXPECT_EQ(i0->GetItem(), i1->GetItem());
    EXPECT_NEAR(i1->GetPlacement().GetOrigin().y, 50.0, 1e-9);
    EXPECT_NEAR(i2->GetPlacement().GetOrigin().x, 30.0, 1e-9);

    const MbSolid* cyl = dynamic_cast<const MbSolid*>(i2->GetItem());
    ASSERT_NE(cyl, nullptr);
    MbMesh mesh(false);
    cyl->CalculateMesh(MbStepData(ist_SpaceStep, 0.1), MbFormNote(false, false, true, true), mesh);
    // Exactly one grid has to be green. Zero would mean the face's colour was lost, and more than
    // one that it had spread to other faces of the cylinder.
    int green = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
        if (mesh.GetGrid(g)->HasColor() && mesh.GetGrid(g)->GetColor() == 0x00FF00u)
            ++green;
    EXPECT_EQ(green, 1);
}

// Good files of four formats are written first and then cut, altered or renamed to make the bad
// ones. Each import runs against a model that already holds an item, so a failure that clears or
// adds to the model is caught.
TEST(OccImport, BadInputFailsAndLeavesModelUnchanged)
{
    tk::TempDir dir;
    const std::string step = dir.File("good.step");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_STEP, step));
    const std::string stepBytes = tk::ReadBytes(step);
    const std::string stl = dir.File("good.stl");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_STL, stl));
    const std::string stlBytes = tk::ReadBytes(stl);
    const std::string wrl = dir.File("good.wrl");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_VRML, wrl));
    const std::string wrlBytes = tk::ReadBytes(wrl);
    const std::string igs = dir.File("good.igs");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_IGES, igs));
    const std::string igsBytes = tk::ReadBytes(igs);

    // A binary STL starts with an 80-byte header and a 4-byte facet count, low byte first. Only
    // those 84 bytes are kept, and the count becomes 0x7FFFFFFF, which is 2147483647.
    std::string stlLying = stlBytes.substr(0, 84);
    stlLying[80] = '\xFF';
    stlLying[81] = '\xFF';
    stlLying[82] = '\xFF';
    stlLying[83] = '\x7F'; // 2^31 facets claimed, none present

    struct Case {
        const char* file;
        std::string bytes;
        // Any one of these results passes.
        std::vector<MbeConvResType> accepted;
    };
    // The bytes come from a fixed formula, not a random source, so a failure repeats on the next
    // run.
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<MbeConvResType> failed = {cnv_Error, cnv_FileOpenError, cnv_NothingImported};
    // Taking 30 bytes off the STL cuts into its last 50-byte facet record. The step_named and
    // stl_named cases hold valid data under the other format's extension, and the last four depend
    // on the extension, with an unknown one having a result of its own.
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
        // This reference keeps the solid alive even if the import drops it from the model, so the
        // pointer comparison below cannot match a new item at a reused address.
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

// Runs one full import to record the stages it reports, then repeats it with cancellation at
// different moments.
TEST(OccImport, ProgressStagesAndCancellation)
{
    tk::TempDir dir;
    const std::string path = dir.File("asm.step");
    // The 50 extra placements come on top of the usual three, which gives the 53 instances
    // expected below.
    ASSERT_TRUE(tk::WriteAssemblyStep(path, 50));

    RecordingIndicator rec;
    MbModel model;
    ASSERT_EQ(zyn::ImportFromFile(model, Wide(path), nullptr, &rec), cnv_Success);
    // A set drops repeats and order, so the test asks only that each stage was reported at least
    // once.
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
        // -2 is this test's own marker for a request made before the import starts; the other
        // values are stages at which the indicator cancels. Even a cancel while items are being
        // built has to leave the model empty, so finished items may not be added one at a time.
        if (at == -2)
            cancel.cancel = true;
        else
            cancel.cancelAtStage = at;
        MbModel m;
        EXPECT_EQ(zyn::ImportFromFile(m, Wide(path), nullptr, &cancel), cnv_Cancelled);
        EXPECT_EQ(m.ItemsCount(), 0u);
    }
}

// Every "solid ... endsolid" block of an ASCII file is a mesh of its own, named from its line.
TEST(OccImport, AsciiStlWithTwoSolidsGivesTwoNamedMeshes)
{
    tk::TempDir dir;
    const std::string path = dir.File("two.stl");
    ASSERT_TRUE(tk::WriteBytes(path, tk::TwoSolidAsciiStl()));
    MbModel model;
    ASSERT_EQ(zyn::ImportFromFile(model, Wide(path)), cnv_Success) << zyn::LastExchangeMessage();
    ASSERT_EQ(model.ItemsCount(), 2u);
    // Items are expected in the order of the blocks in the file, and the two arrays run in
    // parallel: "first" has 2 triangles, "second" has 1.
    const char* names[] = {"first", "second"};
    const std::size_t triangles[] = {2, 1};
    for (std::size_t i = 0; i < 2; ++i) {
        const MbMesh* mesh = dynamic_cast<const MbMesh*>(model.GetItem(i));
        ASSERT_NE(mesh, nullptr);
        std::vector<MbAttribute*> infos;
        mesh->GetAttributes(infos, at_ProductInfo, at_ProductInfo);
        // Has to stop the test on failure, since infos[0] is read next.
        ASSERT_EQ(infos.size(), 1u);
        std::wstring id, name, description;
        static_cast<MbProductInfo*>(infos[0])->GetData(id, name, description);
        EXPECT_EQ(name, Wide(names[i]));
        EXPECT_EQ(mesh->GetGrid(0)->TrianglesCount(), triangles[i]);
    }
}

// A binary STL claiming 2^31 facets, with the length to match (sparse), is refused before any
// storage is reserved for it.
TEST(OccImport, StlClaimingMoreFacetsThanMemoryIsRefusedUpFront)
{
    tk::TempDir dir;
    const std::string path = dir.File("huge.stl");
    // At 50 bytes a facet the length is 84 + 50 * 2147483648 = 107374182484 bytes, about 100 GiB,
    // which only a sparse file can claim cheaply.
    if (!tk::WriteSparseStl(path, 0x80000000u))
        GTEST_SKIP() << "the temporary folder keeps no sparse files";
    MbModel model;
    EXPECT_EQ(zyn::ImportFromFile(model, Wide(path)), cnv_Error);
    // The expected text stops just before the limit's figure, so the test holds whatever the limit
    // is.
    EXPECT_NE(zyn::LastExchangeMessage().find(path +
                                              ": the file could not be read: its 2147483648 facets need more "
                                              "than the memory limit of "),
              std::string::npos)
        << zyn::LastExchangeMessage();
    EXPECT_EQ(model.ItemsCount(), 0u);
}

// Gives the first component whose product name matches, or null if there is none. The pointer is
// to an item of the assembly, so it is good only while that item lives.
const MbInstance* ComponentNamed(const MbAssembly& assembly, const std::wstring& name)
{
    for (std::size_t i = 0; i < assembly.ItemsCount(); ++i) {
        const MbInstance* inst = dynamic_cast<const MbInstance*>(assembly.GetItem(i));
        std::vector<MbAttribute*> infos;
        // For a component that is not an instance the list stays empty, and the loop below passes
        // over it.
        if (inst)
            inst->GetAttributes(infos, at_ProductInfo, at_ProductInfo);
        for (MbAttribute* a : infos) {
            std::wstring id, n, d;
            static_cast<MbProductInfo*>(a)->GetData(id, n, d);
            if (n == name)
                return inst;
        }
    }
    return nullptr;
}

// Parts in files of their own are read from the main file's folder; a missing one makes the
// result partial, names the file, and keeps its component as an empty named instance.
TEST(OccImport, StepAssemblyWithExternalParts)
{
    for (const ImportIsolation isolation : {ImportIsolation::worker, ImportIsolation::inProcess}) {
        SCOPED_TRACE(isolation == ImportIsolation::worker ? "worker" : "in process");
        const Isolated where(isolation);
        tk::TempDir dir;
        const std::string path = dir.File("asm.step");
        ASSERT_TRUE(tk::WriteAssemblyStepExternal(path));
        {
            // The complete import comes first, to show that the fixture is whole; what is lost
            // later is then due to the deleted file. The scope ends this model before the next one
            // is made.
            MbModel model;
            ASSERT_EQ(zyn::ImportFromFile(model, Wide(path)), cnv_Success) << zyn::LastExchangeMessage();
            const Census c(model);
            EXPECT_EQ(c.Count(st_Instance), 3);
            EXPECT_NEAR(c.volume, 6000.0 + kCylVolume, 1e-3);
        }
        ASSERT_EQ(::unlink(dir.File("CYL.stp").c_str()), 0);
        MbModel model;
        ASSERT_EQ(zyn::ImportFromFile(model, Wide(path)), cnv_NotAllConverted);
        // Compared in full, so the wording, the path and the list of missing files all have to
        // stay as they are.
        EXPECT_EQ(zyn::LastExchangeMessage(), path + ": read in part: referenced files missing: CYL.stp");
        const Census c(model);
        // Only the cylinder's 785.4 is gone from the total of 6785.4; the box, placed twice, still
        // counts once.
        EXPECT_NEAR(c.volume, 6000.0, 1e-3);
        ASSERT_EQ(model.ItemsCount(), 1u);
        const MbAssembly* assembly = dynamic_cast<const MbAssembly*>(model.GetItem(0));
        ASSERT_NE(assembly, nullptr);
        EXPECT_EQ(assembly->ItemsCount(), 3u);
        const MbInstance* cyl = ComponentNamed(*assembly, L"CYL-1");
        ASSERT_NE(cyl, nullptr);
        // The component's item is an assembly with nothing in it, standing where the cylinder
        // would be.
        const MbAssembly* empty = dynamic_cast<const MbAssembly*>(cyl->GetItem());
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->ItemsCount(), 0u);
        // The same offset as with the part present: the placement survives without the part's own
        // file.
        EXPECT_NEAR(cyl->GetPlacement().GetOrigin().x, 30.0, 1e-9);

        // Nothing but missing parts: nothing to show.
        ASSERT_EQ(::unlink(dir.File("BOX.stp").c_str()), 0);
        MbModel none;
        // With both parts gone the result is no longer a partial one, and no empty components are
        // added, unlike the case above.
        EXPECT_EQ(zyn::ImportFromFile(none, Wide(path)), cnv_NothingImported);
        EXPECT_NE(zyn::LastExchangeMessage().find("BOX.stp"), std::string::npos) << zyn::LastExchangeMessage();
        EXPECT_EQ(none.ItemsCount(), 0u);
    }
}

} // namespace
