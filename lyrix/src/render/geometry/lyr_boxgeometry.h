#pragma once

// A box centred on the origin: six faces of four vertices, one strip each, and its twelve
// edges as polylines. Built on the first UpdateGeometry; a changing setter rebuilds at once.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_meshgeometry.h"

#include <memory>

namespace LYR {

class BoxGeometryPrivate;
struct PrimitiveGuard;

class LYR_API BoxGeometry : public MeshGeometry
{
    LYR_OBJECT(BoxGeometry, MeshGeometry)
    LYR_PROPERTY("width", GetWidth, SetWidth, WidthModified)
    LYR_PROPERTY("length", GetLength, SetLength, LengthModified)
    LYR_PROPERTY("height", GetHeight, SetHeight, HeightModified)

public:
    LYR_SLOT("void SetWidth(double width)", SetWidth)
    LYR_SLOT("void SetLength(double length)", SetLength)
    LYR_SLOT("void SetHeight(double height)", SetHeight)
    LYR_SIGNAL("void WidthModified(double width)", WidthModified)
    LYR_SIGNAL("void LengthModified(double length)", LengthModified)
    LYR_SIGNAL("void HeightModified(double height)", HeightModified)

public:
    // Any extents (zero or negative ones build a flat or inside-out box).
    BoxGeometry(double width, double length, double height, Node* parent = nullptr);
    explicit BoxGeometry(Node* parent = nullptr);
    ~BoxGeometry() override;

    [[nodiscard]] double GetWidth() const;
    [[nodiscard]] double GetLength() const;
    [[nodiscard]] double GetHeight() const;
    void SetWidth(double width);
    void SetLength(double length);
    // Expects a positive height (lyr_Assert "height > 0.0").
    void SetHeight(double height);

    void WidthModified(double width);
    void LengthModified(double length);
    void HeightModified(double height);

    void UpdateGeometry() override;
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] std::shared_ptr<PrimitiveGuard> GetBuildGuard() const;

    [[nodiscard]] BoxGeometryPrivate& lyr_d();
    [[nodiscard]] const BoxGeometryPrivate& lyr_d() const;

protected:
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
