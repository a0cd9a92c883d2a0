#pragma once

// A segment's bounding box shown as a measured frame: the coloured box edges, a value axis with
// tip and labels along one X, one Y and one Z edge (meeting at the corner (x1, y0, z1), Z running
// downwards), and on request a linear dimension along each of those edges. A rebuild of the box
// on the representation's thread positions the axes at once; one on an engine worker is handed
// to the representation's thread, which positions them when its loop turns.

#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_boundingboxgeometry.h"
#include "render/geometry/lyr_geometrybuilder.h"
#include "render/geometry/lyr_geometryrep.h"

#include <vector>

namespace LYR {

class BoundingBoxRepPrivate;
class SceneSegment;
class WireframeGeometry;

// Brings the box and the three axes up to date on the engine's worker; sends nothing back.
class LYR_API BoundingBoxBuilder : public GeometryBuilder
{
public:
    explicit BoundingBoxBuilder(std::vector<WireframeGeometry*> geometries);
    ~BoundingBoxBuilder() override;

    [[nodiscard]] Geometry* CreateGeometry() override;
    [[nodiscard]] const MbItem* CreateMesh() override;
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;

private:
    std::vector<WireframeGeometry*> m_geometries;
};

class LYR_API BoundingBoxRep : public GeometryRep
{
    LYR_OBJECT(BoundingBoxRep, GeometryRep)

public:
    LYR_SLOT("void BoundingBoxModified()", BoundingBoxModified)

public:
    explicit BoundingBoxRep(Node* parent = nullptr);
    BoundingBoxRep(const BoundingBoxRep&) = delete;
    BoundingBoxRep& operator=(const BoundingBoxRep&) = delete;
    ~BoundingBoxRep() override;

    void SetSceneSegment(const SceneSegment* segment);
    [[nodiscard]] const SceneSegment* GetSceneSegment() const;

    // Puts the axes and dimensions on the box's edges; an empty or flat-to-a-point box changes
    // nothing.
    void BoundingBoxModified();

    // Selectors other than AxisX, AxisY and AxisZ: setters do nothing, getters give the default.
    void SetVisibleAxis(AxisOrientation axis, bool visible);
    [[nodiscard]] bool IsVisibleAxis(AxisOrientation axis) const;
    void SetVisibleLabels(AxisOrientation axis, bool visible);
    [[nodiscard]] bool IsVisibleLabels(AxisOrientation axis) const;
    void SetVisibleTips(AxisOrientation axis, bool visible);
    [[nodiscard]] bool IsVisibleTips(AxisOrientation axis) const;
    void SetReversedAxis(AxisOrientation axis, bool reversed);
    [[nodiscard]] bool IsReversedAxis(AxisOrientation axis) const;
    void SetSegmentCount(AxisOrientation axis, int count);
    [[nodiscard]] int GetSegmentCount(AxisOrientation axis) const;
    void SetFormatPrecision(AxisOrientation axis, int precision);
    [[nodiscard]] int GetFormatPrecision(AxisOrientation axis) const;
    // Off: the axis shows 0 … the edge's length instead of world coordinates.
    void SetAutoAdjustOrigin(AxisOrientation axis, bool on);
    [[nodiscard]] bool IsAutoAdjustOrigin(AxisOrientation axis) const;
    // The box edges' and the value axis's colour.
    void SetColorAxis(AxisOrientation axis, const Color& color);
    [[nodiscard]] Color GetColorAxis(AxisOrientation axis) const;
    void SetColorLabels(AxisOrientation axis, const Color& color);
    [[nodiscard]] Color GetColorLabels(AxisOrientation axis) const;
    // For dimensions made afterwards.
    void SetColorDimension(const Color& color);
    [[nodiscard]] Color GetColorDimension() const;
    void SetDimensionVisible(bool visible);
    [[nodiscard]] bool IsDimensionVisible() const;
    void SetBoundingBoxEdgeWidth(double width);
    [[nodiscard]] double GetBoundingBoxEdgeWidth() const;

    [[nodiscard]] BoundingBoxGeometry* GetBoxGeometry() const;
    // Null for another selector.
    [[nodiscard]] class ValueAxisGeometry* GetAxis(AxisOrientation axis) const;
    // Null while the dimensions are hidden or for another selector.
    [[nodiscard]] class LinearDimensionGeometry* GetDimension(AxisOrientation axis) const;

    [[nodiscard]] BoundingBoxRepPrivate& lyr_d();
    [[nodiscard]] const BoundingBoxRepPrivate& lyr_d() const;
};

} // namespace LYR
