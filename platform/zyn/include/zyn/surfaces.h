// Surfaces: the abstract surface (copies of faces derive from it and stay bounded to their
// face) and the analytic plane.
#pragma once

#include <cstddef>
#include <vector>

#include "zyn/curves.h"

class ZYN_API MbSurface : public MbSpaceItem
{
public:
    MbSurface() = default;
    MbSurface(const MbSurface&) = default;
    ~MbSurface() override;

    MbeSpaceType Family() const override { return st_Surface; }

    virtual bool IsPlanar() const { return false; }
    // Radius of a surface of revolution with one (cylinder, sphere, cone reference); else 0.
    virtual double GetRadius() const { return 0.0; }
    virtual bool GetCylinderAxis(MbAxis3D& /*axis*/) const { return false; }

    virtual double GetUMin() const = 0;
    virtual double GetUMax() const = 0;
    virtual double GetVMin() const = 0;
    virtual double GetVMax() const = 0;
    virtual void PointOn(double u, double v, MbCartPoint3D& p) const = 0;
    // Unit normal.
    virtual void Normal(double u, double v, MbVector3D& n) const = 0;
    // Parameters of the nearest point; without ext they stay within the surface's bounds.
    virtual bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext = false) const = 0;
    // Nearest points of the surface and a curve; false when they could not be found.
    virtual bool DistanceToCurve(const MbCurve3D& curve, double& u, double& v, double& t, double& dist) const;
    // Nearest points of two surfaces; false when they could not be found.
    virtual bool DistanceToSurface(const MbSurface& other, double& u1, double& v1, double& u2, double& v2,
                                   double& dist) const;
    // The plane's frame for a planar surface; without exact, a tangent frame of any surface
    // where one can be given.
    virtual bool GetPlacement(MbPlacement3D& place, bool exact) const;

    double DistanceToPoint(const MbCartPoint3D& p) const override;
};

// An unbounded plane: the XY plane of a placement, parameters (u, v) along its X and Y.
class ZYN_API MbPlane : public MbSurface
{
public:
    MbPlane() = default;
    explicit MbPlane(const MbPlacement3D& place) : m_place(place) {}
    // Through three points: origin p1, X towards p2. Points on one line leave the world XY
    // plane moved to p1; Init reports that case.
    MbPlane(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
    MbPlane(const MbPlane&) = default;
    MbPlane& operator=(const MbPlane&) = default;
    ~MbPlane() override;

    void Init(const MbPlane& other) { m_place = other.m_place; }
    void Init(const MbPlacement3D& place) { m_place = place; }
    // False (and unchanged) when the points lie on one line.
    bool Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2, const MbCartPoint3D& p3);
    // The plane holding the line and the direction v (origin on the line, X along it). False
    // (and unchanged) when v is zero or parallel to the line, or the line is degenerate.
    bool Init(const MbLine3D& line, const MbVector3D& v);

    const MbPlacement3D& GetPlacement() const { return m_place; }
    using MbSurface::GetPlacement;
    bool GetPlacement(MbPlacement3D& place, bool exact) const override;

    MbeSpaceType IsA() const override { return st_Plane; }
    bool IsPlanar() const override { return true; }
    double GetUMin() const override { return -unbounded; }
    double GetUMax() const override { return unbounded; }
    double GetVMin() const override { return -unbounded; }
    double GetVMax() const override { return unbounded; }
    void PointOn(double u, double v, MbCartPoint3D& p) const override { p = m_place.PointOn(u, v); }
    void Normal(double, double, MbVector3D& n) const override { n = m_place.GetAxisZ(); }
    bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool ext = false) const override;
    // Point test: p lies within tol of the plane.
    bool PointOn(const MbCartPoint3D& p, double tol) const { return m_place.DistanceToPoint(p) <= tol; }
    // Signed distance along the normal.
    double SignedDistance(const MbCartPoint3D& p) const { return (p - m_place.GetOrigin()) * m_place.GetAxisZ(); }

    // Points where the curve meets the plane, with their curve parameters, in increasing
    // parameter order. Lines count as infinite. A curve lying in the plane is answered with
    // three of its points (start, middle, end), so callers see "more than two".
    std::size_t CurveIntersection(const MbCurve3D& curve, std::vector<MbCartPoint3D>& points,
                                  std::vector<double>& params) const;

    bool DistanceToCurve(const MbCurve3D& curve, double& u, double& v, double& t, double& dist) const override;
    bool DistanceToSurface(const MbSurface& other, double& u1, double& v1, double& u2, double& v2,
                           double& dist) const override;

    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override;
    MbPlane* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& p) const override { return m_place.DistanceToPoint(p); }
    // An unbounded plane adds nothing to a box.
    void AddYourGabaritTo(MbCube&) const override {}

    static constexpr double unbounded = 1e300;

private:
    MbPlacement3D m_place;
};
