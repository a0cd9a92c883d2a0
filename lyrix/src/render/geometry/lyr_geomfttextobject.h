#pragma once

// Wide text at a 3D point drawn as screen-aligned pixels (a pixmap font at the point's raster
// position), so that its size on screen does not change with zoom; it can be measured in font
// pixels. The layout box of the whole text is cached until the text or the line length changes:
// a caller that changes the face size or line spacing after asking for it calls Clear first.
// A font FreeType refuses is reported as a warning; the object then draws and measures nothing.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/box.h>
#include <zyn/values3d.h>

#include <string>

namespace LYR {

class GeomFTTextObjectPrivate;

class LYR_API GeomFTTextObject : public WireframeGeometry
{
    LYR_OBJECT(GeomFTTextObject, WireframeGeometry)

public:
    GeomFTTextObject(const char* fontFilePath, Node* parent = nullptr);
    // The block is read in place and must outlive the object.
    GeomFTTextObject(const unsigned char* fontData, unsigned fontDataSize, Node* parent = nullptr);
    ~GeomFTTextObject() override;

    // A different text drops the cached box.
    void SetText(const std::wstring& text);
    [[nodiscard]] std::wstring GetText() const;
    [[nodiscard]] bool isEmpty() const;
    void SetPosition(const MbCartPoint3D& position);
    [[nodiscard]] const MbCartPoint3D& GetPosition() const;
    void SetColorText(const Color& color);
    [[nodiscard]] Color GetColorText() const;
    // FTGL's answer; false without a font.
    bool SetFaceSize(unsigned size, unsigned resolution);
    [[nodiscard]] unsigned GetFaceSize() const;
    // Drops the cached box.
    void SetLineLength(float length);
    [[nodiscard]] float GetLineLength() const;
    void SetBoxLineSpacing(double spacing);
    // False when FreeType refused the font.
    [[nodiscard]] bool IsFontValid() const;

    // The layout box of the stored text from the pen position (0, 0, 0), in font pixels.
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] MbCube GetFormattedBoundingBox(const wchar_t* text, int length, MbCartPoint3D position);
    // The same as GetFormattedBoundingBox; `second` is not used.
    [[nodiscard]] MbCube GetBoundingBox(const wchar_t* text, int length, MbCartPoint3D position,
                                        MbCartPoint3D second);
    // The box of one capital X.
    [[nodiscard]] MbCube GetBoxCharacter();

    // Drops the cached box and the polylines.
    void Clear() override;

    [[nodiscard]] GeomFTTextObjectPrivate& lyr_d();
    [[nodiscard]] const GeomFTTextObjectPrivate& lyr_d() const;

protected:
    void OpenGLDraw(const RenderState& state) override;

private:
    void InitFont();
};

} // namespace LYR
