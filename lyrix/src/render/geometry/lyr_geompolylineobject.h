#pragma once

// Wire primitives: polylines given as point lists, a straight segment, and a full circle that the
// kernel tessellates within a chordal deviation; and the screen-aligned strokes of axis letters.
// All are wireframe geometries drawn as line strips, one strip per polyline group. Used on the
// thread that owns the geometry.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/values3d.h>

#include <vector>

namespace LYR {

class LYR_API GeomPolylineObject : public WireframeGeometry
{
    LYR_OBJECT(GeomPolylineObject, WireframeGeometry)

public:
    // A wireframe without polylines.
    explicit GeomPolylineObject(Node* parent = nullptr);
    ~GeomPolylineObject() override;

    // One group of the points in order (narrowed to floats); returns the group id. The cached box
    // is left alone: a caller adding to a non-empty object calls Clear first.
    unsigned AddPolyline(const std::vector<MbCartPoint3D>& points);
    unsigned AddPolyline(const std::vector<MbFloatPoint3D>& points);
    // x, y, z triples (lyr_Assert "(floatVector.size() % 3) == 0" otherwise).
    unsigned AddPolyline(const std::vector<float>& coordinates);

    // Drops the polylines and the cached box; materials, colour and width stay.
    void Clear() override;
    [[nodiscard]] bool IsEmpty() const;
    // Cached until Clear; an empty object gives the kernel's empty box.
    [[nodiscard]] const MbCube& GetBoundingBox() override;

protected:
    GeomPolylineObject(WireframeGeometryPrivate& d, Node* parent);

    // Every group as a line strip; nothing for an empty object.
    void OpenGLDraw(const RenderState& state) override;
};

class LYR_API GeomLineSegmentObject : public GeomPolylineObject
{
    LYR_OBJECT(GeomLineSegmentObject, GeomPolylineObject)

public:
    // Empty; both points at the origin.
    explicit GeomLineSegmentObject(Node* parent = nullptr);
    // The segment built.
    GeomLineSegmentObject(const MbCartPoint3D& first, const MbCartPoint3D& second, Node* parent = nullptr);
    ~GeomLineSegmentObject() override;

    // Stores the points, clears and builds again, also for the same points.
    void InitSegment(const MbCartPoint3D& first, const MbCartPoint3D& second);
    [[nodiscard]] const MbCartPoint3D& GetFirstPoint() const { return m_first; }
    [[nodiscard]] const MbCartPoint3D& GetSecondPoint() const { return m_second; }

protected:
    GeomLineSegmentObject(WireframeGeometryPrivate& d, const MbCartPoint3D& first, const MbCartPoint3D& second,
                          Node* parent);

private:
    // Adds the two-point polyline; the callers clear first.
    void BuildWireframe();

    MbCartPoint3D m_first;
    MbCartPoint3D m_second;
};

class LYR_API GeomCircleObject : public GeomPolylineObject
{
    LYR_OBJECT(GeomCircleObject, GeomPolylineObject)

public:
    // A circle in the XY plane about the origin, tessellated with the deviation 0.2.
    explicit GeomCircleObject(double radius, Node* parent = nullptr);
    // Radius 10, deviation the kernel's visual sag at this moment (later changes of the global
    // sag do not reach it).
    explicit GeomCircleObject(Node* parent = nullptr);
    ~GeomCircleObject() override;

    [[nodiscard]] double GetRadius() const { return m_radius; }
    [[nodiscard]] double GetDeviation() const { return m_deviation; }
    // The stored value again (compared exactly) does nothing; otherwise stores it and builds the
    // circle anew. A deviation the kernel cannot use (zero, negative, NaN) makes it use its visual
    // sag, with its chord count bounded.
    void SetDeviation(double deviation);

private:
    // One group per polygon of the kernel's wire (empty ones too), and the mesh's line width
    // (1 when it has none); the callers clear first.
    void BuildWireframe();

    double m_radius;
    double m_deviation;
};

// The strokes of axis letters: segments in the XY plane that are drawn facing the viewer, at the
// scale of the model-view and where the local origin lands. The orientation marker's letters.
class LYR_API GeomSymbolMarker : public GeomLineSegmentObject
{
    LYR_OBJECT(GeomSymbolMarker, GeomLineSegmentObject)

public:
    GeomSymbolMarker(const MbCartPoint3D& first, const MbCartPoint3D& second, Node* parent = nullptr);
    ~GeomSymbolMarker() override;

protected:
    // Reads the current fixed-function model-view (GL_MODELVIEW_MATRIX), which therefore must
    // hold the camera; nothing at all for an empty object.
    void OpenGLDraw(const RenderState& state) override;
};

// The same strokes for the placement widget's letters.
class LYR_API GeomSymbolPrimitive : public GeomLineSegmentObject
{
    LYR_OBJECT(GeomSymbolPrimitive, GeomLineSegmentObject)

public:
    GeomSymbolPrimitive(const MbCartPoint3D& first, const MbCartPoint3D& second, Node* parent = nullptr);
    ~GeomSymbolPrimitive() override;

protected:
    void OpenGLDraw(const RenderState& state) override;
};

// The screen-aligned matrix of a stroke under the model-view `modelView`: unit x, y and z rows
// scaled by the model-view's row lengths, and the image of the origin as translation.
[[nodiscard]] LYR_API MbMatrix3D lyr_ScreenAlignedMatrix(const MbMatrix3D& modelView);

} // namespace LYR
