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

namespace LYR {

namespace {

constexpr const char* kLabelFile = "render/geometry/lyr_labelgeometry";

} // namespace

struct LabelGeometry::Font {
    std::shared_ptr<const FontBytes> bytes;
    PolygonFontPtr font;
    FontLayoutPtr layout;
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
    m_textWidth = length > 0 ? m_f->font->Advance(m_text.c_str(), length) : 0.0f;
    m_textHeight = m_f->font->LineHeight();
    m_f->layout->SetLineLength(m_textWidth);
    const auto feeds = std::count(m_text.begin(), m_text.end(), L'\n');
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

void LabelGeometry::CalcBoundingBox()
{
    const MbCartPoint3D& o = m_placement.GetOrigin();
    const double w = m_textWidth + m_offset.left + m_offset.right + m_margin.left + m_margin.right;
    const double h = m_textHeight + m_offset.bottom + m_offset.top + m_margin.bottom + m_margin.top;
    m_boundingBox = MbCube(o, MbCartPoint3D(o.x + w, o.y + h, o.z + 1.0));
}

void LabelGeometry::BuildBorder(unsigned char sides)
{
    ClearWireframe();
    const float x0 = static_cast<float>(-m_margin.left);
    const float y0 = static_cast<float>(-m_margin.bottom);
    const float x1 = static_cast<float>(m_textWidth + m_margin.right);
    const float y1 = static_cast<float>(m_textHeight + m_margin.top);
    std::vector<float> points;
    auto segment = [&points](float ax, float ay, float bx, float by) {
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

void LabelGeometry::CalcDrawMatrix(const RenderState& state, MbMatrix3D& textMatrix, MbMatrix3D& borderMatrix) const
{
    const double scale = state.GetScale();
    const double s = m_scalable && scale != 0.0 ? 1.0 / scale : 1.0;
    MbMatrix3D S;
    S.Scale(s);
    const double w = m_boundingBox.IsEmpty() ? 0.0 : static_cast<float>(m_boundingBox.GetLengthX());
    const double h = m_boundingBox.IsEmpty() ? 0.0 : static_cast<float>(m_boundingBox.GetLengthY());
    const double ox = m_offset.left + m_margin.left - w * m_origin.x;
    const double oy = m_offset.bottom + m_margin.bottom - h * m_origin.y;
    MbMatrix3D P = m_placement.GetMatrixFrom();
    if (m_orientation == FacingScreen)
        P = ScreenFacingMatrix(state) * P;
    P = S * P;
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
        moveBy(textMatrix, tw / 2.0, th / 2.0);
        textMatrix = ReadableMatrix(state, Q) * textMatrix;
        moveBy(textMatrix, -tw / 2.0, -th / 2.0);
    }
    const double ascender = m_f->font ? m_f->font->Ascender() : 0.0;
    moveBy(textMatrix, 0.0, th - ascender);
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
    ::glPushMatrix();
    ::glMultMatrixd(textMatrix.GetData());
    m_f->layout->Render(m_text.c_str(), static_cast<int>(m_text.size()), FTPoint(0.0, 0.0, 0.0), FTGL::RENDER_ALL);
    ::glPopMatrix();
    (void)context->oglAllowLighting(lighting);
}

} // namespace LYR
