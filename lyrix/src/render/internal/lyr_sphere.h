#pragma once

// The bounding sphere of an essence's geometry: Ritter's sphere over vertex positions, moved
// by world matrices and tested against rays. Centres are doubles; radii and the squared
// distances behind them are floats, and comparisons are made in float.

#include "corelib/lyr_export.h"
#include "render/detectionray/lyr_detectiontool.h"

#include <zyn/values3d.h>

#include <vector>

class MbMatrix3D;

namespace LYR {

class LYR_API Sphere final : public AbsBoundingSphere
{
public:
    // Centre at the origin, radius 0, null key.
    Sphere() = default;
    explicit Sphere(NodeKey key) : m_key(key) {}
    Sphere(const MbCartPoint3D& center, float radius, NodeKey key) : m_center(center), m_radius(radius), m_key(key)
    {
    }
    Sphere(const Sphere&) = default;
    Sphere& operator=(const Sphere&) = default;
    ~Sphere() override;

    // 0: a sphere.
    [[nodiscard]] int GetBoundingType() const override { return 0; }
    [[nodiscard]] NodeKey GetNodeKey() const override { return m_key; }
    void SetNodeKey(NodeKey key) { m_key = key; }
    [[nodiscard]] MbCartPoint3D GetCenter() const override { return m_center; }
    [[nodiscard]] float GetRadius() const override { return m_radius; }

    // Rebuilds centre and radius from the points; no points leave the sphere as it is.
    void InitFromPoints(const std::vector<MbCartPoint3D>& points);
    // The sphere through the matrix: the centre and three axis points at the radius are
    // moved, and the farthest of those points gives the radius. The key stays.
    [[nodiscard]] Sphere Transformed(const MbMatrix3D& matrix) const;
    // Whether the ray's line meets the sphere ahead of (or around) its origin. With `point`,
    // the nearest hit not behind the origin: the origin itself when it lies inside. A sphere
    // or ray with a NaN in it is never hit.
    bool IntersectRay(const Ray3D& ray, MbCartPoint3D* point) const override;

private:
    MbCartPoint3D m_center{0.0, 0.0, 0.0};
    float m_radius = 0.0f;
    NodeKey m_key;
};

} // namespace LYR
