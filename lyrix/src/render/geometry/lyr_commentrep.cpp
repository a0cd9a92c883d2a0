#include "render/geometry/lyr_commentrep.h"

#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

namespace LYR {

LYR_OBJECT_IMPL(CommentGeometry)

CommentGeometry::CommentGeometry(Node* parent) : WireframeGeometry(*new WireframeGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

CommentGeometry::~CommentGeometry() = default;

void CommentGeometry::AddTextRow(const std::wstring& text)
{
    m_rows.push_back(text);
}

void CommentGeometry::ChangeTextRow(unsigned index, const std::wstring& text)
{
    if (index < m_rows.size())
        m_rows[index] = text;
}

void CommentGeometry::RemoveTextRow(unsigned index)
{
    if (index < m_rows.size())
        m_rows.erase(m_rows.begin() + index);
}

void CommentGeometry::ClearText()
{
    m_rows.clear();
}

unsigned CommentGeometry::CountTextRows() const
{
    return static_cast<unsigned>(m_rows.size());
}

std::wstring CommentGeometry::GetTextRow(unsigned index) const
{
    return index < m_rows.size() ? m_rows[index] : std::wstring();
}

const MbCube& CommentGeometry::GetBoundingBox()
{
    return GetWireBoundingBox();
}

void CommentGeometry::OpenGLDraw(const RenderState& /*state*/) {}

LYR_OBJECT_IMPL(CommentRep)

CommentRep::CommentRep(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    AddGeometry(new CommentGeometry);
    lyr_d().JoinOnConstruction();
}

CommentRep::~CommentRep() = default;

CommentGeometry* CommentRep::GetCommentGeometry() const
{
    return static_cast<CommentGeometry*>(GetGeomAt(0));
}

void CommentRep::SetText(const std::wstring& text)
{
    CommentGeometry* geometry = GetCommentGeometry();
    geometry->ClearText();
    geometry->AddTextRow(text);
}

void CommentRep::ClearText()
{
    GetCommentGeometry()->ClearText();
}

void CommentRep::Init(const MbCartPoint3D& first, const MbCartPoint3D& second)
{
    m_first = first;
    m_second = second;
}

} // namespace LYR
