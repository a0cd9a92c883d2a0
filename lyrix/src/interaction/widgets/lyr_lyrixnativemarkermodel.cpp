/*
 * Builds the parts of the orientation triad and keeps a record of each. A MarkerWidgetItem maps
 * integer roles to values: BuildMarkerModel fills it with sizes, colour and material key, and the
 * builder methods read these back to create the geometry. Each builder hands its geometry to the
 * widget as a feature, and all but the letter builder write the render object's key into the item.
 * A rebuild empties the container and the items, refreshes the material colours, and only then
 * creates and places the new parts.
 */
#include "interaction/widgets/lyr_lyrixnativemarkermodel.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_geompolylineobject.h"
#include "render/geometry/lyr_primitiverep.h"
#include "rendering/lyr_material.h"

#include <zyn/constants.h>
#include <zyn/matrix.h>

#include <algorithm>
#include <cmath>

namespace LYR {

// ---- MarkerWidgetItem -----------------------------------------------------------------

MarkerWidgetItem::MarkerWidgetItem(int type)
{
    // SetData is virtual, but while this constructor runs the call reaches this class's version,
    // not an override in a derived class.
    SetItemType(type);
}

MarkerWidgetItem::~MarkerWidgetItem() = default;

Variant MarkerWidgetItem::GetData(int role) const
{
    const auto it = m_data.find(role);
    return it == m_data.end() ? Variant() : it->second;
}

void MarkerWidgetItem::SetData(int role, const Variant& value)
{
    const auto it = m_data.find(role);
    if (it != m_data.end()) {
        if (it->second == value)
            return;
        it->second = value;
        return;
    }
    m_data.emplace(role, value);
}

int MarkerWidgetItem::GetItemType() const
{
    const Variant value = GetData(TypeRole);
    // SetData accepts a value of any kind under any role, so the kind is checked before reading. A
    // colour stored under TypeRole reads as 0, which is NoItem.
    switch (value.GetType()) {
    case VariantType::Int:
    case VariantType::Float:
    case VariantType::Double:
        return value.GetInt();
    default:
        return 0;
    }
}

void MarkerWidgetItem::SetItemType(int type)
{
    SetData(TypeRole, Variant(type));
}

NodeKey MarkerWidgetItem::GetNodeKey() const
{
    const Variant value = GetData(NodeKeyRole);
    // A value of another kind counts as absent, so a caller has only NodeKey::ZERO to test for.
    return value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey::ZERO;
}

void MarkerWidgetItem::SetNodeKey(NodeKey key)
{
    SetData(NodeKeyRole, Variant(key));
}

Color MarkerWidgetItem::GetColor() const
{
    const Variant value = GetData(ColorRole);
    return value.GetType() == VariantType::Color ? value.GetColor() : Color::DEFINE_WHITE;
}

void MarkerWidgetItem::SetColor(const Color& color)
{
    SetData(ColorRole, Variant(color));
}

NodeKey MarkerWidgetItem::GetMaterialKey() const
{
    const Variant value = GetData(MaterialKeyRole);
    return value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey::ZERO;
}

void MarkerWidgetItem::SetMaterialKey(NodeKey key)
{
    SetData(MaterialKeyRole, Variant(key));
}

double MarkerWidgetItem::GetDouble(int role) const
{
    const Variant value = GetData(role);
    // Int and float are accepted too, so a radius stored as Variant(1) reads as 1.0. A size that
    // was never set reads as 0.0 without any error.
    switch (value.GetType()) {
    case VariantType::Int:
    case VariantType::Float:
    case VariantType::Double:
        return value.GetDouble();
    default:
        return 0.0;
    }
}

// ---- LyrixNativeMarkerModel -----------------------------------------------------------

namespace {

// Sizes are in the triad's own units, since the widget scales the finished triad by its bounding
// box. The cone is placed at the cylinder's height, 1.5, while the letter offset of 2.18 is a
// separate number that does not follow when the heights change.
constexpr double kBallRadius = 0.3;
constexpr double kCylinderRadius = 0.1;
constexpr double kCylinderHeight = 1.5;
constexpr double kConeRadius = 0.2;
constexpr double kConeHeight = 0.5;
// Where the letters stand along their axes.
constexpr double kLetterOffset = 2.18;
// Used for the edges of cylinders and cones; letters take the item's colour as it is.
constexpr int kWireDarkening = 200;

// End points of one line in the letter's own plane; z is 0 when the stroke is built.
struct MarkerStroke {
    double x1, y1, x2, y2;
};

// The strokes of a letter in units of its half height h.
std::vector<MarkerStroke> lyr_LetterStrokes(char letter, double h)
{
    // Each letter is centred on the origin and reaches h up and h down. With h = 0.18 the first
    // stroke of X, its upper left serif, runs from (-0.1764, 0.18) to (-0.0756, 0.18). Another
    // character gives no strokes.
    switch (letter) {
    case 'X':
        return {{-0.98 * h, h, -0.42 * h, h}, {0.42 * h, h, 0.98 * h, h},     {-0.7 * h, h, 0.7 * h, -h},
                {0.7 * h, h, -0.7 * h, -h},   {-0.98 * h, -h, -0.42 * h, -h}, {0.42 * h, -h, 0.98 * h, -h}};
    case 'Y':
        return {{-0.98 * h, h, -0.42 * h, h}, {0.42 * h, h, 0.98 * h, h}, {-0.7 * h, h, 0.0, 0.0},
                {0.0, 0.0, 0.7 * h, h},       {0.0, 0.0, 0.0, -h},        {-0.28 * h, -h, 0.28 * h, -h}};
    case 'Z':
        return {{-0.7 * h, 0.44 * h, -0.7 * h, h},
                {-0.7 * h, h, 0.7 * h, h},
                {0.7 * h, h, -0.7 * h, -h},
                {-0.7 * h, -h, 0.7 * h, -h},
                {0.7 * h, -h, 0.7 * h, -0.44 * h}};
    default:
        return {};
    }
}

Material* lyr_NewModelMaterial()
{
    // The material's own key doubles as the id of this extra user, and the model's destructor
    // detaches that same id.
    auto* material = new Material;
    // Counts as used while the model lives, whoever else lets go of it.
    material->AddObjectId(material->GetUniqueKey());
    return material;
}

} // namespace

LYR_OBJECT_IMPL(LyrixNativeMarkerModel)

LyrixNativeMarkerModel::LyrixNativeMarkerModel(OrientationMarkerWidget* widget)
    : AbstractRenderModel(widget), m_originMaterial(lyr_NewModelMaterial()), m_xMaterial(lyr_NewModelMaterial()),
      m_yMaterial(lyr_NewModelMaterial()), m_zMaterial(lyr_NewModelMaterial())
{
}

LyrixNativeMarkerModel::~LyrixNativeMarkerModel()
{
    // Materials still used by built geometries stay with them; those geometries delete them.
    for (Material* material : {m_originMaterial, m_xMaterial, m_yMaterial, m_zMaterial}) {
        // The model's own use has to go first, or the material would still count as used in the
        // test below and would not be deleted.
        material->DetachObjectId(material->GetUniqueKey());
        if (material->IsMaterialUnused())
            delete material;
    }
    // Items refer to materials by key and not by pointer, so they can go after them.
    Clear();
}

OrientationMarkerWidget* LyrixNativeMarkerModel::GetMarkerWidget() const
{
    // Looked up from the object parent on every call, so there is no second pointer to keep in
    // step; null when the parent is of another class.
    return dynamic_cast<OrientationMarkerWidget*>(GetParent());
}

void LyrixNativeMarkerModel::BuildModel()
{
    BuildMarkerModel();
}

void LyrixNativeMarkerModel::AddItem(MarkerWidgetItem* item)
{
    // The list owns its items, so the same pointer entered twice would be deleted twice by Clear.
    // Keeping null out lets GetItem read each entry without a test.
    if (item && std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        m_items.push_back(item);
}

MarkerWidgetItem* LyrixNativeMarkerModel::GetItem(const NodeKey& key) const
{
    for (MarkerWidgetItem* item : m_items) {
        if (item->GetNodeKey() == key)
            return item;
    }
    return nullptr;
}

void LyrixNativeMarkerModel::Clear()
{
    // Pointers obtained earlier from GetItem or GetItems are dangling after this.
    for (MarkerWidgetItem* item : m_items)
        delete item;
    m_items.clear();
}

void LyrixNativeMarkerModel::ItemModified(MarkerWidgetItem* /*item*/) {}

void LyrixNativeMarkerModel::UpdateMaterials()
{
    // Changes the existing materials in place, so their keys stay the same and the keys stored in
    // items still match.
    m_originMaterial->SetDiffuse(m_originColor);
    m_xMaterial->SetDiffuse(m_xColor);
    m_yMaterial->SetDiffuse(m_yColor);
    m_zMaterial->SetDiffuse(m_zColor);
}

Material* LyrixNativeMarkerModel::GetMaterialByKey(const NodeKey& key) const
{
    // Only the model's own four materials are searched, so an item needs one of their keys before
    // its part is built.
    for (Material* material : {m_originMaterial, m_xMaterial, m_yMaterial, m_zMaterial}) {
        if (material->GetUniqueKey() == key)
            return material;
    }
    LYR_ASSERT(false);
    return nullptr;
}

void LyrixNativeMarkerModel::BuildMarkerModel()
{
    OrientationMarkerWidget* pMarker = GetMarkerWidget();
    LYR_ASSERT(pMarker != nullptr);
    RenderContainer& container = *pMarker->GetRenderContainer();
    // Container and items are both emptied, or a second BuildModel would leave the old parts
    // beside the new ones.
    container.Clear();
    Clear();
    UpdateMaterials();

    auto* ball = new MarkerWidgetItem(MarkerWidgetItem::BallItem);
    // The values must be in the item before the builder is called, because the builder takes
    // radius and material from there and has no other source.
    ball->SetData(MarkerWidgetItem::BallRadiusRole, Variant(kBallRadius));
    ball->SetMaterialKey(m_originMaterial->GetUniqueKey());
    (void)container.AddObject(BuildOriginMarker(*ball), 0);
    AddItem(ball);

    struct Axis {
        char letter;
        // Refers to the model's colour member; the table does not outlive this call.
        const Color& color;
        Material* material;
    };
    const Axis axes[] = {{'X', m_xColor, m_xMaterial}, {'Y', m_yColor, m_yMaterial}, {'Z', m_zColor, m_zMaterial}};
    for (const Axis& axis : axes) {
        auto* cylinder = new MarkerWidgetItem(MarkerWidgetItem::AxisCylinderItem);
        cylinder->SetColor(axis.color);
        cylinder->SetMaterialKey(axis.material->GetUniqueKey());
        cylinder->SetData(MarkerWidgetItem::CylinderRadiusRole, Variant(kCylinderRadius));
        cylinder->SetData(MarkerWidgetItem::CylinderHeightRole, Variant(kCylinderHeight));
        // Held in a local until it has been turned below; the container receives it only at the
        // end of the loop body.
        RenderObject cylinderObject = BuildAxisMarker(*cylinder);
        AddItem(cylinder);

        auto* cone = new MarkerWidgetItem(MarkerWidgetItem::AxisConeItem);
        cone->SetColor(axis.color);
        cone->SetMaterialKey(axis.material->GetUniqueKey());
        cone->SetData(MarkerWidgetItem::ConeRadiusRole, Variant(kConeRadius));
        cone->SetData(MarkerWidgetItem::ConeHeightRole, Variant(kConeHeight));
        RenderObject coneObject = BuildArrowMarker(*cone);
        AddItem(cone);

        auto* letter = new MarkerWidgetItem(MarkerWidgetItem::AxisLetterItem);
        // Letters get a colour but no material key, since BuildAxisSymbol sets only the line
        // colour of its strokes.
        letter->SetColor(axis.color);
        RenderObject letterObject = BuildAxisSymbol(*letter, axis.letter);
        AddItem(letter);

        // The primitives stand along z: X and Y turn it onto their axis.
        if (axis.letter == 'Z') {
            // Z needs no turn: the cylinder stays as built, while cone and letter are only
            // shifted, by 1.5 and 2.18.
            coneObject.Translate(0.0, 0.0, kCylinderHeight);
            letterObject.Translate(0.0, 0.0, kLetterOffset);
        } else {
            MbMatrix3D r;
            MbVector3D along;
            if (axis.letter == 'X') {
                // A quarter turn about y takes the z direction (0, 0, 1) to (1, 0, 0).
                r.RotateAbout(MbVector3D(0.0, 1.0, 0.0), Math::PI / 2.0);
                along = MbVector3D(1.0, 0.0, 0.0);
            } else {
                // The angle is negative because a positive quarter turn about x would take z to
                // -y.
                r.RotateAbout(MbVector3D(1.0, 0.0, 0.0), -Math::PI / 2.0);
                along = MbVector3D(0.0, 1.0, 0.0);
            }
            // The matrix r grows from part to part, so the order of these lines matters. The
            // cylinder gets the turn alone, the cone the turn and 1.5 along the axis, and the
            // letter a further 2.18 - 1.5 = 0.68, which makes 2.18 in all.
            cylinderObject.MultMatrix(r);
            r.Move(along * kCylinderHeight);
            coneObject.MultMatrix(r);
            r.Move(along * (kLetterOffset - kCylinderHeight));
            letterObject.MultMatrix(r);
        }
        (void)container.AddObject(cylinderObject, 0);
        (void)container.AddObject(coneObject, 0);
        (void)container.AddObject(letterObject, 0);
    }
}

RenderObject LyrixNativeMarkerModel::BuildOriginMarker(MarkerWidgetItem& item)
{
    OrientationMarkerWidget* pOrientationMarkerWidget = GetMarkerWidget();
    LYR_ASSERT(pOrientationMarkerWidget != nullptr);
    GeometryRep* rep =
        SceneGenerator::Instance()->CreateSphere(item.GetDouble(MarkerWidgetItem::BallRadiusRole), nullptr);
    // The widget's features own the geometry and the render object only points at it, so the rep
    // is handed over here and not deleted.
    pOrientationMarkerWidget->AddFeature(rep);
    RenderObject object(*rep);
    object.GetGeometryByIndex(0)->ReplaceMainMaterial(GetMaterialByKey(item.GetMaterialKey()));
    // This is the key GetItem compares with, which leads from a render object back to its item.
    item.SetNodeKey(object.GetUniqueKey());
    return object;
}

RenderObject LyrixNativeMarkerModel::BuildAxisMarker(MarkerWidgetItem& item)
{
    OrientationMarkerWidget* pOrientationMarkerWidget = GetMarkerWidget();
    LYR_ASSERT(pOrientationMarkerWidget != nullptr);
    GeometryRep* rep =
        SceneGenerator::Instance()->CreateCylinder(item.GetDouble(MarkerWidgetItem::CylinderRadiusRole),
                                                   item.GetDouble(MarkerWidgetItem::CylinderHeightRole), nullptr);
    pOrientationMarkerWidget->AddFeature(rep);
    RenderObject object(*rep);
    WireframeGeometry* geometry = object.GetGeometryByIndex(0);
    // The edge colour comes from the item and not from the material, so ColorRole has to be set
    // before this call; without it the edges would be derived from white.
    geometry->SetWireframeColor(item.GetColor().GetDarker(kWireDarkening));
    geometry->ReplaceMainMaterial(GetMaterialByKey(item.GetMaterialKey()));
    item.SetNodeKey(object.GetUniqueKey());
    return object;
}

// Takes the same steps as BuildAxisMarker with the cone's roles. A change to edge colour or
// material in one is needed in the other if shaft and tip are to go on matching.
RenderObject LyrixNativeMarkerModel::BuildArrowMarker(MarkerWidgetItem& item)
{
    OrientationMarkerWidget* pOrientationMarkerWidget = GetMarkerWidget();
    LYR_ASSERT(pOrientationMarkerWidget != nullptr);
    GeometryRep* rep =
        SceneGenerator::Instance()->CreateCone(item.GetDouble(MarkerWidgetItem::ConeRadiusRole),
                                               item.GetDouble(MarkerWidgetItem::ConeHeightRole), nullptr);
    pOrientationMarkerWidget->AddFeature(rep);
    RenderObject object(*rep);
    WireframeGeometry* geometry = object.GetGeometryByIndex(0);
    geometry->SetWireframeColor(item.GetColor().GetDarker(kWireDarkening));
    geometry->ReplaceMainMaterial(GetMaterialByKey(item.GetMaterialKey()));
    item.SetNodeKey(object.GetUniqueKey());
    return object;
}

RenderObject LyrixNativeMarkerModel::BuildAxisSymbol(MarkerWidgetItem& item, char letter)
{
    OrientationMarkerWidget* pOrientationMarkerWidget = GetMarkerWidget();
    LYR_ASSERT(pOrientationMarkerWidget != nullptr);
    // Starts empty and is filled stroke by stroke. Each stroke goes into the object, which is
    // drawn, and into the rep, through which the widget's features own it.
    RenderObject object;
    auto* rep = new GeometryRep;
    const Color color = item.GetColor();
    // The half height of 0.18 makes a letter 0.36 high, in the same units as the cylinder and cone
    // sizes.
    for (const MarkerStroke& s : lyr_LetterStrokes(letter, 0.18)) {
        auto* stroke = new GeomSymbolMarker(MbCartPoint3D(s.x1, s.y1, 0.0), MbCartPoint3D(s.x2, s.y2, 0.0));
        stroke->SetWireframeColor(color);
        (void)object.AddGeometry(stroke);
        rep->AddGeometry(stroke);
    }
    pOrientationMarkerWidget->AddFeature(rep);
    return object;
}

} // namespace LYR
