#pragma once

#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_meshgeometry_p.h"

#include <zyn/curves.h>
#include <zyn/surfaces.h>

#include <memory>

namespace LYR {

class GeometryBuffer;
class GeometryTraits;
class Material;

// Placement flags: where the text goes along and across the dimension line.
enum DimensionPlacement : int {
    kTextBeyondFirst = 0x1,
    kTextBeyondSecond = 0x2,
    kTextCentered = 0x4,
    kTextBelowLine = 0x10,
    kTextAboveLine = 0x20,
    kTextOnLine = 0x40,
};

// Text metrics of one value text: A its advance, H = ascender + descender, W = A + H its
// extent, need the room it takes along the line and gap the room beside each arrowhead.
struct DimensionTextMetrics {
    double advance = 0.0;
    double height = 0.0;
    double extent = 0.0;
    double need = 0.0;
    double gap = 0.0;
};

class LYR_API DimensionGeometryPrivate : public MeshGeometryPrivate
{
public:
    DimensionGeometryPrivate();
    ~DimensionGeometryPrivate() override;

    [[nodiscard]] DimensionGeometry& lyr_p() const
    {
        return static_cast<DimensionGeometry&>(NodePrivate::lyr_p());
    }

    // The measured points lie in the plane (the base: always).
    [[nodiscard]] virtual bool IsOnPlane(const MbPlane& plane) const;
    // Clears the mesh and builds it again (the base: nothing).
    virtual void Rebuild();

    void InitFont();
    [[nodiscard]] String ValueText() const;
    [[nodiscard]] double ValueInOutputUnits() const;
    [[nodiscard]] DimensionTextMetrics Metrics(const String& text) const;
    // Flags and whether the arrows go outside, for the dimension line between p1 and p2.
    void ComputePlacement(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const DimensionTextMetrics& metrics,
                          int& flags, bool& outside) const;
    void BuildTwoPointDimension(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
    void AddLeader(double length, const MbCartPoint3D& from, const MbVector3D& direction, const String& text,
                   double textExtent, int flags);
    void AddArrow(const MbCartPoint3D& tip, const MbVector3D& direction, unsigned& indexBase);
    void ArrowSidePoints(const MbCartPoint3D& tip, const MbVector3D& direction, const MbVector3D& normal,
                         double length, double angle, MbCartPoint3D& s1, MbCartPoint3D& s2) const;
    void AddLine(const MbCartPoint3D& from, const MbCartPoint3D& to);
    void DrawLabel(const RenderState& state, const MbCartPoint3D& anchor, const MbVector3D& direction,
                   const String& text, int flags);
    void DrawText(const MbMatrix3D& matrix, double scale, const String& text);
    // The plane's unit normal at (0, 0).
    [[nodiscard]] MbVector3D PlaneNormal() const;
    // Drops the user text position (a new plane or height moves the dimension line).
    void DropUserTextPosition();

    // Unit texts the setters accept; anything else is warned about and ignored.
    [[nodiscard]] static bool IsKnownUnit(const String& units);
    // Stores `units` into `target` when known.
    static void SetUnits(String& target, const String& units, const char* what);

    std::shared_ptr<const FontBytes> m_fontData;
    bool m_textPositionUser = false;
    int m_placementFlags = 0;
    DimensionGeometry::TextOrientation m_orientation = DimensionGeometry::Readable;
    MbCartPoint3D m_userTextPosition;
    DimensionGeometry::TextHPosition m_hPosition = DimensionGeometry::Automatic;
    DimensionGeometry::TextVPosition m_vPosition = DimensionGeometry::OnLine;
    bool m_geometryValid = false;
    bool m_planeSet = false;
    MbPlane m_plane;
    double m_extensionLineHeight = 0.0;
    double m_outsideExtension = 6.0;
    double m_arrowLength = 6.0;
    double m_arrowAngle = 0.20943951023931953;
    double m_leaderLength = 6.0;
    // Multiplies every fixed length above, the extension line height and the text's size in the
    // model (SetSizeScale).
    double m_sizeScale = 1.0;
    Color m_labelColor{0, 0, 0, 255};
    Material* m_labelMaterial = nullptr;
    PolygonFontPtr m_font;
    unsigned m_faceSize = 5;
    MbVector3D m_textDirection;
    MbCartPoint3D m_textAnchor;
    FontLayoutPtr m_layout;
    // The key the label material was registered under (the node is gone when this dies).
    NodeKey m_materialUserKey;
};

class LYR_API LinearDimensionGeometryPrivate : public DimensionGeometryPrivate
{
public:
    [[nodiscard]] bool IsOnPlane(const MbPlane& plane) const override;
    void Rebuild() override;

    MbCartPoint3D m_firstPoint;
    MbCartPoint3D m_secondPoint;
    GeometryBuffer* m_vertexBuffer = nullptr;
    GeometryTraits* m_positionTraits = nullptr;
    String m_defaultUnits{"mm"};
    String m_outputUnits{"mm"};
};

class LYR_API AngleDimensionGeometryPrivate : public DimensionGeometryPrivate
{
public:
    [[nodiscard]] bool IsOnPlane(const MbPlane& plane) const override;
    void Rebuild() override;

    // (P - V) normalised for both points.
    [[nodiscard]] MbVector3D FirstRay() const;
    [[nodiscard]] MbVector3D SecondRay() const;
    // The plane's normal turned so that the first ray turns towards the second about it.
    [[nodiscard]] MbVector3D OrientedNormal() const;
    void AddArc(const MbCartPoint3D& start, const MbCartPoint3D& end);
    void AddArcWithGap(const MbCartPoint3D& a1, const MbCartPoint3D& a2, double need, int flags);
    [[nodiscard]] MbCartPoint3D ArcMiddle(const MbCartPoint3D& a1, const MbCartPoint3D& a2) const;

    MbCartPoint3D m_firstPoint;
    MbCartPoint3D m_secondPoint;
    MbCartPoint3D m_vertex;
    GeometryBuffer* m_vertexBuffer = nullptr;
    GeometryTraits* m_positionTraits = nullptr;
    String m_defaultUnits{"rad"};
    String m_outputUnits{"grad"};
};

class LYR_API DiameterDimensionGeometryPrivate : public DimensionGeometryPrivate
{
public:
    [[nodiscard]] bool IsOnPlane(const MbPlane& plane) const override;
    void Rebuild() override;
    // With a plane set: the point where the plane cuts the circle that starts the line.
    virtual void ChooseFixPoint();

    std::unique_ptr<MbArc3D> m_arc;
    MbCartPoint3D m_fixPoint;
    GeometryBuffer* m_vertexBuffer = nullptr;
    GeometryTraits* m_positionTraits = nullptr;
    String m_defaultUnits{"mm"};
    String m_outputUnits{"mm"};
};

// The vertex buffer and its "vertexPosition" attribute (floats, three a vertex) of a kind.
LYR_API void lyr_AddDimensionPositionTraits(DimensionGeometry& geometry, GeometryBuffer*& buffer,
                                            GeometryTraits*& traits);

// The signed angle from a to b (unit vectors) about k, in [-pi, pi].
LYR_API double lyr_SignedAngle(const MbVector3D& a, const MbVector3D& b, const MbVector3D& k);

} // namespace LYR
