/*
 * Checks how GrObjectBuilder turns a kernel model into a tree of graphics objects and what it
 * signals on the way. Build joins a document and a builder and records the builder's signals, and
 * its run() counts a model before building it. The tests then compare the document's tree, the
 * ids, the counts and the progress with the kernel items they created. Other cases stop the work
 * through a break, refuse a model that unfolds into too many objects, and carry an edit on one
 * copy of a shared part through a saved file.
 */
#include "viewdocument/gr_objectbuilder.h"

#include "viewdocument/gr_comment3dobject.h"
#include "viewdocument/gr_document.h"
#include "viewdocument/gr_instanceobject.h"
#include "viewdocument/gr_model.h"
#include "viewdocument/gr_objectid.h"
#include "viewdocument/gr_solidobject.h"
#include "viewdocument/mb_comment3d.h"

#include "corelib/kernel/lyr_color.h"
#include "zyn/assembly.h"
#include "zyn/dimensions.h"
#include "zyn/exchange.h"
#include "zyn/model.h"
#include "zyn/mesh.h"
#include "zyn/solid.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// One signalAppendObject call. The parent is null when the root itself is announced.
struct Announced {
    GrObject* object;
    GrObject* parent;
};

// The document comes before the builder because the builder is given its address; in reverse order
// of destruction the builder also goes first.
struct Build {
    GrDocument document;
    GrObjectBuilder builder{&document};
    std::vector<Announced> announced;
    std::vector<int> progress;
    std::vector<int> counts;

    Build()
    {
        // A lambda connected without a receiver runs directly in the emitting call, so the vectors
        // are complete as soon as a builder method returns, with no event loop.
        QObject::connect(&builder, &GrObjectBuilder::signalAppendObject, [this](GrObject* o, GrObject* p) {
            announced.push_back({o, p});
        });
        QObject::connect(&builder, &GrObjectBuilder::signalCurrentIndexObject,
                         [this](int i) { progress.push_back(i); });
        QObject::connect(&builder, &GrObjectBuilder::signalCalcCountObjects,
                         [this](int n) { counts.push_back(n); });
    }
    GrModel* root() { return document.graphicsModel(); }
    void run(MbModel* model)
    {
        // This SPtr lasts only for the call. A first model passed as a raw pointer stays alive
        // afterwards because the document's root holds it.
        std::vector<SPtr<MbModel>> models{SPtr<MbModel>(model)};
        builder.calcCountObjects(models);
        EXPECT_TRUE(builder.buildGrModel(models));
    }
};

TEST(GrObjectBuilderTest, OneSolid)
{
    Build b;
    auto* solid = new MbSolid();
    auto* model = new MbModel();
    model->AddItem(*solid);
    b.run(model);

    ASSERT_EQ(b.root()->childCount(), 1);
    auto* object = dynamic_cast<GrSolidObject*>(b.root()->firstChild());
    ASSERT_NE(object, nullptr);
    // For an item at the top of the model the path has a single element, its own item name.
    EXPECT_EQ(object->id(), objectIdOfPath(std::vector<std::uint32_t>{solid->GetItemName()}));
    EXPECT_EQ(object->observer(), &b.document);
    EXPECT_EQ(b.root()->model(), model);
    // The root is announced too, before its child, so one solid gives two announcements.
    ASSERT_EQ(b.announced.size(), 2u);
    EXPECT_EQ(b.announced[0].object, b.root());
    EXPECT_EQ(b.announced[0].parent, nullptr);
    EXPECT_EQ(b.announced[1].object, object);
    EXPECT_EQ(b.announced[1].parent, b.root());
    // The root is left out of the count and of the progress: one solid gives 1 in both.
    EXPECT_EQ(b.counts, std::vector<int>{1});
    EXPECT_EQ(b.progress, std::vector<int>{1});
}

TEST(GrObjectBuilderTest, InstanceOfASolidCountsTheSolidFirst)
{
    Build b;
    auto* solid = new MbSolid();
    auto* instance = new MbInstance(*solid, MbPlacement3D());
    auto* model = new MbModel();
    model->AddItem(*instance);
    b.run(model);

    ASSERT_EQ(b.root()->childCount(), 1);
    auto* object = dynamic_cast<GrInstanceObject*>(b.root()->firstChild());
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->childCount(), 1);
    GrObject* solidObject = object->firstChild();
    EXPECT_EQ(solidObject->type(), GrSolidType);
    // The path runs from the outside in, instance name first. The same solid under another
    // instance therefore gets a different path.
    EXPECT_EQ(solidObject->id(),
              objectIdOfPath(std::vector<std::uint32_t>{instance->GetItemName(), solid->GetItemName()}));
    // The instance and the solid under it are both counted, and progress moves one step per
    // object.
    EXPECT_EQ(b.counts, std::vector<int>{2});
    EXPECT_EQ(b.progress, (std::vector<int>{1, 2}));
    ASSERT_EQ(b.announced.size(), 3u);
    EXPECT_EQ(b.announced[1].object, object) << "each object is announced when it is linked";
    EXPECT_EQ(b.announced[2].parent, object);
}

TEST(GrObjectBuilderTest, SecondModelJoinsTheFirst)
{
    Build b;
    auto* first = new MbModel();
    first->AddItem(*new MbSolid());
    b.run(first);
    auto* second = new MbModel();
    auto* mesh = new MbMesh();
    second->AddItem(*mesh);
    b.run(second);

    // The root keeps the first model and the second model's item is added to it, so one kernel
    // model goes on describing the whole document.
    EXPECT_EQ(b.root()->model(), first);
    EXPECT_EQ(first->ItemsCount(), 2u);
    ASSERT_EQ(b.root()->childCount(), 2);
    EXPECT_EQ(b.root()->lastChild()->type(), GrMeshType);
    // The second model may be gone once run() has returned. The mesh can still be compared because
    // the first model now holds it.
    EXPECT_EQ(b.root()->lastChild()->mathItem(), mesh);
}

TEST(GrObjectBuilderTest, SpaceInstancesCommentsAndUnknownKinds)
{
    Build b;
    auto* model = new MbModel();
    auto* dimension = new MbSpaceInstance(
        *new MbLinearDimension(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
    // A space instance is supported only for a surface or a dimension, so one around a mesh is
    // skipped without failing the build.
    auto* unsupported = new MbSpaceInstance(*new MbMesh());
    auto* comment = new MbComment3D(MbCartPoint3D(), MbCartPoint3D(1, 1, 1), L"c");
    model->AddItem(*dimension);
    model->AddItem(*unsupported);
    model->AddItem(*comment);
    b.run(model);

    ASSERT_EQ(b.root()->childCount(), 2) << "the unsupported space instance gives no object";
    auto* space = dynamic_cast<GrSpaceInstance*>(b.root()->firstChild());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->name(), QStringLiteral("Linear Dimension"));
    // The dimension is shown by the space instance's own object and gets no child object.
    EXPECT_EQ(space->childCount(), 0);
    auto* commentObject = dynamic_cast<GrComment3DObject*>(b.root()->lastChild());
    ASSERT_NE(commentObject, nullptr);
    EXPECT_EQ(commentObject->comment(), comment);
    // Counted: the comment only (a space instance counts its surface); built: both objects.
    EXPECT_EQ(b.counts, std::vector<int>{1});
    // Progress can therefore run past the announced count, here to 2 with a count of 1, so a
    // consumer must not treat the count as an upper limit.
    EXPECT_EQ(b.progress, (std::vector<int>{1, 2}));
}

// Level k holds two instances of level k + 1: a few kilobytes describing 2^41 objects.
MbModel* sharedAssemblyBomb(int levels)
{
    // Both instances on a level point at the same item below, so memory grows by three items a
    // level while the unfolded tree more than doubles: 1 object at level 0, 5 at level 1, 13 at
    // level 2.
    MbItem* below = new MbMesh();
    for (int k = 0; k < levels; ++k) {
        auto* assembly = new MbAssembly();
        assembly->AddItem(*new MbInstance(*below, MbPlacement3D()));
        assembly->AddItem(*new MbInstance(*below, MbPlacement3D()));
        below = assembly;
    }
    auto* model = new MbModel();
    model->AddItem(*below);
    return model;
}

TEST(GrObjectBuilderTest, SharedSubAssembliesOverTheBudgetBuildNothing)
{
    Build b;
    // Held here because the build is refused, so the root doesn't take the model over.
    SPtr<MbModel> model(sharedAssemblyBomb(40));
    const auto start = std::chrono::steady_clock::now();
    // The total is returned as 64 bits while the signal carries an int, which is why the signalled
    // value is checked separately for staying positive.
    const std::uint64_t count = b.builder.calcCountObjects({model});
    EXPECT_GT(count, GrObjectBuilder::kMaxObjects);
    ASSERT_EQ(b.counts.size(), 1u);
    EXPECT_GT(b.counts[0], 0) << "no int overflow";
    // The refusal must come before anything is linked, so the root is expected to stay without
    // children instead of holding part of a tree.
    EXPECT_FALSE(b.builder.buildGrModel({model}));
    EXPECT_EQ(b.root()->childCount(), 0);
    // Building from a single item is a second way in, and it has to apply the same limit.
    EXPECT_EQ(b.builder.buildGraphicsAll(*model->CBegin(), nullptr, MbPath()), nullptr);
    // Forty levels hold only 40 assemblies, 80 instances and one mesh, 121 distinct items. Walking
    // each unfolded path instead would take far longer than five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "counted per distinct item";

    // A small one is counted exactly: 1 + 2 (1 + (1 + 2 (1 + 1))) = 13.
    SPtr<MbModel> small(sharedAssemblyBomb(2));
    EXPECT_EQ(GrObjectBuilder::countObjects(*small->CBegin()), 13u);
    Build ok;
    ok.run(small.get());
    EXPECT_EQ(ok.progress.size(), 13u);
}

TEST(GrObjectBuilderTest, ABreakStopsAtTheNextItem)
{
    Build b;
    SPtr<MbModel> model(new MbModel());
    model->AddItem(*new MbSolid());
    // The break is requested before any work starts, and it must still hold for the build after
    // the count has returned.
    b.builder.breakOperation();
    EXPECT_EQ(b.builder.calcCountObjects({model}), 0u);
    // A broken build returns true although nothing was built, so true doesn't mean that the tree
    // is complete.
    EXPECT_TRUE(b.builder.buildGrModel({model}));
    EXPECT_EQ(b.root()->childCount(), 0);
    EXPECT_TRUE(b.counts.empty());
}

} // namespace

// The test kit's case of one part shared by two instances, beside a third part: hiding or
// colouring one copy stays with that copy through a saved and reopened native file.
TEST(GrObjectBuilderTest, HidingOrColouringOneCopyOfASharedPartStaysWithThatCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring file = (dir.path() + QStringLiteral("/copies.zyn")).toStdWString();
    constexpr std::uint32_t kOriginal = 0x336699u;
    {
        Build b;
        auto* shared = new MbSolid();
        shared->SetColor(kOriginal);
        // A part used only once, there to show that an edit on a copy of the other part doesn't
        // spread to its neighbours.
        auto* third = new MbSolid();
        auto* assembly = new MbAssembly();
        assembly->AddItem(*new MbInstance(*shared, MbPlacement3D()));
        assembly->AddItem(*new MbInstance(*shared, MbPlacement3D(MbCartPoint3D(50, 0, 0), MbVector3D(0, 0, 1))));
        assembly->AddItem(*new MbInstance(*third, MbPlacement3D(MbCartPoint3D(100, 0, 0), MbVector3D(0, 0, 1))));
        auto* model = new MbModel();
        model->AddItem(*assembly);
        b.run(model);
        GrObject* assemblyObject = b.root()->firstChild();
        ASSERT_EQ(assemblyObject->childCount(), 3);
        GrObject* firstCopy = assemblyObject->child(0)->firstChild();
        GrObject* secondCopy = assemblyObject->child(1)->firstChild();
        // Two separate objects stand for one kernel solid, so a flag or colour written to that
        // solid would show on both copies.
        ASSERT_EQ(firstCopy->mathItem(), shared);
        ASSERT_EQ(secondCopy->mathItem(), shared);

        // The state has to be stored on the first copy's instance, the nearest item that belongs
        // to this copy alone.
        firstCopy->setVisible(false);
        EXPECT_FALSE(firstCopy->isVisible());
        EXPECT_TRUE(secondCopy->isVisible()) << "the other copy is not hidden";
        EXPECT_TRUE(assemblyObject->child(2)->firstChild()->isVisible());
        auto* colourable = dynamic_cast<GrSolidObject*>(firstCopy);
        ASSERT_NE(colourable, nullptr);
        colourable->SetColor(LYR::Color(255, 0, 0, 255));
        EXPECT_EQ(shared->GetColor(), kOriginal) << "the shared part keeps its colour";
        // Exported inside the scope, while the document still holds the model; afterwards only the
        // file is left.
        ASSERT_EQ(zyn::ExportIntoFile(*model, file), cnv_Success);
    }

    Build b;
    auto* read = new MbModel();
    ASSERT_EQ(zyn::ImportFromFile(*read, file), cnv_Success);
    b.run(read);
    GrObject* assemblyObject = b.root()->firstChild();
    ASSERT_TRUE(assemblyObject);
    ASSERT_EQ(assemblyObject->childCount(), 3);
    GrObject* firstCopy = assemblyObject->child(0)->firstChild();
    GrObject* secondCopy = assemblyObject->child(1)->firstChild();
    ASSERT_TRUE(firstCopy && secondCopy);
    // Reading must not split the part in two, because then the checks on the second copy would
    // pass for the wrong reason.
    ASSERT_EQ(firstCopy->mathItem(), secondCopy->mathItem()) << "the part is still shared";
    EXPECT_FALSE(firstCopy->isVisible());
    // The instance above the hidden copy reports hidden as well, which shows that the flag was
    // saved there and not on the shared solid.
    EXPECT_FALSE(assemblyObject->child(0)->isVisible());
    EXPECT_TRUE(secondCopy->isVisible());
    EXPECT_TRUE(assemblyObject->child(1)->isVisible());
    EXPECT_TRUE(assemblyObject->child(2)->firstChild()->isVisible());
    EXPECT_EQ(secondCopy->mathItem()->GetColor(), kOriginal);
    EXPECT_TRUE(assemblyObject->child(0)->mathItem()->HasColor());
    // Red is the lowest byte, so (255, 0, 0) is stored as 255 + 256 * 0 + 65536 * 0.
    EXPECT_EQ(assemblyObject->child(0)->mathItem()->GetColor(), 255u) << "red, on the first copy's instance";
    EXPECT_FALSE(assemblyObject->child(1)->mathItem()->HasColor());
}
