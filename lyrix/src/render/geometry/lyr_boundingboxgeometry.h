#pragma once

// The axis-aligned box of one scene segment as twelve edges coloured by the axis they run along
// (X red, Y green, Z blue). It follows the segment's box: a changed, non-empty box rebuilds the
// edges and emits GeometryModified. The rebuild may run on an engine worker (UpdateGeometry) or on
// the drawing thread (each draw); both hold the box's mutex, and the signal is emitted after it is
// released.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <zyn/box.h>

namespace LYR {

class BoundingBoxGeometryPrivate;
class SceneSegment;

// Axis selectors; any other value selects nothing.
enum AxisOrientation : int { AxisX = 1, AxisY = 2, AxisZ = 4 };

class LYR_API BoundingBoxGeometry : public WireframeGeometry
{
    LYR_OBJECT(BoundingBoxGeometry, WireframeGeometry)

public:
    LYR_SIGNAL("void GeometryModified()", GeometryModified)

public:
    explicit BoundingBoxGeometry(Node* parent = nullptr);
    ~BoundingBoxGeometry() override;

    // Another segment: the stored box is forgotten and the edges follow the new segment's box at
    // once. The segment is not owned; its owner unbinds it (null) before destroying it.
    void SetSceneSegment(const SceneSegment* segment);
    [[nodiscard]] const SceneSegment* GetSceneSegment() const;
    // The segment box the edges were last built from (empty before the first build).
    [[nodiscard]] MbCube GetSegmentBoundingBox() const;

    // A changed colour drops the edges; the next update or draw builds them again.
    void SetColorAxis(AxisOrientation axis, const Color& color);
    [[nodiscard]] Color GetColorAxis(AxisOrientation axis) const;

    void GeometryModified();

    // Builds the edges when there are none.
    void UpdateGeometry() override;
    // Empty while the box asks its segment for the segment's box.
    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] bool IsIgnorePixelCulling() const override;
    // Not supported: lyr_Assert "false".
    [[nodiscard]] virtual WireframeGeometry* Duplicate();

    [[nodiscard]] BoundingBoxGeometryPrivate& lyr_d();
    [[nodiscard]] const BoundingBoxGeometryPrivate& lyr_d() const;

private:
    // Follows the segment box, then draws the edges as line strips, lighting off.
    void OpenGLDraw(const RenderState& state) override;
};

} // namespace LYR
