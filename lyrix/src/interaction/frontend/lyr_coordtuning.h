#pragma once

// A coordinate setting: the dead band and smoothing that the devices listing it apply to the
// coordinates (axes) it names.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <memory>
#include <vector>

namespace LYR {

class CoordTuningPrivate;

LYR_DECLARE_TYPE_NAME(std::vector<int>, "std::vector<int>")

class LYR_API CoordTuning : public Node
{
    LYR_OBJECT(CoordTuning, Node)
    LYR_PROPERTY("coords", GetCoords, SetCoords, CoordsModified)
    LYR_PROPERTY("deadband", GetDeadband, SetDeadband, DeadbandModified)
    LYR_PROPERTY("smooth", IsSmoothEnabled, SetSmoothEnabled, SmoothModified)

public:
    LYR_SLOT("void SetCoords(const std::vector<int>& coords)", SetCoords)
    LYR_SLOT("void SetDeadband(float deadband)", SetDeadband)
    LYR_SLOT("void SetSmoothEnabled(bool enabled)", SetSmoothEnabled)
    LYR_SIGNAL("void DeadbandModified(float deadband)", DeadbandModified)
    LYR_SIGNAL("void CoordsModified(const std::vector<int>& coords)", CoordsModified)
    LYR_SIGNAL("void SmoothModified(bool smooth)", SmoothModified)

public:
    // Dead band 0, no coordinates, smoothing off.
    explicit CoordTuning(Node* parent = nullptr);
    ~CoordTuning() override;

    [[nodiscard]] const std::vector<int>& GetCoords() const;
    // A list equal in length and elements changes nothing; otherwise stores it, sends "coords"
    // to a watched setting's twin and emits CoordsModified.
    void SetCoords(const std::vector<int>& coords);
    [[nodiscard]] float GetDeadband() const;
    // A NaN always counts as changed.
    void SetDeadband(float deadband);
    [[nodiscard]] bool IsSmoothEnabled() const;
    void SetSmoothEnabled(bool enabled);

    void DeadbandModified(float deadband);
    void CoordsModified(const std::vector<int>& coords);
    void SmoothModified(bool smooth);

    [[nodiscard]] CoordTuningPrivate& lyr_d();
    [[nodiscard]] const CoordTuningPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR
