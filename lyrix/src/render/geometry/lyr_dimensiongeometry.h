#pragma once

// Dimension annotations: one mesh of two-point line groups and arrowhead triangles in a plane,
// and the measured value drawn at paint time as polygon text. The base owns the plane, the text
// placement, the label colour and font, the value text with its units and the two-point build;
// the kinds (linear, angle, diameter) measure and build their own geometry.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <zyn/curves.h>
#include <zyn/surfaces.h>
#include <zyn/values3d.h>

namespace LYR {

class DimensionGeometryPrivate;

class LYR_API DimensionGeometry : public MeshGeometry
{
    LYR_OBJECT(DimensionGeometry, MeshGeometry)

public:
    enum TextOrientation { AlongLine = 0, FacingScreen = 1, Readable = 2 };
    enum TextVPosition { BelowLine = 0, AboveLine = 1, OnLine = 2 };
    enum TextHPosition { BeyondFirst = 0, BeyondSecond = 1, Centered = 2, Automatic = 3 };

private:
    LYR_ENUM("DimensionGeometry::TextOrientation", TextOrientation)
    LYR_ENUM("DimensionGeometry::TextVPosition", TextVPosition)
    LYR_ENUM("DimensionGeometry::TextHPosition", TextHPosition)
    LYR_PROPERTY("orientation", GetTextOrientation, SetTextOrientation, TextOrientationModified)
    LYR_PROPERTY("vertPosition", GetTextVPosition, SetTextVPosition, TextVPositionModified)
    LYR_PROPERTY("horzPosition", GetTextHPosition, SetTextHPosition, TextHPositionModified)

public:
    LYR_SLOT("void SetTextOrientation(TextOrientation orientation)", SetTextOrientation)
    LYR_SLOT("void SetTextVPosition(TextVPosition vertPosition)", SetTextVPosition)
    LYR_SLOT("void SetTextHPosition(TextHPosition horzPosition)", SetTextHPosition)
    LYR_SIGNAL("void TextOrientationModified(TextOrientation orientation)", TextOrientationModified)
    LYR_SIGNAL("void TextVPositionModified(TextVPosition vertPosition)", TextVPositionModified)
    LYR_SIGNAL("void TextHPositionModified(TextHPosition horzPosition)", TextHPositionModified)

public:
    ~DimensionGeometry() override;

    // The cached box, or a new one over the lines (not the arrowheads or the text).
    [[nodiscard]] const MbCube& GetBoundingBox() override;

    [[nodiscard]] const MbPlane& GetPlane() const;
    // Copies the plane and drops the user text position; builds nothing.
    virtual void SetPlane(const MbPlane& plane);
    // Units of CalculateValue and of the shown value: "", "mm", "m", "rad" or "grad".
    [[nodiscard]] virtual String GetDefaultUnits() const;
    virtual void SetDefaultUnits(const String& units);
    [[nodiscard]] virtual String GetOutputUnits() const;
    virtual void SetOutputUnits(const String& units);
    [[nodiscard]] virtual MbCartPoint3D GetTextPosition() const;
    virtual void SetTextPosition(const MbCartPoint3D& position);
    // The measured value in the default units; 0 for an invalid dimension.
    [[nodiscard]] virtual double CalculateValue() const;

    // Distance from the measured points to the dimension line (the angle kind's arc radius).
    // The setter drops the user text position and builds nothing.
    [[nodiscard]] double GetExtensionLineHeight() const;
    void SetExtensionLineHeight(double height);
    // The fixed sizes (extension line, arrows, leaders, text) suit a dimension about 100 units
    // long; a smaller one is drawn with them multiplied by `scale` (0 < scale <= 1), its text
    // kept at least readable on screen. Takes effect at the next rebuild.
    [[nodiscard]] double GetSizeScale() const;
    void SetSizeScale(double scale);

    // Readable, OnLine and Automatic at first.
    [[nodiscard]] TextOrientation GetTextOrientation() const;
    [[nodiscard]] TextVPosition GetTextVPosition() const;
    [[nodiscard]] TextHPosition GetTextHPosition() const;
    // The stored value again changes nothing; otherwise stores it, rebuilds and emits the
    // matching signal.
    void SetTextOrientation(TextOrientation orientation);
    void SetTextVPosition(TextVPosition vertPosition);
    void SetTextHPosition(TextHPosition horzPosition);

    [[nodiscard]] bool IsTextPositionUser() const;
    [[nodiscard]] double GetValue() const;
    // The measured geometry is usable and lies in the plane.
    [[nodiscard]] bool IsValid() const;
    [[nodiscard]] Color GetColorLabel() const;
    // Colour of the text and of the arrowheads' material.
    void SetColorLabel(const Color& color);
    // The font resource of dimensions constructed afterwards.
    static void SetDefaultFont(const String& path);
    [[nodiscard]] static String GetDefaultFont();

    void TextOrientationModified(TextOrientation orientation);
    void TextVPositionModified(TextVPosition vertPosition);
    void TextHPositionModified(TextHPosition horzPosition);

    [[nodiscard]] DimensionGeometryPrivate& lyr_d();
    [[nodiscard]] const DimensionGeometryPrivate& lyr_d() const;

protected:
    DimensionGeometry();
    // Loads the default font: a missing or unreadable one fails lyr_Assert "false".
    DimensionGeometry(DimensionGeometryPrivate& d, Node* parent);

private:
    // The label, then the lines and arrowheads, lighting off.
    void OpenGLDraw(const RenderState& state) override;
};

LYR_DECLARE_TYPE_NAME(DimensionGeometry::TextOrientation, "DimensionGeometry::TextOrientation")
LYR_DECLARE_TYPE_NAME(DimensionGeometry::TextVPosition, "DimensionGeometry::TextVPosition")
LYR_DECLARE_TYPE_NAME(DimensionGeometry::TextHPosition, "DimensionGeometry::TextHPosition")

// The angle at a vertex between two rays, drawn as an arc of the extension line height (25).
class LYR_API AngleDimensionGeometry : public DimensionGeometry
{
    LYR_OBJECT(AngleDimensionGeometry, DimensionGeometry)

public:
    explicit AngleDimensionGeometry(Node* parent = nullptr);
    ~AngleDimensionGeometry() override;

    // Takes its plane from the points; a degenerate angle leaves an empty dimension.
    void SetMeasuredGeometry(const MbCartPoint3D& vertex, const MbCartPoint3D& first, const MbCartPoint3D& second);

    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] String GetDefaultUnits() const override;
    void SetDefaultUnits(const String& units) override;
    [[nodiscard]] String GetOutputUnits() const override;
    void SetOutputUnits(const String& units) override;
    // Without a user position: lyr_Assert "false".
    [[nodiscard]] MbCartPoint3D GetTextPosition() const override;
    void SetTextPosition(const MbCartPoint3D& position) override;
    // Radians in (0, pi].
    [[nodiscard]] double CalculateValue() const override;
};

// The diameter of a circle; with a plane set beforehand, between the points where it cuts the
// circle.
class LYR_API DiameterDimensionGeometry : public DimensionGeometry
{
    LYR_OBJECT(DiameterDimensionGeometry, DimensionGeometry)

public:
    explicit DiameterDimensionGeometry(Node* parent = nullptr);
    ~DiameterDimensionGeometry() override;

    void SetMeasuredGeometry(const MbArc3D& arc);
    [[nodiscard]] MbCartPoint3D GetFixPoint() const;

    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] String GetDefaultUnits() const override;
    void SetDefaultUnits(const String& units) override;
    [[nodiscard]] String GetOutputUnits() const override;
    void SetOutputUnits(const String& units) override;
    // (0, 0, 0) without a user position.
    [[nodiscard]] MbCartPoint3D GetTextPosition() const override;
    void SetTextPosition(const MbCartPoint3D& position) override;
    [[nodiscard]] double CalculateValue() const override;
};

} // namespace LYR

#include "render/geometry/lyr_lineardimensiongeometry.h"
