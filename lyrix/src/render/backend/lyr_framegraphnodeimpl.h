#pragma once

// The back-end twins of frame-graph nodes, their store and the node maps that make them.
// The twins only record the tree (parent and child keys); the threaded renderer reads it.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/internal/lyr_internalnode.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace LYR {

class AbsRenderer;
class FrameGraphManager;
class Object;
class RenderingArea;

class LYR_API FrameGraphNodeImpl : public InternalNode
{
public:
    enum NodeType : int { FrameGraphNodeType = 0, SurfaceSelectorType = 15 };

    FrameGraphNodeImpl();
    ~FrameGraphNodeImpl() override;

    // Takes the parent key of the created record (SetParentKey).
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] int GetNodeType() const { return m_nodeType; }
    [[nodiscard]] NodeKey GetParentKey() const { return m_parentKey; }
    // The parent's twin in the manager, or null.
    [[nodiscard]] FrameGraphNodeImpl* GetParent() const;
    [[nodiscard]] std::vector<NodeKey> GetChildKeys() const { return m_childKeys; }
    // Leaves the old parent's child list and joins the new one's when the manager holds it.
    void SetParentKey(NodeKey key);
    void AppendChildKey(NodeKey key);
    void RemoveChildKey(NodeKey key);

    // Not owned; set by the functor that creates the twin.
    void SetFrameGraphManager(FrameGraphManager* manager) { m_pManager = manager; }
    [[nodiscard]] FrameGraphManager* GetFrameGraphManager() const { return m_pManager; }

protected:
    explicit FrameGraphNodeImpl(int nodeType);

private:
    int m_nodeType;
    NodeKey m_parentKey;
    std::vector<NodeKey> m_childKeys;
    FrameGraphManager* m_pManager = nullptr;
};

class LYR_API RenderSurfaceSelectorImpl final : public FrameGraphNodeImpl
{
public:
    RenderSurfaceSelectorImpl();
    ~RenderSurfaceSelectorImpl() override;

    // The parent key, then the surface (the record's window or off-screen area, null for
    // anything else), the external target size and the pixel ratio; a window also gives the
    // surface size.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;
    // Applies "surface" (a window or off-screen area; anything else clears it),
    // "surfacePixelRatio" and "externalRenderTargetSize" (an IntRect, of which the size counts);
    // "enabled" goes to the base, other names are ignored.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;

    // The surface the views below it are drawn into; null until one is set. Not owned.
    [[nodiscard]] RenderingArea* GetSurface() const { return m_pSurface; }
    void SetSurface(RenderingArea* surface) { m_pSurface = surface; }
    // The external size when both of its components are 0 or more, else the surface's size when
    // both of those are, else (-1, -1).
    [[nodiscard]] Size RenderTargetSize() const;
    [[nodiscard]] Size GetExternalRenderTargetSize() const { return m_externalRenderTargetSize; }
    [[nodiscard]] Size GetSurfaceSize() const { return m_surfaceSize; }
    [[nodiscard]] float GetSurfacePixelRatio() const { return m_pixelRatio; }

private:
    void TakeSurface(Object* surfaceObject);

    RenderingArea* m_pSurface = nullptr;
    Size m_externalRenderTargetSize{-1, -1};
    Size m_surfaceSize{0, 0};
    float m_pixelRatio = 0.0f;
};

// The frame-graph twins by key; owns them. Any thread.
class LYR_API FrameGraphManager
{
public:
    FrameGraphManager();
    ~FrameGraphManager();
    FrameGraphManager(const FrameGraphManager&) = delete;
    FrameGraphManager& operator=(const FrameGraphManager&) = delete;

    [[nodiscard]] bool Contains(NodeKey key) const;
    [[nodiscard]] FrameGraphNodeImpl* LookupNode(NodeKey key) const;
    // Takes `node`; a key already held keeps its node and `node` is deleted.
    void AppendNode(NodeKey key, FrameGraphNodeImpl* node);
    // Deletes the key's node; an unknown key does nothing.
    void ReleaseNode(NodeKey key);
    [[nodiscard]] std::size_t GetCount() const;

private:
    mutable std::mutex m_mutex;
    std::map<NodeKey, std::unique_ptr<FrameGraphNodeImpl>> m_nodes;
};

// The node maps of one frame-graph class: Impl twins in the manager, given the renderer.
// Both pointers must outlive the functor's use.
template <class Impl>
class FrameGraphNodeFunctor final : public InternalNodeMaps
{
public:
    FrameGraphNodeFunctor(FrameGraphManager* manager, AbsRenderer* renderer)
        : m_pManager(manager), m_pRenderer(renderer)
    {
    }

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override;
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override { return m_pManager->LookupNode(key); }
    void Destroy(NodeKey key) override { m_pManager->ReleaseNode(key); }

private:
    FrameGraphManager* m_pManager;
    AbsRenderer* m_pRenderer;
};

template <class Impl>
InternalNodeBasic* FrameGraphNodeFunctor<Impl>::Create(const std::shared_ptr<SceneModification>& record)
{
    if (!record)
        return nullptr;
    const NodeKey key = record->GetSubjectKey();
    if (FrameGraphNodeImpl* existing = m_pManager->LookupNode(key))
        return existing;
    auto* node = new Impl();
    node->SetFrameGraphManager(m_pManager);
    node->SetRenderer(m_pRenderer);
    m_pManager->AppendNode(key, node);
    return node;
}

} // namespace LYR
