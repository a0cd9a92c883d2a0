// The orientation marker without a context: the ten render objects and items of its model in
// order, with their matrices, sizes, colours and materials; the item roles; the corner and its
// signal; what the widget publishes through reflection.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_lyrixnativemarkermodel.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/geometry/lyr_geompolylineobject.h"
#include "render/geometry/lyr_primitiverep.h"
#include "rendering/lyr_material.h"
#include "viewer/lyr_base_application.h"

#include <zyn/constants.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

using namespace LYR;

// Checks the numbers the widget holds right after construction, which already fills both its model
// and its render container. The fixture reads both sides: Model() gives the items and Objects()
// the render objects, and the two run in parallel, with the ball at 0 and then cylinder, cone and
// letter for X, Y and Z, so an axis begins at 1 + 3 * axis. Mapped sends a point through an
// object's matrix, which lets the tests compare positions instead of matrix elements. Building the
// model again replaces both lists, so lists taken earlier no longer describe the triad.
MbCartPoint3D Mapped(const RenderObject& object, const MbCartPoint3D& p)
{
    MbCartPoint3D q = p;
    q.Transform(object.GetMatrix());
    return q;
}

// A tolerance is needed because a turn by pi/2 is not exact in doubles: its cosine comes out near
// 6e-17 and not 0.
void ExpectMarkerPoint(const MbCartPoint3D& p, double x, double y, double z)
{
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

// Returns the failed condition by cutting the message before its file part: a text that starts
// with pMarker != nullptr in file "..." gives pMarker != nullptr. Without that part find returns
// npos and the whole message is kept. An empty result means that nothing was thrown; exceptions of
// other types pass through.
std::string MarkerFailedCondition(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        const std::string text = e.message().c_str();
        return text.substr(0, text.find(" in file \""));
    }
    return std::string();
}

class OrientationMarkerTest : public ::testing::Test
{
protected:
    // The cast is unchecked and relies on the widget having made a LyrixNativeMarkerModel for
    // itself.
    LyrixNativeMarkerModel& Model() { return *static_cast<LyrixNativeMarkerModel*>(m_widget.GetModel()); }
    std::vector<RenderObject*> Objects()
    {
        // Held in a local so that begin and end belong to one list; taken from two calls they
        // could come from two different copies.
        const std::list<RenderObject*> objects = m_widget.GetRenderContainer()->GetObjects();
        return {objects.begin(), objects.end()};
    }

    // Declared before the widget, so the application exists when the widget is built and is still
    // there when it is destroyed.
    BaseApplication m_application;
    OrientationMarkerWidget m_widget;
};

TEST_F(OrientationMarkerTest, TenObjectsAndItemsInOrder)
{
    const std::vector<RenderObject*> objects = Objects();
    const std::vector<MarkerWidgetItem*>& items = Model().GetItems();
    // Fatal, since the loop below indexes both lists up to 9.
    ASSERT_EQ(objects.size(), 10u);
    ASSERT_EQ(items.size(), 10u);
    // Ball, cylinder, cone and letter as 1 to 4, the last three repeated for each axis. Plain
    // numbers are used, so renumbering the enumerators would show up here.
    const int types[] = {1, 2, 3, 4, 2, 3, 4, 2, 3, 4};
    // The ball's item reports white although the ball is yellow: that colour is found in its
    // material alone, as checked further down.
    const Color colours[] = {Color::DEFINE_WHITE,   Color(255, 0, 0, 255), Color(255, 0, 0, 255),
                             Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 255, 0, 255),
                             Color(0, 255, 0, 255), Color(0, 0, 255, 255), Color(0, 0, 255, 255),
                             Color(0, 0, 255, 255)};
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->GetItemType(), types[i]);
        EXPECT_TRUE(items[i]->GetColor() == colours[i]);
        // Letters are strokes coloured through their wire colour, so they have no material, and no
        // key leads from the render object back to its item.
        if (types[i] == MarkerWidgetItem::AxisLetterItem) {
            EXPECT_EQ(items[i]->GetNodeKey(), NodeKey::ZERO) << "a letter's key is not kept";
            EXPECT_EQ(items[i]->GetMaterialKey(), NodeKey::ZERO);
            EXPECT_EQ(objects[i]->GetMaterialCount(), 0u);
        } else {
            EXPECT_EQ(items[i]->GetNodeKey(), objects[i]->GetUniqueKey());
            // The key has to lead back to this very item, not to an equal one.
            EXPECT_EQ(Model().GetItem(objects[i]->GetUniqueKey()), items[i]);
            const Material* material = objects[i]->GetGeometryByIndex(0)->GetHeadMaterial();
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetUniqueKey(), items[i]->GetMaterialKey());
        }
    }
    // A freshly generated key belongs to no item, and the lookup answers with null.
    EXPECT_EQ(Model().GetItem(NodeKey::GenerationKey()), nullptr);

    // Materials: the ball's yellow, then the axes' colours, as diffuse.
    EXPECT_TRUE(objects[0]->GetGeometryByIndex(0)->GetHeadMaterial()->GetDiffuse() == Color(255, 248, 0, 255));
    // Index 4 is the cylinder of Y, 1 + 3 * 1.
    EXPECT_TRUE(objects[4]->GetGeometryByIndex(0)->GetHeadMaterial()->GetDiffuse() == Color(0, 255, 0, 255));
    // The pointers are compared, so this asks for one shared Material and not for two alike.
    EXPECT_EQ(objects[1]->GetGeometryByIndex(0)->GetHeadMaterial(),
              objects[2]->GetGeometryByIndex(0)->GetHeadMaterial())
        << "cylinder and cone of an axis share its material";
    // Cylinders and cones get the axis colour darkened by 200 as wire colour.
    for (std::size_t i : {1u, 2u, 4u, 5u, 7u, 8u})
        EXPECT_TRUE(objects[i]->GetGeometryByIndex(0)->GetWireframeColor() == colours[i].GetDarker(200)) << i;
}

TEST_F(OrientationMarkerTest, SizesUnderTheirRoles)
{
    const std::vector<MarkerWidgetItem*>& items = Model().GetItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_DOUBLE_EQ(items[0]->GetDouble(MarkerWidgetItem::BallRadiusRole), 0.3);
    EXPECT_DOUBLE_EQ(items[1]->GetDouble(MarkerWidgetItem::CylinderRadiusRole), 0.1);
    EXPECT_DOUBLE_EQ(items[1]->GetDouble(MarkerWidgetItem::CylinderHeightRole), 1.5);
    EXPECT_DOUBLE_EQ(items[2]->GetDouble(MarkerWidgetItem::ConeRadiusRole), 0.2);
    EXPECT_DOUBLE_EQ(items[2]->GetDouble(MarkerWidgetItem::ConeHeightRole), 0.5);
    const std::vector<RenderObject*> objects = Objects();
    auto* sphere = dynamic_cast<const SphereRep*>(m_widget.GetFeatures()[0]);
    ASSERT_NE(sphere, nullptr) << "the ball's representation is the widget's first feature";
    EXPECT_DOUBLE_EQ(sphere->GetRadius(), 0.3);
    // Letters: screen-aligned strokes of the axis colour, six, six and five, h = 0.18.
    const unsigned strokes[] = {6, 6, 5};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The letters stand at 3, 6 and 9.
        const RenderObject& letter = *objects[3 + 3 * axis];
        ASSERT_EQ(letter.GetGeometryCount(), strokes[axis]);
        for (unsigned g = 0; g < letter.GetGeometryCount(); ++g) {
            auto* stroke = dynamic_cast<GeomSymbolMarker*>(letter.GetGeometryByIndex(g));
            ASSERT_NE(stroke, nullptr);
            EXPECT_TRUE(stroke->GetWireframeColor() == items[3 + 3 * axis]->GetColor());
            // Exactly zero, because a letter with any depth would push the triad's box beyond 2.18
            // on its axis.
            EXPECT_EQ(stroke->GetFirstPoint().z, 0.0);
        }
    }
    // The first stroke of the Z letter starts at x = -0.7 * 0.18, about -0.126. These values are
    // compared without tolerance, and 0.07919999999999999 is not the double nearest to 0.0792, so
    // merely reordering the arithmetic behind it can fail the test.
    const auto* z0 = static_cast<GeomSymbolMarker*>(objects[9]->GetGeometryByIndex(0));
    EXPECT_EQ(z0->GetFirstPoint().x, -0.7 * 0.18);
    EXPECT_EQ(z0->GetFirstPoint().y, 0.07919999999999999);
    EXPECT_EQ(z0->GetSecondPoint().y, 0.18);
}

// The primitives stand along z; X turns it onto x (+pi/2 about y), Y onto y (-pi/2 about x).
TEST_F(OrientationMarkerTest, MatricesTurnAndPlaceTheAxes)
{
    const std::vector<RenderObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 10u);
    EXPECT_TRUE(objects[0]->GetMatrix().IsSingle());
    const MbCartPoint3D origin(0, 0, 0);
    // A point one unit along z, not the end of a part: the cone is 0.5 high, so its own tip lies
    // at 1.5 + 0.5 = 2.0 while this point maps to 2.5.
    const MbCartPoint3D tip(0, 0, 1);
    // X
    ExpectMarkerPoint(Mapped(*objects[1], tip), 1, 0, 0);
    ExpectMarkerPoint(Mapped(*objects[1], origin), 0, 0, 0);
    // The turn leaves the origin where it is, so this shows the shift alone: the cone starts at
    // 1.5, where the cylinder ends.
    ExpectMarkerPoint(Mapped(*objects[2], origin), 1.5, 0, 0);
    ExpectMarkerPoint(Mapped(*objects[2], tip), 2.5, 0, 0);
    // The cylinder's 1.5, the cone's 0.5 and the letters' 0.18 add up to 2.18.
    ExpectMarkerPoint(Mapped(*objects[3], origin), 2.18, 0, 0);
    // Y
    ExpectMarkerPoint(Mapped(*objects[4], tip), 0, 1, 0);
    // The shift lies along y itself, so the turn has to act on the part before the move; in the
    // other order the offset would be turned as well.
    ExpectMarkerPoint(Mapped(*objects[5], origin), 0, 1.5, 0);
    ExpectMarkerPoint(Mapped(*objects[5], tip), 0, 2.5, 0);
    ExpectMarkerPoint(Mapped(*objects[6], origin), 0, 2.18, 0);
    // Z
    EXPECT_TRUE(objects[7]->GetMatrix().IsSingle());
    ExpectMarkerPoint(Mapped(*objects[8], origin), 0, 0, 1.5);
    ExpectMarkerPoint(Mapped(*objects[8], tip), 0, 0, 2.5);
    ExpectMarkerPoint(Mapped(*objects[9], origin), 0, 0, 2.18);

    const MbCube box = m_widget.GetBoundingBox();
    ASSERT_FALSE(box.IsEmpty());
    // The ball's radius of 0.3 sets the near end, as the cylinders and cones reach only 0.1 and
    // 0.2 to the side. The tolerance is wider than at the far end, since a faceted sphere need not
    // have a vertex exactly at -0.3.
    EXPECT_NEAR(box.pmin.x, -0.3, 0.02);
    // The letters, flat in their own plane, end the box at 2.18 on every axis.
    EXPECT_NEAR(box.pmax.x, 2.18, 1e-6);
    EXPECT_NEAR(box.pmax.y, 2.18, 1e-6);
    EXPECT_NEAR(box.pmax.z, 2.18, 1e-6);
}

TEST_F(OrientationMarkerTest, BuildingAgainReplacesTheTriad)
{
    // A copy of the key is kept and not the object's pointer, because BuildModel replaces the
    // object.
    const NodeKey firstBefore = Objects().front()->GetUniqueKey();
    const std::size_t features = m_widget.GetFeatures().size();
    Model().BuildModel();
    const std::vector<RenderObject*> after = Objects();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(Model().GetItems().size(), 10u);
    EXPECT_NE(after[0]->GetUniqueKey(), firstBefore);
    // Objects and items are replaced, but features add up: the representations of the first build
    // stay in the widget's list, so a second build doubles its size.
    EXPECT_EQ(m_widget.GetFeatures().size(), 2 * features) << "new representations each time";
}

TEST_F(OrientationMarkerTest, AModelNeedsAMarkerAsParent)
{
    // A null parent is accepted at construction; the assertion comes when the model is built.
    LyrixNativeMarkerModel orphan(nullptr);
    EXPECT_EQ(MarkerFailedCondition([&] { orphan.BuildModel(); }), "pMarker != nullptr");
}

TEST(MarkerWidgetItemTest, RolesReadTheirKindsAndFallBack)
{
    MarkerWidgetItem item(MarkerWidgetItem::AxisConeItem);
    EXPECT_EQ(item.GetItemType(), 3);
    // Each value is stored under two roles, one read as an integer and one as a double. The float
    // 3.75 is cut to 3 and not rounded to 4, and as a double it is exactly 3.75. A bool, a text
    // and an empty value all read as 0; even the text 7 is not parsed.
    const struct {
        const char* name;
        Variant value;
        int type;
        double number;
    } rows[] = {
        {"int", Variant(2), 2, 2.0},     {"float", Variant(3.75f), 3, 3.75}, {"double", Variant(4.5), 4, 4.5},
        {"bool", Variant(true), 0, 0.0}, {"text", Variant("7"), 0, 0.0},     {"empty", Variant(), 0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Overwrites the row before, so an unusable value has to read as 0 and not as the number
        // left from earlier: true follows 4.5 here.
        item.SetData(MarkerWidgetItem::TypeRole, row.value);
        item.SetData(MarkerWidgetItem::ConeHeightRole, row.value);
        EXPECT_EQ(item.GetItemType(), row.type);
        EXPECT_DOUBLE_EQ(item.GetDouble(MarkerWidgetItem::ConeHeightRole), row.number);
    }

    EXPECT_EQ(item.GetNodeKey(), NodeKey::ZERO);
    EXPECT_EQ(item.GetMaterialKey(), NodeKey::ZERO);
    EXPECT_TRUE(item.GetColor() == Color::DEFINE_WHITE);
    // The white returned above is a fallback made up on reading; asking for it stores nothing
    // under the role.
    EXPECT_TRUE(item.GetData(MarkerWidgetItem::ColorRole).IsEmpty());
    item.SetData(MarkerWidgetItem::ColorRole, Variant(5));
    EXPECT_TRUE(item.GetColor() == Color::DEFINE_WHITE) << "not a colour";
    item.SetData(MarkerWidgetItem::NodeKeyRole, Variant(1.0));
    EXPECT_EQ(item.GetNodeKey(), NodeKey::ZERO) << "not a key";

    const NodeKey key = NodeKey::GenerationKey();
    item.SetNodeKey(key);
    item.SetMaterialKey(key);
    item.SetColor(Color(1, 2, 3, 4));
    EXPECT_EQ(item.GetNodeKey(), key);
    EXPECT_EQ(item.GetMaterialKey(), key);
    EXPECT_TRUE(item.GetColor() == Color(1, 2, 3, 4));

    MarkerWidgetItem copy(item);
    item.SetColor(Color(9, 9, 9, 255));
    EXPECT_TRUE(copy.GetColor() == Color(1, 2, 3, 4)) << "copies are independent";
}

TEST_F(OrientationMarkerTest, TheCornerIsAnnouncedOnceAndPublished)
{
    std::vector<OrientationMarkerWidget::Corner> seen;
    Object::Connect(&m_widget, &OrientationMarkerWidget::CornerModified, &m_widget,
                    [&](OrientationMarkerWidget::Corner corner) { seen.push_back(corner); });
    EXPECT_EQ(m_widget.GetCorner(), OrientationMarkerWidget::BottomRight);
    // This is already the corner, so nothing is announced. Of the three calls to SetCorner just
    // the first with TopLeft reaches the list.
    m_widget.SetCorner(OrientationMarkerWidget::BottomRight);
    EXPECT_TRUE(seen.empty());
    m_widget.SetCorner(OrientationMarkerWidget::TopLeft);
    m_widget.SetCorner(OrientationMarkerWidget::TopLeft);
    EXPECT_EQ(seen, std::vector<OrientationMarkerWidget::Corner>{OrientationMarkerWidget::TopLeft});
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    m_widget.GetCornerRect(x0, y0, x1, y1);
    // The variables start at 0, so the inverted rectangle comes from the widget and marks one that
    // is still to be computed.
    EXPECT_LT(x1, x0) << "not computed before a drawing";

    const MetaObject& meta = OrientationMarkerWidget::GetStaticMetaObject();
    EXPECT_EQ(meta.GetSuperClass(), &Widget3DBasic::GetStaticMetaObject());
    // The counts include what the base classes publish, so the offset is subtracted to get this
    // class's own. The getters below are called with indices that start at 0 for the class's own
    // entries.
    ASSERT_EQ(meta.GetEnumCount() - meta.GetEnumOffset(), 1);
    EXPECT_STREQ(meta.GetEnumByIndex(0).GetName(), "Corner");
    ASSERT_EQ(meta.GetPropCount() - meta.GetPropOffset(), 1);
    const MetaProperty corner = meta.GetPropByIndex(0);
    EXPECT_STREQ(corner.GetName(), "corner");
    EXPECT_STREQ(corner.GetTypeName(), "OrientationMarkerWidget::Corner");
    EXPECT_TRUE(corner.IsWritable());
    // The signature names the argument type without the class prefix that GetTypeName carries, so
    // a lookup by signature needs the short form.
    EXPECT_EQ(std::string(corner.GetNotifySignal().MethodSignature().c_str()), "CornerModified(Corner)");
    std::vector<std::string> methods;
    for (int i = 0; i < meta.GetMethodCount() - meta.GetMethodOffset(); ++i)
        methods.emplace_back(meta.GetMethodByIndex(i).MethodSignature().c_str());
    // Sorted to be independent of the order of registration. Capitals come before small letters in
    // a plain comparison, which puts lyr_OnProcessed last.
    std::sort(methods.begin(), methods.end());
    ASSERT_EQ(methods.size(), 4u);
    EXPECT_EQ(methods[0], "CornerModified(Corner)");
    EXPECT_EQ(methods[1], "SetCorner(Corner)");
    // A search that may match at position 0 alone, so it tests the beginning of the signature and
    // leaves the parameters open.
    EXPECT_EQ(methods[2].rfind("ViewportSizeModified(", 0), 0u) << "the slot the viewport's signal is tied to";
    EXPECT_EQ(methods[3], "lyr_OnProcessed(float)");
}

} // namespace
