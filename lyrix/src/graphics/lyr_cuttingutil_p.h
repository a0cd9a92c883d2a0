#pragma once

// The plane set and the per-pass data of a CuttingUtil.

#include "graphics/lyr_cuttingutil.h"

#include <map>
#include <vector>

namespace LYR {

// How the current box lies against an active plane.
enum class PlaneBoxState : int {
    Unclassified = 0,
    Cut = 1,
    Kept = 2,
    Removed = 3,
};

struct ActiveClipPlane {
    PlaneBoxState m_state = PlaneBoxState::Unclassified;
    SectionPlaneId m_id = 0;
    unsigned m_clipPlane = 0; // GL_CLIP_PLANE0 + n
};

struct CappedPlane {
    SectionPlaneId m_id = 0;
    unsigned m_clipPlane = 0;
};

class CuttingUtilPrivate
{
public:
    bool m_clipMode = true;
    // Rebuilt by every PrepareClipMode: one entry per enabled plane, in ascending id order.
    std::vector<ActiveClipPlane> m_activeClipPlanes;
    // Rebuilt by every PrepareRenderCapPlanes.
    std::vector<CappedPlane> m_cappedPlanes;
    // The model-view matrix of the last PrepareClipMode that ran with the clip mode on.
    MbMatrix3D m_modelView;
    std::map<SectionPlaneId, SectionPlane> m_planes;

    [[nodiscard]] SectionPlane* Find(SectionPlaneId id);
    [[nodiscard]] const SectionPlane* Find(SectionPlaneId id) const;
};

} // namespace LYR
