#pragma once

// The back-end store of one kind of geometry twin. So far it holds the dirty-key list the
// renderer turns into load jobs; the handle table of the twins joins it with the
// representation store.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <mutex>
#include <vector>

namespace LYR {

class LYR_API GeometryResourceManager
{
public:
    GeometryResourceManager();
    ~GeometryResourceManager();
    GeometryResourceManager(const GeometryResourceManager&) = delete;
    GeometryResourceManager& operator=(const GeometryResourceManager&) = delete;

    // Appends the key unless it is listed already (order of first marking).
    void AddDirtyKey(NodeKey key);
    // The listed keys; the list is left empty.
    [[nodiscard]] std::vector<NodeKey> TakeDirtyKeys();
    [[nodiscard]] std::vector<NodeKey> GetDirtyKeys() const;

private:
    mutable std::mutex m_mutex;
    std::vector<NodeKey> m_dirtyKeys;
};

} // namespace LYR
