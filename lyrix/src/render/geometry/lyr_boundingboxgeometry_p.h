#pragma once

#include "corelib/kernel/lyr_color.h"
#include "corelib/thread/lyr_mutex.h"
#include "render/geometry/lyr_boundingboxgeometry.h"
#include "render/geometry/lyr_wireframegeometry_p.h"

#include <zyn/box.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace LYR {

class LYR_API BoundingBoxGeometryPrivate : public WireframeGeometryPrivate
{
public:
    BoundingBoxGeometryPrivate();

    [[nodiscard]] BoundingBoxGeometry& lyr_p() const
    {
        return static_cast<BoundingBoxGeometry&>(NodePrivate::lyr_p());
    }

    // Under m_mutex: follows the segment box; true when the edges were rebuilt.
    bool UpdateBoundingBox();
    void BuildWireFrameBox();
    [[nodiscard]] Color* ColorOf(AxisOrientation axis);

    // Guards the segment, colours, stored box and edges against a concurrent rebuild.
    mutable Mutex m_mutex;
    std::atomic<bool> m_computing{false};
    const SceneSegment* m_segment = nullptr;
    Color m_colorX{255, 0, 0, 255};
    Color m_colorY{0, 255, 0, 255};
    Color m_colorZ{0, 0, 255, 255};
    MbCube m_box;
    // Guards the renderer's cached box.
    std::mutex m_cacheMutex;
    // How the segment's box is asked for (the segment's GetBoundingBox; tests stand in for it).
    std::function<MbCube(const SceneSegment*)> m_querySegmentBox;
};

} // namespace LYR
