// The scene containers over nested segments: removal children first from the last index down with
// the roots kept, selection by object ids (empty list, a null key, an id that names no object),
// unknown keys; and the scene bridge without a view: its cutting tool made and disabled once, a
// forced repaint that has nothing to paint, a never-painted scene that ends cleanly.

#include "viewscene/gr_scene.h"
#include "viewscene/gr_scenecontainers.h"

#include "viewdocument/gr_object.h"

#include "stub_editor.h"

#include "corelib/nodes/lyr_scenesegment.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_viewport.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "rendering/lyr_light.h"
#include "interaction/lyr_processmanager.h"
#include "rendering/lyr_renderstate.h"
#include "rendering/lyr_scenecontent.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Builds a small tree of segments that report their own destruction, runs removal, lookup and
// selection on it through the containers, and then drives a scene that has no view. Each recording
// segment appends its number to the list g_deleted points at, so the order of destruction can be
// compared as a plain vector. The fixture aims that pointer at its own list before it builds the
// tree and clears it in TearDown. Object ids and segment keys are separate numbers: a test object
// carries one of each, and the fake editor finds objects by either.
std::vector<unsigned>* g_deleted = nullptr;

// Fixed keys far above the generated ones.
LYR::NodeKey Key(unsigned n)
{
    // Key(5) is 0x7F000005, so the small number of a test segment can be read straight out of its
    // key.
    return LYR::NodeKey(0x7F000000ull + n);
}

class RecordingSegment : public LYR::SceneSegment
{
public:
    explicit RecordingSegment(unsigned key) : LYR::SceneSegment(Key(key), nullptr), m_key(key) {}
    ~RecordingSegment() override
    {
        // The pointer is null once TearDown has run, so a segment destroyed later, with the
        // fixture's members, is not recorded.
        if (g_deleted)
            g_deleted->push_back(m_key);
    }

private:
    unsigned m_key;
};

class TestObject : public GrCompositeObject
{
public:
    // Id and key are set independently, which lets a test pair an object with a key no segment
    // has, or with a null key.
    TestObject(unsigned id, LYR::NodeKey key)
    {
        setId(id);
        setRepId(key);
    }
    MbItem* mathItem() const override { return nullptr; }
};

class FakeEditor : public core_test::StubEditor
{
public:
    std::map<unsigned, GrCompositeObject*> m_byId;

    // An id that was not registered gives null, which is what the id 404 relies on below.
    GrCompositeObject* findObjectById(unsigned id) const override
    {
        auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : found->second;
    }
    // The map is keyed by id, so a lookup by segment key walks all entries; were two objects to
    // share a key, the one with the lower id would be returned.
    GrCompositeObject* findObjectByRepId(LYR::NodeKey key) const override
    {
        for (const auto& entry : m_byId) {
            if (entry.second->repId() == key)
                return entry.second;
        }
        return nullptr;
    }
};

// root: A(1) with A1(2), A2(3) and A2's child A21(5); B(4).
class SceneContainersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_deleted = &m_deleted;
        LYR::SceneSegment* root = m_content.GetRootSegment();
        auto* a = new RecordingSegment(1);
        root->AddSegment(a);
        a->AddSegment(new RecordingSegment(2));
        auto* a2 = new RecordingSegment(3);
        a->AddSegment(a2);
        a2->AddSegment(new RecordingSegment(5));
        root->AddSegment(new RecordingSegment(4));
        m_containers.addContent(&m_content);
    }
    void TearDown() override { g_deleted = nullptr; }

    // Declared first and so destroyed last: the list outlives the content, and the containers,
    // which were given the content's address, go before it.
    std::vector<unsigned> m_deleted;
    LYR::SceneContent m_content;
    SceneContainers m_containers;
};

TEST_F(SceneContainersTest, ClearSegmentsRemovesTheDeepestFirstAndKeepsTheRoot)
{
    m_containers.clearSegments();
    // Within A the later child goes first: A2's child 5, then A2 itself (3), then 2, and A (1)
    // only after its children. The root's own children go in forward order, so A's whole subtree
    // precedes B (4).
    EXPECT_EQ(m_deleted, (std::vector<unsigned>{5, 3, 2, 1, 4}));
    ASSERT_NE(m_content.GetRootSegment(), nullptr);
    EXPECT_EQ(m_content.GetRootSegment()->GetCountOfSegment(), 0);
    EXPECT_FALSE(m_containers.containsSegment(Key(1)));
}

TEST_F(SceneContainersTest, DeleteObjectsRemovesASubtreeAndSkipsUnknownSegments)
{
    TestObject a(10, Key(1));
    TestObject stray(11, Key(77));
    m_containers.deleteObjects({&stray});
    // Key 77 names no segment, so the call leaves the tree as it was.
    EXPECT_TRUE(m_deleted.empty());
    // The null entry after a real object must be skipped, not end in a crash.
    m_containers.deleteObjects({&a, nullptr});
    EXPECT_EQ(m_deleted, (std::vector<unsigned>{5, 3, 2, 1}));
    EXPECT_TRUE(m_containers.containsSegment(Key(4)));
}

TEST_F(SceneContainersTest, LookupsByKey)
{
    // This segment lies three levels below the root, so the lookup has to descend and not just
    // scan the root's children.
    ASSERT_NE(m_containers.segment(Key(5)), nullptr);
    EXPECT_EQ(m_containers.segment(Key(5))->GetUniqueKey(), Key(5));
    EXPECT_EQ(m_containers.segment(Key(99)), nullptr);
    EXPECT_TRUE(m_containers.containsSegment(Key(3)));
    EXPECT_FALSE(m_containers.containsSegment(Key(99)));
    EXPECT_FALSE(m_containers.removeViewObject(Key(99)));
    // Containers without any content answer as they do for an unknown key.
    SceneContainers empty;
    EXPECT_FALSE(empty.removeViewObject(Key(1)));
    EXPECT_EQ(empty.segment(Key(1)), nullptr);
}

TEST_F(SceneContainersTest, SelectObjectsByIds)
{
    FakeEditor editor;
    TestObject a2(12, Key(3));
    // A default-constructed key is the null key.
    TestObject noSegment(13, LYR::NodeKey());
    editor.m_byId = {{12, &a2}, {13, &noSegment}};

    // An id with a null key and one that names no object are recorded and select nothing.
    EXPECT_EQ(m_containers.selectObjects({12, 13, 404}, &editor),
              (QStringList{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("404")}));
    // Three ids are returned but one segment is selected; segment 3 has a child, 5, which does not
    // add to the count.
    EXPECT_EQ(m_content.GetSelectionSize(), 1u);
    EXPECT_EQ(m_containers.selectedSegments().size(), 1u);
    EXPECT_EQ(m_containers.selectedObjectIds(&editor), QStringList{QStringLiteral("12")});
    const std::list<GrObject*> selected = m_containers.selectedObjects(&editor);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front(), &a2);

    // Selecting an empty list also clears what the earlier call selected.
    EXPECT_TRUE(m_containers.selectObjects({}, &editor).isEmpty());
    EXPECT_EQ(m_content.GetSelectionSize(), 0u);
    EXPECT_TRUE(m_containers.selectedObjects(nullptr).empty());
}

class TestScene : public GrGraphicsScene
{
public:
    using GrGraphicsScene::GrGraphicsScene;
};

TEST(GraphicsSceneWithoutView, ServesToolsAndEndsCleanly)
{
    // Declared before the scene so that it is destroyed after it.
    LYR::BaseApplication application;
    auto scene = std::make_unique<TestScene>();
    EXPECT_EQ(scene->viewWidget(), nullptr);
    scene->UpdateWindow(true); // nothing to paint
    scene->UpdateWindow(false);
    EXPECT_FALSE(scene->isEngineInitialized());

    LYR::CuttingTool& tool = scene->getCuttingTool();
    EXPECT_FALSE(tool.IsEnabled());
    tool.Enable(true);
    // Fetching the tool again must give the same object and leave it enabled; if each call
    // disabled it, the next check would fail.
    EXPECT_EQ(&scene->getCuttingTool(), &tool);
    EXPECT_TRUE(tool.IsEnabled()) << "disabled at creation only";

    LYR::ProcessManager* processes = scene->GetInteractorManager();
    ASSERT_NE(processes, nullptr);
    for (int id = 1; id <= 4; ++id)
        EXPECT_NE(processes->GetProcess(id), nullptr) << id;
    EXPECT_EQ(processes->GetProcess(5), nullptr);

    // The lights as set at construction; the extra one as it has always been placed.
    LYR::Light* main = scene->light();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetType(), LYR::Light::DirectionalLight);
    EXPECT_EQ(main->GetPosition().DistanceToPoint(MbCartPoint3D(1000, 1000, 1000)), 0.0);
    EXPECT_TRUE(main->GetSpecularColor() == LYR::Color::FromRgbF(0.2, 0.2, 0.2, 1.0));
    const std::list<LYR::Light*> extras = scene->GetGraphicsScene()->GetExtraLights();
    ASSERT_EQ(extras.size(), 1u);
    const LYR::Light* extra = extras.front();
    EXPECT_EQ(extra->GetType(), LYR::Light::DirectionalLight);
    EXPECT_EQ(extra->GetPosition().DistanceToPoint(MbCartPoint3D(-1000, -1, -1)), 0.0);
    EXPECT_TRUE(extra->GetDiffuseColor() == LYR::Color::FromRgbF(0.2, 0.2, 0.2, 1.0));
    EXPECT_TRUE(extra->GetSpecularColor() == LYR::Color::FromRgbF(0.1, 0.1, 0.1, 1.0));
    EXPECT_EQ(scene->GetViewPort()->GetCamera()->GetDefaultUpVector().y, 1.0);

    scene->SetRenderMode(LYR::ModeWireframe);
    EXPECT_EQ(scene->GetRenderMode(), LYR::ModeWireframe);
    ASSERT_NE(scene->GetSceneContainers(), nullptr);
    EXPECT_EQ(scene->getSelectionSize(), 0u);

    // From here on the accessors return null, and the destruction that follows has to cope with a
    // scene already taken apart.
    scene->prepareDelete();
    EXPECT_EQ(scene->GetSceneContainers(), nullptr);
    EXPECT_EQ(scene->GetInteractorManager(), nullptr);
    scene.reset();
}

} // namespace
