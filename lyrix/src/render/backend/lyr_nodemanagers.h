#pragma once

// The back-end stores of one renderer: the twins of frame-graph nodes, essences, transforms,
// geometries, representations, data buffers and vertex attributes, each found by node key
// or by handle. The component that owns the renderer owns them.

#include "corelib/lyr_export.h"

#include <memory>

namespace LYR {

class AttributeManager;
class BasicGeometryManager;
class EntityManager;
class FrameGraphManager;
class InternalGeometryBuffer;
class InternalGeometryRep;
class ObjectPickerManager;
class TransformManager;
class WorldTransformManager;
template <class T>
class GeometryResourceStore;

using GeometryRepManager = GeometryResourceStore<InternalGeometryRep>;
using GeometryBufferManager = GeometryResourceStore<InternalGeometryBuffer>;

class LYR_API NodeManagers
{
public:
    NodeManagers();
    // Deletes the entity manager first (its essences then reach no manager), then the
    // world-transform, frame-graph, geometry, representation, buffer, attribute and
    // transform managers, and last the object pickers.
    ~NodeManagers();
    NodeManagers(const NodeManagers&) = delete;
    NodeManagers& operator=(const NodeManagers&) = delete;

    [[nodiscard]] FrameGraphManager* GetFrameGraphManager() const;
    // The essences (InternalEssence).
    [[nodiscard]] EntityManager* GetEntityManager() const;
    // The essences' world matrices by essence key.
    [[nodiscard]] WorldTransformManager* GetWorldTransformManager() const;
    [[nodiscard]] BasicGeometryManager* GetBasicGeometryManager() const;
    [[nodiscard]] GeometryRepManager* GetGeometryRepManager() const;
    [[nodiscard]] GeometryBufferManager* GetGeometryBufferManager() const;
    [[nodiscard]] AttributeManager* GetAttributeManager() const;
    [[nodiscard]] TransformManager* GetTransformManager() const;
    // The object pickers' twins (InternalObjectPicker).
    [[nodiscard]] ObjectPickerManager* GetObjectPickerManager() const;

private:
    std::unique_ptr<FrameGraphManager> m_frameGraphManager;
    std::unique_ptr<EntityManager> m_entityManager;
    std::unique_ptr<WorldTransformManager> m_worldTransformManager;
    std::unique_ptr<BasicGeometryManager> m_basicGeometryManager;
    std::unique_ptr<GeometryRepManager> m_geometryRepManager;
    std::unique_ptr<GeometryBufferManager> m_geometryBufferManager;
    std::unique_ptr<AttributeManager> m_attributeManager;
    std::unique_ptr<TransformManager> m_transformManager;
    std::unique_ptr<ObjectPickerManager> m_objectPickerManager;
};

} // namespace LYR
