/*
 * Draws a segment's bounding box as coloured edges and rebuilds them when that box changes.
 * Binding a segment, UpdateGeometry and OpenGLDraw all go through UpdateBoundingBox, which queries
 * the segment, compares the answer with the stored box and, if it differs, has BuildWireFrameBox
 * refill the wireframe. The callers hold m_mutex around that step and emit GeometryModified once
 * it is released. GetBoundingBox works from a separately locked cache that each rebuild discards.
 */
#include "render/geometry/lyr_boundingboxgeometry.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_boundingboxgeometry_p.h"

#include <GL/gl.h>

#include <initializer_list>
#include <vector>

namespace LYR {

namespace {

constexpr const char* kBoundingBoxFile = "render/geometry/lyr_boundingboxgeometry";

const MbCube& BoundingBoxEmptyCube()
{
    // GetBoundingBox returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const MbCube empty;
    return empty;
}

void BoundingBoxAppendColor(std::vector<float>& rgba, const Color& c)
{
    rgba.insert(rgba.end(), {static_cast<float>(c.GetRedF()), static_cast<float>(c.GetGreenF()),
                             static_cast<float>(c.GetBlueF()), static_cast<float>(c.GetAlphaF())});
}

} // namespace

BoundingBoxGeometryPrivate::BoundingBoxGeometryPrivate()
    : m_querySegmentBox([](const SceneSegment* segment) { return segment->GetBoundingBox(); })
{
}

// Matches single selectors only: a combination such as AxisX | AxisY (3) gives null, which the
// callers must check for.
Color* BoundingBoxGeometryPrivate::ColorOf(AxisOrientation axis)
{
    switch (axis) {
    case AxisX:
        return &m_colorX;
    case AxisY:
        return &m_colorY;
    case AxisZ:
        return &m_colorZ;
    }
    return nullptr;
}

bool BoundingBoxGeometryPrivate::UpdateBoundingBox()
{
    if (!m_segment)
        return false;
    // While this is set, GetBoundingBox answers with an empty box, so a query that reaches this
    // geometry through its segment does not count the old edges.
    m_computing.store(true);
    MbCube box;
    try {
        box = m_querySegmentBox(m_segment);
    } catch (...) {
        // If the flag stayed set after a throw, GetBoundingBox would report an empty box until a
        // later query finished.
        m_computing.store(false);
        throw;
    }
    m_computing.store(false);
    // An empty or unchanged box leaves the edges as they are. This is why a caller that wants a
    // rebuild for an unchanged segment must first reset m_box to the empty cube.
    if (box.IsEmpty() || !(box != m_box))
        return false;
    m_wireframe.Reset();
    {
        const std::lock_guard<std::mutex> lock(m_cacheMutex);
        // The cached box was measured from the old edges; the next GetBoundingBox call measures
        // the new ones.
        m_pBoundingBox.reset();
    }
    m_box = box;
    BuildWireFrameBox();
    return true;
}

void BoundingBoxGeometryPrivate::BuildWireFrameBox()
{
    BoundingBoxGeometry& p = lyr_p();
    const float x0 = static_cast<float>(m_box.pmin.x);
    const float y0 = static_cast<float>(m_box.pmin.y);
    const float z0 = static_cast<float>(m_box.pmin.z);
    const float x1 = static_cast<float>(m_box.pmax.x);
    const float y1 = static_cast<float>(m_box.pmax.y);
    const float z1 = static_cast<float>(m_box.pmax.z);
    std::vector<float> xyz;
    std::vector<float> rgba;
    // Adds one strip with a colour for each point: 24 coordinates make 8 points and take 8
    // colours, 6 coordinates make 2 points and take 2.
    auto group = [&](std::initializer_list<float> points, std::initializer_list<const Color*> colours) {
        xyz.assign(points);
        rgba.clear();
        for (const Color* c : colours)
            BoundingBoxAppendColor(rgba, *c);
        p.AddWireframeColors(rgba);
        (void)p.AddPoligonGroup(xyz);
    };
    const Color* X = &m_colorX;
    const Color* Y = &m_colorY;
    const Color* Z = &m_colorZ;
    // Each pass adds one closed ring at constant y. Corners are repeated so that both ends of an
    // edge carry its axis colour; a shared corner would have a single colour and blend along the
    // strip. The ring gives 4 edges joined by 3 zero-length links. Two rings make 8 edges, and the
    // four Y strips below complete the twelve.
    for (const float y : {y1, y0})
        group({x1, y, z1, x1, y, z0, x1, y, z0, x0, y, z0, x0, y, z0, x0, y, z1, x0, y, z1, x1, y, z1},
              {Z, Z, X, X, Z, Z, X, X});
    group({x1, y1, z1, x1, y0, z1}, {Y, Y});
    group({x1, y1, z0, x1, y0, z0}, {Y, Y});
    group({x0, y1, z0, x0, y0, z0}, {Y, Y});
    group({x0, y1, z1, x0, y0, z1}, {Y, Y});
}

LYR_OBJECT_IMPL(BoundingBoxGeometry)

BoundingBoxGeometry::BoundingBoxGeometry(Node* parent) : WireframeGeometry(*new BoundingBoxGeometryPrivate, parent)
{
    SetWireframe(true);
    lyr_d().JoinOnConstruction();
}

BoundingBoxGeometry::~BoundingBoxGeometry() = default;

BoundingBoxGeometryPrivate& BoundingBoxGeometry::lyr_d()
{
    return static_cast<BoundingBoxGeometryPrivate&>(WireframeGeometry::lyr_d());
}

const BoundingBoxGeometryPrivate& BoundingBoxGeometry::lyr_d() const
{
    return static_cast<const BoundingBoxGeometryPrivate&>(WireframeGeometry::lyr_d());
}

void BoundingBoxGeometry::SetSceneSegment(const SceneSegment* segment)
{
    BoundingBoxGeometryPrivate& d = lyr_d();
    bool rebuilt = false;
    {
        MutexLocker lock(&d.m_mutex);
        if (segment == d.m_segment)
            return;
        d.m_segment = segment;
        // Forgetting the old box makes any non-empty box of the new segment count as a change,
        // even one equal to the previous segment's.
        d.m_box = MbCube();
        rebuilt = d.UpdateBoundingBox();
    }
    // Emitted outside the lock, since a connected slot may call getters that take the same mutex.
    if (rebuilt)
        GeometryModified();
}

const SceneSegment* BoundingBoxGeometry::GetSceneSegment() const
{
    const BoundingBoxGeometryPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return d.m_segment;
}

MbCube BoundingBoxGeometry::GetSegmentBoundingBox() const
{
    const BoundingBoxGeometryPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    return d.m_box;
}

void BoundingBoxGeometry::SetColorAxis(AxisOrientation axis, const Color& color)
{
    BoundingBoxGeometryPrivate& d = lyr_d();
    MutexLocker lock(&d.m_mutex);
    Color* stored = d.ColorOf(axis);
    if (!stored || !(*stored != color))
        return;
    *stored = color;
    // Colours are baked into the edges, so a new one needs a rebuild. Clearing the edges alone
    // would not do: with the segment unmoved, UpdateBoundingBox would find an equal box and build
    // nothing.
    d.m_box = MbCube();
    ClearWireframe();
}

Color BoundingBoxGeometry::GetColorAxis(AxisOrientation axis) const
{
    BoundingBoxGeometryPrivate& d = const_cast<BoundingBoxGeometryPrivate&>(lyr_d());
    MutexLocker lock(&d.m_mutex);
    const Color* stored = d.ColorOf(axis);
    return stored ? *stored : Color();
}

void BoundingBoxGeometry::GeometryModified()
{
    lyr_Emit(&BoundingBoxGeometry::GeometryModified);
}

void BoundingBoxGeometry::UpdateGeometry()
{
    BoundingBoxGeometryPrivate& d = lyr_d();
    bool rebuilt = false;
    {
        MutexLocker lock(&d.m_mutex);
        // With edges present the segment is not queried here; a box that has changed since is
        // picked up by the next draw.
        if (IsWireframeEmpty())
            rebuilt = d.UpdateBoundingBox();
    }
    if (rebuilt)
        GeometryModified();
}

const MbCube& BoundingBoxGeometry::GetBoundingBox()
{
    BoundingBoxGeometryPrivate& d = lyr_d();
    // The segment's query sees the box's own edges as nothing, so they never grow what they measure.
    if (d.m_computing.load())
        return BoundingBoxEmptyCube();
    const std::lock_guard<std::mutex> lock(d.m_cacheMutex);
    if (!d.m_pBoundingBox) {
        auto box = std::make_unique<MbCube>();
        *box |= GetWireBoundingBox();
        d.m_pBoundingBox = std::move(box);
    }
    return *d.m_pBoundingBox;
}

bool BoundingBoxGeometry::IsIgnorePixelCulling() const
{
    return true;
}

WireframeGeometry* BoundingBoxGeometry::Duplicate()
{
    lyr_Assert("false", kBoundingBoxFile, __LINE__);
}

void BoundingBoxGeometry::OpenGLDraw(const RenderState& state)
{
    BoundingBoxGeometryPrivate& d = lyr_d();
    bool rebuilt = false;
    {
        MutexLocker lock(&d.m_mutex);
        // Runs before the context check, so the edges follow the segment even when no context is
        // current.
        rebuilt = d.UpdateBoundingBox();
        OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
        if (context && !IsWireframeEmpty()) {
            const bool lighting = context->oglAllowLighting(false);
            // Drawn with the mutex still held, so an UpdateGeometry on another thread cannot
            // replace the edges midway. The strip mode matches the point order laid down in
            // BuildWireFrameBox.
            OGLDrawWireframe(state, GL_LINE_STRIP);
            (void)context->oglAllowLighting(lighting);
        }
    }
    if (rebuilt)
        GeometryModified();
}

} // namespace LYR
