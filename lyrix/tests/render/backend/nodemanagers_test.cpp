/*
 * Checks how back-end twins, kept in managers under the key of their front-end node, are made from
 * creation records, follow later changes and go away with the node. The fixture joins an engine to
 * a renderer and managers through a component that maps front-end types to functors; a test builds
 * a tree, hands it to the engine, and after later edits calls Sync before looking at the twins
 * again. The last three tests do without the engine and feed records, keys or meta objects
 * straight to twins and functors. Declaration order in the fixture matters, since the component
 * holds references to its other members.
 */
#include "render/backend/lyr_nodemanagers.h"

#include "../../corelib/engine/engine_test_support.h"
#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_global_p.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_transform.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "corelib/visual/lyr_objectpickerfeature.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/backend/lyr_renderer.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/framegraph/lyr_framegraphnode.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/geometry/lyr_geometryfunctors_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// The capture callback is a plain function pointer and can hold no state, so the target vector is
// reached through this global. It belongs to the running test; null means that messages are
// dropped.
std::vector<std::string>* g_messages = nullptr;
void CaptureMessages(const char* message, const char*, int)
{
    if (g_messages && message)
        g_messages->emplace_back(message);
}

// The back-end kinds of essences, render settings and transforms over a given renderer and
// managers, paced by the test.
class BackendComponent : public AbsLyrixComponent
{
public:
    BackendComponent(lyr_test::GatedFrames& frames, AbsRenderer& renderer, NodeManagers& managers)
        : m_frames(frames), m_renderer(renderer), m_managers(managers)
    {
    }
    // Ties each front-end type to the functor that makes its twins. This has to happen before a
    // tree is set on the engine, as the twins are made from these entries.
    void OnInstalled() override
    {
        // Frames advance when the test steps this object, so the point at which changes reach the
        // twins is fixed by the test and not by a clock.
        GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
        InstallInternalKind(Essence::GetStaticMetaObject(),
                            std::make_shared<RenderEntityFunctor>(&m_renderer, &m_managers));
        InstallInternalKind(RenderSettings::GetStaticMetaObject(),
                            std::make_shared<RenderSettingsFunctor>(&m_renderer));
        InstallInternalKind(Transform::GetStaticMetaObject(),
                            std::make_shared<NodeFunctor<InternalTransform, TransformManager>>(
                                m_managers.GetTransformManager(), &m_renderer));
    }

private:
    // References, not owned: the fixture's objects must outlive the engine that uses this
    // component.
    lyr_test::GatedFrames& m_frames;
    AbsRenderer& m_renderer;
    NodeManagers& m_managers;
};

class NodeManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<LyrixEngine>();
        m_engine->ComponentInstallation(new BackendComponent(m_frames, m_renderer, m_managers));
    }
    void TearDown() override
    {
        // The vector was a local of the test body and is gone by now, while the fixture's members
        // are still to be destroyed. Clearing the pointer and the hook keeps messages from that
        // destruction out of it.
        g_messages = nullptr;
        detail::lyr_SetDebuggerCapture(nullptr);
    }
    // The front end's pending records reach the twins.
    void Sync()
    {
        // Posted events go first, so that changes they deliver are in place when the frame is
        // stepped.
        BaseApplication::OnProcessSendPostedEvents();
        m_frames.Step();
    }
    // Looks the twin up by the node's key and gives null when the manager holds none, so callers
    // assert on the result before using it.
    [[nodiscard]] InternalEssence* TwinOf(const Node& node) const
    {
        return m_managers.GetEntityManager()->LookupResource(node.GetUniqueKey());
    }

    // Members are destroyed in reverse order: the engine first, then the managers, renderer and
    // frames its component refers to, and the application last.
    BaseApplication m_application;
    lyr_test::GatedFrames m_frames;
    Renderer m_renderer;
    NodeManagers m_managers;
    std::unique_ptr<LyrixEngine> m_engine;
};

} // namespace

TEST_F(NodeManagersTest, EssenceTwinsFollowTheFrontEndTree)
{
    auto root = std::make_shared<Essence>();
    auto* a = new Essence(root.get());
    auto* placement = new Transform();
    a->AddFeature(placement);
    m_engine->SetTopEssence(root);

    // No Sync is needed here: setting the top essence makes the twins for the whole existing tree
    // at once. Later edits do need one.
    InternalEssence* rootTwin = TwinOf(*root);
    InternalEssence* aTwin = TwinOf(*a);
    ASSERT_NE(rootTwin, nullptr);
    ASSERT_NE(aTwin, nullptr);
    EXPECT_EQ(rootTwin->GetChildren(), std::vector<InternalEssence*>{aTwin});
    EXPECT_EQ(aTwin->GetParent(), rootTwin);
    EXPECT_EQ(rootTwin->GetParent(), nullptr);
    EXPECT_EQ(aTwin->GetTransformKey(), placement->GetUniqueKey());
    // Checked for null before the comparison below, because two failed lookups would also compare
    // equal.
    EXPECT_NE(aTwin->GetTransform(), nullptr);
    EXPECT_EQ(aTwin->GetTransform(), m_managers.GetTransformManager()->LookupResource(placement->GetUniqueKey()));

    // Live changes: a child joins, a feature goes, a child dies.
    auto* b = new Essence(root.get());
    Sync();
    InternalEssence* bTwin = TwinOf(*b);
    ASSERT_NE(bTwin, nullptr);
    EXPECT_EQ(rootTwin->GetChildren(), (std::vector<InternalEssence*>{aTwin, bTwin}));
    // Counts the stored keys as well as the resolved children, so a duplicate key would show here.
    EXPECT_EQ(rootTwin->GetChildHandles().size(), 2u) << "a child announced twice is listed once";

    a->RemoveFeature(placement);
    Sync();
    EXPECT_TRUE(aTwin->GetTransformKey().IsNull());
    EXPECT_EQ(aTwin->GetTransform(), nullptr);

    // Copied before the delete, since the node can no longer be asked for its key afterwards.
    const NodeKey aKey = a->GetUniqueKey();
    delete a;
    Sync();
    EXPECT_EQ(m_managers.GetEntityManager()->LookupResource(aKey), nullptr);
    // The dead child must also leave its parent's list, not just the manager.
    EXPECT_EQ(rootTwin->GetChildren(), std::vector<InternalEssence*>{bTwin});

    // The released slot comes back for the next essence, with nothing of its old node.
    auto* c = new Essence(b);
    Sync();
    InternalEssence* cTwin = TwinOf(*c);
    ASSERT_NE(cTwin, nullptr);
    // The first node had a parent, a transform and a place in the root's list; none of that may
    // show through in the new twin, whose parent is now b's twin.
    EXPECT_TRUE(cTwin->GetChildHandles().empty());
    EXPECT_TRUE(cTwin->GetTransformKey().IsNull());
    EXPECT_EQ(cTwin->GetParent(), bTwin);
    EXPECT_EQ(bTwin->GetChildren(), std::vector<InternalEssence*>{cTwin});
    // Masking first lets the renderer carry other dirty bits without failing the test; within the
    // mask all bits must be set.
    EXPECT_EQ(m_renderer.GetDirtyBits() & InternalEssence::kDirtyAll, InternalEssence::kDirtyAll);

    // The engine lets go of a tree the test still holds: its twins stay in the managers,
    // which then die with them (ASan watches).
    m_engine.reset();
}

// Two settings nodes sit in one tree. The one on the root is met first and gets the twin; the one
// on the child is refused with a message.
TEST_F(NodeManagersTest, OneSettingsTwinPerRenderer)
{
    std::vector<std::string> messages;
    g_messages = &messages;
    // Installed before the tree is set, because the refusal is reported while the twins are being
    // made.
    detail::lyr_SetDebuggerCapture(&CaptureMessages);
    auto root = std::make_shared<Essence>();
    auto* settings = new RenderSettings();
    root->AddFeature(settings);
    auto* child = new Essence(root.get());
    auto* second = new RenderSettings();
    child->AddFeature(second);
    m_engine->SetTopEssence(root);

    RenderSettingsImpl* twin = m_renderer.GetRenderSettings();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetNodeKey(), settings->GetUniqueKey());
    EXPECT_EQ(twin->GetRenderPolicy(), RenderSettings::Always);
    EXPECT_EQ(twin->GetPickMethod(), 1);
    EXPECT_EQ(twin->GetPickResultMode(), 0);
    EXPECT_TRUE(twin->GetActiveFrameGraphKey().IsNull());
    EXPECT_EQ(messages, std::vector<std::string>{"Renderer settings already exists"});

    // The second settings node has no twin: its end leaves the renderer's alone.
    child->RemoveFeature(second);
    // Removing a feature hands it back without deleting it, so the test deletes it itself.
    delete second;
    Sync();
    // Compares the pointer, so a twin destroyed and made anew would normally be noticed too.
    EXPECT_EQ(m_renderer.GetRenderSettings(), twin);

    root->RemoveFeature(settings);
    delete settings;
    Sync();
    EXPECT_EQ(m_renderer.GetRenderSettings(), nullptr);
}

TEST(RenderSettingsTest, ActiveFrameGraphReachesTheCreatedRecord)
{
    BaseApplication application;
    RenderSettings settings;
    auto* root = new FrameGraphNode();
    settings.SetActiveFrameGraph(root);
    EXPECT_EQ(root->GetParent(), &settings) << "a parentless root becomes the settings' child";
    FrameGraphNode other;
    auto* held = new FrameGraphNode(&other);
    // Replaces the first root as the active one; the record collected below must carry this later
    // choice.
    settings.SetActiveFrameGraph(held);
    EXPECT_EQ(held->GetParent(), &other) << "a root with a parent keeps it";

    const auto records = lyr_CollectCreationRecords(&settings);
    ASSERT_FALSE(records.empty());
    RenderSettingsImpl twin;
    // The settings' own record comes first in the list, ahead of those for nodes below it.
    twin.InitFromCreatedRecord(records.front());
    EXPECT_EQ(twin.GetActiveFrameGraphKey(), held->GetUniqueKey());
    EXPECT_EQ(twin.GetRenderPolicy(), RenderSettings::Always);
}

// Adds one component by its meta object to a fresh essence and takes it away again. The flag must
// rise for the geometry representation alone, and the three keys must be null afterwards whichever
// kind it was.
TEST(InternalEssenceTest, RemovingAFeatureMarksGeometryChangedOnlyForTheRepresentation)
{
    struct Row {
        const char* name;
        const MetaObject* meta;
        bool geometryChanged;
    };
    const Row rows[] = {
        {"representation", &GeometryRep::GetStaticMetaObject(), true},
        {"transform", &Transform::GetStaticMetaObject(), false},
        {"picker", &ObjectPickerFeature::GetStaticMetaObject(), false},
        {"plain feature", &Feature::GetStaticMetaObject(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InternalEssence essence;
        const NodeKey key = NodeKey::GenerationKey();
        essence.AddComponent(key, row.meta);
        // Adding may raise the flag itself. Clearing it here means the check below sees the effect
        // of the removal alone.
        essence.ClearGeometryChanged();
        essence.RemoveComponent(key);
        EXPECT_EQ(essence.IsGeometryChanged(), row.geometryChanged);
        EXPECT_TRUE(essence.GetTransformKey().IsNull());
        EXPECT_TRUE(essence.GetGeometryRepKey().IsNull());
        EXPECT_TRUE(essence.GetObjectPickerKey().IsNull());
    }
}

// Two functors for different twin types share one manager, so a tree of mixed nodes can be linked
// by key and a key is held once across both.
TEST(FrameGraphFunctorTest, TwinsKeepTheTreeAndComeOncePerKey)
{
    BaseApplication application;
    Renderer renderer;
    FrameGraphManager manager;
    FrameGraphNodeFunctor<FrameGraphNodeImpl> nodes(&manager, &renderer);
    FrameGraphNodeFunctor<RenderSurfaceSelectorImpl> selectors(&manager, &renderer);
    FrameGraphNode root;
    auto* selector = new RenderSurfaceSelector(&root);

    const auto records = lyr_CollectCreationRecords(&root);
    // One record for the root and one for its child, parent first; the indices used below rely on
    // that order.
    ASSERT_EQ(records.size(), 2u);
    // As the engine does: find or create, then key and initialise.
    auto make = [](InternalNodeMaps& maps, const std::shared_ptr<NCreatedModificationBasic>& record) {
        InternalNodeBasic* twin = maps.Create(record);
        // The key is set before initialising, so the twin is already known by it when the record
        // links it to its parent.
        twin->SetNodeKey(record->GetSubjectKey());
        twin->InitFromCreatedRecord(record);
        // Both functors make twins derived from this type, which is what permits the static cast.
        return static_cast<FrameGraphNodeImpl*>(twin);
    };
    FrameGraphNodeImpl* rootTwin = make(nodes, records[0]);
    FrameGraphNodeImpl* selectorTwin = make(selectors, records[1]);
    EXPECT_EQ(rootTwin->GetNodeType(), FrameGraphNodeImpl::FrameGraphNodeType);
    EXPECT_EQ(selectorTwin->GetNodeType(), FrameGraphNodeImpl::SurfaceSelectorType);
    EXPECT_EQ(selectorTwin->GetParentKey(), root.GetUniqueKey());
    EXPECT_EQ(rootTwin->GetChildKeys(), std::vector<NodeKey>{selector->GetUniqueKey()});
    EXPECT_EQ(selectorTwin->GetRenderer(), &renderer);
    // Asking again with the same record returns the existing twin, and the count stays at 2.
    EXPECT_EQ(selectors.Create(records[1]), selectorTwin) << "a key already held keeps its twin";
    EXPECT_EQ(manager.GetCount(), 2u);

    selectors.Destroy(selector->GetUniqueKey());
    EXPECT_EQ(manager.GetCount(), 1u);
    // Destroying the child's twin also takes its key out of the parent's list, so no stale key is
    // left to look up.
    EXPECT_TRUE(rootTwin->GetChildKeys().empty());
    selectors.Destroy(selector->GetUniqueKey()); // unknown now: nothing
    EXPECT_EQ(nodes.Lookup(root.GetUniqueKey()), rootTwin);
}
