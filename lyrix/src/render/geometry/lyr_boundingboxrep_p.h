/*
 * Holds the state behind BoundingBoxRep, with each array indexed 0, 1, 2 for X, Y, Z as IndexOf
 * returns it.
 */
#pragma once

#include "render/geometry/lyr_boundingboxrep.h"
#include "render/geometry/lyr_geometryrep_p.h"

#include <atomic>

namespace LYR {

class LinearDimensionGeometry;
class ValueAxisFormatter;
class ValueAxisGeometry;

class LYR_API BoundingBoxRepPrivate : public GeometryRepPrivate
{
public:
    [[nodiscard]] int IndexOf(AxisOrientation axis) const;

    bool m_dimensionsVisible = false;
    // While an entry is true, BoundingBoxModified leaves that axis's range alone.
    bool m_autoAdjust[3] = {true, true, true};
    Color m_dimensionColor{0, 0, 0, 255};
    BoundingBoxGeometry* m_box = nullptr;
    ValueAxisFormatter* m_formatters[3] = {nullptr, nullptr, nullptr};
    ValueAxisGeometry* m_axes[3] = {nullptr, nullptr, nullptr};
    // Filled by SetDimensionVisible(true) and set back to null when the dimensions are hidden.
    LinearDimensionGeometry* m_dimensions[3] = {nullptr, nullptr, nullptr};
    // A rebuild on another thread waits here for the representation's thread.
    std::atomic<bool> m_modifiedElsewhere{false};
};

} // namespace LYR
