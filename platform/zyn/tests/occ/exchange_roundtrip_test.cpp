// Export then import again; solids inside the native format.
#include "occ_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace zyn::test;
namespace tk = zyn::testkit;

namespace {

// ASM: BOX-1 at the identity, BOX-2 at (0, 50, 0) over one shared box; CYL-1 over a cylinder.
SPtr<MbModel> MakeAssemblyModel()
{
    SPtr<MbModel> model(new MbModel(0));
    // Raw pointers are used because each solid is handed on to the instances below; the box gets
    // one colour on the whole solid, and the cylinder gets one on a single face, so both kinds of
    // colour are present in the model.
    MbSolid* box = zyn::detail::MakeSolid(tk::MakeBox());
    box->AddAttribute(new MbProductInfo(L"", L"BOX", L""), false);
    box->SetColor(0x0000FF);
    MbSolid* cyl = zyn::detail::MakeSolid(tk::MakeCylinder());
    cyl->AddAttribute(new MbProductInfo(L"", L"CYL", L""), false);
    // Only face 0 is coloured. The round trip looks for 0x00FF00 afterwards, so this value has to
    // differ from the box's colour, or a lost face colour would go unnoticed.
    cyl->GetFace(0)->SetColor(0x00FF00);
    MbAssembly* assembly = new MbAssembly();
    assembly->AddAttribute(new MbProductInfo(L"", L"ASM", L""), false);
    // The box pointer stands in two rows, so BOX-1 and BOX-2 refer to one solid. That is why the
    // tests expect three instances but two distinct solids.
    const struct {
        MbItem* item;
        const wchar_t* name;
        double y;
    } parts[] = {{box, L"BOX-1", 0.0}, {box, L"BOX-2", 50.0}, {cyl, L"CYL-1", 0.0}};
    for (const auto& p : parts) {
        MbInstance* inst = new MbInstance(
            *p.item, MbPlacement3D(MbVector3D(1, 0, 0), MbVector3D(0, 1, 0), MbCartPoint3D(0, p.y, 0)));
        inst->AddAttribute(new MbProductInfo(L"", p.name, L""), false);
        assembly->AddItem(*inst);
    }
    // The assembly is the model's single top-level item, which is why the native test can fetch it
    // as item 0 and its instances as items 0 to 2.
    model->AddItem(*assembly);
    return model;
}

// Writes the same assembly once per format, reads it into a fresh model and compares a Census of
// the result with the row for that format. The rows differ because the formats keep different
// things: structure and names, solids without structure, or triangles alone.
TEST(OccRoundTrip, ExportedFilesReadBack)
{
    // The box has volume 6000 and the cylinder 250 pi, about 785.4. With the box shared the
    // distinct solids add up to about 6785.4; flattened, the box counts twice and the sum is about
    // 12785.4.
    const double cyl = 250.0 * M_PI;
    struct Case {
        const char* file;
        std::size_t solids; // distinct solids back (0: triangles only)
        double volume;
        int instances;
        bool names; // instance names survive, the identity-placed one too
    };
    // IGES has no shared parts: the assembly comes back flattened.
    const Case cases[] = {{"out.step", 2, 6000.0 + cyl, 3, true},
                          {"out.igs", 3, 12000.0 + cyl, 0, false},
                          {"out.stl", 0, 0.0, 0, false},
                          {"out.wrl", 0, 0.0, 0, false},
                          {"out.zyn", 2, 6000.0 + cyl, 3, true}};
    tk::TempDir dir;
    SPtr<MbModel> source = MakeAssemblyModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::wstring path = Wide(dir.File(c.file));
        RecordingIndicator rec;
        ASSERT_EQ(zyn::ExportIntoFile(*source, path, nullptr, &rec), cnv_Success);
        EXPECT_FALSE(rec.stages.empty());
        MbModel back;
        const MbeConvResType r = zyn::ImportFromFile(back, path);
        // A partly converted result is accepted here as well; the counts that follow decide
        // whether enough came back.
        ASSERT_TRUE(r == cnv_Success || r == cnv_NotAllConverted) << r;
        const Census census(back);
        // Solids are counted by distinct pointer and instances by occurrence, so a box duplicated
        // on import would raise the first count while leaving the second at three.
        EXPECT_EQ(census.solids.size(), c.solids);
        EXPECT_EQ(census.Count(st_Instance), c.instances);
        if (c.solids) {
            // The tolerance is relative: for a volume of 6785.4 it allows about 0.007.
            EXPECT_NEAR(census.volume, c.volume, c.volume * 1e-6);
            EXPECT_TRUE(census.colours.count(0x00FF00));
        } else {
            // A box alone can be drawn with 12 triangles, two for each of its six faces, so more
            // than 12 shows that further geometry came back.
            EXPECT_GT(census.triangles, 12u);
        }
        if (c.names) {
            // Both levels are checked: the names of the three instances and those of the two parts
            // they refer to.
            for (const wchar_t* n : {L"BOX-1", L"BOX-2", L"CYL-1", L"BOX", L"CYL"})
                EXPECT_TRUE(census.names.count(n)) << std::string(n, n + wcslen(n));
        }
    }
}

// Follows the imported pointers down from assembly to instance to solid, so that it can check
// sharing and topology that a count cannot show.
TEST(OccRoundTrip, NativeKeepsTopologyNamesAndSharing)
{
    tk::TempDir dir;
    SPtr<MbModel> source = MakeAssemblyModel();
    const std::wstring path = Wide(dir.File("model.zyn"));
    ASSERT_EQ(zyn::ExportIntoFile(*source, path), cnv_Success);
    MbModel back;
    ASSERT_EQ(zyn::ImportFromFile(back, path), cnv_Success);
    const MbAssembly* a = dynamic_cast<const MbAssembly*>(back.GetItem(0));
    ASSERT_NE(a, nullptr);
    const MbInstance* i0 = dynamic_cast<const MbInstance*>(a->GetItem(0));
    const MbInstance* i1 = dynamic_cast<const MbInstance*>(a->GetItem(1));
    const MbInstance* i2 = dynamic_cast<const MbInstance*>(a->GetItem(2));
    // A cast to the wrong type gives null, so this has to hold before the instances are
    // dereferenced.
    ASSERT_TRUE(i0 && i1 && i2);
    // Compares addresses, not content: two equal copies of the box would fail here.
    EXPECT_EQ(i0->GetItem(), i1->GetItem());
    const MbSolid* cyl = dynamic_cast<const MbSolid*>(i2->GetItem());
    // The source was built by MakeAssemblyModel, so its outer levels have known types and are cast
    // without a check; the last step is checked below.
    const MbSolid* orig = dynamic_cast<const MbSolid*>(
        static_cast<const MbInstance*>(static_cast<const MbAssembly*>(source->GetItem(0))->GetItem(2))->GetItem());
    ASSERT_TRUE(cyl && orig);
    // The counts must agree before the loop, which indexes both solids with the face count of the
    // imported one.
    ASSERT_EQ(cyl->GetFacesCount(), orig->GetFacesCount());
    ASSERT_EQ(cyl->GetEdgesCount(), orig->GetEdgesCount());
    EXPECT_TRUE(cyl->GetFace(0)->HasColor());
    for (std::size_t i = 0; i < cyl->GetFacesCount(); ++i)
        EXPECT_EQ(cyl->GetFace(i)->IsPlanar(), orig->GetFace(i)->IsPlanar());
    EXPECT_NEAR(Volume(*cyl), Volume(*orig), 1e-6);
}

// A free surface keeps the stream name files have always carried for it.
TEST(OccRoundTrip, NativeKeepsFreeSurfaces)
{
    // The native file cannot be made directly from an OCCT face here, so the face first goes
    // through a STEP file and the import of it becomes the source model.
    tk::TempDir dir;
    ASSERT_TRUE(tk::WriteShape(tk::MakeFreeFace(), mxf_STEP, dir.File("face.step")));
    MbModel source;
    ASSERT_EQ(zyn::ImportFromFile(source, Wide(dir.File("face.step"))), cnv_Success);
    ASSERT_EQ(source.ItemsCount(), 1u);
    const std::wstring path = Wide(dir.File("face.zyn"));
    ASSERT_EQ(zyn::ExportIntoFile(source, path), cnv_Success);
    // The class name is searched for in the raw bytes. Renaming the written class fails here even
    // if export and import still agree with each other.
    EXPECT_NE(tk::ReadBytes(dir.File("face.zyn")).find("class zyn::occ::MbFaceSurface"), std::string::npos);
    MbModel back;
    ASSERT_EQ(zyn::ImportFromFile(back, path), cnv_Success);
    ASSERT_EQ(back.ItemsCount(), 1u);
    EXPECT_NE(dynamic_cast<const MbSpaceInstance*>(back.GetItem(0)), nullptr);
}

// The calls differ only in the file name, so it is the extension that has to lead to the
// unsupported answer.
TEST(OccRoundTrip, UnsupportedExportFormats)
{
    tk::TempDir dir;
    SPtr<MbModel> source = MakeAssemblyModel();
    for (const char* f : {"x.sat", "x.x_t", "x.jt"}) {
        EXPECT_EQ(zyn::ExportIntoFile(*source, Wide(dir.File(f))), cnv_UnsupportedFormat) << f;
    }
}

} // namespace

TEST(OccRoundTrip, AFailedExportLeavesTheOldFileAsItWas)
{
    tk::TempDir dir;
    SPtr<MbModel> source = MakeAssemblyModel();
    for (const char* file : {"old.step", "old.igs", "old.stl", "old.wrl"}) {
        SCOPED_TRACE(file);
        const std::string old = "the file as it was\n";
        // Known text that is no valid exchange file, so a partly written or truncated target
        // cannot be mistaken for it.
        ASSERT_TRUE(tk::WriteBytes(dir.File(file), old));
        // Cancelled as soon as the writer reports its first stage.
        struct FirstStageCancel : RecordingIndicator {
            // Returns true even though it cancels, so the export has to notice the request through
            // IsCancel and not through a refused stage.
            bool Initialize(std::size_t range, std::size_t step, const IProgressMsg& msg) override
            {
                RecordingIndicator::Initialize(range, step, msg);
                cancel = true;
                return true;
            }
        } indicator;
        // Any result but success will do; what matters is the content of the target afterwards.
        EXPECT_NE(zyn::ExportIntoFile(*source, Wide(dir.File(file)), nullptr, &indicator), cnv_Success);
        EXPECT_EQ(tk::ReadBytes(dir.File(file)), old);
    }
    // No temporary file is left behind.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        entries += entry.is_regular_file() ? 1 : 0;
    // The four targets themselves are the only regular files allowed in the directory; a leftover
    // would make five.
    EXPECT_EQ(entries, 4u);

    // A successful export still replaces the file.
    ASSERT_EQ(zyn::ExportIntoFile(*source, Wide(dir.File("old.step"))), cnv_Success);
    // With start position 0, rfind can match only at the very beginning, so this tests that the
    // file starts with the STEP header.
    EXPECT_NE(tk::ReadBytes(dir.File("old.step")).rfind("ISO-10303-21", 0), std::string::npos);
}
