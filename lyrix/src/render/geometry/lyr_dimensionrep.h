/*
 * Declares a shared base for text placement and units, and three concrete kinds that add the call
 * setting what is measured. A caller constructs a concrete kind, which creates its geometry, and
 * then passes the points or the arc to SetMeasuredGeometry. None of the classes declares a data
 * member, so state belongs to the geometry and there is nothing here to keep in step with it.
 */
#pragma once

// The representations that carry one dimension geometry each (its geometry 0, made by the
// concrete constructor): the text settings are the geometry's, its signals relayed.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_geometryrep.h"

namespace LYR {

// Base of the dimension nodes. Its constructor is protected, so an instance comes from a derived
// class that decides which geometry kind goes in. The property entries tie each text setting to
// its getter, setter and change signal, so renaming one of those members means changing its entry
// too.
class LYR_API DimensionRep : public GeometryRep
{
    LYR_OBJECT(DimensionRep, GeometryRep)
    LYR_PROPERTY("orientation", GetTextOrientation, SetTextOrientation, TextOrientationModified)
    LYR_PROPERTY("vertPosition", GetTextVPosition, SetTextVPosition, TextVPositionModified)
    LYR_PROPERTY("horzPosition", GetTextHPosition, SetTextHPosition, TextHPositionModified)

public:
    // The text in each entry repeats the signature of the member beside it; keep the two in step
    // when a parameter type changes.
    LYR_SLOT("void SetTextOrientation(DimensionGeometry::TextOrientation orientation)", SetTextOrientation)
    LYR_SLOT("void SetTextVPosition(DimensionGeometry::TextVPosition vertPosition)", SetTextVPosition)
    LYR_SLOT("void SetTextHPosition(DimensionGeometry::TextHPosition horzPosition)", SetTextHPosition)
    LYR_SIGNAL("void TextOrientationModified(DimensionGeometry::TextOrientation orientation)",
               TextOrientationModified)
    LYR_SIGNAL("void TextVPositionModified(DimensionGeometry::TextVPosition vertPosition)", TextVPositionModified)
    LYR_SIGNAL("void TextHPositionModified(DimensionGeometry::TextHPosition horzPosition)", TextHPositionModified)

public:
    ~DimensionRep() override;

    // Geometry 0 (expects it not to have been removed).
    [[nodiscard]] DimensionGeometry* GetDimensionGeometry() const;
    // Read straight from the geometry, so a change made on the geometry itself shows here as well.
    [[nodiscard]] DimensionGeometry::TextOrientation GetTextOrientation() const;
    [[nodiscard]] DimensionGeometry::TextVPosition GetTextVPosition() const;
    [[nodiscard]] DimensionGeometry::TextHPosition GetTextHPosition() const;
    // The three setters hand the value on and return; any signal starts in the geometry.
    void SetTextOrientation(DimensionGeometry::TextOrientation orientation);
    void SetTextVPosition(DimensionGeometry::TextVPosition vertPosition);
    void SetTextHPosition(DimensionGeometry::TextHPosition horzPosition);
    // The geometry's own units (each kind answers with its own).
    [[nodiscard]] String GetDefaultUnits() const;
    // Unit strings are passed on unchanged, with no check at this level.
    void SetDefaultUnits(const String& units);
    [[nodiscard]] String GetOutputUnits() const;
    void SetOutputUnits(const String& units);

    // These three are the signals and also the receivers of the geometry's signals, which is why
    // they have bodies that emit.
    void TextOrientationModified(DimensionGeometry::TextOrientation orientation);
    void TextVPositionModified(DimensionGeometry::TextVPosition vertPosition);
    void TextHPositionModified(DimensionGeometry::TextHPosition horzPosition);

protected:
    // Takes the parentless geometry (lyr_Assert "geometry != nullptr") as its geometry 0.
    DimensionRep(DimensionGeometry* geometry, Node* parent);
};

// Measures between two points with a plane given alongside them. It is the only kind here that
// lets its measured points be read back.
class LYR_API LinearDimensionRep : public DimensionRep
{
    LYR_OBJECT(LinearDimensionRep, DimensionRep)

public:
    explicit LinearDimensionRep(Node* parent = nullptr);
    ~LinearDimensionRep() override;

    // All three values go to the geometry in one call, so there is no way to replace just one
    // point through this class.
    void SetMeasuredGeometry(const MbCartPoint3D& first, const MbCartPoint3D& second, const MbPlane& plane);
    [[nodiscard]] MbCartPoint3D GetFirstPoint() const;
    [[nodiscard]] MbCartPoint3D GetSecondPoint() const;
};

// Measures an angle given by a vertex and two further points.
class LYR_API AngleDimensionRep : public DimensionRep
{
    LYR_OBJECT(AngleDimensionRep, DimensionRep)

public:
    explicit AngleDimensionRep(Node* parent = nullptr);
    ~AngleDimensionRep() override;

    // The three parameters share one type, so the compiler cannot catch a swapped order: the
    // vertex must come first.
    void SetMeasuredGeometry(const MbCartPoint3D& vertex, const MbCartPoint3D& first, const MbCartPoint3D& second);
};

// Measures a circular shape given as a single arc instead of separate points.
class LYR_API DiameterDimensionRep : public DimensionRep
{
    LYR_OBJECT(DiameterDimensionRep, DimensionRep)

public:
    explicit DiameterDimensionRep(Node* parent = nullptr);
    ~DiameterDimensionRep() override;

    // The arc is taken by const reference and forwarded; this class keeps no copy.
    void SetMeasuredGeometry(const MbArc3D& arc);
};

} // namespace LYR
