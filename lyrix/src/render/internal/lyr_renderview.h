#pragma once

// One view of one frame of the threaded renderer: what an initializer job found for a
// frame-graph leaf. Plain data; the render queue's owner deletes it after drawing.

namespace LYR {

class NodeManagers;
class Renderer;
class RenderingArea;

struct RenderView {
    NodeManagers* m_pNodeManagers = nullptr;
    Renderer* m_pRenderer = nullptr;
    // Null when no enabled surface selector lies on the leaf's path to the root.
    RenderingArea* m_pSurface = nullptr;
};

} // namespace LYR
