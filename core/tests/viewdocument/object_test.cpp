/*
 * Exercises the graphics object tree: editing the child list, looking children up, taking names
 * from kernel items, and reporting colour, placement and visibility. The list edits run as a table
 * in which a fresh Tree is built per row, one edit is called on it, and order() reads both parents
 * back through the sibling links in both directions. The later tests wrap kernel items held by
 * SPtr in objects and compare what an object reports with what its item stores. The last test
 * carries visibility through an exported file, so it builds new objects on the items read back.
 */
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_solidobject.h"

#include "corelib/kernel/lyr_color.h"
#include "zyn/attribute_kinds.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/solid.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The smallest concrete composite: with a null mathItem it has no kernel item behind it, so the
// list tests depend on the links alone.
class TestNode : public GrCompositeObject
{
public:
    explicit TestNode(const char* label, unsigned id = 0)
    {
        initName(QString::fromLatin1(label));
        setId(id);
    }
    MbItem* mathItem() const override { return nullptr; }
};

// The children's names in list order, checked against the backward links.
std::string order(const GrCompositeObject& parent)
{
    std::string forward;
    for (GrObject* c = parent.firstChild(); c; c = c->nextSibling()) {
        forward += c->name().toStdString();
        // EXPECT is needed here because the ASSERT macros return without a value, which a function
        // returning a string can't do.
        EXPECT_EQ(c->parent(), &parent);
    }
    std::string backward;
    // Inserting at the front undoes the reversed walk: for a, b, c it collects "c", then "bc",
    // then "abc", which must equal the forward string.
    for (GrObject* c = parent.lastChild(); c; c = c->previousSibling())
        backward.insert(0, c->name().toStdString());
    EXPECT_EQ(forward, backward) << "backward links disagree";
    // The string length stands for the number of children, so this holds only while the nodes
    // passed in have names of one character.
    EXPECT_EQ(parent.childCount(), static_cast<int>(forward.size()));
    return forward;
}

// P holds a, b, c; O holds f; x is detached.
struct Tree {
    // The parents are held by value and outlive the body of ~Tree, so their child links can still
    // be read there.
    TestNode parent{"P"};
    TestNode other{"O"};
    TestNode* a = new TestNode("a");
    TestNode* b = new TestNode("b");
    TestNode* c = new TestNode("c");
    TestNode* f = new TestNode("f");
    TestNode* x = new TestNode("x");
    // Members are initialised in declaration order, so this list has to stay below the five
    // pointers it copies.
    std::vector<TestNode*> all{a, b, c, f, x};

    Tree()
    {
        parent.appendChild(a);
        parent.appendChild(b);
        parent.appendChild(c);
        other.appendChild(f);
    }
    ~Tree()
    {
        // A node still linked is left to its parent; only one without a parent is deleted here.
        // After the RemoveMiddle row, b and x are deleted by this loop while a, c and f are not.
        // Deleting a linked node as well would destroy it twice.
        for (TestNode* n : all)
            if (!n->parent())
                delete n;
    }
};

// One row of the edit table. The call gets the Tree as an argument because the table is built
// before a Tree exists.
struct EditCase {
    const char* name;
    std::function<bool(Tree&)> call;
    // What the edit itself must return, checked apart from the list so that a refusal which still
    // changed the links would fail.
    bool result;
    const char* children; // of P afterwards
};

// googletest finds this overload through the argument's namespace, so it must stay beside
// EditCase. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class TreeEditTest : public ::testing::TestWithParam<EditCase>
{};

// Runs once per row on its own Tree, so a row can't see the edits of another and the rows may be
// reordered.
TEST_P(TreeEditTest, ChangesTheListOnlyWhenItSucceeds)
{
    Tree tree;
    EXPECT_EQ(GetParam().call(tree), GetParam().result);
    EXPECT_EQ(order(tree.parent), GetParam().children);
    // The foreign child never leaves its parent.
    EXPECT_EQ(order(tree.other), "f");
}

// P starts with three children, which sets the limits of the index rows: -1 appends, 3 equals the
// count and still inserts at the end, and 4 is refused. removeChildAt has no such extras, so both
// 3 and -1 fail. A node that already has a parent is refused even by that same parent, and so is
// linking a parent below its own child.
const EditCase kEditCases[] = {
    {"AppendDetached", [](Tree& t) { return t.parent.appendChild(t.x); }, true, "abcx"},
    {"AppendForeign", [](Tree& t) { return t.parent.appendChild(t.f); }, false, "abc"},
    {"AppendOwnChild", [](Tree& t) { return t.parent.appendChild(t.b); }, false, "abc"},
    {"AppendNull", [](Tree& t) { return t.parent.appendChild(nullptr); }, false, "abc"},
    {"AppendSelf", [](Tree& t) { return t.parent.appendChild(&t.parent); }, false, "abc"},
    {"AppendAncestor", [](Tree& t) { return t.a->appendChild(&t.parent); }, false, "abc"},
    {"InsertMinusOneAppends", [](Tree& t) { return t.parent.insertChild(t.x, -1); }, true, "abcx"},
    {"InsertZeroPrepends", [](Tree& t) { return t.parent.insertChild(t.x, 0); }, true, "xabc"},
    {"InsertTwo", [](Tree& t) { return t.parent.insertChild(t.x, 2); }, true, "abxc"},
    {"InsertAtCount", [](Tree& t) { return t.parent.insertChild(t.x, 3); }, true, "abcx"},
    {"InsertPastCount", [](Tree& t) { return t.parent.insertChild(t.x, 4); }, false, "abc"},
    {"InsertForeign", [](Tree& t) { return t.parent.insertChild(t.f, 0); }, false, "abc"},
    {"InsertAfterChild", [](Tree& t) { return t.parent.insertChildAfter(t.x, t.b); }, true, "abxc"},
    {"InsertAfterLast", [](Tree& t) { return t.parent.insertChildAfter(t.x, t.c); }, true, "abcx"},
    {"InsertAfterForeignRef", [](Tree& t) { return t.parent.insertChildAfter(t.x, t.f); }, false, "abc"},
    {"InsertAfterNullRef", [](Tree& t) { return t.parent.insertChildAfter(t.x, nullptr); }, false, "abc"},
    {"InsertBeforeFirst", [](Tree& t) { return t.parent.insertChildBefore(t.x, t.a); }, true, "xabc"},
    {"InsertBeforeChild", [](Tree& t) { return t.parent.insertChildBefore(t.x, t.c); }, true, "abxc"},
    {"InsertBeforeForeignRef", [](Tree& t) { return t.parent.insertChildBefore(t.x, t.f); }, false, "abc"},
    {"InsertBeforeWithForeignChild", [](Tree& t) { return t.parent.insertChildBefore(t.f, t.a); }, false, "abc"},
    {"RemoveMiddle", [](Tree& t) { return t.parent.removeChild(t.b); }, true, "ac"},
    {"RemoveFirst", [](Tree& t) { return t.parent.removeChild(t.a); }, true, "bc"},
    {"RemoveLast", [](Tree& t) { return t.parent.removeChild(t.c); }, true, "ab"},
    {"RemoveForeign", [](Tree& t) { return t.parent.removeChild(t.f); }, false, "abc"},
    {"RemoveDetached", [](Tree& t) { return t.parent.removeChild(t.x); }, false, "abc"},
    {"RemoveNull", [](Tree& t) { return t.parent.removeChild(nullptr); }, false, "abc"},
    {"RemoveAtZero", [](Tree& t) { return t.parent.removeChildAt(0); }, true, "bc"},
    {"RemoveAtTwo", [](Tree& t) { return t.parent.removeChildAt(2); }, true, "ab"},
    {"RemoveAtCount", [](Tree& t) { return t.parent.removeChildAt(3); }, false, "abc"},
    {"RemoveAtNegative", [](Tree& t) { return t.parent.removeChildAt(-1); }, false, "abc"},
    {"RemoveThenInsertAgain",
     [](Tree& t) {
         // Removing a leaves "bc", and inserting it at index 1 gives "bac". The last append must
         // fail because a is linked again, and the short-circuit means a failure in an earlier
         // step makes the whole row return false.
         return t.parent.removeChild(t.a) && t.parent.insertChild(t.a, 1) && !t.parent.appendChild(t.a);
     },
     true, "bac"},
};

// The row name becomes part of the test name, so it must be unique in the table and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Calls, TreeEditTest, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// A failed lookup is an ordinary answer here: -1 where an index is asked for, a null pointer where
// a child is.
TEST(GrObjectTest, IndexLookupsAnswerOnlyForOwnChildren)
{
    Tree tree;
    EXPECT_EQ(tree.parent.indexOfChild(tree.a), 0);
    EXPECT_EQ(tree.parent.indexOfChild(tree.c), 2);
    // f does have a position, but in O. The answer must depend on the parent asked, not just on
    // the node having siblings or a parent.
    EXPECT_EQ(tree.parent.indexOfChild(tree.f), -1);
    EXPECT_EQ(tree.parent.indexOfChild(tree.x), -1);
    EXPECT_EQ(tree.parent.indexOfChild(nullptr), -1);
    EXPECT_EQ(tree.parent.child(1), tree.b);
    EXPECT_EQ(tree.parent.child(3), nullptr);
    EXPECT_EQ(tree.parent.child(-1), nullptr);
    EXPECT_EQ(tree.parent.childAt(2), tree.c);
    EXPECT_EQ(tree.parent.childAt(3), nullptr);
    EXPECT_TRUE(tree.parent.isParentOf(tree.a));
    EXPECT_FALSE(tree.parent.isParentOf(tree.f));
}

TEST(GrObjectTest, FindByIdSearchesDepthFirstAndNeverAnswersItself)
{
    TestNode root("R", 7);
    auto* a = new TestNode("a", 1);
    // The id 2 is given twice on purpose, to a grandchild and to a later direct child, so the node
    // returned reveals the order of the search.
    auto* deep = new TestNode("d", 2);
    auto* b = new TestNode("b", 2);
    root.appendChild(a);
    a->appendChild(deep);
    root.appendChild(b);

    EXPECT_EQ(root.findById(2), deep) << "a child's descendants come before its next sibling";
    EXPECT_EQ(root.childById(2), b) << "direct children only";
    // findById leaves out the object it is called on, while findCompositeById below includes it.
    // Swapping one for the other changes the answer for the root's own id.
    EXPECT_EQ(root.findById(7), nullptr);
    EXPECT_EQ(root.findCompositeById(7), &root);
    EXPECT_EQ(root.findById(99), nullptr);
    // The node itself has id 2, so the null result also shows that a node without children doesn't
    // answer with itself.
    EXPECT_EQ(deep->findById(2), nullptr) << "a leaf";

    // These keys are separate from the ids given to the constructor, and the two kinds of lookup
    // don't mix: node a has id 1 but key 40.
    a->setRepId(LYR::NodeKey(40));
    deep->setRepId(LYR::NodeKey(41));
    EXPECT_EQ(root.findByRepId(LYR::NodeKey(41)), deep);
    EXPECT_EQ(root.findCompositeByRepId(LYR::NodeKey(40)), a);
    EXPECT_EQ(root.findByRepId(LYR::NodeKey(42)), nullptr);
}

TEST(GrObjectTest, CounterNeverGoesBelowZero)
{
    TestNode node("n");
    EXPECT_EQ(node.addToCounter(3), 3);
    // The return value is the amount passed in, not the new count. From 3, adding -5 would give
    // -2; the call answers -5 and the stored counter stops at 0.
    EXPECT_EQ(node.addToCounter(-5), -5);
    EXPECT_EQ(node.counter(), 0);
    EXPECT_TRUE(node.isDirty());
}

// --- Kernel-backed objects ---

MbProductInfo* productInfo(const wchar_t* name)
{
    // The result has no owner yet; the callers hand it straight to AddAttribute. Only the name
    // varies, since that is what the objects are expected to show.
    return new MbProductInfo(L"PN-1", name, L"description");
}

// The name is looked for on the item itself, then on the item it refers to or holds first, and
// falls back to the default for the kind.
TEST(GrObjectTest, ProductNamesComeFromTheItemThenTheSecondItem)
{
    SPtr<MbMesh> mesh(new MbMesh());
    SPtr<MbInstance> plain(new MbInstance(*mesh, MbPlacement3D()));
    // The object is a temporary that is gone at the end of the statement, while the kernel
    // instance is kept by its SPtr for as long as the test needs it.
    EXPECT_EQ(GrInstanceObject(plain.get(), 1).name(), QStringLiteral("Instance"));

    SPtr<MbInstance> named(new MbInstance(*mesh, MbPlacement3D()));
    named->AddAttribute(productInfo(L"Bracket"), true);
    EXPECT_EQ(GrInstanceObject(named.get(), 1).name(), QStringLiteral("Bracket"));

    // The instance has none: its item's information names it.
    SPtr<MbMesh> namedMesh(new MbMesh());
    namedMesh->AddAttribute(productInfo(L"Housing"), true);
    SPtr<MbInstance> viaItem(new MbInstance(*namedMesh, MbPlacement3D()));
    EXPECT_EQ(GrInstanceObject(viaItem.get(), 1).name(), QStringLiteral("Housing"));

    // Product information with an empty name counts as having no name, so the default stays
    // instead of a blank label.
    SPtr<MbMesh> emptyName(new MbMesh());
    emptyName->AddAttribute(productInfo(L""), true);
    SPtr<MbInstance> keepsDefault(new MbInstance(*emptyName, MbPlacement3D()));
    EXPECT_EQ(GrInstanceObject(keepsDefault.get(), 1).name(), QStringLiteral("Instance"));

    SPtr<MbAssembly> assembly(new MbAssembly());
    EXPECT_EQ(GrAssemblyObject(assembly.get(), 1).name(), QStringLiteral("Assembly"));
    // The first expectation saw an empty assembly. Adding the named mesh changes what a newly
    // built object reports, with no product information on the assembly itself.
    assembly->AddItem(*namedMesh);
    EXPECT_EQ(GrAssemblyObject(assembly.get(), 1).name(), QStringLiteral("Housing")) << "the first item's name";

    SPtr<MbSpaceInstance> space(new MbSpaceInstance(*new MbMesh()));
    EXPECT_EQ(GrSpaceInstanceObject(space.get(), 1).name(), QStringLiteral("Instance"));
}

TEST(GrObjectTest, ModelTakesItsNameIdAndSagFactor)
{
    GrModel root;
    EXPECT_EQ(root.name(), QStringLiteral("Model"));
    EXPECT_EQ(root.type(), GrModelType);
    EXPECT_FALSE(root.icon().isNull());

    SPtr<MbModel> model(new MbModel(0xABCDu));
    model->AddAttribute(productInfo(L"Gearbox"), true);
    root.setModel(model.get());
    // One reference is held by the SPtr and one by the root. The count returns to 1 after
    // deleteAll, which shows that the root gives up its share.
    EXPECT_EQ(model->GetUseCount(), 2u);
    EXPECT_EQ(root.name(), QStringLiteral("Gearbox"));
    EXPECT_EQ(root.id(), 0xABCDu);
    // The test itself adds only product information, yet after setModel exactly one factor of this
    // name and type must be found, with the value 0.0002.
    std::vector<MbAttribute*> factors;
    model->GetCommonAttributes(factors, L"_attrId_sagFactor", at_DoubleAttribute);
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<MbDoubleAttribute*>(factors[0])->GetValue(), 0.0002);

    // A factor already there stays as it is.
    static_cast<MbDoubleAttribute*>(factors[0])->SetValue(0.0004);
    // Setting the same model again must neither add a second factor nor reset the value: the count
    // stays 1 and 0.0004 survives.
    root.setModel(model.get());
    factors.clear();
    model->GetCommonAttributes(factors, L"_attrId_sagFactor", at_DoubleAttribute);
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<MbDoubleAttribute*>(factors[0])->GetValue(), 0.0004);

    SPtr<MbMesh> mesh(new MbMesh());
    root.appendChild(new GrMeshObject(mesh.get(), 3));
    // Clearing the flag first means that the dirty state checked at the end can come only from
    // deleteAll, not from the append above.
    root.setDirty(false);
    root.deleteAll();
    EXPECT_EQ(root.childCount(), 0);
    EXPECT_EQ(root.model(), nullptr);
    EXPECT_EQ(model->GetUseCount(), 1u);
    EXPECT_TRUE(root.isDirty());
}

// Also covers objects built without a kernel item and icons requested from another thread.
TEST(GrObjectTest, NamesAndIconsOfTheKinds)
{
    SPtr<MbSolid> solid(new MbSolid());
    GrSolidObject solidObject(solid.get(), 5);
    EXPECT_EQ(solidObject.name(), QStringLiteral("Solid"));
    EXPECT_EQ(solidObject.type(), GrSolidType);
    EXPECT_EQ(solidObject.id(), 5u);
    EXPECT_FALSE(solidObject.icon().isNull());

    // A null item is accepted: the object still has its default name, and asking it for a mesh
    // gives null instead of failing.
    GrSurfaceObject surface(nullptr, 6);
    EXPECT_EQ(surface.name(), QStringLiteral("Solid"));
    EXPECT_EQ(surface.mathItem(), nullptr);
    EXPECT_EQ(surface.createMesh(0.1), nullptr);

    SPtr<MbMesh> mesh(new MbMesh());
    GrMeshObject meshObject(mesh.get(), 7);
    EXPECT_EQ(meshObject.name(), QStringLiteral("Mesh"));
    EXPECT_EQ(meshObject.mathItem(), mesh.get());

    // A space instance of something that is neither a surface nor a dimension.
    SPtr<MbSpaceInstance> space(new MbSpaceInstance(*new MbMesh()));
    EXPECT_FALSE(GrSpaceInstance::isSupported(space.get()));
    // For an unsupported item the metadata comes back with an empty first part, so a caller can
    // tell it from a supported kind without a separate check.
    EXPECT_TRUE(GrSpaceInstance::metaData(space.get()).first.isEmpty());

    EXPECT_TRUE(icons(IMG_RESERVED_35).isNull()) << "an id without an image";
    EXPECT_FALSE(icons(IMG_ASSEMBLY, true).isNull());

    // Trees are built on loader threads: they get the icons made on the GUI thread, and never make
    // a pixmap themselves.
    preloadObjectIcons();
    // Plain bools are enough because the thread writes them before join() returns and they are
    // read only afterwards.
    bool kept = false;
    bool unmade = false;
    std::thread loader([&] {
        kept = !icons(IMG_MESH).isNull();
        // The null result depends on this icon variant not having been made on the GUI thread
        // before, so requesting it earlier in the test would break the check.
        unmade = icons(IMG_PLAY, true).isNull();
    });
    loader.join();
    EXPECT_TRUE(kept);
    EXPECT_TRUE(unmade);
}

TEST(GrObjectTest, InstancePlacementIsTheGroupMatrix)
{
    SPtr<MbMesh> mesh(new MbMesh());
    MbPlacement3D placement;
    // The shift by (1, 2, 3) makes the matrix differ from that of a default placement, so an
    // object that ignored its instance's placement would fail.
    placement.Move(MbVector3D(1.0, 2.0, 3.0));
    SPtr<MbInstance> instance(new MbInstance(*mesh, placement));
    GrInstanceObject object(instance.get(), 1);
    EXPECT_TRUE(object.matrixFrom() == placement.GetMatrixFrom());
    SPtr<MbAssembly> assembly(new MbAssembly());
    EXPECT_TRUE(GrAssemblyObject(assembly.get(), 2).matrixFrom().IsSingle());
}

TEST(GrObjectTest, SetColorRoundTripsEveryChannelValue)
{
    // Tries the full range 0 to 255, since a rounding loss may show at only a few values. ASSERT
    // stops at the first one and prints it.
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(kernelColorChannel(c), static_cast<unsigned>(c)) << c;

    SPtr<MbSolid> solid(new MbSolid());
    GrSolidObject object(solid.get(), 1);
    object.SetColor(LYR::Color(12, 200, 255, 7));
    // Red sits in the lowest byte, then green, then blue: 12 + 51200 + 16711680 = 16762892. The
    // alpha of 7 appears nowhere in the sum.
    EXPECT_EQ(solid->GetColor(), 12u + 256u * 200u + 65536u * 255u) << "alpha is not stored";

    GrSolidObject empty(nullptr, 2);
    empty.SetColor(LYR::Color(1, 2, 3, 255)); // nothing to colour, nothing happens
}

// Visibility is set once at the top of the tree and then checked at three stages: on the live
// objects, against the kernel attribute, and on objects built from the file read back.
TEST(GrObjectTest, HiddenAssemblyHidesItsDescendantsAcrossASavedModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring file = (dir.path() + QStringLiteral("/hidden.zyn")).toStdWString();

    {
        // The inner scope ends the first model and its objects before the file is read, so nothing
        // checked later can come from them.
        SPtr<MbModel> model(new MbModel());
        SPtr<MbAssembly> assembly(new MbAssembly());
        SPtr<MbMesh> shared(new MbMesh());
        SPtr<MbInstance> instance(new MbInstance(*shared, MbPlacement3D()));
        SPtr<MbMesh> loose(new MbMesh());
        assembly->AddItem(*instance);
        assembly->AddItem(*loose);
        model->AddItem(*assembly);

        // Declared after the kernel pointers, so the object tree is destroyed before the test lets
        // go of the items it refers to.
        GrModel root;
        root.setModel(model.get());
        // The objects are linked by hand to mirror the kernel tree: the assembly holds the
        // instance, which holds the shared mesh, and the loose mesh beside it.
        auto* assemblyObject = new GrAssemblyObject(assembly.get(), 1);
        auto* instanceObject = new GrInstanceObject(instance.get(), 2);
        instanceObject->appendChild(new GrMeshObject(shared.get(), 3));
        assemblyObject->appendChild(instanceObject);
        assemblyObject->appendChild(new GrMeshObject(loose.get(), 4));
        root.appendChild(assemblyObject);

        assemblyObject->setVisible(false);
        // The casts give the braced list one element type, GrObject*, which the loop needs in
        // order to deduce it.
        for (GrObject* o : {static_cast<GrObject*>(assemblyObject), static_cast<GrObject*>(instanceObject),
                            instanceObject->firstChild(), assemblyObject->lastChild()})
            EXPECT_FALSE(o->isVisible()) << o->name().toStdString();
        EXPECT_TRUE(root.isVisible()) << "the root holds no item and was not asked";

        // The kernel attribute is what the object reports.
        loose->SetVisible(true);
        // The kernel item was changed behind the object's back, so this passes only if the object
        // asks its item and keeps no copy of the flag.
        EXPECT_TRUE(assemblyObject->lastChild()->isVisible());
        // Hides the mesh again before the export; otherwise the last check of the test would read
        // a visible mesh from the file.
        loose->SetVisible(false);

        ASSERT_EQ(zyn::ExportIntoFile(*model, file), cnv_Success);
    }

    SPtr<MbModel> read(new MbModel());
    ASSERT_EQ(zyn::ImportFromFile(*read, file), cnv_Success);
    // The checks on structure are ASSERTs because the lines after them index and dereference what
    // was found.
    ASSERT_EQ(read->ItemsCount(), 1u);
    auto* assembly = dynamic_cast<MbAssembly*>(read->GetItem(0));
    ASSERT_NE(assembly, nullptr);
    ASSERT_EQ(assembly->ItemsCount(), 2u);
    auto* instance = dynamic_cast<MbInstance*>(assembly->GetItem(0));
    ASSERT_NE(instance, nullptr);
    // These objects are new and setVisible was not called on them, so a hidden state can come only
    // from what the file stored.
    EXPECT_FALSE(GrAssemblyObject(assembly, 1).isVisible());
    EXPECT_FALSE(GrInstanceObject(instance, 2).isVisible());
    EXPECT_FALSE(GrMeshObject(static_cast<MbMesh*>(instance->GetItem()), 3).isVisible());
    // Items come back in the order they were added, instance first and loose mesh second. The
    // static_cast relies on that order.
    EXPECT_FALSE(GrMeshObject(static_cast<MbMesh*>(assembly->GetItem(1)), 4).isVisible());
}

} // namespace
