/*
 * Mirrors the tuning values of a coordinate setting in the back end and offers them through
 * getters. Reset gives the neutral state, a created record fills all three values at once, and
 * updated records then replace them one at a time. Each value treats a wrong kind in its own way:
 * the dead band falls to 0, smoothing turns off and the axis list stays.
 */
#include "interaction/backend/lyr_internalcoordtuning_p.h"

#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_scenemodification.h"

#include <cstring>

namespace LYR {

namespace detail {

// Names the numeric kinds one by one so that GetFloat is asked only of numbers. A bool is not
// among them and gives 0, as text does.
float lyr_VariantToFloat(const Variant& value)
{
    switch (value.GetType()) {
    case VariantType::Float:
    case VariantType::Double:
    case VariantType::Int:
        return value.GetFloat();
    default:
        return 0.0f;
    }
}

} // namespace detail

InternalCoordTuning::InternalCoordTuning() : InternalNodeBasic(ReadOnly) {}

InternalCoordTuning::~InternalCoordTuning() = default;

void InternalCoordTuning::Reset()
{
    SetEnabled(false);
    m_deadband = 0.0f;
    m_coords.clear();
    m_smooth = false;
}

// A record with another payload type changes nothing, so the values left by Reset stay in force.
void InternalCoordTuning::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModification<CoordTuningData>>(record)) {
        m_deadband = created->m_data.m_deadband;
        m_coords = created->m_data.m_coords;
        m_smooth = created->m_data.m_smooth;
    }
}

void InternalCoordTuning::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const String name = updated->GetPropertyName();
        const Variant& value = updated->PeekValue();
        if (std::strcmp(name.c_str(), "deadband") == 0) {
            m_deadband = detail::lyr_VariantToFloat(value);
        } else if (std::strcmp(name.c_str(), "smooth") == 0) {
            // The kind is tested before GetBool is called, so an int 1 turns smoothing off rather
            // than on.
            m_smooth = value.GetType() == VariantType::Bool && value.GetBool();
        } else if (std::strcmp(name.c_str(), "coords") == 0) {
            // A list of numbers; anything else leaves the coordinates as they are.
            if (value.GetType() == VariantType::VariantVector) {
                // The list is collected aside and moved in only after the last item has passed.
                // With {0, 1, text} the third item ends the method and the old axes remain, not a
                // partial {0, 1}.
                std::vector<int> coords;
                for (const Variant& item : value.GetVariantVector()) {
                    const VariantType type = item.GetType();
                    if (type != VariantType::Int && type != VariantType::Float && type != VariantType::Double)
                        return;
                    coords.push_back(item.GetInt());
                }
                m_coords = std::move(coords);
            } else if (value.GetType() == VariantType::FloatVector) {
                // Fractions are cut off here, so 1.9 becomes axis 1. An empty float list empties
                // the axes.
                std::vector<int> coords;
                for (const float item : value.GetFloatVector())
                    coords.push_back(int(item));
                m_coords = std::move(coords);
            }
            return;
        }
    }
    InternalNodeBasic::OnModification(record);
}

} // namespace LYR
