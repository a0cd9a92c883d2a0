#include "render/backend/lyr_renderworks.h"

#include "render/frontend/lyr_graphicsrenderer.h"

namespace LYR {

// The world-transform, bounding and ray-pick walks need the back-end entities; until those
// exist the works carry their inputs and run empty.

UpdateWorldTransformWork::UpdateWorldTransformWork() = default;
UpdateWorldTransformWork::~UpdateWorldTransformWork() = default;
void UpdateWorldTransformWork::Run() {}

UpdateBoundingSizeWork::UpdateBoundingSizeWork() = default;
UpdateBoundingSizeWork::~UpdateBoundingSizeWork() = default;
void UpdateBoundingSizeWork::Run() {}

ComputeBoundingSizeWork::ComputeBoundingSizeWork() = default;
ComputeBoundingSizeWork::~ComputeBoundingSizeWork() = default;
void ComputeBoundingSizeWork::Run() {}

PickLimitingVolumeWork::PickLimitingVolumeWork(GraphicsRenderer* renderer) : m_pRenderer(renderer) {}
PickLimitingVolumeWork::~PickLimitingVolumeWork() = default;
void PickLimitingVolumeWork::Run() {}

PickColorIdWork::PickColorIdWork(GraphicsRenderer* renderer) : m_pRenderer(renderer) {}
PickColorIdWork::~PickColorIdWork() = default;

void PickColorIdWork::Run()
{
    // Colour-id picking reads the frame itself; the queued events are only drained here.
    if (m_pRenderer)
        static_cast<void>(m_pRenderer->TakePickEvents());
}

} // namespace LYR
