#pragma once

// The jobs the graphics renderer hands the engine each tick, and its two picking jobs. Their
// inputs come through setters: the renderer sets them when its node managers or its scene
// root change, on the engine thread, never while the jobs run.

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/lyr_export.h"
#include "corelib/resources/lyr_handleprivate.h"

#include <cstdint>
#include <vector>

namespace LYR {

class GraphicsRenderer;
class InternalEssence;
class NodeManagers;

// The wall time the world-transform, bounding computation and bounding update works have
// spent in their runs in this process, added up (for benchmarks).
LYR_API std::int64_t lyr_BoundingWorksNanoseconds();

// Propagates world transforms down from the root essence, depth first: an essence's world
// matrix is its enabled transform's matrix followed by its parent's world matrix (the
// parent's alone without one). The root starts from its parent's world matrix, if any.
class LYR_API UpdateWorldTransformWork : public LyrixWork
{
public:
    UpdateWorldTransformWork();
    ~UpdateWorldTransformWork() override;
    void Run() override;

    void SetRoot(InternalEssence* root) { m_pRoot = root; }
    [[nodiscard]] InternalEssence* GetRoot() const { return m_pRoot; }

private:
    InternalEssence* m_pRoot = nullptr;
};

// Turns every live essence's local sphere into its world spheres through its world matrix.
// It walks the essence manager of the node managers it is given.
class LYR_API UpdateBoundingSizeWork : public LyrixWork
{
public:
    UpdateBoundingSizeWork();
    ~UpdateBoundingSizeWork() override;
    void Run() override;

    void SetNodeManagers(NodeManagers* managers) { m_pNodeManagers = managers; }
    [[nodiscard]] NodeManagers* GetNodeManagers() const { return m_pNodeManagers; }

private:
    NodeManagers* m_pNodeManagers = nullptr;
};

// Computes the local spheres of the essences' geometry from their position attributes, from
// the root down; subtrees of an essence with two or more children run in parallel (the
// calling pool thread takes part). An essence's sphere is recomputed only when its
// buffer, attribute, geometry, representation or the essence itself says it changed.
// Vertices outside the buffer's data are not read; an attribute that is not three or more
// floats ends the computation for the essence and everything below it.
class LYR_API ComputeBoundingSizeWork : public LyrixWork
{
public:
    ComputeBoundingSizeWork();
    ~ComputeBoundingSizeWork() override;
    void Run() override;

    void SetRoot(InternalEssence* root) { m_pRoot = root; }
    [[nodiscard]] InternalEssence* GetRoot() const { return m_pRoot; }
    void SetNodeManagers(NodeManagers* managers) { m_pNodeManagers = managers; }
    [[nodiscard]] NodeManagers* GetNodeManagers() const { return m_pNodeManagers; }

private:
    InternalEssence* m_pRoot = nullptr;
    NodeManagers* m_pNodeManagers = nullptr;
};

// The bounding computation of one essence and its subtree, as the parallel map applies it to
// each child. The managers must outlive the call.
class LYR_API UpdateBoundFunctor
{
public:
    explicit UpdateBoundFunctor(NodeManagers* managers) : m_pNodeManagers(managers) {}
    void operator()(InternalEssence* essence) const;

private:
    NodeManagers* m_pNodeManagers;
};

// Ray picking over the renderer's queued mouse events: each event's ray is tested against the
// triangles of every entity that has an object picker (or an ancestor with one), on the thread
// pool with the calling thread taking part, and the pickers hit hear of presses, releases,
// clicks and drags. Events that give no ray (a window without pixels, a singular view) are
// consumed without a report. `renderer` must outlive the work.
class LYR_API PickLimitingVolumeWork : public LyrixWork
{
public:
    explicit PickLimitingVolumeWork(GraphicsRenderer* renderer);
    ~PickLimitingVolumeWork() override;
    // Never throws.
    void Run() override;

    // The handle of the picker that took the last press; 0 when none.
    [[nodiscard]] Handle GetCurrentPicker() const { return m_currentPicker; }

    [[nodiscard]] GraphicsRenderer* GetRenderer() const { return m_pRenderer; }
    void SetRoot(InternalEssence* root) { m_pRoot = root; }
    [[nodiscard]] InternalEssence* GetRoot() const { return m_pRoot; }
    void SetNodeManagers(NodeManagers* managers) { m_pNodeManagers = managers; }
    [[nodiscard]] NodeManagers* GetNodeManagers() const { return m_pNodeManagers; }

private:
    void Pick();

    GraphicsRenderer* m_pRenderer;
    InternalEssence* m_pRoot = nullptr;
    NodeManagers* m_pNodeManagers = nullptr;
    Handle m_currentPicker = 0;
    std::vector<Handle> m_hoveredPickers;
    std::vector<Handle> m_pickersToClear;
};

// Colour-id picking happens in the frame itself; this job only drains the queued events.
// `renderer` must outlive the work.
class LYR_API PickColorIdWork : public LyrixWork
{
public:
    explicit PickColorIdWork(GraphicsRenderer* renderer);
    ~PickColorIdWork() override;
    void Run() override;

    [[nodiscard]] GraphicsRenderer* GetRenderer() const { return m_pRenderer; }
    void SetRoot(InternalEssence* root) { m_pRoot = root; }
    [[nodiscard]] InternalEssence* GetRoot() const { return m_pRoot; }
    void SetNodeManagers(NodeManagers* managers) { m_pNodeManagers = managers; }
    [[nodiscard]] NodeManagers* GetNodeManagers() const { return m_pNodeManagers; }

private:
    GraphicsRenderer* m_pRenderer;
    InternalEssence* m_pRoot = nullptr;
    NodeManagers* m_pNodeManagers = nullptr;
};

} // namespace LYR
