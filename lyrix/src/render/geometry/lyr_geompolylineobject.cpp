/*
 * Builds wire shapes as groups of float triples in the wireframe base and draws each group as a
 * line strip. Segments and circles turn their parameters into points and pass them to AddPolyline,
 * while the symbol strokes reuse the segment and change only the matrix it is drawn under. Adding
 * a polyline neither replaces the earlier ones nor touches the cached box, so a rebuild calls
 * Clear before BuildWireframe. The protected constructors leave JoinOnConstruction to the public
 * ones, which call it once the initial content is in place.
 */
#include "render/geometry/lyr_geompolylineobject.h"

#include "corelib/lyr_string.h"
#include "opengl/lyr_opengl.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

#include <zyn/constants.h>
#include <zyn/curves.h>
#include <zyn/mesh.h>
#include <zyn/placement.h>
#include <zyn/spaceitem.h>

#include <memory>

namespace LYR {

// ---- GeomPolylineObject ---------------------------------------------------------------

LYR_OBJECT_IMPL(GeomPolylineObject)

GeomPolylineObject::GeomPolylineObject(Node* parent) : GeomPolylineObject(*new WireframeGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

// Does not call JoinOnConstruction: the public constructor that supplied the private object does
// so itself, and a call here would make it run twice.
GeomPolylineObject::GeomPolylineObject(WireframeGeometryPrivate& d, Node* parent) : WireframeGeometry(d, parent)
{
    SetObjectName(String("GeomPolylineObject"));
    SetWireframe(true);
}

GeomPolylineObject::~GeomPolylineObject() = default;

unsigned GeomPolylineObject::AddPolyline(const std::vector<MbCartPoint3D>& points)
{
    // Flattens the points in order, so (0, 0, 0) and (10, 0, 0) become the six floats 0, 0, 0, 10,
    // 0, 0. Floats keep 24 significant bits: a coordinate of 16777217 is stored as 16777216, so
    // detail is lost far from the origin.
    std::vector<float> coordinates;
    coordinates.reserve(points.size() * 3);
    for (const MbCartPoint3D& p : points) {
        coordinates.push_back(static_cast<float>(p.x));
        coordinates.push_back(static_cast<float>(p.y));
        coordinates.push_back(static_cast<float>(p.z));
    }
    return AddPoligonGroup(coordinates);
}

unsigned GeomPolylineObject::AddPolyline(const std::vector<MbFloatPoint3D>& points)
{
    std::vector<float> coordinates;
    coordinates.reserve(points.size() * 3);
    for (const MbFloatPoint3D& p : points) {
        coordinates.push_back(p.x);
        coordinates.push_back(p.y);
        coordinates.push_back(p.z);
    }
    return AddPoligonGroup(coordinates);
}

unsigned GeomPolylineObject::AddPolyline(const std::vector<float>& coordinates)
{
    return AddPoligonGroup(coordinates);
}

void GeomPolylineObject::Clear()
{
    ClearWireframe();
    lyr_d().m_pBoundingBox.reset();
}

bool GeomPolylineObject::IsEmpty() const
{
    return IsWireframeEmpty();
}

const MbCube& GeomPolylineObject::GetBoundingBox()
{
    WireframeGeometryPrivate& d = lyr_d();
    if (IsBoundingBoxValid())
        return *d.m_pBoundingBox;
    // Starting from the kernel's empty box makes the union equal to the box of the wire alone.
    // With no polylines the empty box itself is cached.
    d.m_pBoundingBox = std::make_unique<MbCube>();
    if (!IsWireframeEmpty())
        *d.m_pBoundingBox |= GetWireBoundingBox();
    return *d.m_pBoundingBox;
}

void GeomPolylineObject::OpenGLDraw(const RenderState& state)
{
    // A line strip does not join its last point to its first, so a closed shape needs the first
    // point repeated at the end of its group.
    if (!IsWireframeEmpty())
        OGLDrawWireframe(state, GL_LINE_STRIP);
}

// ---- GeomLineSegmentObject ------------------------------------------------------------

LYR_OBJECT_IMPL(GeomLineSegmentObject)

GeomLineSegmentObject::GeomLineSegmentObject(Node* parent)
    : GeomPolylineObject(*new WireframeGeometryPrivate, parent)
{
    SetObjectName(String("GeomLineSegmentObject"));
    lyr_d().JoinOnConstruction();
}

GeomLineSegmentObject::GeomLineSegmentObject(const MbCartPoint3D& first, const MbCartPoint3D& second, Node* parent)
    : GeomLineSegmentObject(*new WireframeGeometryPrivate, first, second, parent)
{
    lyr_d().JoinOnConstruction();
}

GeomLineSegmentObject::GeomLineSegmentObject(WireframeGeometryPrivate& d, const MbCartPoint3D& first,
                                             const MbCartPoint3D& second, Node* parent)
    : GeomPolylineObject(d, parent), m_first(first), m_second(second)
{
    SetObjectName(String("GeomLineSegmentObject"));
    // Not virtual here: a derived class is not built yet, and none overrides Clear.
    GeomPolylineObject::Clear();
    BuildWireframe();
}

GeomLineSegmentObject::~GeomLineSegmentObject() = default;

void GeomLineSegmentObject::InitSegment(const MbCartPoint3D& first, const MbCartPoint3D& second)
{
    m_first = first;
    m_second = second;
    // Without this the old segment would remain as a further group beside the new one, and the
    // cached box would still describe it.
    Clear();
    BuildWireframe();
}

void GeomLineSegmentObject::BuildWireframe()
{
    (void)AddPolyline(std::vector<MbCartPoint3D>{m_first, m_second});
}

// ---- GeomCircleObject -----------------------------------------------------------------

LYR_OBJECT_IMPL(GeomCircleObject)

GeomCircleObject::GeomCircleObject(double radius, Node* parent)
    : GeomPolylineObject(*new WireframeGeometryPrivate, parent), m_radius(radius), m_deviation(0.2)
{
    SetObjectName(String("GeomCircleObject"));
    BuildWireframe();
    lyr_d().JoinOnConstruction();
}

GeomCircleObject::GeomCircleObject(Node* parent)
    : GeomPolylineObject(*new WireframeGeometryPrivate, parent), m_radius(10.0), m_deviation(Math::visualSag)
{
    SetObjectName(String("GeomCircleObject"));
    BuildWireframe();
    lyr_d().JoinOnConstruction();
}

GeomCircleObject::~GeomCircleObject() = default;

void GeomCircleObject::SetDeviation(double deviation)
{
    // NaN compares unequal even to itself, so setting NaN rebuilds the circle each time.
    if (deviation == m_deviation)
        return;
    m_deviation = deviation;
    Clear();
    BuildWireframe();
}

void GeomCircleObject::BuildWireframe()
{
    // The same radius on both half-axes and a parameter range from 0 to 2π, one full turn, make
    // this arc a circle.
    const MbArc arc(MbPlacement(), m_radius, m_radius, 0.0, 6.283185307179586, 1);
    // The contour shares the arc; releasing the contour frees both.
    auto* contour = new MbContour3D(std::vector<MbCurve3D*>{new MbArc3D(arc, MbPlacement3D())}, true);
    // Holds a reference for the length of this method. The guard below gives it back on each way
    // out, also when the tessellation or AddPolyline throws.
    contour->AddRef();
    struct Release {
        MbContour3D* contour;
        ~Release() { contour->Release(); }
    } const release{contour};

    MbMesh mesh(false);
    // The deviation bounds the gap between chord and arc. With radius 10 and deviation 0.2 a chord
    // may span 2 * acos(0.98), about 0.4 radians, so a full turn needs at least 16 chords.
    contour->CalculateWire(MbStepData(1, m_deviation), mesh);
    std::vector<MbCartPoint3D> points;
    for (std::size_t i = 0; i < mesh.PolygonsCount(); ++i) {
        const MbPolygon3D* polygon = mesh.GetPolygon(i);
        if (!polygon)
            continue;
        // One vector serves all polygons, so it is emptied each time; otherwise a strip would
        // begin with the points of the one before.
        points.clear();
        points.reserve(polygon->Count());
        for (std::size_t j = 0; j < polygon->Count(); ++j) {
            MbCartPoint3D p;
            // A point the kernel does not deliver is left out, and the strip then runs straight
            // between its neighbours.
            if (polygon->GetPoint(j, p))
                points.push_back(p);
        }
        (void)AddPolyline(points);
    }
    const double width = static_cast<double>(mesh.GetWidth());
    SetLineWidth(width == 0.0 ? 1.0 : width);
}

// ---- Symbol strokes -------------------------------------------------------------------

MbMatrix3D lyr_ScreenAlignedMatrix(const MbMatrix3D& modelView)
{
    // Only the scale and the translation of the model-view go into the result; its rotation is
    // dropped, which is what turns the stroke to the viewer. A model-view that scales by 2, turns
    // by 90 degrees about Z and moves the origin to (5, 0, -3) gives the rows (2, 0, 0), (0, 2,
    // 0), (0, 0, 2) and the translation (5, 0, -3).
    const MbVector3D x(1.0, 0.0, 0.0);
    const MbVector3D y(0.0, 1.0, 0.0);
    MbVector3D z = x | y;
    z.Normalize();
    MbCartPoint3D origin(0.0, 0.0, 0.0);
    origin.Transform(modelView);
    return MbMatrix3D(x * modelView.GetScaleX(), y * modelView.GetScaleY(), z * modelView.GetScaleZ(), origin);
}

namespace {

// Loads the stroke's screen-aligned matrix over the current model-view for `draw`.
template <class Draw>
void lyr_DrawScreenAligned(Draw&& draw)
{
    double m[16];
    ::glGetDoublev(GL_MODELVIEW_MATRIX, m);
    MbMatrix3D modelView;
    modelView.SetData(m);
    // The result is loaded in place of the current matrix, not multiplied onto it, so it has to
    // contain the camera's scale and the transformed origin already.
    const MbMatrix3D aligned = lyr_ScreenAlignedMatrix(modelView);
    ::glPushMatrix();
    ::glLoadMatrixd(aligned.GetData());
    // Restores the caller's matrix when the scope ends, also if `draw` throws, which keeps the
    // matrix stack balanced.
    struct Pop {
        ~Pop() { ::glPopMatrix(); }
    } const pop;
    draw();
}

} // namespace

LYR_OBJECT_IMPL(GeomSymbolMarker)

GeomSymbolMarker::GeomSymbolMarker(const MbCartPoint3D& first, const MbCartPoint3D& second, Node* parent)
    : GeomLineSegmentObject(*new WireframeGeometryPrivate, first, second, parent)
{
    lyr_d().JoinOnConstruction();
}

GeomSymbolMarker::~GeomSymbolMarker() = default;

void GeomSymbolMarker::OpenGLDraw(const RenderState& state)
{
    if (IsWireframeEmpty())
        return;
    // The qualified call runs the base drawing directly; an unqualified one would dispatch back to
    // this override and recurse without end.
    lyr_DrawScreenAligned([&] { GeomPolylineObject::OpenGLDraw(state); });
}

LYR_OBJECT_IMPL(GeomSymbolPrimitive)

GeomSymbolPrimitive::GeomSymbolPrimitive(const MbCartPoint3D& first, const MbCartPoint3D& second, Node* parent)
    : GeomLineSegmentObject(*new WireframeGeometryPrivate, first, second, parent)
{
    lyr_d().JoinOnConstruction();
}

GeomSymbolPrimitive::~GeomSymbolPrimitive() = default;

void GeomSymbolPrimitive::OpenGLDraw(const RenderState& state)
{
    // An empty object still goes through the matrix read and the push and pop here; the base
    // method then finds no polylines and draws nothing.
    lyr_DrawScreenAligned([&] { GeomPolylineObject::OpenGLDraw(state); });
}

} // namespace LYR
