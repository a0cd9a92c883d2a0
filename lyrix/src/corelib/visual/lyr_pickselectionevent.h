#pragma once

// The result of one colour-id pick as the application sees it: the picked render object and
// geometry, the primitive drawn under the cursor, the kernel item and topology item behind it,
// and the buttons and modifiers of the event that reported it.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <zyn/naming.h>

namespace LYR {

class LYR_API PickSelectionEvent
{
public:
    enum TypeObject : int { None = 0, Vertex = 1, Edge = 2, Face = 3 };
    static constexpr unsigned long kNoMathPrimitive = 0xFFFFFFFFul;

    PickSelectionEvent();
    PickSelectionEvent(const NodeKey& essenceKey, int geometryIndex, NodeKey geometryKey, unsigned primitiveId);
    // Copies carry the flags too: nothing reads them apart from the delivered event.
    PickSelectionEvent(const PickSelectionEvent& other) = default;
    PickSelectionEvent& operator=(const PickSelectionEvent& other) = default;
    ~PickSelectionEvent() = default;

    [[nodiscard]] IntPoint GetCursorPos() const { return m_cursorPos; }
    void SetCursorPos(const IntPoint& pos) { m_cursorPos = pos; }
    [[nodiscard]] TypeObject GetTypeObject() const { return m_typeObject; }
    void SetTypeObject(TypeObject type) { m_typeObject = type; }
    [[nodiscard]] NodeKey GetEssenceKey() const { return m_essenceKey; }
    [[nodiscard]] unsigned GetGeometryIdx() const { return static_cast<unsigned>(m_geometryIndex); }
    [[nodiscard]] NodeKey GetGeometryKey() const { return m_geometryKey; }
    [[nodiscard]] unsigned GetPrimitiveId() const { return m_primitiveId; }
    [[nodiscard]] MbPath GetMathPath() const { return m_mathPath; }
    void SetMathPath(const MbPath& path) { m_mathPath = path; }
    [[nodiscard]] unsigned long GetMathPrimitive() const { return m_mathPrimitive; }
    void SetMathPrimitive(unsigned long primitive) { m_mathPrimitive = primitive; }
    [[nodiscard]] unsigned GetFlags() const { return m_flags; }
    void SetFlags(unsigned flags) { m_flags = flags; }

    [[nodiscard]] bool Control() const { return Has(0x2); }
    [[nodiscard]] bool Shift() const { return Has(0x4); }
    [[nodiscard]] bool Alt() const { return Has(0x8); }
    [[nodiscard]] bool LButton() const { return Has(0x10); }
    [[nodiscard]] bool MButton() const { return Has(0x20); }
    [[nodiscard]] bool RButton() const { return Has(0x40); }
    [[nodiscard]] bool RightControl() const { return Has(0x80); }
    [[nodiscard]] bool RightShift() const { return Has(0x100); }
    [[nodiscard]] bool RightAlt() const { return Has(0x200); }
    [[nodiscard]] bool LeftControl() const { return Has(0x400); }
    [[nodiscard]] bool LeftShift() const { return Has(0x800); }
    [[nodiscard]] bool LeftAlt() const { return Has(0x1000); }

private:
    [[nodiscard]] bool Has(unsigned bit) const { return (m_flags & bit) != 0; }

    IntPoint m_cursorPos{0, 0};
    TypeObject m_typeObject = None;
    NodeKey m_essenceKey;
    int m_geometryIndex = -1;
    NodeKey m_geometryKey;
    unsigned m_primitiveId = 0;
    MbPath m_mathPath;
    unsigned long m_mathPrimitive = kNoMathPrimitive;
    unsigned m_flags = 0;
};

} // namespace LYR
