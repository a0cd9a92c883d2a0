#pragma once

// The twin tables of the geometry back end: twins of one class by node key, in reused
// blocks behind handles, under one read-write lock; lookups may come from any thread.

#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "render/geometry/lyr_geometryresourcemanager.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace LYR {

namespace detail {

template <class T, class = void>
struct HasReleaseResources : std::false_type {
};
template <class T>
struct HasReleaseResources<T, std::void_t<decltype(std::declval<T&>().ReleaseResources())>> : std::true_type {
};

} // namespace detail

// A T with ReleaseResources() has it called when its key is released (under the table's
// lock, so it must not reach the table), so a parked twin keeps nothing of its old node
// alive until its slot is reused.
template <class T>
class InternalNodeTable
{
public:
    InternalNodeTable() = default;
    InternalNodeTable(const InternalNodeTable&) = delete;
    InternalNodeTable& operator=(const InternalNodeTable&) = delete;

    // The key's twin, made when new; null when its handle no longer resolves. A full table
    // throws through the handle table's assertion and keeps nothing for the key.
    [[nodiscard]] T* GetOrCreate(NodeKey key) { return m_resources.GetOrCreateResource(key); }

    [[nodiscard]] T* Lookup(NodeKey key) const { return m_resources.LookupResource(key); }

    // Drops the twin's content and frees its slot; an unknown key does nothing.
    void Release(NodeKey key)
    {
        m_resources.RemoveResource(key, [](T& twin) {
            if constexpr (detail::HasReleaseResources<T>::value)
                twin.ReleaseResources();
            else
                (void)twin;
        });
    }

    // The same as Lookup, under the name the back end's users know.
    [[nodiscard]] T* LookupResource(NodeKey key) const { return Lookup(key); }

    // The key's handle; 0 when the key is not stored.
    [[nodiscard]] Handle LookupHandle(NodeKey key) const { return m_resources.LookupHandle(key); }

    // The key's handle, made when new (for callers that keep handles).
    [[nodiscard]] Handle GetOrCreateHandle(NodeKey key) { return m_resources.GetOrCreateHandle(key); }

    // Null for a stale, released or null handle.
    [[nodiscard]] T* GetData(Handle handle) const { return m_resources.GetData(handle); }

    [[nodiscard]] std::size_t GetCount() const { return m_resources.GetCount(); }

private:
    ResourceManager<T, 16, ResourceReadWriteLock> m_resources;
};

// The store of one kind of geometry twin: its table and its dirty keys.
template <class T>
class GeometryResourceStore final : public GeometryResourceManager, public InternalNodeTable<T>
{
};

// The attribute twins; attributes are never loaded, so they have no dirty keys.
class AttributeManager final : public InternalNodeTable<InternalGeometryTraits>
{};

} // namespace LYR
