#include "render/backend/lyr_nodemanagers.h"

#include "render/backend/lyr_nodemanagers_p.h"

namespace LYR {

NodeManagers::NodeManagers()
    : m_frameGraphManager(std::make_unique<FrameGraphManager>()),
      m_entityManager(std::make_unique<EntityManager>()),
      m_basicGeometryManager(std::make_unique<BasicGeometryManager>()),
      m_geometryRepManager(std::make_unique<GeometryRepManager>()),
      m_geometryBufferManager(std::make_unique<GeometryBufferManager>()),
      m_attributeManager(std::make_unique<AttributeManager>()),
      m_transformManager(std::make_unique<TransformManager>())
{
}

NodeManagers::~NodeManagers()
{
    m_entityManager.reset();
    m_frameGraphManager.reset();
    m_basicGeometryManager.reset();
    m_geometryRepManager.reset();
    m_geometryBufferManager.reset();
    m_attributeManager.reset();
    m_transformManager.reset();
}

FrameGraphManager* NodeManagers::GetFrameGraphManager() const
{
    return m_frameGraphManager.get();
}

EntityManager* NodeManagers::GetEntityManager() const
{
    return m_entityManager.get();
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

} // namespace LYR
