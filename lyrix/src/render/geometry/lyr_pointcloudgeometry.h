#pragma once

// Points drawn as OpenGL points with optional per-point colours, over the polyline storage of a
// wireframe geometry; a point geometry is a cloud of exactly one point with its own point size.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/values3d.h>

#include <vector>

namespace LYR {

class PointGeometryPrivate;

class LYR_API PointCloudGeometry : public WireframeGeometry
{
    LYR_OBJECT(PointCloudGeometry, WireframeGeometry)

public:
    explicit PointCloudGeometry(Node* parent = nullptr);
    ~PointCloudGeometry() override;

    // One group of x, y, z floats (lyr_Assert "(floatVector.size() % 3) == 0" otherwise);
    // returns the group id.
    unsigned AddPoints(const std::vector<float>& xyz);
    unsigned AddPoints(const std::vector<MbCartPoint3D>& points);
    unsigned AddPoints(const std::vector<MbFloatPoint3D>& points);
    // Four floats per point, in the order the points were added.
    void AddColors(const std::vector<float>& rgba);
    void AddColors(const std::vector<Color>& colors);
    [[nodiscard]] bool IsEmpty() const;

    // Points, colours and the cached box.
    void Clear() override;
    [[nodiscard]] const MbCube& GetBoundingBox() override;

protected:
    PointCloudGeometry(WireframeGeometryPrivate& d, Node* parent);

    // The points, lighting off.
    void OpenGLDraw(const RenderState& state) override;
};

class LYR_API PointGeometry : public PointCloudGeometry
{
    LYR_OBJECT(PointGeometry, PointCloudGeometry)

public:
    // Size 3, no point.
    explicit PointGeometry(Node* parent = nullptr);
    // Size 4, the point added.
    PointGeometry(const MbCartPoint3D& point, Node* parent = nullptr);
    PointGeometry(double x, double y, double z, Node* parent = nullptr);
    ~PointGeometry() override;

    // Replaces the point.
    void SetCoordinate(const MbCartPoint3D& point);
    void SetCoordinate(double x, double y, double z);
    [[nodiscard]] MbCartPoint3D GetCoordinate() const;
    // Takes effect at the next draw.
    void SetPointSize(float size);
    [[nodiscard]] float GetPointSize() const;

    [[nodiscard]] PointGeometryPrivate& lyr_d();
    [[nodiscard]] const PointGeometryPrivate& lyr_d() const;

private:
    // At its own point size, restoring the one in force before.
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
