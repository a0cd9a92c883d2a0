#pragma once

// The distance between two points, measured in a plane, with extension lines of 15 units.

#include "render/geometry/lyr_dimensiongeometry.h"

namespace LYR {

class LYR_API LinearDimensionGeometry : public DimensionGeometry
{
    LYR_OBJECT(LinearDimensionGeometry, DimensionGeometry)

public:
    explicit LinearDimensionGeometry(Node* parent = nullptr);
    ~LinearDimensionGeometry() override;

    // The same two points again change nothing, whatever the plane. Points closer than 1e-7
    // or off the plane leave an empty dimension whose value is 0.
    void SetMeasuredGeometry(const MbCartPoint3D& first, const MbCartPoint3D& second, const MbPlane& plane);
    [[nodiscard]] MbCartPoint3D GetFirstPoint() const;
    [[nodiscard]] MbCartPoint3D GetSecondPoint() const;

    [[nodiscard]] const MbCube& GetBoundingBox() override;
    [[nodiscard]] String GetDefaultUnits() const override;
    void SetDefaultUnits(const String& units) override;
    [[nodiscard]] String GetOutputUnits() const override;
    void SetOutputUnits(const String& units) override;
    // Without a user position: lyr_Assert "false".
    [[nodiscard]] MbCartPoint3D GetTextPosition() const override;
    void SetTextPosition(const MbCartPoint3D& position) override;
    [[nodiscard]] double CalculateValue() const override;
};

} // namespace LYR
