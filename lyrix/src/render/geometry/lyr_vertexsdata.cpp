#include "render/geometry/lyr_vertexsdata_p.h"

#include "corelib/kernel/lyr_color.h"
#include "rendering/lyr_material.h"

namespace LYR {

VertexsData::VertexsData() : m_material(std::make_unique<Material>(Color(0, 0, 0, 255))) {}

VertexsData::~VertexsData() = default;

void VertexsData::AddPoint(float x, float y, float z, unsigned id)
{
    AddPolyline({x, y, z}, id);
}

} // namespace LYR
