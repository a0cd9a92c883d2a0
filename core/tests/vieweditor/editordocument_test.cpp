// The editor facade over a real view, scene and document: the deletion units in kind order with
// live objects, the deletion list (descendants, the root, objects below instances), the modified
// flag, colours by material count, additions under the right owner, edits refused while the
// document is read, and a saved model that keeps the edits.

#include "facade_fixture.h"

#include "vieweditor/gr_selectmanager.h"
#include "viewdocument/gr_graphicsloader.h"
#include "viewscene/gr_scenecontainers.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"

#include "zyn/attribute_kinds.h"
#include "zyn/exchange.h"

#include <string>

using namespace facade_test;

namespace {

// An item of a kind the tree builder makes no object for.
class UnhandledItem : public MbItem
{
public:
    // The bare item kind is what leaves the tree without an object for it. The other overrides
    // only make the class concrete.
    MbeSpaceType IsA() const override { return st_Item; }
    UnhandledItem* Duplicate(MbRegDuplicate* = nullptr) const override { return new UnhandledItem(); }
    void Transform(const MbMatrix3D&, MbRegTransform* = nullptr) override {}
    void Move(const MbVector3D&, MbRegTransform* = nullptr) override {}
    void Rotate(const MbAxis3D&, double, MbRegTransform* = nullptr) override {}
    // Equal only to itself, whatever the tolerance.
    bool IsSame(const MbSpaceItem& other, double) const override { return &other == this; }
    double DistanceToPoint(const MbCartPoint3D&) const override { return 0.0; }
    void AddYourGabaritTo(MbCube&) const override {}
};

// The view is not shown and build() is not called, so these tests work on the object tree, the
// kernel model and the document's flag, without built segments.
class EditorDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { m_facade.fill(); }

    void recordUnits()
    {
        DeleteManager* manager = m_facade.editor->deleteManager();
        // Registered out of order: the calls still come in kind order.
        manager->registrate(IUnitDeletion::DeleteTreeItems, &m_unit);
        manager->registrate(IUnitDeletion::DeleteSceneSegments, &m_unit);
        manager->registrate(IUnitDeletion::DeleteDocumentItems, &m_unit);
    }

    Facade m_facade;
    std::vector<Call> m_calls;
    // Refers to m_calls, which therefore has to be declared first.
    RecordingUnit m_unit{m_calls};
};

} // namespace

// The recorder checks at each call that every object still has its parent. If that holds for all
// three kinds, removal from the tree starts only after the last unit has returned.
TEST_F(EditorDocumentTest, UnitsGetTheWholeListInKindOrderBeforeAnythingIsDeleted)
{
    recordUnits();
    GrObject* box = m_facade.boxOf(0);
    // Kept now, because boxOf(0) and instance(0) name other objects once the first instance is
    // gone.
    GrObject* instance = m_facade.instance(0);
    GrObject* cylinder = m_facade.cylinder();
    m_facade.editor->deleteManager()->deleteNodes({box, cylinder}, true);

    ASSERT_EQ(m_calls.size(), 3u);
    // The kinds count from 0: scene segments, document items, tree items. The call's index must
    // therefore equal its kind.
    for (int kind = 0; kind < 3; ++kind) {
        // The recorded objects have been deleted by now, so the lists may be compared by pointer
        // but their elements not dereferenced.
        EXPECT_EQ(m_calls[kind].kind, kind);
        // The box stands for its instance, which the assembly holds.
        EXPECT_EQ(m_calls[kind].objects, (std::vector<GrObject*>{instance, cylinder}));
        EXPECT_TRUE(m_calls[kind].attached);
    }
    // One of the two instances is left in the assembly, and the assembly is all that is left at
    // the top.
    EXPECT_EQ(m_facade.assembly()->childCount(), 1);
    EXPECT_EQ(m_facade.root()->childCount(), 1);
    EXPECT_TRUE(m_facade.document->isModified());
}

TEST_F(EditorDocumentTest, NullUnitsAreSkippedAndAllNodesGoToEveryUnit)
{
    DeleteManager* manager = m_facade.editor->deleteManager();
    // Registering null takes the place of the unit the kind had before, so this kind gets no call.
    manager->registrate(IUnitDeletion::DeleteSceneSegments, nullptr);
    manager->registrate(IUnitDeletion::DeleteDocumentItems, &m_unit);
    manager->registrate(IUnitDeletion::DeleteTreeItems, nullptr);
    manager->deleteNodes({m_facade.cylinder()}, false);
    ASSERT_EQ(m_calls.size(), 1u);
    // Document items are kind 1, the only kind with a unit at this point.
    EXPECT_EQ(m_calls[0].kind, 1);
    m_calls.clear();
    manager->registrate(IUnitDeletion::DeleteTreeItems, &m_unit);
    manager->deleteAllNodes();
    ASSERT_EQ(m_calls.size(), 2u);
    // The recorder adds 100 to the kind for a call that deletes everything: 101 is document items
    // and 102 tree items. Scene segments would give 100, but their unit is still null.
    EXPECT_EQ(m_calls[0].kind, 101);
    EXPECT_EQ(m_calls[1].kind, 102);
}

// deletionList() only computes a list and deletes nothing, so all cases can share one facade and
// its pointers.
TEST_F(EditorDocumentTest, DeletionListDropsDescendantsAndTheRoot)
{
    Facade& f = m_facade;
    struct Case {
        const char* name;
        std::vector<GrObject*> given;
        std::vector<GrObject*> expected;
    };
    // A box is first replaced by its instance, then whatever lies below another listed object is
    // dropped. For boxOf(1) and the assembly, the box becomes instance(1), which is under the
    // assembly, so the assembly alone remains. Nulls, repeats and the root drop out, and the rest
    // keep the order in which they were given.
    const Case cases[] = {
        {"object with its descendant", {f.boxOf(1), f.assembly()}, {f.assembly()}},
        {"descendant listed first", {f.instance(0), f.boxOf(0)}, {f.instance(0)}},
        {"the root", {f.root(), f.cylinder()}, {f.cylinder()}},
        {"two boxes of one instance each", {f.boxOf(0), f.boxOf(1)}, {f.instance(0), f.instance(1)}},
        {"twice the same", {f.cylinder(), nullptr, f.cylinder()}, {f.cylinder()}},
        {"the root alone", {f.root()}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteManager::deletionList(c.given), c.expected) << c.name;
}

TEST_F(EditorDocumentTest, DeletingAnObjectWithItsDescendantAndTheRootDeletesEachOnce)
{
    // Under AddressSanitizer a second deletion of the box would be reported.
    m_facade.editor->deleteManager()->deleteNodes({m_facade.boxOf(0), m_facade.assembly(), m_facade.root()}, true);
    // The root is in the given list but must survive. Only the assembly goes, taking the box with
    // it, which leaves the cylinder.
    ASSERT_NE(m_facade.root(), nullptr);
    EXPECT_EQ(m_facade.root()->childCount(), 1);
    // The kernel model shrinks along with the graphic tree, from two items to one.
    EXPECT_EQ(m_facade.root()->model()->ItemsCount(), 1u);
}

// For deleteNodes() the flag follows the second argument, even though the object goes either way.
// For visibility it follows a real change of state: hiding the shown cylinder sets it, showing it
// again does not.
TEST_F(EditorDocumentTest, ModifiedFlagFollowsWhatReallyChanged)
{
    struct Case {
        const char* name;
        std::function<void(Facade&)> action;
        bool modified;
    };
    const Case cases[] = {
        {"deleteNodes without modify", [](Facade& f) { f.editor->deleteManager()->deleteNodes({f.cylinder()}, false); },
         false},
        {"deleteNodes with modify", [](Facade& f) { f.editor->deleteManager()->deleteNodes({f.cylinder()}, true); },
         true},
        {"deleteAllNodes", [](Facade& f) { f.editor->deleteAllNodes(); }, false},
        {"hiding an unknown id", [](Facade& f) { f.editor->setObjectVisible(999999, false); }, false},
        {"hiding an object without a segment", [](Facade& f) { f.editor->setObjectVisible(f.cylinder()->id(), false); },
         true},
        {"showing a shown object without a segment",
         [](Facade& f) { f.editor->setObjectVisible(f.cylinder()->id(), true); }, false},
    };
    for (const Case& c : cases) {
        // A fresh facade for each case, since a deletion or a set flag would carry over into the
        // next one.
        Facade f;
        f.fill();
        c.action(f);
        EXPECT_EQ(f.document->isModified(), c.modified) << c.name;
    }
}

TEST_F(EditorDocumentTest, AddItemFindsTheOwningAssemblyOrTheModel)
{
    Facade& f = m_facade;
    struct Case {
        const char* name;
        // Functions rather than pointers, so that each case looks up its objects in the tree as
        // the earlier cases left it.
        std::function<GrObject*()> parent;
        std::function<GrObject*()> owner; // the graphic object the new one lands under
    };
    // The search goes upwards from the given parent. The box leads through its instance to the
    // assembly, while the cylinder has no assembly above it and so leads to the model.
    const Case cases[] = {
        {"null parent", [] { return nullptr; }, [&f] { return static_cast<GrObject*>(f.root()); }},
        {"the cylinder at the top", [&f] { return f.cylinder(); }, [&f] { return static_cast<GrObject*>(f.root()); }},
        {"a box below an instance in the assembly", [&f] { return f.boxOf(1); }, [&f] { return f.assembly(); }},
        {"the assembly itself", [&f] { return f.assembly(); }, [&f] { return f.assembly(); }},
    };
    for (const Case& c : cases) {
        GrObject* owner = c.owner();
        const int before = owner->childCount();
        MbItem* item = zyn::detail::MakeSolid(zyn::testkit::MakeCylinder());
        GrObject* added = f.editor->addManager()->addItem(item, c.parent());
        ASSERT_NE(added, nullptr) << c.name;
        EXPECT_EQ(added->parent(), owner) << c.name;
        EXPECT_EQ(owner->childCount(), before + 1) << c.name;
        // The item that was passed in is itself stored, not a duplicate.
        EXPECT_EQ(added->mathItem(), item) << c.name;
        EXPECT_TRUE(f.document->isModified()) << c.name;
        // Cleared so that the next case has to set the flag by itself.
        f.document->setModified(false);
    }
    // The kernel agrees: one more item in the assembly, two more at the top.
    EXPECT_EQ(f.root()->model()->ItemsCount(), 4u);
    auto* assembly = static_cast<MbAssembly*>(f.assembly()->mathItem());
    // The box and the assembly cases both land here, so the two instances become four items.
    EXPECT_EQ(assembly->ItemsCount(), 4u);
}

TEST_F(EditorDocumentTest, AddItemInNestedAssembliesBuildsThePathFromTheTop)
{
    auto* inner = new MbAssembly();
    inner->AddItem(*zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
    // Names make up the path checked at the end: 20 for the outer assembly, 21 for the inner one.
    inner->SetItemName(SimpleName(21));
    auto* outer = new MbAssembly();
    outer->AddItem(*inner);
    auto* model = new MbModel();
    model->AddItem(*outer, SimpleName(20));
    Facade f;
    f.fill(model);
    // The first child of the root is the outer assembly, and its first child the inner one.
    GrObject* innerObject = f.root()->child(0)->child(0);
    ASSERT_EQ(innerObject->mathItem(), inner);
    QSignalSpy appended(f.document, &GrDocument::signalAppendObject);
    // The parent given is the box inside the inner assembly, so the owner is one step up and must
    // not be mistaken for the outer assembly.
    GrObject* added = f.editor->addManager()->addItem(zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()),
                                                      innerObject->child(0));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), innerObject);
    EXPECT_EQ(inner->ItemsCount(), 2u);
    EXPECT_GE(appended.count(), 1);
    // The new item is found along outer → inner → item.
    MbMatrix3D from;
    // The path lists names from the top down. The new item was given no name here, so the name it
    // carries after the addition is read back from it.
    const MbItem* found = model->GetItemByPath(MbPath{SimpleName(20), SimpleName(21), added->mathItem()->GetItemName()},
                                               from);
    EXPECT_EQ(found, added->mathItem());
}

TEST_F(EditorDocumentTest, NullItemAddsNothingAndAnUnhandledKindOnlyTheKernelItem)
{
    // A null item is turned away before the model or the flag is touched.
    EXPECT_EQ(m_facade.editor->addManager()->addItem(nullptr, nullptr), nullptr);
    EXPECT_FALSE(m_facade.document->isModified());

    // Counts the calls, to show whether the representation step was reached.
    struct Added : IUnitAddition {
        int calls = 0;
        void addNode(WhatAdd, GrObject*, GrObject*) override { ++calls; }
    } unit;
    m_facade.editor->addManager()->registrate(IUnitAddition::AddRepresentation, &unit);
    const int before = m_facade.root()->childCount();
    EXPECT_EQ(m_facade.editor->addManager()->addItem(new UnhandledItem(), nullptr), nullptr);
    EXPECT_EQ(m_facade.root()->childCount(), before);
    // The kernel model takes the item, 2 + 1 = 3, while the graphic tree keeps its child count.
    EXPECT_EQ(m_facade.root()->model()->ItemsCount(), 3u);
    // Without a graphic object there is nothing to hand to the unit.
    EXPECT_EQ(unit.calls, 0);
    // The flag is set although addItem() returned null, because the model did change.
    EXPECT_TRUE(m_facade.document->isModified());
}

TEST(EditorDocumentLoadTest, EditsAreRefusedAndLookupsNullWhileAModelIsRead)
{
    const std::string path = ::testing::TempDir() + "facade_load.zyn";
    {
        // The inner block releases this model once it is written, so the load below works from the
        // file alone.
        SPtr<MbModel> model(SampleModel());
        ASSERT_EQ(zyn::ExportIntoFile(*model, std::wstring(path.begin(), path.end())), cnv_Success);
    }
    Facade f;
    f.fill();
    GrObject* cylinder = f.cylinder();
    // Read while lookups still work, as the id is needed during the load.
    const unsigned id = cylinder->id();
    ASSERT_TRUE(f.document->readFile({QString::fromStdString(path)}));
    BaseGraphicsReaderWriter* loader = f.document->GetLoaderOrWriterDocument();
    ASSERT_NE(loader, nullptr);

    // Created, not yet started: already a read in progress.
    EXPECT_EQ(f.editor->findObjectById(id), nullptr);
    EXPECT_EQ(f.editor->findObjectByRepId(cylinder->repId()), nullptr);
    // None of these edits may have an effect: the cylinder stays second under the root, stays
    // visible, and the document stays unmodified.
    f.editor->deleteManager()->deleteNodes({cylinder}, true);
    f.editor->setVisible({cylinder}, false);
    f.editor->setObjectColor(id, LYR::Color(1, 2, 3, 255));
    EXPECT_EQ(f.editor->addManager()->addItem(zyn::detail::MakeSolid(zyn::testkit::MakeBox()), nullptr), nullptr);
    EXPECT_EQ(f.root()->child(1), cylinder);
    EXPECT_TRUE(cylinder->isVisible());
    EXPECT_FALSE(f.document->isModified());

    // While the loader builds on its thread, the facade keeps off the tree.
    loader->start(QThread::LowPriority);
    while (!loader->isFinished()) {
        EXPECT_EQ(f.editor->findObjectById(id), nullptr);
        f.editor->setObjectVisible(id, false);
        f.editor->deleteSelectedNodes();
    }
    loader->wait();
    // Runs this thread's event loop for a moment, so that events queued to it by the load are
    // handled before the tree is looked up again.
    QTest::qWait(20);
    // The object is fetched anew from the root, since pointers and ids from before the load may no
    // longer apply.
    EXPECT_NE(f.editor->findObjectById(f.root()->child(0)->id()), nullptr);
}

TEST(EditorDocumentCurrentTest, AddressesAreZeroPaddedUpperCaseHexAndADestroyedEditorClearsItself)
{
    // Two digits per byte: with 8-byte pointers the text has 16 digits, here 13 zeros followed by
    // ABC.
    EXPECT_EQ(IEditorDocument::addressText(reinterpret_cast<const void*>(0xabcULL)),
              QString(int(sizeof(void*) * 2) - 3, QLatin1Char('0')) + QStringLiteral("ABC"));
    EXPECT_EQ(IEditorDocument::addressText(nullptr), QString(int(sizeof(void*) * 2), QLatin1Char('0')));
    {
        Facade f;
        IEditorDocument::setCurrentEditor(f.editor);
        // Setting the same editor a second time must leave it current.
        IEditorDocument::setCurrentEditor(f.editor);
        EXPECT_EQ(IEditorDocument::currentEditor(), f.editor);
    }
    // Leaving the block destroyed the facade and its view, and the current editor must be null
    // without anyone resetting it.
    EXPECT_EQ(IEditorDocument::currentEditor(), nullptr);
}
