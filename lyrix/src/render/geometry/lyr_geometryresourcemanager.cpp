/*
 * Guards a list of node keys with one mutex held for the whole of each call, so a key marked from
 * another thread while the list is taken lands either in that batch or in the next.
 */
#include "render/geometry/lyr_geometryresourcemanager.h"

#include <algorithm>

namespace LYR {

GeometryResourceManager::GeometryResourceManager() = default;

GeometryResourceManager::~GeometryResourceManager() = default;

void GeometryResourceManager::AddDirtyKey(NodeKey key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_dirtyKeys.begin(), m_dirtyKeys.end(), key) == m_dirtyKeys.end())
        m_dirtyKeys.push_back(key);
}

std::vector<NodeKey> GeometryResourceManager::TakeDirtyKeys()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<NodeKey> keys;
    keys.swap(m_dirtyKeys);
    return keys;
}

std::vector<NodeKey> GeometryResourceManager::GetDirtyKeys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dirtyKeys;
}

} // namespace LYR
