#pragma once

// The store classes of NodeManagers, for the back end and its functors.

#include "corelib/nodes/lyr_internaltransform.h"
#include "render/backend/lyr_framegraphnodeimpl.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "render/geometry/lyr_internalbasicgeometry.h"
#include "render/geometry/lyr_internalgeometryrep.h"

namespace LYR {

// Changed on the engine thread only; render works read it on pool threads between
// distributions.
class EntityManager final : public InternalNodeTable<InternalEssence>
{};

class BasicGeometryManager final : public InternalNodeTable<InternalBasicGeometry>
{};

class TransformManager final : public InternalNodeTable<InternalTransform>
{};

} // namespace LYR
