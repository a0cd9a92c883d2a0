// The back-end frame graph: leaves numbered depth first into two jobs each, the surface
// selector's twin from its created record and its change records, its render target size, and
// the registry of valid surfaces that the selector's filter keeps.

#include "../../corelib/nodes/scene_test_support.h"
#include "framegraph_test_support.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_renderer.h"
#include "render/framegraph/lyr_framegraphvisitor.h"
#include "render/framegraph/lyr_platformsurfacefilter.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"
#include "render/internal/lyr_renderviewjobs.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace LYR;
using lyr_test::OffscreenSurface;

namespace {

// Twins in one manager, each appended under its key and attached to its parent in call order.
class Graph
{
public:
    // Parent 0 stands for no parent and makes a root. The node gets its manager and is appended
    // under its key before it is attached, because the parent is given by key and not by pointer.
    FrameGraphNodeImpl* Add(int key, int parent, bool selector = false)
    {
        FrameGraphNodeImpl* node = selector ? new RenderSurfaceSelectorImpl() : new FrameGraphNodeImpl();
        node->SetNodeKey(NodeKey(key));
        node->SetEnabled(true);
        node->SetFrameGraphManager(&m_manager);
        m_manager.AppendNode(NodeKey(key), node);
        if (parent != 0)
            node->SetParentKey(NodeKey(parent));
        return node;
    }
    // Each twin is given this member's address, so a Graph must stay where it is once Add has run.
    FrameGraphManager m_manager;
};

// One leaf as its initializer job reports it, with the submit order that its enqueue job must
// share.
struct Leaf {
    FrameGraphNodeImpl* m_leaf;
    int m_order;
};

// Traverses from the root and folds the flat job list back into leaves: the initializer sits at an
// even index and its enqueue job right after it, so three leaves come from six jobs. The visitor's
// own count goes out through leafCount, for the caller to compare with the number of leaves
// returned.
std::vector<Leaf> Visit(Renderer& renderer, FrameGraphManager& manager, FrameGraphNodeImpl* root, int* leafCount)
{
    std::vector<std::shared_ptr<LyrixWork>> jobs;
    FrameGraphVisitor visitor(&renderer, &manager);
    visitor.Traverse(root, &jobs);
    *leafCount = visitor.GetLeafCount();
    std::vector<Leaf> leaves;
    // Writing i + 1 < size keeps an empty list from underflowing and stops before a job without a
    // partner: of five jobs, two pairs are read and the parity check at the end reports the fifth.
    for (std::size_t i = 0; i + 1 < jobs.size(); i += 2) {
        auto initializer = std::dynamic_pointer_cast<RenderViewInitializerJob>(jobs[i]);
        auto enqueue = std::dynamic_pointer_cast<GenericLambdaJob>(jobs[i + 1]);
        // EXPECT and not ASSERT, since a fatal gtest assertion can only be used in a function
        // returning void. The loop therefore has to break by itself before it dereferences a
        // failed cast.
        EXPECT_NE(initializer, nullptr);
        EXPECT_NE(enqueue, nullptr);
        if (!initializer || !enqueue)
            break;
        const auto dependencies = enqueue->GetDependencies();
        EXPECT_EQ(dependencies.size(), 1u);
        // The size check above does not stop the function, so an empty list is caught here before
        // its first element is read. Dependencies are weak and must be locked to be compared.
        EXPECT_EQ(dependencies.empty() ? nullptr : dependencies[0].lock(), jobs[i]) << "the enqueue job waits";
        EXPECT_EQ(enqueue->GetSubmitOrder(), initializer->GetSubmitOrder());
        EXPECT_EQ(enqueue->GetInitializer(), initializer);
        leaves.push_back({initializer->GetFrameGraphLeaf(), initializer->GetSubmitOrder()});
    }
    EXPECT_EQ(jobs.size() % 2, 0u);
    return leaves;
}

TEST(FrameGraphVisitorTest, LeavesAreNumberedDepthFirstInAttachmentOrder)
{
    Renderer renderer;
    {
        SCOPED_TRACE("a root with two children, the first with two leaves");
        Graph g;
        // Key 1 has the children 2 and 3, and key 2 has the children 4 and 5. Depth first this
        // gives 4, 5, 3 with orders 0, 1, 2: key 3 comes last although it lies higher and was
        // added before the other two leaves.
        FrameGraphNodeImpl* root = g.Add(1, 0);
        g.Add(2, 1);
        FrameGraphNodeImpl* second = g.Add(3, 1);
        FrameGraphNodeImpl* a = g.Add(4, 2);
        FrameGraphNodeImpl* b = g.Add(5, 2, true);
        int count = 0;
        const std::vector<Leaf> leaves = Visit(renderer, g.m_manager, root, &count);
        EXPECT_EQ(count, 3);
        ASSERT_EQ(leaves.size(), 3u);
        EXPECT_EQ(leaves[0].m_leaf, a);
        EXPECT_EQ(leaves[0].m_order, 0);
        EXPECT_EQ(leaves[1].m_leaf, b);
        EXPECT_EQ(leaves[1].m_order, 1);
        EXPECT_EQ(leaves[2].m_leaf, second);
        EXPECT_EQ(leaves[2].m_order, 2);
    }
    {
        SCOPED_TRACE("a root alone is the one leaf");
        Graph g;
        FrameGraphNodeImpl* root = g.Add(1, 0);
        int count = 0;
        const std::vector<Leaf> leaves = Visit(renderer, g.m_manager, root, &count);
        EXPECT_EQ(count, 1);
        ASSERT_EQ(leaves.size(), 1u);
        EXPECT_EQ(leaves[0].m_leaf, root);
        EXPECT_EQ(leaves[0].m_order, 0);
    }
    {
        SCOPED_TRACE("a child key without twin is passed over");
        Graph g;
        FrameGraphNodeImpl* root = g.Add(1, 0);
        FrameGraphNodeImpl* child = g.Add(2, 1);
        // Key 99 is listed as a child but was never appended to the manager. It must neither
        // become a leaf nor stop the walk from reaching key 2.
        root->AppendChildKey(NodeKey(99));
        int count = 0;
        const std::vector<Leaf> leaves = Visit(renderer, g.m_manager, root, &count);
        ASSERT_EQ(leaves.size(), 1u);
        EXPECT_EQ(leaves[0].m_leaf, child);
    }
    Graph g;
    std::vector<std::shared_ptr<LyrixWork>> jobs;
    FrameGraphVisitor visitor(&renderer, &g.m_manager);
    EXPECT_EQ(test::AssertedCondition([&] { visitor.Traverse(nullptr, &jobs); }), "root");
    // The root is valid here, so only the missing job list can trip the assertion.
    EXPECT_EQ(test::AssertedCondition([&] { visitor.Traverse(g.Add(1, 0), nullptr); }), "m_jobs");
}

// The Object* parameter converts a Window to its base pointer first, so each object enters the
// variant as the same pointer type.
Variant ObjectValue(Object* object)
{
    Variant value;
    value = object;
    return value;
}

// The selector's created record and the change records its twin applies.
TEST(RenderSurfaceSelectorImplTest, CreatedRecordAndChangeRecords)
{
    OffscreenSurface area;
    Window window;
    window.SetGeometry(IntRect(10, 20, 300, 200));

    RenderSurfaceSelector front;
    front.SetSurface(&area);
    front.SetSurfacePixelRatio(1.5f);
    // The table below uses this record again after the front node has moved on to the window, and
    // still expects the area and the ratio 1.5 from it.
    const std::shared_ptr<NCreatedModificationBasic> record = NodePrivate::Announce(&front);
    RenderSurfaceSelectorImpl twin;
    twin.InitFromCreatedRecord(record);
    // The area has two base classes, so the cast picks the RenderingArea part, which is the
    // pointer type the twin returns.
    EXPECT_EQ(twin.GetSurface(), static_cast<RenderingArea*>(&area));
    EXPECT_FLOAT_EQ(twin.GetSurfacePixelRatio(), 1.5f);
    EXPECT_EQ(twin.GetExternalRenderTargetSize(), Size(-1, -1));
    EXPECT_EQ(twin.GetSurfaceSize(), Size(0, 0)) << "only a window gives the surface size";
    EXPECT_EQ(twin.RenderTargetSize(), Size(64, 64)) << "no external size: the surface's";

    front.SetSurface(&window);
    RenderSurfaceSelectorImpl windowTwin;
    windowTwin.InitFromCreatedRecord(NodePrivate::Announce(&front));
    EXPECT_EQ(windowTwin.GetSurface(), static_cast<RenderingArea*>(&window));
    EXPECT_EQ(windowTwin.GetSurfaceSize(), Size(300, 200));

    // An Object that is no RenderingArea: sent as the surface, it must leave the twin with null
    // and not with the old area.
    Object plain;
    struct Case {
        const char* m_name;
        Variant m_value;
        RenderingArea* m_surface;
        float m_ratio;
        Size m_external;
        bool m_enabled;
    };
    // Each row starts from the record's state (the area, 1.5, -1 x -1, enabled) and sends one
    // change. A surface value of the wrong type clears the surface, a rectangle of 800 x 600
    // becomes that size, and an unknown name changes nothing.
    const Case cases[] = {
        {"surface", ObjectValue(&window), &window, 1.5f, Size(-1, -1), true},
        {"surface", ObjectValue(&plain), nullptr, 1.5f, Size(-1, -1), true},
        {"surface", Variant(7), nullptr, 1.5f, Size(-1, -1), true},
        {"surfacePixelRatio", Variant(2.5f), &area, 2.5f, Size(-1, -1), true},
        {"externalRenderTargetSize", Variant(IntRect(0, 0, 800, 600)), &area, 1.5f, Size(800, 600), true},
        {"externalRenderTargetSize", Variant(3), &area, 1.5f, Size(-1, -1), true},
        {"enabled", Variant(false), &area, 1.5f, Size(-1, -1), false},
        {"somethingElse", Variant(1), &area, 1.5f, Size(-1, -1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        RenderSurfaceSelectorImpl node;
        node.SetEnabled(true);
        node.InitFromCreatedRecord(record);
        // The change is handed straight to the twin, so key 5 plays no part in finding it.
        auto update = std::make_shared<PropUpdatedModification>(NodeKey(5));
        update->SetStaticPropertyName(c.m_name);
        update->SetValue(c.m_value);
        EXPECT_NO_THROW(node.OnModification(update));
        EXPECT_EQ(node.GetSurface(), c.m_surface);
        EXPECT_FLOAT_EQ(node.GetSurfacePixelRatio(), c.m_ratio);
        EXPECT_EQ(node.GetExternalRenderTargetSize(), c.m_external);
        EXPECT_EQ(node.IsEnabled(), c.m_enabled);
    }
}

TEST(RenderSurfaceSelectorImplTest, RenderTargetSize)
{
    OffscreenSurface area; // 64 x 64
    struct Case {
        Size m_external;
        bool m_surface;
        Size m_expected;
    };
    // The external size counts only if neither side is -1: 800 x -1 falls back to the surface's 64
    // x 64, or to -1 x -1 without a surface. Zero is a size, so 0 x 0 is returned as it is.
    const Case cases[] = {
        {Size(800, 600), true, Size(800, 600)},
        {Size(800, -1), true, Size(64, 64)},
        {Size(-1, 600), true, Size(64, 64)},
        {Size(0, 0), false, Size(0, 0)},
        {Size(800, -1), false, Size(-1, -1)},
    };
    for (const Case& c : cases) {
        RenderSurfaceSelectorImpl node;
        auto update = std::make_shared<PropUpdatedModification>(NodeKey(5));
        update->SetStaticPropertyName("externalRenderTargetSize");
        // The property travels as a rectangle, of which the twin takes width and height; a side of
        // -1 passes through unchanged.
        update->SetValue(IntRect(0, 0, c.m_external.GetWidth(), c.m_external.GetHeight()));
        node.OnModification(update);
        node.SetSurface(c.m_surface ? &area : nullptr);
        EXPECT_EQ(node.RenderTargetSize(), c.m_expected)
            << c.m_external.GetWidth() << " x " << c.m_external.GetHeight() << ", surface " << c.m_surface;
    }
}

// The lock lasts only for this lookup, so it is not held while the test sends its next event.
bool Valid(const RenderingArea* surface)
{
    SurfaceLocker lock;
    return lyr_IsSurfaceValid(surface);
}

// Delivery is synchronous: the event lives on the stack for the length of the call, and the
// registry can be checked as soon as it returns.
void SendSurfaceEvent(Object* owner, int subType)
{
    PlatformRenderingAreaEvent event(static_cast<PlatformRenderingAreaEvent::RenderingAreaEventType>(subType));
    BaseApplication::OnProcessSendEvent(owner, &event);
}

TEST(PlatformSurfaceFilterTest, TheSelectorsFilterKeepsTheRegistry)
{
    BaseApplication application;
    OffscreenSurface area;
    {
        // An area of an earlier test may have lived at this address, watched and never destroyed
        // with its surface event.
        SurfaceLocker lock;
        // The enclosing block ends this lock before Valid takes one of its own.
        lyr_EraseSurface(&area);
    }
    EXPECT_FALSE(Valid(&area)) << "never watched";
    RenderSurfaceSelector selector;
    selector.SetSurface(&area);
    EXPECT_TRUE(Valid(&area)) << "valid from the moment it is watched";

    SendSurfaceEvent(&area, 2);
    EXPECT_TRUE(Valid(&area)) << "sub-type 2 leaves the registry alone";
    // Sub-type 1 takes the surface out of the registry and sub-type 0 puts it back, while the
    // selector goes on watching the same object.
    SendSurfaceEvent(&area, 1);
    EXPECT_FALSE(Valid(&area));
    SendSurfaceEvent(&area, 0);
    EXPECT_TRUE(Valid(&area));

    // A window sends both itself around its platform surface.
    Window window;
    selector.SetSurface(&window);
    EXPECT_TRUE(Valid(&window));
    // The same event removed the area while it was watched. Now that the window has replaced it,
    // the entry must survive.
    SendSurfaceEvent(&area, 1);
    EXPECT_TRUE(Valid(&area)) << "the filter no longer listens to the area";
    SendSurfaceEvent(&window, 1);
    EXPECT_FALSE(Valid(&window));

    // The application is an Object but no rendering area, so the call asserts before it replaces
    // the window.
    EXPECT_EQ(test::AssertedCondition([&] { selector.SetSurface(&application); }), "surface");
    EXPECT_EQ(selector.GetSurface(), &window) << "nothing changed";
}

} // namespace
