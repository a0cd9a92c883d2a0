#include "render/backend/lyr_framegraphnodeimpl.h"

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
    if (!m_pManager || m_parentKey.IsNull())
        return nullptr;
    return m_pManager->LookupNode(m_parentKey);
}

void FrameGraphNodeImpl::SetParentKey(NodeKey key)
{
    if (key == m_parentKey)
        return;
    if (m_pManager && !m_parentKey.IsNull()) {
        if (FrameGraphNodeImpl* parent = m_pManager->LookupNode(m_parentKey))
            parent->RemoveChildKey(GetNodeKey());
    }
    m_parentKey = key;
    if (m_pManager && !key.IsNull()) {
        if (FrameGraphNodeImpl* parent = m_pManager->LookupNode(key))
            parent->AppendChildKey(GetNodeKey());
    }
}

void FrameGraphNodeImpl::AppendChildKey(NodeKey key)
{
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
    return it == m_nodes.end() ? nullptr : it->second.get();
}

void FrameGraphManager::AppendNode(NodeKey key, FrameGraphNodeImpl* node)
{
    std::unique_ptr<FrameGraphNodeImpl> owned(node);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes.emplace(key, std::move(owned));
}

void FrameGraphManager::ReleaseNode(NodeKey key)
{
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
