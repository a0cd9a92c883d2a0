#pragma once

// The store classes of NodeManagers, for the back end and its functors.

#include "corelib/nodes/lyr_internaltransform.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "render/geometry/lyr_internalbasicgeometry.h"
#include "render/geometry/lyr_internalgeometryrep.h"

#include <zyn/matrix.h>

#include <vector>

namespace LYR {

// The essences by key and handle. No lock: it changes on the engine thread only, while
// records are distributed; the render works read it on pool threads in between.
class LYR_API EntityManager final
{
public:
    EntityManager();
    // Takes the node managers from every essence first, so that their destructors reach
    // no manager.
    ~EntityManager();
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    // The key's essence, made when new; null when its handle no longer resolves.
    [[nodiscard]] InternalEssence* GetOrCreate(NodeKey key);
    // The key's handle, made when new.
    [[nodiscard]] Handle GetOrCreateHandle(NodeKey key);
    // Null for an unknown key or a stale handle.
    [[nodiscard]] InternalEssence* Lookup(NodeKey key) const { return m_resources.LookupResource(key); }
    [[nodiscard]] InternalEssence* LookupResource(NodeKey key) const { return m_resources.LookupResource(key); }
    // 0 for an unknown key.
    [[nodiscard]] Handle LookupHandle(NodeKey key) const { return m_resources.LookupHandle(key); }
    // Null for a stale, released or null handle.
    [[nodiscard]] InternalEssence* GetData(Handle handle) const { return m_resources.GetData(handle); }
    // Parks the key's essence (its fields reset, its managers forgotten) and frees its slot;
    // an unknown key does nothing.
    void Release(NodeKey key);
    // The live handles in creation order (a copy).
    [[nodiscard]] std::vector<Handle> GetActiveHandles() { return m_resources.GetActiveHandles(); }
    [[nodiscard]] std::size_t GetCount() const { return m_resources.GetCount(); }

private:
    ResourceManager<InternalEssence> m_resources;
};

// The essences' world matrices, one slot per essence key. No lock, as for the essences:
// slots come and go on the engine thread; the world-transform work writes the matrices.
class LYR_API WorldTransformManager final
{
public:
    WorldTransformManager();
    ~WorldTransformManager();
    WorldTransformManager(const WorldTransformManager&) = delete;
    WorldTransformManager& operator=(const WorldTransformManager&) = delete;

    // The key's handle; a new slot starts as the identity.
    [[nodiscard]] Handle GetOrCreateHandle(NodeKey key);
    [[nodiscard]] Handle LookupHandle(NodeKey key) const { return m_resources.LookupHandle(key); }
    [[nodiscard]] MbMatrix3D* LookupResource(NodeKey key) const
    {
        return MatrixOf(m_resources.LookupResource(key));
    }
    [[nodiscard]] MbMatrix3D* GetData(Handle handle) const { return MatrixOf(m_resources.GetData(handle)); }
    // Frees the key's slot and forgets the key; an unknown key does nothing.
    void Release(NodeKey key) { m_resources.RemoveResource(key); }
    [[nodiscard]] std::size_t GetCount() const { return m_resources.GetCount(); }

private:
    // The kernel's matrix has its own operator new, which the slots' placement new cannot use.
    struct Slot {
        MbMatrix3D m_matrix;
    };
    static MbMatrix3D* MatrixOf(Slot* slot) { return slot ? &slot->m_matrix : nullptr; }

    ResourceManager<Slot> m_resources;
};

class BasicGeometryManager final : public InternalNodeTable<InternalBasicGeometry>
{};

class TransformManager final : public InternalNodeTable<InternalTransform>
{};

} // namespace LYR
