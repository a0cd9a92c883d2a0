#pragma once

// One triangle of an essence's mesh as a bounding volume for ray picking.

#include "corelib/lyr_export.h"
#include "render/detectionray/lyr_detectiontool.h"

#include <zyn/values3d.h>

class MbMatrix3D;

namespace LYR {

class LYR_API TriangleBoundingSize final : public AbsBoundingSize
{
public:
    TriangleBoundingSize(NodeKey key, const MbCartPoint3D& a, const MbCartPoint3D& b, const MbCartPoint3D& c)
        : m_key(key), m_a(a), m_b(b), m_c(c)
    {
    }
    ~TriangleBoundingSize() override;

    // 1: a triangle.
    [[nodiscard]] int GetBoundingType() const override { return 1; }
    [[nodiscard]] NodeKey GetNodeKey() const override { return m_key; }
    [[nodiscard]] const MbCartPoint3D& GetA() const { return m_a; }
    [[nodiscard]] const MbCartPoint3D& GetB() const { return m_b; }
    [[nodiscard]] const MbCartPoint3D& GetC() const { return m_c; }

    // Whether the ray's line meets the triangle (within 1e-10 of its edges, in single
    // precision). The hit goes to `point`: the parameter found runs over the ray's length,
    // so a hit at the ray's far end is origin + distance × direction. Degenerate triangles,
    // zero-length rays and lines parallel to the triangle never hit.
    bool IntersectRay(const Ray3D& ray, MbCartPoint3D* point) const override;
    // The three vertices through the matrix, in the same order; the key stays.
    [[nodiscard]] TriangleBoundingSize Transformed(const MbMatrix3D& matrix) const;

private:
    NodeKey m_key;
    MbCartPoint3D m_a;
    MbCartPoint3D m_b;
    MbCartPoint3D m_c;
};

} // namespace LYR
