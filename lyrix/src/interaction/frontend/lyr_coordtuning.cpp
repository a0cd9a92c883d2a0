/*
 * Holds a dead band, a list of axis numbers and a smoothing flag, and announces a change only when
 * a setter receives something different. The float and bool setters store and emit; the list
 * setter also sends its value explicitly before it emits. The created record copies all three
 * fields as they stand when it is made.
 */
#include "interaction/frontend/lyr_coordtuning.h"

#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "interaction/backend/lyr_internalcoordtuning_p.h"

namespace LYR {

class CoordTuningPrivate : public NodePrivate
{
public:
    float m_deadband = 0.0f;
    std::vector<int> m_coords;
    bool m_smooth = false;
};

LYR_OBJECT_IMPL(CoordTuning)

CoordTuning::CoordTuning(Node* parent) : Node(*new CoordTuningPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

CoordTuning::~CoordTuning() = default;

const std::vector<int>& CoordTuning::GetCoords() const
{
    // Hands out the stored list itself: a kept reference shows later changes, and SetCoords may
    // invalidate iterators into it. Copy the list to keep a snapshot.
    return lyr_d().m_coords;
}

void CoordTuning::SetCoords(const std::vector<int>& coords)
{
    CoordTuningPrivate& d = lyr_d();
    // Order counts as well: {0, 1} followed by {1, 0} is a change and is sent again.
    if (coords == d.m_coords)
        return;
    d.m_coords = coords;
    // Property tracking reads a list as no value: the twin gets it here, as a list of ints.
    std::vector<Variant> list;
    list.reserve(coords.size());
    for (const int coord : coords)
        list.emplace_back(coord);
    // Sent before the signal: a slot that calls SetCoords from within it then sends its newer list
    // after this one, not before it.
    d.NotifyPropertyChange("coords", Variant(list));
    CoordsModified(coords);
}

float CoordTuning::GetDeadband() const
{
    return lyr_d().m_deadband;
}

void CoordTuning::SetDeadband(float deadband)
{
    CoordTuningPrivate& d = lyr_d();
    // Exact comparison with no tolerance, so the smallest step is passed on; 0.0 and -0.0 count as
    // equal.
    if (deadband == d.m_deadband)
        return;
    d.m_deadband = deadband;
    DeadbandModified(deadband);
}

bool CoordTuning::IsSmoothEnabled() const
{
    return lyr_d().m_smooth;
}

void CoordTuning::SetSmoothEnabled(bool enabled)
{
    CoordTuningPrivate& d = lyr_d();
    if (enabled == d.m_smooth)
        return;
    d.m_smooth = enabled;
    SmoothModified(enabled);
}

void CoordTuning::DeadbandModified(float deadband)
{
    lyr_Emit(&CoordTuning::DeadbandModified, deadband);
}

void CoordTuning::CoordsModified(const std::vector<int>& coords)
{
    lyr_Emit(&CoordTuning::CoordsModified, coords);
}

void CoordTuning::SmoothModified(bool smooth)
{
    lyr_Emit(&CoordTuning::SmoothModified, smooth);
}

std::shared_ptr<NCreatedModificationBasic> CoordTuning::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<CoordTuningData>>(const_cast<CoordTuning*>(this));
    const CoordTuningPrivate& d = lyr_d();
    record->m_data.m_deadband = d.m_deadband;
    record->m_data.m_coords = d.m_coords;
    record->m_data.m_smooth = d.m_smooth;
    return record;
}

CoordTuningPrivate& CoordTuning::lyr_d()
{
    return static_cast<CoordTuningPrivate&>(Node::lyr_d());
}

const CoordTuningPrivate& CoordTuning::lyr_d() const
{
    return static_cast<const CoordTuningPrivate&>(Node::lyr_d());
}

} // namespace LYR
