/*
 * Measures solids, assemblies, models, vertices, curves and surfaces, alone or in pairs, and hands
 * back a MeasureResult that is empty when a kind doesn't apply or the calculation fails. The
 * factories at the end wrap kernel items, giving topology its own transformed copies. Composite
 * objects list their solids through solids() and share one mass calculation in measureComposite.
 * The other classes branch on the partner's type() and call the free functions above them, passing
 * the pair on to the partner where that class has the code for it. Exceptions are caught inside
 * the measuring calls and don't reach the caller.
 */
#include "measureobjects.h"
#include "measurepair.h"

#include "zyn/assembly.h"
#include "zyn/attribute_kinds.h"
#include "zyn/curves.h"
#include "zyn/dimensions.h"
#include "zyn/mass.h"
#include "zyn/measure.h"
#include "zyn/model.h"
#include "zyn/solid.h"
#include "zyn/surfaces.h"
#include "zyn/topology.h"

#include <QObject>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace Measure {

namespace {

// Within 1e-16: the Part's near-exact comparisons at 0 and pi.
bool near(double a, double b)
{
    // Doubles next to pi lie about 4.4e-16 apart, so there this means exact equality, while around
    // 0 it still lets tiny values through. NaN compares false.
    return std::fabs(a - b) < 1e-16;
}

const MbVector3D kAxisY(0.0, 1.0, 0.0);
const MbVector3D kAxisZ(0.0, 0.0, 1.0);

// ---- composites ----

double densityOf(const MbSolid& solid)
{
    // The first density attribute counts. Having none gives 0, which measureComposite takes as no
    // density.
    std::vector<MbAttribute*> found;
    solid.GetAttributes(found, at_Density, at_Density);
    if (found.empty())
        return 0.0;
    if (const auto* d = dynamic_cast<const MbDensityAttribute*>(found.front()))
        return d->GetValue();
    return 0.0;
}

// Solid placements below an item, counted once per shared item, saturating past the budget.
class PlacementCounter
{
public:
    // An assembly holding one 3-solid assembly twice counts 6: the inner 3 is worked out once,
    // then read from the memo. This keeps the walk short when shared items nest deeply.
    unsigned long long count(const MbItem* item)
    {
        if (!item)
            return 0;
        const auto it = m_memo.find(item);
        if (it != m_memo.end())
            return it->second;
        unsigned long long n = 0;
        switch (item->IsA()) {
        case st_Solid:
            n = 1;
            break;
        case st_Instance:
            n = count(static_cast<const MbInstance*>(item)->GetItem());
            break;
        case st_Assembly: {
            const auto* a = static_cast<const MbAssembly*>(item);
            // The loop ends as soon as the budget is passed, and stored counts are capped at
            // kMaxPlacements + 1, so the sum can't grow without bound however deep the sharing
            // goes.
            for (std::size_t i = 0; i < a->ItemsCount() && n <= kMaxPlacements; ++i)
                n += count(a->GetItem(i));
            break;
        }
        default:
            break;
        }
        n = std::min(n, kMaxPlacements + 1);
        m_memo.emplace(item, n);
        return n;
    }

private:
    std::unordered_map<const MbItem*, unsigned long long> m_memo;
};

std::vector<SolidPlacement> placementsOf(const RPArray<MbItem>& items, const std::vector<MbMatrix3D>& matrices)
{
    std::vector<SolidPlacement> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size() && i < matrices.size(); ++i)
        if (const auto* solid = dynamic_cast<const MbSolid*>(items[i]))
            out.push_back({solid, matrices[i]});
    return out;
}

// ---- single objects ----

MeasureResult pointResult(const MbCartPoint3D& point)
{
    MeasureResult r;
    r.kind = Point;
    r.setText(QObject::tr("point"));
    r.setPoint(CenterOfMass, point);
    return r;
}

MeasureResult curveLength(const MbCurve3D& curve)
{
    const double length = curve.CalculateMetricLength();
    if (!std::isfinite(length))
        return MeasureResult();
    MeasureResult r(Length, Main, length);
    r.setText(QObject::tr("Curve"));
    return r;
}

// Gives kind and dimension only; the callers add text and values. The placement sits at centre,
// built from the axis and the direction to p.
MeasureResult radialResult(const MbCartPoint3D& centre, const MbCartPoint3D& p, const MbVector3D& axis)
{
    MeasureResult r;
    r.kind = Radius;
    const MbPlacement3D place(centre, axis, MbVector3D(centre, p), false);
    r.addDimension(new MbRadialDimension(centre, p, place, true));
    return r;
}

MeasureResult curveRadius(const MbCurve3D& curve)
{
    const double radius = curve.GetRadius();
    // A straight curve or a zero or non-finite radius has nothing to show. A curve that passes
    // must still have a circle axis, since the dimension needs its centre.
    if (curve.IsStraight() || near(radius, 0.0) || !std::isfinite(radius))
        return MeasureResult();
    MbAxis3D axis;
    if (!curve.GetCircleAxis(axis))
        return MeasureResult();
    const MbCartPoint3D p = curve._PointOn(curve.GetTMin());
    MeasureResult r = radialResult(axis.GetOrigin(), p, axis.GetAxisZ());
    r.setText(QObject::tr("Curve"));
    r.setValue(Main, radius);
    r.setValue(DiameterValue, 2.0 * radius);
    return r;
}

MeasureResult surfaceArea(const MbSurface& surface)
{
    const double area = std::fabs(CalculateArea(surface, 0.375));
    if (!std::isfinite(area))
        return MeasureResult();
    MeasureResult r(Area, AreaValue, area);
    r.setText(QObject::tr("Surface"));
    return r;
}

MeasureResult surfaceRadius(const MbSurface& surface)
{
    const double kernelRadius = surface.GetRadius();
    if (surface.IsPlanar() || near(kernelRadius, 0.0) || !std::isfinite(kernelRadius))
        return MeasureResult();
    // Without an axis a radius would be measured from an arbitrary line: none.
    MbAxis3D axis;
    if (!surface.GetCylinderAxis(axis))
        return MeasureResult();
    MbCartPoint3D p1, p2;
    // The radius is taken at both V ends along the UMin line, as the distance to the axis, so a
    // surface that widens shows two values. The kernel's own radius only decides whether to go on.
    surface.PointOn(surface.GetUMin(), surface.GetVMin(), p1);
    surface.PointOn(surface.GetUMin(), surface.GetVMax(), p2);
    const MbCartPoint3D c1 = axis.PointProjection(p1), c2 = axis.PointProjection(p2);
    const double r1 = p1.DistanceToPoint(c1), r2 = p2.DistanceToPoint(c2);
    if (!std::isfinite(r1) || !std::isfinite(r2))
        return MeasureResult();
    const bool equal = std::fabs(r1 - r2) < 1e-9;
    const bool firstLarger = r1 > r2;
    // The dimension is drawn at the wider end. With r1 = 2 and r2 = 5 it uses c2 and p2, and the
    // result holds RadiusMin 2, RadiusMax 5 and diameter 10; with both at 4 it holds Main 4 and
    // diameter 8.
    const MbCartPoint3D& c = equal || !firstLarger ? c2 : c1;
    const MbCartPoint3D& p = equal || !firstLarger ? p2 : p1;
    MeasureResult r = radialResult(c, p, axis.GetAxisZ());
    r.setText(QObject::tr("Surface"));
    if (equal) {
        r.setValue(Main, r2);
        r.setValue(DiameterValue, 2.0 * r2);
    } else {
        r.setValue(RadiusMin, std::min(r1, r2));
        r.setValue(RadiusMax, std::max(r1, r2));
        r.setValue(DiameterValue, 2.0 * std::max(r1, r2));
    }
    return r;
}

// ---- pairs ----

MeasureResult distanceResult(const QString& text, const MeasureGeometry& g)
{
    MeasureResult r(Distance, Main, g.minDistance);
    r.setText(text);
    return r;
}

MeasureResult angleResult(const QString& text, const MeasureGeometry& g, bool withDimension)
{
    // Angle and arms are valid separately: an angle without usable arms is still reported, just
    // with no dimension.
    if (!g.angleValid)
        return MeasureResult();
    MeasureResult r(Angle, Main, g.angle);
    r.setText(text);
    if (withDimension && g.armsValid)
        r.addDimension(new MbAngularDimension(g.angleVertex, g.angleArm1, g.angleArm2));
    return r;
}

MeasureResult pointPoint(int kind, const MbCartPoint3D& a, const MbCartPoint3D& b)
{
    if (kind != Distance)
        return MeasureResult();
    MeasureGeometry g;
    if (!measurePointPoint(a, b, g))
        return MeasureResult();
    MeasureResult r = distanceResult(QObject::tr("point to point"), g);
    // Kept for coincident points too; the tool does not draw a dimension that short.
    r.addDimension(
        new MbLinearDimension(g.nearFirst, g.nearSecond, dimensionPlanePoint(g.nearFirst, g.nearSecond)));
    return r;
}

MeasureResult curvePoint(int kind, const MbCurve3D& curve, const MbCartPoint3D& point)
{
    if (kind != Distance)
        return MeasureResult();
    MeasureGeometry g;
    if (!measurePointCurve(point, curve, g))
        return MeasureResult();
    MeasureResult r = distanceResult(QObject::tr("curve to point"), g);
    // The point was passed first, so nearSecond is the end that goes with the curve.
    r.addDimension(new MbLinearDimension(g.nearFirst, g.nearSecond, curveDimensionPoint(curve, g.nearSecond)));
    return r;
}

MeasureResult curveCurve(int kind, const MbCurve3D& a, const MbCurve3D& b)
{
    if (kind != Distance && kind != Angle)
        return MeasureResult();
    MeasureGeometry g;
    if (!measureCurveCurve(a, b, g))
        return MeasureResult();
    const QString text = QObject::tr("curve to curve");
    if (kind == Distance) {
        MeasureResult r = distanceResult(text, g);
        // At distance 0 the value stays but there is no line to draw.
        if (g.nearFirst != g.nearSecond)
            r.addDimension(
                new MbLinearDimension(g.nearFirst, g.nearSecond, dimensionPlanePoint(g.nearFirst, g.nearSecond)));
        return r;
    }
    // The dimension is left out at pi and when the arms coincide or the first has no length; the
    // angle itself is still returned.
    const bool draw = !near(g.angle, Math::PI) && g.angleArm1 != g.angleArm2 && g.angleArm1 != g.angleVertex;
    return angleResult(text, g, draw);
}

MeasureResult surfacePoint(int kind, const MbSurface& surface, const MbCartPoint3D& point)
{
    if (kind != Distance)
        return MeasureResult();
    MeasureGeometry g;
    if (!measurePointSurface(point, surface, g))
        return MeasureResult();
    MeasureResult r = distanceResult(QObject::tr("surface to vertex"), g);
    if (g.nearFirst != g.nearSecond)
        r.addDimension(new MbLinearDimension(g.nearFirst, g.nearSecond, g.dimensionPoint));
    return r;
}

MeasureResult surfaceCurve(int kind, const SurfaceMeasure& surface, const MbCurve3D& curve)
{
    // Takes the whole SurfaceMeasure, as the calculation needs the surface's placement as well.
    // The surface inside may be null and is checked here.
    if ((kind != Distance && kind != Angle) || !surface.surface())
        return MeasureResult();
    MeasureGeometry g;
    if (!measureCurveSurface(curve, *surface.surface(), surface.placement(), g))
        return MeasureResult();
    const QString text = QObject::tr("surface to curve");
    if (kind == Distance) {
        MeasureResult r = distanceResult(text, g);
        if (g.nearFirst != g.nearSecond)
            r.addDimension(new MbLinearDimension(g.nearFirst, g.nearSecond, g.dimensionPoint));
        return r;
    }
    return angleResult(text, g, !near(g.angle, 0.0));
}

MeasureResult surfaceSurface(int kind, const SurfaceMeasure& a, const SurfaceMeasure& b)
{
    if ((kind != Distance && kind != Angle) || !a.surface() || !b.surface())
        return MeasureResult();
    MeasureGeometry g;
    if (!measureSurfaceSurface(*a.surface(), a.sense(), *b.surface(), b.sense(), g, kind == Angle))
        return MeasureResult();
    const QString text = QObject::tr("surface to surface");
    if (kind == Distance) {
        MeasureResult r = distanceResult(text, g);
        // Axis distances below 1e-9 count as zero and get neither value nor line.
        if (g.axisDistance >= 1e-9)
            r.setValue(AxisDistance, g.axisDistance);
        if (g.minDistance >= 1e-9)
            r.addDimension(new MbLinearDimension(g.nearSecond, g.nearFirst, g.dimensionPoint));
        if (g.axisDistance >= 1e-9) {
            // The third point must lie off the measured line to fix the dimension's plane. Axes at
            // (0,0,0) and (0,10,0) are apart along Y, so the offset is Z; otherwise it is Y.
            const MbVector3D d =
                MbVector3D(g.axisSecond, g.axisFirst).Colinear(kAxisY, Math::angleRegion) ? kAxisZ : kAxisY;
            r.addDimension(new MbLinearDimension(g.axisSecond, g.axisFirst, g.axisFirst + d));
        }
        return r;
    }
    // At 0 or pi the two directions lie on one line, so only the number is given.
    return angleResult(text, g, !near(g.angle, 0.0) && !near(g.angle, Math::PI));
}

template <class F>
MeasureResult guarded(F&& f)
{
    // The kernel's own exceptions are not std::exceptions; none may leave a measurement.
    try {
        // A throw ends as the same empty result as a kind that doesn't apply, so callers have one
        // case to handle.
        return f();
    } catch (...) {
    }
    return MeasureResult();
}

} // namespace

// ---- the class family ----

AbsMeasureObject::~AbsMeasureObject() = default;

MeasureResult CompositeObjectMeasure::measure(int kind, const AbsMeasureObject*, const double* accuracy) const
{
    // The other object is ignored; Distance and Angle are turned down by the kind check in
    // measureComposite.
    return measureComposite(kind, accuracy, nullptr);
}

void CompositeObjectMeasure::describe(MeasureResult& result) const
{
    // Subclasses may replace this. The text matters beyond display: measureTotal groups and counts
    // by it.
    result.setText(name());
}

MeasureResult CompositeObjectMeasure::measureComposite(int kind, const double* accuracy,
                                                       IProgressIndicator* progress) const
{
    // Accuracy is dereferenced further down, so null is refused here with the kinds that don't
    // suit.
    if ((kind != Area && kind != Mass && kind != Summary) || !accuracy)
        return MeasureResult();
    try {
        const std::vector<SolidPlacement> placed = solids();
        RPArray<SolidMIAttire> attires(placed.size());
        // Whether every solid has a density, and the one they share (NaN when they differ).
        bool everyDense = false;
        double shared = 0.0;
        for (const SolidPlacement& sp : placed) {
            if (!sp.solid)
                continue;
            const double density = densityOf(*sp.solid);
            const bool dense = std::isfinite(density) && density > 0.0;
            if (attires.Count() == 0) {
                everyDense = dense;
                shared = density;
            } else {
                everyDense = everyDense && dense;
                // NaN differs from every number, so once densities differ shared stays NaN: 7800,
                // 2700, 7800 ends as NaN.
                if (density != shared)
                    shared = std::numeric_limits<double>::quiet_NaN();
            }
            attires.Add(new SolidMIAttire(*sp.solid, density, sp.matrix));
        }
        RPArray<AssemblyMIAttire> none;
        // The placements are already flattened, each with its full matrix, so one assembly with no
        // sub-assemblies and an identity matrix is enough.
        const AssemblyMIAttire input(none, attires, MbMatrix3D::identity);
        InertiaProperties props;
        // False gives an empty result, so numbers from an unfinished run aren't passed on.
        if (!MassInertiaProperties(input, *accuracy, props, progress))
            return MeasureResult();
        MeasureResult r;
        switch (kind) {
        case Area:
            r.setValue(AreaValue, props.area);
            break;
        case Mass:
            r.setValue(MassValue, props.mass);
            break;
        default:
            r.setValue(MassValue, props.mass);
            r.setValue(AreaValue, props.area);
            r.setValue(Volume, props.volume);
            // Without a density for every solid the mass is not known (a missing one counts 0).
            if (everyDense) {
                // With mixed densities the mean is used: volume 1 at density 2 and volume 3 at
                // density 6 have mass 20, so 20 / 4 = 5. A zero volume gives a non-finite value,
                // which is left out.
                const double used = std::isfinite(shared) ? shared : props.mass / props.volume;
                if (std::isfinite(used))
                    r.setValue(DensityValue, used);
            }
            r.setPoint(CenterOfMass, props.centre);
            r.setMatrix(CentralInertiaMatrix, props.centralInertia);
            r.setMatrix(InertiaMatrix, props.inertia);
            r.setMatrix(PrincipalAxes, props.principalAxes);
            break;
        }
        r.kind = kind;
        describe(r);
        return r;
    } catch (...) {
        // Too many placements, memory for them, or a kernel failure.
    }
    return MeasureResult();
}

// Holds a counted reference for the life of the object, released in the destructor, so the solid
// outlives the caller's own reference. Null is accepted and gives no solids.
SolidMeasure::SolidMeasure(const MbSolid* solid, const MbMatrix3D& matrix) : m_solid(solid), m_matrix(matrix)
{
    if (m_solid)
        m_solid->AddRef();
}

SolidMeasure::~SolidMeasure()
{
    if (m_solid)
        m_solid->Release();
}

std::vector<SolidPlacement> SolidMeasure::solids() const
{
    if (!m_solid)
        return {};
    return {SolidPlacement{m_solid, m_matrix}};
}

void SolidMeasure::describe(MeasureResult& result) const
{
    // A fixed text, so a total over three solids reads "Solid(3)", untranslated, whatever their
    // names.
    result.setText(QObject::tr("Solid"));
}

AssemblyMeasure::AssemblyMeasure(const MbItem* item) : m_item(item)
{
    if (m_item)
        m_item->AddRef();
}

AssemblyMeasure::~AssemblyMeasure()
{
    if (m_item)
        m_item->Release();
}

std::vector<SolidPlacement> AssemblyMeasure::solids() const
{
    if (!m_item)
        return {};
    // Counted before the expansion, because shared parts can multiply: 10 levels that each hold
    // the next one twice give 1024 placements of a single solid. The throw is caught in
    // measureComposite and ends as an empty result.
    if (PlacementCounter().count(m_item) > kMaxPlacements)
        throw TooManyPlacements();
    RPArray<MbItem> items;
    std::vector<MbMatrix3D> matrices;
    m_item->GetItems(st_Solid, MbMatrix3D::identity, items, matrices);
    return placementsOf(items, matrices);
}

std::vector<SolidPlacement> ModelMeasure::solids() const
{
    if (!m_model)
        return {};
    // One counter serves all top-level items, so something used under several of them is walked
    // once. The loop stops when the total passes the limit.
    PlacementCounter counter;
    unsigned long long total = 0;
    for (auto it = m_model->CBegin(); it != m_model->CEnd() && total <= kMaxPlacements; ++it)
        total += counter.count(*it);
    if (total > kMaxPlacements)
        throw TooManyPlacements();
    RPArray<MbItem> items;
    std::vector<MbMatrix3D> matrices;
    m_model->GetItems(st_Solid, MbMatrix3D::identity, items, matrices);
    return placementsOf(items, matrices);
}

MeasureResult VertexMeasure::measure(int kind, const AbsMeasureObject* other, const double* accuracy) const
{
    return guarded([&] {
        if (!other)
            return kind == Point ? pointResult(m_point) : MeasureResult();
        // The type numbers decide the casts: 0 is a curve, 2 a vertex, 3 a surface. type() must
        // match the class, as static_cast doesn't check.
        switch (other->type()) {
        case 2:
            return pointPoint(kind, m_point, static_cast<const VertexMeasure*>(other)->point());
        case 0:
        case 3:
            // The partner does the work with the roles swapped. It handles a vertex itself, so the
            // call doesn't bounce back.
            return kind == Distance ? other->measure(kind, this, accuracy) : MeasureResult();
        default:
            return MeasureResult();
        }
    });
}

CurveMeasure::CurveMeasure(const MbCurve3D* curve) : m_curve(curve)
{
    if (m_curve)
        m_curve->AddRef();
}

CurveMeasure::~CurveMeasure()
{
    if (m_curve)
        m_curve->Release();
}

MeasureResult CurveMeasure::measure(int kind, const AbsMeasureObject* other, const double* accuracy) const
{
    return guarded([&] {
        if (!m_curve)
            return MeasureResult();
        if (!other) {
            if (kind == Radius)
                return curveRadius(*m_curve);
            if (kind == Length)
                return curveLength(*m_curve);
            return MeasureResult();
        }
        switch (other->type()) {
        case 2:
            return curvePoint(kind, *m_curve, static_cast<const VertexMeasure*>(other)->point());
        case 0: {
            const MbCurve3D* second = static_cast<const CurveMeasure*>(other)->curve();
            return second ? curveCurve(kind, *m_curve, *second) : MeasureResult();
        }
        case 3:
            // Curve against surface is written once, in SurfaceMeasure, which handles type 0
            // without passing it back.
            return other->measure(kind, this, accuracy);
        default:
            return MeasureResult();
        }
    });
}

// The placement is copied because the caller's may be a local, as in createTopologyMeasures. Null
// means the surface has none, which is the case for faces that aren't planar. The surface itself
// is shared by reference count.
SurfaceMeasure::SurfaceMeasure(const MbSurface* surface, const MbPlacement3D* placement, bool sense)
    : m_surface(surface), m_placement(placement ? new MbPlacement3D(*placement) : nullptr), m_sense(sense)
{
    if (m_surface)
        m_surface->AddRef();
}

SurfaceMeasure::~SurfaceMeasure()
{
    if (m_surface)
        m_surface->Release();
}

MeasureResult SurfaceMeasure::measure(int kind, const AbsMeasureObject* other, const double*) const
{
    return guarded([&] {
        if (!m_surface)
            return MeasureResult();
        if (!other) {
            if (kind == Radius)
                return surfaceRadius(*m_surface);
            if (kind == Area)
                return surfaceArea(*m_surface);
            return MeasureResult();
        }
        switch (other->type()) {
        case 2:
            return surfacePoint(kind, *m_surface, static_cast<const VertexMeasure*>(other)->point());
        case 0: {
            const MbCurve3D* curve = static_cast<const CurveMeasure*>(other)->curve();
            return curve ? surfaceCurve(kind, *this, *curve) : MeasureResult();
        }
        case 3:
            return surfaceSurface(kind, *this, *static_cast<const SurfaceMeasure*>(other));
        default:
            return MeasureResult();
        }
    });
}

// ---- factories ----

MeasureObjectList createItemMeasures(const MbItem* item, const MbMatrix3D& matrix, const QString& name)
{
    MeasureObjectList out;
    if (!item)
        return out;
    std::shared_ptr<AbsMeasureObject> object;
    // At most one object comes back. Instances and assemblies share one class, since both reach
    // their solids by walking down; other item types give an empty list.
    switch (item->IsA()) {
    case st_Solid:
        object = std::make_shared<SolidMeasure>(static_cast<const MbSolid*>(item), matrix);
        break;
    case st_Instance:
    case st_Assembly:
        object = std::make_shared<AssemblyMeasure>(item);
        break;
    default:
        return out;
    }
    if (!name.isEmpty())
        object->setName(name);
    out.append(object);
    return out;
}

MeasureObjectList createModelMeasures(const MbModel* model, const MbMatrix3D&, const QString& name)
{
    MeasureObjectList out;
    if (!model)
        return out;
    auto object = std::make_shared<ModelMeasure>(model);
    if (!name.isEmpty())
        object->setName(name);
    out.append(object);
    return out;
}

MeasureObjectList createTopologyMeasures(const MbTopologyItem* item, const MbMatrix3D& matrix, const QString&)
{
    MeasureObjectList out;
    if (!item)
        return out;
    try {
        switch (item->IsA()) {
        case tt_Vertex: {
            MbCartPoint3D p = static_cast<const MbVertex*>(item)->GetCartPoint();
            p.Transform(matrix);
            out.append(std::make_shared<VertexMeasure>(p));
            break;
        }
        case tt_Edge:
        case tt_CurveEdge: {
            const MbCurve3D* curve = static_cast<const MbEdge*>(item)->GetCurve();
            if (!curve)
                break;
            // The edge's curve belongs to the topology and may be in use elsewhere, so a duplicate
            // is transformed instead.
            SPtr<MbCurve3D> copy(dynamic_cast<MbCurve3D*>(curve->Duplicate()));
            if (!copy)
                break;
            copy->Transform(matrix);
            // CurveMeasure adds its own reference, which keeps the copy alive after the local SPtr
            // lets go.
            out.append(std::make_shared<CurveMeasure>(copy.get()));
            break;
        }
        case tt_Face: {
            const auto* face = static_cast<const MbFace*>(item);
            const MbSurface* surface = face->GetSurface();
            if (!surface)
                break;
            SPtr<MbSurface> copy(dynamic_cast<MbSurface*>(surface->Duplicate()));
            if (!copy)
                break;
            copy->Transform(matrix);
            MbPlacement3D place;
            const bool planar = face->GetPlacement(&place);
            // The placement must get the same matrix as the surface copy, or the two would
            // disagree about where the face lies. Non-planar faces pass null.
            if (planar)
                place.Transform(matrix);
            out.append(
                std::make_shared<SurfaceMeasure>(copy.get(), planar ? &place : nullptr, face->IsSameSense()));
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // A failure halfway must not leave objects behind, so the list comes back empty.
        out.clear();
    }
    return out;
}

} // namespace Measure
