// The scene generator's walk against the geometry that fills from it: equal colours share one
// material through the walk's hash, the hash lives until the last fill, and the build ends also
// when representations go away unfilled. On a running engine, then filled by hand where the
// order of fills matters.

#include "../../corelib/engine/engine_test_support.h"
#include "../../corelib/nodes/fake_renderer.h"
#include "kernel_mesh_test_util.h"

#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_progressbuild.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/nodes/lyr_scsegmentdata.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "render/geometry/lyr_geometryloadcomponent.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "rendering/lyr_material.h"
#include "viewer/lyr_base_application.h"

#include <zyn/mesh.h>
#include <zyn/model.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace LYR;
using LYR::test::FakeRenderer;

namespace {

// The red byte is the lowest one: 0x0000FF comes out as Color(255, 0, 0, 255) in the checks below,
// and kGreen fills the next byte up.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;

// One coloured triangle, named.
SPtr<MbMesh> MakeColouredLeaf(SimpleName name, std::uint32_t rgb)
{
    SPtr<MbMesh> mesh(new MbMesh(false));
    // The name doubles as the lookup key: the segment made for this leaf carries it as its custom
    // key, which is how the tests find leaf 1, 2 or 3 again.
    mesh->SetItemName(name);
    mesh->SetColor(rgb);
    MbGrid& grid = mesh->AddGrid();
    // Three points, so the indices 0, 1 and 2 of the triangle below are exactly the valid ones.
    test::AddGridPoints(grid, 3, 0.0f);
    grid.AddTriangle(0, 1, 2);
    return mesh;
}

// Each leaf is added under its own item name, so names must differ within one model or the key
// lookups below become ambiguous.
SPtr<MbModel> MakeLeafModel(const std::vector<SPtr<MbMesh>>& leaves)
{
    SPtr<MbModel> model(new MbModel);
    for (const SPtr<MbMesh>& leaf : leaves)
        (void)model->AddItem(*leaf, leaf->GetItemName());
    return model;
}

// The leaf segments' geometries by item name.
std::map<unsigned long long, MathGeometry*> GeometriesOf(const SceneSegment& root)
{
    // The map borrows its pointers. Once a leaf segment is deleted its entry dangles, so a test
    // must not read that key again.
    std::map<unsigned long long, MathGeometry*> geometries;
    for (SceneSegment* segment : root.GetSubSegmets())
        if (auto* rep = dynamic_cast<MathRepresentation*>(segment->GetSegmentRef()->GetRepresentation()))
            geometries[segment->GetCustomKey().GetKey()] = rep->GetMathGeometry();
    return geometries;
}

// Looks at direct children only and skips a segment without a representation, even if its key
// matches. The result is null when nothing fits.
SceneSegment* LeafOf(const SceneSegment& root, unsigned long long key)
{
    for (SceneSegment* segment : root.GetSubSegmets())
        if (segment->GetCustomKey().GetKey() == key && segment->HasRep())
            return segment;
    return nullptr;
}

// The generator is a singleton, so a build left by one test would still be current in the next.
// The pointer is cleared before the deferred delete, so the generator never refers to a build that
// is waiting to die, and the posted events are then processed to carry the deletion out. An
// application object has to exist by then.
void DropGeneratorBuild()
{
    SceneGeneratorPrivate* d = SceneGenerator::Instance()->lyr_d();
    if (ProgressBuild* build = d->m_pCurrentBuild) {
        d->m_pCurrentBuild = nullptr;
        build->DeferredDelete();
    }
    BaseApplication::OnProcessSendPostedEvents();
}

// Keeps the progress values in order of arrival, so a skipped or repeated step shows up as well as
// a wrong total.
struct BuildHeard {
    std::vector<int> values;
    int completed = 0;
};

class SceneGeneratorEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DropGeneratorBuild();
        m_component = new GeometryLoadComponent(&m_renderer);
        m_engine.ComponentInstallation(m_component);
        m_component->GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        // The build is created before a test generates segments, so both connections are in place
        // before the first value can be sent.
        m_build = SceneGenerator::Instance()->CreateProgressBuild();
        Object::Connect(m_build, &ProgressBuild::ValueModified, &m_context,
                        [this](int v) { m_heard.values.push_back(v); });
        Object::Connect(m_build, &ProgressBuild::BuildAllCompleted, &m_context, [this] { ++m_heard.completed; });
    }
    void TearDown() override
    {
        // The essence leaves the engine first, because m_top is declared after m_engine and would
        // otherwise be destroyed while still set there.
        m_engine.SetTopEssence(nullptr);
        DropGeneratorBuild();
    }

    // Called after the segments are generated under m_top, so the engine receives the finished
    // tree at once.
    void Start() { m_engine.SetTopEssence(m_top); }

    // Carries the records to the back end, runs the tessellation works and applies the replies.
    void Settle()
    {
        // Events go before the step in each round, so a frame finds what the previous round
        // queued.
        for (int i = 0; i < 3; ++i) {
            BaseApplication::OnProcessSendPostedEvents();
            m_frames.Step();
        }
        // Delivers what the third step posted, since no later round would do it.
        BaseApplication::OnProcessSendPostedEvents();
    }

    BaseApplication m_application;
    FakeRenderer m_renderer;
    lyr_test::GatedFrames m_frames;
    // Declared after the application, the renderer and the frames, so it is destroyed before them;
    // its component was given pointers to the last two.
    LyrixEngine m_engine;
    GeometryLoadComponent* m_component = nullptr;
    std::shared_ptr<Essence> m_top = std::make_shared<Essence>();
    ProgressBuild* m_build = nullptr;
    const Object m_context;
    BuildHeard m_heard;
};

TEST_F(SceneGeneratorEngineTest, ThreeLeavesInTwoColoursShareTwoMaterials)
{
    const SPtr<MbModel> model =
        MakeLeafModel({MakeColouredLeaf(1, kRed), MakeColouredLeaf(2, kGreen), MakeColouredLeaf(3, kRed)});
    // The segment gets m_top as its parent, and the generator fills this segment and returns it
    // instead of making a new one.
    auto* root = new SceneSegment(m_top.get());
    ASSERT_EQ(SceneGenerator::Instance()->CreateSceneSegment(model.get(), root), root);
    const auto geometries = GeometriesOf(*root);
    ASSERT_EQ(geometries.size(), 3u);
    // Held weakly on purpose: a shared pointer here would keep the hash alive and the expiry check
    // below could not pass.
    const std::weak_ptr<GeometryHash> hash = geometries.at(1)->GetGeometryHash();
    ASSERT_FALSE(hash.expired());
    // One step for each leaf, so the values 1, 2, 3 heard later end exactly at the maximum.
    EXPECT_EQ(m_build->GetMaximum(), 3);

    Start();
    Settle();
    EXPECT_EQ(m_heard.values, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(hash.expired()) << "the hash ends with the last fill";
    EXPECT_EQ(SceneGenerator::Instance()->GetCurrentProgressBuild(), nullptr);
    // The build is no longer current at this point, but its completion is counted only after one
    // more round of posted events.
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(m_heard.completed, 1);

    std::set<Material*> all;
    for (const auto& entry : geometries) {
        // Stops the test on an empty set, because the next line dereferences begin().
        ASSERT_EQ(entry.second->GetMaterialSet().size(), 1u) << entry.first;
        all.insert(*entry.second->GetMaterialSet().begin());
    }
    // Leaves 1 and 3 are red and leaf 2 is green: three geometries with one material each, yet two
    // distinct pointers.
    EXPECT_EQ(all.size(), 2u);
    // The sets hold pointers, so equality means the same material object and not merely the same
    // colour.
    EXPECT_EQ(geometries.at(1)->GetMaterialSet(), geometries.at(3)->GetMaterialSet());
    EXPECT_NE(geometries.at(1)->GetMaterialSet(), geometries.at(2)->GetMaterialSet());
    EXPECT_EQ((*geometries.at(1)->GetMaterialSet().begin())->GetDiffuse(), Color(255, 0, 0, 255));
}

TEST_F(SceneGeneratorEngineTest, RemovingARepresentationMidBuildStillEndsIt)
{
    const SPtr<MbModel> model = MakeLeafModel({MakeColouredLeaf(1, kRed), MakeColouredLeaf(2, kRed)});
    auto* root = new SceneSegment(m_top.get());
    (void)SceneGenerator::Instance()->CreateSceneSegment(model.get(), root);
    Start();
    delete LeafOf(*root, 1); // its representation and geometry go with it, unfilled
    // No events were processed since the delete, so the removal itself counts as a step, at once.
    EXPECT_EQ(m_heard.values, (std::vector<int>{1}));
    EXPECT_EQ(SceneGenerator::Instance()->GetCurrentProgressBuild(), m_build);
    Settle();
    // Leaf 2 is filled normally and brings the second step; a lost count for leaf 1 would leave
    // the build stuck at 1 of 2.
    EXPECT_EQ(m_heard.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(SceneGenerator::Instance()->GetCurrentProgressBuild(), nullptr);
    BaseApplication::OnProcessSendPostedEvents();
    EXPECT_EQ(m_heard.completed, 1);
}

// Filled by hand in a chosen order (no engine): the material of a geometry that died stays
// with the hash for the next equal colour, and the hash's end deletes what nobody uses.
TEST(SceneGeneratorHash, MaterialOutlivesItsFirstGeometryWhileTheHashLives)
{
    BaseApplication application;
    DropGeneratorBuild();
    const SPtr<MbMesh> first = MakeColouredLeaf(1, kRed);
    const SPtr<MbMesh> second = MakeColouredLeaf(2, kRed);
    const SPtr<MbModel> model = MakeLeafModel({first, second});
    // With a null parent the generator makes the root itself, and the test owns it.
    std::unique_ptr<SceneSegment> root(SceneGenerator::Instance()->CreateSceneSegment(model.get(), nullptr));
    auto geometries = GeometriesOf(*root);
    const std::weak_ptr<GeometryHash> hash = geometries.at(1)->GetGeometryHash();

    // Filling by hand takes two calls: hand over the mesh, then update. It stands in for the
    // engine's own work and lets the test pick the order.
    geometries.at(1)->SetPendingMesh(first.get());
    geometries.at(1)->UpdateGeometry();
    Material* red = *geometries.at(1)->GetMaterialSet().begin();
    EXPECT_EQ(hash.lock()->GetMaterialCount(), 1u);
    // From here on geometries.at(1) dangles; red stays valid because the hash still uses the
    // material.
    delete LeafOf(*root, 1);
    EXPECT_EQ(red->GetUseCount(), 1u) << "only the hash still uses it";

    geometries.at(2)->SetPendingMesh(second.get());
    geometries.at(2)->UpdateGeometry();
    // Leaf 1 was filled before it died and leaf 2 is filled now, so no fill is outstanding and the
    // hash ends.
    EXPECT_TRUE(hash.expired());
    ASSERT_EQ(geometries.at(2)->GetMaterialSet().size(), 1u);
    EXPECT_EQ(*geometries.at(2)->GetMaterialSet().begin(), red);
    // The count is 1 as before, but the user has changed: it was the hash, now it is the second
    // geometry.
    EXPECT_EQ(red->GetUseCount(), 1u) << "the hash has let go";
    EXPECT_EQ(red->GetDiffuse(), Color(255, 0, 0, 255));
    root.reset();
}

TEST(SceneGeneratorHash, HashDyingUnfilledDeletesTheMaterialsNobodyUses)
{
    BaseApplication application;
    DropGeneratorBuild();
    // Only this leaf is filled by hand, so only its mesh is kept in a variable.
    const SPtr<MbMesh> first = MakeColouredLeaf(1, kGreen);
    const SPtr<MbModel> model = MakeLeafModel({first, MakeColouredLeaf(2, kGreen), MakeColouredLeaf(3, kRed)});
    std::unique_ptr<SceneSegment> root(SceneGenerator::Instance()->CreateSceneSegment(model.get(), nullptr));
    auto geometries = GeometriesOf(*root);
    const std::weak_ptr<GeometryHash> hash = geometries.at(1)->GetGeometryHash();
    geometries.at(1)->SetPendingMesh(first.get());
    geometries.at(1)->UpdateGeometry();
    const Object context;
    bool deleted = false;
    // Connected while geometry 1 still exists, since the material is reached through it.
    Object::Connect(*geometries.at(1)->GetMaterialSet().begin(), &Object::Destroyed, &context,
                    [&deleted] { deleted = true; });
    delete LeafOf(*root, 1);
    EXPECT_FALSE(deleted) << "kept for the next equal colour";
    root.reset(); // the other geometries die unfilled: the hash goes, and the material with it
    EXPECT_TRUE(hash.expired());
    EXPECT_TRUE(deleted);
}

} // namespace
