#include "graphics/lyr_frustum.h"

#include "corelib/lyr_global.h"

#include <cmath>

namespace LYR {

class FrustumPrivate
{
public:
    SamplePlane m_planes[6];
    MbMatrix3D m_matrix;
};

Frustum::Frustum() : m_d(std::make_unique<FrustumPrivate>()) {}

Frustum::Frustum(const Frustum& other) : m_d(std::make_unique<FrustumPrivate>(*other.m_d)) {}

Frustum& Frustum::operator=(const Frustum& other)
{
    if (this != &other) {
        // Plane by plane as given: a plane's own assignment would keep an equal old one.
        for (unsigned i = 0; i < 6; ++i) {
            const double* v = other.m_d->m_planes[i].data();
            m_d->m_planes[i].Init(v[0], v[1], v[2], v[3]);
        }
        m_d->m_matrix = other.m_d->m_matrix;
    }
    return *this;
}

Frustum::~Frustum() = default;

bool Frustum::UpdateFrustumPlanes(const MbMatrix3D& m)
{
    FrustumPrivate& d = *m_d;
    if (m == d.m_matrix)
        return false;
    d.m_matrix = m;
    // Row-vector convention: clip coordinates are the columns' dot products.
    const double* e = m.GetData();
    const auto column = [e](int j, double out[4]) {
        for (int i = 0; i < 4; ++i)
            out[i] = e[4 * i + j];
    };
    double c[4][4];
    for (int j = 0; j < 4; ++j)
        column(j, c[j]);
    for (int p = 0; p < 6; ++p) {
        const double sign = (p % 2 == 0) ? 1.0 : -1.0;
        const double* axis = c[p / 2];
        SamplePlane& plane = d.m_planes[p];
        plane.Init(c[3][0] + sign * axis[0], c[3][1] + sign * axis[1], c[3][2] + sign * axis[2],
                   c[3][3] + sign * axis[3]);
        plane.Normalize();
    }
    return true;
}

const SamplePlane& Frustum::GetClippingPlane(unsigned index) const
{
    LYR_ASSERT(index < 6);
    return m_d->m_planes[index];
}

void Frustum::SetClippingPlane(unsigned index, const SamplePlane& plane)
{
    LYR_ASSERT(index < 6);
    const double* v = plane.data();
    m_d->m_planes[index].Init(v[0], v[1], v[2], v[3]);
}

namespace {

// The planes in order; the first Outside ends the test. Kept here so both public forms inline it.
inline FrustumClassification lyr_ClassifySphere(const SamplePlane* planes, double x, double y, double z,
                                                double radius)
{
    FrustumClassification result = Inside;
    for (int i = 0; i < 6; ++i) {
        const double* v = planes[i].data();
        const double distance = v[0] * x + v[1] * y + v[2] * z + v[3];
        if (std::fabs(distance) > radius) {
            if (distance <= 0.0)
                return Outside;
        } else {
            result = Intersect;
        }
    }
    return result;
}

} // namespace

FrustumClassification Frustum::ClassificationBox(const MbCube& box) const
{
    // The kernel's centre and diagonal, worked out here: an empty box is the origin with radius 0.
    if (box.IsEmpty())
        return lyr_ClassifySphere(m_d->m_planes, 0.0, 0.0, 0.0, 0.0);
    const double dx = box.pmax.x - box.pmin.x, dy = box.pmax.y - box.pmin.y, dz = box.pmax.z - box.pmin.z;
    return lyr_ClassifySphere(m_d->m_planes, (box.pmin.x + box.pmax.x) * 0.5, (box.pmin.y + box.pmax.y) * 0.5,
                              (box.pmin.z + box.pmax.z) * 0.5, std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5);
}

FrustumClassification Frustum::ClassificationSphere(const MbCartPoint3D& centre, double radius) const
{
    return lyr_ClassifySphere(m_d->m_planes, centre.x, centre.y, centre.z, radius);
}

} // namespace LYR
