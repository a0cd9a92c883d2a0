/*
 * Carries a mesh from a pool thread to the geometry: the generator tessellates its item and puts
 * the result into a slot that both share. One mutex guards the slot's mesh and its closed flag
 * together, so a mesh arriving after Close is refused instead of kept.
 */
#include "render/geometry/lyr_meshbuilder.h"

#include "render/geometry/lyr_meshloader.h"

#include <zyn/item.h>
#include <zyn/mesh.h>

#include <cmath>

namespace LYR {

bool PendingMeshSlot::Put(const MbItem* mesh)
{
    SPtr<const MbItem> incoming(mesh);
    SPtr<const MbItem> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return false;
        previous = std::move(m_mesh);
        m_mesh = std::move(incoming);
    }
    // Released outside the lock: the last reference may delete a whole mesh.
    return true;
}

SPtr<const MbItem> PendingMeshSlot::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_mesh);
}

bool PendingMeshSlot::HasMesh() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_mesh);
}

void PendingMeshSlot::Close()
{
    // Declared before the lock and so destroyed after it: the old mesh is released with the mutex
    // free again.
    SPtr<const MbItem> previous;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    previous = std::move(m_mesh);
}

bool PendingMeshSlot::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

MeshBuilder::MeshBuilder(std::shared_ptr<PendingMeshSlot> slot, const MbItem* item, double sag)
    : m_slot(std::move(slot)), m_item(item), m_sag(sag)
{
}

MeshBuilder::~MeshBuilder() = default;

std::vector<float> MeshBuilder::GenerateData()
{
    // The closed check only spares the tessellation; the slot may still close meanwhile, which Put
    // checks under its lock.
    if (!m_item || !m_slot || m_slot->IsClosed())
        return {};
    if (m_item->IsA() == st_Mesh) {
        m_slot->Put(m_item.get());
        return {};
    }
    // The slot takes the first reference; a closed slot lets it go again at once.
    SPtr<const MbItem> mesh(lyr_TessellateItem(*m_item, m_sag));
    m_slot->Put(mesh.get());
    return {};
}

bool MeshBuilder::IsEqual(const GeometryBufferDataGenerator* other) const
{
    const auto* builder = dynamic_cast<const MeshBuilder*>(other);
    return builder != nullptr && builder->m_item.get() == m_item.get() &&
           std::fabs(builder->m_sag - m_sag) <= kVisualSagTolerance;
}

} // namespace LYR
