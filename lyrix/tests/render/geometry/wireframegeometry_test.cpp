/*
 * Checks polyline storage, transparency counting and the shared ownership of materials, mostly
 * through small geometries built by hand. A geometry made without arguments acts as a wireframe
 * with its own colour, while one made with false works with materials. Materials are created with
 * plain new and live by use count, so geometries and render states that take one decide together
 * when it goes. Broken preconditions are checked by comparing the text of the failed condition, so
 * rewording such a condition in the library breaks these tests.
 */
#include "../../corelib/nodes/scene_test_support.h"
#include "geometry_test_support.h"
#include "polyline_geometry.h"

#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <gtest/gtest.h>

using namespace LYR;
using LYR::test::FailedCondition;
using LYR::test::PolylineGeometry;

namespace {

TEST(WireframeGeometryTest, PolylineSizesOffsetsAndIds)
{
    PolylineGeometry g;
    // Seven floats do not make whole points. The call is refused before anything is stored, so the
    // count below is still 0.
    EXPECT_EQ(FailedCondition([&] { (void)g.AddPoligonGroup(std::vector<float>(7, 0.0f)); }),
              "(floatVector.size() % 3) == 0");
    EXPECT_EQ(g.GetPolylineCount(), 0);
    const unsigned a = g.AddPoligonGroup(std::vector<float>(6, 1.0f));
    const unsigned b = g.AddPoligonGroup(std::vector<float>(9, 2.0f));
    // An empty polyline is accepted and takes an id and a place in the list like the others.
    const unsigned empty = g.AddPoligonGroup({});
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(empty, b + 1);
    EXPECT_EQ(g.GetPolylineCount(), 3);
    EXPECT_EQ(g.GetPolylineSize(0), 2);
    EXPECT_EQ(g.GetPolylineSize(1), 3);
    EXPECT_EQ(g.GetPolylineOffset(1), 2);
    // Offsets count points, not floats: 6 floats are 2 points and 9 are 3, giving 0, 2, 5. The
    // empty polyline repeats 5, and there is one entry more than there are polylines.
    EXPECT_EQ(g.Lines().GetOffsets(), (std::vector<int>{0, 2, 5, 5}));
    // Index 3 is one past the last polyline, although the offset list does have an entry there.
    EXPECT_THROW((void)g.GetPolylineSize(3), std::out_of_range);
    EXPECT_THROW((void)g.GetPolylineOffset(-1), std::out_of_range);
}

TEST(WireframeGeometryTest, SinglePointBox)
{
    PolylineGeometry g;
    EXPECT_TRUE(g.GetWireBoundingBox().IsEmpty());
    PolylineGeometry h;
    (void)h.AddPoligonGroup({1, 2, 3});
    const MbCube& box = h.GetWireBoundingBox();
    // A single point would give a box without volume, so it is widened by 0.01 each way: x = 1
    // starts at 0.99 and z = 3 ends at 3.01.
    EXPECT_NEAR(box.pmin.x, 0.99, 1e-6);
    EXPECT_NEAR(box.pmax.z, 3.01, 1e-6);
}

TEST(WireframeGeometryTest, TransparencyCountsColourAndMaterials)
{
    PolylineGeometry g;
    EXPECT_FALSE(g.IsTransparent());
    g.SetWireframeColor(Color(10, 20, 30, 128));
    EXPECT_TRUE(g.IsTransparent());
    g.SetWireframeColor(Color(10, 20, 30, 100));
    // Going from alpha 128 to 100 stays transparent, so the count must remain 1 and not climb with
    // each colour set.
    EXPECT_EQ(g.GetTransparentCount(), 1);
    g.SetWireframeColor(Color(10, 20, 30, 255));
    EXPECT_EQ(g.GetTransparentCount(), 0);

    PolylineGeometry mesh(false);
    auto* glass = new Material;
    glass->SetOpacity(0.5);
    auto* solid = new Material;
    mesh.AddMaterial(glass);
    mesh.AddMaterial(solid);
    EXPECT_TRUE(mesh.IsExistTransparentMaterials());
    // One opaque material among two keeps the geometry from being transparent as a whole; both
    // have to be.
    EXPECT_FALSE(mesh.IsTransparent());
    // The opacity changes after the material was added, so the geometry has to follow later
    // changes too.
    solid->SetOpacity(0.2);
    EXPECT_TRUE(mesh.IsTransparent());
    EXPECT_EQ(FailedCondition([&] { mesh.AddMaterial(glass); }), "iMaterial == d.m_materialHash.end()");
}

TEST(WireframeGeometryTest, ReplaceMainMaterial)
{
    PolylineGeometry g(false);
    auto* first = new Material;
    g.AddMaterial(first);
    // Replacing a material by itself must not release it on the way, as this geometry is its only
    // user.
    g.ReplaceMainMaterial(first);
    EXPECT_EQ(g.GetHeadMaterial(), first);
    Material* shared = new Material;
    PolylineGeometry other(false);
    other.AddMaterial(shared);
    g.ReplaceMainMaterial(shared);
    EXPECT_EQ(g.GetMaterialCount(), 1u);
    EXPECT_EQ(g.GetHeadMaterial(), shared);
    // One use by each geometry.
    EXPECT_EQ(shared->GetUseCount(), 2u);
    PolylineGeometry wire;
    EXPECT_EQ(FailedCondition([&] { wire.ReplaceMainMaterial(shared); }), "!d.m_bIsWireframe");
    EXPECT_THROW((void)g.GetMaterialById(NodeKey(424242)), std::out_of_range);
}

TEST(WireframeGeometryTest, ResetDropsTheColoursWithThePolylines)
{
    PolylineGeometry g;
    (void)g.AddPoligonGroup({0, 0, 0, 1, 1, 1});
    // Eight floats, four for each of the two points.
    g.AddWireframeColors(std::vector<float>(8, 1.0f));
    g.Clear();
    EXPECT_EQ(g.Lines().GetColorSize(), 0);
    EXPECT_TRUE(g.Lines().GetColors().empty());
    EXPECT_TRUE(g.IsWireframeEmpty());
}

TEST(RenderStateTest, MaterialsAreReleasedByTheirLastUser)
{
    auto* m = new Material;
    {
        RenderState state;
        state.AddSpecialMaterial(7, m, 0);
        state.AddSpecialMaterial(8, m, 0);
        RenderState copy(state);
        // Two keys in one state count as one use; the second use comes from the copy.
        EXPECT_EQ(m->GetUseCount(), 2u);
        EXPECT_FALSE(copy.IsSpecialMaterialsEmpty());
        // Changing the body index empties this state, while the copy keeps the material alive
        // until the block ends.
        state.SetCurrentBodyIndex(1);
        EXPECT_TRUE(state.IsSpecialMaterialsEmpty());
        state.SetSelected(true);
        EXPECT_EQ(state.GetRenderingState(), StateSelected);
        state.Unselect();
        EXPECT_EQ(state.GetRenderingState(), StateDefault);
    }
    // Deleted by the last state that left it: nothing to check but ASan's silence.
}

} // namespace
