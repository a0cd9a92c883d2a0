// Local frames and axes.
#pragma once

#include <cstddef>

#include "zyn/matrix.h"

// Origin and three unit axes. The default is the world frame. Right-handed unless made
// with the left flag (then Y = X × Z).
class ZYN_API MbPlacement3D
{
public:
    constexpr MbPlacement3D() = default;
    // Z given; X chosen perpendicular to it (world X when Z is world Z).
    MbPlacement3D(const MbCartPoint3D& origin, const MbVector3D& axisZ, bool left = false);
    // Z given, X made perpendicular to it in the plane of Z and the given X.
    MbPlacement3D(const MbCartPoint3D& origin, const MbVector3D& axisZ, const MbVector3D& axisX, bool left = false);
    // X and Y given (Y made perpendicular to X), Z = X × Y.
    MbPlacement3D(const MbVector3D& axisX, const MbVector3D& axisY, const MbCartPoint3D& origin);

    void Init(const MbPlacement3D& p) { *this = p; }
    void Init(const MbCartPoint3D& origin, const MbVector3D& axisZ, bool left = false)
    {
        *this = MbPlacement3D(origin, axisZ, left);
    }
    void Init(const MbCartPoint3D& origin, const MbVector3D& axisZ, const MbVector3D& axisX, bool left = false)
    {
        *this = MbPlacement3D(origin, axisZ, axisX, left);
    }
    // Takes the axes exactly as given, without making them orthonormal (for streams, so a
    // placement reads back bit for bit); the caller vouches for them.
    void Init(const MbCartPoint3D& origin, const MbVector3D& axisX, const MbVector3D& axisY,
              const MbVector3D& axisZ, bool left)
    {
        m_origin = origin;
        m_axisX = axisX;
        m_axisY = axisY;
        m_axisZ = axisZ;
        m_left = left;
    }
    void Reset() { *this = MbPlacement3D(); }

    const MbCartPoint3D& GetOrigin() const { return m_origin; }
    const MbVector3D& GetAxisX() const { return m_axisX; }
    const MbVector3D& GetAxisY() const { return m_axisY; }
    const MbVector3D& GetAxisZ() const { return m_axisZ; }
    const MbVector3D& Normal() const { return m_axisZ; }
    bool IsLeft() const { return m_left; }
    void SetOrigin(const MbCartPoint3D& o) { m_origin = o; }

    MbPlacement3D& Move(const MbVector3D& v)
    {
        m_origin += v;
        return *this;
    }
    // The frame is carried by M; the axes are made orthonormal again afterwards.
    MbPlacement3D& Transform(const MbMatrix3D& m);

    // Local to enclosing coordinates: rows X, Y, Z, origin.
    MbMatrix3D GetMatrixFrom() const;
    void GetMatrixFrom(MbMatrix3D& m) const { m = GetMatrixFrom(); }
    // Enclosing to local coordinates: the inverse of GetMatrixFrom.
    MbMatrix3D GetMatrixInto() const;
    void GetMatrixInto(MbMatrix3D& m) const { m = GetMatrixInto(); }

    // Unsigned distance of p from the XY plane.
    double DistanceToPoint(const MbCartPoint3D& p) const;
    // 1 on the side Z points to, -1 on the other side, 0 within tol of the XY plane.
    int PointRelative(const MbCartPoint3D& p, double tol = Math::metricRegion) const;
    // Coordinates of p projected into the XY plane.
    void PointProjection(const MbCartPoint3D& p, double& x, double& y) const;
    // The point with local coordinates (x, y, z).
    MbCartPoint3D PointOn(double x, double y, double z = 0.0) const
    {
        return m_origin + m_axisX * x + m_axisY * y + m_axisZ * z;
    }
    bool IsSame(const MbPlacement3D& p, double acc) const;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    static const MbPlacement3D global;

private:
    void Orthonormalise(MbVector3D z, MbVector3D x);

    MbCartPoint3D m_origin;
    MbVector3D m_axisX{1.0, 0.0, 0.0};
    MbVector3D m_axisY{0.0, 1.0, 0.0};
    MbVector3D m_axisZ{0.0, 0.0, 1.0};
    bool m_left = false;
};

inline constexpr MbPlacement3D MbPlacement3D::global{};

// Infinite axis: origin and unit direction (world Z when made from a zero direction).
class ZYN_API MbAxis3D
{
public:
    constexpr MbAxis3D() = default;
    MbAxis3D(const MbCartPoint3D& origin, const MbVector3D& dir) : m_origin(origin), m_axis(dir)
    {
        if (!m_axis.Normalize())
            m_axis = MbVector3D(0.0, 0.0, 1.0);
    }
    MbAxis3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2) : MbAxis3D(p1, MbVector3D(p1, p2)) {}

    void Init(const MbCartPoint3D& origin, const MbVector3D& dir) { *this = MbAxis3D(origin, dir); }
    const MbCartPoint3D& GetOrigin() const { return m_origin; }
    const MbVector3D& GetAxisZ() const { return m_axis; }
    void SetOrigin(const MbCartPoint3D& o) { m_origin = o; }
    // The point of the axis nearest to p.
    MbCartPoint3D PointProjection(const MbCartPoint3D& p) const
    {
        return m_origin + m_axis * ((p - m_origin) * m_axis);
    }
    void PointProjection(const MbCartPoint3D& p, MbCartPoint3D& out) const { out = PointProjection(p); }
    // Parameter (distance along the direction) of p's projection.
    double ParamProjection(const MbCartPoint3D& p) const { return (p - m_origin) * m_axis; }
    double DistanceToPoint(const MbCartPoint3D& p) const { return PointProjection(p).DistanceToPoint(p); }
    void Move(const MbVector3D& v) { m_origin += v; }
    void Transform(const MbMatrix3D& m);

private:
    MbCartPoint3D m_origin;
    MbVector3D m_axis{0.0, 0.0, 1.0};
};

// Single-precision axis for picking against mesh triangles.
class MbFloatAxis3D
{
public:
    constexpr MbFloatAxis3D() = default;
    MbFloatAxis3D(const MbFloatPoint3D& origin, const MbFloatVector3D& dir) : origin(origin), axis(dir) {}
    explicit MbFloatAxis3D(const MbAxis3D& a) : origin(a.GetOrigin()), axis(a.GetAxisZ()) {}

    MbFloatPoint3D origin;
    MbFloatVector3D axis{0.0f, 0.0f, 1.0f};
};
