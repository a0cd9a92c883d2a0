/*
 * Keeps each batch of points as one polyline group of the wireframe base and draws the groups as
 * GL_POINTS. The adding methods flatten their input into a float array and hand it to the base,
 * while the bounding box is made on request and cached. The single-point class sits on top: a new
 * coordinate clears the storage and adds a one-point group, and its draw wraps the cloud's draw in
 * a change of OpenGL point size. The classes in a hierarchy share one private object, created by
 * the constructor that starts the chain and passed down by reference.
 */
#include "render/geometry/lyr_pointcloudgeometry.h"

#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

#include <GL/gl.h>

namespace LYR {

namespace {

constexpr const char* kPointCloudName = "IntPoint Cloud";

} // namespace

class LYR_API PointGeometryPrivate : public WireframeGeometryPrivate
{
public:
    // Kept in double precision beside the float copy in the point storage, so GetCoordinate
    // returns exactly what was set.
    MbCartPoint3D m_coordinate;
    float m_pointSize = 3.0f;
};

// ---- PointCloudGeometry -------------------------------------------------------------------

LYR_OBJECT_IMPL(PointCloudGeometry)

PointCloudGeometry::PointCloudGeometry(Node* parent) : PointCloudGeometry(*new WireframeGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

// Leaves JoinOnConstruction to the public constructors, so that a derived class calls it once its
// own setup is done.
PointCloudGeometry::PointCloudGeometry(WireframeGeometryPrivate& d, Node* parent) : WireframeGeometry(d, parent)
{
    SetObjectName(String(kPointCloudName));
    SetWireframe(true);
}

PointCloudGeometry::~PointCloudGeometry() = default;

unsigned PointCloudGeometry::AddPoints(const std::vector<float>& xyz)
{
    return AddPoligonGroup(xyz);
}

unsigned PointCloudGeometry::AddPoints(const std::vector<MbCartPoint3D>& points)
{
    std::vector<float> xyz;
    xyz.reserve(points.size() * 3);
    // Storage is float, so large coordinates lose digits: 16777217.0 is stored as 16777216.0.
    for (const MbCartPoint3D& p : points)
        xyz.insert(xyz.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    return AddPoligonGroup(xyz);
}

unsigned PointCloudGeometry::AddPoints(const std::vector<MbFloatPoint3D>& points)
{
    std::vector<float> xyz;
    xyz.reserve(points.size() * 3);
    for (const MbFloatPoint3D& p : points)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    return AddPoligonGroup(xyz);
}

void PointCloudGeometry::AddColors(const std::vector<float>& rgba)
{
    AddWireframeColors(rgba);
}

void PointCloudGeometry::AddColors(const std::vector<Color>& colors)
{
    std::vector<float> rgba;
    rgba.reserve(colors.size() * 4);
    // Four floats per colour, red first and alpha last, so 2 colours give 8 floats.
    for (const Color& c : colors)
        rgba.insert(rgba.end(), {static_cast<float>(c.GetRedF()), static_cast<float>(c.GetGreenF()),
                                 static_cast<float>(c.GetBlueF()), static_cast<float>(c.GetAlphaF())});
    AddWireframeColors(rgba);
}

bool PointCloudGeometry::IsEmpty() const
{
    return IsWireframeEmpty();
}

void PointCloudGeometry::Clear()
{
    ClearWireframe();
    // The group count alone would not reveal a clear followed by an add: one group before and one
    // after look the same to GetBoundingBox. Dropping the box here forces a new one.
    lyr_d().m_pBoundingBox.reset();
}

const MbCube& PointCloudGeometry::GetBoundingBox()
{
    WireframeGeometryPrivate& d = lyr_d();
    // Made again after any group was added, however it was added.
    const int groups = GetPolylineCount();
    // A box made with 2 groups is replaced once a third is added. The returned reference refers to
    // the cached box, so it does not outlive the next rebuild or Clear.
    if (!d.m_pBoundingBox || d.m_boxedGroupCount != groups) {
        auto box = std::make_unique<MbCube>();
        // With no points the result is a default-constructed cube, not a null or a stale box.
        if (!IsWireframeEmpty())
            *box |= GetWireBoundingBox();
        d.m_pBoundingBox = std::move(box);
        d.m_boxedGroupCount = groups;
    }
    return *d.m_pBoundingBox;
}

void PointCloudGeometry::OpenGLDraw(const RenderState& state)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context || IsWireframeEmpty())
        return;
    // The call hands back the earlier setting, which is put back after the draw so that later
    // geometry is lit as before.
    const bool lighting = context->oglAllowLighting(false);
    OGLDrawWireframe(state, GL_POINTS);
    (void)context->oglAllowLighting(lighting);
}

// ---- PointGeometry ---------------------------------------------------------------------------

LYR_OBJECT_IMPL(PointGeometry)

PointGeometry::PointGeometry(Node* parent) : PointCloudGeometry(*new PointGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

PointGeometry::PointGeometry(const MbCartPoint3D& point, Node* parent)
    : PointCloudGeometry(*new PointGeometryPrivate, parent)
{
    lyr_d().m_pointSize = 4.0f;
    SetCoordinate(point);
    lyr_d().JoinOnConstruction();
}

PointGeometry::PointGeometry(double x, double y, double z, Node* parent)
    : PointGeometry(MbCartPoint3D(x, y, z), parent)
{
}

PointGeometry::~PointGeometry() = default;

PointGeometryPrivate& PointGeometry::lyr_d()
{
    // The downcast holds because the constructors of this class pass a PointGeometryPrivate down
    // the chain.
    return static_cast<PointGeometryPrivate&>(PointCloudGeometry::lyr_d());
}

const PointGeometryPrivate& PointGeometry::lyr_d() const
{
    return static_cast<const PointGeometryPrivate&>(PointCloudGeometry::lyr_d());
}

void PointGeometry::SetCoordinate(const MbCartPoint3D& point)
{
    lyr_d().m_coordinate = point;
    // Clearing first keeps the geometry at one point; AddPoints alone would append a second group.
    Clear();
    (void)AddPoints(std::vector<MbCartPoint3D>{point});
}

void PointGeometry::SetCoordinate(double x, double y, double z)
{
    SetCoordinate(MbCartPoint3D(x, y, z));
}

MbCartPoint3D PointGeometry::GetCoordinate() const
{
    return lyr_d().m_coordinate;
}

void PointGeometry::SetPointSize(float size)
{
    lyr_d().m_pointSize = size;
}

float PointGeometry::GetPointSize() const
{
    return lyr_d().m_pointSize;
}

void PointGeometry::OpenGLDraw(const RenderState& state)
{
    // The previous size is read before it is overwritten, as the base draw sets no size of its
    // own.
    GLfloat previous = 1.0f;
    ::glGetFloatv(GL_POINT_SIZE, &previous);
    ::glPointSize(lyr_d().m_pointSize);
    PointCloudGeometry::OpenGLDraw(state);
    // A cloud drawn after this point keeps its own size.
    ::glPointSize(previous);
}

} // namespace LYR
