#pragma once

#include "corelib/nodes/lyr_essence_p.h"
#include "graphics/lyr_camera.h"

namespace LYR {

class LYR_API CameraPrivate : public EssencePrivate
{
public:
    CameraPrivate() = default;
    explicit CameraPrivate(NodeKey key) : EssencePrivate(key) {}

    void UpdateViewMatrix();
    // The up vector after the viewing direction turned from a to b (both unit or zero).
    [[nodiscard]] MbVector3D TurnedUp(const MbVector3D& a, const MbVector3D& b) const;
    // Camera axes to world, applied as a point transform; the identity when the view matrix has
    // no inverse.
    [[nodiscard]] MbMatrix3D InverseView() const;
    void CopyViewFrom(const CameraPrivate& other);

    MbCartPoint3D m_position{0.0, 0.0, 1.0};
    MbCartPoint3D m_target{0.0, 0.0, 0.0};
    MbVector3D m_up{0.0, 1.0, 0.0};
    MbMatrix3D m_viewMatrix;
    MbVector3D m_defaultUp{0.0, 1.0, 0.0};
};

} // namespace LYR
