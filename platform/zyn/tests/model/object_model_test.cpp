// Items, names, paths, attributes, reference counts, registry and progress.
#include "stream_support.h"
#include "test_items.h"

#include "zyn/attribute_kinds.h"
#include "zyn/exchange.h"
#include "zyn/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

// Makes a placement with its Z axis upright and no X direction given. The tests rely on X then
// staying along the global X: a point (1,0,0) placed by At(10,0,0) is expected at (11,0,0).
MbPlacement3D At(double x, double y, double z)
{
    return MbPlacement3D(MbCartPoint3D(x, y, z), MbVector3D(0, 0, 1));
}

// Takes the point by value, so the caller's point stays as it was whatever Transform does to its
// object.
MbCartPoint3D Mapped(MbCartPoint3D p, const MbMatrix3D& m)
{
    return p.Transform(m);
}

// Follows item names through adding, clashes, nesting and a round trip: siblings end up with
// different names, and loading brings back the same ones in the same order.
TEST(ItemNames, UniqueAmongSiblingsAndStableAcrossSaveAndLoad)
{
    // Has to stay alive until the import is done, since both saving and loading need the class to
    // be registered.
    auto registration = RegisterTestBlock();
    MbModel model(0);
    auto* a = UnitBlock();
    auto* b = UnitBlock();
    auto* c = UnitBlock();
    EXPECT_NE(a->GetItemName(), 0u);
    EXPECT_NE(a->GetItemName(), b->GetItemName());
    model.AddItem(*a);
    b->SetItemName(a->GetItemName());
    model.AddItem(*b, SimpleName(-1)); // collides: renewed
    EXPECT_NE(b->GetItemName(), a->GetItemName());
    // Chosen well above the names handed out so far, so it is free, and so that the last check can
    // tell whether later names start beyond it.
    const SimpleName wanted = b->GetItemName() + 1000;
    model.AddItem(*c, wanted); // free: taken as given
    EXPECT_EQ(c->GetItemName(), wanted);
    auto* d = UnitBlock();
    model.AddItem(*d, a->GetItemName()); // taken: renewed
    EXPECT_NE(d->GetItemName(), a->GetItemName());
    EXPECT_EQ(model.AddItem(*a), a); // already there: stays once
    EXPECT_EQ(model.ItemsCount(), 4u);

    auto* assembly = new MbAssembly;
    auto* e = UnitBlock();
    auto* f = UnitBlock();
    // Makes the clash before either block is in the assembly, so it is the second AddItem that has
    // to renew a name.
    f->SetItemName(e->GetItemName());
    assembly->AddItem(*e);
    assembly->AddItem(*f);
    EXPECT_NE(e->GetItemName(), f->GetItemName());
    model.AddItem(*assembly);

    std::vector<SimpleName> before;
    for (auto it = model.CBegin(); it != model.CEnd(); ++it)
        before.push_back((*it)->GetItemName());
    const std::vector<char> image = SaveToMemory(model);
    MbModel loaded(0);
    ASSERT_EQ(zyn::ImportFromBuffer(loaded, image.data(), static_cast<unsigned>(image.size()), mxf_Native),
              cnv_Success);
    std::vector<SimpleName> after;
    for (auto it = loaded.CBegin(); it != loaded.CEnd(); ++it)
        after.push_back((*it)->GetItemName());
    EXPECT_EQ(before, after);
    // Four blocks were added before the assembly, so it sits at index 4.
    auto* la = dynamic_cast<MbAssembly*>(loaded.GetItem(4));
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->GetItem(0)->GetItemName(), e->GetItemName());
    EXPECT_EQ(la->GetItem(1)->GetItemName(), f->GetItemName());
    // Names given out later never repeat a name that was read.
    SPtr<TestBlock> later(UnitBlock());
    // The block named wanted was given its number from outside, 1000 above the others. The source
    // of new names must have moved past it, or it would reach that number later and repeat it.
    EXPECT_GT(later->GetItemName(), wanted);
}

// Nests a block in an instance, an assembly and another instance, then looks up items at each
// depth. The matrix returned must be the product of the placements above the item found.
TEST(ModelPaths, GetItemByPathAccumulatesInstanceMatrices)
{
    MbModel model(0);
    auto* block = UnitBlock();
    // Inner instance: a quarter turn about Z, then up by 5 in Y.
    MbPlacement3D turned(MbCartPoint3D(0, 5, 0), MbVector3D(0, 0, 1), MbVector3D(0, 1, 0));
    auto* inner = new MbInstance(*block, turned);
    auto* assembly = new MbAssembly;
    assembly->AddItem(*inner);
    auto* outer = new MbInstance(*assembly, At(10, 0, 0));
    model.AddItem(*outer);

    struct Case {
        MbPath path;
        const MbItem* item;
        MbCartPoint3D image; // where (1, 0, 0) of the found item lands
    };
    // For the block, the inner placement turns (1,0,0) to (0,1,0) and raises it to (0,6,0), then
    // the outer one shifts it to (10,6,0). An instance's own placement does not count for itself:
    // the inner instance gets only the outer shift, and the outer one gets none.
    const Case cases[] = {
        {{outer->GetItemName(), assembly->GetItemName(), inner->GetItemName(), block->GetItemName()},
         block,
         {10, 6, 0}},
        {{outer->GetItemName(), assembly->GetItemName(), inner->GetItemName()}, inner, {11, 0, 0}},
        {{outer->GetItemName(), assembly->GetItemName()}, assembly, {11, 0, 0}},
        {{outer->GetItemName()}, outer, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.Count());
        MbMatrix3D from;
        EXPECT_EQ(model.GetItemByPath(c.path, from), c.item);
        EXPECT_TRUE(Mapped(MbCartPoint3D(1, 0, 0), from) == c.image);
    }
    // The paths that must fail: an empty one, one with an unknown first name, one that leaves out
    // the levels between the outer instance and the block, and one that goes wrong only at its
    // last step.
    const MbPath misses[] = {{},
                             {outer->GetItemName() + 777},
                             {outer->GetItemName(), block->GetItemName()},
                             {outer->GetItemName(), assembly->GetItemName(), inner->GetItemName(), 12345}};
    for (const MbPath& p : misses) {
        MbMatrix3D from;
        // Starts from a matrix that is not the identity, so a failed search that resets or partly
        // fills it is noticed.
        from.Move(MbVector3D(1, 2, 3));
        const MbMatrix3D kept = from;
        EXPECT_EQ(model.GetItemByPath(p, from), nullptr);
        EXPECT_TRUE(from == kept);
    }
}

// Collects solids and the bounding box from a model where one block appears twice through
// instances and another block stands directly in the model.
TEST(ModelItems, GetItemsAndGabaritGoThroughInstances)
{
    MbModel model(0);
    SPtr<TestBlock> block(UnitBlock());
    auto* assembly = new MbAssembly;
    assembly->AddItem(*new MbInstance(*block, At(10, 0, 0)));
    assembly->AddItem(*new MbInstance(*block, At(0, 0, 20)));
    model.AddItem(*assembly);
    model.AddItem(*new TestBlock(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(0, 0, 0)));

    RPArray<MbItem> solids;
    std::vector<MbMatrix3D> matrices;
    // The two arrays run in parallel: the matrix at an index places the item at the same index. A
    // shared block is listed once for each instance, hence three solids from two block objects.
    model.GetItems(st_Solid, MbMatrix3D(), solids, matrices);
    ASSERT_EQ(solids.Count(), 3u);
    ASSERT_EQ(matrices.size(), 3u);
    EXPECT_EQ(solids[0], block.get());
    EXPECT_EQ(solids[1], block.get());
    EXPECT_TRUE(Mapped(MbCartPoint3D(0, 0, 0), matrices[0]) == MbCartPoint3D(10, 0, 0));
    EXPECT_TRUE(Mapped(MbCartPoint3D(0, 0, 0), matrices[1]) == MbCartPoint3D(0, 0, 20));
    // The third solid lies directly in the model with no instance above it, so its matrix stays
    // the identity.
    EXPECT_TRUE(matrices[2].IsSingle());

    RPArray<MbItem> instances;
    // Cleared because the array is used again and should start as empty as the new instances
    // array.
    matrices.clear();
    assembly->GetItems(st_Instance, MbMatrix3D(), instances, matrices);
    EXPECT_EQ(instances.Count(), 2u);

    MbCube box;
    model.AddYourGabaritTo(box);
    EXPECT_TRUE(box.pmin == MbCartPoint3D(-1, -1, -1));
    // The far corner joins both copies of the unit block: x is 10 + 1 from the first and z is 20 +
    // 1 from the second, while y stays at 1. The near corner above comes from the separate block.
    EXPECT_TRUE(box.pmax == MbCartPoint3D(11, 1, 21));
}

// An assembly may not hold an item twice, nor hold itself directly, through another assembly or
// through an instance.
TEST(Assemblies, RefuseCyclesAndDuplicates)
{
    SPtr<MbAssembly> top(new MbAssembly);
    SPtr<MbAssembly> sub(new MbAssembly);
    SPtr<TestBlock> block(UnitBlock());
    EXPECT_TRUE(top->AddItem(*sub));
    EXPECT_TRUE(sub->AddItem(*block));
    EXPECT_FALSE(top->AddItem(*sub)); // already held
    EXPECT_FALSE(sub->AddItem(*top)); // would contain itself
    EXPECT_FALSE(top->AddItem(*top));
    // An instance is not an assembly itself, but it leads back to top, so the search for cycles
    // has to look through it.
    SPtr<MbInstance> loop(new MbInstance(*top, At(0, 0, 0)));
    EXPECT_FALSE(sub->AddItem(*loop)); // through an instance
    EXPECT_TRUE(top->DeleteItem(sub.get()));
    EXPECT_FALSE(top->DeleteItem(sub.get()));
    // Only the pointer of this test still holds sub. The refused second AddItem therefore took no
    // reference, and the deletion gave back the one from the first.
    EXPECT_EQ(sub->GetUseCount(), 1u);
}

// An application attribute in the free family, like a section plane: never the same as another.
class PlaneLike : public MbAttribute
{
public:
    explicit PlaneLike(int type) : m_type(type) {}
    MbeAttributeType AttributeFamily() const override { return MbeAttributeType(601); }
    MbeAttributeType AttributeType() const override { return MbeAttributeType(m_type); }
    // Ignores the duplication register and returns a real copy, so where a copied item lacks this
    // attribute, that is a choice of the copying code.
    MbAttribute* Duplicate(MbRegDuplicate* = nullptr) const override { return new PlaneLike(m_type); }
    // Stops the container from merging two of these even when their types are equal; the test with
    // type ranges counts on both staying.
    bool IsSame(const MbAttribute&, double) const override { return false; }
    bool Init(const MbAttribute&) override { return true; }

private:
    int m_type;
};

// Fills a container with six attributes and counts how many fall into different type ranges, with
// the ends given in either order.
TEST(Attributes, GetAttributesTakesATypeRangeInEitherOrder)
{
    MbAttributeContainer c;
    c.SetColor(0xFF);
    c.AddAttribute(new MbProductInfo(L"1", L"Part", L""));
    c.AddAttribute(new PlaneLike(603), true);
    c.AddAttribute(new PlaneLike(603), true); // never the same: both stay
    c.AddAttribute(new MbDensityAttribute(2.0));
    c.AddAttribute(new MbDoubleAttribute(L"x", true, 1.0));

    // Both ends of a range are included, as the rows with two equal numbers show. The last row
    // takes in the whole container: colour, product info, two planes, density and the double make
    // six.
    const struct {
        int t1, t2;
        std::size_t count;
    } cases[] = {{501, 504, 1}, {504, 501, 1}, {603, 601, 2}, {601, 603, 2},
                 {111, 111, 1}, {103, 103, 1}, {1, 99, 0},    {100, 700, 6}};
    for (const auto& q : cases) {
        std::vector<MbAttribute*> out;
        c.GetAttributes(out, q.t1, q.t2);
        EXPECT_EQ(out.size(), q.count) << q.t1 << ".." << q.t2;
    }
}

// Setting a simple kind again replaces its value, an equal attribute is merged into the one
// already held, and removal takes out exactly one.
TEST(Attributes, SimpleKindsOncePerTypeSameOnesMergedRemovalDeletes)
{
    MbAttributeContainer c;
    EXPECT_TRUE(c.IsVisible());
    EXPECT_EQ(c.GetWidth(), 0);
    c.SetColor(0x010203);
    c.SetColor(0x040506);
    // The third change of colour comes in as an attribute object instead of through SetColor, and
    // must also end in the same single attribute with the last value.
    c.AddAttribute(new MbColorAttribute(0x070809), false);
    std::vector<MbAttribute*> colours;
    c.GetAttributes(colours, at_Color, at_Color);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(c.GetColor(), 0x070809u);
    c.SetVisible(false);
    EXPECT_FALSE(c.IsVisible());

    auto* sag = c.AddAttribute(new MbDoubleAttribute(L"_attrId_sagFactor", true, 0.0002), true);
    // Returns the attribute already held, not the new object passed in. Callers must therefore go
    // on with the returned pointer.
    EXPECT_EQ(c.AddAttribute(new MbDoubleAttribute(L"_attrId_sagFactor", true, 0.0002), true), sag);
    std::vector<MbAttribute*> found;
    c.GetCommonAttributes(found, L"_attrId_sagFactor", at_DoubleAttribute);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], sag);
    found.clear();
    c.GetCommonAttributes(found, L"other", at_DoubleAttribute);
    EXPECT_TRUE(found.empty());

    const std::size_t n = c.AttributesCount();
    EXPECT_TRUE(c.RemoveAttribute(sag));
    EXPECT_FALSE(c.RemoveAttribute(nullptr));
    EXPECT_EQ(c.AttributesCount(), n - 1);
}

// Compares two ways of copying attributes: duplicating an item, which may leave some behind, and
// assigning from another container, which takes them all.
TEST(Attributes, CopiesFollowTheirOwner)
{
    SPtr<TestBlock> block(UnitBlock());
    block->SetColor(0xABCDEF);
    block->AddAttribute(new PlaneLike(603));
    SPtr<TestBlock> copy(block->Duplicate());
    // The copy gets a name of its own, so both can stand side by side as siblings.
    EXPECT_NE(copy->GetItemName(), block->GetItemName());
    EXPECT_EQ(copy->GetColor(), 0xABCDEFu);
    std::vector<MbAttribute*> planes;
    copy->GetAttributes(planes, 603, 603);
    EXPECT_TRUE(planes.empty()); // a plane stays with its owner

    MbAttributeContainer all;
    all.AttributesAssign(*block);
    EXPECT_EQ(all.AttributesCount(), block->AttributesCount());
}

// Counts destructions in a variable outside the object, so they can still be read when the object
// is gone. That variable has to outlive each Counted.
struct Counted : public MbRefItem {
    explicit Counted(std::atomic<int>& deaths) : m_deaths(deaths) {}
    ~Counted() override { ++m_deaths; }
    std::atomic<int>& m_deaths;
};

// Runs 8 threads with 20000 pairs of AddRef and Release each, 160000 in all, where a lost update
// would leave a wrong count or destroy the object early.
TEST(RefCounts, AddRefAndReleaseFromManyThreads)
{
    std::atomic<int> deaths{0};
    auto* item = new Counted(deaths);
    // A new object starts with a count of zero. This reference keeps the count at one or more
    // while the threads run, so none of their releases can delete the object.
    item->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([item] {
            for (int i = 0; i < 20000; ++i) {
                item->AddRef();
                item->Release();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(item->GetUseCount(), 1u);
    EXPECT_EQ(deaths.load(), 0);
    EXPECT_EQ(item->Release(), 0u);
    EXPECT_EQ(deaths.load(), 1);

    // Lives on the stack and was never referenced, so a Release that tried to delete it would be
    // an error in itself.
    Counted unshared(deaths);
    EXPECT_EQ(unshared.Release(), 0u); // nothing held: no wrap-around, no delete
    EXPECT_EQ(unshared.GetUseCount(), 0u);
}

// Checks the class names used in streams and the path of version numbers from the default
// container through a writer into an image.
TEST(Registry, PureNamesAndVersions)
{
    SPtr<TestBlock> block(UnitBlock());
    const VersionContainer v;
    EXPECT_EQ(block->GetPureName(v), "class TestBlock");
    EXPECT_EQ(MbAssembly().GetPureName(v), "class MbAssembly");
    EXPECT_EQ(block->GetClassDescriptor(v), ClassDescriptor("class TestBlock", Math::MathID()));
    EXPECT_TRUE(TapeClass::IsRegistered(ClassDescriptor("class MbAssembly", Math::MathID())));

    EXPECT_EQ(GetCurrentMathFileVersion(), 0x12000010u);
    const VersionContainer saved = VersionContainer::defaultVersionContainer;
    VersionContainer changed(saved);
    EXPECT_TRUE(changed.SetVersion(2, 77));
    // maxCount is the number of slots and so one past the last valid index; SetVersion must refuse
    // it.
    EXPECT_FALSE(changed.SetVersion(VersionContainer::maxCount, 1));
    VersionContainer::SetDefaultVersion(changed);
    membuf buffer;
    {
        // The writer takes its versions from the default container when it is made. There is no
        // call to close, yet the reader below is good, so the end of the scope completes the
        // image.
        writer out(buffer);
        EXPECT_EQ(out.GetVersionContainer(), changed);
    }
    // Put back before reading, so the 77 found below can only come from the image and not from the
    // current default.
    VersionContainer::SetDefaultVersion(saved);
    reader in(buffer);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.GetVersionContainer().GetVersion(2), 77u);
    EXPECT_EQ(VersionContainer(VersionContainer::defaultVersionContainer), saved);
}

// Acts as progress indicator and message visitor in one. Initialize passes the object itself to
// the message, which calls Visit if it carries an identifier of the converter kind, and the stage
// is noted there.
class Recorder : public IProgressIndicator, public Visitor, public VisitorImpl<MbeProgBarId_Converters>
{
public:
    std::vector<int> stages;
    std::size_t range = 0, advanced = 0;
    bool cancel = false, succeeded = false;
    void Visit(MbeProgBarId_Converters& id) override { stages.push_back(id); }
    bool Query(int) override { return false; }
    bool Initialize(std::size_t r, std::size_t, const IProgressMsg& msg) override
    {
        range = r;
        msg.Accept(*this);
        return true;
    }
    // Adds up the steps and always returns true, even after a cancel. The wish to stop is told
    // only through IsCancel.
    bool Progress(std::size_t n) override
    {
        advanced += n;
        return true;
    }
    void Success() override { succeeded = true; }
    bool IsCancel() override { return cancel; }
    void SetCancel(bool c) override { cancel = c; }
    void Stop() override { cancel = true; }
};

// Checks the reports of a normal import, then that a cancel set before the start leaves neither
// items in the model nor a file on disk.
TEST(Progress, NativeImportReportsItsStageAndHonoursCancel)
{
    auto registration = RegisterTestBlock();
    MbModel model(0);
    for (int i = 0; i < 3; ++i)
        model.AddItem(*UnitBlock());
    const std::vector<char> image = SaveToMemory(model);

    Recorder rec;
    MbModel loaded(0);
    ASSERT_EQ(
        zyn::ImportFromBuffer(loaded, image.data(), static_cast<unsigned>(image.size()), mxf_Native, nullptr, &rec),
        cnv_Success);
    EXPECT_EQ(rec.stages, std::vector<int>{pbarId_ReadNativeItems});
    EXPECT_EQ(rec.range, 3u);
    // Equal to the announced range: three items give three steps, so a progress bar would end
    // exactly full.
    EXPECT_EQ(rec.advanced, 3u);
    EXPECT_TRUE(rec.succeeded);

    Recorder stop;
    stop.SetCancel(true);
    MbModel untouched(0);
    EXPECT_EQ(zyn::ImportFromBuffer(untouched, image.data(), static_cast<unsigned>(image.size()), mxf_Native,
                                    nullptr, &stop),
              cnv_Cancelled);
    EXPECT_EQ(untouched.ItemsCount(), 0u);

    char dir[] = "/tmp/zyn_cancel_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/cancelled.zyn";
    Recorder stopWrite;
    // Uses Stop where the import above used SetCancel; both raise the same flag.
    stopWrite.Stop();
    // Widens the path one char at a time, which is correct only because it is plain ASCII.
    EXPECT_EQ(zyn::ExportIntoFile(model, std::wstring(file.begin(), file.end()), nullptr, &stopWrite),
              cnv_Cancelled);
    // A nonzero result means that no file is there. The rmdir that follows also depends on this,
    // as it removes only empty directories.
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
    ::rmdir(dir);

    // This message carries no identifier, so accepting it must not reach Visit and the list of
    // stages stays empty.
    EmptyProgressMsg none;
    Recorder plain;
    plain.Initialize(1, 1, none);
    EXPECT_TRUE(plain.stages.empty());
}

TEST(Names, TopologyHashesAndPaths)
{
    EXPECT_EQ(MbName().Hash(), MbName::none);
    // The type goes into the top three bits and the number into the lower 29: 3 shifted by 29 is
    // 0x60000000, and with 5 that makes 0x60000005.
    EXPECT_EQ(MbName(3, 5).Hash(), (3u << 29) | 5u);
    EXPECT_NE(MbName(1, 1).Hash(), MbName(2, 1).Hash());
    // 0x1FFFFFFF is the largest number that fits in 29 bits. With type 3 it gives 0x7FFFFFFF,
    // which must still differ from the value kept for no name.
    EXPECT_NE(MbName(3, 0x1FFFFFFF).Hash(), MbName::none);
    MbPath p{1, 2};
    p.Add(3);
    EXPECT_EQ(p.Count(), 3u);
    EXPECT_EQ(p[2], 3u);
}

} // namespace
