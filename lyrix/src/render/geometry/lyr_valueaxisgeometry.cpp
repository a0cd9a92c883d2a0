/*
 * Draws a coordinate axis with fixed-function OpenGL as coloured ticks, a cone-shaped tip and
 * number labels. Setters store values under m_mutex, and those that affect the ticks mark the axis
 * dirty. The next draw then lets the formatter compute positions from 0 to 1 with their texts,
 * maps them by scale, translation and direction, and rebuilds the tick wireframe. Ticks and labels
 * need a formatter, installed with SetFormatter; the tip does not. Sizes are given in screen units
 * and scaled to the view while drawing.
 */
#include "render/geometry/lyr_valueaxisgeometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/io/lyr_resource.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_annotationtext_p.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "render/geometry/lyr_wireframegeometry_p.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <FTGL/ftgl.h>
#include <zyn/constants.h>
#include <zyn/placement.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace LYR {

namespace {

constexpr const char* kValueAxisFile = "render/geometry/lyr_valueaxisgeometry";
// Radius and height of the tip and length of a tick, in the units that ScreenUnit converts to
// model length. BuildTip contains the ratio 4.5 / 24 = 0.1875 as a literal, so a new tip shape has
// to change that too.
constexpr double kTipRadius = 4.5;
constexpr double kTipHeight = 24.0;
constexpr double kTickLength = 6.0;

const MbCube& ValueAxisEmptyCube()
{
    static const MbCube empty;
    return empty;
}

double ValueAxisAt(const std::vector<double>& v, int index)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<std::size_t>(index) >= v.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return v[static_cast<std::size_t>(index)];
}

} // namespace

// Shared by all axes and read in the constructor, so a new path affects axes created afterwards.
String ValueAxisGeometry::m_defFontFilePath{kDefaultFontPath};

// ---- ValueAxisFormatter -----------------------------------------------------------------

LYR_OBJECT_IMPL(ValueAxisFormatter)

ValueAxisFormatter::ValueAxisFormatter() = default;

ValueAxisFormatter::~ValueAxisFormatter() = default;

// Fills the tick positions, label positions and label texts for the axis this formatter is
// attached to. Positions are fractions of the axis length; the axis maps them later. It reads the
// axis counts without locking, so the caller must hold the axis mutex. Label positions and texts
// get n + 1 entries each and must stay parallel, because drawing pairs them by index.
void ValueAxisFormatter::Calculate()
{
    // Without an axis the earlier results stay as they are.
    if (!m_axis)
        return;
    const int n = std::max(0, m_axis->m_segmentCount);
    const int m = std::max(1, m_axis->m_subSegmentCount);
    const auto majors = static_cast<std::size_t>(n) + 1;
    m_major.assign(majors, 0.0);
    m_labelPositions.assign(majors, 0.0);
    // Each segment has m - 1 minor ticks. With m = 1 the list is empty.
    m_minor.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(m - 1), 0.0);
    m_labelTexts.clear();
    // No segments: a single entry at the far end, labelled with the maximum. This also keeps the
    // division below away from zero.
    if (n == 0) {
        m_major[0] = m_labelPositions[0] = 1.0;
        m_labelTexts.push_back(FormatNumber(m_maximum, 'f', m_precision));
        return;
    }
    // With 4 segments, 2 subsegments and a range of 0 to 100, the majors are 0, 0.25, 0.5, 0.75
    // and 1, the minors 0.125, 0.375, 0.625 and 0.875, and the label values 0, 25, 50, 75 and 100.
    const double step = 1.0 / n;
    const double minorStep = m >= 2 ? step / m : 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i * step;
        const auto at = static_cast<std::size_t>(i);
        // Rounded to float precision; the minor positions keep full double precision.
        m_major[at] = m_labelPositions[at] = static_cast<double>(static_cast<float>(t));
        m_labelTexts.push_back(FormatNumber(t * m_range + m_minimum, 'f', m_precision));
        for (int j = 1; j < m; ++j)
            m_minor[at * static_cast<std::size_t>(m - 1) + static_cast<std::size_t>(j - 1)] = t + j * minorStep;
    }
    // The end is written directly instead of being computed as n · step, so neither its position
    // nor its label picks up rounding error.
    m_major[static_cast<std::size_t>(n)] = m_labelPositions[static_cast<std::size_t>(n)] = 1.0;
    m_labelTexts.push_back(FormatNumber(m_maximum, 'f', m_precision));
}

// ---- TipGeometry --------------------------------------------------------------------------

LYR_OBJECT_IMPL(TipGeometry)

TipGeometry::TipGeometry() : MeshGeometry(nullptr) {}

TipGeometry::~TipGeometry() = default;

// Duplicating a tip is not supported; the call ends in lyr_Assert.
MeshGeometry* TipGeometry::Duplicate()
{
    lyr_Assert("false", kValueAxisFile, __LINE__);
}

// Builds a cone with its base centred on the origin and its apex at z = 24. The mesh and wireframe
// must both be empty, which is why the callers test IsEmpty first. Vertices lie in three rings of
// 36: 0 to 35 the rim with side normals, 36 to 71 copies of the apex, 72 to 107 the rim again with
// downward normals. The rim is stored twice because its edge is sharp.
void TipGeometry::BuildTip()
{
    if (!IsEmpty())
        lyr_Assert("MeshGeometry::IsEmpty()", kValueAxisFile, __LINE__);
    if (!IsWireframeEmpty())
        lyr_Assert("IsWireframeEmpty()", kValueAxisFile, __LINE__);
    constexpr int kRing = 36;
    // Half the opening angle of the cone. A side normal tilted upwards by it is perpendicular to
    // the slope, since 24 · sin = 4.5 · cos.
    const double theta = static_cast<double>(static_cast<float>(std::atan(0.1875)));
    std::vector<float> xyz;
    std::vector<float> normals;
    std::vector<float> texels;
    xyz.reserve(3 * 3 * kRing);
    normals.reserve(3 * 3 * kRing);
    texels.reserve(2 * 3 * kRing);
    // Divides by 35 for 36 points, so the last point repeats the first and the seam can carry
    // texel u = 1.
    auto angle = [](int i) { return i * Math::PI2 / 35.0; };
    auto sideNormal = [&](int i) {
        const double phi = angle(i);
        normals.insert(normals.end(), {static_cast<float>(std::cos(theta) * std::cos(phi)),
                                       static_cast<float>(std::cos(theta) * std::sin(phi)),
                                       static_cast<float>(std::sin(theta))});
    };
    for (int i = 0; i < kRing; ++i) {
        const double phi = angle(i);
        xyz.insert(xyz.end(), {static_cast<float>(kTipRadius * std::cos(phi)),
                               static_cast<float>(kTipRadius * std::sin(phi)), 0.0f});
        sideNormal(i);
        texels.insert(texels.end(), {static_cast<float>(i / 35.0), 0.0f});
    }
    // The apex is repeated for every column because each copy needs the normal and texel of its
    // own side.
    for (int i = 0; i < kRing; ++i) {
        xyz.insert(xyz.end(), {0.0f, 0.0f, static_cast<float>(kTipHeight)});
        sideNormal(i);
        texels.insert(texels.end(), {static_cast<float>(i / 35.0), 1.0f});
    }
    for (int i = 0; i < kRing; ++i) {
        const double phi = angle(i);
        xyz.insert(xyz.end(), {static_cast<float>(kTipRadius * std::cos(phi)),
                               static_cast<float>(kTipRadius * std::sin(phi)), 0.0f});
        normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
        texels.insert(texels.end(), {static_cast<float>(i / 35.0), 0.0f});
    }
    AddVertices(xyz);
    AddNormals(normals);
    AddTexels(texels);
    // A rebuild takes over a material the mesh still has, and the current colour is written into
    // it either way.
    Material* material = HasMaterial() ? GetHeadMaterial() : new Material;
    material->SetDiffuse(m_tipColor);
    std::vector<unsigned> side;
    // Apex and rim alternate, so every second triangle has two apex copies and no area; the others
    // form the side.
    for (unsigned i = 0; i < kRing; ++i)
        side.insert(side.end(), {36 + i, i});
    std::vector<unsigned> base;
    // Zigzags across the disc: 72, 106, 73, 105 and so on up to 89, 89. Vertex 107 is left out
    // because it repeats 72. Seen from below the triangles run counterclockwise, as their normals
    // require.
    for (unsigned k = 0; k < 18; ++k)
        base.insert(base.end(), {72 + k, 106 - k});
    (void)AddTriangles(TriangleStrip, material, side.data(), side.size(), 0, 0.0);
    (void)AddTriangles(TriangleStrip, material, base.data(), base.size(), 0, 0.0);
    CloseMesh();
    // Deletes the material only if the mesh did not take it and nothing else uses it; otherwise it
    // would leak or be freed while in use.
    if (!HasMaterialById(material->GetUniqueKey()) && material->IsMaterialUnused())
        delete material;
}

const MbCube& TipGeometry::GetBoundingBox()
{
    if (IsEmpty())
        BuildTip();
    return MeshGeometry::GetBoundingBox();
}

void TipGeometry::OpenGLDraw(const RenderState& state)
{
    if (IsEmpty())
        BuildTip();
    MeshGeometry::OpenGLDraw(state);
}

// Members are destroyed in reverse order, so the layout goes before the font it was made from, and
// the font before the bytes it was made from. Keep this order.
struct ValueAxisGeometry::Font {
    std::shared_ptr<const FontBytes> bytes;
    PolygonFontPtr font;
    FontLayoutPtr layout;
};

// ---- ValueAxisGeometry --------------------------------------------------------------------

LYR_OBJECT_IMPL(ValueAxisGeometry)

ValueAxisGeometry::ValueAxisGeometry(AxisOrientation orientation)
    : WireframeGeometry(*new WireframeGeometryPrivate, nullptr), m_orientation(orientation),
      m_f(std::make_unique<Font>())
{
    SetWireframe(true);
    // A font that cannot be loaded ends in lyr_Assert, so drawing can use the font without testing
    // it.
    m_f->bytes = FontStore::Acquire(m_defFontFilePath);
    if (!m_f->bytes)
        lyr_Assert("false", kValueAxisFile, __LINE__);
    m_f->font = FontStore::CreatePolygonFont(m_f->bytes, m_fontSize);
    if (!m_f->font)
        lyr_Assert("false", kValueAxisFile, __LINE__);
    m_f->layout = FontStore::CreateLayout(m_f->font.get(), FTGL::ALIGN_CENTER);
    m_tip = new TipGeometry;
    SetLineWidth(2.0);
    lyr_d().JoinOnConstruction();
}

// The axis owns both objects. Deleting a null formatter does nothing.
ValueAxisGeometry::~ValueAxisGeometry()
{
    delete m_formatter;
    delete m_tip;
}

// Also takes the value range from the end points, using the coordinate along the axis: an X axis
// from x = 10 to x = 60 is labelled 10 to 60. To show other values, call SetRange afterwards,
// since this call overwrites them.
void ValueAxisGeometry::SetGeometry(const MbCartPoint3D& start, const MbCartPoint3D& end, const MbPlane& plane)
{
    MutexLocker lock(&m_mutex);
    m_start = start;
    m_end = end;
    m_plane.Init(plane);
    switch (m_orientation) {
    case AxisX:
        m_minimum = start.x;
        m_maximum = end.x;
        break;
    case AxisY:
        m_minimum = start.y;
        m_maximum = end.y;
        break;
    case AxisZ:
        m_minimum = start.z;
        m_maximum = end.z;
        break;
    default:
        return;
    }
    MarkDirty();
}

void ValueAxisGeometry::SetRange(double minimum, double maximum)
{
    MutexLocker lock(&m_mutex);
    m_minimum = minimum;
    m_maximum = maximum;
    MarkDirty();
}

void ValueAxisGeometry::SetMin(double minimum)
{
    MutexLocker lock(&m_mutex);
    m_minimum = minimum;
}

void ValueAxisGeometry::SetMax(double maximum)
{
    MutexLocker lock(&m_mutex);
    m_maximum = maximum;
}

double ValueAxisGeometry::GetMin() const
{
    MutexLocker lock(&m_mutex);
    return m_minimum;
}

double ValueAxisGeometry::GetMax() const
{
    MutexLocker lock(&m_mutex);
    return m_maximum;
}

// Scale and translation act on fractions of the axis length, not on values: translation 0.1 and
// scale 0.8 squeeze the ticks into the part from 0.1 to 0.9.
void ValueAxisGeometry::SetScale(double scale)
{
    MutexLocker lock(&m_mutex);
    m_scale = scale;
    MarkDirty();
}

void ValueAxisGeometry::SetTranslate(double translate)
{
    MutexLocker lock(&m_mutex);
    m_translate = translate;
    MarkDirty();
}

void ValueAxisGeometry::SetSegmentCount(int count)
{
    MutexLocker lock(&m_mutex);
    // A negative count would ask for an impossible number of positions.
    m_segmentCount = std::max(0, count);
    MarkDirty();
}

int ValueAxisGeometry::GetSegmentCount() const
{
    MutexLocker lock(&m_mutex);
    return m_segmentCount;
}

void ValueAxisGeometry::SetSubSegmentCount(int count)
{
    MutexLocker lock(&m_mutex);
    // One subsegment means no minor ticks; zero and negative counts are raised to that.
    m_subSegmentCount = std::max(1, count);
    MarkDirty();
}

int ValueAxisGeometry::GetSubSegmentCount() const
{
    MutexLocker lock(&m_mutex);
    return m_subSegmentCount;
}

void ValueAxisGeometry::SetLabelFormat(const String& format)
{
    MutexLocker lock(&m_mutex);
    m_labelFormat = format;
    MarkDirty();
}

String ValueAxisGeometry::GetLabelFormat() const
{
    MutexLocker lock(&m_mutex);
    return m_labelFormat;
}

void ValueAxisGeometry::SetFormatPrecision(int precision)
{
    MutexLocker lock(&m_mutex);
    // An unchanged precision avoids recomputing the texts and ticks.
    if (precision == m_precision)
        return;
    m_precision = precision;
    MarkDirty();
}

int ValueAxisGeometry::GetFormatPrecision() const
{
    MutexLocker lock(&m_mutex);
    return m_precision;
}

void ValueAxisGeometry::SetReversed(bool reversed)
{
    MutexLocker lock(&m_mutex);
    if (reversed == m_reversed)
        return;
    m_reversed = reversed;
    MarkDirty();
}

bool ValueAxisGeometry::IsReversed() const
{
    MutexLocker lock(&m_mutex);
    return m_reversed;
}

// Takes ownership: the formatter must come from new, and the previous one is deleted, so pointers
// obtained from GetFormatter become invalid. A null argument gives a warning and keeps the current
// formatter.
void ValueAxisGeometry::SetFormatter(ValueAxisFormatter* formatter)
{
    if (!formatter) {
        Bugcheck::Warning("ValueAxisGeometry::SetFormatter: no formatter", __FILE__, __LINE__);
        return;
    }
    MutexLocker lock(&m_mutex);
    // Installing the current formatter again must stop here, or it would be deleted and then used.
    if (formatter == m_formatter)
        return;
    delete m_formatter;
    m_formatter = formatter;
    // Calculate does nothing without this link back to the axis.
    m_formatter->m_axis = this;
    MarkDirty();
}

ValueAxisFormatter* ValueAxisGeometry::GetFormatter() const
{
    MutexLocker lock(&m_mutex);
    return m_formatter;
}

void ValueAxisGeometry::SetColorAxis(const Color& color)
{
    MutexLocker lock(&m_mutex);
    m_axisColor = color;
    // The tip's colour goes into its material when it is built, so the mesh is cleared and the
    // next draw builds it anew. The tick colours are likewise stored in the wireframe, hence the
    // dirty mark below.
    if (m_tip->m_tipColor != color) {
        m_tip->m_tipColor = color;
        m_tip->ClearMeshGeometry();
    }
    MarkDirty();
}

Color ValueAxisGeometry::GetColorAxis() const
{
    MutexLocker lock(&m_mutex);
    return m_axisColor;
}

void ValueAxisGeometry::SetColorText(const Color& color)
{
    MutexLocker lock(&m_mutex);
    // Read afresh at each draw, so nothing has to be rebuilt; the visibility flags work the same
    // way.
    m_textColor = color;
}

Color ValueAxisGeometry::GetColor() const
{
    MutexLocker lock(&m_mutex);
    return m_textColor;
}

void ValueAxisGeometry::SetVisible(bool visible)
{
    MutexLocker lock(&m_mutex);
    m_visible = visible;
}

void ValueAxisGeometry::SetVisibleLabels(bool visible)
{
    MutexLocker lock(&m_mutex);
    m_labelsVisible = visible;
}

void ValueAxisGeometry::SetVisibleTip(bool visible)
{
    MutexLocker lock(&m_mutex);
    m_tipVisible = visible;
}

bool ValueAxisGeometry::IsVisible() const
{
    MutexLocker lock(&m_mutex);
    return m_visible;
}

bool ValueAxisGeometry::IsVisibleLabels() const
{
    MutexLocker lock(&m_mutex);
    return m_labelsVisible;
}

bool ValueAxisGeometry::IsVisibleTip() const
{
    MutexLocker lock(&m_mutex);
    return m_tipVisible;
}

MbCartPoint3D ValueAxisGeometry::GetStart() const
{
    MutexLocker lock(&m_mutex);
    return m_start;
}

MbCartPoint3D ValueAxisGeometry::GetEnd() const
{
    MutexLocker lock(&m_mutex);
    return m_end;
}

bool ValueAxisGeometry::IsDirty() const
{
    MutexLocker lock(&m_mutex);
    return m_dirty;
}

void ValueAxisGeometry::UpdateAllPositions()
{
    MutexLocker lock(&m_mutex);
    UpdatePositionsLocked();
}

// Maps the formatter's fractions to positions along the axis and clears the dirty mark. The caller
// must hold m_mutex. Without a formatter nothing changes.
void ValueAxisGeometry::UpdatePositionsLocked()
{
    if (!m_formatter)
        return;
    // With translation 0.1 and scale 0.8, the fraction 0.25 becomes 0.3, or 0.7 when reversed.
    // Reversing changes positions only, so label i still belongs to text i.
    auto map = [this](double v) { return m_translate + m_scale * (m_reversed ? 1.0 - v : v); };
    m_labelPositions.clear();
    for (double v : m_formatter->m_labelPositions)
        m_labelPositions.push_back(map(v));
    // Majors come first and minors after them, so 4 segments with 2 subsegments give indices 0 to
    // 4 for majors and 5 to 8 for minors.
    m_gridPositions.clear();
    for (double v : m_formatter->m_major)
        m_gridPositions.push_back(map(v));
    for (double v : m_formatter->m_minor)
        m_gridPositions.push_back(map(v));
    m_dirty = false;
}

int ValueAxisGeometry::GetGridLineCount() const
{
    MutexLocker lock(&m_mutex);
    return static_cast<int>(m_gridPositions.size());
}

double ValueAxisGeometry::GetGridLinePosition(int index) const
{
    MutexLocker lock(&m_mutex);
    return ValueAxisAt(m_gridPositions, index);
}

int ValueAxisGeometry::GetLabelCount() const
{
    MutexLocker lock(&m_mutex);
    return static_cast<int>(m_labelPositions.size());
}

double ValueAxisGeometry::GetLabelPosition(int index) const
{
    MutexLocker lock(&m_mutex);
    return ValueAxisAt(m_labelPositions, index);
}

String ValueAxisGeometry::GetLabelText(int index) const
{
    MutexLocker lock(&m_mutex);
    if (!m_formatter || index < 0 || static_cast<std::size_t>(index) >= m_formatter->m_labelTexts.size())
        throw std::out_of_range("invalid vector<T> subscript");
    // Returned by value, because the formatter's texts can be replaced once the lock is released.
    return m_formatter->m_labelTexts[static_cast<std::size_t>(index)];
}

double ValueAxisGeometry::GetPositionAt(double value) const
{
    MutexLocker lock(&m_mutex);
    if (!m_formatter)
        lyr_Assert("m_formatter != nullptr", kValueAxisFile, __LINE__);
    // Uses the range of the formatter's last calculation, so it agrees with the ticks already
    // built. In a range of 10 to 60 the value 35 gives 0.5. An empty range gives 0 instead of a
    // division by zero.
    const double t = m_formatter->m_range != 0.0 ? (value - m_formatter->m_minimum) / m_formatter->m_range : 0.0;
    return m_translate + m_scale * (m_reversed ? 1.0 - t : t);
}

double ValueAxisGeometry::GetOffsetPosition() const
{
    MutexLocker lock(&m_mutex);
    if (!m_formatter)
        lyr_Assert("m_formatter != nullptr", kValueAxisFile, __LINE__);
    switch (m_orientation) {
    case AxisX:
        return m_start.x - m_formatter->m_minimum;
    case AxisY:
        return m_start.y - m_formatter->m_minimum;
    case AxisZ:
        return m_start.z - m_formatter->m_minimum;
    }
    return 0.0;
}

// Model length of one screen unit, by which ticks, tip and labels are scaled. The cap keeps the
// tip, 24 units high, within a fifth of the axis: for length 120 the result is at most 120 · 0.2 /
// 24 = 1. An axis of no length gives 1, so the scale never becomes zero.
double ValueAxisGeometry::ScreenUnit(const RenderState& state) const
{
    const double length = m_start.DistanceToPoint(m_end);
    if (length == 0.0)
        return 1.0;
    const double scale = state.GetScale();
    const double pixel = scale > 0.0 ? 1.0 / scale : 1.0;
    return std::min(pixel, length * 0.2 / kTipHeight);
}

void ValueAxisGeometry::UpdateGeometry()
{
    MutexLocker lock(&m_mutex);
    if (IsWireframeEmpty())
        SynchDataToRenderer();
}

const MbCube& ValueAxisGeometry::GetBoundingBox()
{
    // Empty whatever the axis spans, so a caller cannot learn the axis extent from here.
    return ValueAxisEmptyCube();
}

WireframeGeometry* ValueAxisGeometry::Duplicate()
{
    lyr_Assert("false", kValueAxisFile, __LINE__);
}

// Brings the ticks up to date if something is dirty; the caller must hold m_mutex. The order
// matters: the range and precision go to the formatter before it calculates, the positions are
// mapped from its results, and the old wireframe is cleared before BuildAxis, which insists on an
// empty one. UpdatePositionsLocked resets the dirty mark.
void ValueAxisGeometry::SynchDataToRenderer()
{
    if (!m_formatter || !m_dirty)
        return;
    m_formatter->m_recalculate = true;
    m_formatter->m_precision = m_precision;
    if (m_formatter->m_axis && m_formatter->m_recalculate) {
        m_formatter->m_minimum = m_minimum;
        m_formatter->m_maximum = m_maximum;
        m_formatter->m_range = m_maximum - m_minimum;
        m_formatter->Calculate();
        m_formatter->m_recalculate = false;
    }
    UpdatePositionsLocked();
    ClearWireframe();
    BuildAxis();
}

MbVector3D ValueAxisGeometry::PlaneNormal() const
{
    MbVector3D n(0.0, 0.0, 1.0);
    // A plane has the same normal everywhere, so the parameters 0, 0 serve as well as others.
    m_plane.Normal(0.0, 0.0, n);
    return n;
}

// Makes a two-point line for every grid position, in coordinates relative to m_start, which
// OpenGLDraw adds as a translation. With no segments the wireframe stays empty.
void ValueAxisGeometry::BuildAxis()
{
    if (m_segmentCount == 0)
        return;
    if (!IsWireframeEmpty())
        lyr_Assert("IsWireframeEmpty()", kValueAxisFile, __LINE__);
    MbVector3D d(m_start, m_end);
    const double length = d.Length();
    d.Normalize();
    // Perpendicular to the axis and lying in the plane. For an X axis of length 100 and a plane
    // normal along +y it is +z, so the tick at 0.25 runs from (25, 0, 0) to (25, 0, -6).
    const MbVector3D cross = d | PlaneNormal();
    std::vector<float> colours;
    for (double t : m_gridPositions) {
        const MbVector3D p = d * (length * t);
        const MbVector3D q = p - cross * kTickLength;
        (void)AddPoligonGroup({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                               static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
        // One RGBA colour for each of the two end points, in the order the points were added.
        for (int k = 0; k < 2; ++k)
            colours.insert(colours.end(),
                           {static_cast<float>(m_axisColor.GetRedF()), static_cast<float>(m_axisColor.GetGreenF()),
                            static_cast<float>(m_axisColor.GetBlueF()), static_cast<float>(m_axisColor.GetAlphaF())});
    }
    if (!colours.empty())
        AddWireframeColors(colours);
}

// Holds the lock for the whole draw, so a setter on another thread cannot change the positions
// halfway. A hidden axis returns before synchronising and stays dirty until it is shown.
void ValueAxisGeometry::OpenGLDraw(const RenderState& state)
{
    MutexLocker lock(&m_mutex);
    if (!m_visible)
        return;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return;
    // Ticks are drawn unlit in their own colours. The earlier setting is restored before the tip,
    // whose look depends on its material and normals.
    const bool lighting = context->oglAllowLighting(false);
    const double s = ScreenUnit(state);
    SynchDataToRenderer();
    if (!IsWireframeEmpty()) {
        ::glPushMatrix();
        ::glTranslated(m_start.x, m_start.y, m_start.z);
        // Ticks are built 6 units long, and scaling across the axis brings them to screen size.
        // The axis direction keeps factor 1, so the ticks do not move along it. For an X axis this
        // sizes ticks running along z, for Y and Z axes those along x.
        if (m_orientation == AxisX)
            ::glScaled(1.0, 1.0, s);
        else if (m_orientation == AxisY || m_orientation == AxisZ)
            ::glScaled(s, 1.0, 1.0);
        OGLDrawWireframe(state, GL_LINE_STRIP);
        ::glPopMatrix();
    }
    (void)context->oglAllowLighting(lighting);
    if (m_tipVisible)
        DrawTip(state, s);
    // In selection mode the texts are left out.
    if (!GlobalFlags::IsSelectionMode())
        DrawLabels(state, s);
}

// The cone is built along z with its base at the origin, so each case turns it to its axis and
// places it. For an X axis it sits at the start, for Y and Z at the end.
void ValueAxisGeometry::DrawTip(const RenderState& state, double s)
{
    MbMatrix3D r;
    switch (m_orientation) {
    case AxisX:
        r.RotateAbout(MbVector3D(0.0, 1.0, 0.0), -Math::PI / 2.0);
        // Row 3 holds the translation. It is set after the rotation so that the position itself is
        // not turned.
        r.SetRow(3, m_start);
        break;
    case AxisY:
        r.RotateAbout(MbVector3D(1.0, 0.0, 0.0), -Math::PI / 2.0);
        r.SetRow(3, m_end);
        break;
    case AxisZ:
        r.RotateAbout(MbVector3D(-1.0, 0.0, 0.0), Math::PI);
        r.SetRow(3, m_end);
        break;
    }
    ::glPushMatrix();
    ::glMultMatrixd(r.GetData());
    ::glScaled(s, s, s);
    m_tip->DoRender(state);
    ::glPopMatrix();
}

// Draws one text per label position, beyond the ticks and turned to the viewer. The caller holds
// m_mutex and has already synchronised, so positions and texts belong to the same calculation.
void ValueAxisGeometry::DrawLabels(const RenderState& state, double s)
{
    if (!m_labelsVisible || m_segmentCount == 0 || !m_formatter)
        return;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return;
    // With an invalid colour the texts take whatever colour OpenGL currently has.
    if (m_textColor.IsValid()) {
        const GLfloat rgba[4] = {GLfloat(m_textColor.GetRedF()), GLfloat(m_textColor.GetGreenF()),
                                 GLfloat(m_textColor.GetBlueF()), GLfloat(m_textColor.GetAlphaF())};
        ::glColor4fv(rgba);
    }
    // The glyph cache goes with every face-size change: set it only when it differs.
    if (m_f->font->FaceSize() != m_fontSize)
        (void)m_f->font->FaceSize(m_fontSize, 72);
    const MbVector3D n = PlaneNormal();
    const bool lighting = context->oglAllowLighting(false);
    MbVector3D d(m_start, m_end);
    const double length = d.Length();
    d.Normalize();
    const MbVector3D cross = d | n;
    MbVector3D x(1.0, 0.0, 0.0);
    MbVector3D y(0.0, 1.0, 0.0);
    // The text directions come from the view and not from the axis; the placement below uses them
    // to cancel the view's rotation.
    x.Transform(state.GetModelViewMatrix());
    y.Transform(state.GetModelViewMatrix());
    for (std::size_t i = 0; i < m_labelPositions.size(); ++i) {
        // Throws if there are fewer texts than positions, rather than reading past the end.
        const String& text = m_formatter->m_labelTexts.at(i);
        const double h = m_f->font->Ascender() + m_f->font->Descender();
        const float w = m_f->font->Advance(text.c_str());
        // Slightly wider than the text itself, so that the layout does not wrap it onto a second
        // line.
        m_f->layout->SetLineLength(static_cast<float>(w + 0.5 * h));
        const double half = 0.5 * m_f->layout->GetLineLength();
        const MbCartPoint3D p = m_start + d * (length * m_labelPositions[i]);
        // Distance from the axis in screen units, twice the font's height measure plus 10. With h
        // = 8 it is 26, well past the 6 units of a tick and on the same side.
        const double k = (m_f->font->Ascender() + m_f->font->Descender()) + h + 10.0;
        const MbCartPoint3D t = p - cross * (s * k);
        MbPlacement3D placement(x, y, MbCartPoint3D());
        placement.Move(MbVector3D(s * half, 0.0, 0.0));
        MbMatrix3D move;
        move.Move(MbVector3D(t.x, t.y, t.z));
        // GetMatrixInto leads into the placement and is thus the inverse of its frame. The view's
        // rotation is undone, so the text faces the viewer, and the shift by half a line acts
        // backwards, which centres the text. The move to the label point comes last and is not
        // affected by either.
        const MbMatrix3D label = placement.GetMatrixInto() * move;
        ::glPushMatrix();
        ::glMultMatrixd(label.GetData());
        ::glScaled(s, s, s);
        m_f->layout->Render(text.c_str(), static_cast<int>(text.Length()), FTPoint(0.0, 0.0, 0.0), FTGL::RENDER_ALL);
        ::glPopMatrix();
    }
    (void)context->oglAllowLighting(lighting);
}

} // namespace LYR
