// The placement triad in a view's event handler, without a context: nine view objects, replaced
// rather than stacked when the manager is set again; their matrices from the position; the letter
// strokes.

#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_placement3d.h"
#include "render/geometry/lyr_geompolylineobject.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_graphicview.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace LYR;

// The using-declarations make two base accessors public, so that tests can address view objects by
// index. The indices run in threes along X, Y and Z: 0, 3 and 6 are the axes, 1, 4 and 7 their
// ends, 2, 5 and 8 the letters.
class OpenPlacement : public Placement3D
{
public:
    using Placement3D::GetViewObject3D;
    using Placement3D::GetViewObject3DCount;
    OpenPlacement() : Placement3D(nullptr) {}
};

// Sends the local origin through the object's matrix, which leaves just the translation. A wrong
// rotation would not show here, hence the tip checks for the axes.
MbCartPoint3D Origin(const RenderObject& object)
{
    MbCartPoint3D p(0, 0, 0);
    p.Transform(object.GetMatrix());
    return p;
}

void ExpectPlacedPoint(const MbCartPoint3D& p, double x, double y, double z)
{
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

TEST(Placement3DTest, NineViewObjectsReplacedWhenTheManagerIsSetAgain)
{
    GraphicView view;
    auto* placement = new OpenPlacement;
    view.AddWidget(placement);
    ASSERT_EQ(placement->GetViewObject3DCount(), 9);
    EventHandler* handler = view.GetEventHandler();
    // Adding the widget already gave it nine view objects. If each further call stacked another
    // set, the count would be 27 after these two.
    placement->SetWidgetManager(handler);
    placement->SetWidgetManager(handler);
    ASSERT_EQ(placement->GetViewObject3DCount(), 9) << "no stacked copies";
    for (int i = 0; i < 9; ++i) {
        RenderObject* object = placement->GetViewObject3D(i);
        ASSERT_NE(object, nullptr) << i;
        EXPECT_FALSE(object->IsEmpty()) << i;
    }
    // Letters: six, six and five strokes of primitive kind.
    EXPECT_EQ(placement->GetViewObject3D(2)->GetGeometryCount(), 6u);
    EXPECT_EQ(placement->GetViewObject3D(5)->GetGeometryCount(), 6u);
    EXPECT_EQ(placement->GetViewObject3D(8)->GetGeometryCount(), 5u);
    // LetterStrokes reads end points through an unchecked static_cast, which relies on this type.
    EXPECT_NE(dynamic_cast<GeomSymbolPrimitive*>(placement->GetViewObject3D(2)->GetGeometryByIndex(0)), nullptr);
    view.RemoveWidget(placement->GetUniqueKey());
}

TEST(Placement3DTest, MatricesFollowThePosition)
{
    GraphicView view;
    auto* placement = new OpenPlacement;
    view.AddWidget(placement);
    placement->SetPosition(MbCartPoint3D(1, 2, 3));
    // Letters at d = 0.75 along their axes; ends at L = 0.5, turned onto their axes.
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(2)), 1.75, 2, 3);
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(5)), 1, 2.75, 3);
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(8)), 1, 2, 3.75);
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(1)), 1.5, 2, 3);
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(4)), 1, 2.5, 3);
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(7)), 1, 2, 3.5);
    // These three sit at the position itself, so their origins say nothing about direction.
    for (int axis : {0, 3, 6})
        ExpectPlacedPoint(Origin(*placement->GetViewObject3D(axis)), 1, 2, 3);
    // A unit step along local Z shows where an axis points: object 0 must carry it to (2, 2, 3),
    // one along X from the position, and object 3 to (1, 3, 3), one along Y.
    MbCartPoint3D tip(0, 0, 1);
    tip.Transform(placement->GetViewObject3D(0)->GetMatrix());
    ExpectPlacedPoint(tip, 2, 2, 3);
    tip = MbCartPoint3D(0, 0, 1);
    tip.Transform(placement->GetViewObject3D(3)->GetMatrix());
    ExpectPlacedPoint(tip, 1, 3, 3);

    // The same position again places nothing.
    placement->GetViewObject3D(2)->ResetMatrixToIdentityMatrix();
    // The identity matrix serves as a marker: had this call placed object 2 again, its origin
    // would read (1.75, 2, 3) and not (0, 0, 0).
    placement->SetPosition(MbCartPoint3D(1, 2, 3));
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(2)), 0, 0, 0);
    // A draw's update places everything again, at scale 1.
    placement->UpdateWidgetRep();
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(2)), 1.75, 2, 3);
    EXPECT_DOUBLE_EQ(placement->GetScale(), 1.0);

    // View objects the manager dropped are skipped.
    view.GetEventHandler()->RemoveViewObject3D(placement->GetViewObject3D(4)->GetUniqueKey());
    EXPECT_NO_THROW(placement->SetPosition(MbCartPoint3D(0, 0, 0)));
    // Object 5 comes after the removed object 4, so its new place shows that the pass does not
    // stop at the gap.
    ExpectPlacedPoint(Origin(*placement->GetViewObject3D(5)), 0, 0.75, 0);
    view.RemoveWidget(placement->GetUniqueKey());
}

TEST(Placement3DTest, WithoutAManagerNothingIsPlacedAndNothingThrows)
{
    // The constructor alone makes no view objects, so both calls must cope with an empty set.
    OpenPlacement placement;
    EXPECT_NO_THROW(placement.SetPosition(MbCartPoint3D(1, 1, 1)));
    EXPECT_NO_THROW(placement.UpdateWidgetRep());
    EXPECT_EQ(placement.GetViewObject3DCount(), 0);
}

TEST(Placement3DTest, LetterStrokes)
{
    // A letter without strokes, such as 'W' or lower-case 'x', still returns true and leaves the
    // object with no geometry.
    const struct {
        char letter;
        unsigned strokes;
    } rows[] = {{'X', 6}, {'Y', 6}, {'Z', 5}, {'W', 0}, {'x', 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.letter);
        // Declared before the render object and so destroyed after it.
        GeomPolylineObject owner;
        RenderObject object;
        EXPECT_TRUE(Placement3D::BuildAxisSymbol(object, Color(1, 2, 3, 255), row.letter, &owner));
        EXPECT_EQ(object.GetGeometryCount(), row.strokes);
        for (unsigned i = 0; i < object.GetGeometryCount(); ++i)
            EXPECT_TRUE(object.GetGeometryByIndex(i)->GetWireframeColor() == Color(1, 2, 3, 255));
    }
    GeomPolylineObject owner;
    RenderObject z;
    (void)Placement3D::BuildAxisSymbol(z, Color(0, 0, 255, 255), 'Z', &owner);
    const auto* first = static_cast<GeomSymbolPrimitive*>(z.GetGeometryByIndex(0));
    // The coordinates are compared exactly, without a tolerance. The first stroke of Z climbs from
    // y = 0.0264 to 0.06.
    EXPECT_EQ(first->GetFirstPoint().x, -0.042);
    EXPECT_EQ(first->GetFirstPoint().y, 0.0264);
    EXPECT_EQ(first->GetSecondPoint().y, 0.06);
}

} // namespace
