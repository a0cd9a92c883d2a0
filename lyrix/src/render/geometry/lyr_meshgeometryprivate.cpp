/*
 * Gathers the index lists of a mesh by level of detail and material, and unrolls strips and fans
 * into separate triangles. GroupFor finds or makes the group for a level and material, Add appends
 * lists to one of the group's three parts, and Close moves those parts into the level's single
 * index array. Offsets count from the start of the part until Close and from the start of the
 * level array after it.
 */
#include "render/geometry/lyr_meshgeometry_p.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_meshdata.h"
#include "rendering/lyr_material.h"

namespace LYR {

namespace {

// Indexed by the TypeTriangulation value, so the order here must follow that enumeration.
const char* const kIdsEmpty[3] = {"m_triIds.empty()", "m_triStripsIds.empty()", "m_triFansIds.empty()"};

} // namespace

// Appends one list to the part of its type. Id 0 means "no id": once a part holds an id, a further
// list without one trips the assertion.
void PrimitiveGroup::Add(TypeTriangulation type, const unsigned* indices, std::size_t count, unsigned id)
{
    if (!(count != 0))
        lyr_Assert("!indexList.empty()", __FILE__, __LINE__);
    PrimitiveGroupPart& part = m_parts[type];
    if (id == 0 && !part.m_ids.empty())
        lyr_Assert(kIdsEmpty[type], __FILE__, __LINE__);
    part.m_pending.insert(part.m_pending.end(), indices, indices + count);
    m_totals[type] += static_cast<unsigned>(count);
    part.m_counts.push_back(static_cast<unsigned>(count));
    // The offsets are running sums with a leading 0 and the end of the last list behind them:
    // lists of 6 and 3 indices give 0, 6, 9.
    if (part.m_startOffsets.empty())
        part.m_startOffsets.push_back(0);
    part.m_startOffsets.push_back(part.m_counts.back() + part.m_startOffsets.back());
    if (id != 0)
        part.m_ids.push_back(id);
}

void PrimitiveGroup::Add(TypeTriangulation type, std::vector<unsigned>&& indices, unsigned id)
{
    PrimitiveGroupPart& part = m_parts[type];
    // The array can be taken over only while nothing is pending, since a move would replace
    // earlier lists. Other cases, an empty list included, go through the copying overload and its
    // checks.
    if (!part.m_pending.empty() || indices.empty()) {
        Add(type, indices.data(), indices.size(), id);
        return;
    }
    if (id == 0 && !part.m_ids.empty())
        lyr_Assert(kIdsEmpty[type], __FILE__, __LINE__);
    // The size is read before the move, which leaves nothing dependable in the source.
    const auto count = static_cast<unsigned>(indices.size());
    part.m_pending = std::move(indices);
    m_totals[type] += count;
    part.m_counts.push_back(count);
    if (part.m_startOffsets.empty())
        part.m_startOffsets.push_back(0);
    part.m_startOffsets.push_back(part.m_counts.back() + part.m_startOffsets.back());
    if (id != 0)
        part.m_ids.push_back(id);
}

// Runs once per group. Parts are appended in the order of their type index, and each pending array
// is given up on the way.
void PrimitiveGroup::Close(std::vector<unsigned>& levelIndices)
{
    LYR_ASSERT(!m_isCloseGroup);
    for (int kind = 0; kind < 3; ++kind) {
        PrimitiveGroupPart& part = m_parts[static_cast<std::size_t>(kind)];
        if (m_totals[static_cast<std::size_t>(kind)] == 0)
            continue;
        // Must be taken before the append: it is the position in the level array where this part
        // will begin.
        const unsigned base = static_cast<unsigned>(levelIndices.size());
        // Drops the trailing end offset, leaving one start per list. With 12 indices already in
        // the level, 0, 6, 9 becomes 0, 6 and then 12, 18.
        if (!part.m_startOffsets.empty())
            part.m_startOffsets.pop_back();
        for (unsigned& offset : part.m_startOffsets)
            offset += base;
        if (levelIndices.empty()) {
            // The first lists of a level take their array over instead of copying it.
            levelIndices.swap(part.m_pending);
        } else {
            levelIndices.insert(levelIndices.end(), part.m_pending.begin(), part.m_pending.end());
        }
        std::vector<unsigned>().swap(part.m_pending);
    }
    for (PrimitiveGroupPart& part : m_parts) {
        // Draw offsets are in bytes at four per index, so starts 12 and 18 give 48 and 72.
        part.m_drawOffsets.resize(part.m_startOffsets.size());
        for (std::size_t i = 0; i < part.m_startOffsets.size(); ++i)
            part.m_drawOffsets[i] = part.m_startOffsets[i] * 4u;
    }
    m_isCloseGroup = true;
}

MeshGeometryPrivate::MeshGeometryPrivate()
{
    m_triGroupsMap.reserve(8);
}

// Finds or creates the group. The accuracy counts only when the level is first seen, because that
// is when the mesh data gets its matching level; later calls for the same level ignore it.
PrimitiveGroup& MeshGeometryPrivate::GroupFor(int lod, Material* material, double accuracy)
{
    MeshGeometry& p = lyr_p();
    auto level = m_triGroupsMap.find(lod);
    if (level == m_triGroupsMap.end()) {
        level = m_triGroupsMap.emplace(lod, PrimitiveGroups()).first;
        m_pMeshData->AddLevelDetail(accuracy);
    }
    NodeKey key;
    if (material) {
        key = material->GetUniqueKey();
        if (!p.HasMaterialById(key))
            p.AddMaterial(material);
    } else {
        // Groups without a material share one default material, made on first need and found again
        // by its stored key.
        if (m_defaultMaterialKey.IsNull()) {
            auto* created = new Material;
            p.AddMaterial(created);
            m_defaultMaterialKey = created->GetUniqueKey();
        }
        key = m_defaultMaterialKey;
    }
    return level->second.try_emplace(key, key).first->second;
}

const PrimitiveGroup* MeshGeometryPrivate::FindGroup(int lod, NodeKey material) const
{
    auto level = m_triGroupsMap.find(lod);
    if (level == m_triGroupsMap.end())
        return nullptr;
    auto group = level->second.find(material);
    return group == level->second.end() ? nullptr : &group->second;
}

// Makes room for `more` indices beyond those already pending. It is only a hint: a missing or
// closed group is left alone and nothing is created.
void MeshGeometryPrivate::ReserveIndices(int lod, NodeKey material, TypeTriangulation type, std::size_t more)
{
    auto level = m_triGroupsMap.find(lod);
    if (level == m_triGroupsMap.end())
        return;
    auto group = level->second.find(material);
    if (group == level->second.end() || group->second.m_isCloseGroup)
        return;
    std::vector<unsigned>& pending = group->second.m_parts[type].m_pending;
    pending.reserve(pending.size() + more);
}

void lyr_AppendStripTriangles(const unsigned* s, std::size_t n, std::list<unsigned>& out)
{
    if (n < 3)
        return;
    out.insert(out.end(), {s[0], s[1], s[2]});
    // Every second triangle is reversed to keep one winding: the strip 0 1 2 3 4 gives (0,1,2),
    // (3,2,1), (4,2,3).
    for (std::size_t i = 3; i < n; ++i) {
        if (i % 2 == 1)
            out.insert(out.end(), {s[i], s[i - 1], s[i - 2]});
        else
            out.insert(out.end(), {s[i], s[i - 2], s[i - 1]});
    }
}

void lyr_AppendFanTriangles(const unsigned* f, std::size_t n, std::list<unsigned>& out)
{
    // Each triangle shares the first index: the fan 0 1 2 3 gives (0,1,2), (0,2,3). Fewer than
    // three indices add nothing.
    for (std::size_t i = 1; i + 1 < n; ++i)
        out.insert(out.end(), {f[0], f[i], f[i + 1]});
}

} // namespace LYR
