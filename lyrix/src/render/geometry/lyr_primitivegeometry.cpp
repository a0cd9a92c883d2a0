/*
 * Controls when a primitive's mesh is built and when the drawing thread may see it. Setters and
 * builders go through one mutex in a shared guard, and a finished build ends by setting the ready
 * flag. The remaining methods serve the build itself: they create the attribute nodes, check that
 * the geometry is empty, lend a material and add strips.
 */
#include "render/geometry/lyr_primitivegeometry_p.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "rendering/lyr_material.h"

namespace LYR {

// The guard learns the private object here but the geometry only in InitBuffers.
// PrimitiveBuilder::CreateGeometry needs both, so it returns null in between.
PrimitiveGeometryPrivate::PrimitiveGeometryPrivate() : m_guard(std::make_shared<PrimitiveGuard>())
{
    m_guard->m_pPrivate = this;
    m_builtElsewhere = true;
    m_readyToDraw.store(false, std::memory_order_relaxed);
}

PrimitiveGeometryPrivate::~PrimitiveGeometryPrivate() = default;

void PrimitiveGeometryPrivate::InitBuffers()
{
    MeshGeometry& p = lyr_p();
    m_guard->m_pGeometry = &p;
    m_pVertexBuffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, &p);
    m_pVertexAttribute = new GeometryTraits(&p);
    m_pVertexAttribute->SetName(GeometryTraits::GetDefaultPositionName());
    m_pVertexAttribute->SetVertexBaseType(7);
    m_pVertexAttribute->SetVertexSize(3);
    m_pVertexAttribute->SetAttributeType(0);
    m_pVertexAttribute->SetGeometryBuffer(m_pVertexBuffer);
    m_pVertexAttribute->SetByteStride(3);
    p.AddGeometryTraits(m_pVertexAttribute);
    m_pIndexBuffer = new GeometryBuffer(GeometryBuffer::IndexBuffer, &p);
    m_pIndexAttribute = new GeometryTraits(&p);
    m_pIndexAttribute->SetAttributeType(1);
    m_pIndexAttribute->SetVertexBaseType(7);
    m_pIndexAttribute->SetGeometryBuffer(m_pIndexBuffer);
    p.AddGeometryTraits(m_pIndexAttribute);
}

void PrimitiveGeometryPrivate::BuildIfEmpty()
{
    if (IsReadyToDraw())
        return;
    // Triangles that are already there are kept and only published.
    if (lyr_p().IsEmpty())
        BuildMesh();
    PublishBuild();
}

void PrimitiveGeometryPrivate::UpdateGeometryLocked()
{
    MutexLocker lock(&m_guard->m_buildMutex);
    BuildIfEmpty();
}

void PrimitiveGeometryPrivate::DetachGuard()
{
    // Waits for a build in progress, so the pointers are not cleared under a running builder.
    MutexLocker lock(&m_guard->m_buildMutex);
    m_guard->m_pGeometry = nullptr;
    m_guard->m_pPrivate = nullptr;
}

void PrimitiveGeometryPrivate::CheckEmpty(bool wireframeToo) const
{
    MeshGeometry& p = lyr_p();
    // The qualified call bypasses virtual dispatch, so an override in a derived class does not
    // affect this check.
    if (!p.MeshGeometry::IsEmpty())
        lyr_Assert("p.MeshGeometry::IsEmpty()", __FILE__, __LINE__);
    if (wireframeToo && !p.IsWireframeEmpty())
        lyr_Assert("p.IsWireframeEmpty()", __FILE__, __LINE__);
}

// A new material has no owner until a strip takes it, so each call needs a matching
// ReleaseBuildMaterial after the build.
Material* PrimitiveGeometryPrivate::BuildMaterial()
{
    MeshGeometry& p = lyr_p();
    return p.HasMaterial() ? p.GetHeadMaterial() : new Material;
}

void PrimitiveGeometryPrivate::ReleaseBuildMaterial(Material* material)
{
    // A head material is still registered with the geometry and therefore survives; a new one goes
    // only if nothing uses it.
    if (material && !lyr_p().HasMaterialById(material->GetUniqueKey()) && material->IsMaterialUnused())
        delete material;
}

void PrimitiveGeometryPrivate::AddStrip(Material* material, const std::vector<unsigned>& strip)
{
    if (strip.empty())
        return;
    (void)lyr_p().AddTriangles(TriangleStrip, material, strip.data(), strip.size(), 0, 0.0);
}

} // namespace LYR
