// The bounding jobs in a whole view: a graphics-scene engine with box segments nested two deep
// under turned floating matrices. What the back end computed is copied by a work of the same
// tick that runs after the bounding works, and compared with the segments' own placements:
// world matrices, world spheres holding the placed mesh, and a sphere that follows its mesh
// when only the geometry changes.

#include "gltest_fixture.h"

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/visual/lyr_graphicssceneengine.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/frontend/lyr_graphicsscene_p.h"
#include "render/geometry/lyr_boxgeometry.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_base_application.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

constexpr double kPi = 3.14159265358979323846;

struct TwinCopy {
    MbMatrix3D m_world;
    Sphere m_sphere;
    bool m_present = false;
};

// Copies the twins of the watched keys in every tick, after the bounding works of that tick.
class TwinSnapshot : public AbsLyrixComponent
{
public:
    TwinSnapshot(GraphicsRenderer& renderer, NodeManagers& managers, std::vector<NodeKey> keys)
        : m_managers(managers), m_keys(std::move(keys))
    {
        m_work = std::make_shared<CopyWork>(*this);
        m_work->AddDependency(renderer.GetUpdateWorldTransformWork());
        m_work->AddDependency(renderer.GetComputeBoundingSizeWork());
        m_work->AddDependency(renderer.GetUpdateBoundingSizeWork());
    }
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t) override { return {m_work}; }

    // The latest copy of every watched key, and how many ticks copied so far.
    std::map<NodeKey, TwinCopy> Get(int* ticks = nullptr) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ticks)
            *ticks = m_ticks;
        return m_copies;
    }

private:
    class CopyWork : public LyrixWork
    {
    public:
        explicit CopyWork(TwinSnapshot& owner) : m_owner(owner) {}
        void Run() override { m_owner.Copy(); }

    private:
        TwinSnapshot& m_owner;
    };

    void Copy()
    {
        std::map<NodeKey, TwinCopy> copies;
        for (const NodeKey key : m_keys) {
            TwinCopy& copy = copies[key];
            const InternalEssence* twin = m_managers.GetEntityManager()->Lookup(key);
            if (!twin || !twin->GetWorldTransform() || !twin->GetWorldBoundingVolume())
                continue;
            copy.m_world = *twin->GetWorldTransform();
            copy.m_sphere = *twin->GetWorldBoundingVolume();
            copy.m_present = true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copies = std::move(copies);
        ++m_ticks;
    }

    NodeManagers& m_managers;
    const std::vector<NodeKey> m_keys;
    std::shared_ptr<CopyWork> m_work;
    mutable std::mutex m_mutex;
    std::map<NodeKey, TwinCopy> m_copies;
    int m_ticks = 0;
};

std::vector<float> lyr_Corners(double half, double shiftX)
{
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(float((i & 1 ? half : -half) + shiftX));
        corners.push_back(float(i & 2 ? half : -half));
        corners.push_back(float(i & 4 ? half : -half));
    }
    return corners;
}

MbCartPoint3D Placed(MbCartPoint3D p, const MbMatrix3D& m)
{
    p.Transform(m);
    return p;
}

struct BoxSegment {
    SceneSegment* m_segment = nullptr;
    BoxGeometry* m_box = nullptr;
    GeometryTraits* m_ownPositions = nullptr;
};

class RenderWorksGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lyr_test::lyr_HasDisplay()) << "gl tests need an X display (run under Xvfb)";
        m_context = std::make_unique<lyr_test::ContextOnArea>(lyr_test::lyr_CompatibilityFormat());
        ASSERT_TRUE(m_context->m_created);
        ASSERT_TRUE(m_context->MakeCurrent());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(400, 300, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
    }
    void TearDown() override { m_target.reset(); }

    // A 2 x 2 x 2 box segment under `parent` at `placement`; its position buffer holds the
    // eight corners, and a second position attribute (unused while the first is there)
    // holds them moved by 3 along x.
    static BoxSegment AddBox(SceneSegment* parent, const MbMatrix3D& placement)
    {
        BoxSegment made;
        made.m_box = new BoxGeometry(2.0, 2.0, 2.0);
        made.m_box->AddMaterial(new Material(Color(200, 120, 40, 255)));
        made.m_box->UpdateGeometry();
        for (GeometryTraits* traits : made.m_box->GetGeometryTraits()) {
            if (traits->GetName() == GeometryTraits::GetDefaultPositionName()) {
                traits->GetGeometryBuffer()->SetData(lyr_Corners(1.0, 0.0));
                traits->SetCount(8);
                made.m_ownPositions = traits;
            }
        }
        auto* shifted = new GeometryTraits();
        shifted->SetName(GeometryTraits::GetDefaultPositionName());
        shifted->SetVertexBaseType(GeometryTraits::Float);
        shifted->SetVertexSize(3);
        shifted->SetAttributeType(GeometryTraits::VertexAttribute);
        auto* buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer);
        buffer->SetData(lyr_Corners(1.0, 3.0));
        shifted->SetGeometryBuffer(buffer);
        shifted->SetCount(8);
        made.m_box->AddGeometryTraits(shifted);
        auto* rep = new GeometryRep;
        rep->AddGeometry(made.m_box);
        made.m_segment = new SceneSegment(rep, NodeKey::GenerationKey(), nullptr);
        made.m_segment->CreateRelativeMatrix(placement);
        parent->AddSegment(made.m_segment);
        return made;
    }

    // Paints and pumps until `done` holds for a copy made after this call, or 20 s pass.
    bool PaintUntil(GraphicsScene* scene, TwinSnapshot& snapshot,
                    const std::function<bool(const std::map<NodeKey, TwinCopy>&)>& done)
    {
        int startTicks = 0;
        snapshot.Get(&startTicks);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            BaseApplication::OnProcessSendPostedEvents();
            m_target->Bind();
            scene->DrawGL();
            int ticks = 0;
            const auto copies = snapshot.Get(&ticks);
            if (ticks > startTicks + 1 && done(copies))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    BaseApplication m_application;
    lyr_test::ScopedIntegration m_integration{lyr_test::Backend::Egl};
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

TEST_F(RenderWorksGLTest, WorldMatricesAndSpheresFollowTheSegments)
{
    auto engine = std::make_unique<GraphicsSceneEngine>();
    GraphicsScene* scene = engine->GetGraphicsScene();
    SceneSegment* root = scene->GetSceneContent()->GetRootSegment();

    MbMatrix3D first;
    first.RotateAbout(MbVector3D(0, 0, 1), kPi / 6);
    first.Move(4, 0, 0);
    MbMatrix3D second;
    second.RotateAbout(MbVector3D(1, 0, 0), kPi / 4);
    second.Move(0, 3, 0);
    MbMatrix3D third;
    third.Move(-5, 1, 2);
    const BoxSegment outer = AddBox(root, first);
    const BoxSegment inner = AddBox(outer.m_segment, second);
    const BoxSegment beside = AddBox(root, third);
    const std::vector<const BoxSegment*> boxes = {&outer, &inner, &beside};

    auto* renderer = dynamic_cast<GraphicsRenderer*>(scene->lyr_d().m_pRenderer);
    ASSERT_NE(renderer, nullptr);
    std::vector<NodeKey> keys;
    for (const BoxSegment* box : boxes)
        keys.push_back(box->m_segment->GetUniqueKey());
    auto* snapshot = new TwinSnapshot(*renderer, *scene->lyr_d().m_pNodeManagers, keys);
    engine->GetEngine()->ComponentInstallation(snapshot);

    engine->Initialize();
    m_target->Bind();
    scene->InitializeGL();
    scene->ResizeGL(Size(400, 300));
    engine->GetCamera()->Init(MbCartPoint3D(0, 0, 30), MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0));
    engine->PreparingToDisplay();

    // The sphere of a box's corners as placed by the segment, with the corners moved by
    // `shiftX` in the box's own frame.
    auto holdsPlacedCorners = [](const TwinCopy& copy, const SceneSegment& segment, double shiftX) {
        const MbMatrix3D& placement = segment.GetAbsoluteMatrix();
        const std::vector<float> corners = lyr_Corners(1.0, shiftX);
        for (std::size_t i = 0; i < corners.size(); i += 3) {
            const MbCartPoint3D corner =
                Placed(MbCartPoint3D(corners[i], corners[i + 1], corners[i + 2]), placement);
            if (corner.DistanceToPoint(copy.m_sphere.GetCenter()) > copy.m_sphere.GetRadius() + 1e-4)
                return false;
        }
        return copy.m_sphere.GetRadius() < 3.0f; // a loose sphere would hold anything
    };
    auto placed = [&](const std::map<NodeKey, TwinCopy>& copies) {
        for (const BoxSegment* box : boxes) {
            const auto it = copies.find(box->m_segment->GetUniqueKey());
            if (it == copies.end() || !it->second.m_present)
                return false;
            if (!it->second.m_world.IsSame(box->m_segment->GetAbsoluteMatrix(), 1e-9) ||
                !holdsPlacedCorners(it->second, *box->m_segment, 0.0))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(PaintUntil(scene, *snapshot, placed)) << "world matrices and spheres never matched the segments";
    for (const BoxSegment* box : boxes) {
        const TwinCopy copy = snapshot->Get().at(box->m_segment->GetUniqueKey());
        const MbCube world = box->m_segment->GetBoundingBox();
        const MbCartPoint3D c = copy.m_sphere.GetCenter();
        EXPECT_TRUE(c.x >= world.pmin.x && c.x <= world.pmax.x && c.y >= world.pmin.y && c.y <= world.pmax.y &&
                    c.z >= world.pmin.z && c.z <= world.pmax.z)
            << "the sphere's centre lies inside the segment's world box";
    }

    // Only the inner box's geometry changes: it loses its first position attribute, so its
    // sphere comes from the shifted one. Nothing moves: no transform bit is set.
    inner.m_box->RemoveGeometryTraits(inner.m_ownPositions);
    auto followed = [&](const std::map<NodeKey, TwinCopy>& copies) {
        const TwinCopy& changed = copies.at(inner.m_segment->GetUniqueKey());
        return changed.m_present && holdsPlacedCorners(changed, *inner.m_segment, 3.0) &&
               holdsPlacedCorners(copies.at(outer.m_segment->GetUniqueKey()), *outer.m_segment, 0.0);
    };
    EXPECT_TRUE(PaintUntil(scene, *snapshot, followed)) << "the world sphere stayed with the old mesh";

    engine.reset();
}

} // namespace
