#pragma once
// The apex points of a kernel-item geometry: one one-point polyline per point, each with its
// own id, and a black material of their own.
#include "render/geometry/lyr_wireframeprivate_p.h"

#include <memory>

namespace LYR {

class Material;

// Points are invisible in normal drawing unless selected or highlighted (a black 10-pixel
// point under an 8-pixel coloured one); the selection-mode passes draw them 10 pixels wide.
// Every pass that draws expects a current valid context (lyr_Assert). The point size is 1
// after each pass.
class LYR_API VertexsData : public Wireframe
{
public:
    VertexsData();
    ~VertexsData() override;

    // Adds the point as a one-point polyline; same preconditions as AddPolyline.
    void AddPoint(float x, float y, float z, unsigned id);
    [[nodiscard]] int GetPointCount() const { return GetPolylineCount(); }
    [[nodiscard]] Material* GetMaterial() const { return m_material.get(); }

    // Selection mode only, and not in the primitive-id state.
    void DrawPolylines(const RenderState& state, unsigned mode, bool inBuffers) override;
    // Each point in the low three bytes of its id; leaves depth testing on.
    void DrawIds(const RenderState& state, unsigned mode, bool inBuffers) override;
    // Selected points in the selection material, then other points with a special material.
    void DrawSelectedPrimitives(const RenderState& state, unsigned mode, bool inBuffers) override;
    // The first point, in insertion order, that has a special material.
    void DrawSpecialMaterials(const RenderState& state, unsigned mode, bool inBuffers) override;

private:
    // The black ring and the coloured centre of one highlighted point.
    template <class Apply>
    void DrawMarked(int i, unsigned mode, bool inBuffers, Apply&& apply) const;

    std::unique_ptr<Material> m_material;
};

} // namespace LYR
