/*
 * Turns a kernel item into a mesh with a given sag and compares loaders, so that equal requests
 * can be recognised. CreateMesh passes a mesh item through and hands other items to
 * lyr_TessellateItem, while IsEqual rests on item identity and lyr_IsSameLoaderSag.
 */
#include "render/geometry/lyr_meshloader.h"

#include <zyn/item.h>
#include <zyn/mesh.h>
#include <zyn/spaceitem.h>

#include <algorithm>
#include <cmath>

namespace LYR {

namespace {
constexpr int kStepBySag = 1;
constexpr double kLoaderSagScale = 1e12;
} // namespace

MbMesh* lyr_TessellateItem(const MbItem& item, double sag)
{
    auto* mesh = new MbMesh(false);
    mesh->AttributesAssign(item);
    item.AttributesConvert(*mesh);
    mesh->SetItemName(item.GetItemName());
    mesh->SetRefItem(&item);
    try {
        item.CalculateMesh(MbStepData(kStepBySag, sag), MbFormNote(false, false, true, true, false), *mesh);
    } catch (...) {
        // A damaged item gives an empty picture rather than no answer.
        mesh->Flush();
    }
    return mesh;
}

bool lyr_IsSameLoaderSag(double a, double b)
{
    // Also settles two zero sags; past this line a zero can only face a non-zero value, which
    // never matches.
    if (a == b)
        return true;
    if (a == 0.0 || b == 0.0)
        return false;
    // Scaling the difference avoids a division: 1 and 1 + 5e-13 give about 0.5 <= 1 and match, 1
    // and 1 + 2e-12 give about 2 and do not.
    return std::fabs(a - b) * kLoaderSagScale <= std::min(std::fabs(a), std::fabs(b));
}

MeshLoader::MeshLoader(const MbItem* item, double sag) : m_item(item), m_sag(sag) {}

MeshLoader::~MeshLoader() = default;

const MbItem* MeshLoader::CreateMesh()
{
    if (!m_item)
        return nullptr;
    // The sag plays no part here, as a mesh is already tessellated.
    if (m_item->IsA() == st_Mesh)
        return m_item.get();
    return lyr_TessellateItem(*m_item, m_sag);
}

bool MeshLoader::IsEqual(const GeometryBuilder* other) const
{
    // A null or a builder of another type makes the cast null and so compares unequal.
    const auto* loader = dynamic_cast<const MeshLoader*>(other);
    return loader != nullptr && loader->m_item.get() == m_item.get() && lyr_IsSameLoaderSag(loader->m_sag, m_sag);
}

} // namespace LYR
