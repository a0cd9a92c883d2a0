#pragma once

// A cylinder standing on the xy plane: a side strip and, when closed, two cap strips.
// Built on the first UpdateGeometry; a setter that changes a value rebuilds at once.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <memory>

namespace LYR {

class CylinderGeometryPrivate;
struct PrimitiveGuard;

class LYR_API CylinderGeometry : public MeshGeometry
{
    LYR_OBJECT(CylinderGeometry, MeshGeometry)
    LYR_PROPERTY_RW("polyStep", GetSpaceStep, SetSpaceStep)
    LYR_PROPERTY("radius", GetRadius, SetRadius, RadiusModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetRadius(double radius)", SetRadius)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void RadiusModified(double radius)", RadiusModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    // Expects a positive radius and height and a step of at least 1 ("spaceStep > 0"),
    // which is kept unclamped.
    CylinderGeometry(double radius, double height, int spaceStep, Node* parent = nullptr);
    explicit CylinderGeometry(Node* parent = nullptr);
    ~CylinderGeometry() override;

    [[nodiscard]] double GetRadius() const;
    [[nodiscard]] double GetHeight() const;
    [[nodiscard]] int GetSpaceStep() const;
    [[nodiscard]] bool IsClosed() const;
    void SetRadius(double radius);
    // Expects a positive height (lyr_Assert "height > 0.0").
    void SetHeight(double height);
    // Expects a positive step (lyr_Assert "spaceStep > 0"); stores at least 10.
    void SetSpaceStep(int spaceStep);
    void SetClose(bool closed);

    void RadiusModified(double radius);
    void HeightModified(double height);

    void UpdateGeometry() override;
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] std::shared_ptr<PrimitiveGuard> GetBuildGuard() const;

    [[nodiscard]] CylinderGeometryPrivate& lyr_d();
    [[nodiscard]] const CylinderGeometryPrivate& lyr_d() const;

protected:
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
