/*
 * Keeps three value axes, and three optional linear dimensions, lying on edges of a segment's
 * bounding box. The constructor makes the box geometry and the axes and hands them to a builder,
 * whose CreateGeometry updates them in one pass. When the box reports a change,
 * BoundingBoxModified reads the new extents and places each axis and dimension; the setters for
 * segment count, format precision and origin adjustment call it again themselves. Per-axis state
 * sits in arrays of three, indexed through IndexOf. An atomic flag carries a change seen on
 * another thread over to the representation's own.
 */
#include "render/geometry/lyr_boundingboxrep.h"

#include "corelib/thread/lyr_thread.h"
#include "render/geometry/lyr_boundingboxrep_p.h"
#include "render/geometry/lyr_lineardimensiongeometry.h"
#include "render/geometry/lyr_valueaxisgeometry.h"

#include <zyn/curves.h>
#include <zyn/surfaces.h>

namespace LYR {

// ---- BoundingBoxBuilder -----------------------------------------------------------------

BoundingBoxBuilder::BoundingBoxBuilder(std::vector<WireframeGeometry*> geometries)
    : m_geometries(std::move(geometries))
{
}

// The builder only borrows the geometries: it holds raw pointers and deletes none of them.
BoundingBoxBuilder::~BoundingBoxBuilder() = default;

// Works by side effect: the geometries are updated in list order, and null is returned because
// there is no new geometry to hand over. If the box emits GeometryModified during its update on a
// worker, the direct connection made by BoundingBoxRep runs there and only sets a flag.
Geometry* BoundingBoxBuilder::CreateGeometry()
{
    for (WireframeGeometry* geometry : m_geometries)
        geometry->UpdateGeometry();
    return nullptr;
}

const MbItem* BoundingBoxBuilder::CreateMesh()
{
    return nullptr;
}

// No builder counts as equal to another, not even to itself, so a comparison gives no ground for
// reusing an earlier result.
bool BoundingBoxBuilder::IsEqual(const GeometryBuilder* /*other*/) const
{
    return false;
}

// ---- BoundingBoxRep -------------------------------------------------------------------------

int BoundingBoxRepPrivate::IndexOf(AxisOrientation axis) const
{
    switch (axis) {
    case AxisX:
        return 0;
    case AxisY:
        return 1;
    case AxisZ:
        return 2;
    }
    // Callers test for this negative index before they touch the arrays of three.
    return -1;
}

LYR_OBJECT_IMPL(BoundingBoxRep)

BoundingBoxRep::BoundingBoxRep(Node* parent) : GeometryRep(*new BoundingBoxRepPrivate, parent)
{
    BoundingBoxRepPrivate& d = lyr_d();
    d.m_box = new BoundingBoxGeometry;
    const AxisOrientation axes[3] = {AxisX, AxisY, AxisZ};
    for (int i = 0; i < 3; ++i) {
        d.m_formatters[i] = new ValueAxisFormatter;
        d.m_axes[i] = new ValueAxisGeometry(axes[i]);
        // Each axis starts in the colour the box already uses for that direction, so edge and axis
        // match until SetColorAxis changes both.
        d.m_axes[i]->SetColorAxis(d.m_box->GetColorAxis(axes[i]));
    }
    d.m_box->SetLineWidth(2.0);
    AddGeometry(d.m_box);
    for (int i = 0; i < 3; ++i) {
        d.m_axes[i]->SetFormatter(d.m_formatters[i]);
        AddGeometry(d.m_axes[i]);
    }
    // The box may rebuild on an engine worker. The runtime's automatic connection would run the
    // slot there, beside the owner's dimensions and settings; a rebuild elsewhere is handed to
    // the representation's thread instead, and one on that thread positions the axes at once.
    Object::Connect(
        d.m_box, &BoundingBoxGeometry::GeometryModified, this,
        [this] {
            // Without an owning thread there is nowhere to hand the work to, so the axes are then
            // placed on the emitting thread.
            Thread* own = GetThread();
            if (!own || Thread::GetCurrentThreadObject() == own)
                BoundingBoxModified();
            else
                lyr_d().m_modifiedElsewhere.store(true);
        },
        DirectConnection);
    Object::Connect(
        d.m_box, &BoundingBoxGeometry::GeometryModified, this,
        [this] {
            // The exchange clears the flag as it reads it. Three rebuilds on a worker before the
            // loop turns therefore lead to one placement, and a rebuild that was already handled
            // directly finds the flag false here.
            if (lyr_d().m_modifiedElsewhere.exchange(false))
                BoundingBoxModified();
        },
        QueuedConnection);
    // The box stands first so that it is updated before the axes. These are the same pointers the
    // private members hold, so a geometry must not be deleted while the builder may still run.
    SetGeometryBuilder(std::make_shared<BoundingBoxBuilder>(
        std::vector<WireframeGeometry*>{d.m_box, d.m_axes[0], d.m_axes[1], d.m_axes[2]}));
    // Comes last, when the geometries, both connections and the builder are in place.
    d.JoinOnConstruction();
}

BoundingBoxRep::~BoundingBoxRep() = default;

BoundingBoxRepPrivate& BoundingBoxRep::lyr_d()
{
    return static_cast<BoundingBoxRepPrivate&>(GeometryRep::lyr_d());
}

const BoundingBoxRepPrivate& BoundingBoxRep::lyr_d() const
{
    return static_cast<const BoundingBoxRepPrivate&>(GeometryRep::lyr_d());
}

void BoundingBoxRep::SetSceneSegment(const SceneSegment* segment)
{
    lyr_d().m_box->SetSceneSegment(segment);
}

const SceneSegment* BoundingBoxRep::GetSceneSegment() const
{
    return lyr_d().m_box->GetSceneSegment();
}

BoundingBoxGeometry* BoundingBoxRep::GetBoxGeometry() const
{
    return lyr_d().m_box;
}

ValueAxisGeometry* BoundingBoxRep::GetAxis(AxisOrientation axis) const
{
    const BoundingBoxRepPrivate& d = lyr_d();
    const int i = d.IndexOf(axis);
    return i < 0 ? nullptr : d.m_axes[i];
}

LinearDimensionGeometry* BoundingBoxRep::GetDimension(AxisOrientation axis) const
{
    const BoundingBoxRepPrivate& d = lyr_d();
    const int i = d.IndexOf(axis);
    return i < 0 ? nullptr : d.m_dimensions[i];
}

// Derives everything from the two corners of the box. For a box from (0, 0, 0) to (4, 3, 2) the X
// edge runs from (0, 0, 2) to (4, 0, 2), the Y edge on from there to (4, 3, 2), and the Z edge
// from (4, 0, 2) down to (4, 0, 0). The edges have lengths 4, 3 and 2.
void BoundingBoxRep::BoundingBoxModified()
{
    BoundingBoxRepPrivate& d = lyr_d();
    const MbCube box = d.m_box->GetSegmentBoundingBox();
    // Written as a negated test so that a NaN diagonal, which fails every comparison, is turned
    // away too. Returning here leaves the axes and dimensions where they were last placed.
    if (box.IsEmpty() || !(box.GetDiagonal() > 0.0))
        return;
    const double x0 = box.pmin.x;
    const double y0 = box.pmin.y;
    const double z0 = box.pmin.z;
    const double x1 = box.pmax.x;
    const double y1 = box.pmax.y;
    const double z1 = box.pmax.z;
    struct Edge {
        MbCartPoint3D a;
        MbCartPoint3D b;
        MbVector3D v;
    };
    // Each edge is measured in a box face through it: X in the plane y = y0, Y in z = z1, Z in
    // y = y0. The side vectors are unit axes, not the box's extents, so that a box flat in one
    // direction still has all three planes; only a zero-length edge measures nothing.
    const Edge edges[3] = {
        {MbCartPoint3D(x0, y0, z1), MbCartPoint3D(x1, y0, z1), MbVector3D(0.0, 0.0, 1.0)},
        {MbCartPoint3D(x1, y0, z1), MbCartPoint3D(x1, y1, z1), MbVector3D(1.0, 0.0, 0.0)},
        {MbCartPoint3D(x1, y0, z1), MbCartPoint3D(x1, y0, z0), MbVector3D(1.0, 0.0, 0.0)},
    };
    for (int i = 0; i < 3; ++i) {
        const Edge& e = edges[i];
        MbPlane plane;
        (void)plane.Init(MbLine3D(e.a, e.b), e.v);
        // Dimensions exist only while they are shown; the axes are placed either way.
        if (d.m_dimensions[i])
            d.m_dimensions[i]->SetMeasuredGeometry(e.a, e.b, plane);
        d.m_axes[i]->SetGeometry(e.a, e.b, plane);
        // An edge from x = 10 to x = 14 reads 0 to 4 with adjustment off. The range is set after
        // SetGeometry, so this is the one that stands.
        if (!d.m_autoAdjust[i])
            d.m_axes[i]->SetRange(0.0, e.a.DistanceToPoint(e.b));
    }
}

void BoundingBoxRep::SetVisibleAxis(AxisOrientation axis, bool visible)
{
    // The current state is compared first, so a repeated value makes no call on the axis.
    if (ValueAxisGeometry* a = GetAxis(axis))
        if (a->IsVisible() != visible)
            a->SetVisible(visible);
}

bool BoundingBoxRep::IsVisibleAxis(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->IsVisible() : false;
}

void BoundingBoxRep::SetVisibleLabels(AxisOrientation axis, bool visible)
{
    if (ValueAxisGeometry* a = GetAxis(axis))
        a->SetVisibleLabels(visible);
}

bool BoundingBoxRep::IsVisibleLabels(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->IsVisibleLabels() : false;
}

void BoundingBoxRep::SetVisibleTips(AxisOrientation axis, bool visible)
{
    if (ValueAxisGeometry* a = GetAxis(axis))
        a->SetVisibleTip(visible);
}

bool BoundingBoxRep::IsVisibleTips(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->IsVisibleTip() : false;
}

void BoundingBoxRep::SetReversedAxis(AxisOrientation axis, bool reversed)
{
    if (ValueAxisGeometry* a = GetAxis(axis))
        a->SetReversed(reversed);
}

bool BoundingBoxRep::IsReversedAxis(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->IsReversed() : false;
}

void BoundingBoxRep::SetSegmentCount(AxisOrientation axis, int count)
{
    ValueAxisGeometry* a = GetAxis(axis);
    if (!a || a->GetSegmentCount() == count)
        return;
    a->SetSegmentCount(count);
    // Places all three axes again, although only one count changed. While the box is empty the new
    // count is kept on the axis and the placement waits for the next change of the box.
    BoundingBoxModified();
}

int BoundingBoxRep::GetSegmentCount(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->GetSegmentCount() : 5;
}

void BoundingBoxRep::SetFormatPrecision(AxisOrientation axis, int precision)
{
    ValueAxisGeometry* a = GetAxis(axis);
    if (!a || a->GetFormatPrecision() == precision)
        return;
    a->SetFormatPrecision(precision);
    BoundingBoxModified();
}

int BoundingBoxRep::GetFormatPrecision(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->GetFormatPrecision() : 5;
}

void BoundingBoxRep::SetAutoAdjustOrigin(AxisOrientation axis, bool on)
{
    BoundingBoxRepPrivate& d = lyr_d();
    const int i = d.IndexOf(axis);
    if (i < 0 || d.m_autoAdjust[i] == on)
        return;
    d.m_autoAdjust[i] = on;
    // The new switch takes effect in this pass: off gives the axis its range from zero, on leaves
    // the range to SetGeometry.
    BoundingBoxModified();
}

bool BoundingBoxRep::IsAutoAdjustOrigin(AxisOrientation axis) const
{
    const BoundingBoxRepPrivate& d = lyr_d();
    const int i = d.IndexOf(axis);
    // The fallback equals the initial value of the m_autoAdjust entries.
    return i < 0 ? true : d.m_autoAdjust[i];
}

void BoundingBoxRep::SetColorAxis(AxisOrientation axis, const Color& color)
{
    ValueAxisGeometry* a = GetAxis(axis);
    // Checked before either colour is set, so an unknown selector reaches neither the box nor an
    // axis and the two colours change together.
    if (!a)
        return;
    lyr_d().m_box->SetColorAxis(axis, color);
    a->SetColorAxis(color);
}

Color BoundingBoxRep::GetColorAxis(AxisOrientation axis) const
{
    return lyr_d().m_box->GetColorAxis(axis);
}

void BoundingBoxRep::SetColorLabels(AxisOrientation axis, const Color& color)
{
    if (ValueAxisGeometry* a = GetAxis(axis))
        a->SetColorText(color);
}

Color BoundingBoxRep::GetColorLabels(AxisOrientation axis) const
{
    const ValueAxisGeometry* a = GetAxis(axis);
    return a ? a->GetColor() : Color();
}

// Only stores the colour. Dimensions already on show keep theirs; hiding and showing them again
// makes new ones that pick it up.
void BoundingBoxRep::SetColorDimension(const Color& color)
{
    BoundingBoxRepPrivate& d = lyr_d();
    if (d.m_dimensionColor != color)
        d.m_dimensionColor = color;
}

Color BoundingBoxRep::GetColorDimension() const
{
    return lyr_d().m_dimensionColor;
}

// Creates and destroys the dimensions instead of switching a visibility flag on them, so pointers
// obtained from GetDimension are dead once the dimensions are hidden.
void BoundingBoxRep::SetDimensionVisible(bool visible)
{
    BoundingBoxRepPrivate& d = lyr_d();
    // Also keeps a second call with true from making new dimensions over pointers that are still
    // in use.
    if (d.m_dimensionsVisible == visible)
        return;
    d.m_dimensionsVisible = visible;
    for (int i = 0; i < 3; ++i) {
        if (visible) {
            auto* dimension = new LinearDimensionGeometry;
            dimension->SetWireframeColor(d.m_dimensionColor);
            dimension->SetColorLabel(d.m_dimensionColor);
            d.m_dimensions[i] = dimension;
            AddGeometry(dimension);
        } else if (LinearDimensionGeometry* dimension = d.m_dimensions[i]) {
            dimension->ClearMeshGeometry();
            // The dimension leaves the representation and its slot is cleared before the delete,
            // so neither is left pointing at freed memory.
            DetachGeometry(dimension);
            d.m_dimensions[i] = nullptr;
            delete dimension;
        }
    }
    // New dimensions measure the box as it is, not only once it next changes.
    if (visible)
        BoundingBoxModified();
}

bool BoundingBoxRep::IsDimensionVisible() const
{
    return lyr_d().m_dimensionsVisible;
}

void BoundingBoxRep::SetBoundingBoxEdgeWidth(double width)
{
    BoundingBoxGeometry* box = lyr_d().m_box;
    if (box->GetLineWidth() != width)
        box->SetLineWidth(width);
}

double BoundingBoxRep::GetBoundingBoxEdgeWidth() const
{
    return lyr_d().m_box->GetLineWidth();
}

} // namespace LYR
