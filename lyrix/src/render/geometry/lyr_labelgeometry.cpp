/*
 * Measures a block of wide text with a polygon font, keeps its box and border in step with the
 * text, and draws both through fixed-function OpenGL. Setting a text or a font size loads the font
 * if there is none, takes width and height from it, and then derives the bounding box and the
 * border lines from those two numbers. A draw turns placement, scale, anchor and orientation into
 * one matrix for the border and one for the text. The glyphs come from triangles captured once
 * through OpenGL feedback mode and kept until the text or the face size changes. If the capture
 * fails, FTGL draws the text each time.
 */
#include "render/geometry/lyr_labelgeometry.h"

#include "corelib/io/lyr_resource.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_annotationtext_p.h"
#include "render/geometry/lyr_fontstore_p.h"
#include "render/geometry/lyr_wireframegeometry_p.h"
#include "rendering/lyr_renderstate.h"

#include <FTGL/ftgl.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace LYR {

namespace {

constexpr const char* kLabelFile = "render/geometry/lyr_labelgeometry";

} // namespace

// Members are destroyed in reverse order, so the layout goes before the font it points to, and the
// font before the bytes it was made from. Keep this order when adding fields.
struct LabelGeometry::Font {
    std::shared_ptr<const FontBytes> bytes;
    PolygonFontPtr font;
    FontLayoutPtr layout;
    // The laid-out glyphs of `glyphsText` at `glyphsSize` as triangles (x, y pairs in text units),
    // built on the first draw of that text: laying out and walking the glyphs of a long text
    // every frame would hold the view.
    std::vector<GLfloat> glyphs;
    // Text and size together are the key of the cached triangles. OpenGLDraw compares them with
    // the current values, so the setters need not invalidate anything.
    std::wstring glyphsText;
    unsigned glyphsSize = 0;
    // Tells a cache that was tried and came out empty from one that was never built.
    bool glyphsBuilt = false;
};

LYR_OBJECT_IMPL(LabelGeometry)

LabelGeometry::LabelGeometry(Node* parent)
    : WireframeGeometry(*new WireframeGeometryPrivate, parent), m_f(std::make_unique<Font>())
{
    SetWireframe(true);
    m_f->layout = FontStore::CreateLayout(nullptr, FTGL::ALIGN_CENTER);
    lyr_d().JoinOnConstruction();
}

LabelGeometry::~LabelGeometry() = default;

// Does nothing once a font exists, so `size` counts for the first load alone; SetFontSize changes
// the size of an existing font itself.
void LabelGeometry::InitFont(unsigned size)
{
    if (m_f->font)
        return;
    std::shared_ptr<const FontBytes> bytes = FontStore::Acquire(String(kDefaultFontPath));
    if (!bytes)
        lyr_Assert("false", kLabelFile, __LINE__);
    PolygonFontPtr font = FontStore::CreatePolygonFont(bytes, size);
    if (!font)
        lyr_Assert("false", kLabelFile, __LINE__);
    m_f->bytes = std::move(bytes);
    m_f->font = std::move(font);
    // The layout gets a plain pointer, so the font has to stay in m_f for as long as the layout
    // may be used.
    m_f->layout->SetFont(m_f->font.get());
}

unsigned LabelGeometry::GetFaceSize() const
{
    return m_f->font ? m_f->font->FaceSize() : 0U;
}

void LabelGeometry::Init(const std::wstring& text, const MbPlacement3D& placement, int borderSides)
{
    m_placement = placement;
    m_borderSides = borderSides;
    SetText(text);
}

void LabelGeometry::SetText(const std::wstring& text)
{
    InitFont(m_fontSize);
    m_text = text;
    const int length = static_cast<int>(m_text.size());
    // An empty text is measured as 0 without asking the font, since FTGL reads a non-positive
    // length differently from "no characters".
    m_textWidth = length > 0 ? m_f->font->Advance(m_text.c_str(), length) : 0.0f;
    m_textHeight = m_f->font->LineHeight();
    // The line length is the advance of the whole text, so the layout breaks at line feeds and not
    // in the middle of a line.
    m_f->layout->SetLineLength(m_textWidth);
    const auto feeds = std::count(m_text.begin(), m_text.end(), L'\n');
    // One line more than there are feeds: "a\nb\nc" has two, so a line height of 20 gives 60. The
    // box and the border read both measures and must come after this.
    m_textHeight *= static_cast<float>(1 + feeds);
    CalcBoundingBox();
    BuildBorder(static_cast<unsigned char>(m_borderSides & 0xff));
}

void LabelGeometry::SetFontSize(unsigned size)
{
    m_fontSize = size;
    if (m_f->font) {
        // A new face size on the font we have: the size must act after the first text too.
        if (m_f->font->FaceSize() != size)
            (void)m_f->font->FaceSize(size, 72);
    } else {
        InitFont(size);
    }
    // Text measures depend on the face size, so the same text is measured again; this also
    // refreshes the box and the border.
    SetText(m_text);
}

void LabelGeometry::SetBorder(int sides)
{
    m_borderSides = sides;
    BuildBorder(static_cast<unsigned char>(sides & 0xff));
}

void LabelGeometry::SetMargin(const MbRect& margin)
{
    m_margin = margin;
    BuildBorder(static_cast<unsigned char>(m_borderSides & 0xff));
    CalcBoundingBox();
}

void LabelGeometry::SetOffset(const MbRect& offset)
{
    m_offset = offset;
    CalcBoundingBox();
}

void LabelGeometry::SetPlace(const MbPlacement3D& placement)
{
    m_placement = placement;
    CalcBoundingBox();
}

// The box does not depend on the anchor; CalcDrawMatrix applies it at draw time, so nothing is
// rebuilt here.
void LabelGeometry::SetOrigin(const MbVector& origin)
{
    m_origin = origin;
}

void LabelGeometry::SetOrientation(TextOrientation orientation)
{
    m_orientation = orientation;
}

void LabelGeometry::SetScalable(bool scalable)
{
    m_scalable = scalable;
}

float LabelGeometry::GetWidth() const
{
    return m_boundingBox.IsEmpty() ? 0.0f : static_cast<float>(m_boundingBox.GetLengthX());
}

float LabelGeometry::GetHeight() const
{
    return m_boundingBox.IsEmpty() ? 0.0f : static_cast<float>(m_boundingBox.GetLengthY());
}

const MbCube& LabelGeometry::GetBoundingBox()
{
    return m_boundingBox;
}

bool LabelGeometry::IsIgnorePixelCulling() const
{
    return m_scalable;
}

// Box size is text plus offset plus margin: a text 100 wide with side margins of 2 and a left
// offset of 5 gives 109. It must be called after a change to any of these or to the placement,
// because GetWidth, GetHeight and the anchor shift in CalcDrawMatrix read the stored box.
void LabelGeometry::CalcBoundingBox()
{
    const MbCartPoint3D& o = m_placement.GetOrigin();
    const double w = m_textWidth + m_offset.left + m_offset.right + m_margin.left + m_margin.right;
    const double h = m_textHeight + m_offset.bottom + m_offset.top + m_margin.bottom + m_margin.top;
    m_boundingBox = MbCube(o, MbCartPoint3D(o.x + w, o.y + h, o.z + 1.0));
}

// Border coordinates have their zero at the lower-left corner of the text. With margins of 2
// around a 100 x 24 text the corners are (-2, -2) and (102, 26). The offset is left out, as
// CalcDrawMatrix moves border and text by it together. The old lines are cleared first, so a mask
// of 0 leaves no border.
void LabelGeometry::BuildBorder(unsigned char sides)
{
    ClearWireframe();
    const float x0 = static_cast<float>(-m_margin.left);
    const float y0 = static_cast<float>(-m_margin.bottom);
    const float x1 = static_cast<float>(m_textWidth + m_margin.right);
    const float y1 = static_cast<float>(m_textHeight + m_margin.top);
    std::vector<float> points;
    auto segment = [&points](float ax, float ay, float bx, float by) {
        // Each side adds its own two end points, since the group is drawn as GL_LINES; any
        // combination of sides works without joining lines between them.
        points.insert(points.end(), {ax, ay, 0.0f, bx, by, 0.0f});
    };
    if (sides & BorderLeft)
        segment(x0, y0, x0, y1);
    if (sides & BorderTop)
        segment(x0, y1, x1, y1);
    if (sides & BorderRight)
        segment(x1, y1, x1, y0);
    if (sides & BorderBottom)
        segment(x1, y0, x0, y0);
    if (!points.empty())
        (void)AddPoligonGroup(points);
}

// Builds the common matrix first, then lets the text part from the border. The shared steps are
// scale, placement, optional turn to the screen and the shift by offset, margin and anchor; the
// readable turn and the baseline shift apply to the text alone.
void LabelGeometry::CalcDrawMatrix(const RenderState& state, MbMatrix3D& textMatrix, MbMatrix3D& borderMatrix) const
{
    const double scale = state.GetScale();
    // Dividing by the view scale cancels the zoom and keeps the size on screen. A scale of 0 falls
    // back to 1 instead of dividing by zero.
    const double s = m_scalable && scale != 0.0 ? 1.0 / scale : 1.0;
    MbMatrix3D S;
    S.Scale(s);
    const double w = m_boundingBox.IsEmpty() ? 0.0 : static_cast<float>(m_boundingBox.GetLengthX());
    const double h = m_boundingBox.IsEmpty() ? 0.0 : static_cast<float>(m_boundingBox.GetLengthY());
    // The anchor is a fraction of the full box. With a width of 109, an anchor of 0.5, a left
    // offset of 5 and a left margin of 2 the shift is 5 + 2 - 54.5 = -47.5.
    const double ox = m_offset.left + m_margin.left - w * m_origin.x;
    const double oy = m_offset.bottom + m_margin.bottom - h * m_origin.y;
    MbMatrix3D P = m_placement.GetMatrixFrom();
    if (m_orientation == FacingScreen)
        P = ScreenFacingMatrix(state) * P;
    P = S * P;
    // Shifts by an amount in the matrix's own axes and units: the vector is turned and scaled by
    // the matrix before it is added to its translation.
    auto moveBy = [](MbMatrix3D& m, double x, double y) {
        MbVector3D v(x, y, 0.0);
        v.Transform(m);
        m.Move(v);
    };
    moveBy(P, ox, oy);
    borderMatrix = P;
    textMatrix = P;
    const double tw = m_textWidth;
    const double th = m_textHeight;
    if (m_orientation == Readable) {
        const MbMatrix3D Q = m_placement.GetMatrixFrom();
        // Shifting to the middle of the text and back makes the readable turn act about the
        // centre, so the text keeps its place inside the border.
        moveBy(textMatrix, tw / 2.0, th / 2.0);
        textMatrix = ReadableMatrix(state, Q) * textMatrix;
        moveBy(textMatrix, -tw / 2.0, -th / 2.0);
    }
    const double ascender = m_f->font ? m_f->font->Ascender() : 0.0;
    // The layout puts the baseline of the first line at y = 0 and later lines below it. Three
    // lines of 20 with an ascender of 16 lift that baseline to 60 - 16 = 44, so the block fills
    // the space from 0 to 60.
    moveBy(textMatrix, 0.0, th - ascender);
}

namespace {

// Appends the polygons of a feedback buffer as triangles, mapped back from window coordinates of a
// 2 x 2 viewport through the scale and centre used for the capture. False when the buffer holds
// something it cannot read.
bool AppendFeedbackTriangles(const std::vector<GLfloat>& buffer, GLint used, double scaleX, double scaleY,
                             double centreX, double centreY, std::vector<GLfloat>& triangles)
{
    // A 2-wide viewport maps clip -1..1 to window 0..2, so subtracting 1 gives the clip
    // coordinate. With a scale of 0.02 and a centre of 45, window 1.9 becomes 0.9 / 0.02 + 45 =
    // 90.
    auto x = [&](GLfloat w) { return static_cast<GLfloat>((w - 1.0) / scaleX + centreX); };
    auto y = [&](GLfloat w) { return static_cast<GLfloat>((w - 1.0) / scaleY + centreY); };
    GLint i = 0;
    while (i < used) {
        const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
        switch (token) {
        case GL_POLYGON_TOKEN: {
            if (i >= used)
                return false;
            const auto count = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
            // Each GL_2D vertex takes two values; a count that would run past the used part ends
            // the reading before anything is read from there.
            if (count < 0 || i + 2 * count > used)
                return false;
            const GLfloat* v = buffer.data() + i;
            // A polygon becomes a fan around its first vertex: 5 vertices give 3 triangles, fewer
            // than 3 give none.
            for (GLint k = 1; k + 1 < count; ++k)
                triangles.insert(triangles.end(), {x(v[0]), y(v[1]), x(v[2 * k]), y(v[2 * k + 1]),
                                                   x(v[2 * k + 2]), y(v[2 * k + 3])});
            i += 2 * count;
            break;
        }
        case GL_PASS_THROUGH_TOKEN:
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            i += token == GL_PASS_THROUGH_TOKEN ? 1 : 2;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            // A line record is two vertices of two values each; it is stepped over, as it has no
            // area.
            i += 4;
            break;
        default:
            return false;
        }
    }
    // A last record cut short leaves `i` beyond `used` and counts as unreadable. Triangles
    // appended until then stay in the output, so the caller has to clear it.
    return i == used;
}

} // namespace

// Renders the layout in feedback mode, where OpenGL returns transformed polygons instead of
// drawing them, and turns them back into text units. It needs a current context and an existing
// font, and restores the attributes and both matrices it changes.
bool LabelGeometry::BuildGlyphs()
{
    Font& f = *m_f;
    f.glyphs.clear();
    f.glyphsText = m_text;
    f.glyphsSize = f.font->FaceSize();
    // The key is set before the capture, so a failure is remembered too and is not repeated every
    // frame for the same text.
    f.glyphsBuilt = true;
    const int length = static_cast<int>(m_text.size());
    const FTBBox box = f.layout->BBox(m_text.c_str(), length, FTPoint(0.0, 0.0, 0.0));
    // At least 1, so that a text without extent does not divide by zero below.
    const double width = std::max(1.0, box.Upper().X() - box.Lower().X());
    const double height = std::max(1.0, box.Upper().Y() - box.Lower().Y());
    // The text fills 90% of the clip volume, so that nothing of it is clipped.
    const double scaleX = 1.8 / width;
    const double scaleY = 1.8 / height;
    const double centreX = (box.Upper().X() + box.Lower().X()) / 2.0;
    const double centreY = (box.Upper().Y() + box.Lower().Y()) / 2.0;

    ::glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    ::glDisable(GL_CULL_FACE);
    GLint planes = 0;
    ::glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    // Clip planes set by the scene would cut pieces out of the captured glyphs.
    for (GLint p = 0; p < planes; ++p)
        ::glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + p));
    ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    ::glViewport(0, 0, 2, 2);
    ::glMatrixMode(GL_PROJECTION);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glScaled(scaleX, scaleY, 1.0);
    ::glTranslated(-centreX, -centreY, 0.0);
    bool built = false;
    // A glyph takes some dozens of triangles; the buffer grows until the text fits.
    for (std::size_t size = std::size_t(length) * 1024 + 1024; !built && size <= (std::size_t(1) << 30); size *= 4) {
        // Ten characters start with 11264 values, then 45056, and so on by factors of 4 up to the
        // limit.
        std::vector<GLfloat> buffer(size);
        ::glFeedbackBuffer(static_cast<GLsizei>(size), GL_2D, buffer.data());
        (void)::glRenderMode(GL_FEEDBACK);
        f.layout->Render(m_text.c_str(), length, FTPoint(0.0, 0.0, 0.0), FTGL::RENDER_ALL);
        // Leaving feedback mode returns the number of values written, negative when the buffer was
        // too small.
        const GLint used = ::glRenderMode(GL_RENDER);
        if (used < 0)
            continue; // overflow: a larger buffer
        built = AppendFeedbackTriangles(buffer, used, scaleX, scaleY, centreX, centreY, f.glyphs);
        // Unreadable content would be the same in a larger buffer, so there is no further attempt.
        if (!built)
            break;
    }
    ::glMatrixMode(GL_MODELVIEW);
    ::glPopMatrix();
    ::glMatrixMode(GL_PROJECTION);
    ::glPopMatrix();
    ::glPopAttrib();
    if (!built)
        f.glyphs.clear();
    return built;
}

void LabelGeometry::OpenGLDraw(const RenderState& state)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context || m_text.empty() || !m_f->font)
        return;
    const bool lighting = context->oglAllowLighting(false);
    const Color colour = GetWireframeColor();
    const GLfloat rgba[4] = {GLfloat(colour.GetRedF()), GLfloat(colour.GetGreenF()), GLfloat(colour.GetBlueF()),
                             GLfloat(colour.GetAlphaF())};
    ::glColor4fv(rgba);
    MbMatrix3D textMatrix;
    MbMatrix3D borderMatrix;
    CalcDrawMatrix(state, textMatrix, borderMatrix);
    if (!IsWireframeEmpty()) {
        ::glPushMatrix();
        ::glMultMatrixd(borderMatrix.GetData());
        OGLDrawWireframe(state, GL_LINES);
        ::glPopMatrix();
    }
    const bool current =
        m_f->glyphsBuilt && m_f->glyphsText == m_text && m_f->glyphsSize == m_f->font->FaceSize();
    // Blank text yields no triangles and still counts as cached. Any other text with an empty
    // cache had a capture without result, and goes to FTGL.
    const bool cached = current ? !m_f->glyphs.empty() || m_text.find_first_not_of(L" \t\n") == std::wstring::npos
                                : BuildGlyphs();
    ::glPushMatrix();
    ::glMultMatrixd(textMatrix.GetData());
    if (cached) {
        const std::vector<GLfloat>& glyphs = m_f->glyphs;
        ::glBegin(GL_TRIANGLES);
        for (std::size_t i = 0; i + 1 < glyphs.size(); i += 2)
            ::glVertex2f(glyphs[i], glyphs[i + 1]);
        ::glEnd();
    } else {
        // No feedback from this context: the glyphs as FTGL draws them.
        m_f->layout->Render(m_text.c_str(), static_cast<int>(m_text.size()), FTPoint(0.0, 0.0, 0.0),
                            FTGL::RENDER_ALL);
    }
    ::glPopMatrix();
    (void)context->oglAllowLighting(lighting);
}

} // namespace LYR
