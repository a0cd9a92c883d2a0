// The scene generator: one instance for every thread, the factories, the model walk (segments,
// keys, matrices, shared representations, the build it ends), the path budget, and models read
// from memory images.

#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_progressbuild_p.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "render/geometry/lyr_commentrep.h"
#include "render/geometry/lyr_dimensionrep.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "render/geometry/lyr_primitiverep.h"
#include "render/geometry/lyr_rectanglegeometry.h"
#include "scene_test_support.h"
#include "viewer/lyr_base_application.h"

#include <zyn/assembly.h>
#include <zyn/codes.h>
#include <zyn/constants.h>
#include <zyn/mesh.h>
#include <zyn/model.h>
#include <zyn/placement.h>
#include <zyn/stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

TEST(SceneGenerator, OneInstanceForEveryThreadWithoutParentOrReflection)
{
    // The vector has its full size before the threads start, so it never reallocates and each
    // thread writes only its own element. The joins below come before the results are read.
    std::vector<SceneGenerator*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = SceneGenerator::Instance(); });
    for (std::thread& t : threads)
        t.join();
    SceneGenerator* generator = SceneGenerator::Instance();
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](SceneGenerator* g) { return g == generator; }));
    EXPECT_EQ(generator->GetParent(), nullptr);
    EXPECT_TRUE(generator->GetObjectName().IsEmpty());
    const Object plain;
    // The generator reports the meta object of a plain Object, so it adds no reflection of its
    // own.
    EXPECT_EQ(generator->GetMetaObject(), plain.GetMetaObject());
}

TEST(SceneGenerator, RectangleOfTheAskedSizeSpanningTheTexture)
{
    // With a null parent the caller owns the representation, hence the unique_ptr.
    std::unique_ptr<RectangleRep> rep(SceneGenerator::Instance()->CreateRectangle(2.0, 2.0, nullptr));
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->GetParent(), nullptr);
    EXPECT_DOUBLE_EQ(rep->GetWidth(), 2.0);
    EXPECT_DOUBLE_EQ(rep->GetHeight(), 2.0);
    ASSERT_EQ(rep->GetGeometryCount(), 1u);
    // Built by the setters: -1..1 at z = 0, texture corners in the same order.
    EXPECT_EQ(rep->GetGeometry()->GetPositions(), (std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}));
    EXPECT_EQ(rep->GetGeometry()->GetTexels(), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));

    // Unequal sides would show a swap of width and height, which the 2 by 2 rectangle cannot.
    std::unique_ptr<RectangleRep> wide(SceneGenerator::Instance()->CreateRectangle(3.0, 0.5, nullptr));
    EXPECT_DOUBLE_EQ(wide->GetWidth(), 3.0);
    EXPECT_DOUBLE_EQ(wide->GetHeight(), 0.5);
}

TEST(SceneGenerator, TheParentOwnsTheRectangle)
{
    auto parent = std::make_unique<Node>();
    RectangleRep* rep = SceneGenerator::Instance()->CreateRectangle(1.0, 4.0, parent.get());
    EXPECT_EQ(rep->GetParent(), parent.get());
    bool destroyed = false;
    // The watcher gives the connection a context that outlives the rectangle, so the signal sent
    // from its destructor is still received.
    const Object watcher;
    Object::Connect(rep, &Object::Destroyed, &watcher, [&destroyed] { destroyed = true; });
    // From here on rep dangles, so only the flag may be read.
    parent.reset();
    EXPECT_TRUE(destroyed);
}

// ---- Factories -------------------------------------------------------------------------------

TEST(SceneGenerator, FactoriesSetTheirParametersInOrder)
{
    // The arguments all differ, so one that lands in the wrong setter shows up: a box of 1, 2, 3
    // must have width 1, length 2 and height 3.
    const SceneGenerator* generator = SceneGenerator::Instance();
    std::unique_ptr<BoxRep> box(generator->CreateBox(1.0, 2.0, 3.0, nullptr));
    EXPECT_EQ(box->GetParent(), nullptr);
    EXPECT_DOUBLE_EQ(box->GetWidth(), 1.0);
    EXPECT_DOUBLE_EQ(box->GetLength(), 2.0);
    EXPECT_DOUBLE_EQ(box->GetHeight(), 3.0);
    std::unique_ptr<ConeRep> cone(generator->CreateCone(4.0, 5.0, nullptr));
    EXPECT_DOUBLE_EQ(cone->GetRadius(), 4.0);
    EXPECT_DOUBLE_EQ(cone->GetHeight(), 5.0);
    std::unique_ptr<CylinderRep> cylinder(generator->CreateCylinder(6.0, 7.0, nullptr));
    EXPECT_DOUBLE_EQ(cylinder->GetRadius(), 6.0);
    EXPECT_DOUBLE_EQ(cylinder->GetHeight(), 7.0);
    std::unique_ptr<SphereRep> sphere(generator->CreateSphere(8.0, nullptr));
    EXPECT_DOUBLE_EQ(sphere->GetRadius(), 8.0);

    // A line break does not split the text: "two\nlines" is one row that contains the break.
    // SetText then replaces that row and does not add a second one.
    std::unique_ptr<CommentRep> comment(generator->CreateComment(L"two\nlines", nullptr));
    ASSERT_EQ(comment->GetGeometryCount(), 1u);
    EXPECT_EQ(comment->GetCommentGeometry()->CountTextRows(), 1u);
    EXPECT_EQ(comment->GetCommentGeometry()->GetTextRow(0), L"two\nlines");
    comment->SetText(L"again");
    EXPECT_EQ(comment->GetCommentGeometry()->CountTextRows(), 1u);
    EXPECT_EQ(comment->GetCommentGeometry()->GetTextRow(0), L"again");

    // The parent owns the three dimensions, so they are held as raw pointers and stay valid until
    // it goes out of scope.
    auto parent = std::make_unique<Node>();
    LinearDimensionRep* linear = generator->CreateLinearDimension(parent.get());
    AngleDimensionRep* angle = generator->CreateAngleDimension(parent.get());
    DiameterDimensionRep* diameter = generator->CreateDiameterDimension(parent.get());
    EXPECT_EQ(linear->GetParent(), parent.get());
    // The class name is read from the geometry, which shows that each factory chose its own kind
    // of dimension and not just a common base.
    EXPECT_STREQ(linear->GetDimensionGeometry()->GetMetaObject()->GetClassName(), "LinearDimensionGeometry");
    EXPECT_STREQ(angle->GetDimensionGeometry()->GetMetaObject()->GetClassName(), "AngleDimensionGeometry");
    EXPECT_STREQ(diameter->GetDimensionGeometry()->GetMetaObject()->GetClassName(), "DiameterDimensionGeometry");
    // These are the settings of a dimension that nobody has changed yet.
    EXPECT_EQ(linear->GetTextOrientation(), DimensionGeometry::Readable);
    EXPECT_EQ(linear->GetTextVPosition(), DimensionGeometry::OnLine);
    EXPECT_EQ(linear->GetTextHPosition(), DimensionGeometry::Automatic);
}

// ---- Kernel models for the walk ---------------------------------------------------------------

SPtr<MbMesh> MakeWalkLeaf(SimpleName name)
{
    // The name given here returns as the custom key of the leaf's segment, so a leaf named 5 is
    // printed as L5.
    SPtr<MbMesh> mesh(new MbMesh(false));
    mesh->SetItemName(name);
    return mesh;
}

// The result is a bare pointer with no holder yet. The caller must hand it to an assembly, a model
// or an SPtr.
MbInstance* MakeInstance(MbItem& item, SimpleName name, const MbVector3D& shift)
{
    auto* instance = new MbInstance(item, MbPlacement3D().Move(shift));
    instance->SetItemName(name);
    return instance;
}

MbAssembly* MakeAssembly(SimpleName name, const std::vector<MbItem*>& items)
{
    auto* assembly = new MbAssembly;
    assembly->SetItemName(name);
    // A refused item is reported as a failure, but the helper goes on and returns the assembly
    // without it.
    for (MbItem* item : items)
        EXPECT_TRUE(assembly->AddItem(*item));
    return assembly;
}

SPtr<MbModel> MakeWalkModel(const std::vector<MbItem*>& items)
{
    SPtr<MbModel> model(new MbModel);
    // Each item is added under its own name, so names within one model should differ.
    for (MbItem* item : items)
        (void)model->AddItem(*item, item->GetItemName());
    return model;
}

// An item of a kind the walk does not know, holding a leaf below it.
class OddItem final : public MbInstance
{
public:
    // It derives from MbInstance and so really holds the item, but IsA reports another kind. A
    // walk that goes by IsA must pass over it together with the leaf below.
    OddItem(MbItem& item, SimpleName name) : MbInstance(item, MbPlacement3D()) { SetItemName(name); }
    MbeSpaceType IsA() const override { return st_SpaceInstance; }
};

// The tree as text: R root, L leaf (shows a representation), I floating (its translation), A
// other; each with its key.
std::string DescribeTree(const SceneSegment& segment, bool root = true)
{
    // The order of the checks decides the letter: root first, then a segment with a
    // representation, then a floating one, and what remains is A. For example, R[I21(1,0,0)[L6]]
    // is a root with one instance moved by 1 along x that holds leaf 6.
    std::ostringstream out;
    const unsigned long long key = segment.GetCustomKey().GetKey();
    if (root) {
        out << "R";
    } else if (segment.HasRep()) {
        out << "L" << key;
    } else if (segment.IsFloating()) {
        // The translation stands in the last row of the matrix. The relative matrix is used, so a
        // nested instance shows its own shift and not the sum along the path.
        const MbMatrix3D m = segment.GetRelativeMatrix();
        out << "I" << key << "(" << m.El(3, 0) << "," << m.El(3, 1) << "," << m.El(3, 2) << ")";
    } else {
        out << "A" << key;
    }
    // A leaf ends here without brackets; the root goes on even if it shows a representation
    // itself.
    if (segment.HasRep() && !root)
        return out.str();
    out << "[";
    bool first = true;
    for (SceneSegment* child : segment.GetSegmets()) {
        out << (first ? "" : " ") << DescribeTree(*child, false);
        first = false;
    }
    out << "]";
    return out.str();
}

// The set merges equal pointers, so its size is the number of distinct representations and not of
// leaves: two leaves that share one count as 1.
std::set<SceneSegmentRef*> LeafRefs(const SceneSegment& root)
{
    std::set<SceneSegmentRef*> refs;
    for (SceneSegment* segment : root.GetSubSegmets())
        if (segment->HasRep())
            refs.insert(segment->GetSegmentRef());
    return refs;
}

// The model is given as a function, so it is built when its case runs and not when the cases are
// registered.
struct WalkCase {
    std::string name;
    std::function<SPtr<MbModel>()> model;
    std::string tree;
    std::size_t references; // distinct SceneSegmentRefs of the leaves
    int pending;            // geometries the build gained
    bool buildEnds;         // the walk found no leaf
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Ends whatever build is current and runs pending deletions.
void DropWalkBuild()
{
    SceneGeneratorPrivate* d = SceneGenerator::Instance()->lyr_d();
    if (ProgressBuild* build = d->m_pCurrentBuild) {
        // The generator must forget the build before its deletion is asked for; otherwise it would
        // still offer a dying build as the current one.
        d->m_pCurrentBuild = nullptr;
        build->DeferredDelete();
    }
    BaseApplication::OnProcessSendPostedEvents();
}

class SceneGeneratorWalk : public ::testing::TestWithParam<WalkCase>
{
protected:
    // The generator and its current build are shared by the tests, so each case starts and ends
    // with no build.
    void SetUp() override { DropWalkBuild(); }
    void TearDown() override { DropWalkBuild(); }
    BaseApplication m_application;
};

TEST_P(SceneGeneratorWalk, SegmentsKeysAndTheBuild)
{
    const WalkCase& c = GetParam();
    SceneGenerator* generator = SceneGenerator::Instance();
    // The build has to exist before the walk, because the walk registers its geometries with
    // whichever build is current.
    ProgressBuild* build = generator->CreateProgressBuild();
    const Object context;
    int completed = 0;
    Object::Connect(build, &ProgressBuild::BuildAllCompleted, &context, [&completed] { ++completed; });
    const int maximumBefore = build->GetMaximum();

    // The model is held for the rest of the test, since the representations refer to its items.
    const SPtr<MbModel> model = c.model();
    std::unique_ptr<SceneSegment> root(generator->CreateSceneSegment(model.get(), nullptr));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(DescribeTree(*root), c.tree);
    EXPECT_EQ(LeafRefs(*root).size(), c.references);
    EXPECT_EQ(generator->lyr_d()->m_hash, nullptr) << "the generator holds the hash only during the walk";

    // The build stays current exactly when the walk found a leaf. Without one nothing would ever
    // complete, so the walk has to end the build itself.
    EXPECT_EQ(generator->GetCurrentProgressBuild() == build, !c.buildEnds);
    if (!c.buildEnds) {
        EXPECT_EQ(build->GetMaximum() - maximumBefore, c.pending);
        EXPECT_EQ(completed, 0);
        // Nothing tessellates these geometries here, so the build cannot finish; TearDown drops
        // it.
        return;
    }
    EXPECT_EQ(completed, 0) << "an empty walk ends the build later";
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(completed, 1);
}

// A shared solid counts per item and not per path: in TwoInstancesOfOneSolid leaf 5 is printed
// twice, yet there is one reference and one pending geometry.
// AssembliesWithoutLeavesStillMakeSegments is the opposite case, with three segments but nothing
// to tessellate, so the build ends.
INSTANTIATE_TEST_SUITE_P(
    Model, SceneGeneratorWalk,
    ::testing::Values(WalkCase{"TwoInstancesOfOneSolid",
                               [] {
                                   SPtr<MbMesh> leaf = MakeWalkLeaf(5);
                                   return MakeWalkModel(
                                       {MakeAssembly(10, {MakeInstance(*leaf, 11, MbVector3D(1, 0, 0)),
                                                          MakeInstance(*leaf, 12, MbVector3D(2, 0, 0))})});
                               },
                               "R[A10[I11(1,0,0)[L5] I12(2,0,0)[L5]]]", 1, 1, false},
                      WalkCase{"NestedInstancesKeepRelativeMatrices",
                               [] {
                                   SPtr<MbMesh> leaf = MakeWalkLeaf(6);
                                   // Held by an SPtr until the outer instance refers to it,
                                   // because MakeInstance returns a bare pointer.
                                   SPtr<MbInstance> inner(MakeInstance(*leaf, 22, MbVector3D(0, 2, 0)));
                                   return MakeWalkModel({MakeInstance(*inner, 21, MbVector3D(1, 0, 0))});
                               },
                               "R[I21(1,0,0)[I22(0,2,0)[L6]]]", 1, 1, false},
                      WalkCase{"TopLevelLeavesInModelOrder",
                               [] {
                                   SPtr<MbMesh> a = MakeWalkLeaf(7);
                                   SPtr<MbMesh> b = MakeWalkLeaf(8);
                                   // Item 8 is added before item 7, so the expected text shows the
                                   // order of adding and not of names or creation.
                                   return MakeWalkModel({b.get(), a.get()});
                               },
                               "R[L8 L7]", 2, 2, false},
                      WalkCase{"UnknownKindSkippedWithItsLeaf",
                               [] {
                                   SPtr<MbMesh> leaf = MakeWalkLeaf(9);
                                   return MakeWalkModel({new OddItem(*leaf, 40)});
                               },
                               "R[]", 0, 0, true},
                      WalkCase{"AssembliesWithoutLeavesStillMakeSegments",
                               [] {
                                   // The assembly is passed on by reference, so the SPtr keeps it
                                   // alive until the instance holds it.
                                   SPtr<MbAssembly> empty(MakeAssembly(32, {}));
                                   return MakeWalkModel(
                                       {MakeAssembly(30, {MakeInstance(*empty, 31, MbVector3D(0, 0, 3))})});
                               },
                               "R[A30[I31(0,0,3)[A32[]]]]", 0, 0, true},
                      WalkCase{"EmptyModel", [] { return MakeWalkModel({}); }, "R[]", 0, 0, true}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(SceneGenerator, SharedLeafHasOneRepresentationKeyedAndTessellatedOnce)
{
    BaseApplication application;
    DropWalkBuild();
    SceneGenerator* generator = SceneGenerator::Instance();
    ProgressBuild* build = generator->CreateProgressBuild();
    SPtr<MbMesh> leaf = MakeWalkLeaf(5);
    const SPtr<MbModel> model = MakeWalkModel({MakeAssembly(
        10, {MakeInstance(*leaf, 11, MbVector3D(1, 0, 0)), MakeInstance(*leaf, 12, MbVector3D(2, 0, 0))})});
    std::unique_ptr<SceneSegment> root(generator->CreateSceneSegment(model.get(), nullptr));
    const std::set<SceneSegmentRef*> refs = LeafRefs(*root);
    // One reference must exist before it is taken out of the set, hence an assertion that stops
    // the test.
    ASSERT_EQ(refs.size(), 1u);
    SceneSegmentRef* ref = *refs.begin();
    EXPECT_EQ(ref->GetSegmentData().size(), 2u) << "one instance data per leaf";
    auto* rep = dynamic_cast<MathRepresentation*>(ref->GetRepresentation());
    ASSERT_NE(rep, nullptr);
    // The representation points to the very item of the model and not to a copy, which is what
    // lets both instances share it.
    EXPECT_EQ(rep->GetMathItem(), leaf.get());
    // The walk has no sag argument, so its representations get the library's default.
    EXPECT_DOUBLE_EQ(rep->GetVisualSag(), Math::visualSag);
    MathGeometry* geometry = rep->GetMathGeometry();
    // The custom key carries the name of the item, while the unique key stays the node's own.
    // Names may repeat between models, so they could not identify a node.
    EXPECT_EQ(geometry->GetCustomKey(), NodeKey(5));
    EXPECT_NE(geometry->GetUniqueKey(), NodeKey(5)) << "the item's name never becomes the unique key";
    EXPECT_NE(geometry->GetGeometryHash(), nullptr) << "held until the geometry fills";
    EXPECT_TRUE(build->lyr_d().IsPending(geometry));
    // Two instances but one geometry, so the build waits for one completion.
    EXPECT_EQ(build->GetMaximum(), 1);
    // The geometry dies unfilled with the root, which counts as done for the build. The drop after
    // it runs the waiting deletion while the application still exists.
    root.reset();
    DropWalkBuild();
}

TEST(SceneGenerator, NonNullParentGetsTheModelAfterItsChildren)
{
    BaseApplication application;
    DropWalkBuild();
    SceneGenerator* generator = SceneGenerator::Instance();
    SceneSegment parent(nullptr);
    // The new segment belongs to the parent, so it is not deleted here.
    auto* existing = new SceneSegment(static_cast<Node*>(&parent));
    SPtr<MbMesh> leaf = MakeWalkLeaf(3);
    const SPtr<MbModel> model = MakeWalkModel({leaf.get()});
    // A given parent takes the place of the root: the same pointer comes back, and the items of
    // the model become its direct children, after those it already has. No build is current here,
    // and the walk has to work without one.
    EXPECT_EQ(generator->CreateSceneSegment(model.get(), &parent), &parent);
    ASSERT_EQ(parent.GetCountOfSegment(), 2);
    EXPECT_EQ(parent.GetSegmentAt(0), existing);
    EXPECT_EQ(parent.GetSegmentAt(1)->GetCustomKey(), NodeKey(3));
}

TEST(SceneGenerator, BrokenPreconditionsAssertAndMakeNothing)
{
    SceneGenerator* generator = SceneGenerator::Instance();
    // The expected text is the condition as written in the generator, so renaming the parameter
    // there means changing it here.
    EXPECT_EQ(test::AssertedCondition([&] { (void)generator->CreateMathRep(nullptr, nullptr, 0.1); }),
              "pItem != nullptr");
    EXPECT_EQ(test::AssertedCondition([&] { (void)generator->CreateSceneSegment(nullptr, nullptr); }),
              "pModel != nullptr");
}

TEST(SceneGenerator, MathRepresentationsAreIndependentAndRegistered)
{
    BaseApplication application;
    DropWalkBuild();
    SceneGenerator* generator = SceneGenerator::Instance();
    ProgressBuild* build = generator->CreateProgressBuild();
    SPtr<MbMesh> leaf = MakeWalkLeaf(77);
    // Both calls get the same item with different sags. Unlike the leaves of a walk, they must not
    // share a geometry, though both geometries carry the custom key 77.
    std::unique_ptr<GeometryRep> first(generator->CreateMathRep(leaf.get(), nullptr, 0.25));
    std::unique_ptr<GeometryRep> second(generator->CreateMathRep(leaf.get(), nullptr, 0.5));
    auto* a = dynamic_cast<MathRepresentation*>(first.get());
    auto* b = dynamic_cast<MathRepresentation*>(second.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_NE(a->GetMathGeometry(), b->GetMathGeometry());
    EXPECT_EQ(a->GetMathGeometry()->GetCustomKey(), NodeKey(77));
    EXPECT_DOUBLE_EQ(b->GetVisualSag(), 0.5);
    EXPECT_EQ(a->GetMathGeometry()->GetGeometryHash(), nullptr) << "no walk, no sharing";
    // Two separate geometries for one item, so both are counted.
    EXPECT_EQ(build->GetMaximum(), 2);
    // Representations dying unfilled leave the build as done, and the last one ends it.
    first.reset();
    second.reset();
    // The build has ended but is deleted only when posted events run, so its value may still be
    // read. That is why the events are processed last.
    EXPECT_EQ(build->GetValue(), 2);
    EXPECT_EQ(generator->GetCurrentProgressBuild(), nullptr);
    BaseApplication::OnProcessSendPostedEvents();
}

// ---- Path budget ------------------------------------------------------------------------------

// Level k holds two instances of level k-1: 2^depth leaf paths in a few items.
SPtr<MbModel> MakeDoublingModel(int depth)
{
    // The temporary SPtr lasts until the end of the statement, so level holds its own reference
    // before the temporary lets go.
    SPtr<MbItem> level(MakeWalkLeaf(1).get());
    for (int k = 1; k <= depth; ++k) {
        // The names stay distinct for the depths used here: assemblies take 101, 102 and so on,
        // and instances take 1002 and 1003, then 1004 and 1005.
        SPtr<MbItem> next(MakeAssembly(SimpleName(100 + k),
                                       {MakeInstance(*level, SimpleName(1000 + 2 * k), MbVector3D(1, 0, 0)),
                                        MakeInstance(*level, SimpleName(1001 + 2 * k), MbVector3D(0, 1, 0))}));
        // The old level stays alive through the two instances in the new assembly.
        level = next;
    }
    return MakeWalkModel({level.get()});
}

TEST(SceneGenerator, PathBudgetRefusesExponentialModelsAtOnce)
{
    BaseApplication application;
    DropWalkBuild();
    SceneGenerator* generator = SceneGenerator::Instance();

    // Under the budget: every path becomes segments (c(0) = 1, c(k) = 3 + 2 c(k-1)).
    const SPtr<MbModel> small = MakeDoublingModel(6);
    std::unordered_map<const MbItem*, std::uint64_t> memo;
    // A level adds one assembly and two instances and contains the level below twice, so the
    // counts run 1, 5, 13 and in general 2^(k+2) - 3. Depth 6 gives 256 - 3 = 253.
    EXPECT_EQ(SceneGeneratorPrivate::CountSegments(*small->CBegin(), memo), (1u << 8) - 3u);
    std::unique_ptr<SceneSegment> root(generator->CreateSceneSegment(small.get(), nullptr));
    // The number of segments really made below the root equals the forecast, so the count can be
    // relied on to refuse a model before the walk.
    EXPECT_EQ(root->GetSubSegmets().size(), (1u << 8) - 3u);

    // 2^40 paths: refused before any segment is made; the build ends as after an empty walk.
    ProgressBuild* build = generator->CreateProgressBuild();
    const Object context;
    int completed = 0;
    Object::Connect(build, &ProgressBuild::BuildAllCompleted, &context, [&completed] { ++completed; });
    // Only 40 levels with three new items each are allocated, but the full tree would need 2^42 -
    // 3 segments.
    const SPtr<MbModel> huge = MakeDoublingModel(40);
    // With no parent a refusal returns null, since there is nothing to hand back. With a parent,
    // as below, the parent itself is returned and stays empty.
    EXPECT_EQ(generator->CreateSceneSegment(huge.get(), nullptr), nullptr);
    SceneSegment parent(nullptr);
    EXPECT_EQ(generator->CreateSceneSegment(huge.get(), &parent), &parent);
    EXPECT_EQ(parent.GetCountOfSegment(), 0);
    EXPECT_EQ(generator->GetCurrentProgressBuild(), nullptr);
    BaseApplication::OnProcessSendPostedEvents();
    // The first refusal ended the build and the second found none current, so the signal comes
    // once.
    EXPECT_EQ(completed, 1);

    // Just over the budget by count, not by depth.
    memo.clear();
    // Depth 21 gives 2^23 - 3 = 8388605 segments and depth 20 gives 2^22 - 3 = 4194301. Together
    // the two checks place the limit between these counts; a change of kMaxSceneSegments beyond
    // them needs other depths here.
    const SPtr<MbModel> over = MakeDoublingModel(21);
    EXPECT_GT(SceneGeneratorPrivate::CountSegments(*over->CBegin(), memo), SceneGenerator::kMaxSceneSegments);
    // The map stores counts by item address, so it is emptied before another model is counted.
    memo.clear();
    const SPtr<MbModel> under = MakeDoublingModel(20);
    EXPECT_LE(SceneGeneratorPrivate::CountSegments(*under->CBegin(), memo), SceneGenerator::kMaxSceneSegments);
}

// ---- Models from memory images ----------------------------------------------------------------

std::vector<char> WriteImage(const MbModel& model)
{
    membuf buffer;
    {
        // The inner block closes and destroys the writer before the bytes are taken, so the buffer
        // is complete when it is read.
        writer out(buffer);
        EXPECT_TRUE(WriteModelItems(out, model));
        EXPECT_TRUE(out.close());
    }
    return buffer.bytes();
}

// Names of the model's top-level items, or "null" for no model; the model is released.
std::string Summary(MbModel* model)
{
    if (model == nullptr)
        return "null";
    // LoadModel hands over one reference. Release below gives it up and frees the model, so the
    // text has to be built first.
    EXPECT_EQ(model->GetUseCount(), 1u) << "one reference, the caller's";
    std::string text;
    for (auto it = model->CBegin(); it != model->CEnd(); ++it)
        text += (text.empty() ? "" : ",") + std::to_string((*it)->GetItemName());
    model->Release();
    return "[" + text + "]";
}

TEST(SceneGenerator, LoadModelTable)
{
    SPtr<MbMesh> leaf = MakeWalkLeaf(5);
    // The temporary leaf 6 lives until the end of this statement, and by then the model holds it.
    const SPtr<MbModel> source =
        MakeWalkModel({MakeAssembly(10, {MakeInstance(*leaf, 11, MbVector3D(1, 0, 0))}), MakeWalkLeaf(6).get()});
    const std::vector<char> image = WriteImage(*source);
    // The row "header only" reads the first 32 bytes, which is a cut only if the image is longer.
    ASSERT_GT(image.size(), 32u);
    std::vector<char> padded = image;
    // Bytes after the image must not matter as long as the image itself is whole.
    padded.resize(image.size() + 64, '\xCD');
    std::vector<char> longer = image; // the header claims more than the buffer holds
    longer[16] = static_cast<char>(longer[16] + 8);
    // The text has 48 characters, more than the 32 bytes of the row "header only", so it is
    // refused for its content and not for being short.
    const std::string garbage = "not a model image at all, not even close........";

    SceneGenerator* generator = SceneGenerator::Instance();
    // The load is a function, so each model is made and released inside its own turn of the loop
    // and none is left if an earlier row fails.
    struct Row {
        const char* name;
        std::function<MbModel*()> load;
        std::string expected;
    };
    // The form without a size has to take the length from the image itself. The sized form must
    // also refuse an image that claims more than it was given, which the truncated and the
    // lengthened rows check.
    const std::vector<Row> rows = {
        {"null", [&] { return generator->LoadModel(nullptr); }, "null"},
        {"null sized", [&] { return generator->LoadModel(nullptr, 10); }, "null"},
        {"valid", [&] { return generator->LoadModel(image.data()); }, "[10,6]"},
        {"valid sized", [&] { return generator->LoadModel(image.data(), image.size()); }, "[10,6]"},
        {"valid with bytes after it", [&] { return generator->LoadModel(padded.data(), padded.size()); }, "[10,6]"},
        {"garbage", [&] { return generator->LoadModel(garbage.c_str()); }, "null"},
        {"garbage sized", [&] { return generator->LoadModel(garbage.data(), garbage.size()); }, "null"},
        {"empty sized", [&] { return generator->LoadModel(image.data(), 0); }, "null"},
        {"truncated sized", [&] { return generator->LoadModel(image.data(), image.size() / 2); }, "null"},
        {"header only", [&] { return generator->LoadModel(image.data(), 32); }, "null"},
        {"length beyond the buffer", [&] { return generator->LoadModel(longer.data(), longer.size()); }, "null"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Summary(row.load()), row.expected) << row.name;
}

// Every prefix of every file of the native reader's corpus, through the sized form: a model or
// null, never a read past the buffer (ASan) and nothing left behind (LeakSanitizer).
TEST(SceneGenerator, LoadModelSizedOverTheNativeCorpusAndItsPrefixes)
{
    const std::filesystem::path corpus = std::filesystem::path(LYR_TEST_NATIVE_CORPUS);
    // Stops at once if the directory is absent, because the iterator below would otherwise throw.
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    SceneGenerator* generator = SceneGenerator::Instance();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra brackets around the first iterator keep this from being read as a function
        // declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        const std::string name = entry.path().filename().string();
        MbModel* whole = generator->LoadModel(bytes.data(), bytes.size());
        // rfind with position 0 tests whether the name starts with "bad_". Files that neither this
        // check nor the next one names may load or not; they only must not leak or read too far.
        if (name.rfind("bad_", 0) == 0 || name == "truncated.zyn") {
            EXPECT_EQ(whole, nullptr) << name;
        }
        if (name == "assembly_shared.zyn" || name == "empty.zyn") {
            EXPECT_NE(whole, nullptr) << name;
        }
        // The reference belongs to the caller, so a loaded model has to be released or the leak
        // check fails.
        if (whole)
            whole->Release();
        // Runs from the empty prefix to one byte short of the file, so a complete file is never
        // expected to fail here. The bytes copied grow with the square of the file size, so corpus
        // files should stay small.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // A copy of exactly n bytes, so that ASan sees any read past them.
            std::unique_ptr<char[]> prefix(new char[n == 0 ? 1 : n]);
            std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), prefix.get());
            EXPECT_EQ(generator->LoadModel(prefix.get(), n), nullptr) << name << " cut at " << n;
        }
    }
    // Without this check an empty or wrong directory would pass, since the loop would have nothing
    // to test.
    EXPECT_GE(files, 5);
}

} // namespace
