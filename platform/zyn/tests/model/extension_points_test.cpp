// An application's own item and attribute classes, built on the kernel the way the viewer builds
// its note items and cutting planes: registration, records that depend on the stream version,
// meshes made from the item, and attributes that never merge.
#include "stream_support.h"

#include "zyn/assembly.h"
#include "zyn/attribute_kinds.h"
#include "zyn/constants.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// At namespace scope, so that the pure names are "class NoteItem" and "class CutPlane".
class NoteItem : public MbItem
{
public:
    // The first stream version that carries the text as wide characters. Write and Read must
    // branch on the same value, because nothing in the record says which form was used.
    static constexpr VERSION kWideTexts = 0x0A001000;

    NoteItem() = default;
    NoteItem(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const std::wstring& text)
        : m_p1(p1), m_p2(p2), m_text(text)
    {
    }
    // Used by Build to make an empty object, which Read then fills.
    explicit NoteItem(TapeInit) : MbItem(tapeInit) {}
    NoteItem(const NoteItem& o, MbRegDuplicate* reg) : MbItem(o, reg), m_p1(o.m_p1), m_p2(o.m_p2), m_text(o.m_text)
    {
    }

    // The name and the id must be the pair given to TapeClass in the test, since that is how a
    // record is matched to its reading function.
    ClassDescriptor GetClassDescriptor(const VersionContainer& v) const override
    {
        return ClassDescriptor(GetPureName(v), Math::MathID());
    }
    MbeSpaceType IsA() const override { return st_Comment3D; }
    // The registry maps originals to their copies, so an item reached twice during one duplication
    // yields a single copy. Without a registry each call makes a new one.
    MbItem* Duplicate(MbRegDuplicate* reg = nullptr) const override
    {
        NoteItem* copy = nullptr;
        if (reg && reg->IsReg(this, copy))
            return copy;
        copy = new NoteItem(*this, reg);
        if (reg)
            reg->SetReg(this, copy);
        return copy;
    }
    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override
    {
        // SetReference returns false for an item already handled in this operation; without that
        // test an item reached through two owners would be transformed twice. It stands before the
        // identity test, so the item is registered even when the matrix changes nothing.
        if ((reg && !reg->SetReference(this)) || m.IsSingle())
            return;
        m_p1.Transform(m);
        m_p2.Transform(m);
        CreatorsTransform(m, reg);
        AttributesTransform(m, reg);
    }
    void Move(const MbVector3D& v, MbRegTransform* reg = nullptr) override
    {
        // The same guard against a second visit as in Transform: moving twice would double the
        // shift.
        if (reg && !reg->SetReference(this))
            return;
        m_p1 += v;
        m_p2 += v;
        CreatorsMove(v, reg);
        AttributesMove(v, reg);
    }
    void Rotate(const MbAxis3D& axis, double angle, MbRegTransform* reg = nullptr) override
    {
        if (reg && !reg->SetReference(this))
            return;
        CreatorsRotate(axis, angle, reg);
        AttributesRotate(axis, angle, reg);
    }
    // The tolerance is not used: the points are compared with their own equality operator and the
    // texts exactly. Name, colour and other attributes do not count.
    bool IsSame(const MbSpaceItem& o, double) const override
    {
        auto* n = o.IsA() == st_Comment3D ? dynamic_cast<const NoteItem*>(&o) : nullptr;
        return n && n->m_p1 == m_p1 && n->m_p2 == m_p2 && n->m_text == m_text;
    }
    bool SetEqual(const MbSpaceItem& o) override
    {
        auto* n = dynamic_cast<const NoteItem*>(&o);
        // The points and the text are assigned only after all three conditions hold, so a false
        // result leaves them as they were.
        if (!n || !IsSimilar(o) || !SetCreatorsEqual(*n))
            return false;
        m_p1 = n->m_p1;
        m_p2 = n->m_p2;
        m_text = n->m_text;
        return true;
    }
    // Measures to the nearer of the two points, not to the line between them: with points at x = 0
    // and x = 10, a query at x = 5 gives 5.
    double DistanceToPoint(const MbCartPoint3D& p) const override
    {
        return std::min(p.DistanceToPoint(m_p1), p.DistanceToPoint(m_p2));
    }
    void AddYourGabaritTo(MbCube& cube) const override
    {
        cube |= m_p1;
        cube |= m_p2;
    }
    void CalculateLocalGabarit(const MbMatrix3D&, MbCube& cube) const override
    {
        cube.SetEmpty();
        AddYourGabaritTo(cube);
    }
    // The order of the apexes matters: the first point gets index 0 and the second index 1, and
    // the text hangs on the second, where the test looks for it. The step and the form note have
    // no influence on the result.
    void CalculateMesh(const MbStepData&, const MbFormNote&, MbMesh& mesh) const override
    {
        mesh.AddApex(m_p1);
        MbApex3D* second = mesh.AddApex(m_p2);
        second->AddAttribute(new MbStringAttribute(L"Text", false, m_text), true);
        mesh.SetRefItem(this);
        mesh.SetMeshType(mesh_FromComment);
    }
    // Returns the mesh already registered for this item if there is one, so repeated calls with
    // one registry share a mesh; without a registry each call builds another. The mesh takes over
    // the item's attributes and name and points back to the item. There is a single way out, so
    // UnlockItem always follows LockItem.
    MbItem* CreateMesh(const MbStepData& step, const MbFormNote& note, MbRegDuplicate* reg) const override
    {
        LockItem();
        MbItem* made = nullptr;
        if (!(reg && reg->IsReg(this, made))) {
            auto* mesh = new MbMesh(false);
            CalculateWire(step, *mesh);
            mesh->AttributesAssign(*this);
            AttributesConvert(*mesh);
            mesh->SetItemName(GetItemName());
            mesh->SetRefItem(this);
            mesh->SetMeshType(mesh_FromComment);
            if (reg)
                reg->SetReg(this, static_cast<MbItem*>(mesh));
            made = mesh;
        }
        UnlockItem();
        (void)note;
        return made;
    }

    const std::wstring& Text() const { return m_text; }
    const MbCartPoint3D& Point2() const { return m_p2; }

    // The order is base record, first point, second point, text, and Read has to follow it
    // exactly.
    static void Write(writer& out, const NoteItem* n)
    {
        MbItem::Write(out, n);
        out << n->m_p1 << n->m_p2;
        // An empty narrow text goes out as a null pointer. Otherwise the temporary string lives
        // until the call has returned, so its c_str stays valid for the write.
        if (out.MathVersion() >= kWideTexts) {
            out.__writeWcharT(n->m_text);
        } else {
            // The application converts narrow texts itself; plain ASCII is enough here.
            out.__writeChar(n->m_text.empty() ? nullptr : std::string(n->m_text.begin(), n->m_text.end()).c_str());
        }
    }
    static void Read(reader& in, NoteItem* n)
    {
        MbItem::Read(in, n);
        in >> n->m_p1 >> n->m_p2;
        // After a failed read of the base or the points, the text is left empty and nothing more
        // is taken from the stream.
        if (!in.good())
            return;
        if (in.MathVersion() >= kWideTexts) {
            n->m_text = in.__readWcharT();
        } else {
            const std::string narrow = in.__readChar();
            n->m_text.assign(narrow.begin(), narrow.end());
        }
    }
    static TapeBase* Build() { return new NoteItem(tapeInit); }
    // Gives null when the object is of another class.
    static NoteItem* Cast(TapeBase* b) { return dynamic_cast<NoteItem*>(b); }

private:
    MbCartPoint3D m_p1, m_p2;
    std::wstring m_text;
};

// A cutting plane kept as an attribute: three flags and a placement. It never counts as equal to
// another attribute, so one owner can hold several of them side by side.
class CutPlane : public MbAttribute
{
public:
    // In memory reversed is 2 and closed is 4, while the stream has these two the other way round.
    // The flags must therefore be converted one by one and never written as they are.
    enum : unsigned char { enabled = 1, reversed = 2, closed = 4 };

    CutPlane() = default;
    // The base is default-constructed and not copied, so the duplicate takes over only the flags
    // and the placement.
    CutPlane(const CutPlane& o) : MbAttribute(), m_flags(o.m_flags), m_place(o.m_place) {}
    explicit CutPlane(TapeInit) : MbAttribute(tapeInit) {}

    ClassDescriptor GetClassDescriptor(const VersionContainer& v) const override
    {
        return ClassDescriptor(GetPureName(v), Math::MathID());
    }
    // Family 601 and type 603 are plain numbers cast to the enumeration. The test asks for the
    // same pair in GetAttributes, type first.
    MbeAttributeType AttributeFamily() const override { return MbeAttributeType(601); }
    MbeAttributeType AttributeType() const override { return MbeAttributeType(603); }
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new CutPlane(*this); }
    // False even for an identical plane: this is what keeps a second plane from being merged into
    // the first when it is added.
    bool IsSame(const MbAttribute&, double) const override { return false; }
    bool Init(const MbAttribute&) override { return true; }
    void OnCopyOwner(const MbAttributeContainer&, MbAttributeContainer&, MbRegDuplicate* = nullptr) override {}

    unsigned char Flags() const { return m_flags; }
    void SetFlags(unsigned char f) { m_flags = f; }
    const MbPlacement3D& Placement() const { return m_place; }
    void SetPlacement(const MbPlacement3D& p) { m_place = p; }

    // On disk: bit 0 enabled, bit 1 closed, bit 2 reversed.
    static void Write(writer& out, const CutPlane* c)
    {
        MbAttribute::Write(out, c);
        out << c->m_place;
        // The default flags, enabled and closed, are 5 in memory and 3 on disk; enabled and
        // reversed are 3 in memory and 5 on disk.
        unsigned char disk = 0;
        if (c->m_flags & enabled)
            disk |= 1;
        if (c->m_flags & closed)
            disk |= 2;
        if (c->m_flags & reversed)
            disk |= 4;
        out << disk;
    }
    static void Read(reader& in, CutPlane* c)
    {
        MbAttribute::Read(in, c);
        in >> c->m_place;
        unsigned char disk = 0;
        in >> disk;
        // The inverse of the mapping in Write: 5 on disk becomes enabled and reversed, 3 in
        // memory. Higher bits on disk are ignored.
        c->m_flags = static_cast<unsigned char>(((disk & 1) ? enabled : 0) | ((disk & 2) ? closed : 0) |
                                                ((disk & 4) ? reversed : 0));
    }
    static TapeBase* Build() { return new CutPlane(tapeInit); }
    static CutPlane* Cast(const TapeBase* b) { return const_cast<CutPlane*>(dynamic_cast<const CutPlane*>(b)); }

private:
    // A new plane is enabled and closed but not reversed.
    unsigned char m_flags = enabled | closed;
    MbPlacement3D m_place;
};

namespace {

// Writes the model with the given mathematics version in the default container.
std::vector<char> SaveWithVersion(const MbModel& model, VERSION version)
{
    // The default container is shared by the whole process, so it is copied first and put back
    // after the save; otherwise later saves would also use the forced version.
    const VersionContainer saved = VersionContainer::defaultVersionContainer;
    VersionContainer forced(saved);
    forced.SetVersion(0, version);
    VersionContainer::SetDefaultVersion(forced);
    std::vector<char> image = SaveToMemory(model);
    VersionContainer::SetDefaultVersion(saved);
    return image;
}

TEST(ExtensionPoints, ApplicationItemTravelsInOldAndNewStreams)
{
    // Held by pointer so that the registration can be dropped in the middle of the test, further
    // down.
    auto registration = std::make_unique<TapeClass>("class NoteItem", Math::MathID(), &NoteItem::Build,
                                                    &NoteItem::Cast, &NoteItem::Read, &NoteItem::Write);
    const std::wstring text = L"Check the fillet";
    MbModel model(0);
    auto* note = new NoteItem(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6), text);
    note->SetColor(0x0000FF);
    model.AddItem(*note);
    EXPECT_EQ(note->GetPureName(VersionContainer()), "class NoteItem");

    // The versions lie below, exactly at and above kWideTexts, so both text forms and the boundary
    // are covered. The empty text is tried once in each form.
    const struct {
        VERSION version;
        std::wstring text;
    } rows[] = {
        {0x09000000, text}, {NoteItem::kWideTexts, text}, {0x12000010, text}, {0x09000000, L""}, {0x12000010, L""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        MbModel one(0);
        one.AddItem(*new NoteItem(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6), row.text));
        const std::vector<char> image = SaveWithVersion(one, row.version);
        membuf buffer;
        ASSERT_TRUE(buffer.fromMemory(image.data(), image.size()));
        reader in(buffer, 1);
        ASSERT_TRUE(in.good());
        // The reader takes the version from the stream itself, and NoteItem::Read depends on that
        // to choose the right text form.
        EXPECT_EQ(in.MathVersion(), row.version);
        MbModel loaded(0);
        ASSERT_TRUE(ReadModelItems(in, loaded));
        auto* back = dynamic_cast<NoteItem*>(loaded.GetItem(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Text(), row.text);
        EXPECT_TRUE(back->IsSame(*one.GetItem(0), 0.0));
        EXPECT_EQ(back->GetItemName(), one.GetItem(0)->GetItemName());
    }

    // The mesh made for the item: two apexes, the text on the second, marked as made from it.
    MbMesh mesh(false);
    note->CalculateMesh(MbStepData(ist_SpaceStep, 0.1), MbFormNote(false, false, true, true, false), mesh);
    ASSERT_EQ(mesh.ApexCount(), 2u);
    EXPECT_TRUE(mesh.GetApex(1)->GetPoint() == MbCartPoint3D(4, 5, 6));
    std::vector<MbAttribute*> texts;
    mesh.GetApex(1)->GetCommonAttributes(texts, L"Text", at_StringAttribute);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(static_cast<MbStringAttribute*>(texts[0])->GetValue(), text);
    EXPECT_EQ(mesh.GetRefItem(), note);
    // The type that CalculateMesh sets as mesh_FromComment, checked here as a number so that a
    // changed enumerator value is noticed.
    EXPECT_EQ(mesh.GetMeshType(), 200);

    // The registry is shared by both CreateMesh calls below; the second must return the mesh made
    // by the first, not a new one.
    MbRegDuplicate reg;
    SPtr<MbItem> made(note->CreateMesh(MbStepData(ist_SpaceStep, 0.1), MbFormNote(false, false, true, true), &reg));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->IsA(), st_Mesh);
    EXPECT_EQ(made->GetItemName(), note->GetItemName());
    // The colour was set on the note before, and reaches the mesh through the attributes that
    // CreateMesh assigns.
    EXPECT_EQ(made->GetColor(), 0x0000FFu);
    EXPECT_EQ(note->CreateMesh(MbStepData(ist_SpaceStep, 0.1), MbFormNote(false, false, true, true), &reg),
              made.get());

    // Without the registration (the application's library unloaded) the item is skipped; with
    // nothing else in the stream, nothing was read, which is a failure.
    const std::vector<char> image = SaveToMemory(model);
    // The image was saved just before, while the class was still registered, so only the reading
    // side has to do without it.
    registration.reset();
    EXPECT_FALSE(TapeClass::IsRegistered(ClassDescriptor("class NoteItem", Math::MathID())));
    MbModel without(0);
    EXPECT_EQ(LoadFromMemory(image, without), cnv_NothingImported);
    EXPECT_EQ(without.ItemsCount(), 0u);
}

// Puts a built-in double attribute and two cutting planes on one model, saves and loads it, then
// removes one plane. The planes differ in flags and placement, so a merge or a mix-up in the
// stream would show.
TEST(ExtensionPoints, ApplicationAttributesCoexistTravelWithTheModelAndAreRemoved)
{
    TapeClass registration("class CutPlane", Math::MathID(), &CutPlane::Build, &CutPlane::Cast, &CutPlane::Read,
                           &CutPlane::Write);
    MbModel model(0);
    model.AddAttribute(new MbDoubleAttribute(L"_attrId_sagFactor", true, 0.0004), true);
    // The first plane keeps its default flags, which are compared with the loaded ones later.
    auto* first = static_cast<CutPlane*>(model.AddAttribute(new CutPlane, true));
    auto* second = new CutPlane;
    second->SetFlags(CutPlane::enabled | CutPlane::reversed);
    second->SetPlacement(MbPlacement3D(MbCartPoint3D(0, 0, 7), MbVector3D(0, 1, 0)));
    // Getting back the pointer that was passed in shows that this very object was kept.
    EXPECT_EQ(model.AddAttribute(second, true), second); // never the same as the first
    std::vector<MbAttribute*> planes;
    model.GetAttributes(planes, 603, 601);
    ASSERT_EQ(planes.size(), 2u);

    const std::vector<char> image = SaveToMemory(model);
    MbModel loaded(0);
    ASSERT_EQ(LoadFromMemory(image, loaded), cnv_Success);
    planes.clear();
    loaded.GetAttributes(planes, 603, 601);
    ASSERT_EQ(planes.size(), 2u);
    // The checks below rely on the loaded planes coming in the order in which they were added.
    auto* a = dynamic_cast<CutPlane*>(planes[0]);
    auto* b = dynamic_cast<CutPlane*>(planes[1]);
    ASSERT_TRUE(a && b);
    // The two planes differ in closed and reversed, the flags whose bits change places on disk, so
    // a conversion missing on one side only would fail here.
    EXPECT_EQ(a->Flags(), first->Flags());
    EXPECT_EQ(b->Flags(), CutPlane::enabled | CutPlane::reversed);
    EXPECT_TRUE(b->Placement().GetOrigin() == MbCartPoint3D(0, 0, 7));
    std::vector<MbAttribute*> sag;
    loaded.GetCommonAttributes(sag, L"_attrId_sagFactor", at_DoubleAttribute);
    ASSERT_EQ(sag.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<MbDoubleAttribute*>(sag[0])->GetValue(), 0.0004);

    EXPECT_TRUE(loaded.RemoveAttribute(a));
    // The plane no longer belongs to the model, so a second removal has to report false, and the
    // other plane must still be there.
    EXPECT_FALSE(loaded.RemoveAttribute(a));
    planes.clear();
    loaded.GetAttributes(planes, 603, 601);
    EXPECT_EQ(planes.size(), 1u);
}

} // namespace
