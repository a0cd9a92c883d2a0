// Section planes without a context: the plane set, its ids and limits, unknown ids, the switches
// and the surface material's weak reference.

#include "graphics/lyr_cuttingutil.h"
#include "rendering/lyr_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>

namespace {

using LYR::CuttingUtil;
using LYR::SectionPlane;
using LYR::SectionPlaneId;

MbPlacement3D lyr_CutPlacementAt(double z)
{
    return MbPlacement3D(MbCartPoint3D(0, 0, z), MbVector3D(0, 0, 1));
}

// Zero is the answer for a refused plane, so no valid id may be zero. The set shows that the ids
// are distinct, the sorted list that they are reported in ascending order.
TEST(CuttingUtil, FourPlanesAtMostWithDistinctAscendingIds)
{
    CuttingUtil cut;
    EXPECT_EQ(CuttingUtil::maxCountPlanes, 4);
    std::list<SectionPlaneId> added;
    for (int i = 0; i < 4; ++i) {
        const SectionPlaneId id = cut.AddSectionPlane(lyr_CutPlacementAt(i));
        EXPECT_NE(id, 0u);
        added.push_back(id);
    }
    EXPECT_EQ(std::set<SectionPlaneId>(added.begin(), added.end()).size(), 4u);

    // The fifth plane is refused by its return value, and the list read afterwards shows that the
    // existing four were not replaced.
    EXPECT_EQ(cut.AddSectionPlane(lyr_CutPlacementAt(9)), 0u);
    const std::list<SectionPlaneId> listed = cut.GetSectionPlanes();
    EXPECT_EQ(listed.size(), 4u);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    added.sort();
    EXPECT_EQ(listed, added);

    // Room again after a deletion, under a new id.
    cut.DeleteSectionPlane(added.front());
    const SectionPlaneId again = cut.AddSectionPlane(lyr_CutPlacementAt(9));
    EXPECT_NE(again, 0u);
    // The list of old ids still holds the deleted one, so this also shows that a freed id is not
    // given out again. A caller with an old id can therefore not reach the new plane by mistake.
    EXPECT_EQ(std::count(added.begin(), added.end(), again), 0);
    EXPECT_EQ(cut.GetSectionPlanes().back(), again);
}

TEST(CuttingUtil, ANewPlaneIsEnabledClosedNotInvertedWithoutOutline)
{
    CuttingUtil cut;
    const SectionPlaneId id = cut.AddSectionPlane(lyr_CutPlacementAt(2));
    EXPECT_TRUE(cut.IsEnabled(id));
    EXPECT_TRUE(cut.IsClosedSectionPlane(id));
    EXPECT_FALSE(cut.IsInverted(id));
    EXPECT_FALSE(cut.IsEnabledWireframe(id));
    EXPECT_TRUE(cut.GetPlacement(id).IsSame(lyr_CutPlacementAt(2), 0.0));
    EXPECT_TRUE(cut.IsEnabled());

    // Each switch is moved away from its default before Init. A version of Init that built the
    // plane afresh would bring the defaults back and fail below.
    cut.Enable(id, false);
    cut.CloseSectionPlane(id, false);
    cut.Invert(id, true);
    cut.EnableWireframe(id, true);
    cut.Init(id, lyr_CutPlacementAt(-3));
    EXPECT_FALSE(cut.IsEnabled(id));
    EXPECT_FALSE(cut.IsClosedSectionPlane(id));
    EXPECT_TRUE(cut.IsInverted(id));
    EXPECT_TRUE(cut.IsEnabledWireframe(id));
    EXPECT_TRUE(cut.GetPlacement(id).IsSame(lyr_CutPlacementAt(-3), 0.0));
}

TEST(CuttingUtil, UnknownIdsAreIgnoredOrAnswerFalse)
{
    CuttingUtil cut;
    const SectionPlaneId id = cut.AddSectionPlane(lyr_CutPlacementAt(1));
    // Zero stands for the refused plane and id + 1000 for one never handed out. The setters are
    // called with true, so a false answer afterwards shows that no entry was created on the way.
    for (const SectionPlaneId unknown : {SectionPlaneId(0), id + 1000}) {
        cut.Enable(unknown, true);
        cut.Invert(unknown, true);
        cut.CloseSectionPlane(unknown, true);
        cut.EnableWireframe(unknown, true);
        cut.Init(unknown, lyr_CutPlacementAt(7));
        cut.SetSurfaceMaterial(unknown, std::make_shared<LYR::Material>());
        cut.DeleteSectionPlane(unknown);
        EXPECT_FALSE(cut.IsEnabled(unknown));
        EXPECT_FALSE(cut.IsInverted(unknown));
        EXPECT_FALSE(cut.IsClosedSectionPlane(unknown));
        EXPECT_FALSE(cut.IsEnabledWireframe(unknown));
    }
    EXPECT_EQ(cut.GetSectionPlanes(), std::list<SectionPlaneId>{id});
    EXPECT_TRUE(cut.GetPlacement(id).IsSame(lyr_CutPlacementAt(1), 0.0));

    // One default placement object for every unknown id, in every util.
    CuttingUtil other;
    // Held by reference and compared by address below: a placement returned for an unknown id is
    // shared, so its address says nothing about the util or the id asked for.
    const MbPlacement3D& first = cut.GetPlacement(id + 1);
    EXPECT_EQ(&first, &cut.GetPlacement(id + 2));
    EXPECT_EQ(&first, &other.GetPlacement(0));
    EXPECT_TRUE(first.IsSame(MbPlacement3D(), 0.0));
}

TEST(SectionPlane, InitKeepsTheInversionAndInvertActsOnChangesOnly)
{
    SectionPlane plane(lyr_CutPlacementAt(5));
    // The pointer is taken once and read after each later call, so the test also relies on the
    // coefficients being changed in place.
    const double* e = plane.GetParams();
    EXPECT_DOUBLE_EQ(e[2], 1.0);
    EXPECT_DOUBLE_EQ(e[3], -5.0);

    plane.Invert(true);
    // The plane through z = -2 is z + 2 = 0. With the inversion kept it becomes -z - 2 = 0, hence
    // -1 and -2.
    plane.Init(lyr_CutPlacementAt(-2));
    EXPECT_DOUBLE_EQ(e[2], -1.0);
    EXPECT_DOUBLE_EQ(e[3], -2.0);
    plane.Invert(false);
    // The repeated call must change nothing; a toggle would flip the signs to -1 and -2 again.
    plane.Invert(false);
    EXPECT_DOUBLE_EQ(e[2], 1.0);
    EXPECT_DOUBLE_EQ(e[3], 2.0);
    EXPECT_TRUE(plane.GetRect().IsEmpty());
}

TEST(SectionPlane, TheSurfaceMaterialIsAWeakReference)
{
    CuttingUtil cut;
    const SectionPlaneId id = cut.AddSectionPlane(lyr_CutPlacementAt(0));
    auto material = std::make_shared<LYR::Material>();
    SectionPlane plane(lyr_CutPlacementAt(0));
    plane.SetSurfaceMaterial(material);
    cut.SetSurfaceMaterial(id, material);
    // Both the free plane and the one in the util have been given the material, yet the test is
    // its sole owner.
    EXPECT_EQ(material.use_count(), 1);
    EXPECT_EQ(plane.GetSurfaceMaterial().lock(), material);
    material.reset();
    EXPECT_TRUE(plane.GetSurfaceMaterial().expired());
}

} // namespace
