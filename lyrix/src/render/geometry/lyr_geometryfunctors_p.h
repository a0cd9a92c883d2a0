#pragma once

// The node functors through which the engine makes, finds and drops the geometry twins:
// one per twin class, over that class's table.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"
#include "render/geometry/lyr_internalgeometryrep.h"

#include <type_traits>

namespace LYR {

class AbsRenderer;

// Manager is an InternalNodeTable of Backend; a GeometryResourceManager among its bases is
// handed to every twin made. Both pointers must outlive the functor's use.
template <class Backend, class Manager>
class NodeFunctor : public InternalNodeMaps
{
public:
    NodeFunctor(Manager* manager, AbsRenderer* renderer) : m_pManager(manager), m_pRenderer(renderer) {}

    InternalNodeBasic* Create(const std::shared_ptr<SceneModification>& record) override
    {
        Backend* twin = m_pManager->GetOrCreate(record->GetSubjectKey());
        if (!twin)
            return nullptr;
        twin->SetRenderer(m_pRenderer);
        if constexpr (std::is_base_of_v<GeometryResourceManager, Manager>)
            twin->SetManager(m_pManager);
        return twin;
    }
    [[nodiscard]] InternalNodeBasic* Lookup(NodeKey key) override { return m_pManager->Lookup(key); }
    void Destroy(NodeKey key) override { m_pManager->Release(key); }

private:
    Manager* m_pManager;
    AbsRenderer* m_pRenderer;
};

using GeometryRepFunctor = NodeFunctor<InternalGeometryRep, GeometryResourceStore<InternalGeometryRep>>;
using GeometryBufferFunctor = NodeFunctor<InternalGeometryBuffer, GeometryResourceStore<InternalGeometryBuffer>>;

} // namespace LYR
