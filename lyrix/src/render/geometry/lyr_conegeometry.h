#pragma once

// A cone on the xy plane with its apex at (0, 0, height): a side strip and a bottom cap.
// Built on the first UpdateGeometry; a setter that changes a value rebuilds at once.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <memory>

namespace LYR {

class ConeGeometryPrivate;
struct PrimitiveGuard;

class LYR_API ConeGeometry : public MeshGeometry
{
    LYR_OBJECT(ConeGeometry, MeshGeometry)
    LYR_PROPERTY_RW("polyStep", GetPolygonStep, SetPolygonStep)
    LYR_PROPERTY("radius", GetRadius, SetRadius, RadiusModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetRadius(double radius)", SetRadius)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void RadiusModified(double radius)", RadiusModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    // Expects a positive radius and height ("(d.m_radius > 0.0) && (d.m_height > 0.0)") and
    // a step of at least 1 ("polyStep > 0"), which is kept unclamped.
    ConeGeometry(double radius, double height, int polyStep, Node* parent = nullptr);
    explicit ConeGeometry(Node* parent = nullptr);
    ~ConeGeometry() override;

    [[nodiscard]] double GetRadius() const;
    [[nodiscard]] double GetHeight() const;
    [[nodiscard]] int GetPolygonStep() const;
    void SetRadius(double radius);
    // Expects a positive height (lyr_Assert "height > 0.0").
    void SetHeight(double height);
    // Expects a positive step (lyr_Assert "polyStep > 0"); stores at least 6.
    void SetPolygonStep(int polyStep);

    void RadiusModified(double radius);
    void HeightModified(double height);

    void UpdateGeometry() override;
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] std::shared_ptr<PrimitiveGuard> GetBuildGuard() const;

    [[nodiscard]] ConeGeometryPrivate& lyr_d();
    [[nodiscard]] const ConeGeometryPrivate& lyr_d() const;

protected:
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
