#pragma once

// A block of wide text drawn with a polygon font at a kernel placement, with an optional border,
// margins, an offset, an anchor inside its box and a choice of orientation; by default it keeps
// its size on screen. The comment geometry draws each of its rows as one label.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/box.h>
#include <zyn/matrix.h>
#include <zyn/placement.h>
#include <zyn/values2d.h>

#include <memory>
#include <string>

namespace LYR {

class CommentGeometry;

class LYR_API LabelGeometry : public WireframeGeometry
{
    LYR_OBJECT(LabelGeometry, WireframeGeometry)

public:
    enum TextOrientation { InPlacement = 0, FacingScreen = 1, Readable = 2 };
    // Border sides.
    enum BorderSide { BorderLeft = 0x1, BorderRight = 0x2, BorderTop = 0x4, BorderBottom = 0x8 };

    explicit LabelGeometry(Node* parent = nullptr);
    ~LabelGeometry() override;

    void Init(const std::wstring& text, const MbPlacement3D& placement, int borderSides);
    // Measures the text (a line feed starts a new line) and rebuilds the border. The first text,
    // Init or font size loads the label font: a missing one fails lyr_Assert "false".
    void SetText(const std::wstring& text);
    // Sets the face size (also on an existing font) and measures the text again.
    void SetFontSize(unsigned size);
    void SetBorder(int sides);
    // Rectangles are left, bottom, right, top.
    void SetMargin(const MbRect& margin);
    void SetOffset(const MbRect& offset);
    void SetPlace(const MbPlacement3D& placement);
    // Fractions of the box: (0, 0) the lower-left corner at the placement's origin.
    void SetOrigin(const MbVector& origin);
    void SetOrientation(TextOrientation orientation);
    void SetScalable(bool scalable);

    [[nodiscard]] const std::wstring& GetText() const { return m_text; }
    [[nodiscard]] const MbRect& GetMargin() const { return m_margin; }
    [[nodiscard]] const MbRect& GetOffset() const { return m_offset; }
    [[nodiscard]] const MbVector& GetOrigin() const { return m_origin; }
    [[nodiscard]] const MbPlacement3D& GetPlace() const { return m_placement; }
    [[nodiscard]] TextOrientation GetOrientation() const { return m_orientation; }
    [[nodiscard]] bool IsScalable() const { return m_scalable; }
    [[nodiscard]] int GetBorder() const { return m_borderSides; }
    [[nodiscard]] unsigned GetFontSize() const { return m_fontSize; }
    // The font's face size; 0 before the font exists.
    [[nodiscard]] unsigned GetFaceSize() const;
    [[nodiscard]] float GetTextWidth() const { return m_textWidth; }
    [[nodiscard]] float GetTextHeight() const { return m_textHeight; }
    // Of the bounding box; 0 when it is empty.
    [[nodiscard]] float GetWidth() const;
    [[nodiscard]] float GetHeight() const;

    [[nodiscard]] const MbCube& GetBoundingBox() override;
    // A label of constant screen size is never culled by its pixel size.
    [[nodiscard]] bool IsIgnorePixelCulling() const override;

    // The text's and the border's matrices for a draw with that state.
    void CalcDrawMatrix(const RenderState& state, MbMatrix3D& textMatrix, MbMatrix3D& borderMatrix) const;

protected:
    // The border as GL_LINES, then the text, lighting off.
    void OpenGLDraw(const RenderState& state) override;

private:
    friend class CommentGeometry;

    void InitFont(unsigned size);
    // Lays the text out once and keeps its glyphs as triangles; false when that failed (the text
    // is then drawn through FTGL each time).
    bool BuildGlyphs();
    void BuildBorder(unsigned char sides);
    void CalcBoundingBox();

    bool m_scalable = true;
    int m_borderSides = 0;
    unsigned m_fontSize = 24;
    float m_textWidth = 0.0f;
    float m_textHeight = 0.0f;
    // The font's bytes, the font (null until the first text or size) and the layout.
    struct Font;
    std::unique_ptr<Font> m_f;
    MbRect m_margin{0.0, 0.0, 0.0, 0.0};
    MbRect m_offset{0.0, 0.0, 0.0, 0.0};
    std::wstring m_text;
    MbPlacement3D m_placement;
    MbCube m_boundingBox;
    MbVector m_origin{0.0, 0.0};
    TextOrientation m_orientation = Readable;
};

} // namespace LYR
