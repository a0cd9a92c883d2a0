/*
 * Wraps a pick so that it can serve as an element of a sorted set. Both comparisons use the
 * essence key, primitive id and geometry index alone, so picks that differ in cursor position or
 * flags count as one element. The other data of the pick travels along for later lookups.
 */
#include "vieweditor/gr_selectkey.h"

#include <tuple>

namespace {
constexpr unsigned int kNone = 0xFFFFFFFFu;
}

SelectKey::SelectKey() = default;

SelectKey::SelectKey(LYR::NodeKey key) : m_pick(key, -1, LYR::NodeKey(), 0) {}

SelectKey::SelectKey(LYR::NodeKey key, unsigned int geometryIndex, unsigned int primitiveId)
    : m_pick(key, static_cast<int>(geometryIndex), LYR::NodeKey(), primitiveId)
{
}

SelectKey::SelectKey(const LYR::PickSelectionEvent& pick) : m_pick(pick) {}

SelectKey& SelectKey::operator=(const LYR::PickSelectionEvent& pick)
{
    m_pick = pick;
    return *this;
}

bool SelectKey::operator<(const SelectKey& other) const
{
    return std::make_tuple(essenceKey(), primitiveId(), geometryIndex()) <
           std::make_tuple(other.essenceKey(), other.primitiveId(), other.geometryIndex());
}

bool SelectKey::operator==(const SelectKey& other) const
{
    return essenceKey() == other.essenceKey() && geometryIndex() == other.geometryIndex() &&
           primitiveId() == other.primitiveId();
}

bool SelectKey::isValid() const
{
    if (essenceKey().IsNull())
        return false;
    return !isPrimitive() || (geometryIndex() != kNone && primitiveId() != kNone);
}

// Resets both indices, so keys for primitives 4 and 9 of one object become equal: each has
// geometry index -1 and primitive id 0. The math path stays, as the lookup of kernel objects needs
// it.
SelectKey SelectKey::toSegmentKey() const
{
    LYR::PickSelectionEvent pick(essenceKey(), -1, m_pick.GetGeometryKey(), 0);
    pick.SetCursorPos(m_pick.GetCursorPos());
    pick.SetMathPath(m_pick.GetMathPath());
    pick.SetMathPrimitive(0);
    pick.SetFlags(m_pick.GetFlags());
    pick.SetTypeObject(LYR::PickSelectionEvent::None);
    return SelectKey(pick);
}

void SelectKey::clear()
{
    m_pick = LYR::PickSelectionEvent();
}

MbCartPoint SelectKey::getCursorPosition() const
{
    const LYR::IntPoint pos = m_pick.GetCursorPos();
    return MbCartPoint(pos.GetX(), pos.GetY());
}
