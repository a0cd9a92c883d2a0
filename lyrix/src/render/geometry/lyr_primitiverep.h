/*
 * Declares a builder and a representation for each of five primitives: box, cone, cylinder,
 * rectangle and sphere. Values go from a rep's setters to its geometry, and the geometry's change
 * signals come back out through the rep's own signals. A builder keeps private copies of the
 * numbers beside a shared guard, so IsEqual can compare it with another builder and a worker can
 * run it without asking the rep. The guard is the only link from builder to geometry, and it is
 * what tells the builder that the geometry is gone.
 */
#pragma once

// The representations through which the parametric primitives enter a scene, and their
// builders. A representation owns one primitive geometry, forwards its parameters and
// relays its signals; its builder copies the parameters once and builds the geometry's
// mesh on an engine worker. A builder that outlives its geometry builds nothing.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometryrep.h"

#include <memory>

namespace LYR {

// Only pointers to these types appear below, so forward declarations are enough here. Code that
// uses the result of a GetGeometry call has to include the header of that geometry.
class BoxGeometry;
class ConeGeometry;
class CylinderGeometry;
class RectangleGeometry;
class SphereGeometry;
// It may stay incomplete in this header because std::shared_ptr fixes its deleter when the pointer
// is created, not where it is declared.
struct PrimitiveGuard;

// Builds the guarded geometry when it is empty; null once the geometry is gone.
class LYR_API PrimitiveBuilder : public GeometryBuilder
{
public:
    explicit PrimitiveBuilder(std::shared_ptr<PrimitiveGuard> guard);
    ~PrimitiveBuilder() override;

    [[nodiscard]] Geometry* CreateGeometry() override;
    [[nodiscard]] const MbItem* CreateMesh() override;

private:
    // Shared with the geometry, which hands it out through GetBuildGuard. Holding it keeps the
    // guard alive, not the geometry, so the builder must go through the guard each time and must
    // not keep a geometry pointer of its own.
    std::shared_ptr<PrimitiveGuard> m_guard;
};

class LYR_API SphereBuilder : public PrimitiveBuilder
{
public:
    SphereBuilder(double radius, double deviation, std::shared_ptr<PrimitiveGuard> guard);
    // The argument is the common base type, so a builder of another primitive can arrive here as
    // well as another sphere's.
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;
    [[nodiscard]] double GetRadius() const { return m_radius; }
    [[nodiscard]] double GetDeviation() const { return m_deviation; }

private:
    double m_radius;
    // Kept as a double, whereas SphereGeometry stores its deviation as an int.
    double m_deviation;
};

class LYR_API RectangleBuilder : public PrimitiveBuilder
{
public:
    // Width comes before height. Both are doubles, so the compiler does not notice swapped
    // arguments; the same holds for the radius and height of the cone and cylinder builders.
    RectangleBuilder(double width, double height, std::shared_ptr<PrimitiveGuard> guard);
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;

private:
    double m_width;
    double m_height;
};

class LYR_API ConeBuilder : public PrimitiveBuilder
{
public:
    ConeBuilder(double radius, double height, int polyStep, std::shared_ptr<PrimitiveGuard> guard);
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;

private:
    double m_radius;
    double m_height;
    int m_polyStep;
};

class LYR_API CylinderBuilder : public PrimitiveBuilder
{
public:
    CylinderBuilder(double radius, double height, int spaceStep, std::shared_ptr<PrimitiveGuard> guard);
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;

private:
    double m_radius;
    double m_height;
    // The same quantity that CylinderRep publishes as "polyStep"; only the name differs between
    // builder and property.
    int m_spaceStep;
};

class LYR_API BoxBuilder : public PrimitiveBuilder
{
public:
    // The order is width, length, height, with three parameters of one type, so a swap compiles
    // silently and gives a differently shaped box.
    BoxBuilder(double width, double length, double height, std::shared_ptr<PrimitiveGuard> guard);
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;

private:
    double m_width;
    double m_length;
    double m_height;
};

// |a - b|·10^12 <= min(|a|, |b|): zero equals only zero.
[[nodiscard]] LYR_API bool lyr_IsEqualParameter(double a, double b);

class LYR_API SphereRep : public GeometryRep
{
    // The radius has a change signal but the deviation is a plain read and write property, so a
    // listener is not told when the deviation changes and has to read it back.
    LYR_OBJECT(SphereRep, GeometryRep)
    LYR_PROPERTY_RW("deviation", GetDeviation, SetDeviation)
    LYR_PROPERTY("radius", GetRadius, SetRadius, RadiusModified)

public:
    // The text repeats the signature of the member beside it. Change both together when a slot is
    // renamed or its parameter type changes. SetDeviation takes a double here but an int in
    // SphereGeometry, so the two slot texts differ.
    LYR_SLOT("void SetRadius(double radius)", SetRadius)
    LYR_SLOT("void SetDeviation(double deviation)", SetDeviation)
    LYR_SIGNAL("void RadiusModified(double radius)", RadiusModified)

public:
    explicit SphereRep(Node* parent = nullptr);
    ~SphereRep() override;

    // The rep keeps ownership of the returned geometry, so the caller must not delete it.
    [[nodiscard]] SphereGeometry* GetGeometry() const;
    [[nodiscard]] double GetRadius() const;
    [[nodiscard]] double GetDeviation() const;
    void SetRadius(double radius);
    // Truncated towards zero; NaN is ignored and the value is clamped to the int range.
    void SetDeviation(double deviation);

    // Passes on the radius signal of the owned geometry to those connected to the rep.
    void RadiusModified(double radius);
};

class LYR_API ConeRep : public GeometryRep
{
    // Radius and height have both a slot and a signal. The polygon step has neither: it is set
    // through the property or by a direct call, and no signal reports the change.
    LYR_OBJECT(ConeRep, GeometryRep)
    LYR_PROPERTY_RW("polyStep", GetPolygonStep, SetPolygonStep)
    LYR_PROPERTY("radius", GetRadius, SetRadius, RadiusModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetRadius(double radius)", SetRadius)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void RadiusModified(double radius)", RadiusModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    explicit ConeRep(Node* parent = nullptr);
    ~ConeRep() override;

    [[nodiscard]] ConeGeometry* GetGeometry() const;
    [[nodiscard]] double GetRadius() const;
    [[nodiscard]] double GetHeight() const;
    [[nodiscard]] int GetPolygonStep() const;
    void SetRadius(double radius);
    void SetHeight(double height);
    void SetPolygonStep(int polyStep);

    void RadiusModified(double radius);
    void HeightModified(double height);
};

class LYR_API CylinderRep : public GeometryRep
{
    // Laid out as in ConeRep: the polygon step is a property without slot or signal, while radius
    // and height have both.
    LYR_OBJECT(CylinderRep, GeometryRep)
    LYR_PROPERTY_RW("polyStep", GetPolygonStep, SetPolygonStep)
    LYR_PROPERTY("radius", GetRadius, SetRadius, RadiusModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetRadius(double radius)", SetRadius)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void RadiusModified(double radius)", RadiusModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    explicit CylinderRep(Node* parent = nullptr);
    ~CylinderRep() override;

    [[nodiscard]] CylinderGeometry* GetGeometry() const;
    [[nodiscard]] double GetRadius() const;
    [[nodiscard]] double GetHeight() const;
    [[nodiscard]] int GetPolygonStep() const;
    void SetRadius(double radius);
    void SetHeight(double height);
    void SetPolygonStep(int spaceStep);

    void RadiusModified(double radius);
    void HeightModified(double height);
};

class LYR_API BoxRep : public GeometryRep
{
    // Each of the three extents has its own slot and signal, so a listener interested in the whole
    // size must connect to all three.
    LYR_OBJECT(BoxRep, GeometryRep)
    LYR_PROPERTY("width", GetWidth, SetWidth, WidthModified)
    LYR_PROPERTY("length", GetLength, SetLength, LengthModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetWidth(double width)", SetWidth)
    LYR_SLOT("void SetLength(double length)", SetLength)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void WidthModified(double width)", WidthModified)
    LYR_SIGNAL("void LengthModified(double length)", LengthModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    explicit BoxRep(Node* parent = nullptr);
    ~BoxRep() override;

    [[nodiscard]] BoxGeometry* GetGeometry() const;
    [[nodiscard]] double GetWidth() const;
    [[nodiscard]] double GetLength() const;
    [[nodiscard]] double GetHeight() const;
    void SetWidth(double width);
    void SetLength(double length);
    void SetHeight(double height);

    void WidthModified(double width);
    void LengthModified(double length);
    void HeightModified(double height);
};

class LYR_API RectangleRep : public GeometryRep
{
    // Unlike RectangleGeometry, which has SetSize, this interface sets width and height one at a
    // time.
    LYR_OBJECT(RectangleRep, GeometryRep)
    LYR_PROPERTY("width", GetWidth, SetWidth, WidthModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetWidth(double width)", SetWidth)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void WidthModified(double width)", WidthModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    explicit RectangleRep(Node* parent = nullptr);
    ~RectangleRep() override;

    [[nodiscard]] RectangleGeometry* GetGeometry() const;
    [[nodiscard]] double GetWidth() const;
    [[nodiscard]] double GetHeight() const;
    void SetWidth(double width);
    void SetHeight(double height);

    void WidthModified(double width);
    void HeightModified(double height);
};

} // namespace LYR
