#pragma once

// A sphere about the origin, poles on z: one triangle strip per latitude band. Built by the
// constructor; a setter that changes a value rebuilds at once under the build mutex.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <memory>

namespace LYR {

class SphereGeometryPrivate;
struct PrimitiveGuard;

class LYR_API SphereGeometry : public MeshGeometry
{
    LYR_OBJECT(SphereGeometry, MeshGeometry)
    LYR_PROPERTY_RW("deviation", GetDeviation, SetDeviation)
    LYR_PROPERTY("radius", GetRadius, SetRadius, RadiusModified)

public:
    LYR_SLOT("void SetRadius(double radius)", SetRadius)
    LYR_SLOT("void SetDeviation(int deviation)", SetDeviation)
    LYR_SIGNAL("void RadiusModified(double radius)", RadiusModified)

public:
    // Expects a positive radius (lyr_Assert "d.m_radius > 0.0") and a mesh of at most 2^24
    // vertices; deviation 60 and radius 2 by default.
    SphereGeometry(double radius, int deviation, Node* parent = nullptr);
    explicit SphereGeometry(Node* parent = nullptr);
    ~SphereGeometry() override;

    [[nodiscard]] double GetRadius() const;
    [[nodiscard]] int GetDeviation() const;
    // Any radius is accepted (0 collapses the sphere, a negative one mirrors it).
    void SetRadius(double radius);
    // A deviation whose mesh would pass 2^24 vertices fails lyr_Assert, nothing changed.
    void SetDeviation(int deviation);

    void RadiusModified(double radius);

    void UpdateGeometry() override;
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] std::shared_ptr<PrimitiveGuard> GetBuildGuard() const;

    [[nodiscard]] SphereGeometryPrivate& lyr_d();
    [[nodiscard]] const SphereGeometryPrivate& lyr_d() const;

protected:
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
