// Dimension items (family 401): two measured points and the placement of the dimension.
#pragma once

#include "zyn/placement.h"
#include "zyn/spaceitem.h"

class ZYN_API MbDimension : public MbSpaceItem
{
public:
    MbDimension(const MbDimension&) = default;
    ~MbDimension() override;

    MbeSpaceType Family() const override { return st_Legend; }

    const MbCartPoint3D& GetFirstPoint() const { return m_first; }
    const MbCartPoint3D& GetSecondPoint() const { return m_second; }
    const MbPlacement3D& GetPlacement() const { return m_place; }

    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& p) const override;
    void AddYourGabaritTo(MbCube& cube) const override;

    // The record shared by every dimension: first point, second point, placement.
    static void Read(reader& in, MbDimension* dim);
    static void Write(writer& out, const MbDimension* dim);

protected:
    MbDimension() = default;
    explicit MbDimension(TapeInit) : MbSpaceItem(tapeInit) {}
    MbDimension(const MbCartPoint3D& first, const MbCartPoint3D& second, const MbPlacement3D& place)
        : m_first(first), m_second(second), m_place(place)
    {
    }

private:
    MbCartPoint3D m_first;
    MbCartPoint3D m_second;
    MbPlacement3D m_place;
};

// Distance from p1 to p2; the placement's origin is p3, its plane that of the three points.
class ZYN_API MbLinearDimension : public MbDimension
{
public:
    MbLinearDimension(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
    explicit MbLinearDimension(TapeInit) : MbDimension(tapeInit) {}
    MbLinearDimension(const MbLinearDimension&) = default;
    ~MbLinearDimension() override;

    MbeSpaceType IsA() const override { return st_LinearDimension; }
    MbLinearDimension* Duplicate(MbRegDuplicate* reg = nullptr) const override;
};

// Angle at a vertex between the rays to a1 and a2; the placement's origin is the vertex.
class ZYN_API MbAngularDimension : public MbDimension
{
public:
    MbAngularDimension(const MbCartPoint3D& vertex, const MbCartPoint3D& a1, const MbCartPoint3D& a2);
    explicit MbAngularDimension(TapeInit) : MbDimension(tapeInit) {}
    MbAngularDimension(const MbAngularDimension&) = default;
    ~MbAngularDimension() override;

    MbeSpaceType IsA() const override { return st_AngularDimension; }
    MbAngularDimension* Duplicate(MbRegDuplicate* reg = nullptr) const override;
};

// Radius from the centre to p, in the given placement; `diameter` asks for it to be shown as
// a diameter.
class ZYN_API MbRadialDimension : public MbDimension
{
public:
    MbRadialDimension(const MbCartPoint3D& centre, const MbCartPoint3D& p, const MbPlacement3D& place,
                      bool diameter);
    explicit MbRadialDimension(TapeInit) : MbDimension(tapeInit) {}
    MbRadialDimension(const MbRadialDimension&) = default;
    ~MbRadialDimension() override;

    MbeSpaceType IsA() const override { return st_RadialDimension; }
    MbRadialDimension* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsDiameter() const { return m_diameter; }
    double GetRadius() const { return GetFirstPoint().DistanceToPoint(GetSecondPoint()); }
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;

    static void Read(reader& in, MbRadialDimension* dim);
    static void Write(writer& out, const MbRadialDimension* dim);

private:
    bool m_diameter = false;
};
