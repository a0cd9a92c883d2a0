/*
 * Draws a comment as a leader line from an anchor point to a text point, with rows of label text
 * placed at the text point. CommentGeometry owns its rows as raw pointers and deletes them on
 * removal, on clearing and in its destructor. Init sets the points, moves the existing rows and
 * rebuilds the leader, while adding, changing or removing a row or setting the font size lays the
 * rows out again. CommentRep wraps one such geometry and forwards to it.
 */
#include "render/geometry/lyr_commentrep.h"

#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_labelgeometry.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

#include <GL/gl.h>

#include <algorithm>

namespace LYR {

LYR_OBJECT_IMPL(CommentGeometry)

CommentGeometry::CommentGeometry(Node* parent) : WireframeGeometry(*new WireframeGeometryPrivate, parent)
{
    SetWireframe(true);
    lyr_d().JoinOnConstruction();
}

CommentGeometry::~CommentGeometry()
{
    for (LabelGeometry* row : m_rows)
        delete row;
}

// May be called before or after rows are added: existing rows are moved here, and later ones take
// the stored placement. The points are stored first because both helpers read them.
void CommentGeometry::Init(const MbCartPoint3D& commentPoint, const MbCartPoint3D& textPoint)
{
    m_commentPoint = commentPoint;
    m_textPoint = textPoint;
    UpdateTextPositions();
    BuildLeader();
}

void CommentGeometry::AddTextRow(const std::wstring& text)
{
    auto* row = new LabelGeometry;
    try {
        row->Init(text, m_textPlacement, 15);
    } catch (...) {
        // The row is not in m_rows yet, so the destructor would not free it if Init throws.
        delete row;
        throw;
    }
    row->SetOrientation(LabelGeometry::FacingScreen);
    m_rows.push_back(row);
    // Every row is laid out again, not just the new one, since a wider text changes the right
    // margin of the others.
    UpdateTextRects();
}

void CommentGeometry::ChangeTextRow(unsigned index, const std::wstring& text)
{
    if (index >= m_rows.size())
        return;
    m_rows[index]->SetText(text);
    UpdateTextRects();
}

void CommentGeometry::RemoveTextRow(unsigned index)
{
    if (index >= m_rows.size())
        return;
    // Freed before the erase, while the slot still holds the pointer; the rows behind it then move
    // up by one index.
    delete m_rows[index];
    m_rows.erase(m_rows.begin() + index);
    UpdateTextRects();
}

void CommentGeometry::ClearText()
{
    for (LabelGeometry* row : m_rows)
        delete row;
    m_rows.clear();
}

unsigned CommentGeometry::CountTextRows() const
{
    return static_cast<unsigned>(m_rows.size());
}

std::wstring CommentGeometry::GetTextRow(unsigned index) const
{
    return index < m_rows.size() ? m_rows[index]->GetText() : std::wstring();
}

LabelGeometry* CommentGeometry::GetRow(unsigned index) const
{
    return index < m_rows.size() ? m_rows[index] : nullptr;
}

void CommentGeometry::SetFontSize(int size)
{
    // A negative size would turn into a huge value in the cast to unsigned below.
    if (size <= 0)
        return;
    // Reaches only the rows present now. The size is not stored, so a row added later does not
    // take it.
    for (LabelGeometry* row : m_rows)
        row->SetFontSize(static_cast<unsigned>(size));
    UpdateTextRects();
}

void CommentGeometry::BuildLeader()
{
    // Cleared first so that a second Init replaces the leader and does not add another. Coinciding
    // points leave the wireframe empty.
    ClearWireframe();
    if (m_commentPoint == m_textPoint)
        return;
    (void)AddPoligonGroup({static_cast<float>(m_commentPoint.x), static_cast<float>(m_commentPoint.y),
                           static_cast<float>(m_commentPoint.z), static_cast<float>(m_textPoint.x),
                           static_cast<float>(m_textPoint.y), static_cast<float>(m_textPoint.z)});
}

void CommentGeometry::UpdateTextPositions()
{
    // The axes are fixed directions, so moving the text point shifts the rows without turning
    // their placement.
    m_textPlacement = MbPlacement3D(m_textPoint, MbVector3D(0.0, 0.0, 1.0), MbVector3D(1.0, 0.0, 0.0), false);
    for (LabelGeometry* row : m_rows) {
        row->SetOrigin(MbVector(0.0, 0.0));
        row->SetPlace(m_textPlacement);
    }
}

// Works in two passes, because the margins need the widest row before any can be set.
void CommentGeometry::UpdateTextRects()
{
    m_maxTextWidth = 0.0f;
    for (const LabelGeometry* row : m_rows)
        m_maxTextWidth = std::max(m_maxTextWidth, row->GetTextWidth());
    const double g = 0.15 * m_rowSpacingBase;
    double y = 0.0;
    for (LabelGeometry* row : m_rows) {
        row->SetOffset(MbRect(0.0, y, 0.0, 0.0));
        // The height is read before the new margins are set: the rows stack by the margins of
        // the layout before, which every row but a new last one already carries.
        const double height = row->GetHeight();
        const float width = row->GetTextWidth();
        // Fills shorter rows up to the widest one. With widths 10 and 6 the right margins are g
        // and 4 + g, so text plus right margin comes to 10 + g in both rows.
        const double right = m_maxTextWidth > width ? m_maxTextWidth + g - width : g;
        row->SetMargin(MbRect(g, g, right, g));
        y = height;
    }
}

const MbCube& CommentGeometry::GetBoundingBox()
{
    // The anchor and the leader in model units. Text that keeps its size on screen has no size in
    // the model (its box is in text units), so only rows drawn at model size add theirs.
    m_box = MbCube(m_commentPoint, m_textPlacement.GetOrigin());
    for (LabelGeometry* row : m_rows)
        if (!row->IsScalable())
            m_box |= row->GetBoundingBox();
    // The box is computed afresh on each call and returned by reference, so a result kept by the
    // caller changes with the next call.
    return m_box;
}

void CommentGeometry::OpenGLDraw(const RenderState& state)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    // The rows are reached only with a current context and a wireframe that is not empty.
    if (!context || IsWireframeEmpty())
        return;
    // Lighting goes off so that the plain colour set below is what shows. The returned value is
    // handed back at the end to restore the earlier state.
    const bool lighting = context->oglAllowLighting(false);
    const Color colour = GetWireframeColor();
    const GLfloat rgba[4] = {GLfloat(colour.GetRedF()), GLfloat(colour.GetGreenF()), GLfloat(colour.GetBlueF()),
                             GLfloat(colour.GetAlphaF())};
    ::glColor4fv(rgba);
    OGLDrawWireframe(state, GL_LINE_STRIP);
    for (LabelGeometry* row : m_rows)
        row->OpenGLDraw(state);
    (void)context->oglAllowLighting(lighting);
}

LYR_OBJECT_IMPL(CommentRep)

CommentRep::CommentRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    AddGeometry(new CommentGeometry);
    lyr_d().JoinOnConstruction();
}

CommentRep::~CommentRep() = default;

CommentGeometry* CommentRep::GetCommentGeometry() const
{
    // The cast is unchecked and relies on the constructor having added a CommentGeometry as the
    // first geometry.
    return static_cast<CommentGeometry*>(GetGeomAt(0));
}

void CommentRep::Init(const MbCartPoint3D& commentPoint, const MbCartPoint3D& textPoint)
{
    GetCommentGeometry()->Init(commentPoint, textPoint);
}

void CommentRep::SetText(const std::wstring& text)
{
    CommentGeometry* geometry = GetCommentGeometry();
    // Old rows go first, so the text becomes row 0 whatever was there before. Line breaks are not
    // split into rows here.
    geometry->ClearText();
    geometry->AddTextRow(text);
}

void CommentRep::ClearText()
{
    GetCommentGeometry()->ClearText();
}

void CommentRep::SetFontSize(int size)
{
    GetCommentGeometry()->SetFontSize(size);
}

} // namespace LYR
