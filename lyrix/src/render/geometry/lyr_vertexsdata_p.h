#pragma once
// The apex points of a kernel-item geometry: one one-point polyline per point, each with its
// own id, and a black material of their own.
#include "render/geometry/lyr_wireframeprivate_p.h"

#include <memory>

namespace LYR {

class Material;

class LYR_API VertexsData : public Wireframe
{
public:
    VertexsData();
    ~VertexsData() override;

    // Adds the point as a one-point polyline; same preconditions as AddPolyline.
    void AddPoint(float x, float y, float z, unsigned id);
    [[nodiscard]] int GetPointCount() const { return GetPolylineCount(); }
    [[nodiscard]] Material* GetMaterial() const { return m_material.get(); }

private:
    std::unique_ptr<Material> m_material;
};

} // namespace LYR
