#pragma once

// A 3D comment: a leader from the commented point to the text point and, at the text point, rows
// of bordered screen-facing labels stacked upwards, all as wide as the widest row. The
// representation carries one comment geometry as its geometry 0.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/box.h>
#include <zyn/placement.h>
#include <zyn/values3d.h>

#include <string>
#include <vector>

namespace LYR {

class LabelGeometry;

class LYR_API CommentGeometry : public WireframeGeometry
{
    LYR_OBJECT(CommentGeometry, WireframeGeometry)

public:
    explicit CommentGeometry(Node* parent = nullptr);
    ~CommentGeometry() override;

    // The points, then the rows moved to the text point and the leader built again. Equal points
    // leave no leader, and then nothing is drawn.
    void Init(const MbCartPoint3D& commentPoint, const MbCartPoint3D& textPoint);
    // Appends a row above the others.
    void AddTextRow(const std::wstring& text);
    // Out-of-range indices change nothing.
    void ChangeTextRow(unsigned index, const std::wstring& text);
    void RemoveTextRow(unsigned index);
    // Destroys the rows; the layout is not computed again.
    void ClearText();
    [[nodiscard]] unsigned CountTextRows() const;
    // Empty for an index out of range.
    [[nodiscard]] std::wstring GetTextRow(unsigned index) const;
    // Null for an index out of range.
    [[nodiscard]] LabelGeometry* GetRow(unsigned index) const;
    void SetFontSize(int size);

    [[nodiscard]] const MbCartPoint3D& GetCommentPoint() const { return m_commentPoint; }
    [[nodiscard]] const MbCartPoint3D& GetTextPoint() const { return m_textPoint; }
    [[nodiscard]] float GetMaxTextWidth() const { return m_maxTextWidth; }

    // The leader's ends and the rows' boxes; each comment keeps its own.
    [[nodiscard]] const MbCube& GetBoundingBox() override;

protected:
    void BuildLeader();
    void UpdateTextPositions();
    void UpdateTextRects();

    // The leader as a line strip, then the rows, lighting off.
    void OpenGLDraw(const RenderState& state) override;

private:
    MbCartPoint3D m_commentPoint;
    MbCartPoint3D m_textPoint;
    MbPlacement3D m_textPlacement;
    float m_maxTextWidth = 0.0f;
    float m_rowSpacingBase = 28.0f;
    std::vector<LabelGeometry*> m_rows;
    MbCube m_box;
};

class LYR_API CommentRep : public GeometryRep
{
    LYR_OBJECT(CommentRep, GeometryRep)

public:
    explicit CommentRep(Node* parent = nullptr);
    ~CommentRep() override;

    // Geometry 0 (expects it not to have been removed).
    [[nodiscard]] CommentGeometry* GetCommentGeometry() const;
    void Init(const MbCartPoint3D& commentPoint, const MbCartPoint3D& textPoint);
    // The whole text becomes the one row (its line feeds make the row several lines high).
    void SetText(const std::wstring& text);
    void ClearText();
    void SetFontSize(int size);
};

} // namespace LYR
