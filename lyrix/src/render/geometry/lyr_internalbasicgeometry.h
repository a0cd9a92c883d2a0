#pragma once

// The back-end twin of a Geometry: the keys of its vertex attributes. Every record it
// receives marks its renderer's geometry bit (4), so it needs its renderer first.

#include "corelib/lyr_export.h"
#include "render/internal/lyr_internalnode.h"

#include <vector>

namespace LYR {

class LYR_API InternalBasicGeometry : public InternalNode
{
public:
    static constexpr unsigned kDirtyGeometry = 0x4;

    InternalBasicGeometry();
    ~InternalBasicGeometry() override;

    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // Copies the BasicGeometryData of a geometry's created record and marks bit 4.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] const std::vector<NodeKey>& GetAttributeKeys() const { return m_attributeKeys; }
    [[nodiscard]] bool IsChanged() const { return m_changed; }
    // The render back end clears it once it has read the keys.
    void SetChanged(bool changed) { m_changed = changed; }
    [[nodiscard]] NodeKey GetBoundingSizePosAttrKey() const { return m_boundingKey; }

private:
    std::vector<NodeKey> m_attributeKeys;
    bool m_changed = false;
    NodeKey m_boundingKey;
};

} // namespace LYR
