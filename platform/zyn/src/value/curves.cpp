/*
 * Implements parametric 3D curves: a generic base, line segments, elliptical arcs and contours
 * chained from other curves. The base derives projection, length, polygon and bounds from point
 * evaluation alone, and the concrete curves replace these where they have something more direct.
 * Polygons are refined until they meet a sag, the allowed distance between chord and curve.
 * Contours hold references to their segments and map one running parameter onto them. Transforming
 * takes an optional registry, which keeps a curve shared by several owners from being transformed
 * twice.
 */
#include "zyn/curves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "value/geom_util.h"
#include "zyn/mesh.h"
#include "zyn/registrators.h"

namespace {

using zyn::detail::AnyPerpendicular;

double Sag(const MbStepData& step)
{
    const double s = step.GetSag();
    // A zero, negative, infinite or NaN sag falls back to the global visual sag.
    return (s > 0.0 && std::isfinite(s)) ? s : Math::visualSag;
}

// Appends p unless it repeats the last point.
void AppendPoint(std::vector<MbCartPoint3D>& points, const MbCartPoint3D& p)
{
    // Only the last point is compared, so a closed curve still ends on a repeat of its first
    // point.
    if (points.empty() || !points.back().IsSame(p, Math::lengthEpsilon))
        points.push_back(p);
}

// Upper limit of the doubling in the generic polygon, 16384 segments.
constexpr std::size_t kMaxGenericSegments = 1u << 14;

} // namespace

// ---- MbCurve3D ----

MbCurve3D::~MbCurve3D() = default;

void MbCurve3D::Tangent(double t, MbVector3D& v) const
{
    FirstDer(t, v);
    v.Normalize();
}

bool MbCurve3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool,
                                    const std::pair<double, double>* range) const
{
    // Sampling followed by golden-section refinement: good for smooth curves without an
    // analytic projection of their own.
    double t0 = GetTMin(), t1 = GetTMax();
    // The range may be given in either order and is clipped to the curve's own domain.
    if (range) {
        t0 = std::max(t0, std::min(range->first, range->second));
        t1 = std::min(t1, std::max(range->first, range->second));
    }
    // Written as a negation so that NaN fails too. A range wholly outside the domain also ends
    // here, with `t` untouched.
    if (!(t0 <= t1) || !std::isfinite(t0) || !std::isfinite(t1))
        return false;
    const std::size_t n = 64;
    double bestT = t0, best = std::numeric_limits<double>::max();
    // The 65 samples pick the valley to search. The refinement below only finds a minimum near its
    // starting bracket and could settle in the wrong one by itself.
    for (std::size_t i = 0; i <= n; ++i) {
        const double s = t0 + (t1 - t0) * double(i) / double(n);
        const double d = p.DistanceToPoint2(_PointOn(s));
        if (d < best) {
            best = d;
            bestT = s;
        }
    }
    // One step to either side of the best sample, cut at the ends. On a domain of [0, 64] with the
    // best sample at 10, the bracket is [9, 11].
    const double step = (t1 - t0) / double(n);
    double a = std::max(t0, bestT - step), b = std::min(t1, bestT + step);
    // The golden ratio's inverse, about 0.618. Each pass keeps that share of the bracket, and 60
    // passes bound the work when the precision is not reached.
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 60 && b - a > Math::paramPrecision; ++it) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (p.DistanceToPoint2(_PointOn(c)) < p.DistanceToPoint2(_PointOn(d)))
            b = d;
        else
            a = c;
    }
    const double refined = 0.5 * (a + b);
    // If the bracket held more than one minimum, the search may end farther away than the sample
    // it started from; the sample is kept then.
    t = p.DistanceToPoint2(_PointOn(refined)) <= best ? refined : bestT;
    return true;
}

double MbCurve3D::CalculateMetricLength() const
{
    std::vector<MbCartPoint3D> pts;
    // The length is the sum of chords of a polygon with a very fine sag, so it is an approximation
    // for curved shapes.
    CalculatePolygon(MbStepData(ist_SpaceStep, Math::metricRegion), pts);
    double len = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i)
        len += pts[i - 1].DistanceToPoint(pts[i]);
    return len;
}

void MbCurve3D::CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const
{
    // Uniform parameter steps, doubled until every chord's midpoint lies within the sag.
    const double t0 = GetTMin(), t1 = GetTMax();
    // An unbounded domain cannot be divided into steps, so no points are added. A domain of zero
    // length passes and gives a single point.
    if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0)
        return;
    const double sag = Sag(step);
    std::size_t n = 8;
    // Tries 8, 16, 32 and so on. One chord outside the sag rejects the whole count. If none
    // passes, n leaves the loop at the limit and is used as it is.
    for (; n < kMaxGenericSegments; n *= 2) {
        bool ok = true;
        for (std::size_t i = 0; i < n && ok; ++i) {
            const double a = t0 + (t1 - t0) * double(i) / double(n);
            const double b = t0 + (t1 - t0) * double(i + 1) / double(n);
            const MbCartPoint3D pa = _PointOn(a), pb = _PointOn(b), pm = _PointOn(0.5 * (a + b));
            const MbCartPoint3D chordMid = pa + (pb - pa) * 0.5;
            ok = pm.DistanceToPoint(chordMid) <= sag;
        }
        if (ok)
            break;
    }
    // Points are appended to what the caller already has in the list.
    for (std::size_t i = 0; i <= n; ++i)
        AppendPoint(points, _PointOn(t0 + (t1 - t0) * double(i) / double(n)));
}

void MbCurve3D::CalculateWire(const MbStepData& step, MbMesh& mesh) const
{
    std::vector<MbCartPoint3D> pts;
    CalculatePolygon(step, pts);
    MbPolygon3D& poly = mesh.AddPolygon();
    poly.Reserve(pts.size());
    for (const MbCartPoint3D& p : pts)
        poly.AddPoint(p);
}

double MbCurve3D::DistanceToPoint(const MbCartPoint3D& p) const
{
    double t = GetTMin();
    // The largest double stands for "no distance" when the domain is unusable.
    if (!NearPointProjection(p, t, false))
        return std::numeric_limits<double>::max();
    return p.DistanceToPoint(_PointOn(t));
}

void MbCurve3D::AddYourGabaritTo(MbCube& cube) const
{
    std::vector<MbCartPoint3D> pts;
    // The bounds come from polygon points, so they follow the curve within the fine sag rather
    // than exactly.
    CalculatePolygon(MbStepData(ist_SpaceStep, Math::metricRegion), pts);
    for (const MbCartPoint3D& p : pts)
        cube |= p;
}

// ---- MbLine3D ----

MbLine3D::MbLine3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2) : m_origin(p1), m_dir(p1, p2)
{
    // The length is taken before normalizing, which makes the parameter a distance from p1. From
    // (0,0,0) to (3,4,0) the direction is (0.6, 0.8, 0) and the end parameter 5.
    m_tmax = m_dir.Length();
    // Coincident points give a zero direction and a zero length, so the line degenerates to its
    // origin.
    if (!m_dir.Normalize()) {
        m_dir = MbVector3D();
        m_tmax = 0.0;
    }
}

MbLine3D::MbLine3D(const MbCartPoint3D& origin, const MbVector3D& direction) : m_origin(origin), m_dir(direction)
{
    // Here the length of the given direction is dropped: the segment is one unit long whatever was
    // passed.
    m_tmax = 1.0;
    if (!m_dir.Normalize()) {
        m_dir = MbVector3D();
        m_tmax = 0.0;
    }
}

MbLine3D::~MbLine3D() = default;

bool MbLine3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool,
                                   const std::pair<double, double>* range) const
{
    // The direction is a unit vector, so the dot product is the parameter itself. Without a range
    // it is not clamped to the segment, and a point beyond the end gives a value above m_tmax.
    t = (p - m_origin) * m_dir;
    if (range) {
        const double lo = std::min(range->first, range->second), hi = std::max(range->first, range->second);
        t = std::min(std::max(t, lo), hi);
    }
    return true;
}

double MbLine3D::DistanceToPoint(const MbCartPoint3D& p) const
{
    double t = 0.0;
    NearPointProjection(p, t);
    return p.DistanceToPoint(_PointOn(t));
}

void MbLine3D::CalculatePolygon(const MbStepData&, std::vector<MbCartPoint3D>& points) const
{
    // A line of zero length leaves one point, because the second is dropped as a repeat.
    AppendPoint(points, m_origin);
    AppendPoint(points, _PointOn(m_tmax));
}

void MbLine3D::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    // A registry that already knows this curve returns false, and the curve must not be moved a
    // second time.
    if (reg && !reg->SetReference(this))
        return;
    // The end is computed from the origin and direction, so it has to be taken before the origin
    // moves.
    MbCartPoint3D end = _PointOn(m_tmax);
    m_origin.Transform(m);
    if (m_tmax > 0.0) {
        end.Transform(m);
        // Direction and length are derived anew from the moved ends, which carries scaling into
        // the parameter range. Doubling the size turns an end parameter of 5 into 10.
        const MbVector3D d(m_origin, end);
        const double len = d.Length();
        if (len > Math::lengthEpsilon) {
            m_dir = d / len;
            m_tmax = len;
            return;
        }
    }
    // Without two distinct ends only the direction itself can be transformed, and it is kept as it
    // was if that gives a zero vector.
    MbVector3D d = m_dir;
    d.Transform(m);
    if (d.Normalize())
        m_dir = d;
}

MbLine3D* MbLine3D::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbLine3D(*this); });
}

bool MbLine3D::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbLine3D* l = dynamic_cast<const MbLine3D*>(&other);
    // Direction counts: the same segment run from the other end is not the same line.
    return l && m_origin.IsSame(l->m_origin, accuracy) && m_dir.IsSame(l->m_dir, accuracy) &&
           std::fabs(m_tmax - l->m_tmax) <= accuracy;
}

// ---- MbArc ----

MbCartPoint MbArc::PointOn(double t) const
{
    return m_place.PointOn(m_a * std::cos(t), m_b * std::sin(t));
}

// ---- MbArc3D ----

void MbArc3D::SetRange(double t0, double sweep)
{
    // A value that is not finite is replaced by zero, which the next lines turn into a full turn.
    if (!std::isfinite(sweep) || !std::isfinite(t0))
        t0 = 0.0, sweep = 0.0;
    const double s = std::fabs(sweep);
    // A sweep near zero means a full turn, as does one near or above 2pi. The sign is dropped, so
    // the callers must have put the direction into the placement already.
    m_closed = s < Math::angleEpsilon || s >= Math::PI2 - Math::angleEpsilon;
    m_tmin = t0;
    m_tmax = t0 + (m_closed ? Math::PI2 : s);
}

MbArc3D::MbArc3D(const MbPlacement3D& place, double r1, double r2, double angle)
    : m_place(place), m_a(std::fabs(r1)), m_b(std::fabs(r2))
{
    // An angle of -pi/2 becomes the range [0, pi/2] about the opposite normal with the same X
    // axis, which covers the same points. A full negative turn keeps the placement as given.
    if (angle < 0.0 && std::fabs(angle) < Math::PI2 - Math::angleEpsilon) {
        // Clockwise: run counter-clockwise about the reversed normal.
        m_place = MbPlacement3D(place.GetOrigin(), -place.GetAxisZ(), place.GetAxisX());
    }
    SetRange(0.0, angle);
}

MbArc3D::MbArc3D(const MbCartPoint3D& centre, const MbCartPoint3D& p1, const MbCartPoint3D& p2, int sense,
                 bool closed)
{
    // The radius comes from p1 alone; p2 only gives the direction in which the arc ends.
    const MbVector3D u(centre, p1), w(centre, p2);
    m_a = m_b = u.Length();
    MbVector3D x = u;
    // With p1 at the centre there is no start direction, so the global X axis stands in.
    if (!x.Normalize())
        x = MbVector3D(1.0, 0.0, 0.0);
    MbVector3D z = u | w;
    if (!z.Normalize() || z.Length() == 0.0)
        z = AnyPerpendicular(x) | x; // p2 on the line of p1: any plane through it
    if (!z.Normalize())
        z = MbVector3D(0.0, 0.0, 1.0);
    m_place = MbPlacement3D(centre, z, x);
    // Angle from p1 to p2 about z, in [0, 2pi).
    double angle = std::atan2((x | w) * z, x * w);
    // atan2 returns values down to -pi; adding a turn brings negative ones into the range expected
    // below.
    if (angle < 0.0)
        angle += Math::PI2;
    if (w.IsZero())
        angle = 0.0;
    if (closed) {
        SetRange(0.0, Math::PI2);
        return;
    }
    // With p1 and p2 a quarter turn apart and a negative sense, the angle is 2pi - pi/2 = 3pi/2
    // about -z. That still ends at p2, going round the other side.
    if (sense < 0)
        angle = Math::PI2 - angle; // the longer way: run about -z
    if (sense < 0)
        m_place = MbPlacement3D(centre, -z, x);
    if (angle < Math::angleEpsilon) {
        // Coincident directions give an empty arc, not a full circle.
        m_closed = false;
        // The fields are set directly because SetRange() would read a zero sweep as a full turn.
        m_tmin = m_tmax = 0.0;
        return;
    }
    SetRange(0.0, angle);
}

MbArc3D::MbArc3D(const MbArc& arc, const MbPlacement3D& place)
    : m_a(std::fabs(arc.GetMajorRadius())), m_b(std::fabs(arc.GetMinorRadius()))
{
    const MbPlacement& p2 = arc.GetPlacement();
    const MbCartPoint3D origin = place.PointOn(p2.GetOrigin().x, p2.GetOrigin().y);
    // The planar X axis is rebuilt from its two components along the axes of the 3D placement.
    const MbVector3D x = place.GetAxisX() * p2.GetAxisX().x + place.GetAxisY() * p2.GetAxisX().y;
    MbVector3D z = place.GetAxisZ();
    if (place.IsLeft())
        z = -z; // keep counter-clockwise as seen in the planar frame
    double t0 = arc.GetT0(), t1 = arc.GetT1();
    // About the reversed normal the angle t names the same point as -t before, so both ends change
    // sign. T0 = 0.5 and T1 = -1 become -0.5 and 1, a sweep of 1.5.
    if (arc.GetSense() < 0) {
        z = -z;
        t0 = -t0;
        t1 = -t1;
    }
    m_place = MbPlacement3D(origin, z, x);
    double sweep = t1 - t0;
    // Equal ends and whole turns both mean a closed arc. It still starts at t0, so the seam stays
    // in place.
    if (std::fabs(sweep) >= Math::PI2 - Math::angleEpsilon || std::fabs(sweep) < Math::angleEpsilon) {
        SetRange(t0, Math::PI2);
        return;
    }
    sweep = std::fmod(sweep, Math::PI2);
    // fmod keeps the sign, so a sweep of -pi/2 is turned into 3pi/2, the way round in the positive
    // direction.
    if (sweep < 0.0)
        sweep += Math::PI2;
    SetRange(t0, sweep);
}

MbArc3D::~MbArc3D() = default;

bool MbArc3D::IsCircle(double tol) const
{
    return std::fabs(m_a - m_b) <= tol;
}

double MbArc3D::GetRadius() const
{
    // Returns 0 for an ellipse, which has no single radius.
    return IsCircle(Math::metricRegion) ? 0.5 * (m_a + m_b) : 0.0;
}

bool MbArc3D::GetCircleAxis(MbAxis3D& axis) const
{
    if (!IsCircle(Math::metricRegion))
        return false;
    axis = MbAxis3D(m_place.GetOrigin(), m_place.GetAxisZ());
    return true;
}

void MbArc3D::PointOn(double t, MbCartPoint3D& p) const
{
    p = m_place.PointOn(m_a * std::cos(t), m_b * std::sin(t));
}

void MbArc3D::FirstDer(double t, MbVector3D& v) const
{
    // The derivative is by angle, so for a circle its length is the radius, not 1.
    v = m_place.GetAxisX() * (-m_a * std::sin(t)) + m_place.GetAxisY() * (m_b * std::cos(t));
}

bool MbArc3D::NearPointProjection(const MbCartPoint3D& p, double& t, bool ext,
                                  const std::pair<double, double>* range) const
{
    double x, y;
    m_place.PointProjection(p, x, y);
    double guess = m_tmin;
    if (IsCircle(Math::lengthEpsilon)) {
        // The centre is equally far from all points of the circle, so the start is as good an
        // answer as any.
        guess = (x == 0.0 && y == 0.0) ? m_tmin : std::atan2(y, x);
    } else {
        // Newton on the ellipse's projection condition, from the scaled-angle guess.
        guess = std::atan2(y * m_a, x * m_b);
        for (int it = 0; it < 30; ++it) {
            const double s = std::sin(guess), c = std::cos(guess);
            // `f` is, up to sign and a factor, the derivative of the squared distance by the
            // angle. It is zero where the line from the point meets the curve at a right angle;
            // `df` is its slope.
            const double f = (m_a * m_a - m_b * m_b) * s * c - x * m_a * s + y * m_b * c;
            const double df = (m_a * m_a - m_b * m_b) * (c * c - s * s) - x * m_a * c - y * m_b * s;
            // A vanishing slope ends the iteration instead of dividing by almost nothing.
            if (std::fabs(df) < 1e-300)
                break;
            const double step = f / df;
            guess -= step;
            if (std::fabs(step) < Math::paramPrecision)
                break;
        }
    }
    // Into [tmin, tmin + 2pi).
    double u = std::fmod(guess - m_tmin, Math::PI2);
    // fmod keeps the sign of the difference, so a negative remainder is moved up by one turn.
    if (u < 0.0)
        u += Math::PI2;
    u += m_tmin;
    double lo = m_tmin, hi = m_tmax;
    if (range) {
        // A given range takes the place of the arc's own, even for a closed arc.
        lo = std::min(range->first, range->second);
        hi = std::max(range->first, range->second);
    } else if (ext || m_closed) {
        // An extended or closed arc accepts any angle, so for an open one `t` may lie beyond
        // m_tmax.
        t = u;
        return true;
    }
    if (u >= lo && u <= hi) {
        t = u;
        return true;
    }
    // Outside the range: the nearer end.
    const double dlo = p.DistanceToPoint2(_PointOn(lo)), dhi = p.DistanceToPoint2(_PointOn(hi));
    t = dlo <= dhi ? lo : hi;
    return true;
}

double MbArc3D::CalculateMetricLength() const
{
    // Radius times angle is exact for a circle. The length of an ellipse has no such formula and
    // is summed from chords.
    if (IsCircle(Math::lengthEpsilon))
        return m_a * (m_tmax - m_tmin);
    return MbCurve3D::CalculateMetricLength();
}

std::size_t MbArc3D::ChordCount(double sag) const
{
    const double sweep = m_tmax - m_tmin;
    if (!(sweep > 0.0))
        return 1;
    // A closed arc needs three chords to enclose an area.
    const std::size_t minCount = m_closed ? 3 : 1;
    // The larger radius sets the count, so the sag also holds for the flatter axis.
    const double r = std::max(m_a, m_b);
    if (!(r > 0.0) || !std::isfinite(r))
        return minCount;
    if (!(sag > 0.0) || !std::isfinite(sag))
        sag = Math::visualSag;
    // A sag at or above the radius allows any chord; a tiny sag is bounded by maxChords.
    const double ratio = sag / r;
    // With chords of up to half a turn allowed, a full turn needs 2, and the minimum raises that
    // to 3.
    if (ratio >= 1.0)
        return std::max<std::size_t>(minCount, static_cast<std::size_t>(std::ceil(sweep / Math::PI)));
    // A chord spanning twice this angle lies r * (1 - cos(half)) from the arc. For r = 10 and sag
    // 0.1 half is about 0.1415, so a full turn needs 22.2 chords, rounded up to 23.
    const double half = std::acos(1.0 - ratio); // half the angle a chord may span
    // The angle becomes zero when the ratio is too small to change 1.0.
    if (!(half > 0.0))
        return maxChords;
    // The small subtraction keeps rounding noise from adding a chord: 4.0000000001 stays 4.
    const double n = std::ceil(sweep / (2.0 * half) - 1e-9);
    if (!(n < double(maxChords)))
        return maxChords;
    return std::max<std::size_t>(minCount, static_cast<std::size_t>(std::max(1.0, n)));
}

void MbArc3D::CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const
{
    const std::size_t n = ChordCount(Sag(step));
    for (std::size_t i = 0; i <= n; ++i) {
        // The last parameter is taken as stored, not computed, so no rounding moves the end.
        const double t = i == n ? m_tmax : m_tmin + (m_tmax - m_tmin) * double(i) / double(n);
        MbCartPoint3D p;
        PointOn(t, p);
        if (i == n && m_closed)
            PointOn(m_tmin, p); // close exactly
        AppendPoint(points, p);
    }
}

void MbArc3D::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    MbCartPoint3D o = m_place.GetOrigin();
    // The axes carry their radii through the matrix, so the lengths afterwards are the new radii.
    // A circle of radius 2 stretched by 3 along its X axis becomes an ellipse with 6 and 2.
    MbVector3D x = m_place.GetAxisX() * m_a, y = m_place.GetAxisY() * m_b;
    o.Transform(m);
    x.Transform(m);
    y.Transform(m);
    const double na = x.Length(), nb = y.Length();
    // The normal is recomputed from the moved axes. Under a mirror it turns with them, and the
    // parameter range can stay as it is.
    MbVector3D z = x | y;
    if (!z.Normalize())
        z = m_place.GetAxisZ();
    if (na > Math::lengthEpsilon)
        m_a = na;
    if (nb > Math::lengthEpsilon)
        m_b = nb;
    m_place = MbPlacement3D(o, z, na > Math::lengthEpsilon ? x : m_place.GetAxisX());
}

MbArc3D* MbArc3D::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] { return new MbArc3D(*this); });
}

bool MbArc3D::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbArc3D* a = dynamic_cast<const MbArc3D*>(&other);
    return a && m_place.IsSame(a->m_place, accuracy) && std::fabs(m_a - a->m_a) <= accuracy &&
           std::fabs(m_b - a->m_b) <= accuracy && std::fabs(m_tmin - a->m_tmin) <= accuracy &&
           std::fabs(m_tmax - a->m_tmax) <= accuracy;
}

void MbArc3D::AddYourGabaritTo(MbCube& cube) const
{
    // Ends plus the axis extremes that lie inside the range.
    cube |= _PointOn(m_tmin);
    cube |= _PointOn(m_tmax);
    // Along one coordinate the arc is X * cos(t) + Y * sin(t) plus a constant.
    const MbVector3D X = m_place.GetAxisX() * m_a, Y = m_place.GetAxisY() * m_b;
    const double comps[3][2] = {{X.x, Y.x}, {X.y, Y.y}, {X.z, Y.z}};
    for (const auto& c : comps) {
        // The coordinate is constant over the whole arc, and the end points already cover it.
        if (c[0] == 0.0 && c[1] == 0.0)
            continue;
        // The largest value lies at this angle and the smallest half a turn on. For a circle in
        // the XY plane the x extremes are at 0 and pi.
        const double base = std::atan2(c[1], c[0]);
        for (double t : {base, base + Math::PI}) {
            // Measures the angle forward from the start, within one turn, so it can be compared
            // with the end of the range.
            double u = std::fmod(t - m_tmin, Math::PI2);
            if (u < 0.0)
                u += Math::PI2;
            if (m_tmin + u <= m_tmax)
                cube |= _PointOn(m_tmin + u);
        }
    }
}

// ---- MbContour3D ----

MbContour3D::MbContour3D(const RPArray<MbCurve3D>& segments, bool same)
{
    // With `same` the contour shares the given curves, otherwise it takes copies. Null entries are
    // dropped by AddSegment().
    for (MbCurve3D* c : segments)
        AddSegment(c ? (same ? c : static_cast<MbCurve3D*>(c->Duplicate())) : nullptr);
}

MbContour3D::MbContour3D(const std::vector<MbCurve3D*>& segments, bool same)
{
    for (MbCurve3D* c : segments)
        AddSegment(c ? (same ? c : static_cast<MbCurve3D*>(c->Duplicate())) : nullptr);
}

MbContour3D::MbContour3D(const MbContour3D& other) : MbCurve3D(other)
{
    // Copying duplicates the segments, so transforming the copy leaves the original alone.
    for (MbCurve3D* c : other.m_segments)
        AddSegment(static_cast<MbCurve3D*>(c->Duplicate()));
}

MbContour3D::~MbContour3D()
{
    // Gives back the reference that AddSegment() took for each entry.
    for (MbCurve3D* c : m_segments)
        c->Release();
}

void MbContour3D::AddSegment(MbCurve3D* segment)
{
    if (!segment)
        return;
    segment->AddRef();
    m_segments.push_back(segment);
}

double MbContour3D::GetTMax() const
{
    // The contour's parameter runs from 0 through the parameter lengths of the segments in turn.
    // These keep their own units: a line of length 5 followed by a quarter arc gives 5 + pi/2.
    double sum = 0.0;
    for (const MbCurve3D* c : m_segments)
        sum += c->GetTMax() - c->GetTMin();
    return sum;
}

bool MbContour3D::IsClosed() const
{
    if (m_segments.empty())
        return false;
    if (m_segments.size() == 1)
        return m_segments[0]->IsClosed();
    const MbCurve3D* first = m_segments.front();
    const MbCurve3D* last = m_segments.back();
    // Compares only the start of the first segment with the end of the last; gaps between inner
    // segments are not looked at.
    return first->_PointOn(first->GetTMin()).IsSame(last->_PointOn(last->GetTMax()), Math::LengthEps);
}

const MbCurve3D* MbContour3D::Locate(double t, double& local) const
{
    if (m_segments.empty())
        return nullptr;
    double start = 0.0;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const MbCurve3D* c = m_segments[i];
        const double len = c->GetTMax() - c->GetTMin();
        // A value exactly on a joint belongs to the earlier segment. With a line of length 5
        // first, t = 5 is its end and t = 6 lies 1 into the next segment. The last segment takes
        // all that remains.
        if (t <= start + len || i + 1 == m_segments.size()) {
            // Clamping sends values below 0 to the start of the contour and values past the end to
            // its end.
            local = c->GetTMin() + std::min(std::max(t - start, 0.0), len);
            return c;
        }
        start += len;
    }
    return nullptr;
}

void MbContour3D::PointOn(double t, MbCartPoint3D& p) const
{
    // An empty contour leaves the caller's point unchanged.
    double local = 0.0;
    if (const MbCurve3D* c = Locate(t, local))
        c->PointOn(local, p);
}

void MbContour3D::FirstDer(double t, MbVector3D& v) const
{
    double local = 0.0;
    v = MbVector3D();
    if (const MbCurve3D* c = Locate(t, local))
        c->FirstDer(local, v);
}

double MbContour3D::CalculateMetricLength() const
{
    double sum = 0.0;
    for (const MbCurve3D* c : m_segments)
        sum += c->CalculateMetricLength();
    return sum;
}

void MbContour3D::CalculatePolygon(const MbStepData& step, std::vector<MbCartPoint3D>& points) const
{
    // Each segment's points go through AppendPoint(), so a joint shared by two segments appears
    // once.
    for (const MbCurve3D* c : m_segments) {
        std::vector<MbCartPoint3D> part;
        c->CalculatePolygon(step, part);
        for (const MbCartPoint3D& p : part)
            AppendPoint(points, p);
    }
}

void MbContour3D::Transform(const MbMatrix3D& m, MbRegTransform* reg)
{
    if (reg && !reg->SetReference(this))
        return;
    // Shared segments are reached once even when listed twice.
    MbRegTransform local;
    // Without a registry from the caller a local one serves for this call, so the check for
    // repeats works either way.
    MbRegTransform* r = reg ? reg : &local;
    for (MbCurve3D* c : m_segments)
        c->Transform(m, r);
}

MbContour3D* MbContour3D::Duplicate(MbRegDuplicate* reg) const
{
    return DuplicateRegistered(*this, reg, [&] {
        auto* copy = new MbContour3D();
        // The same registry is passed down to the segments, so their copies are recorded together
        // with the contour's.
        for (MbCurve3D* c : m_segments)
            copy->AddSegment(static_cast<MbCurve3D*>(c->Duplicate(reg)));
        return copy;
    });
}

bool MbContour3D::IsSame(const MbSpaceItem& other, double accuracy) const
{
    const MbContour3D* c = dynamic_cast<const MbContour3D*>(&other);
    if (!c || c->m_segments.size() != m_segments.size())
        return false;
    // Segments are compared in order, so the same loop started at another segment does not match.
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (!m_segments[i]->IsSame(*c->m_segments[i], accuracy))
            return false;
    return true;
}

void MbContour3D::AddYourGabaritTo(MbCube& cube) const
{
    for (const MbCurve3D* c : m_segments)
        c->AddYourGabaritTo(cube);
}
