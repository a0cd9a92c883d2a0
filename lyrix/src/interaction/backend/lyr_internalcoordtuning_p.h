#pragma once

// The back-end twin of a coordinate setting: dead band, smoothing and the axes it applies to.

#include "corelib/nodes/lyr_internalnodebasic.h"

#include <vector>

namespace LYR {

class LYR_API InternalCoordTuning : public InternalNodeBasic
{
public:
    InternalCoordTuning();
    ~InternalCoordTuning() override;

    // "deadband" (a number), "smooth" (a bool, anything else false), "coords" (a list of
    // numbers); then the base ("enabled").
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    // Dead band 0, no coordinates, no smoothing, disabled: a reused slot starts here.
    void Reset();

    [[nodiscard]] float GetDeadband() const { return m_deadband; }
    [[nodiscard]] const std::vector<int>& GetCoords() const { return m_coords; }
    [[nodiscard]] bool IsSmooth() const { return m_smooth; }

private:
    float m_deadband = 0.0f;
    std::vector<int> m_coords;
    bool m_smooth = false;
};

// The payload of a coordinate setting's created record.
struct CoordTuningData {
    float m_deadband = 0.0f;
    std::vector<int> m_coords;
    bool m_smooth = false;
};

namespace detail {

// A number of any kind as float (int converted, double narrowed); anything else 0.
[[nodiscard]] LYR_API float lyr_VariantToFloat(const Variant& value);

} // namespace detail

} // namespace LYR
