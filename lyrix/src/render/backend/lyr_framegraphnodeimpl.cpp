/*
 * Keeps the back-end copy of the frame-graph tree in step with the scene's records. Each twin
 * stores its parent's and children's keys and turns a parent key into a pointer through the
 * manager only when it needs one, so twins may arrive in different orders. The surface selector
 * adds the render target, filled from the created record and later changed one property at a time.
 * The manager owns the twins and guards its map with one mutex, held for the map access but not
 * while a returned twin is used.
 */
#include "render/backend/lyr_framegraphnodeimpl.h"

#include "corelib/kernel/lyr_variant.h"
#include "render/framegraph/lyr_rendersurfaceselector.h"
#include "viewer/lyr_renderingarea.h"
#include "viewer/lyr_window.h"

#include <cstring>

#include <algorithm>

namespace LYR {

FrameGraphNodeImpl::FrameGraphNodeImpl() : FrameGraphNodeImpl(FrameGraphNodeType) {}

FrameGraphNodeImpl::FrameGraphNodeImpl(int nodeType) : InternalNode(ReadOnly), m_nodeType(nodeType) {}

FrameGraphNodeImpl::~FrameGraphNodeImpl() = default;

void FrameGraphNodeImpl::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    if (const auto created = lyr_RecordCast<NCreatedModificationBasic>(record))
        SetParentKey(created->GetParentKey());
}

FrameGraphNodeImpl* FrameGraphNodeImpl::GetParent() const
{
    // A null key means a root. A key whose twin is not in the manager also gives null.
    if (!m_pManager || m_parentKey.IsNull())
        return nullptr;
    return m_pManager->LookupNode(m_parentKey);
}

void FrameGraphNodeImpl::SetParentKey(NodeKey key)
{
    if (key == m_parentKey)
        return;
    // The old link is undone while m_parentKey still names the old parent. Moving from A to B
    // erases this key from A's list, then adds it to B's.
    if (m_pManager && !m_parentKey.IsNull()) {
        if (FrameGraphNodeImpl* parent = m_pManager->LookupNode(m_parentKey))
            parent->RemoveChildKey(GetNodeKey());
    }
    // Stored even when no twin answers to the key, so GetParent can find the parent once it is in
    // the manager.
    m_parentKey = key;
    if (m_pManager && !key.IsNull()) {
        if (FrameGraphNodeImpl* parent = m_pManager->LookupNode(key))
            parent->AppendChildKey(GetNodeKey());
    }
}

void FrameGraphNodeImpl::AppendChildKey(NodeKey key)
{
    // A key is listed once, in order of joining: with [4, 7], appending 7 changes nothing and
    // appending 9 gives [4, 7, 9].
    if (std::find(m_childKeys.begin(), m_childKeys.end(), key) == m_childKeys.end())
        m_childKeys.push_back(key);
}

void FrameGraphNodeImpl::RemoveChildKey(NodeKey key)
{
    const auto it = std::find(m_childKeys.begin(), m_childKeys.end(), key);
    if (it != m_childKeys.end())
        m_childKeys.erase(it);
}

RenderSurfaceSelectorImpl::RenderSurfaceSelectorImpl() : FrameGraphNodeImpl(SurfaceSelectorType) {}

RenderSurfaceSelectorImpl::~RenderSurfaceSelectorImpl() = default;

void RenderSurfaceSelectorImpl::TakeSurface(Object* surfaceObject)
{
    // A rendering area is a window or an off-screen area; any other object names none.
    m_pSurface = dynamic_cast<RenderingArea*>(surfaceObject);
    if (const auto* window = dynamic_cast<const Window*>(surfaceObject)) {
        if (m_pSurface && m_pSurface->GetRenderingAreaClass() == RenderingArea::AreaWindow) {
            // The size is the difference of the edges: left 100, right 900, top 50 and bottom 650
            // give 800 x 600.
            const IntRect geometry = window->GetGeometry();
            m_surfaceSize = Size(geometry.GetRight() - geometry.GetLeft(), geometry.GetBottom() - geometry.GetTop());
        }
    }
}

void RenderSurfaceSelectorImpl::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    // The base reads only the parent key, through the basic record type, so the tree link is made
    // even if the typed cast below fails.
    FrameGraphNodeImpl::InitFromCreatedRecord(record);
    const auto created = lyr_RecordCast<NCreatedModification<RenderSurfaceSelectorData>>(record);
    if (!created)
        return;
    TakeSurface(created->m_data.m_surfaceObject);
    m_externalRenderTargetSize = created->m_data.m_externalRenderTargetSize;
    m_pixelRatio = created->m_data.m_surfacePixelRatio;
}

void RenderSurfaceSelectorImpl::OnModification(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated) {
        FrameGraphNodeImpl::OnModification(record);
        return;
    }
    const String name = updated->GetPropertyName();
    const Variant& value = updated->PeekValue();
    if (std::strcmp(name.c_str(), "surface") == 0) {
        // A value of another type is passed on as null, and dynamic_cast of null is null, which
        // clears the surface.
        TakeSurface(value.GetType() == VariantType::ObjectPtr ? value.GetObjectPtr() : nullptr);
    } else if (std::strcmp(name.c_str(), "surfacePixelRatio") == 0) {
        const VariantType type = value.GetType();
        // Unlike the surface, a ratio of an unsuitable type is ignored and the last one stays; the
        // external size below behaves the same way.
        if (type == VariantType::Float || type == VariantType::Double || type == VariantType::Int)
            m_pixelRatio = value.GetFloat();
    } else if (std::strcmp(name.c_str(), "externalRenderTargetSize") == 0) {
        if (value.GetType() == VariantType::IntRect)
            m_externalRenderTargetSize = value.GetIntRect().GetSize();
    } else {
        FrameGraphNodeImpl::OnModification(record);
    }
}

Size RenderSurfaceSelectorImpl::RenderTargetSize() const
{
    // A negative component means "not set", which is the initial state. An external size of (0, 0)
    // therefore wins over an 800 x 600 surface, while (640, -1) falls through to the surface.
    if (m_externalRenderTargetSize.GetWidth() >= 0 && m_externalRenderTargetSize.GetHeight() >= 0)
        return m_externalRenderTargetSize;
    if (m_pSurface) {
        const Size size = m_pSurface->GetSize();
        if (size.GetWidth() >= 0 && size.GetHeight() >= 0)
            return size;
    }
    return Size(-1, -1);
}

FrameGraphManager::FrameGraphManager() = default;

FrameGraphManager::~FrameGraphManager() = default;

bool FrameGraphManager::Contains(NodeKey key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.count(key) != 0;
}

FrameGraphNodeImpl* FrameGraphManager::LookupNode(NodeKey key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_nodes.find(key);
    // The manager keeps ownership: the pointer is good until ReleaseNode is called for this key or
    // the manager is destroyed.
    return it == m_nodes.end() ? nullptr : it->second.get();
}

void FrameGraphManager::AppendNode(NodeKey key, FrameGraphNodeImpl* node)
{
    // Ownership is taken before anything can throw, so the twin is also freed if locking or
    // inserting fails.
    std::unique_ptr<FrameGraphNodeImpl> owned(node);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes.emplace(key, std::move(owned));
}

void FrameGraphManager::ReleaseNode(NodeKey key)
{
    // Declared outside the locked block so the twin outlives the lock and is deleted on return.
    // LookupNode further down takes the same non-recursive mutex, so it must not be called inside
    // the block.
    std::unique_ptr<FrameGraphNodeImpl> node;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_nodes.find(key);
        if (it == m_nodes.end())
            return;
        node = std::move(it->second);
        m_nodes.erase(it);
    }
    // The parent forgets it; its children keep their parent key for a twin that may come back.
    if (FrameGraphNodeImpl* parent = LookupNode(node->GetParentKey()))
        parent->RemoveChildKey(key);
}

std::size_t FrameGraphManager::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.size();
}

} // namespace LYR
