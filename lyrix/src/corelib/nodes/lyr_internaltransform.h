#pragma once

// The back-end twin of a Transform: the placement, scale and translation the renderer
// uses. It marks itself dirty (bit 1) on every record it receives, so it needs its
// renderer before records reach it.

#include "corelib/lyr_export.h"
#include "render/internal/lyr_internalnode.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

namespace LYR {

class LYR_API InternalTransform : public InternalNode
{
public:
    static constexpr unsigned kDirtyTransform = 0x1;

    InternalTransform();
    ~InternalTransform() override;

    // "scale3D" and "translation" take a vector value, any other value as the zero vector.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // Copies the TransformData of a transform's created record.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] MbMatrix3D GetMatrix() const { return m_matrix; }
    [[nodiscard]] MbVector3D GetScale3D() const { return m_scale3D; }
    [[nodiscard]] MbVector3D GetTranslation() const { return m_translation; }

private:
    MbMatrix3D m_matrix;
    MbVector3D m_scale3D{1.0, 1.0, 1.0};
    MbVector3D m_translation{0.0, 0.0, 0.0};
};

} // namespace LYR
