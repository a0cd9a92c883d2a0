/*
 * Draws three coloured axes with end cones and stroke letters at a movable point. Nine prototypes
 * are made once, on the first creation with a manager, and handed to the manager as view objects;
 * after that only matrices change. SetPosition, the end of CreateViewObject3D and each refresh go
 * through UpdateWidgetRep to MoveObjectRep. Matrices and objects are matched by index alone, so
 * the order of creation (axis, end, letter for X, then Y, then Z) must equal the order of the
 * matrix table.
 */
#include "interaction/widgets/lyr_placement3d.h"

#include "corelib/kernel/lyr_color.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_geompolylineobject.h"
#include "render/geometry/lyr_primitiverep.h"
#include "rendering/lyr_material.h"

#include <zyn/constants.h>
#include <zyn/matrix.h>

namespace LYR {

namespace {

struct PlacementStroke {
    double x1, y1, x2, y2;
};

// The letters at one third of the orientation marker's size (half height 0.06).
const std::vector<PlacementStroke>& lyr_PlacementStrokes(char letter)
{
    // The short bars cap the ends of the diagonals: -0.0588 to -0.0252 is centred on -0.042, where
    // a diagonal starts.
    static const std::vector<PlacementStroke> x{{-0.0588, 0.06, -0.0252, 0.06},   {0.0252, 0.06, 0.0588, 0.06},
                                                {-0.042, 0.06, 0.042, -0.06},     {0.042, 0.06, -0.042, -0.06},
                                                {-0.0588, -0.06, -0.0252, -0.06}, {0.0252, -0.06, 0.0588, -0.06}};
    static const std::vector<PlacementStroke> y{{-0.0588, 0.06, -0.0252, 0.06}, {0.0252, 0.06, 0.0588, 0.06},
                                                {-0.042, 0.06, 0.0, 0.0},       {0.0, 0.0, 0.042, 0.06},
                                                {0.0, 0.0, 0.0, -0.06},         {-0.0168, -0.06, 0.0168, -0.06}};
    static const std::vector<PlacementStroke> z{{-0.042, 0.0264, -0.042, 0.06},
                                                {-0.042, 0.06, 0.042, 0.06},
                                                {0.042, 0.06, -0.042, -0.06},
                                                {-0.042, -0.06, 0.042, -0.06},
                                                {0.042, -0.06, 0.042, -0.0264}};
    // Shared empty list, so that an unknown letter can also return a reference and simply yields
    // no strokes.
    static const std::vector<PlacementStroke> none;
    switch (letter) {
    case 'X':
        return x;
    case 'Y':
        return y;
    case 'Z':
        return z;
    default:
        return none;
    }
}

MbMatrix3D lyr_PlacementTranslation(double x, double y, double z)
{
    MbMatrix3D m;
    m.Move(x, y, z);
    return m;
}

} // namespace

LYR_OBJECT_IMPL(Placement3D)

Placement3D::Placement3D(EventHandler* manager) : Widget(manager) {}

Placement3D::~Placement3D() = default;

void Placement3D::SetPosition(const MbCartPoint3D& position)
{
    if (position == m_position)
        return;
    // Stored even while there are no view objects; CreateViewObject3D applies it when they are
    // made.
    m_position = position;
    UpdateWidgetRep();
}

const MbCartPoint3D& Placement3D::GetPosition() const
{
    return m_position;
}

void Placement3D::UpdateWidgetRep()
{
    m_scale = 1.0;
    MoveObjectRep(m_position);
}

bool Placement3D::BuildAxisSymbol(RenderObject& object, const Color& color, char letter, Node* owner)
{
    for (const PlacementStroke& s : lyr_PlacementStrokes(letter)) {
        // The strokes lie flat in the plane z = 0, centred on the origin; the letter's place
        // beside its axis comes from the matrix alone.
        auto* stroke =
            new GeomSymbolPrimitive(MbCartPoint3D(s.x1, s.y1, 0.0), MbCartPoint3D(s.x2, s.y2, 0.0), owner);
        stroke->SetWireframeColor(color);
        (void)object.AddGeometry(stroke);
    }
    return true;
}

void Placement3D::CreateViewObject3D()
{
    // A second call (a new or the same manager) replaces the objects instead of stacking copies.
    RemoveViewObject3D();
    if (!GetWidgetManager())
        return;
    if (m_prototypes.empty()) {
        const double length = m_axisLength;
        const struct {
            char letter;
            Color color;
        } axes[] = {{'X', Color(255, 0, 0, 255)}, {'Y', Color(0, 255, 0, 255)}, {'Z', Color(0, 0, 255, 255)}};
        const SceneGenerator* generator = SceneGenerator::Instance();
        for (const auto& axis : axes) {
            // Sizes are fixed here from the axis length: with 0.5 the cylinder gets 0.01 and 0.5,
            // the cone 0.03 and 0.1.
            GeometryRep* axisRep = generator->CreateCylinder(0.02 * length, length, this);
            GeometryRep* endRep = generator->CreateCone(0.06 * length, 0.2 * length, this);
            // One material for both; the last geometry to let go of it deletes it.
            auto* material = new Material(axis.color);
            axisRep->GetGeomAt(0)->ReplaceMainMaterial(material);
            endRep->GetGeomAt(0)->ReplaceMainMaterial(material);
            m_prototypes.emplace_back(*axisRep);
            m_prototypes.emplace_back(*endRep);
            RenderObject letter;
            (void)BuildAxisSymbol(letter, axis.color, axis.letter, this);
            m_prototypes.push_back(letter);
        }
    }
    for (const RenderObject& object : m_prototypes)
        AddViewObject3D(object);
    UpdateWidgetRep();
}

void Placement3D::ResetViewObjectState() {}

void Placement3D::MoveObjectRep(const MbCartPoint3D& position)
{
    const double length = m_axisLength;
    const double k = 0.3 * length;
    // With length 0.5, k is 0.15 and d is 0.75, which puts the letter's centre beyond the cone
    // that starts at 0.5.
    const double d = length + k + 0.1;
    MbMatrix3D t;
    // The translation sits in row 3, so products apply from left to right: end * s * rx * t shifts
    // along Z first, then scales, turns and places.
    t.SetRow(3, position);
    MbMatrix3D s;
    s.ScaleX(m_scale);
    s.ScaleY(m_scale);
    s.ScaleZ(m_scale);
    // The parts are modelled along Z: a quarter turn about Y brings Z onto X, a negative one about
    // X brings Z onto Y.
    MbMatrix3D rx;
    rx.RotateAbout(MbVector3D(0.0, 1.0, 0.0), Math::PI / 2.0);
    MbMatrix3D ry;
    ry.RotateAbout(MbVector3D(1.0, 0.0, 0.0), -Math::PI / 2.0);
    const MbMatrix3D end = lyr_PlacementTranslation(0.0, 0.0, length);
    const MbMatrix3D matrices[] = {
        s * rx * t, end * s * rx * t, lyr_PlacementTranslation(d, 0.0, 0.0) * s * t,
        s * ry * t, end * s * ry * t, lyr_PlacementTranslation(0.0, d, 0.0) * s * t,
        s * t,      end * s * t,      lyr_PlacementTranslation(0.0, 0.0, d) * s * t,
    };
    const int count = GetViewObject3DCount();
    // The count is 0 before creation, and GetViewObject3D throws past the list, hence the second
    // bound.
    for (int i = 0; i < 9 && i < count; ++i) {
        if (RenderObject* object = GetViewObject3D(i))
            object->SetMatrix(matrices[i]);
    }
}

} // namespace LYR
