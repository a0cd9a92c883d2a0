#pragma once

// The six planes of a view frustum taken from a combined view-projection matrix, and the
// bounding-sphere classification of boxes and spheres against them.

#include "corelib/lyr_export.h"
#include "graphics/lyr_viewmath.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <memory>

namespace LYR {

class FrustumPrivate;

enum FrustumClassification { Inside = 0, Intersect = 1, Outside = 2 };

class LYR_API Frustum
{
public:
    // Default planes, built from the identity.
    Frustum();
    Frustum(const Frustum& other);
    Frustum& operator=(const Frustum& other);
    ~Frustum();

    // False when m equals the matrix the planes were last built from (at first the identity);
    // otherwise stores m, rebuilds the planes (left, right, bottom, top, near, far; inside is
    // positive) and returns true.
    bool UpdateFrustumPlanes(const MbMatrix3D& m);

    // index < 6 (asserts).
    [[nodiscard]] const SamplePlane& GetClippingPlane(unsigned index) const;
    void SetClippingPlane(unsigned index, const SamplePlane& plane);

    // The box's bounding sphere: its centre and half its diagonal.
    [[nodiscard]] FrustumClassification ClassificationBox(const MbCube& box) const;
    // Planes in order; the first Outside decides; |distance| = radius is Intersect.
    [[nodiscard]] FrustumClassification ClassificationSphere(const MbCartPoint3D& centre, double radius) const;

private:
    FrustumPrivate* lyr_d() { return m_d.get(); }
    const FrustumPrivate* lyr_d() const { return m_d.get(); }

    std::unique_ptr<FrustumPrivate> m_d;
};

} // namespace LYR
