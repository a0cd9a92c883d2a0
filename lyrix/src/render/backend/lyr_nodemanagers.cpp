/*
 * Creates the nine stores of one renderer and hands out plain pointers to them, valid as long as
 * the NodeManagers object lives. It also defines how the entity and world-transform managers take
 * and give back slots. An essence's twin and its matrix sit in separate stores under the same node
 * key and are freed separately: InternalEssence::Cleanup releases the matrix,
 * EntityManager::Release the twin.
 */
#include "render/backend/lyr_nodemanagers.h"

#include "render/backend/lyr_nodemanagers_p.h"
#include "render/picking/lyr_objectpickermanager_p.h"

namespace LYR {

NodeManagers::NodeManagers()
    : m_frameGraphManager(std::make_unique<FrameGraphManager>()),
      m_entityManager(std::make_unique<EntityManager>()),
      m_worldTransformManager(std::make_unique<WorldTransformManager>()),
      m_basicGeometryManager(std::make_unique<BasicGeometryManager>()),
      m_geometryRepManager(std::make_unique<GeometryRepManager>()),
      m_geometryBufferManager(std::make_unique<GeometryBufferManager>()),
      m_attributeManager(std::make_unique<AttributeManager>()),
      m_transformManager(std::make_unique<TransformManager>()),
      m_objectPickerManager(std::make_unique<ObjectPickerManager>())
{
}

NodeManagers::~NodeManagers()
{
    // The explicit resets set the order. Left to the language, members would die in reverse order
    // of declaration, pickers first and the essences only just before the frame graph.
    m_entityManager.reset();
    m_worldTransformManager.reset();
    m_frameGraphManager.reset();
    m_basicGeometryManager.reset();
    m_geometryRepManager.reset();
    m_geometryBufferManager.reset();
    m_attributeManager.reset();
    m_transformManager.reset();
    m_objectPickerManager.reset();
}

ObjectPickerManager* NodeManagers::GetObjectPickerManager() const
{
    return m_objectPickerManager.get();
}

FrameGraphManager* NodeManagers::GetFrameGraphManager() const
{
    return m_frameGraphManager.get();
}

EntityManager* NodeManagers::GetEntityManager() const
{
    return m_entityManager.get();
}

WorldTransformManager* NodeManagers::GetWorldTransformManager() const
{
    return m_worldTransformManager.get();
}

BasicGeometryManager* NodeManagers::GetBasicGeometryManager() const
{
    return m_basicGeometryManager.get();
}

GeometryRepManager* NodeManagers::GetGeometryRepManager() const
{
    return m_geometryRepManager.get();
}

GeometryBufferManager* NodeManagers::GetGeometryBufferManager() const
{
    return m_geometryBufferManager.get();
}

AttributeManager* NodeManagers::GetAttributeManager() const
{
    return m_attributeManager.get();
}

TransformManager* NodeManagers::GetTransformManager() const
{
    return m_transformManager.get();
}

// ---- EntityManager ------------------------------------------------------------------------

EntityManager::EntityManager() = default;

EntityManager::~EntityManager()
{
    // Each essence's destructor runs Cleanup, which would use the managers to reach other essences
    // in this dying store. With the pointer cleared beforehand, it only resets its own fields when
    // m_resources goes.
    for (const Handle handle : m_resources.GetActiveHandles()) {
        if (InternalEssence* essence = m_resources.GetData(handle))
            essence->SetNodeManagers(nullptr);
    }
}

InternalEssence* EntityManager::GetOrCreate(NodeKey key)
{
    return m_resources.GetData(m_resources.GetOrCreateHandle(key));
}

Handle EntityManager::GetOrCreateHandle(NodeKey key)
{
    return m_resources.GetOrCreateHandle(key);
}

void EntityManager::Release(NodeKey key)
{
    // Done while the key still leads to the twin. The slot may be reused, so nothing of the old
    // essence should stay in it.
    if (InternalEssence* essence = m_resources.LookupResource(key))
        essence->ReleaseResources();
    m_resources.RemoveResource(key);
}

// ---- WorldTransformManager ------------------------------------------------------------------

WorldTransformManager::WorldTransformManager() = default;

WorldTransformManager::~WorldTransformManager() = default;

Handle WorldTransformManager::GetOrCreateHandle(NodeKey key)
{
    // A known key returns before the reset below, so asking again for an essence's slot keeps the
    // matrix already computed for it.
    const Handle known = m_resources.LookupHandle(key);
    if (known != 0)
        return known;
    // A reused slot still holds its last essence's matrix.
    const Handle handle = m_resources.GetOrCreateHandle(key);
    if (MbMatrix3D* matrix = MatrixOf(m_resources.GetData(handle)))
        matrix->Init();
    return handle;
}

} // namespace LYR
