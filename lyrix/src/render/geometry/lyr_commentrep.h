#pragma once

// A 3D comment as the scene generator makes it: a representation whose geometry 0 is a comment
// geometry holding rows of text. Rows are kept, not yet laid out or drawn.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "zyn/values3d.h"

#include <string>
#include <vector>

namespace LYR {

class LYR_API CommentGeometry : public WireframeGeometry
{
    LYR_OBJECT(CommentGeometry, WireframeGeometry)

public:
    explicit CommentGeometry(Node* parent = nullptr);
    ~CommentGeometry() override;

    // Appends a row below the others.
    void AddTextRow(const std::wstring& text);
    // Out-of-range indices change nothing.
    void ChangeTextRow(unsigned index, const std::wstring& text);
    void RemoveTextRow(unsigned index);
    void ClearText();
    [[nodiscard]] unsigned CountTextRows() const;
    // Empty for an index out of range.
    [[nodiscard]] std::wstring GetTextRow(unsigned index) const;

    [[nodiscard]] const MbCube& GetBoundingBox() override;

protected:
    // Nothing to draw yet.
    void OpenGLDraw(const RenderState& state) override;

private:
    std::vector<std::wstring> m_rows;
};

class LYR_API CommentRep : public GeometryRep
{
    LYR_OBJECT(CommentRep, GeometryRep)

public:
    explicit CommentRep(Node* parent = nullptr);
    ~CommentRep() override;

    // Geometry 0 (expects it not to have been removed).
    [[nodiscard]] CommentGeometry* GetCommentGeometry() const;
    // The whole text becomes the one row.
    void SetText(const std::wstring& text);
    void ClearText();

    // Places the comment between its two anchor points.
    void Init(const MbCartPoint3D& first, const MbCartPoint3D& second);
    [[nodiscard]] const MbCartPoint3D& GetFirstPoint() const { return m_first; }
    [[nodiscard]] const MbCartPoint3D& GetSecondPoint() const { return m_second; }

private:
    MbCartPoint3D m_first;
    MbCartPoint3D m_second;
};

} // namespace LYR
