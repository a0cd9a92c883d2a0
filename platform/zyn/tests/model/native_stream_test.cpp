// The native stream: sharing, names, attributes, texts, versions, damage and unknown classes.
#include "stream_support.h"
#include "test_items.h"

#include "zyn/attribute_kinds.h"
#include "zyn/exchange.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

// At namespace scope: its pure name is "class TestExtra".
class TestExtra : public TestBlock
{
public:
    using TestBlock::TestBlock;
    // Gives the registry an empty object through the tapeInit constructor; its contents come only
    // later, when Read fills it from the stream.
    static TapeBase* Build() { return new TestExtra(tapeInit); }
    // The dynamic_cast yields null for an object of another class, so a wrong type shows up as a
    // null pointer. It keeps the const of its argument, which the outer const_cast then takes off.
    static TestExtra* Cast(const TapeBase* b) { return const_cast<TestExtra*>(dynamic_cast<const TestExtra*>(b)); }
    // Forwards to TestBlock, as Write does, so the payload has the layout of a block and the two
    // classes differ in the stream by their class name.
    static void Read(reader& in, TestExtra* b) { TestBlock::Read(in, b); }
    static void Write(writer& out, const TestExtra* b) { TestBlock::Write(out, b); }
};

namespace {

// Keeps TestBlock registered while a test runs. GoogleTest makes a new fixture object for each
// test, so the registration is set up and taken down around each one.
class NativeStream : public ::testing::Test
{
protected:
    // Owns the registration, which lasts as long as the TapeClass object does; without it, blocks
    // could not be written or read back.
    std::unique_ptr<TapeClass> blockClass = RegisterTestBlock();
};

// Saves one block under two instances and checks that loading makes one shared block again instead
// of two equal ones.
TEST_F(NativeStream, SharedItemUnderTwoInstancesComesBackShared)
{
    MbModel model(0);
    // This extra reference keeps the source block alive for the name comparison below. It adds to
    // the use count of the source block only, not to that of the loaded one.
    SPtr<TestBlock> block(UnitBlock());
    auto* assembly = new MbAssembly;
    // The first direction has length sqrt(14) and is not perpendicular to the second (their dot
    // product is 2). Axes worked out from them are not round numbers, which gives the exact
    // comparison below something to catch.
    auto* first =
        new MbInstance(*block, MbPlacement3D(MbCartPoint3D(10, 0, 0), MbVector3D(1, 2, 3), MbVector3D(0, 1, 0)));
    auto* second = new MbInstance(*block, MbPlacement3D(MbCartPoint3D(0, 20, 0), MbVector3D(0, 0, 1)));
    ASSERT_TRUE(assembly->AddItem(*first));
    ASSERT_TRUE(assembly->AddItem(*second));
    model.AddItem(*assembly);

    MbModel loaded(0);
    ASSERT_EQ(LoadFromMemory(SaveToMemory(model), loaded), cnv_Success);
    ASSERT_EQ(loaded.ItemsCount(), 1u);
    auto* a = dynamic_cast<MbAssembly*>(loaded.GetItem(0));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->ItemsCount(), 2u);
    auto* i1 = dynamic_cast<MbInstance*>(a->GetItem(0));
    auto* i2 = dynamic_cast<MbInstance*>(a->GetItem(1));
    ASSERT_TRUE(i1 && i2);
    ASSERT_NE(i1->GetItem(), nullptr);
    // Compares addresses, not contents: two equal copies of the block would fail here.
    EXPECT_EQ(i1->GetItem(), i2->GetItem());
    EXPECT_EQ(i1->GetItem()->GetItemName(), block->GetItemName());
    EXPECT_EQ(a->GetItemName(), assembly->GetItemName());
    EXPECT_EQ(i1->GetItemName(), first->GetItemName());
    EXPECT_TRUE(i2->GetPlacement().GetOrigin() == MbCartPoint3D(0, 20, 0));
    // Placements come back bit for bit.
    const MbPlacement3D& p = i1->GetPlacement();
    const MbPlacement3D& q = first->GetPlacement();
    // Compares the components with plain ==, so no tolerance in a vector comparison can hide a
    // lost last bit.
    for (const auto& [u, v] : {std::pair(p.GetAxisX(), q.GetAxisX()), std::pair(p.GetAxisY(), q.GetAxisY()),
                               std::pair(p.GetAxisZ(), q.GetAxisZ())})
        EXPECT_TRUE(u.x == v.x && u.y == v.y && u.z == v.z);
    // Held by both instances, and released with the model.
    EXPECT_EQ(i1->GetItem()->GetUseCount(), 2u);
}

TEST_F(NativeStream, NamesAttributesAndTextsSurvive)
{
    // Mixes ASCII, a character outside the basic plane (U+1F600, a surrogate pair in UTF-16), an
    // accented letter and a Chinese character, so a conversion that drops to 8 or 16 bits per
    // character would show.
    const std::wstring text = L"Bolt M8 \U0001F600 \u00F1\u4E2D";
    MbModel model(0);
    auto* block = UnitBlock();
    block->SetText(text);
    block->SetColor(0x123456);
    block->SetVisible(false);
    // The empty description stands beside two filled texts, so the test also sees whether an empty
    // string keeps its place among its neighbours.
    block->AddAttribute(new MbProductInfo(L"P-1", text, L""));
    block->AddAttribute(new MbDensityAttribute(7.85e-6));
    block->AddAttribute(new MbVisualAttribute(0.1f, 0.2f, 0.3f, 40.0f, 0.5f, 0.0f));
    block->AddAttribute(new MbStringAttribute(L"Text", false, text));
    model.AddItem(*block);
    // This attribute hangs on the model itself, not on an item, and is looked up on the loaded
    // model at the end.
    model.AddAttribute(new MbDoubleAttribute(L"_attrId_sagFactor", true, 0.0004));

    MbModel loaded(0);
    ASSERT_EQ(LoadFromMemory(SaveToMemory(model), loaded), cnv_Success);
    auto* b = dynamic_cast<TestBlock*>(loaded.GetItem(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetItemName(), block->GetItemName());
    EXPECT_EQ(b->Text(), text);
    EXPECT_EQ(b->GetColor(), 0x123456u);
    EXPECT_FALSE(b->IsVisible());
    EXPECT_TRUE(b->Box() == block->Box());

    std::vector<MbAttribute*> info;
    // Asks by a range of type numbers. Of everything set on the block, only the product info may
    // fall within 501 to 504, hence the expected count of one.
    b->GetAttributes(info, 501, 504);
    ASSERT_EQ(info.size(), 1u);
    std::wstring id, name, description;
    static_cast<MbProductInfo*>(info[0])->GetData(id, name, description);
    EXPECT_EQ(id, L"P-1");
    EXPECT_EQ(name, text);
    EXPECT_EQ(description, L"");

    auto* density = dynamic_cast<MbDensityAttribute*>(b->GetSimpleAttribute(at_Density));
    ASSERT_NE(density, nullptr);
    EXPECT_DOUBLE_EQ(density->GetValue(), 7.85e-6);
    auto* visual = dynamic_cast<MbVisualAttribute*>(b->GetSimpleAttribute(at_Visual));
    ASSERT_NE(visual, nullptr);
    // The fifth constructor argument was 0.5, so a mix-up in the order of the six floats would be
    // seen here.
    EXPECT_FLOAT_EQ(visual->GetOpacity(), 0.5f);

    std::vector<MbAttribute*> strings;
    // Looks the attribute up by its name and its type together; the value is compared separately
    // afterwards.
    b->GetCommonAttributes(strings, L"Text", at_StringAttribute);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(static_cast<MbStringAttribute*>(strings[0])->GetValue(), text);

    std::vector<MbAttribute*> sag;
    loaded.GetCommonAttributes(sag, L"_attrId_sagFactor", at_DoubleAttribute);
    ASSERT_EQ(sag.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<MbDoubleAttribute*>(sag[0])->GetValue(), 0.0004);
}

// Writes primitives one after another and reads them back in the same order. The two sequences
// must stay in step: a value added to one needs its partner at the same place in the other.
TEST(StreamPrimitives, TextsRoundTripAndNoneMarkers)
{
    // The last two texts hold a lone high surrogate (0xD800 before a plain z) and a lone low one
    // (0xDC00). Neither is valid Unicode, yet both must come back unchanged instead of being
    // replaced.
    const std::wstring wide[] = {L"", L"abc", L"\U0001F600x\U00010437", std::wstring(1, wchar_t(0xD800)) + L"z",
                                 std::wstring(1, wchar_t(0xDC00))};
    // 0xFFFE is the longest narrow text that can be stored, because a length of 0xFFFF is the mark
    // for no string.
    const std::string narrow[] = {"", "abc", std::string(0xFFFE, 'q')};
    membuf buffer;
    {
        // The inner scope ends the writer before a reader is opened on the same buffer.
        writer out(buffer);
        for (const auto& w : wide)
            out.__writeWcharT(w);
        for (const auto& n : narrow)
            out.__writeChar(n);
        // A null pointer reads back as an empty text, so a reader cannot tell null from empty.
        out.__writeWcharT(static_cast<const wchar_t*>(nullptr));
        // Bare numbers that the reader will meet where it expects a length: the 32-bit one is
        // taken by the wide read and the 16-bit one by the narrow read.
        out << std::uint32_t(0xFFFFFFFFu) << std::uint16_t(0xFFFF);
        out << -5 << std::uint64_t(1) << 2.5 << true << std::string("utf8 \xC3\xB1");
        ASSERT_TRUE(out.close());
    }
    reader in(buffer);
    ASSERT_TRUE(in.good());
    for (const auto& w : wide)
        EXPECT_EQ(in.__readWcharT(), w);
    for (const auto& n : narrow)
        EXPECT_EQ(in.__readChar(), n);
    EXPECT_EQ(in.__readWcharT(), L"");
    EXPECT_EQ(in.__readWcharT(), L""); // count 0xFFFFFFFF: no string
    EXPECT_EQ(in.__readChar(), "");    // length 0xFFFF: no string
    int i = 0;
    std::uint64_t u = 0;
    double d = 0;
    bool b = false;
    std::string s;
    in >> i >> u >> d >> b >> s;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(i, -5);
    EXPECT_EQ(u, 1u);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "utf8 \xC3\xB1");
    // Nothing is left over, so the reads together took just as many bytes as the writes produced.
    EXPECT_EQ(in.Remaining(), 0u);
    in >> i; // past the end
    EXPECT_FALSE(in.good());
    // The variable held -5 before the failed read, so a zero here shows that reading past the end
    // clears the target and does not leave the old value.
    EXPECT_EQ(i, 0);
}

// A text of 0xFFFF characters would have the same length field as the no-string mark, so the
// writer must refuse it; one character less still passes in the test above.
TEST(StreamPrimitives, NarrowTextTooLongMakesWriterNotGood)
{
    membuf buffer;
    writer out(buffer);
    out.__writeChar(std::string(0xFFFF, 'x'));
    EXPECT_FALSE(out.good());
    EXPECT_FALSE(out.close());
    // The buffer stays empty: a writer that went bad hands over nothing, not even a header.
    EXPECT_EQ(buffer.size(), 0u);
}

// Makes an image stamped one version ahead of the current one and checks that it is recognised,
// refused and reported with its own result code.
TEST_F(NativeStream, NewerVersionIsRefused)
{
    MbModel model(0);
    model.AddItem(*UnitBlock());
    // The default container is static and shared by the whole process. Writers take their versions
    // from it, so it has to be put back after saving or later tests would write the raised version
    // too.
    const VersionContainer saved = VersionContainer::defaultVersionContainer;
    VersionContainer newer(saved);
    // Slot 0 holds the number that the reader reports as MathVersion below.
    newer.SetVersion(0, GetCurrentMathFileVersion() + 1);
    VersionContainer::SetDefaultVersion(newer);
    const std::vector<char> image = SaveToMemory(model);
    VersionContainer::SetDefaultVersion(saved);

    membuf buffer;
    ASSERT_TRUE(buffer.fromMemory(image.data(), image.size()));
    reader in(buffer);
    // The image itself is intact, so the reader stays good. The refusal comes only when items are
    // asked for.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.MathVersion(), GetCurrentMathFileVersion() + 1);
    MbModel direct(0);
    EXPECT_FALSE(ReadModelItems(in, direct));
    EXPECT_EQ(direct.ItemsCount(), 0u);

    MbModel loaded(0);
    EXPECT_EQ(LoadFromMemory(image, loaded), cnv_NewerVersion);
    EXPECT_EQ(loaded.ItemsCount(), 0u);
}

// Applies one kind of damage at a time to a valid image. Each must be noticed by the reader, and
// an import must leave a model that already has contents as it was.
TEST_F(NativeStream, DamagedImagesAreNotGoodAndChangeNothing)
{
    MbModel model(0);
    model.AddItem(*UnitBlock());
    model.AddItem(*UnitBlock());
    const std::vector<char> good = SaveToMemory(model);

    // Pairs a label for the failure message with a function that changes the image in place,
    // including its length.
    struct Case {
        const char* name;
        std::function<void(std::vector<char>&)> damage;
    };
    // The fixed offsets 0, 4, 16, 24 and 31 all lie in the first 32 bytes, the part that the
    // second case keeps as the header; the third case cuts into it at 20. If the header layout
    // changes, these offsets must follow.
    const Case cases[] = {
        {"truncated by one byte", [](std::vector<char>& v) { v.pop_back(); }},
        {"truncated to the header", [](std::vector<char>& v) { v.resize(32); }},
        {"shorter than a header", [](std::vector<char>& v) { v.resize(20); }},
        {"empty", [](std::vector<char>& v) { v.clear(); }},
        {"body byte flipped", [](std::vector<char>& v) { v[v.size() / 2] ^= 0x40; }},
        {"CRC changed", [](std::vector<char>& v) { v[24] ^= 1; }},
        {"bad magic", [](std::vector<char>& v) { v[0] = 'X'; }},
        {"header size wrong", [](std::vector<char>& v) { v[4] = 36; }},
        {"total length larger", [](std::vector<char>& v) { v[16] = static_cast<char>(v[16] + 1); }},
        {"application count huge", [](std::vector<char>& v) { v[31] = 0x7F; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the good image, so the damage of one case never adds to that of the
        // next.
        std::vector<char> bad = good;
        c.damage(bad);
        membuf buffer;
        buffer.fromMemory(bad.data(), bad.size());
        reader in(buffer);
        EXPECT_FALSE(in.good());

        MbModel target(0);
        // The reference held here keeps the block alive whatever the import does to the model, so
        // the pointer comparison at the end stays valid.
        SPtr<TestBlock> existing(UnitBlock());
        target.AddItem(*existing);
        // data() of an empty vector may or may not be null, so the empty case passes null
        // explicitly to be the same everywhere.
        const MbeConvResType r = zyn::ImportFromBuffer(target, bad.empty() ? nullptr : bad.data(),
                                                       static_cast<unsigned>(bad.size()), mxf_Native);
        EXPECT_EQ(r, cnv_StreamNotGood);
        ASSERT_EQ(target.ItemsCount(), 1u);
        EXPECT_EQ(target.GetItem(0), existing.get());
    }
}

// Crafted bodies that a writer never makes: each must leave the stream not good.
TEST_F(NativeStream, MalformedRecordsAreRefused)
{
    // The common start of an item's payload: its name and two zero fields, 12 bytes in all. What
    // follows depends on the class.
    const auto itemBase = [](std::uint32_t name) { return Bytes().u32(name).u32(0).u32(0); };
    // Defines a class under a 16-bit index. Object records refer to that index, so this has to
    // come before the first of them.
    const auto classRecord = [](unsigned index, const std::string& name) {
        return Bytes().u8('C').u16(index).name(name).u32(0x5A594E00);
    };
    // The start of a body for a model without attributes. The second number is the attribute count
    // and the third the item count, as the cases with huge counts below show by filling them
    // differently.
    const auto modelHead = [](std::uint32_t count) { return Bytes().u32(0).u32(0).u32(count); };

    Bytes selfRef; // an assembly that lists itself
    {
        // Built apart because an object record states its payload length before the payload. Here
        // that is 12 bytes of item base, 4 of item count and 5 for the reference, 21 in all. The
        // reference names object 0, the assembly still being read.
        Bytes payload = itemBase(7);
        payload.u32(1).u8('R').u32(0);
        selfRef.raw(modelHead(1)).raw(classRecord(0, "class MbAssembly"));
        selfRef.u8('O').u16(0).u32(0).u32(static_cast<std::uint32_t>(payload.b.size())).raw(payload).u8('E');
    }
    Bytes hugeCount;
    // Claims 4294967295 items with a single byte left in the body, so the count cannot be believed
    // before it is held against what remains.
    hugeCount.raw(modelHead(0xFFFFFFFFu)).u8('E');
    Bytes hugeAttributes;
    hugeAttributes.u32(0).u32(0x7FFFFFFF).u32(0).u8('E');
    Bytes longPayload;
    // The record announces 1000 payload bytes, but only the end tag follows.
    longPayload.raw(modelHead(1)).raw(classRecord(0, "class MbAssembly")).u8('O').u16(0).u32(0).u32(1000).u8('E');
    Bytes undefinedClass;
    // Refers to class index 3 although no class record came before it.
    undefinedClass.raw(modelHead(1)).u8('O').u16(3).u32(0).u32(0).u8('E');
    Bytes wrongObjectIndex;
    wrongObjectIndex.raw(modelHead(1)).raw(classRecord(0, "class MbAssembly"));
    // The first object should be number 0 but says 5. The rest is in order: 16 is the 12 bytes of
    // item base plus the 4 of an item count, so only the index can be the cause of the refusal.
    wrongObjectIndex.u8('O').u16(0).u32(5).u32(16).raw(itemBase(1)).u32(0).u8('E');
    Bytes unknownTag;
    unknownTag.raw(modelHead(1)).u8('Q').u8('E');
    Bytes dangling;
    // Refers to object 0 before any object has been read.
    dangling.raw(modelHead(1)).u8('R').u32(0).u8('E');
    Bytes noEnd;
    // A correct empty model except that the closing E tag is left out, which shows that the tag is
    // required.
    noEnd.raw(modelHead(0));
    Bytes attributeIsItem; // an item where an attribute belongs
    {
        // The payload is that of a proper empty assembly. Only its place is wrong: it sits where
        // the attribute count of 1 promises an attribute.
        Bytes payload = itemBase(3);
        payload.u32(0);
        attributeIsItem.u32(0).u32(1).raw(classRecord(0, "class MbAssembly"));
        attributeIsItem.u8('O').u16(0).u32(0).u32(static_cast<std::uint32_t>(payload.b.size())).raw(payload);
        attributeIsItem.u32(0).u8('E');
    }
    Bytes deep; // instances nested far beyond the depth limit
    {
        // Nested records are built from the inside out, since each needs the length of what it
        // encloses. The N tag fills the place of the nested item at the innermost level.
        Bytes inner = Bytes().u8('N');
        const int levels = static_cast<int>(reader::maxDepth) + 10;
        // Counting down gives the outermost record index 0 and each deeper one the next number,
        // the order in which a reader meets them. Otherwise the object index would be refused
        // before the depth mattered.
        for (int i = levels - 1; i >= 0; --i) {
            Bytes payload = itemBase(static_cast<std::uint32_t>(i + 1));
            payload.raw(inner);
            // Writes twelve doubles with ones at positions 3, 7 and 11. In groups of three they
            // read (0,0,0), (1,0,0), (0,1,0), (0,0,1): an origin at zero and three unit axes.
            for (int k = 0; k < 12; ++k)
                payload.f64(k % 4 == 3 ? 1.0 : 0.0);
            payload.u8(0);
            inner = Bytes()
                        .u8('O')
                        .u16(0)
                        .u32(static_cast<std::uint32_t>(i))
                        .u32(static_cast<std::uint32_t>(payload.b.size()))
                        .raw(payload);
        }
        deep.raw(modelHead(1)).raw(classRecord(0, "class MbInstance")).raw(inner).u8('E');
    }

    Bytes listedTwice; // an assembly listing one item twice
    {
        // The inner assembly is empty and 16 bytes long. It appears once as a full record with
        // index 1 and once as a reference to that index. The reference points to an object already
        // read, so what is left to refuse is the repetition.
        Bytes inner = itemBase(2);
        inner.u32(0);
        Bytes payload = itemBase(1);
        payload.u32(2)
            .u8('O')
            .u16(0)
            .u32(1)
            .u32(static_cast<std::uint32_t>(inner.b.size()))
            .raw(inner)
            .u8('R')
            .u32(1);
        listedTwice.raw(modelHead(1)).raw(classRecord(0, "class MbAssembly"));
        listedTwice.u8('O').u16(0).u32(0).u32(static_cast<std::uint32_t>(payload.b.size())).raw(payload).u8('E');
    }
    Bytes topTwice; // the model listing one item twice
    {
        // The same repetition one level up: the model promises two items, then gives object 0 and
        // a reference to it.
        Bytes payload = itemBase(1);
        payload.u32(0);
        topTwice.raw(modelHead(2)).raw(classRecord(0, "class MbAssembly"));
        topTwice.u8('O')
            .u16(0)
            .u32(0)
            .u32(static_cast<std::uint32_t>(payload.b.size()))
            .raw(payload)
            .u8('R')
            .u32(0)
            .u8('E');
    }

    const std::pair<const char*, const Bytes*> cases[] = {
        {"listed twice", &listedTwice},
        {"top level twice", &topTwice},
        {"self reference", &selfRef},
        {"huge item count", &hugeCount},
        {"huge attribute count", &hugeAttributes},
        {"payload past end", &longPayload},
        {"undefined class", &undefinedClass},
        {"object index", &wrongObjectIndex},
        {"unknown tag", &unknownTag},
        {"dangling reference", &dangling},
        {"no end", &noEnd},
        {"item as attribute", &attributeIsItem},
        {"too deep", &deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<char> image = MakeImage(*c.second);
        MbModel target(0);
        EXPECT_EQ(LoadFromMemory(image, target), cnv_StreamNotGood);
        // In some cases a complete object comes before the fault, as in the one that lists a
        // top-level item twice. The target must still be empty, so nothing read earlier may be
        // kept.
        EXPECT_EQ(target.ItemsCount(), 0u);
    }
}

// Saves items of a class that is registered only during saving, then loads without it. The unknown
// items must drop out, both at top level and inside an assembly, while their neighbours survive.
TEST_F(NativeStream, UnknownClassIsSkippedAsPartlyRead)
{
    MbModel model(0);
    model.AddItem(*UnitBlock());
    model.AddItem(*new TestExtra(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 2)));
    auto* assembly = new MbAssembly;
    assembly->AddItem(*new TestExtra(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 3, 3)));
    assembly->AddItem(*UnitBlock());
    model.AddItem(*assembly);
    std::vector<char> image;
    {
        // Registration lasts for this block only. Saving needs it, and its end before the load is
        // what makes the class unknown to the reader.
        TapeClass extra("class TestExtra", Math::MathID(), &TestExtra::Build, &TestExtra::Cast, &TestExtra::Read,
                        &TestExtra::Write);
        image = SaveToMemory(model);
        EXPECT_GT(image.size(), 32u);
    }
    EXPECT_FALSE(TapeClass::IsRegistered(ClassDescriptor("class TestExtra", Math::MathID())));
    MbModel loaded(0);
    EXPECT_EQ(LoadFromMemory(image, loaded), cnv_NotAllConverted);
    // Three items were saved and the middle one is skipped, so the assembly moves from index 2 to
    // index 1. It keeps one of its own two items.
    ASSERT_EQ(loaded.ItemsCount(), 2u);
    EXPECT_NE(dynamic_cast<TestBlock*>(loaded.GetItem(0)), nullptr);
    auto* a = dynamic_cast<MbAssembly*>(loaded.GetItem(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ItemsCount(), 1u);
}

// When no top-level item has a known class, the result is a failure and not the partial success of
// the test above.
TEST_F(NativeStream, NothingButUnknownClassesIsAFailure)
{
    MbModel model(0);
    model.AddItem(*new TestExtra(MbCartPoint3D(0, 0, 0), MbCartPoint3D(2, 2, 2)));
    model.AddItem(*new TestExtra(MbCartPoint3D(1, 1, 1), MbCartPoint3D(3, 3, 3)));
    std::vector<char> image;
    {
        TapeClass extra("class TestExtra", Math::MathID(), &TestExtra::Build, &TestExtra::Cast, &TestExtra::Read,
                        &TestExtra::Write);
        image = SaveToMemory(model);
    }
    MbModel loaded(0);
    // Gives the model something to lose: the count of one at the end shows that the failed import
    // neither added nor removed items.
    loaded.AddItem(*UnitBlock());
    EXPECT_EQ(zyn::ImportFromBuffer(loaded, image.data(), static_cast<unsigned>(image.size()), mxf_Native),
              cnv_NothingImported);
    EXPECT_EQ(zyn::LastExchangeMessage(),
              "native data in memory: the file could not be read: every item in it is of a class unknown here");
    EXPECT_EQ(loaded.ItemsCount(), 1u);
}

// Covers the form of fromMemory that is given only a pointer, so the length must come from the
// image itself.
TEST_F(NativeStream, ReadsFromMemoryWithoutSize)
{
    MbModel model(0);
    model.AddItem(*UnitBlock());
    std::vector<char> image = SaveToMemory(model);
    // Taken before the extra bytes are added, so it is the true length that the buffer has to
    // find.
    const std::size_t length = image.size();
    image.insert(image.end(), 100, '\x5A'); // whatever follows the image is not read

    membuf buffer;
    ASSERT_TRUE(buffer.fromMemory(image.data()));
    EXPECT_EQ(buffer.size(), length);
    reader in(buffer, 1);
    ASSERT_TRUE(in.good());
    MbModel loaded(0);
    ASSERT_TRUE(ReadModelItems(in, loaded));
    EXPECT_EQ(loaded.ItemsCount(), 1u);

    // With its terminator this array has 12 bytes, fewer than the 32 of a header. It has to be
    // turned down from its first bytes, as reading a full header would run past its end.
    const char notAnImage[] = "solid cube\n";
    EXPECT_FALSE(buffer.fromMemory(notAnImage));
    // The buffer held a good image a moment ago; after the refused call it must not still offer
    // that one to a reader.
    EXPECT_FALSE(reader(buffer).good());
}

// Owns a fresh directory for one test and removes it with everything in it at the end of the
// scope, also when an ASSERT leaves the test early.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // mkdtemp writes the generated name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/zyn_model_XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::wstring File(const char* name) const { return (path / name).wstring(); }
};

// Writes a model to disk, checks the stored version, then lets a second export to the same path
// fail and confirms that the first file is still complete.
TEST_F(NativeStream, FilesRoundTripAndFailedWriteKeepsOldFile)
{
    TempDir dir;
    const std::wstring file = dir.File("model.zyn");
    MbModel model(0);
    model.AddItem(*UnitBlock());
    const VersionContainer saved = VersionContainer::defaultVersionContainer;
    VersionContainer forced(saved);
    // Sets the version explicitly, so the number read back from the file can be compared with a
    // fixed value.
    forced.SetVersion(0, 0x12000010);
    VersionContainer::SetDefaultVersion(forced);
    ASSERT_EQ(zyn::ExportIntoFile(model, file), cnv_Success);
    VersionContainer::SetDefaultVersion(saved);

    auto buf = createiobuf(file);
    reader_ex in(*buf, 1);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.MathVersion(), 0x12000010u);

    // A model with an item of a class that cannot be written fails and leaves the file alone.
    MbModel other(0);
    other.AddItem(*new TestExtra(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 1, 1)));
    // TestExtra is not registered in this test, so the item cannot be written. The path already
    // holds the first model, which is imported next to show that it was not overwritten.
    EXPECT_EQ(zyn::ExportIntoFile(other, file), cnv_Error);
    MbModel loaded(0);
    ASSERT_EQ(zyn::ImportFromFile(loaded, file), cnv_Success);
    ASSERT_EQ(loaded.ItemsCount(), 1u);
    EXPECT_EQ(loaded.GetItem(0)->GetItemName(), model.GetItem(0)->GetItemName());
    // One directory entry is left, so the failed export left no partial or temporary file beside
    // the model.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);

    MbModel none(0);
    EXPECT_EQ(zyn::ImportFromFile(none, dir.File("missing.zyn")), cnv_FileOpenError);
    // This file does not exist either, yet the result concerns the extension: that is checked
    // before the file is opened.
    EXPECT_EQ(zyn::ImportFromFile(none, dir.File("model.unknown")), cnv_UnknownExtension);
    EXPECT_EQ(zyn::ImportFromBuffer(none, "x", 1, mxf_None), cnv_UnknownExtension);
    EXPECT_EQ(none.ItemsCount(), 0u);
    // createiobuf hands back a buffer even for a missing file, and the failure shows only in the
    // reader. The temporary buffer lives until the end of the full expression, so it is still
    // there when good() runs.
    EXPECT_FALSE(reader_ex(*createiobuf(dir.File("missing.zyn"))).good());
}

// Imports each file in a folder of sample images and accepts only a short list of outcomes,
// whatever the file contains.
TEST(NativeCorpus, EveryCorpusImageImportsWithoutHarm)
{
    const std::filesystem::path corpus = ZYN_NATIVE_CORPUS;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    // Counted so that an empty folder fails the test instead of passing without having checked
    // anything.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream f(entry.path(), std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        std::vector<char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        MbModel model(0);
        const MbeConvResType r =
            zyn::ImportFromBuffer(model, data.data(), static_cast<unsigned>(data.size()), mxf_Native);
        const bool ok = r == cnv_Success || r == cnv_NotAllConverted;
        EXPECT_TRUE(ok || r == cnv_StreamNotGood || r == cnv_NewerVersion) << r;
        // A refused image must leave the model empty. After a success no count is checked, since
        // it depends on the file.
        if (!ok) {
            EXPECT_EQ(model.ItemsCount(), 0u);
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
