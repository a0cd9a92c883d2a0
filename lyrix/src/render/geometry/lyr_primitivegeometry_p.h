#pragma once

// What the five parametric primitives share: the build mutex (in a guard that builders
// share, so that a builder outliving its geometry builds nothing), the buffer and attribute
// nodes, and the rebuild protocol of the setters.

#include "corelib/thread/lyr_mutex.h"
#include "render/geometry/lyr_meshgeometry_p.h"

#include <memory>
#include <vector>

namespace LYR {

namespace detail {
inline constexpr double kPi = 3.14159265358979323846;
} // namespace detail

class GeometryBuffer;
class GeometryTraits;
class PrimitiveGeometryPrivate;

// Meshes above this many vertices are refused: their indices would not survive the float
// index data of the attribute buffers.
constexpr double kMaxPrimitiveVertices = 16777216.0;

struct LYR_API PrimitiveGuard {
    Mutex m_buildMutex;
    // Cleared by the geometry's destructor under the build mutex.
    MeshGeometry* m_pGeometry = nullptr;
    PrimitiveGeometryPrivate* m_pPrivate = nullptr;
};

class LYR_API PrimitiveGeometryPrivate : public MeshGeometryPrivate
{
public:
    PrimitiveGeometryPrivate();
    ~PrimitiveGeometryPrivate() override;

    // The buffer and attribute nodes, children of the geometry.
    void InitBuffers();
    // With the build mutex held: builds when not built yet and publishes the mesh to the
    // drawing thread. Once published the mesh is not read again here (the drawing thread
    // writes its drawing state without a lock).
    void BuildIfEmpty();
    // With the build mutex held, after a build.
    void PublishBuild() { m_readyToDraw.store(true, std::memory_order_release); }
    // Locks the build mutex, builds when empty.
    void UpdateGeometryLocked();
    // The destructor's first step: no builder reaches the geometry afterwards.
    void DetachGuard();

    // The common checks (lyr_Assert "p.MeshGeometry::IsEmpty()", and "p.IsWireframeEmpty()"
    // when `wireframeToo`).
    void CheckEmpty(bool wireframeToo) const;
    // The head material, or a new default one.
    Material* BuildMaterial();
    // Drops a material made for a build that used none.
    void ReleaseBuildMaterial(Material* material);
    void AddStrip(Material* material, const std::vector<unsigned>& strip);

    virtual void BuildMesh() = 0;

    std::shared_ptr<PrimitiveGuard> m_guard;
    GeometryBuffer* m_pVertexBuffer = nullptr;
    GeometryTraits* m_pVertexAttribute = nullptr;
    GeometryBuffer* m_pIndexBuffer = nullptr;
    GeometryTraits* m_pIndexAttribute = nullptr;
};

// The setter protocol: under the build mutex compare, store, clear, drop the box when asked,
// build; the caller emits afterwards. False when nothing changed.
template <class Store>
bool lyr_RebuildWith(PrimitiveGeometryPrivate& d, bool changed, bool dropBox, Store&& store)
{
    MutexLocker lock(&d.m_guard->m_buildMutex);
    if (!changed)
        return false;
    store();
    d.lyr_p().Clear();
    if (dropBox)
        d.m_pBoundingBox.reset();
    d.BuildMesh();
    d.PublishBuild();
    return true;
}

} // namespace LYR
