#pragma once

// A rectangle in the xy plane centred on the origin: one strip and its outline.
// Built on the first UpdateGeometry; a changing setter rebuilds at once.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <memory>

namespace LYR {

class RectangleGeometryPrivate;
struct PrimitiveGuard;

class LYR_API RectangleGeometry : public MeshGeometry
{
    LYR_OBJECT(RectangleGeometry, MeshGeometry)
    LYR_PROPERTY("width", GetWidth, SetWidth, WidthModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetWidth(double width)", SetWidth)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void WidthModified(double width)", WidthModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    // Expects positive extents ("(d.m_width > 0.0) && (d.m_height > 0.0)").
    RectangleGeometry(double width, double height, Node* parent = nullptr);
    explicit RectangleGeometry(Node* parent = nullptr);
    ~RectangleGeometry() override;

    [[nodiscard]] double GetWidth() const;
    [[nodiscard]] double GetHeight() const;
    void SetWidth(double width);
    void SetHeight(double height);
    // Both in one rebuild; both signals when either changed.
    void SetSize(double width, double height);

    void WidthModified(double width);
    void HeightModified(double height);

    void UpdateGeometry() override;
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] std::shared_ptr<PrimitiveGuard> GetBuildGuard() const;

    [[nodiscard]] RectangleGeometryPrivate& lyr_d();
    [[nodiscard]] const RectangleGeometryPrivate& lyr_d() const;

protected:
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
