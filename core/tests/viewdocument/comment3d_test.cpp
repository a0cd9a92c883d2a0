/*
 * Checks a 3D comment item from its stream record up to native files, geometry changes, comparison
 * and meshing. The stream tests share a chain of helpers: makeComment builds an item, writeObject
 * or writeRecord turns it into an image under a chosen version, reseal alters the body and mends
 * the header, and readObject or MbComment3D::Read takes it back. The default version is state of
 * the whole process, so these writers work under a guard that restores it. The suites with
 * parameters run one body for the narrow and the wide text form.
 */
#include "viewdocument/gr_narrowtext_p.h"
#include "viewdocument/mb_comment3d.h"

#include "zyn/attribute_kinds.h"
#include "zyn/box.h"
#include "zyn/constants.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/placement.h"

#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two versions are neighbours, 0x0A000FFF + 1 == 0x0A001000, so the tests stand on both sides
// of the step at which stored text changes from narrow bytes to UTF-16. The expected form is
// picked by version >= kWide.
constexpr VERSION kNarrow = 0x0A000FFF;
constexpr VERSION kWide = 0x0A001000;

// Writers take the default versions when they open.
class DefaultVersion
{
public:
    // The old default is saved in the initialiser, which runs before the body replaces it.
    explicit DefaultVersion(VERSION version) : m_saved(VersionContainer::GetDefaultVersion())
    {
        VersionContainer::SetDefaultVersion(VersionContainer(version));
    }
    // Restoring in the destructor covers early returns too, so a version chosen for one image does
    // not reach later tests.
    ~DefaultVersion() { VersionContainer::SetDefaultVersion(m_saved); }

private:
    VersionContainer m_saved;
};

// Returns a raw new item that the caller must take over, here with an SPtr. The two points, the
// camera position, the user and the date all differ from one another, so a field read into the
// wrong place shows up in IsSame. The date is a fixed string, which keeps the images repeatable.
MbComment3D* makeComment(const std::wstring& text)
{
    auto* c = new MbComment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6), text);
    c->SetUser(L"ivan");
    c->SetDateTime(L"Thu Dec 17 12:00:00 2026");
    c->SetCameraPosition(MbCartPoint3D(10, 20, 30));
    c->SetCameraTargetPosition(MbCartPoint3D(0, 0, 0));
    c->SetCameraUpVector(MbVector3D(0, 0, 1));
    return c;
}

// Goes through WriteObject, so that readObject can create the item from the image alone. The bytes
// are taken after close() has reported its result.
std::vector<char> writeObject(const MbComment3D& comment, VERSION version)
{
    // Must stand before the writer: with the two declarations swapped, the image would be written
    // in the previous default version.
    DefaultVersion guard(version);
    membuf buffer;
    writer out(buffer);
    out.WriteObject(&comment);
    EXPECT_TRUE(out.close());
    return buffer.bytes();
}

// The bare record, as the stream class writes it inside its object.
std::vector<char> writeRecord(const MbComment3D& comment, VERSION version)
{
    DefaultVersion guard(version);
    membuf buffer;
    writer out(buffer);
    // Calls the static Write without the object wrapping, so the result pairs with
    // MbComment3D::Read into an existing item and not with ReadObject.
    MbComment3D::Write(out, &comment);
    EXPECT_TRUE(out.close());
    return buffer.bytes();
}

// Copies the four bytes with memcpy because the offset need not be aligned. The value comes out in
// the machine's byte order, and the caller must keep at + 4 within the image.
std::uint32_t u32At(const std::vector<char>& image, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

// The image with its body cut to `bodyBytes` (or patched), header length and checksum made
// right again, so that only the record is damaged.
std::vector<char> reseal(std::vector<char> image, std::size_t bodyBytes)
{
    // Bytes 4 to 7 hold the header length, which is also the offset at which the body starts.
    const std::uint32_t header = u32At(image, 4);
    // The minimum keeps resize from growing the image with zeros: a bodyBytes beyond the end
    // leaves it whole, and 0 leaves the bare header.
    image.resize(std::min<std::size_t>(image.size(), header + bodyBytes));
    const std::uint64_t total = image.size();
    std::memcpy(image.data() + 16, &total, 8);
    const auto* body = reinterpret_cast<const Bytef*>(image.data() + header);
    // The checksum covers the bytes from the header's end onwards, so it has to be computed after
    // the cut, while the patches at 16 and 24 in the header do not affect it.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, body, static_cast<uInt>(image.size() - header)));
    std::memcpy(image.data() + 24, &crc, 4);
    return image;
}

// Passing this value back to reseal cuts nothing and just renews the checksum, which is what an
// image patched in place needs.
std::size_t bodySize(const std::vector<char>& image)
{
    return image.size() - u32At(image, 4);
}

// The cast yields null both for no object and for one of another class, so callers check the
// pointer before use. The stream state is sampled after the read and thus tells how the reading
// itself went.
SPtr<MbComment3D> readObject(const std::vector<char>& image, bool* good = nullptr)
{
    membuf buffer;
    buffer.bytes() = image;
    reader in(buffer);
    SPtr<MbComment3D> comment(dynamic_cast<MbComment3D*>(in.ReadObject()));
    if (good)
        *good = in.good();
    return comment;
}

// An empty pattern is found at the start of any image that has bytes, which is why the round trip
// test skips this check for the empty text.
bool contains(const std::vector<char>& image, const std::string& bytes)
{
    return std::search(image.begin(), image.end(), bytes.begin(), bytes.end()) != image.end();
}

// Puts the low byte first: U+0417 becomes 17 04. Surrogate halves are separate units here, so
// U+1F600, stored as D83D DE00, becomes 3D D8 00 DE.
std::string utf16le(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// One text spelled out in three encodings, so the bytes expected in the image do not depend on the
// conversion code being tested.
struct TextCase {
    const char* name;
    std::wstring text;
    std::u16string utf16;
    std::string utf8;
};

// The last row needs a character beyond U+FFFF: it takes two code units in UTF-16 and four bytes
// in UTF-8, so code that counts one unit per character fails on it.
const TextCase kTexts[] = {
    {"Empty", L"", u"", ""},
    {"Ascii", L"gap 0.2 mm", u"gap 0.2 mm", "gap 0.2 mm"},
    {"Cyrillic", L"Зазор", u"Зазор", "Зазор"},
    {"Astral", L"check \U0001F600!", u"check \U0001F600!", "check \U0001F600!"},
};

// GoogleTest finds this by argument lookup and prints the row's name in place of a dump of its
// bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommentTextTest : public ::testing::TestWithParam<std::tuple<VERSION, TextCase>>
{};

TEST_P(CommentTextTest, RoundTripsInTheVersionsForm)
{
    const auto& [version, text] = GetParam();
    SPtr<MbComment3D> original(makeComment(text.text));
    const std::vector<char> image = writeObject(*original, version);
    // The stored bytes are checked apart from the round trip, since a writer and a reader that
    // agree on a wrong form would still give the text back.
    if (!text.text.empty()) {
        if (version >= kWide)
            EXPECT_TRUE(contains(image, utf16le(text.utf16))) << "UTF-16 code units";
        else
            EXPECT_TRUE(contains(image, text.utf8)) << "narrow text of the user's codeset (UTF-8 here)";
    }
    bool good = false;
    SPtr<MbComment3D> read = readObject(image, &good);
    ASSERT_TRUE(read);
    EXPECT_TRUE(good);
    EXPECT_TRUE(read->GetText() == text.text);
    // A tolerance of 0.0 leaves no room for rounding in the coordinates.
    EXPECT_TRUE(read->IsSame(*original, 0.0));
}

// Two versions by four texts give eight runs.
INSTANTIATE_TEST_SUITE_P(Versions, CommentTextTest,
                         ::testing::Combine(::testing::Values(kNarrow, kWide), ::testing::ValuesIn(kTexts)),
                         [](const ::testing::TestParamInfo<std::tuple<VERSION, TextCase>>& info) {
                             // Test names must be unique and made of plain letters and digits, so
                             // the version word is joined to the row name, as in WideAstral.
                             return std::string(std::get<0>(info.param) >= kWide ? "Wide" : "Narrow") +
                                    std::get<1>(info.param).name;
                         });

// Each character that the codeset lacks becomes one question mark, so the text keeps its length in
// characters. The same holds from narrow to wide, where the byte E9 has no meaning in the C
// locale.
TEST(MbComment3DTest, NarrowTextOfASingleByteCodesetMarksWhatItCannotHold)
{
    const GrNarrowText ascii("C");
    EXPECT_EQ(ascii.toNarrow(L"ab"), "ab");
    EXPECT_EQ(ascii.toNarrow(L"a\u00E9\U0001F600b"), "a??b");
    EXPECT_TRUE(ascii.toWide("a\xE9z") == L"a?z");
    EXPECT_TRUE(ascii.toWide("") == L"");
    const GrNarrowText unknown("xx_NOWHERE.nothing");
    EXPECT_EQ(unknown.toNarrow(L"a\u00E9"), "a?") << "an unknown locale converts as C";
    // This expectation needs a C.UTF-8 locale on the machine, because an unknown one would convert
    // as C and give a question mark.
    const GrNarrowText utf8("C.UTF-8");
    EXPECT_EQ(utf8.toNarrow(L"\u00E9"), "\xC3\xA9");
}

class TruncatedRecordTest : public ::testing::TestWithParam<VERSION>
{};

// Tries each body length from 0 up to the whole record. The header is resealed for every cut, so
// the stream opens in a good state and the loss has to be noticed by Read itself. Reading into a
// local item keeps the partly filled fields at hand for checking.
TEST_P(TruncatedRecordTest, EveryCutLeavesDefaultsAndABadStream)
{
    SPtr<MbComment3D> original(makeComment(L"Зазор \U0001F600"));
    const std::vector<char> image = writeRecord(*original, GetParam());
    const std::size_t size = bodySize(image);
    // Guards the loop: with a nearly empty body the cuts would pass without proving anything.
    ASSERT_GT(size, 100u);
    for (std::size_t cut = 0; cut <= size; ++cut) {
        membuf buffer;
        buffer.bytes() = reseal(image, cut);
        reader in(buffer);
        ASSERT_TRUE(in.good()) << "the image around the record is sound";
        MbComment3D read(tapeInit);
        MbComment3D::Read(in, &read);
        // The uncut record is the control: the same resealing and reading must succeed, or the
        // failures at shorter lengths would mean nothing.
        if (cut == size) {
            EXPECT_TRUE(in.good());
            EXPECT_TRUE(read.IsSame(*original, 0.0));
            continue;
        }
        EXPECT_FALSE(in.good()) << "cut at " << cut;
        // A field is either whole or at its default.
        for (const std::wstring* t : {&read.GetText(), &read.GetUser(), &read.GetDateTime()})
            EXPECT_TRUE(t->empty() || *t == original->GetText() || *t == original->GetUser() ||
                        *t == original->GetDateTime())
                << "cut at " << cut;
        EXPECT_TRUE(read.GetCameraUpVector() == MbVector3D(0, 0, 0) ||
                    read.GetCameraUpVector() == original->GetCameraUpVector());
        // Holds down to a loss of one byte, at cut == size - 1, so a short record cannot pass for
        // the original.
        EXPECT_FALSE(read.IsSame(*original, 0.0)) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, TruncatedRecordTest, ::testing::Values(kNarrow, kWide),
                         [](const ::testing::TestParamInfo<VERSION>& info) {
                             return std::string(info.param >= kWide ? "Wide" : "Narrow");
                         });

// Replaces the length of a one-character text by a huge one in both stored forms. Reading has to
// stop at that field with a bad stream, keeping what came before it and leaving the rest at
// defaults.
TEST(MbComment3DTest, HugeStringCountsAreRefused)
{
    SPtr<MbComment3D> original(makeComment(L"X"));
    original->SetUser(L"");
    original->SetDateTime(L"");
    std::vector<char> image = writeRecord(*original, kWide);
    // The wide form of X is a 32-bit count of 1, low byte first, and the unit 58 00. The length 6
    // is passed because a string built from the literal alone would end at its first zero byte.
    const std::string field("\x01\x00\x00\x00X\x00", 6);
    auto at = std::search(image.begin(), image.end(), field.begin(), field.end());
    ASSERT_NE(at, image.end());
    // Two bytes per unit make this count 0x100000000 bytes, which wraps to 0 in 32-bit arithmetic,
    // so a size check done in 32 bits would let it through.
    const std::uint32_t huge = 0x80000000u;
    std::memcpy(&*at, &huge, 4);

    membuf buffer;
    // The patched count changes the checksum, so the image is resealed at full size; the failure
    // then comes from the count and not from the image around it.
    buffer.bytes() = reseal(image, bodySize(image));
    reader in(buffer);
    ASSERT_TRUE(in.good());
    MbComment3D read(tapeInit);
    MbComment3D::Read(in, &read);
    EXPECT_FALSE(in.good());
    EXPECT_TRUE(read.GetText().empty());
    EXPECT_TRUE(read.GetUser().empty());
    EXPECT_TRUE(read.GetPoint2() == original->GetPoint2()) << "fields before the text are kept";
    EXPECT_TRUE(read.GetCameraPosition() == MbCartPoint3D()) << "fields after it are not read";

    // The narrow form: a 16-bit length far beyond the bytes left.
    std::vector<char> narrow = writeRecord(*original, kNarrow);
    // The narrow form is a 16-bit count of 1 and the single byte X, three bytes in all.
    const std::string narrowField("\x01\x00X", 3);
    auto narrowAt = std::search(narrow.begin(), narrow.end(), narrowField.begin(), narrowField.end());
    ASSERT_NE(narrowAt, narrow.end());
    // FE FF with the low byte first is 0xFFFE, a length of 65534.
    narrowAt[0] = '\xFE';
    narrowAt[1] = '\xFF';
    membuf narrowBuffer;
    narrowBuffer.bytes() = reseal(narrow, bodySize(narrow));
    reader narrowIn(narrowBuffer);
    MbComment3D narrowRead(tapeInit);
    MbComment3D::Read(narrowIn, &narrowRead);
    EXPECT_FALSE(narrowIn.good());
    EXPECT_TRUE(narrowRead.GetText().empty());
}

TEST(MbComment3DTest, NativeFileThroughTheKernelAloneKeepsTheComment)
{
    EXPECT_TRUE(TapeClass::IsRegistered(ClassDescriptor("class MbComment3D", Math::MathID())));
    SPtr<MbComment3D> original(makeComment(L"Зазор \U0001F600"));
    // The name the item gives for itself has to match the registered one, the word "class"
    // included.
    EXPECT_EQ(original->GetClassDescriptor(VersionContainer()).GetName(), "class MbComment3D");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring file = (dir.path() + QStringLiteral("/comment.zyn")).toStdWString();
    {
        // The block releases the written model before the file is read. The comment outlives it
        // through the reference in original.
        SPtr<MbModel> model(new MbModel());
        model->AddItem(*original);
        ASSERT_EQ(zyn::ExportIntoFile(*model, file), cnv_Success);
    }
    SPtr<MbModel> read(new MbModel());
    ASSERT_EQ(zyn::ImportFromFile(*read, file), cnv_Success);
    ASSERT_EQ(read->ItemsCount(), 1u);
    const MbItem* item = read->GetItem(0);
    EXPECT_EQ(item->IsA(), st_Comment3D);
    EXPECT_TRUE(item->IsSame(*original, 0.0));
    // The viewer derives object ids from item names, so the name has to come back along with the
    // fields that IsSame compares.
    EXPECT_EQ(item->GetItemName(), original->GetItemName());
}

TEST(MbComment3DTest, PlacementChangesMoveThePointsButNotTheCamera)
{
    SPtr<MbComment3D> c(makeComment(L"t"));
    // The copy keeps the state before the changes, and the camera values are compared with it
    // after them.
    SPtr<MbComment3D> copy(c->Duplicate());
    EXPECT_TRUE(copy->IsSame(*c, 0.0));

    c->Transform(MbMatrix3D());
    EXPECT_TRUE(c->IsSame(*copy, 0.0)) << "the identity changes nothing";

    c->Move(MbVector3D(1, 1, 1));
    EXPECT_TRUE(c->GetPoint1() == MbCartPoint3D(2, 3, 4));
    EXPECT_TRUE(c->GetPoint2() == MbCartPoint3D(5, 6, 7));
    EXPECT_TRUE(c->GetCameraPosition() == copy->GetCameraPosition());
    EXPECT_TRUE(c->GetCameraTargetPosition() == copy->GetCameraTargetPosition());
    EXPECT_TRUE(c->GetCameraUpVector() == copy->GetCameraUpVector());

    // A quarter turn about the Z axis through (2, 3, 0): (2, 3, 4) stays, (5, 6, 7) -> (-1, 6, 7).
    c->Rotate(MbAxis3D(MbCartPoint3D(2, 3, 0), MbVector3D(0, 0, 1)), Math::PI / 2);
    EXPECT_TRUE(c->GetPoint1() == MbCartPoint3D(2, 3, 4));
    // From the axis, point 2 lies at (3, 3), which turns to (-3, 3) and lands at (-1, 6). The
    // comparison allows 1e-12 because cos(PI / 2) is not exactly zero in doubles; point 1 is on
    // the axis and is compared exactly.
    EXPECT_NEAR(c->GetPoint2().x, -1.0, 1e-12);
    EXPECT_NEAR(c->GetPoint2().y, 6.0, 1e-12);
    EXPECT_TRUE(c->GetCameraPosition() == copy->GetCameraPosition());

    MbMatrix3D scale;
    scale.Scale(2.0);
    c->Transform(scale);
    EXPECT_TRUE(c->GetPoint1() == MbCartPoint3D(4, 6, 8));
    EXPECT_TRUE(c->GetCameraUpVector() == copy->GetCameraUpVector());

    // A registrator that has seen the item leaves it alone.
    MbRegTransform reg;
    c->Move(MbVector3D(1, 0, 0), &reg);
    c->Move(MbVector3D(1, 0, 0), &reg);
    // x was 4 after the scaling: the first Move makes it 5 and the second, given the same
    // registrator, adds nothing.
    EXPECT_TRUE(c->GetPoint1() == MbCartPoint3D(5, 6, 8));
}

TEST(MbComment3DTest, ComparisonsBoxesAndDistances)
{
    SPtr<MbComment3D> a(makeComment(L"t"));
    SPtr<MbComment3D> b(makeComment(L"t"));
    // The tolerance applies to lengths and not to strings: the items are the same at 1e6 until the
    // user differs.
    EXPECT_TRUE(a->IsSame(*b, 1e6));
    b->SetUser(L"petr");
    EXPECT_FALSE(a->IsSame(*b, 1e6));
    EXPECT_TRUE(a->IsSimilar(*b));
    SPtr<MbMesh> mesh(new MbMesh());
    // Another class has to be refused by the comparisons and by SetEqual alike, without a change
    // to the comment.
    EXPECT_FALSE(a->IsSimilar(*mesh));
    EXPECT_FALSE(a->IsSame(*mesh, 0.0));
    EXPECT_FALSE(a->SetEqual(*mesh));
    EXPECT_TRUE(a->SetEqual(*b));
    EXPECT_TRUE(a->IsSame(*b, 0.0));

    EXPECT_DOUBLE_EQ(a->DistanceToPoint(MbCartPoint3D(4, 5, 6)), 0.0);
    // The point is 3 below point 1 and about 7.35 away from point 2, so the nearer end decides.
    EXPECT_DOUBLE_EQ(a->DistanceToPoint(MbCartPoint3D(1, 2, 0)), 3.0);

    MbCube box;
    a->AddYourGabaritTo(box);
    MbMatrix3D shift;
    shift.Move(MbVector3D(100, 0, 0));
    MbCube local;
    a->CalculateLocalGabarit(shift, local);
    // With the shift by 100 applied, pmin.x would be 101 and not 1.
    EXPECT_TRUE(local.pmin == box.pmin && local.pmax == box.pmax) << "the matrix is not applied";
    EXPECT_TRUE(box.pmin == MbCartPoint3D(1, 2, 3));
    EXPECT_TRUE(box.pmax == MbCartPoint3D(4, 5, 6));
}

TEST(MbComment3DTest, MeshCarriesTheAnchorsAndTheText)
{
    SPtr<MbComment3D> c(makeComment(L"Зазор"));
    MbMesh mesh;
    c->CalculateMesh(MbStepData(), MbFormNote(), mesh);
    ASSERT_EQ(mesh.ApexCount(), 2u);
    EXPECT_TRUE(mesh.GetApex(0)->GetPoint() == c->GetPoint1());
    EXPECT_TRUE(mesh.GetApex(1)->GetPoint() == c->GetPoint2());
    EXPECT_EQ(mesh.GetMeshType(), mesh_FromComment);
    // The mesh points back to the comment it was made from.
    EXPECT_EQ(mesh.GetRefItem(), c.get());
    std::vector<MbAttribute*> texts;
    mesh.GetApex(1)->GetCommonAttributes(texts, L"Text", at_StringAttribute);
    ASSERT_EQ(texts.size(), 1u);
    const auto* text = dynamic_cast<const MbStringAttribute*>(texts[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetValue() == L"Зазор");
    EXPECT_FALSE(text->IsChangeable());
    // The text hangs on the second apex, the one at the text point, so the first has to be without
    // it.
    std::vector<MbAttribute*> none;
    mesh.GetApex(0)->GetCommonAttributes(none, L"Text", at_StringAttribute);
    EXPECT_TRUE(none.empty());

    MbRegDuplicate reg;
    SPtr<MbItem> made(c->CreateMesh(MbStepData(), MbFormNote(), &reg));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->IsA(), st_Mesh);
    EXPECT_EQ(made->GetItemName(), c->GetItemName());
    // The first call recorded its mesh in the registrator; a second call with the same one returns
    // that mesh and creates nothing new.
    EXPECT_EQ(c->CreateMesh(MbStepData(), MbFormNote(), &reg), made.get()) << "the registrator's mesh";
}

} // namespace

TEST(MbComment3DTest, ATextLongerThanACommentShowsIsCutOnReading)
{
    // Takes the limit itself, one above it and fifty times it. The minimum below then expects the
    // whole text in the first case and kTextLimit characters in the other two.
    for (const std::size_t length : {MbComment3D::kTextLimit, MbComment3D::kTextLimit + 1, MbComment3D::kTextLimit * 50}) {
        SCOPED_TRACE(length);
        SPtr<MbComment3D> original(makeComment(std::wstring(length, L'q')));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::wstring file = (dir.path() + QStringLiteral("/long.zyn")).toStdWString();
        {
            SPtr<MbModel> model(new MbModel());
            model->AddItem(*original);
            ASSERT_EQ(zyn::ExportIntoFile(*model, file), cnv_Success);
        }
        SPtr<MbModel> read(new MbModel());
        ASSERT_EQ(zyn::ImportFromFile(*read, file), cnv_Success);
        ASSERT_EQ(read->ItemsCount(), 1u);
        const auto* comment = dynamic_cast<const MbComment3D*>(read->GetItem(0));
        ASSERT_NE(comment, nullptr);
        EXPECT_EQ(comment->GetText(), std::wstring(std::min(length, MbComment3D::kTextLimit), L'q'));
        // The fields after the text are read whole.
        EXPECT_EQ(comment->GetUser(), L"ivan");
        EXPECT_TRUE(comment->GetCameraPosition() == MbCartPoint3D(10, 20, 30));
    }
}
