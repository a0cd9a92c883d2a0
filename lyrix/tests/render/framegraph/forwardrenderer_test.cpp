/*
 * Exercises the forward renderer as a frame graph node: what it starts with, how a surface or
 * clear colour set on it travels on to its selector child and its viewport, and what the
 * meta-objects expose. The selector is reached through the child list and the viewport through the
 * private data, so both ends of a relay can be compared. Signal handlers append their arguments to
 * vectors, which checks the number and order of notifications along with the values. The last test
 * drives a selector on its own.
 */
#include "render/framegraph/lyr_forwardrenderer.h"

#include "../../corelib/nodes/scene_test_support.h"
#include "framegraph_test_support.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_variant.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_viewport.h"
#include "render/framegraph/lyr_forwardrenderer_p.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"
#include "viewer/lyr_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LYR;
using lyr_test::OffscreenSurface;

namespace {

// Looks at direct children only and keeps them in child order. The vector holds plain pointers and
// owns nothing, so they must not be used after the renderer is gone.
std::vector<RenderSurfaceSelector*> Selectors(const ForwardRenderer& renderer)
{
    std::vector<RenderSurfaceSelector*> found;
    for (Object* child : renderer.GetChildren())
        if (auto* selector = dynamic_cast<RenderSurfaceSelector*>(child))
            found.push_back(selector);
    return found;
}

TEST(ForwardRendererTest, NewRendererHasOneSelectorNoSurfaceAndItsViewportsCamera)
{
    ForwardRenderer renderer;
    EXPECT_EQ(renderer.GetParentNode(), nullptr);
    EXPECT_EQ(renderer.GetChildren().size(), 1u);
    // Fatal on failure, because the lines below index element 0.
    ASSERT_EQ(Selectors(renderer).size(), 1u);
    EXPECT_EQ(renderer.GetSurface(), nullptr);
    EXPECT_EQ(Selectors(renderer)[0]->GetSurface(), nullptr);
    ASSERT_NE(renderer.GetCamera(), nullptr);
    // The renderer has no camera of its own beside the viewport's: both getters give the same
    // pointer.
    EXPECT_EQ(renderer.GetCamera(), renderer.lyr_d().m_viewport->GetCamera());
    renderer.SetScene(nullptr); // nothing
    EXPECT_EQ(renderer.GetChildren().size(), 1u);
}

// SetSurface stores first, then the selector accepts or asserts; only real changes are relayed.
TEST(ForwardRendererTest, SurfaceChangesAreRelayedOnce)
{
    ForwardRenderer renderer;
    RenderSurfaceSelector* selector = Selectors(renderer).at(0);
    std::vector<Object*> relayed;
    Object::Connect(&renderer, &ForwardRenderer::SurfaceChanged, &renderer,
                    [&](Object* surface) { relayed.push_back(surface); });
    OffscreenSurface surface;
    // A plain Object is no rendering area, which is what makes the selector refuse it below.
    Object unsuitable;

    renderer.SetSurface(&surface);
    EXPECT_EQ(relayed, std::vector<Object*>{&surface});
    EXPECT_EQ(renderer.GetSurface(), &surface);
    // The cast picks the RenderingArea base of the surface. That base may lie at another address
    // than the Object base, so the pointer has to be converted by type, not reinterpreted.
    EXPECT_EQ(selector->GetRenderingArea(), static_cast<RenderingArea*>(&surface));

    renderer.SetSurface(&surface); // the same: nothing
    EXPECT_EQ(relayed.size(), 1u);

    // After this assertion the two sides differ: the renderer holds the unsuitable object while
    // the selector still holds the earlier surface. Code that catches the exception cannot take
    // the renderer's surface for the one in use.
    EXPECT_EQ(test::AssertedCondition([&] { renderer.SetSurface(&unsuitable); }), "surface");
    EXPECT_EQ(renderer.GetSurface(), &unsuitable) << "stored before the selector refused";
    EXPECT_EQ(selector->GetSurface(), &surface) << "the selector keeps its surface";
    EXPECT_EQ(relayed.size(), 1u);

    renderer.SetSurface(nullptr);
    // The refused object does not appear between the two entries. The outer parentheses keep the
    // macro from splitting the braced list at its comma.
    EXPECT_EQ(relayed, (std::vector<Object*>{&surface, nullptr}));
    EXPECT_EQ(renderer.GetSurface(), nullptr);
}

// A window surface also gives the selector its pixel ratio (one without a platform window or
// application: 1).
TEST(ForwardRendererTest, AWindowSurfaceSetsTheSelectorsPixelRatio)
{
    ForwardRenderer renderer;
    RenderSurfaceSelector* selector = Selectors(renderer).at(0);
    // Starting from 2 makes the later ratio of 1 attributable to the window. It is set before the
    // handler is connected, so it does not show up in the recorded ratios.
    selector->SetSurfacePixelRatio(2.0f);
    std::vector<float> ratios;
    Object::Connect(selector, &RenderSurfaceSelector::SurfacePixelRatioChanged, selector,
                    [&](float ratio) { ratios.push_back(ratio); });
    Window window;
    renderer.SetSurface(&window);
    EXPECT_EQ(selector->GetRenderingArea(), static_cast<RenderingArea*>(&window));
    EXPECT_EQ(selector->GetSurfacePixelRatio(), 1.0f);
    EXPECT_EQ(ratios, std::vector<float>{1.0f});
}

TEST(ForwardRendererTest, ClearColourGoesToTheViewport)
{
    ForwardRenderer renderer;
    Viewport& viewport = *renderer.lyr_d().m_viewport;
    // This has to run before a valid colour is set: the viewport has none yet, so a background
    // that is still invalid shows that nothing usable was passed on.
    renderer.SetClearColor(Color()); // invalid: nothing, no check
    EXPECT_FALSE(viewport.GetBackgroundColour().IsValid());
    // Without a current context the viewport only stores the colour.
    EXPECT_NO_THROW(renderer.SetClearColor(Color(10, 20, 30, 255)));
    EXPECT_EQ(viewport.GetBackgroundColour(), Color(10, 20, 30, 255));
}

TEST(ForwardRendererTest, Reflection)
{
    // One expected class description. The property lists hold names only, while slots and signals
    // are given with their parameter types, as the lookups below expect them.
    struct Row {
        const MetaObject* meta;
        const char* className;
        const MetaObject* super;
        std::vector<const char*> writable;
        std::vector<const char*> readOnly;
        std::vector<const char*> slots;
        std::vector<const char*> signals;
    };
    const Row rows[] = {
        {&ForwardRenderer::GetStaticMetaObject(),
         "ForwardRenderer",
         &FrameGraphNode::GetStaticMetaObject(),
         {"surface"},
         {},
         {"SetSurface(Object*)"},
         {"SurfaceChanged(Object*)"}},
        {&RenderSurfaceSelector::GetStaticMetaObject(),
         "RenderSurfaceSelector",
         &FrameGraphNode::GetStaticMetaObject(),
         {"surface", "surfacePixelRatio"},
         {"externalRenderTargetSize"},
         {"SetSurface(Object*)", "SetSurfacePixelRatio(float)"},
         {"SurfaceChanged(Object*)", "ExternalRenderTargetSizeChanged(const Size&)",
          "SurfacePixelRatioChanged(float)"}},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(row.meta->GetClassName(), row.className);
        // Compared by address, since each class is described by its one static meta-object.
        EXPECT_EQ(row.meta->GetSuperClass(), row.super) << row.className;
        for (const char* name : row.writable) {
            const int index = row.meta->GetIndexProp(name);
            // Fatal, so that an index of -1 for an unknown name is not passed on to
            // GetPropByIndex.
            ASSERT_NE(index, -1) << row.className << "." << name;
            EXPECT_TRUE(row.meta->GetPropByIndex(index).IsWritable()) << row.className << "." << name;
        }
        for (const char* name : row.readOnly) {
            const int index = row.meta->GetIndexProp(name);
            ASSERT_NE(index, -1) << row.className << "." << name;
            EXPECT_FALSE(row.meta->GetPropByIndex(index).IsWritable()) << row.className << "." << name;
        }
        for (const char* slot : row.slots)
            EXPECT_NE(row.meta->GetIndexSlot(slot), -1) << row.className << "::" << slot;
        for (const char* signal : row.signals)
            EXPECT_NE(row.meta->GetIndexSignal(signal), -1) << row.className << "::" << signal;
    }

    // "surface" through reflection: a write goes through SetSurface.
    ForwardRenderer renderer;
    OffscreenSurface surface;
    const MetaObject& meta = ForwardRenderer::GetStaticMetaObject();
    const MetaProperty property = meta.GetPropByIndex(meta.GetIndexProp("surface"));
    // The cast makes the variant carry an Object*, the type SetSurface takes, rather than a
    // pointer to the derived class. The value read back is compared in the same form.
    EXPECT_TRUE(property.Write(&renderer, lyr_VariantFromValue(static_cast<Object*>(&surface))));
    EXPECT_EQ(renderer.GetSurface(), &surface);
    EXPECT_EQ(property.Read(&renderer), lyr_VariantFromValue(static_cast<Object*>(&surface)));
}

TEST(RenderSurfaceSelectorTest, PixelRatioNotifiesEverySetting)
{
    RenderSurfaceSelector selector;
    std::vector<float> seen;
    Object::Connect(&selector, &RenderSurfaceSelector::SurfacePixelRatioChanged, &selector,
                    [&](float r) { seen.push_back(r); });
    // There is no equality check here, unlike in the renderer's SetSurface: setting 1, 2 and 2
    // again gives three notifications, so a handler must cope with a ratio that has not changed.
    selector.SetSurfacePixelRatio(1.0f);
    selector.SetSurfacePixelRatio(2.0f);
    selector.SetSurfacePixelRatio(2.0f);
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 2.0f, 2.0f}));
    EXPECT_EQ(selector.GetSurfacePixelRatio(), 2.0f);
}

} // namespace
