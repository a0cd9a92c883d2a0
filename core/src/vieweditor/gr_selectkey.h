#pragma once

// One element of a view's selection: a whole scene object (segment key, kind 0) or one face,
// edge or vertex of an object (primitive key), named by the pick that found it. Selections are
// ordered by essence key, primitive id and geometry index; the kind takes no part in ordering
// or equality.

#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/visual/lyr_pickselectionevent.h"

#include <zyn/values2d.h>

class SelectKey
{
public:
    SelectKey();
    explicit SelectKey(LYR::NodeKey key);
    // A segment key that carries primitive indices.
    SelectKey(LYR::NodeKey key, unsigned int geometryIndex, unsigned int primitiveId);
    SelectKey(const LYR::PickSelectionEvent& pick); // NOLINT(google-explicit-constructor): picks convert freely
    SelectKey(const SelectKey& other) = default;
    SelectKey& operator=(const SelectKey& other) = default;
    SelectKey& operator=(const LYR::PickSelectionEvent& pick);
    ~SelectKey() = default;

    bool operator<(const SelectKey& other) const;
    bool operator==(const SelectKey& other) const;
    bool operator!=(const SelectKey& other) const { return !(*this == other); }

    // Not null and, for a primitive key, neither index is -1.
    [[nodiscard]] bool isValid() const;
    [[nodiscard]] bool isPrimitive() const { return m_pick.GetTypeObject() != LYR::PickSelectionEvent::None; }
    [[nodiscard]] bool isSegment() const { return !isPrimitive(); }
    // The whole object of the key.
    [[nodiscard]] SelectKey toSegmentKey() const;
    void clear();
    [[nodiscard]] MbCartPoint getCursorPosition() const;

    [[nodiscard]] const LYR::PickSelectionEvent& pick() const { return m_pick; }
    [[nodiscard]] LYR::NodeKey essenceKey() const { return m_pick.GetEssenceKey(); }
    [[nodiscard]] unsigned int geometryIndex() const { return m_pick.GetGeometryIdx(); }
    [[nodiscard]] unsigned int primitiveId() const { return m_pick.GetPrimitiveId(); }
    [[nodiscard]] LYR::PickSelectionEvent::TypeObject typeObject() const { return m_pick.GetTypeObject(); }

private:
    LYR::PickSelectionEvent m_pick;
};
