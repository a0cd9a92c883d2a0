/*
 * Builds and draws angle and diameter dimensions: lines, two arrow heads and a value label.
 * SetMeasuredGeometry stores the measured points or circle, settles the plane and validity, and
 * calls Rebuild, which clears the mesh, lays out lines and arrows to suit the text's size, and
 * leaves the label's anchor, direction and placement flags in the private object. OpenGLDraw then
 * draws the label from those fields and the mesh after it, so the text is computed afresh per draw
 * while its anchor dates from the last Rebuild. Several setters just store a value, which reaches
 * the lines at the next Rebuild.
 */
#include "render/geometry/lyr_dimensiongeometry.h"

#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_annotationtext_p.h"
#include "render/geometry/lyr_dimensiongeometry_p.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"
#include "corelib/common/lyr_globalflags.h"
#include "corelib/io/lyr_resource.h"

#include <FTGL/ftgl.h>
#include <zyn/constants.h>
#include <zyn/mesh.h>
#include <zyn/placement.h>
#include <zyn/spaceitem.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace LYR {

namespace {

// Assertions of this file carry the file name the library reports them under.
constexpr const char* kDimensionFile = "render/geometry/lyr_dimensiongeometry";
// The plane's point test.
constexpr double kDimensionOnPlaneTolerance = 1.2566370614359173e-6;
// Points closer than this measure nothing.
constexpr double kDimensionMinLength = 1e-7;
// Chordal deviation of the angle dimension's arc.
constexpr double kDimensionArcSag = 0.07;
// The least height on screen, in pixels, of a dimension's text drawn at a reduced size.
constexpr double kMinimumTextPixels = 14.0;

struct DefaultFontPath {
    std::mutex mutex;
    String path{kDefaultFontPath};
};

DefaultFontPath& DimensionDefaultFont()
{
    static DefaultFontPath font;
    return font;
}

std::vector<float> DimensionFloats(std::initializer_list<MbCartPoint3D> points)
{
    std::vector<float> xyz;
    xyz.reserve(points.size() * 3);
    for (const MbCartPoint3D& p : points) {
        xyz.push_back(static_cast<float>(p.x));
        xyz.push_back(static_cast<float>(p.y));
        xyz.push_back(static_cast<float>(p.z));
    }
    return xyz;
}

MbVector3D DimensionUnit(const MbVector3D& v)
{
    MbVector3D u = v;
    u.Normalize();
    return u;
}

// Lighting off for the current context's drawing, restored when it ends.
class DimensionLightingOff
{
public:
    // oglAllowLighting returns the former setting, which the destructor puts back, so nested
    // guards unwind in the right order. Without a current context both do nothing.
    DimensionLightingOff() : m_context(OpenGLContextInterface::GetCurrentContext())
    {
        if (m_context)
            m_previous = m_context->oglAllowLighting(false);
    }
    ~DimensionLightingOff()
    {
        if (m_context)
            (void)m_context->oglAllowLighting(m_previous);
    }
    DimensionLightingOff(const DimensionLightingOff&) = delete;
    DimensionLightingOff& operator=(const DimensionLightingOff&) = delete;

private:
    OpenGLContextInterface* m_context;
    bool m_previous = false;
};

bool DimensionModeShowsEdges(RenderMode mode)
{
    return mode == ModeShadedWithEdges || mode == ModeWireframe || mode == ModeHiddenLinesRemoved;
}

// Parameter t reduced to [0, 2pi) (a value just below 2pi becomes just below 0).
double DimensionNormalizeStart(double t)
{
    t -= Math::PI2 * std::floor(t / Math::PI2);
    if (Math::PI2 - t < Math::angleEpsilon)
        t -= Math::PI2;
    return t;
}

// Parameter t2 brought into (t1, t1 + 2pi].
double DimensionNormalizeEnd(double t1, double t2)
{
    // With t1 = 6 and t2 = 1 the floor is -1, so t2 becomes 7.283 and the middle of the two is
    // 6.64, on the arc that runs through zero.
    t2 -= Math::PI2 * std::floor((t2 - t1) / Math::PI2);
    // Equal parameters mean a full turn, not an empty arc.
    if (t2 - t1 < Math::angleEpsilon)
        t2 += Math::PI2;
    return t2;
}

} // namespace

// Angle from a to b, both unit vectors, negative when their cross product (|) points against k.
// The arccosine loses precision for nearly parallel or opposite vectors, so there the angle comes
// from the arcsine of the cross product's length: at 170 degrees d is -0.985, s is 0.174 and theta
// is pi - 0.175. The min keeps a length rounded above 1 inside the arcsine's domain.
double lyr_SignedAngle(const MbVector3D& a, const MbVector3D& b, const MbVector3D& k)
{
    const MbVector3D c = a | b;
    const double d = a * b;
    const double s = c.Length();
    double theta;
    if (d > -0.70710678118655 && d < 0.70710678118655)
        theta = std::acos(d);
    else if (d <= -0.70710678118655)
        theta = Math::PI - std::asin(std::min(s, 1.0));
    else
        theta = std::asin(std::min(s, 1.0));
    return c * k < 0.0 ? -theta : theta;
}

// Hands back the new buffer and traits through the reference parameters, which the derived
// constructors bind to fields of their private object.
void lyr_AddDimensionPositionTraits(DimensionGeometry& geometry, GeometryBuffer*& buffer, GeometryTraits*& traits)
{
    buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, &geometry);
    traits = new GeometryTraits(&geometry);
    traits->SetName(String("vertexPosition"));
    traits->SetVertexBaseType(7);
    traits->SetVertexSize(3);
    traits->SetAttributeType(0);
    traits->SetByteStride(3);
    traits->SetGeometryBuffer(buffer);
    geometry.AddGeometryTraits(traits);
}

// ---- Private part -------------------------------------------------------------------------

DimensionGeometryPrivate::DimensionGeometryPrivate() = default;

DimensionGeometryPrivate::~DimensionGeometryPrivate()
{
    // The layout refers to the font, the font to the bytes: release in that order.
    m_layout.reset();
    m_font.reset();
    m_fontData.reset();
    // Other users may hold the material under their own keys, so this object withdraws its key
    // first and deletes the material if nobody is left.
    if (m_labelMaterial) {
        m_labelMaterial->DetachObjectId(m_materialUserKey);
        if (m_labelMaterial->IsMaterialUnused())
            delete m_labelMaterial;
        m_labelMaterial = nullptr;
    }
}

bool DimensionGeometryPrivate::IsOnPlane(const MbPlane& /*plane*/) const
{
    return true;
}

void DimensionGeometryPrivate::Rebuild() {}

// Called by the constructor, so the default font path counts at construction: a later
// SetDefaultFont leaves this object's font as it is. The order is fixed, since the font is made
// from the bytes and the layout from the font.
void DimensionGeometryPrivate::InitFont()
{
    m_fontData = FontStore::Acquire(DimensionGeometry::GetDefaultFont());
    if (!m_fontData)
        lyr_Assert("false", kDimensionFile, __LINE__);
    m_font = FontStore::CreatePolygonFont(m_fontData, m_faceSize);
    if (!m_font)
        lyr_Assert("false", kDimensionFile, __LINE__);
    m_layout = FontStore::CreateLayout(m_font.get(), FTGL::ALIGN_CENTER);
}

MbVector3D DimensionGeometryPrivate::PlaneNormal() const
{
    MbVector3D n;
    m_plane.Normal(0.0, 0.0, n);
    n.Normalize();
    return n;
}

// A position picked by the user belongs to one plane and line height, so changing either forgets
// it.
void DimensionGeometryPrivate::DropUserTextPosition()
{
    m_textPositionUser = false;
    m_userTextPosition = MbCartPoint3D();
}

bool DimensionGeometryPrivate::IsKnownUnit(const String& units)
{
    return units.IsEmpty() || units == "mm" || units == "m" || units == "rad" || units == "grad";
}

// An unknown unit leaves the target as it was and raises a warning; an empty string is accepted
// and switches conversion off.
void DimensionGeometryPrivate::SetUnits(String& target, const String& units, const char* what)
{
    if (!IsKnownUnit(units)) {
        const std::string message =
            std::string("DimensionGeometry: unknown ") + what + " \"" + units.c_str() + "\" ignored";
        Bugcheck::Warning(message.c_str(), kDimensionFile, __LINE__);
        return;
    }
    target = units;
}

// Converts from the default to the output unit, with two pairs known: 1500 in mm becomes 1.5 in m,
// and pi/2 in rad becomes 90, as grad uses the degrees factor. If either unit is empty the value
// passes unchanged.
double DimensionGeometryPrivate::ValueInOutputUnits() const
{
    const DimensionGeometry& p = lyr_p();
    const double v = p.CalculateValue();
    const String du = p.GetDefaultUnits();
    const String ou = p.GetOutputUnits();
    if (du.IsEmpty() || ou.IsEmpty())
        return v;
    if (du == "mm" && ou == "m")
        return v * 0.001;
    if (du == "rad" && ou == "grad")
        return v * Math::RADDEG;
    // The same units, or a pair without a conversion: the value as it is.
    return v;
}

String DimensionGeometryPrivate::ValueText() const
{
    return FormatNumber(ValueInOutputUnits(), 'f', 2);
}

// Sizes in model units, with the size scale applied. extent adds one text height to the width as a
// margin; need and gap add further room unless the text runs along the line. An advance of 20 and
// a height of 5 give extent 25, need 26 and gap 0.5, or 25, 25 and 0 with AlongLine.
DimensionTextMetrics DimensionGeometryPrivate::Metrics(const String& text) const
{
    DimensionTextMetrics m;
    m.advance = m_font->Advance(text.c_str(), static_cast<int>(text.Length())) * m_sizeScale;
    m.height = (m_font->Ascender() + m_font->Descender()) * m_sizeScale;
    m.extent = m.advance + m.height;
    const bool alongLine = m_orientation == DimensionGeometry::AlongLine;
    m.need = m.extent + (alongLine ? 0.0 : 0.2 * m.height);
    m.gap = alongLine ? 0.0 : 0.1 * m.height;
    return m;
}

// Decides from the free distance where arrows and text go. Arrows stay inside when two gaps, two
// arrow lengths and the text fit: with L = 3, gap 0.5 and need 26 that takes 33. At a distance of
// 30 the arrows move outside and the text, needing 26, stays centred under Automatic; at 25 the
// text goes beyond the first end too. For an angle the distance is the chord.
void DimensionGeometryPrivate::ComputePlacement(const MbCartPoint3D& p1, const MbCartPoint3D& p2,
                                                const DimensionTextMetrics& metrics, int& flags,
                                                bool& outside) const
{
    const double dist = (p2 - p1).Length();
    const double L = m_arrowLength * m_sizeScale;
    outside = 2.0 * (metrics.gap + L) + metrics.need > dist;
    flags = 0;
    switch (m_hPosition) {
    case DimensionGeometry::BeyondFirst:
        flags |= kTextBeyondFirst;
        break;
    case DimensionGeometry::BeyondSecond:
        flags |= kTextBeyondSecond;
        break;
    case DimensionGeometry::Centered:
        flags |= kTextCentered;
        break;
    case DimensionGeometry::Automatic: {
        const double x = metrics.need + (outside ? 0.0 : 2.0 * L);
        flags |= x > dist ? kTextBeyondFirst : kTextCentered;
        break;
    }
    }
    switch (m_vPosition) {
    case DimensionGeometry::BelowLine:
        flags |= kTextBelowLine;
        break;
    case DimensionGeometry::AboveLine:
        flags |= kTextAboveLine;
        break;
    case DimensionGeometry::OnLine:
        flags |= kTextOnLine;
        break;
    }
}

void DimensionGeometryPrivate::AddLine(const MbCartPoint3D& from, const MbCartPoint3D& to)
{
    (void)lyr_p().AddPoligonGroup(DimensionFloats({from, to}));
}

// Lays out a linear dimension between two points; the diameter uses it. The dimension line runs
// parallel to p1p2, offset in the plane by h. Arrows go in before CloseMesh, outer stubs and
// extension lines after it. Equal points give no direction, so nothing is built.
void DimensionGeometryPrivate::BuildTwoPointDimension(const MbCartPoint3D& p1, const MbCartPoint3D& p2)
{
    if (p1 == p2)
        return;
    const String text = ValueText();
    const DimensionTextMetrics metrics = Metrics(text);
    int flags = 0;
    bool outside = false;
    ComputePlacement(p1, p2, metrics, flags, outside);

    const MbVector3D n = PlaneNormal();
    const MbVector3D e = DimensionUnit(n | MbVector3D(p1, p2));
    const double h = m_extensionLineHeight * m_sizeScale;
    const MbCartPoint3D D1 = p1 + e * h;
    const MbCartPoint3D D2 = p2 + e * h;
    const MbVector3D d = MbLine3D(D1, D2).GetDirection();
    m_textDirection = d;
    const double L = m_arrowLength * m_sizeScale;
    // a1 and a2 point from arrow base to tip. Inner arrows point outwards at the ends; outer ones
    // turn round and their bases lie beyond D1 and D2. With D1 at 0, D2 at 100 and L = 3 the bases
    // are at 3 and 97, or at -3 and 103.
    const MbVector3D a1 = outside ? d : -d;
    const MbVector3D a2 = outside ? -d : d;
    const MbCartPoint3D B1 = D1 - a1 * L;
    const MbCartPoint3D B2 = D2 - a2 * L;
    // The line stops at the bases of inner arrows but spans tip to tip when the arrows are
    // outside.
    const MbCartPoint3D S1 = outside ? D1 : B1;
    const MbCartPoint3D S2 = outside ? D2 : B2;
    const String none;
    unsigned indexBase = 0;
    DimensionGeometry& p = lyr_p();

    if (flags & kTextBeyondFirst) {
        // Starts behind the arrow when that is outside, so the leader continues the arrow instead
        // of crossing it.
        AddLeader(m_leaderLength * m_sizeScale, outside ? B1 : D1, -d, text, metrics.extent, flags);
        AddLine(S1, S2);
        AddArrow(D1, a1, indexBase);
        AddArrow(D2, a2, indexBase);
        p.CloseMesh();
        if (outside)
            AddLeader(m_outsideExtension * m_sizeScale, B2, d, none, 0.0, 0);
    } else if (flags & kTextBeyondSecond) {
        AddLeader(m_leaderLength * m_sizeScale, outside ? B2 : D2, d, text, metrics.extent, flags);
        AddLine(S1, S2);
        AddArrow(D2, a2, indexBase);
        AddArrow(D1, a1, indexBase);
        p.CloseMesh();
        if (outside)
            AddLeader(m_outsideExtension * m_sizeScale, B1, -d, none, 0.0, 0);
    } else if (flags & kTextCentered) {
        // The user's position counts in this centred case; beyond an end, AddLeader sets the
        // anchor.
        m_textAnchor = m_textPositionUser ? m_userTextPosition : MbCartPoint3D((S1.x + S2.x) / 2.0,
                                                                                (S1.y + S2.y) / 2.0,
                                                                                (S1.z + S2.z) / 2.0);
        m_placementFlags = flags;
        if (flags & kTextOnLine) {
            // t0 is the anchor's position along the line from D1, and the gap is centred on it: t0
            // = 50 and extent 25 leave the line open from 37.5 to 62.5. A user position off the
            // line opens the gap at its projection.
            const double t0 = MbVector3D(D1, m_textAnchor) * d;
            const double half = metrics.extent / 2.0;
            AddLine(S1, D1 + d * (t0 - half));
            AddLine(D1 + d * (t0 + half), S2);
        } else {
            AddLine(S1, S2);
        }
        AddArrow(D1, a1, indexBase);
        AddArrow(D2, a2, indexBase);
        p.CloseMesh();
        if (outside) {
            AddLeader(m_outsideExtension * m_sizeScale, B1, -d, none, 0.0, 0);
            AddLeader(m_outsideExtension * m_sizeScale, B2, d, none, 0.0, 0);
        }
    } else {
        lyr_Assert("0", kDimensionFile, __LINE__);
    }
    AddLine(p1, D1);
    AddLine(p2, D2);
    // Closing the mesh cached boxes without the lines added after it.
    m_wireframe.DropBoundingBox();
    m_pBoundingBox.reset();
}

// Draws a straight piece outwards from an end. With text it also records the label's anchor at the
// given length and, unless the text runs along or on the line, lengthens the piece by textExtent
// to accompany the text: length 10 and extent 25 give a line of 35. An empty text gives a plain
// stub and leaves the anchor untouched.
void DimensionGeometryPrivate::AddLeader(double length, const MbCartPoint3D& from, const MbVector3D& direction,
                                         const String& text, double textExtent, int flags)
{
    double x = length;
    if (!text.IsEmpty()) {
        m_textAnchor = from + direction * length;
        m_placementFlags = flags;
        if (m_orientation != DimensionGeometry::AlongLine && !(flags & kTextOnLine))
            x = length + textExtent;
    }
    AddLine(from, from + direction * x);
}

// Corners of the head's base. angle is half the opening: a length of 3 and an angle of 0.2 put
// each corner 0.61 from the axis. direction and normal should be perpendicular unit vectors, or
// the head changes size.
void DimensionGeometryPrivate::ArrowSidePoints(const MbCartPoint3D& tip, const MbVector3D& direction,
                                               const MbVector3D& normal, double length, double angle,
                                               MbCartPoint3D& s1, MbCartPoint3D& s2) const
{
    const MbCartPoint3D base = tip - direction * length;
    const MbVector3D side = direction | normal;
    const double w = std::tan(angle) * length;
    s1 = base + side * w;
    s2 = base - side * w;
}

// Adds one triangle with three vertices of its own. indexBase is 0 for the first arrow and 3 for
// the second, so a caller starts it at 0 for a cleared mesh and passes the same variable to both
// calls.
void DimensionGeometryPrivate::AddArrow(const MbCartPoint3D& tip, const MbVector3D& direction, unsigned& indexBase)
{
    MbCartPoint3D s1;
    MbCartPoint3D s2;
    ArrowSidePoints(tip, direction, PlaneNormal(), m_arrowLength * m_sizeScale, m_arrowAngle, s1, s2);
    DimensionGeometry& p = lyr_p();
    p.AddVertices(DimensionFloats({s1, tip, s2}));
    p.AddNormals(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1});
    const unsigned indices[3] = {indexBase + 2, indexBase + 1, indexBase};
    (void)p.AddTriangles(Triangles, m_labelMaterial, indices, 3, 0, 0.0);
    indexBase = 3;
}

// Places the text at draw time, because its frame and least size can depend on the view. It builds
// a frame, picks a scale, offsets the centre according to the flags, and steps back by half the
// text to find the origin.
void DimensionGeometryPrivate::DrawLabel(const RenderState& state, const MbCartPoint3D& anchor,
                                         const MbVector3D& direction, const String& text, int flags)
{
    // The glyph cache goes with every face-size change: set it only when it differs.
    if (m_font->FaceSize() != m_faceSize)
        (void)m_font->FaceSize(m_faceSize, 72);
    const MbVector3D n = PlaneNormal();
    const MbVector3D across = direction | n;
    // Text up along n × d, so that the frame is right-handed and the text reads from the side the
    // normal faces; up along d × n would mirror it there (and turn it over from the other side).
    MbMatrix3D m;
    m.SetRow(0, direction);
    m.SetRow(1, -across);
    m.SetRow(2, n);
    if (m_orientation == DimensionGeometry::FacingScreen)
        m = ScreenFacingMatrix(state);
    else if (m_orientation == DimensionGeometry::Readable)
        m = ReadableMatrix(state, m);
    m.SetRow(3, anchor);

    const DimensionTextMetrics metrics = Metrics(text);
    // Model units per text unit: the size scale, but a scaled-down text stays readable.
    double s = m_sizeScale;
    // Used below as pixels per model unit. With a size scale of 0.1, a height of 1 and 5 pixels
    // per unit, the text would be 5 pixels tall; s rises from 0.1 to 0.28, which gives 14. At full
    // size the text isn't enlarged, and a zero or non-finite value is skipped.
    const double pixels = state.GetScale();
    if (m_sizeScale < 1.0 && metrics.height > 0.0 && std::isfinite(pixels) && pixels > 0.0)
        s = std::max(s, kMinimumTextPixels * m_sizeScale / (metrics.height * pixels));
    const double A = metrics.advance / m_sizeScale * s;
    const double H = metrics.height / m_sizeScale * s;
    const double g = 0.1 * H;
    m_layout->SetLineLength(static_cast<float>(A / s));
    // The leader's anchor is the near edge of text beyond an end, so the centre moves out by half
    // the width plus a tenth of the height.
    double ox = 0.0;
    if (flags & kTextBeyondFirst)
        ox = -(A / 2.0 + g);
    else if (flags & kTextBeyondSecond)
        ox = A / 2.0 + g;
    double oy = 0.0;
    if (flags & kTextBelowLine)
        oy = -(H / 2.0 + g);
    else if (flags & kTextAboveLine)
        oy = H / 2.0 + g;
    MbVector3D c(-A / 2.0, -H / 2.0, 0.0);
    c.Transform(m);
    const MbCartPoint3D origin = anchor + direction * ox + across * oy + c;
    m.SetRow(3, origin);
    DrawText(m, s, text);
}

// Renders at the matrix's origin. Its rows hold the axes and the origin, which is the column order
// OpenGL reads from a flat array, so no transpose is needed. Scaling comes last, so it acts on the
// glyphs and not on the position.
void DimensionGeometryPrivate::DrawText(const MbMatrix3D& matrix, double scale, const String& text)
{
    const int bytes = static_cast<int>(text.Length());
    // A line as long as the text itself leaves the centred layout nothing to pad or wrap.
    m_layout->SetLineLength(m_font->Advance(text.c_str(), bytes));
    const DimensionLightingOff lighting;
    ::glPushMatrix();
    ::glMultMatrixd(matrix.GetData());
    ::glScaled(scale, scale, scale);
    // Without a valid colour the current OpenGL colour applies.
    if (m_labelColor.IsValid()) {
        const GLfloat rgba[4] = {GLfloat(m_labelColor.GetRedF()), GLfloat(m_labelColor.GetGreenF()),
                                 GLfloat(m_labelColor.GetBlueF()), GLfloat(m_labelColor.GetAlphaF())};
        ::glColor4fv(rgba);
    }
    m_layout->Render(text.c_str(), bytes, FTPoint(0.0, 0.0, 0.0), FTGL::RENDER_ALL);
    ::glPopMatrix();
}

// ---- DimensionGeometry -----------------------------------------------------------------

LYR_OBJECT_IMPL(DimensionGeometry)

DimensionGeometry::DimensionGeometry() : DimensionGeometry(*new DimensionGeometryPrivate, nullptr)
{
    lyr_d().JoinOnConstruction();
}

// Shared by the derived constructors, which call JoinOnConstruction themselves as their last step,
// once their own fields are set. The material is registered under this object's key so that the
// private destructor can withdraw it.
DimensionGeometry::DimensionGeometry(DimensionGeometryPrivate& d, Node* parent) : MeshGeometry(d, parent)
{
    d.m_labelMaterial = new Material(d.m_labelColor);
    d.m_materialUserKey = GetUniqueKey();
    (void)d.m_labelMaterial->AddObjectId(d.m_materialUserKey);
    d.InitFont();
}

DimensionGeometry::~DimensionGeometry() = default;

DimensionGeometryPrivate& DimensionGeometry::lyr_d()
{
    return static_cast<DimensionGeometryPrivate&>(MeshGeometry::lyr_d());
}

const DimensionGeometryPrivate& DimensionGeometry::lyr_d() const
{
    return static_cast<const DimensionGeometryPrivate&>(MeshGeometry::lyr_d());
}

// Computes the box on demand from the wire box and caches it; code that changes the lines resets
// m_pBoundingBox to force a new one. The returned reference points into that cache, so don't keep
// it across a rebuild.
const MbCube& DimensionGeometry::GetBoundingBox()
{
    DimensionGeometryPrivate& d = lyr_d();
    if (IsBoundingBoxValid())
        return *d.m_pBoundingBox;
    d.m_pBoundingBox = std::make_unique<MbCube>();
    *d.m_pBoundingBox |= GetWireBoundingBox();
    return *d.m_pBoundingBox;
}

const MbPlane& DimensionGeometry::GetPlane() const
{
    return lyr_d().m_plane;
}

// Marks the plane as chosen, which makes the diameter look for its end point on it; a valid angle
// dimension replaces it with the plane of its own rays at the next SetMeasuredGeometry.
void DimensionGeometry::SetPlane(const MbPlane& plane)
{
    DimensionGeometryPrivate& d = lyr_d();
    d.m_plane.Init(plane);
    d.m_planeSet = true;
    d.DropUserTextPosition();
}

String DimensionGeometry::GetDefaultUnits() const
{
    return String();
}

void DimensionGeometry::SetDefaultUnits(const String& /*units*/) {}

String DimensionGeometry::GetOutputUnits() const
{
    return String();
}

void DimensionGeometry::SetOutputUnits(const String& /*units*/) {}

MbCartPoint3D DimensionGeometry::GetTextPosition() const
{
    return MbCartPoint3D();
}

void DimensionGeometry::SetTextPosition(const MbCartPoint3D& /*position*/) {}

double DimensionGeometry::CalculateValue() const
{
    return 0.0;
}

double DimensionGeometry::GetExtensionLineHeight() const
{
    return lyr_d().m_extensionLineHeight;
}

double DimensionGeometry::GetSizeScale() const
{
    return lyr_d().m_sizeScale;
}

// Accepts finite positive values and caps them at 1: 2.5 is stored as 1, while 0 or NaN leaves the
// old scale.
void DimensionGeometry::SetSizeScale(double scale)
{
    if (std::isfinite(scale) && scale > 0.0)
        lyr_d().m_sizeScale = std::min(scale, 1.0);
}

void DimensionGeometry::SetExtensionLineHeight(double height)
{
    DimensionGeometryPrivate& d = lyr_d();
    d.m_extensionLineHeight = height;
    d.DropUserTextPosition();
}

DimensionGeometry::TextOrientation DimensionGeometry::GetTextOrientation() const
{
    return lyr_d().m_orientation;
}

DimensionGeometry::TextVPosition DimensionGeometry::GetTextVPosition() const
{
    return lyr_d().m_vPosition;
}

DimensionGeometry::TextHPosition DimensionGeometry::GetTextHPosition() const
{
    return lyr_d().m_hPosition;
}

// The order counts: the new value first, as Rebuild reads it; then the cached box goes; the signal
// last, so that listeners see the new layout. The two position setters below work the same way.
void DimensionGeometry::SetTextOrientation(TextOrientation orientation)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (d.m_orientation == orientation)
        return;
    d.m_orientation = orientation;
    d.Rebuild();
    d.m_pBoundingBox.reset();
    TextOrientationModified(orientation);
}

void DimensionGeometry::SetTextVPosition(TextVPosition vertPosition)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (d.m_vPosition == vertPosition)
        return;
    d.m_vPosition = vertPosition;
    d.Rebuild();
    d.m_pBoundingBox.reset();
    TextVPositionModified(vertPosition);
}

void DimensionGeometry::SetTextHPosition(TextHPosition horzPosition)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (d.m_hPosition == horzPosition)
        return;
    d.m_hPosition = horzPosition;
    d.Rebuild();
    d.m_pBoundingBox.reset();
    TextHPositionModified(horzPosition);
}

bool DimensionGeometry::IsTextPositionUser() const
{
    return lyr_d().m_textPositionUser;
}

double DimensionGeometry::GetValue() const
{
    return CalculateValue();
}

// Two conditions: SetMeasuredGeometry found something to measure, and the tested points still lie
// on the plane. A SetPlane that moves the plane away can therefore make the dimension invalid
// without new geometry.
bool DimensionGeometry::IsValid() const
{
    const DimensionGeometryPrivate& d = lyr_d();
    return d.m_geometryValid && d.IsOnPlane(d.m_plane);
}

Color DimensionGeometry::GetColorLabel() const
{
    return lyr_d().m_labelColor;
}

// The material colours the arrow heads, while DrawText reads m_labelColor, so both are updated.
void DimensionGeometry::SetColorLabel(const Color& color)
{
    DimensionGeometryPrivate& d = lyr_d();
    if (!(d.m_labelColor != color))
        return;
    d.m_labelColor = color;
    d.m_labelMaterial->SetDiffuse(color);
}

void DimensionGeometry::SetDefaultFont(const String& path)
{
    DefaultFontPath& font = DimensionDefaultFont();
    const std::lock_guard<std::mutex> lock(font.mutex);
    font.path = path;
}

// Returns by value under the lock, so no reference to the shared path gets out.
String DimensionGeometry::GetDefaultFont()
{
    DefaultFontPath& font = DimensionDefaultFont();
    const std::lock_guard<std::mutex> lock(font.mutex);
    return font.path;
}

void DimensionGeometry::TextOrientationModified(TextOrientation orientation)
{
    lyr_Emit(&DimensionGeometry::TextOrientationModified, orientation);
}

void DimensionGeometry::TextVPositionModified(TextVPosition vertPosition)
{
    lyr_Emit(&DimensionGeometry::TextVPositionModified, vertPosition);
}

void DimensionGeometry::TextHPositionModified(TextHPosition horzPosition)
{
    lyr_Emit(&DimensionGeometry::TextHPositionModified, horzPosition);
}

// Draws the label first, then the mesh with lighting off. In selection mode the text stays empty
// and the extra wireframe pass is left out. Without lines the stored anchor isn't used either.
void DimensionGeometry::OpenGLDraw(const RenderState& state)
{
    if (IsWireframeEmpty())
        return;
    DimensionGeometryPrivate& d = lyr_d();
    // The identifier pass reads colours as ids: the label's colour would pick something else.
    const String text = GlobalFlags::IsSelectionMode() ? String() : d.ValueText();
    if (!text.IsEmpty())
        d.DrawLabel(state, d.m_textAnchor, d.m_textDirection, text, d.m_placementFlags);
    const DimensionLightingOff lighting;
    MeshGeometry::OpenGLDraw(state);
    // The lines are the dimension: draw them also where the mode shows no edges.
    if (!DimensionModeShowsEdges(state.GetRenderingMode()) && !GlobalFlags::IsSelectionMode())
        RenderWireframe(state);
}

// ---- Angle dimension ---------------------------------------------------------------------

bool AngleDimensionGeometryPrivate::IsOnPlane(const MbPlane& plane) const
{
    return plane.PointOn(m_firstPoint, kDimensionOnPlaneTolerance) &&
           plane.PointOn(m_secondPoint, kDimensionOnPlaneTolerance) &&
           plane.PointOn(m_vertex, kDimensionOnPlaneTolerance);
}

MbVector3D AngleDimensionGeometryPrivate::FirstRay() const
{
    return DimensionUnit(MbVector3D(m_vertex, m_firstPoint));
}

MbVector3D AngleDimensionGeometryPrivate::SecondRay() const
{
    return DimensionUnit(MbVector3D(m_vertex, m_secondPoint));
}

// The plane's normal, flipped if needed so that the turn from the first to the second ray is
// counter-clockwise about it. Arcs, arrow tangents and the value use it and so agree on the side.
MbVector3D AngleDimensionGeometryPrivate::OrientedNormal() const
{
    const MbVector3D n = PlaneNormal();
    return ((FirstRay() | SecondRay()) * n) < 0.0 ? -n : n;
}

// Draws the arc between two points that need not lie on the circle: arrow bases are on the
// tangent, so start and end are first projected. The radius is an absolute value because a
// negative height puts the arc on the far side of the vertex. A polygon of fewer than two points
// adds nothing.
void AngleDimensionGeometryPrivate::AddArc(const MbCartPoint3D& start, const MbCartPoint3D& end)
{
    const double r = std::fabs(m_extensionLineHeight * m_sizeScale);
    const MbArc3D circle(MbPlacement3D(m_vertex, OrientedNormal()), r, r, Math::PI2);
    double ts = 0.0;
    double te = 0.0;
    (void)circle.NearPointProjection(start, ts, true);
    (void)circle.NearPointProjection(end, te, true);
    const MbArc3D arc(m_vertex, circle.PointOn(ts), circle.PointOn(te), 0, false);
    MbMesh mesh(false);
    arc.CalculateWire(MbStepData(1, kDimensionArcSag), mesh);
    const MbPolygon3D* polygon = mesh.GetPolygon(0);
    if (!polygon || polygon->Count() < 2)
        return;
    std::vector<float> xyz;
    xyz.reserve(polygon->Count() * 3);
    for (std::size_t i = 0; i < polygon->Count(); ++i) {
        MbCartPoint3D q;
        (void)polygon->GetPoint(i, q);
        xyz.push_back(static_cast<float>(q.x));
        xyz.push_back(static_cast<float>(q.y));
        xyz.push_back(static_cast<float>(q.z));
    }
    (void)lyr_p().AddPoligonGroup(xyz);
}

// Leaves a gap for text on the line around the arc's middle; a user's text position isn't used
// here.
void AngleDimensionGeometryPrivate::AddArcWithGap(const MbCartPoint3D& a1, const MbCartPoint3D& a2, double need,
                                                  int flags)
{
    const double r = MbVector3D(m_vertex, a1).Length();
    const MbArc3D circle(MbPlacement3D(m_vertex, OrientedNormal()), r, r, Math::PI2);
    double t1 = 0.0;
    double t2 = 0.0;
    (void)circle.NearPointProjection(a1, t1, true);
    (void)circle.NearPointProjection(a2, t2, true);
    t1 = DimensionNormalizeStart(t1);
    t2 = DimensionNormalizeEnd(t1, t2);
    const double tm = (t1 + t2) / 2.0;
    m_textAnchor = circle.PointOn(tm);
    m_textDirection = DimensionUnit(MbVector3D(a1, a2));
    m_placementFlags = flags;
    // Half the needed width as an angle: need 26 at radius 25 gives 0.52. On a right angle from 0
    // to 1.571 the middle is 0.785 and the gap runs from 0.265 to 1.305. If the text is wider than
    // the arc, both pieces are left out.
    const double delta = 0.5 * need / r;
    const double ta = tm - delta;
    const double tb = tm + delta;
    if (ta > t1)
        AddArc(a1, circle.PointOn(ta));
    if (t2 > tb)
        AddArc(circle.PointOn(tb), a2);
}

// Point halfway along the arc. The circle's x axis goes through a1, so a1 has a parameter near 0,
// where DimensionNormalizeStart absorbs rounding. The normal comes from a1, a2 and the vertex,
// which makes the parameter grow from a1 to a2 across the angle.
MbCartPoint3D AngleDimensionGeometryPrivate::ArcMiddle(const MbCartPoint3D& a1, const MbCartPoint3D& a2) const
{
    const double r = MbVector3D(m_vertex, a1).Length();
    const MbVector3D normal = MbVector3D(a1, a2) | MbVector3D(a1, m_vertex);
    const MbArc3D circle(MbPlacement3D(m_vertex, normal, MbVector3D(m_vertex, a1)), r, r, Math::PI2);
    double t1 = 0.0;
    double t2 = 0.0;
    (void)circle.NearPointProjection(a1, t1, true);
    (void)circle.NearPointProjection(a2, t2, true);
    t1 = DimensionNormalizeStart(t1);
    t2 = DimensionNormalizeEnd(t1, t2);
    return circle.PointOn((t1 + t2) / 2.0);
}

// Clears first, so an invalid angle ends up empty. The arc's ends A1 and A2 lie on the rays at the
// line height; the horizontal flag picks the text's place, then come arrows, CloseMesh, outer
// stubs and the two ray lines.
void AngleDimensionGeometryPrivate::Rebuild()
{
    AngleDimensionGeometry& p = static_cast<AngleDimensionGeometry&>(lyr_p());
    p.ClearMeshGeometry();
    if (!p.IsValid())
        return;
    const MbVector3D w1 = FirstRay();
    const MbVector3D w2 = SecondRay();
    const MbVector3D k = OrientedNormal();
    const double h = m_extensionLineHeight * m_sizeScale;
    const MbCartPoint3D A1 = m_vertex + w1 * h;
    const MbCartPoint3D A2 = m_vertex + w2 * h;

    const String text = ValueText();
    const DimensionTextMetrics metrics = Metrics(text);
    int flags = 0;
    bool outside = false;
    ComputePlacement(A1, A2, metrics, flags, outside);

    // Tangents at the arc's ends, pointing away from the angle. With the first ray along x, the
    // second along y and k along z, t1 is -y and t2 is -x. Inner arrows point that way; outer
    // arrows are reversed.
    const MbVector3D t1 = w1 | k;
    const MbVector3D t2 = k | w2;
    const MbVector3D a1 = outside ? -t1 : t1;
    const MbVector3D a2 = outside ? -t2 : t2;
    const double L = m_arrowLength * m_sizeScale;
    const MbCartPoint3D B1 = A1 - a1 * L;
    const MbCartPoint3D B2 = A2 - a2 * L;
    const MbCartPoint3D arcStart = outside ? A1 : B1;
    const MbCartPoint3D arcEnd = outside ? A2 : B2;
    const MbVector3D chord = DimensionUnit(MbVector3D(A1, A2));

    if (flags & kTextCentered) {
        if (m_vPosition == DimensionGeometry::OnLine) {
            AddArcWithGap(A1, A2, metrics.need, flags);
        } else {
            m_textDirection = chord;
            m_textAnchor = m_textPositionUser ? m_userTextPosition : ArcMiddle(A1, A2);
            m_placementFlags = flags;
            AddArc(arcStart, arcEnd);
        }
    } else if (flags & kTextBeyondFirst) {
        // Text beyond an end reads along the chord as well.
        m_textDirection = chord;
        AddLeader(m_leaderLength * m_sizeScale, outside ? B1 : A1, t1, text, metrics.need, flags);
        AddArc(arcStart, arcEnd);
    } else if (flags & kTextBeyondSecond) {
        m_textDirection = chord;
        AddLeader(m_leaderLength * m_sizeScale, outside ? B2 : A2, t2, text, metrics.need, flags);
        AddArc(arcStart, arcEnd);
    }
    unsigned indexBase = 0;
    AddArrow(A1, a1, indexBase);
    AddArrow(A2, a2, indexBase);
    p.CloseMesh();
    if (outside) {
        const String none;
        // An end that carries the text's leader needs no stub.
        if (!(flags & kTextBeyondFirst))
            AddLeader(m_outsideExtension * m_sizeScale, B1, t1, none, 0.0, 0);
        if (!(flags & kTextBeyondSecond))
            AddLeader(m_outsideExtension * m_sizeScale, B2, t2, none, 0.0, 0);
    }
    AddLine(m_vertex, A1);
    AddLine(m_vertex, A2);
    m_wireframe.DropBoundingBox();
    m_pBoundingBox.reset();
}

LYR_OBJECT_IMPL(AngleDimensionGeometry)

AngleDimensionGeometry::AngleDimensionGeometry(Node* parent)
    : DimensionGeometry(*new AngleDimensionGeometryPrivate, parent)
{
    auto& d = static_cast<AngleDimensionGeometryPrivate&>(lyr_d());
    lyr_AddDimensionPositionTraits(*this, d.m_vertexBuffer, d.m_positionTraits);
    d.m_extensionLineHeight = 25.0;
    lyr_d().JoinOnConstruction();
}

AngleDimensionGeometry::~AngleDimensionGeometry() = default;

// A valid angle needs both rays longer than the least length and an angle between them above the
// tolerance; a straight angle passes. The plane is then set from the rays before Rebuild, as
// IsValid tests the points against it.
void AngleDimensionGeometry::SetMeasuredGeometry(const MbCartPoint3D& vertex, const MbCartPoint3D& first,
                                                 const MbCartPoint3D& second)
{
    auto& d = static_cast<AngleDimensionGeometryPrivate&>(lyr_d());
    d.m_vertex = vertex;
    d.m_firstPoint = first;
    d.m_secondPoint = second;
    const MbVector3D v1(vertex, first);
    const MbVector3D v2(vertex, second);
    d.m_geometryValid =
        v1.Length() > kDimensionMinLength && v2.Length() > kDimensionMinLength && v1.Angle(v2) > Math::angleEpsilon;
    if (d.m_geometryValid) {
        MbVector3D z = d.FirstRay() | d.SecondRay();
        if (z.Length() < Math::lengthEpsilon) {
            // Opposite rays span no plane of their own: any plane through them serves.
            const MbVector3D w1 = d.FirstRay();
            // The helper axis must not be parallel to the ray: for a ray along z the cross product
            // with z would vanish, so from 0.9 on x is used.
            z = std::fabs(w1.z) < 0.9 ? (w1 | MbVector3D(0.0, 0.0, 1.0)) : (w1 | MbVector3D(1.0, 0.0, 0.0));
        }
        d.m_plane.Init(MbPlane(MbPlacement3D(vertex, z, v1, false)));
    }
    // An invalid angle leaves an empty dimension rather than the previous one.
    d.Rebuild();
}

const MbCube& AngleDimensionGeometry::GetBoundingBox()
{
    static const MbCube empty;
    if (IsWireframeEmpty())
        return empty;
    return DimensionGeometry::GetBoundingBox();
}

String AngleDimensionGeometry::GetDefaultUnits() const
{
    return static_cast<const AngleDimensionGeometryPrivate&>(lyr_d()).m_defaultUnits;
}

void AngleDimensionGeometry::SetDefaultUnits(const String& units)
{
    DimensionGeometryPrivate::SetUnits(static_cast<AngleDimensionGeometryPrivate&>(lyr_d()).m_defaultUnits, units,
                                       "default unit");
}

String AngleDimensionGeometry::GetOutputUnits() const
{
    return static_cast<const AngleDimensionGeometryPrivate&>(lyr_d()).m_outputUnits;
}

void AngleDimensionGeometry::SetOutputUnits(const String& units)
{
    DimensionGeometryPrivate::SetUnits(static_cast<AngleDimensionGeometryPrivate&>(lyr_d()).m_outputUnits, units,
                                       "output unit");
}

// Expects a position set by the user and asserts otherwise; the diameter returns a default point
// in that case.
MbCartPoint3D AngleDimensionGeometry::GetTextPosition() const
{
    const DimensionGeometryPrivate& d = lyr_d();
    if (!d.m_textPositionUser)
        lyr_Assert("false", kDimensionFile, __LINE__);
    return d.m_userTextPosition;
}

void AngleDimensionGeometry::SetTextPosition(const MbCartPoint3D& position)
{
    if (!IsValid())
        return;
    DimensionGeometryPrivate& d = lyr_d();
    d.m_textPositionUser = true;
    d.m_userTextPosition = position;
}

// In radians. Since the normal follows the rays, the result is the angle up to pi, whichever point
// comes first; an invalid dimension gives 0.
double AngleDimensionGeometry::CalculateValue() const
{
    if (!IsValid())
        return 0.0;
    const auto& d = static_cast<const AngleDimensionGeometryPrivate&>(lyr_d());
    double theta = lyr_SignedAngle(d.FirstRay(), d.SecondRay(), d.OrientedNormal());
    if (!(theta > 0.0))
        theta += Math::PI2;
    return theta;
}

// ---- Diameter dimension ------------------------------------------------------------------

bool DiameterDimensionGeometryPrivate::IsOnPlane(const MbPlane& plane) const
{
    return plane.PointOn(m_fixPoint, kDimensionOnPlaneTolerance);
}

// Picks the end of the diameter where the plane cuts the circle. More than two points are taken as
// the circle lying in the plane, and its parameter 0 is used; fewer than two distinct points make
// the dimension invalid.
void DiameterDimensionGeometryPrivate::ChooseFixPoint()
{
    std::vector<MbCartPoint3D> points;
    std::vector<double> params;
    (void)m_plane.CurveIntersection(*m_arc, points, params);
    if (points.size() > 2) {
        m_fixPoint = m_arc->PointOn(0.0);
        m_geometryValid = true;
        return;
    }
    // A plane that only touches the circle may answer its point twice.
    if (points.size() < 2 || MbVector3D(points[0], points[1]).Length() <= Math::LengthEps) {
        m_geometryValid = false;
        return;
    }
    const MbCartPoint3D& P = points[0];
    const MbCartPoint3D& O = m_arc->GetPlacement().GetOrigin();
    const MbVector3D n = PlaneNormal();
    const MbVector3D a = m_arc->GetPlacement().GetAxisZ();
    // Makes the choice independent of the order of the two points: with n along x, the axis along
    // z and points at y = 5 and y = -5 around the origin, either order gives y = -5.
    m_fixPoint = ((n | MbVector3D(P, O)) * a) > 0.0 ? P : points[1];
}

void DiameterDimensionGeometryPrivate::Rebuild()
{
    DimensionGeometry& p = lyr_p();
    p.ClearMeshGeometry();
    if (!p.IsValid() || !m_arc)
        return;
    const MbCartPoint3D p1 = m_fixPoint;
    const MbCartPoint3D& O = m_arc->GetPlacement().GetOrigin();
    const MbCartPoint3D& c = m_arc->GetCentre();
    // The first point mirrored through the centre: p1 at x = 5 on a circle round the origin gives
    // p2 at x = -5.
    const MbCartPoint3D p2 = O - MbVector3D(c, p1);
    BuildTwoPointDimension(p1, p2);
}

LYR_OBJECT_IMPL(DiameterDimensionGeometry)

DiameterDimensionGeometry::DiameterDimensionGeometry(Node* parent)
    : DimensionGeometry(*new DiameterDimensionGeometryPrivate, parent)
{
    auto& d = static_cast<DiameterDimensionGeometryPrivate&>(lyr_d());
    lyr_AddDimensionPositionTraits(*this, d.m_vertexBuffer, d.m_positionTraits);
    // Zero puts the dimension line on the diameter itself, and the extension lines shrink to
    // nothing.
    d.m_extensionLineHeight = 0.0;
    lyr_d().JoinOnConstruction();
}

DiameterDimensionGeometry::~DiameterDimensionGeometry() = default;

// Copies the circle, reusing the stored one if there is one. Validity asks for a circle with a
// diameter above the tolerance. With a plane set by SetPlane the end point is searched on it;
// otherwise the circle's own plane and its point at parameter 0 serve. This must precede Rebuild,
// which checks validity.
void DiameterDimensionGeometry::SetMeasuredGeometry(const MbArc3D& arc)
{
    auto& d = static_cast<DiameterDimensionGeometryPrivate&>(lyr_d());
    if (d.m_arc)
        d.m_arc->Init(arc);
    else
        d.m_arc = std::make_unique<MbArc3D>(arc);
    d.m_fixPoint = arc.GetPlacement().GetOrigin();
    d.m_geometryValid = arc.IsCircle(Math::metricRegion) && 2.0 * arc.GetRadius() > Math::LengthEps;
    if (d.m_planeSet) {
        if (d.m_geometryValid)
            d.ChooseFixPoint();
    } else {
        if (d.m_geometryValid)
            d.m_plane.Init(MbPlane(arc.GetPlacement()));
        d.m_fixPoint = arc.PointOn(0.0);
    }
    d.Rebuild();
}

MbCartPoint3D DiameterDimensionGeometry::GetFixPoint() const
{
    return IsValid() ? static_cast<const DiameterDimensionGeometryPrivate&>(lyr_d()).m_fixPoint : MbCartPoint3D();
}

const MbCube& DiameterDimensionGeometry::GetBoundingBox()
{
    static const MbCube empty;
    if (IsWireframeEmpty())
        return empty;
    return DimensionGeometry::GetBoundingBox();
}

String DiameterDimensionGeometry::GetDefaultUnits() const
{
    return static_cast<const DiameterDimensionGeometryPrivate&>(lyr_d()).m_defaultUnits;
}

void DiameterDimensionGeometry::SetDefaultUnits(const String& units)
{
    DimensionGeometryPrivate::SetUnits(static_cast<DiameterDimensionGeometryPrivate&>(lyr_d()).m_defaultUnits, units,
                                       "default unit");
}

String DiameterDimensionGeometry::GetOutputUnits() const
{
    return static_cast<const DiameterDimensionGeometryPrivate&>(lyr_d()).m_outputUnits;
}

void DiameterDimensionGeometry::SetOutputUnits(const String& units)
{
    DimensionGeometryPrivate::SetUnits(static_cast<DiameterDimensionGeometryPrivate&>(lyr_d()).m_outputUnits, units,
                                       "output unit");
}

MbCartPoint3D DiameterDimensionGeometry::GetTextPosition() const
{
    const DimensionGeometryPrivate& d = lyr_d();
    return d.m_textPositionUser ? d.m_userTextPosition : MbCartPoint3D();
}

// Ignored while the dimension is invalid. The label moves at the next Rebuild, where the centred
// layout copies the position to the anchor.
void DiameterDimensionGeometry::SetTextPosition(const MbCartPoint3D& position)
{
    if (!IsValid())
        return;
    DimensionGeometryPrivate& d = lyr_d();
    d.m_textPositionUser = true;
    d.m_userTextPosition = position;
}

double DiameterDimensionGeometry::CalculateValue() const
{
    if (!IsValid())
        return 0.0;
    return 2.0 * static_cast<const DiameterDimensionGeometryPrivate&>(lyr_d()).m_arc->GetRadius();
}

} // namespace LYR
