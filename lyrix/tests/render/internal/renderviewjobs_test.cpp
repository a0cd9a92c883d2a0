// The two jobs of a frame-graph leaf: the initializer takes the surface of the nearest
// enabled surface selector above the leaf; the lambda job runs what it was given. And the
// picking settings that travel in the render settings' created record.

#include "corelib/nodes/lyr_scenemodification.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_renderer.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/frontend/lyr_rendersettings.h"
#include "render/internal/lyr_pickingsettings.h"
#include "render/internal/lyr_renderviewjobs.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_renderingarea.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace LYR;

class FakeArea final : public RenderingArea
{
public:
    FakeArea() : RenderingArea(AreaOffscreen) {}
    [[nodiscard]] RenderingAreaFormat GetFormat() const override { return {}; }
    [[nodiscard]] PlatformRenderingArea* GetRenderingAreaHandle() const override { return nullptr; }
    [[nodiscard]] RenderingAreaType GetRenderingAreaType() const override { return OpenGLArea; }
    [[nodiscard]] Size GetSize() const override { return {}; }
    void Update() override {}
    void UpdateSelectionGL() override {}
};

// A chain of frame-graph twins, root first, each the parent of the next.
class FrameGraphChain
{
public:
    // `selectors[i]`: whether node i is a surface selector.
    explicit FrameGraphChain(const std::vector<bool>& selectors)
    {
        // A default key for the root, which has no parent; afterwards it holds the key of the node
        // made last.
        NodeKey parent;
        for (std::size_t i = 0; i < selectors.size(); ++i) {
            FrameGraphNodeImpl* node = selectors[i] ? new RenderSurfaceSelectorImpl() : new FrameGraphNodeImpl();
            const NodeKey key(1000 + i);
            node->SetNodeKey(key);
            node->SetEnabled(true);
            node->SetFrameGraphManager(&m_manager);
            // The node is registered under its key before the next one names that key as its
            // parent, so the link can be resolved through the manager.
            m_manager.AppendNode(key, node);
            node->SetParentKey(parent);
            m_nodes.push_back(node);
            parent = key;
        }
    }
    [[nodiscard]] RenderSurfaceSelectorImpl* Selector(std::size_t i) const
    {
        // The cast is unchecked: i must be an index that was given as true to the constructor. The
        // tests use 0 and 2 of {true, false, true, false}.
        return static_cast<RenderSurfaceSelectorImpl*>(m_nodes[i]);
    }
    // Needs a chain of at least one node.
    [[nodiscard]] FrameGraphNodeImpl* Leaf() const { return m_nodes.back(); }
    [[nodiscard]] FrameGraphNodeImpl* Node(std::size_t i) const { return m_nodes[i]; }

private:
    FrameGraphManager m_manager;
    std::vector<FrameGraphNodeImpl*> m_nodes;
};

TEST(RenderViewInitializerJobTest, TheNearestEnabledSelectorGivesTheSurface)
{
    BaseApplication application;
    Renderer renderer;
    NodeManagers managers;
    renderer.SetNodeManagers(&managers);
    // Two areas that differ only in address, which is enough to tell which selector was chosen.
    FakeArea outer;
    FakeArea inner;

    struct Case {
        const char* m_name;
        bool m_innerEnabled;
        bool m_innerHasSurface;
        RenderingArea* m_expected;
    };
    const Case cases[] = {
        {"the nearer selector wins", true, true, &inner},
        {"a disabled selector is passed over", false, true, &outer},
        // An enabled selector without a surface gives none, and the walk goes on upward.
        {"an enabled selector without surface", true, false, &outer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // root (selector, outer) - node - selector (inner) - leaf
        FrameGraphChain chain({true, false, true, false});
        chain.Selector(0)->SetSurface(&outer);
        chain.Selector(2)->SetSurface(c.m_innerHasSurface ? &inner : nullptr);
        chain.Node(2)->SetEnabled(c.m_innerEnabled);
        // Holds in the disabled case too: switching a node off does not take it out of the chain,
        // so the walk can still pass through it.
        EXPECT_EQ(chain.Leaf()->GetParent(), chain.Node(2));

        auto job = std::make_shared<RenderViewInitializerJob>();
        job->SetRenderer(&renderer);
        job->SetFrameGraphLeaf(chain.Leaf());
        job->SetSubmitOrder(3);
        // The view is made by Run and not by the setters.
        EXPECT_EQ(job->GetRenderView(), nullptr);
        job->Run();
        const RenderView* view = job->GetRenderView();
        ASSERT_NE(view, nullptr);
        // With the inner selector disabled, the walk goes from the leaf past node 2 and past node
        // 1, which is no selector, to node 0 and its outer area.
        EXPECT_EQ(view->m_pSurface, c.m_expected);
        EXPECT_EQ(view->m_pRenderer, &renderer);
        EXPECT_EQ(view->m_pNodeManagers, &managers);
    }

    // No selector at all, and no leaf at all: a view without surface.
    FrameGraphChain plain({false, false});
    RenderViewInitializerJob job;
    job.SetRenderer(&renderer);
    job.SetFrameGraphLeaf(plain.Leaf());
    job.Run();
    ASSERT_NE(job.GetRenderView(), nullptr);
    EXPECT_EQ(job.GetRenderView()->m_pSurface, nullptr);
    // Neither renderer nor leaf is set, yet Run still has to produce a view, with those fields
    // left null.
    RenderViewInitializerJob bare;
    bare.Run();
    // Taking the view moves ownership to the caller, so the job has none left to show afterwards.
    const std::unique_ptr<RenderView> taken = bare.TakeRenderView();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_pRenderer, nullptr);
    EXPECT_EQ(bare.GetRenderView(), nullptr) << "handed over";
}

TEST(GenericLambdaJobTest, RunsItsFunctionAfterTheInitializer)
{
    auto initializer = std::make_shared<RenderViewInitializerJob>();
    int runs = 0;
    RenderView* seen = nullptr;
    auto job = std::make_shared<GenericLambdaJob>();
    job->SetInitializer(initializer);
    job->SetSubmitOrder(2);
    // The function captures by reference, so the job does not own itself through its own function.
    // It asks for the view when it runs; asked any earlier, before the initializer ran, it would
    // get null.
    job->SetFunction([&] {
        ++runs;
        seen = job->GetInitializer()->GetRenderView();
    });
    job->AddDependency(initializer);
    // No scheduler is involved: the test runs both jobs itself, in the order the dependency
    // demands.
    initializer->Run();
    job->Run();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, initializer->GetRenderView());
    EXPECT_EQ(job->GetSubmitOrder(), 2);
    // A job without a function is allowed and does nothing when run.
    GenericLambdaJob empty;
    EXPECT_NO_THROW(empty.Run());
}

TEST(PickingSettingsTest, DefaultsReachTheCreatedRecordOfTheSettings)
{
    BaseApplication application;
    PickingSettings alone;
    // The two defaults, 1 and 0, are followed from here through the created record into the
    // back-end twin, so a value lost on the way shows at the step that lost it.
    EXPECT_EQ(alone.GetPickMethod(), 1);
    EXPECT_EQ(alone.GetPickResultMode(), 0);
    EXPECT_STREQ(alone.GetMetaObject()->GetClassName(), "PickingSettings");

    RenderSettings settings;
    PickingSettings* picking = settings.GetPickingSettings();
    ASSERT_NE(picking, nullptr);
    EXPECT_EQ(picking->GetParent(), nullptr) << "outside the node tree";
    // The settings answer with the value of their picking object, so there is one source for it.
    EXPECT_EQ(settings.GetPickMethod(), picking->GetPickMethod());

    const auto records = lyr_CollectCreationRecords(&settings);
    // Stops the test on any other count, as front() below needs a record. The picking values
    // travel inside the settings' own record.
    ASSERT_EQ(records.size(), 1u) << "the picking settings send no record of their own";
    const auto created = lyr_RecordCast<NCreatedModification<RenderSettingsData>>(records.front());
    // The cast gives null for a record of another type, and the lines below read through the
    // pointer.
    ASSERT_NE(created, nullptr);
    // No frame graph was set on the settings, so the record carries a null key for it.
    EXPECT_TRUE(created->m_data.m_activeFrameGraphKey.IsNull());
    EXPECT_EQ(created->m_data.m_renderPolicy, 1);
    EXPECT_EQ(created->m_data.m_pickMethod, 1);
    EXPECT_EQ(created->m_data.m_pickResultMode, 0);
    // The twin is filled from the same record the front end produced, which checks both ends of
    // the transfer against each other.
    RenderSettingsImpl twin;
    twin.InitFromCreatedRecord(records.front());
    EXPECT_EQ(twin.GetPickMethod(), 1);
    EXPECT_EQ(twin.GetPickResultMode(), 0);
}

} // namespace
