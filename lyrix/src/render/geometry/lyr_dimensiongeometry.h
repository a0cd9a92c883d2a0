#pragma once

// The dimension annotations as far as the scene generator and the reflection need them: the
// text placement settings with their enumerations and signals, and bare linear, angle and
// diameter kinds. They measure and draw nothing yet.

#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"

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

    // Readable, OnLine and Automatic at first.
    [[nodiscard]] TextOrientation GetTextOrientation() const;
    [[nodiscard]] TextVPosition GetTextVPosition() const;
    [[nodiscard]] TextHPosition GetTextHPosition() const;
    // The stored value again changes nothing; otherwise stores it and emits the matching signal.
    void SetTextOrientation(TextOrientation orientation);
    void SetTextVPosition(TextVPosition vertPosition);
    void SetTextHPosition(TextHPosition horzPosition);

    void TextOrientationModified(TextOrientation orientation);
    void TextVPositionModified(TextVPosition vertPosition);
    void TextHPositionModified(TextHPosition horzPosition);

    [[nodiscard]] DimensionGeometryPrivate& lyr_d();
    [[nodiscard]] const DimensionGeometryPrivate& lyr_d() const;

protected:
    DimensionGeometry();
    DimensionGeometry(DimensionGeometryPrivate& d, Node* parent);

private:
    // Nothing to draw yet.
    void OpenGLDraw(const RenderState& state) override;
};

LYR_DECLARE_TYPE_NAME(DimensionGeometry::TextOrientation, "DimensionGeometry::TextOrientation")
LYR_DECLARE_TYPE_NAME(DimensionGeometry::TextVPosition, "DimensionGeometry::TextVPosition")
LYR_DECLARE_TYPE_NAME(DimensionGeometry::TextHPosition, "DimensionGeometry::TextHPosition")

class LYR_API LinearDimensionGeometry : public DimensionGeometry
{
    LYR_OBJECT(LinearDimensionGeometry, DimensionGeometry)

public:
    explicit LinearDimensionGeometry(Node* parent = nullptr);
    ~LinearDimensionGeometry() override;
};

class LYR_API AngleDimensionGeometry : public DimensionGeometry
{
    LYR_OBJECT(AngleDimensionGeometry, DimensionGeometry)

public:
    explicit AngleDimensionGeometry(Node* parent = nullptr);
    ~AngleDimensionGeometry() override;
};

class LYR_API DiameterDimensionGeometry : public DimensionGeometry
{
    LYR_OBJECT(DiameterDimensionGeometry, DimensionGeometry)

public:
    explicit DiameterDimensionGeometry(Node* parent = nullptr);
    ~DiameterDimensionGeometry() override;
};

} // namespace LYR
