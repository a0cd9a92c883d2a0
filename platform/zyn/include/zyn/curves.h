// Space curves: the abstract curve, lines, elliptic arcs (and the planar arc they are made
// from) and contours of shared segments.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "zyn/box.h"
#include "zyn/placement.h"
#include "zyn/spaceitem.h"

// A parametric curve over [GetTMin(), GetTMax()]. Copies of edges derive from it and stay
// bounded to their edge.
class ZYN_API MbCurve3D : public MbSpaceItem
{
public:
    MbCurve3D() = default;
    MbCurve3D(const MbCurve3D&) = default;
    ~MbCurve3D() override;

    MbeSpaceType Family() const override { return st_Curve3D; }

    virtual double GetTMin() const = 0;
    virtual double GetTMax() const = 0;
    virtual bool IsClosed() const { return false; }
    virtual bool IsStraight() const { return false; }
    // Radius of a circular curve; 0 for any other.
    virtual double GetRadius() const { return 0.0; }
    // Axis of a circular curve (through the centre, along the normal of its plane).
    virtual bool GetCircleAxis(MbAxis3D& /*axis*/) const { return false; }

    virtual void PointOn(double t, MbCartPoint3D& p) const = 0;
    virtual void FirstDer(double t, MbVector3D& v) const = 0;
    // Unit tangent; zero where the derivative vanishes.
    virtual void Tangent(double t, MbVector3D& v) const;
    MbCartPoint3D _PointOn(double t) const
    {
        MbCartPoint3D p;
        PointOn(t, p);
        return p;
    }

    // Parameter of the point nearest to p. Without ext the result stays in the curve's range
    // (or in `range` when given); with ext a curve that can be extended is searched beyond it.
    virtual bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext = false,
                                     const std::pair<double, double>* range = nullptr) const;
    virtual double CalculateMetricLength() const;

    // A polyline whose chords deviate from the curve by at most the step's sag: one polygon.
    void CalculateWire(const MbStepData& step, MbMesh& mesh) const override;
    // The polyline points of CalculateWire (appended).
    virtual void CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const;

    double DistanceToPoint(const MbCartPoint3D& p) const override;
    void AddYourGabaritTo(MbCube& cube) const override;
};

// A straight line through a point along a unit direction; the parameter is the distance from
// that point. Projections use the infinite line; the range [0, length] (from two points;
// [0, 1] from a point and a direction) bounds its wire and box.
class ZYN_API MbLine3D : public MbCurve3D
{
public:
    MbLine3D() = default;
    MbLine3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
    MbLine3D(const MbCartPoint3D& origin, const MbVector3D& direction);
    MbLine3D(const MbLine3D&) = default;
    ~MbLine3D() override;

    void Init(const MbCartPoint3D& p1, const MbCartPoint3D& p2) { *this = MbLine3D(p1, p2); }
    void Init(const MbLine3D& other) { *this = other; }

    const MbCartPoint3D& GetOrigin() const { return m_origin; }
    // Unit direction; zero for a line made from coincident points.
    const MbVector3D& GetDirection() const { return m_dir; }
    bool IsDegenerate() const { return m_dir.IsZero(); }

    MbeSpaceType IsA() const override { return st_Line3D; }
    double GetTMin() const override { return 0.0; }
    double GetTMax() const override { return m_tmax; }
    bool IsStraight() const override { return true; }
    void PointOn(double t, MbCartPoint3D& p) const override { p = m_origin + m_dir * t; }
    void FirstDer(double, MbVector3D& v) const override { v = m_dir; }
    bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext = false,
                             const std::pair<double, double>* range = nullptr) const override;
    double CalculateMetricLength() const override { return m_tmax; }
    void CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const override;

    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override;
    MbLine3D* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    double DistanceToPoint(const MbCartPoint3D& p) const override;

private:
    MbCartPoint3D m_origin;
    MbVector3D m_dir{1.0, 0.0, 0.0};
    double m_tmax = 1.0;
};

// A planar elliptic arc (two semi-axes a along X, b along Y) in a 2D frame, from t0 to t1;
// sense 1 runs counter-clockwise, -1 clockwise.
class ZYN_API MbArc
{
public:
    MbArc() = default;
    MbArc(const MbPlacement& place, double a, double b, double t0, double t1, int sense)
        : m_place(place), m_a(a), m_b(b), m_t0(t0), m_t1(t1), m_sense(sense < 0 ? -1 : 1)
    {
    }

    const MbPlacement& GetPlacement() const { return m_place; }
    double GetMajorRadius() const { return m_a; }
    double GetMinorRadius() const { return m_b; }
    double GetT0() const { return m_t0; }
    double GetT1() const { return m_t1; }
    int GetSense() const { return m_sense; }
    MbCartPoint PointOn(double t) const;

private:
    MbPlacement m_place;
    double m_a = 1.0;
    double m_b = 1.0;
    double m_t0 = 0.0;
    double m_t1 = Math::PI2;
    int m_sense = 1;
};

// An elliptic arc in space: origin + a·cos t·X + b·sin t·Y of its placement, t in
// [tmin, tmax]. A full turn is closed.
class ZYN_API MbArc3D : public MbCurve3D
{
public:
    MbArc3D() = default;
    // From t = 0 through `angle`; an angle of 0 or a full turn makes a closed ellipse, a
    // negative angle runs clockwise about the placement's Z.
    MbArc3D(const MbPlacement3D& place, double r1, double r2, double angle);
    // A circle about `centre` through p1 (radius |p1 - centre|), from p1 to the direction of
    // p2. The plane is that of the three points. sense 0 or 1: the shorter way round;
    // sense -1: the longer way. closed: the whole circle, starting at p1.
    MbArc3D(const MbCartPoint3D& centre, const MbCartPoint3D& p1, const MbCartPoint3D& p2, int sense, bool closed);
    // A planar arc carried into space by a placement.
    MbArc3D(const MbArc& arc, const MbPlacement3D& place);
    MbArc3D(const MbArc3D&) = default;
    ~MbArc3D() override;

    void Init(const MbArc3D& other) { *this = other; }

    const MbPlacement3D& GetPlacement() const { return m_place; }
    const MbCartPoint3D& GetCentre() const { return m_place.GetOrigin(); }
    double GetMajorRadius() const { return m_a; }
    double GetMinorRadius() const { return m_b; }
    // Sweep of the arc, in (0, 2pi].
    double GetAngle() const { return m_tmax - m_tmin; }
    bool IsCircle(double tol = Math::metricRegion) const;

    MbeSpaceType IsA() const override { return st_Arc3D; }
    double GetTMin() const override { return m_tmin; }
    double GetTMax() const override { return m_tmax; }
    bool IsClosed() const override { return m_closed; }
    // The radius of a circle; 0 for an ellipse.
    double GetRadius() const override;
    bool GetCircleAxis(MbAxis3D& axis) const override;
    void PointOn(double t, MbCartPoint3D& p) const override;
    MbCartPoint3D PointOn(double t) const { return _PointOn(t); }
    void FirstDer(double t, MbVector3D& v) const override;
    bool NearPointProjection(const MbCartPoint3D& p, double& t, bool ext = true,
                             const std::pair<double, double>* range = nullptr) const override;
    double CalculateMetricLength() const override;
    void CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const override;
    // Number of chords for the sag: ceil(sweep / (2·acos(1 − sag/r))), kept within
    // [1, maxChords] (a circle gets at least 3).
    std::size_t ChordCount(double sag) const;
    static constexpr std::size_t maxChords = 1u << 16;

    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override;
    MbArc3D* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    void AddYourGabaritTo(MbCube& cube) const override;

private:
    void SetRange(double t0, double sweep);

    MbPlacement3D m_place;
    double m_a = 1.0;
    double m_b = 1.0;
    double m_tmin = 0.0;
    double m_tmax = Math::PI2;
    bool m_closed = true;
};

// A chain of segments sharing ends. The contour holds a reference on each segment (AddRef)
// and releases it when destroyed; the parameter runs through the segments one after another.
class ZYN_API MbContour3D : public MbCurve3D
{
public:
    MbContour3D() = default;
    // With `same` the segments are shared; otherwise the contour holds copies.
    explicit MbContour3D(const RPArray<MbCurve3D>& segments, bool same = true);
    explicit MbContour3D(const std::vector<MbCurve3D*>& segments, bool same = true);
    MbContour3D(const MbContour3D& other);
    MbContour3D& operator=(const MbContour3D&) = delete;
    ~MbContour3D() override;

    // Adds a shared segment; null is ignored.
    void AddSegment(MbCurve3D* segment);
    std::size_t GetSegmentsCount() const { return m_segments.size(); }
    MbCurve3D* GetSegment(std::size_t i) const { return i < m_segments.size() ? m_segments[i] : nullptr; }

    MbeSpaceType IsA() const override { return st_Contour3D; }
    double GetTMin() const override { return 0.0; }
    double GetTMax() const override;
    bool IsClosed() const override;
    void PointOn(double t, MbCartPoint3D& p) const override;
    void FirstDer(double t, MbVector3D& v) const override;
    double CalculateMetricLength() const override;
    void CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const override;

    void Transform(const MbMatrix3D& m, MbRegTransform* reg = nullptr) override;
    MbContour3D* Duplicate(MbRegDuplicate* reg = nullptr) const override;
    bool IsSame(const MbSpaceItem& other, double accuracy) const override;
    void AddYourGabaritTo(MbCube& cube) const override;

private:
    // The segment holding contour parameter t, and t in that segment's parameters.
    const MbCurve3D* Locate(double t, double& local) const;

    std::vector<MbCurve3D*> m_segments;
};
