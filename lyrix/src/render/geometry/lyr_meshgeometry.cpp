/*
 * Keeps a triangle mesh as shared vertex arrays plus levels of detail, where each level groups its
 * triangle lists, strips and fans by material. Vertices and index lists are added first; CloseMesh
 * then packs the groups of a level into one index list, and the index queries return nothing for a
 * group that is still open. Volume and level extraction build on those queries. The arrays may
 * live in buffer objects only, so code that edits them brings them into client memory first and
 * releases them afterwards.
 */
#include "render/geometry/lyr_meshgeometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/global/lyr_uniqueid.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_viewmath.h"
#include "opengl/lyr_opengl.h"
#include "render/geometry/lyr_meshdata.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "rendering/lyr_material.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace LYR {

namespace {

void lyr_Append(std::vector<float>& target, const std::vector<float>& source)
{
    if (target.empty())
        target.reserve(source.size());
    target.insert(target.end(), source.begin(), source.end());
}

// An empty target takes the block by swap instead of copying it, which leaves the source empty.
void lyr_Append(std::vector<float>& target, std::vector<float>&& source)
{
    if (target.empty())
        target.swap(source);
    else
        target.insert(target.end(), source.begin(), source.end());
}

// A triangle list has one face per three indices, a strip or fan one per index after the first
// two: 9 indices make 3 faces as a list and 7 as a strip. Fewer than three indices give 0, where
// the unsigned subtraction would wrap around.
unsigned lyr_FacesOf(TypeTriangulation type, std::size_t n)
{
    if (type == Triangles)
        return static_cast<unsigned>(n / 3);
    return n < 3 ? 0u : static_cast<unsigned>(n - 2);
}

} // namespace

LYR_OBJECT_IMPL(MeshGeometry)

MeshGeometry::MeshGeometry(Node* parent) : MeshGeometry(*new MeshGeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

MeshGeometry::MeshGeometry(MeshGeometryPrivate& d, Node* parent) : WireframeGeometry(d, parent)
{
    d.m_pMeshData = new MeshData(this);
}

MeshGeometry::~MeshGeometry() = default;

MeshGeometryPrivate& MeshGeometry::lyr_d()
{
    return static_cast<MeshGeometryPrivate&>(WireframeGeometry::lyr_d());
}

const MeshGeometryPrivate& MeshGeometry::lyr_d() const
{
    return static_cast<const MeshGeometryPrivate&>(WireframeGeometry::lyr_d());
}

MeshData* MeshGeometry::GetMeshData() const
{
    return lyr_d().m_pMeshData;
}

// ---- Filling ------------------------------------------------------------------------

void MeshGeometry::AddVertices(const std::vector<float>& xyz)
{
    MeshGeometryPrivate& d = lyr_d();
    lyr_Append(*d.m_pMeshData->GetPositionsData(), xyz);
    d.m_vertexCount += static_cast<unsigned>(xyz.size() / 3);
}

void MeshGeometry::AddNormals(const std::vector<float>& xyz)
{
    MeshGeometryPrivate& d = lyr_d();
    lyr_Append(*d.m_pMeshData->GetNormalsData(), xyz);
    d.m_normalCount += static_cast<unsigned>(xyz.size() / 3);
}

void MeshGeometry::AddVertices(std::vector<float>&& xyz)
{
    MeshGeometryPrivate& d = lyr_d();
    // Counted before the move, since the append may leave xyz empty; 12 floats count as 4
    // vertices.
    const auto count = static_cast<unsigned>(xyz.size() / 3);
    lyr_Append(*d.m_pMeshData->GetPositionsData(), std::move(xyz));
    d.m_vertexCount += count;
}

void MeshGeometry::AddNormals(std::vector<float>&& xyz)
{
    MeshGeometryPrivate& d = lyr_d();
    const auto count = static_cast<unsigned>(xyz.size() / 3);
    lyr_Append(*d.m_pMeshData->GetNormalsData(), std::move(xyz));
    d.m_normalCount += count;
}

void MeshGeometry::AddTexels(const std::vector<float>& st)
{
    lyr_Append(*lyr_d().m_pMeshData->GetTexelsData(), st);
}

void MeshGeometry::AddColors(const std::vector<float>& rgba)
{
    lyr_Append(*lyr_d().m_pMeshData->GetColorsData(), rgba);
}

unsigned MeshGeometry::AddTriangles(TypeTriangulation type, Material* material,
                                    const std::list<unsigned>& indexList, int lod, double accuracy)
{
    const std::vector<unsigned> indices(indexList.begin(), indexList.end());
    return AddTriangles(type, material, indices.data(), indices.size(), lod, accuracy);
}

unsigned MeshGeometry::AddTriangles(TypeTriangulation type, Material* material, const unsigned* indices,
                                    std::size_t count, int lod, double accuracy)
{
    if (type != Triangles && type != TriangleStrip && type != TriangleFan)
        return kNoId;
    // Checked before anything is created, so that a refused list changes nothing.
    if (!(count != 0 && indices != nullptr))
        lyr_Assert("!indexList.empty()", __FILE__, __LINE__);
    MeshGeometryPrivate& d = lyr_d();
    PrimitiveGroup& group = d.GroupFor(lod, material, accuracy);
    // Lists of level 0 get an id of their own, those of other levels are added with 0.
    // GetArrayIDsPrimitives accordingly reads level 0 alone.
    const unsigned id = lod == 0 ? static_cast<unsigned>(lyr_NextPolygonGroupId()) : 0u;
    // The count goes to stored position lod - 1, or to the last position for lod 0, because level
    // 0 sits at the end until CloseMesh moves it. With levels stored as 1, 2, 0, the faces of
    // level 2 go to position 1 and those of level 0 to position 2.
    d.m_pMeshData->AddFaceCount(lod, static_cast<int>(lyr_FacesOf(type, count)));
    group.Add(type, indices, count, id);
    d.m_bIsGeomValid = false;
    return id;
}

// The level 0 path of AddTriangles for a plain triangle list that the caller gives away: the
// indices are moved into the group. The face count has to be taken before that move, while the
// vector still has its size.
unsigned MeshGeometryPrivate::AddTriangleList(Material* material, std::vector<unsigned>&& indices)
{
    if (indices.empty())
        lyr_Assert("!indexList.empty()", __FILE__, __LINE__);
    PrimitiveGroup& group = GroupFor(0, material, 0.0);
    const auto id = static_cast<unsigned>(lyr_NextPolygonGroupId());
    m_pMeshData->AddFaceCount(0, static_cast<int>(lyr_FacesOf(Triangles, indices.size())));
    group.Add(Triangles, std::move(indices), id);
    m_bIsGeomValid = false;
    return id;
}

void MeshGeometry::CloseMesh()
{
    MeshGeometryPrivate& d = lyr_d();
    // Vertices without a single index list are not kept: the whole geometry is cleared, the
    // wireframe part included.
    if (d.m_pMeshData->GetLevelsDetail() == 0) {
        Clear();
        return;
    }
    // A group that is closed already is caught before anything moves. A second pass would bring
    // the last level to the front again and turn 0, 1, 2 into 2, 0, 1.
    for (const auto& level : d.m_triGroupsMap)
        for (const auto& group : level.second)
            if (group.second.m_isCloseGroup)
                lyr_Assert("!m_isCloseGroup", __FILE__, __LINE__);
    (void)GetBoundingBox();
    // Position and lod number agree from here on: levels stored as 1, 2, 0 become 0, 1, 2. The
    // loop below and the later queries index by lod and rely on it.
    d.m_pMeshData->MoveLastLevelToFront();
    std::vector<int> levels;
    for (const auto& level : d.m_triGroupsMap)
        levels.push_back(level.first);
    std::sort(levels.begin(), levels.end());
    for (int lod : levels) {
        LYR_ASSERT(lod >= 0 && static_cast<unsigned>(lod) < d.m_pMeshData->GetLevelsDetail());
        std::vector<unsigned>& levelIndices = *d.m_pMeshData->GetIndicesData(static_cast<unsigned>(lod));
        for (auto& group : d.m_triGroupsMap[lod])
            group.second.Close(levelIndices);
    }
}

void MeshGeometry::SetNextLocalId(unsigned id)
{
    lyr_d().m_nextLocalId = id;
}

unsigned MeshGeometry::GetNextPrimitiveId() const
{
    return lyr_d().m_nextLocalId;
}

void MeshGeometry::SetActiveColorVertex(bool on)
{
    lyr_d().m_activeColorVertex = on;
}

bool MeshGeometry::IsActiveColorVertex() const
{
    return lyr_d().m_activeColorVertex;
}

// Empties the triangle part; Clear adds the wireframe part through the base class. The default
// material key goes too, so that later lists without a material are not filed under a key of the
// old mesh.
void MeshGeometry::ClearMeshGeometry()
{
    MeshGeometryPrivate& d = lyr_d();
    d.m_nextLocalId = 1;
    d.m_triGroupsMap.clear();
    d.m_triGroupsMap.reserve(8);
    d.m_defaultMaterialKey = NodeKey();
    d.m_vertexCount = 0;
    d.m_normalCount = 0;
    d.m_bSelected = false;
    d.m_activeColorVertex = false;
    d.m_pMeshData->Clear();
    d.m_currentLod = 0;
    d.ResetDrawingState();
}

void MeshGeometry::Clear()
{
    ClearMeshGeometry();
    WireframeGeometry::Clear();
}

// ---- Queries ------------------------------------------------------------------------

unsigned MeshGeometry::GetVertexCount()
{
    return lyr_d().m_vertexCount;
}

unsigned MeshGeometry::GetNormalCount() const
{
    return lyr_d().m_normalCount;
}

std::vector<float> MeshGeometry::GetPositions() const
{
    return lyr_d().m_pMeshData->GetPositions();
}

std::vector<float> MeshGeometry::GetNormals() const
{
    return lyr_d().m_pMeshData->GetNormals();
}

std::vector<float> MeshGeometry::GetTexels() const
{
    return lyr_d().m_pMeshData->GetTexels();
}

bool MeshGeometry::IsEmpty() const
{
    return lyr_d().m_pMeshData->IsEmpty();
}

unsigned MeshGeometry::GetLevelsDetail() const
{
    return lyr_d().m_pMeshData->GetLevelsDetail();
}

bool MeshGeometry::IsExistLevelOfDetail(int lod) const
{
    return lyr_d().m_pMeshData->IsExistLevel(lod);
}

double MeshGeometry::GetAccuracyLevelOfDetail(int lod) const
{
    LYR_ASSERT(IsExistLevelOfDetail(lod));
    return lyr_d().m_pMeshData->GetAccuracy(lod);
}

unsigned MeshGeometry::GetCurrentLevelDetail() const
{
    return lyr_d().m_currentLod;
}

unsigned MeshGeometry::GetFaceCount(unsigned lod)
{
    return lyr_d().m_pMeshData->GetFaceCount(lod);
}

bool MeshGeometry::LevelOfDetailIncludesMaterial(int lod, NodeKey material) const
{
    return lyr_d().FindGroup(lod, material) != nullptr;
}

// The level itself must exist here, and only a missing material or kind gives false. The strip and
// fan checks below make no such demand.
bool MeshGeometry::IsExistTriangles(int lod, NodeKey material) const
{
    const MeshGeometryPrivate& d = lyr_d();
    const auto iGroups = d.m_triGroupsMap.find(lod);
    LYR_ASSERT(iGroups != d.m_triGroupsMap.cend());
    const PrimitiveGroup* group = d.FindGroup(lod, material);
    return group && group->HasKind(Triangles);
}

bool MeshGeometry::IsExistStrips(int lod, NodeKey material) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group && group->HasKind(TriangleStrip);
}

bool MeshGeometry::IsExistFans(int lod, NodeKey material) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group && group->HasKind(TriangleFan);
}

unsigned MeshGeometry::GetTriangleCount(int lod, NodeKey material) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group ? group->m_totals[Triangles] : 0u;
}

int MeshGeometry::GetTriStripCount(int lod, NodeKey material) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group ? static_cast<int>(group->m_parts[TriangleStrip].m_counts.size()) : 0;
}

int MeshGeometry::GetTriFansCount(int lod, NodeKey material) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group ? static_cast<int>(group->m_parts[TriangleFan].m_counts.size()) : 0;
}

std::vector<unsigned> MeshGeometry::GetTriIndices(int lod, NodeKey materialId) const
{
    LYR_ASSERT(IsExistTriangles(lod, materialId));
    const PrimitiveGroup& group = *lyr_d().FindGroup(lod, materialId);
    if (!group.m_isCloseGroup)
        return {};
    const std::vector<unsigned> level = lyr_d().m_pMeshData->GetIndices(static_cast<unsigned>(lod));
    // The triangle lists of a closed group lie in one run, which begins at the first start offset
    // and is as long as the group's triangle total, counted in indices: offset 6 and total 9 cover
    // positions 6 to 14.
    const std::size_t start = group.m_parts[Triangles].m_startOffsets.front();
    const std::size_t end = std::min(level.size(), start + group.m_totals[Triangles]);
    // Both ends are cut to the size of the level, so a range beyond it comes out empty instead of
    // forming invalid iterators.
    return std::vector<unsigned>(level.begin() + static_cast<std::ptrdiff_t>(std::min(start, end)),
                                 level.begin() + static_cast<std::ptrdiff_t>(end));
}

namespace {

// Gives one list per strip or fan, since joining them would create triangles across the seams.
// Counts and start offsets run in parallel. In a level of 10 indices, start 4 and count 5 cover
// positions 4 to 8, while start 12 is cut to 10 and gives an empty list.
std::vector<std::vector<unsigned>> lyr_ListsOf(const PrimitiveGroup& group, TypeTriangulation type,
                                               const std::vector<unsigned>& level)
{
    std::vector<std::vector<unsigned>> lists;
    if (!group.m_isCloseGroup)
        return lists;
    const PrimitiveGroupPart& part = group.m_parts[type];
    for (std::size_t i = 0; i < part.m_counts.size(); ++i) {
        const std::size_t start = std::min<std::size_t>(part.m_startOffsets[i], level.size());
        const std::size_t end = std::min<std::size_t>(start + part.m_counts[i], level.size());
        lists.emplace_back(level.begin() + static_cast<std::ptrdiff_t>(start),
                           level.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return lists;
}

} // namespace

std::vector<std::vector<unsigned>> MeshGeometry::GetTriStripsIndex(int lod, NodeKey materialId) const
{
    LYR_ASSERT(IsExistStrips(lod, materialId));
    return lyr_ListsOf(*lyr_d().FindGroup(lod, materialId), TriangleStrip,
                       lyr_d().m_pMeshData->GetIndices(static_cast<unsigned>(lod)));
}

std::vector<std::vector<unsigned>> MeshGeometry::GetTriFansIndex(int lod, NodeKey materialId) const
{
    LYR_ASSERT(IsExistFans(lod, materialId));
    return lyr_ListsOf(*lyr_d().FindGroup(lod, materialId), TriangleFan,
                       lyr_d().m_pMeshData->GetIndices(static_cast<unsigned>(lod)));
}

// Breaks strips and fans down into separate triangles, three indices each, so that GetVolume can
// treat every kind alike. The level must exist because IsExistTriangles asks for it, but the group
// may lack any of the three kinds.
std::list<unsigned> MeshGeometry::GetSimilarTriStripsFansIndex(int lod, NodeKey material)
{
    std::list<unsigned> subject;
    if (IsExistTriangles(lod, material)) {
        const std::vector<unsigned> triangles = GetTriIndices(lod, material);
        subject.insert(subject.end(), triangles.begin(), triangles.end());
    }
    if (IsExistStrips(lod, material))
        for (const auto& strip : GetTriStripsIndex(lod, material))
            lyr_AppendStripTriangles(strip.data(), strip.size(), subject);
    if (IsExistFans(lod, material))
        for (const auto& fan : GetTriFansIndex(lod, material))
            lyr_AppendFanTriangles(fan.data(), fan.size(), subject);
    LYR_ASSERT((subject.size() % 3) == 0);
    return subject;
}

std::set<unsigned> MeshGeometry::GetArrayIDsPrimitives() const
{
    std::set<unsigned> ids;
    const auto level = lyr_d().m_triGroupsMap.find(0);
    if (level == lyr_d().m_triGroupsMap.end())
        return ids;
    for (const auto& group : level->second)
        for (const PrimitiveGroupPart& part : group.second.m_parts)
            ids.insert(part.m_ids.begin(), part.m_ids.end());
    return ids;
}

// Searches the groups of the level one by one and stops at the first that holds the id. Use lod 0
// for an id returned by AddTriangles, as lists of other levels are added with 0. A group whose key
// has no registered material gives null, just like an unknown id.
Material* MeshGeometry::GetMaterialPrimitiveById(unsigned id, int lod) const
{
    const auto level = lyr_d().m_triGroupsMap.find(lod);
    if (level == lyr_d().m_triGroupsMap.end())
        return nullptr;
    for (const auto& group : level->second)
        for (const PrimitiveGroupPart& part : group.second.m_parts)
            if (std::find(part.m_ids.begin(), part.m_ids.end(), id) != part.m_ids.end())
                return HasMaterialById(group.first) ? GetMaterialById(group.first) : nullptr;
    return nullptr;
}

std::vector<unsigned> MeshGeometry::GetStartOffsets(int lod, NodeKey material, TypeTriangulation type) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group ? group->m_parts[type].m_startOffsets : std::vector<unsigned>();
}

std::vector<unsigned> MeshGeometry::GetDrawOffsets(int lod, NodeKey material, TypeTriangulation type) const
{
    const PrimitiveGroup* group = lyr_d().FindGroup(lod, material);
    return group ? group->m_parts[type].m_drawOffsets : std::vector<unsigned>();
}

// Built on the first call and then kept until it is reset. It reads the client positions, not the
// buffer, so it has to be built while they are in memory; CloseMesh and TransformVerticesByMatrix
// call it for that reason.
const MbCube& MeshGeometry::GetBoundingBox()
{
    MeshGeometryPrivate& d = lyr_d();
    if (d.m_pBoundingBox)
        return *d.m_pBoundingBox;
    d.m_pBoundingBox = std::make_unique<MbCube>();
    const std::vector<float>& positions = *d.m_pMeshData->GetPositionsData();
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        *d.m_pBoundingBox |= MbCartPoint3D(positions[i], positions[i + 1], positions[i + 2]);
    *d.m_pBoundingBox |= GetWireBoundingBox();
    return *d.m_pBoundingBox;
}

// Applies the divergence theorem to level 0: each triangle adds its mean x times half the x
// component of the cross product of its edges from a. The factors 1/3 and 1/2 are taken out of the
// loop as the final division by 6. The sum is a volume only for a closed surface with consistent
// winding, and it is negative when the triangles wind inwards.
double MeshGeometry::GetVolume()
{
    if (IsEmpty())
        return 0.0;
    MeshGeometryPrivate& d = lyr_d();
    std::list<unsigned> triangleIndex;
    for (Material* material : GetMaterialSet()) {
        const auto iGroups = d.m_triGroupsMap.find(0);
        LYR_ASSERT(iGroups != d.m_triGroupsMap.cend());
        const NodeKey key = material->GetUniqueKey();
        if (iGroups->second.count(key))
            triangleIndex.splice(triangleIndex.end(), GetSimilarTriStripsFansIndex(0, key));
    }
    LYR_ASSERT((triangleIndex.size() % 3) == 0);
    const std::vector<float> positions = GetPositions();
    auto vertex = [&positions](unsigned i, std::size_t k) -> double {
        return positions.at(3 * static_cast<std::size_t>(i) + k);
    };
    double sum = 0.0;
    for (auto it = triangleIndex.begin(); it != triangleIndex.end();) {
        const unsigned a = *it++;
        const unsigned b = *it++;
        const unsigned c = *it++;
        const double ax = vertex(a, 0), ay = vertex(a, 1), az = vertex(a, 2);
        const double bx = vertex(b, 0), by = vertex(b, 1), bz = vertex(b, 2);
        const double cx = vertex(c, 0), cy = vertex(c, 1), cz = vertex(c, 2);
        // For the tetrahedron with corners at the origin and at 1 on each axis, only the slanted
        // face counts: its x sum is 1 and its cross product has x component 1. The other faces add
        // 0, so the result is 1/6.
        sum += (ax + bx + cx) * ((by - ay) * (cz - az) - (bz - az) * (cy - ay));
    }
    return sum / 6.0;
}

// ---- Changing -----------------------------------------------------------------------

void MeshGeometry::SetLevelDetail(int percent)
{
    MeshGeometryPrivate& d = lyr_d();
    // The drawing thread calls this before every draw; the levels of a mesh still being built
    // on a worker are not its to read.
    if (!d.IsReadyToDraw())
        return;
    if (percent <= 0) {
        d.m_currentLod = 0;
        return;
    }
    const long long levels = d.m_pMeshData->GetLevelsDetail();
    // The product is cut down to a whole level: of 4 levels, 50 percent selects level 2, and 100
    // percent gives 4, which is clamped to 3. Without levels the first clamp yields -1, which the
    // second brings back to 0 before the unsigned cast.
    long long level = static_cast<long long>(percent / 100.0 * static_cast<double>(levels));
    if (level >= levels)
        level = levels - 1;
    if (level < 0)
        level = 0;
    d.m_currentLod = static_cast<unsigned>(level);
}

void MeshGeometry::ReplaceMaterial(NodeKey oldId, Material* pMat)
{
    MeshGeometryPrivate& d = lyr_d();
    LYR_ASSERT(HasMaterialById(oldId));
    LYR_ASSERT(pMat != nullptr);
    // A different material must not carry a key already in use: insert would not merge the moved
    // group into one that has this key, and its triangles would be lost.
    LYR_ASSERT(!HasMaterialById(pMat->GetUniqueKey()) || (pMat->GetUniqueKey() == oldId));
    const NodeKey newId = pMat->GetUniqueKey();
    if (newId != oldId) {
        for (auto& level : d.m_triGroupsMap) {
            // Extracting the node changes the key without copying the group's lists. The group
            // stores the key as well, and the two must stay equal.
            auto node = level.second.extract(oldId);
            if (node.empty())
                continue;
            node.key() = newId;
            node.mapped().m_materialKey = newId;
            level.second.insert(std::move(node));
        }
        // Lists added later without a material keep going to the replacement.
        if (d.m_defaultMaterialKey == oldId)
            d.m_defaultMaterialKey = newId;
    }
    // Compared by object, not by key: another material with the same key still replaces the
    // registered one. The old one is removed first because both may share that key.
    if (d.m_materialHash.at(oldId) != pMat) {
        d.RemoveMaterialById(oldId);
        AddMaterial(pMat);
    }
}

void MeshGeometry::ReplaceMainMaterial(Material* material)
{
    if (HasMaterial())
        ReplaceMaterial(GetHeadMaterial()->GetUniqueKey(), material);
    else
        AddMaterial(material);
}

void MeshGeometry::ReverseNormals()
{
    MeshData& data = *lyr_d().m_pMeshData;
    std::vector<float>& normals = *data.GetNormalsData();
    // With the normals only in the buffer the client array is empty, so they are read back into it
    // before the flip. The winding of the triangles stays as it is, and with it the sign of
    // GetVolume.
    if (normals.empty())
        normals = data.GetNormals();
    for (float& f : normals)
        f = -f;
    // Before the first draw the buffers do not exist yet: the normals wait in client memory.
    if (IsUsedVertexBuffer() && data.HasNormalBuffer()) {
        data.UploadAttribute(MeshData::Normals);
        (void)data.IsLinkVertexBufferObject(false, 0);
    }
}

void MeshGeometry::SetWireframeColor(const Color& color)
{
    lyr_d().m_wireframeColor = color;
}

// Works on client memory and writes the result back, so the order matters. The cached box is
// dropped first, or the box call at the end would return the old one. The copy to client memory
// precedes every use of the arrays, which are empty while only the buffers hold the data.
void MeshGeometry::TransformVerticesByMatrix(const MbMatrix3D& matrix)
{
    MeshGeometryPrivate& d = lyr_d();
    d.m_pBoundingBox.reset();
    DuplicateVertexBufferToClientSide();

    MbMatrix3D normalMatrix;
    // Normals use the matrix without its scale and translation: each row is divided by the scale
    // of its axis, and the fourth row and column carry nothing over. Row (2, 0, 0) with scale 2
    // becomes (1, 0, 0). A zero scale gives a zero row instead of a division by zero.
    const double scale[3] = {matrix.GetScaleX(), matrix.GetScaleY(), matrix.GetScaleZ()};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            normalMatrix.SetEl(i, j, j < 3 && scale[i] != 0.0 ? matrix.El(i, j) / scale[i] : 0.0);
    normalMatrix.SetRow(3, 0.0, 0.0, 0.0, 1.0);

    std::vector<float>& wire = d.m_wireframe.GetPositionsData();
    for (std::size_t i = 0; i + 2 < wire.size(); i += 3) {
        MbFloatPoint3D p(wire[i], wire[i + 1], wire[i + 2]);
        p.Transform(matrix);
        wire[i] = p.x;
        wire[i + 1] = p.y;
        wire[i + 2] = p.z;
    }
    // GetBoundingBox merges the wireframe's box below; a box from before the transformation would
    // bring the old extent back in.
    d.m_wireframe.DropBoundingBox();

    std::vector<float>& positions = *d.m_pMeshData->GetPositionsData();
    std::vector<float>& normals = *d.m_pMeshData->GetNormalsData();
    // Every position, and the normals there are.
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        const MbVector3D p =
            TransformingGivenVector(matrix, MbVector3D(positions[i], positions[i + 1], positions[i + 2]));
        positions[i] = static_cast<float>(p.x);
        positions[i + 1] = static_cast<float>(p.y);
        positions[i + 2] = static_cast<float>(p.z);
        if (i + 2 < normals.size()) {
            const MbVector3D n =
                TransformingGivenVector(normalMatrix, MbVector3D(normals[i], normals[i + 1], normals[i + 2]));
            normals[i] = static_cast<float>(n.x);
            normals[i + 1] = static_cast<float>(n.y);
            normals[i + 2] = static_cast<float>(n.z);
        }
    }
    // The box while the client copy exists: a buffer-resident mesh has none afterwards.
    (void)GetBoundingBox();
    // True because the arrays were changed and the buffers need the new values. lyr_ExtractLevels
    // passes false, having only read them.
    ReleaseVertexBufferClientSide(true);
}

void MeshGeometry::UpdateMesh(MbMesh*) {}

// ---- Buffer residency ---------------------------------------------------------------

void MeshGeometry::SetUseVertexBufferObjects(bool use)
{
    WireframeGeometry::SetUseVertexBufferObjects(use);
    lyr_d().m_pMeshData->SetUseVertexBufferObjects(use);
}

void MeshGeometry::DuplicateVertexBufferToClientSide()
{
    lyr_d().m_pMeshData->CopyToClientSide();
    WireframeGeometry::CopyVertexBufferToClientSide();
}

void MeshGeometry::ReleaseVertexBufferClientSide(bool update)
{
    lyr_d().m_pMeshData->ReleaseClientSide(update);
    WireframeGeometry::ReleaseVertexBufferClientSide(update);
}

// ---- Level extraction ---------------------------------------------------------------

namespace {

// Numbers vertices from 0 in the order of their first use, so that an extracted mesh stores just
// the vertices its triangles refer to. The list 7, 3, 7, 9 becomes 0, 1, 0, 2, and m_newToOld ends
// as 7, 3, 9, the source of each new vertex.
struct Renumbering {
    std::unordered_map<unsigned, unsigned> m_oldToNew;
    std::vector<unsigned> m_newToOld;

    unsigned Map(unsigned old)
    {
        auto [it, inserted] = m_oldToNew.emplace(old, static_cast<unsigned>(m_newToOld.size()));
        if (inserted)
            m_newToOld.push_back(old);
        return it->second;
    }
    void MapAll(std::vector<unsigned>& list)
    {
        for (unsigned& i : list)
            i = Map(i);
    }
};

} // namespace

namespace detail {

// Copies source level `from` into level `to` of `target`, renumbering the vertices.
void lyr_CopyLevel(MeshGeometry& source, int from, MeshGeometry& target, int to, Renumbering& map)
{
    const MeshGeometryPrivate& d = source.lyr_d();
    const auto level = d.m_triGroupsMap.find(from);
    if (level == d.m_triGroupsMap.end())
        return;
    const double accuracy = source.GetMeshData()->GetAccuracy(from);
    for (const auto& entry : level->second) {
        Material* material = source.HasMaterialById(entry.first) ? source.GetMaterialById(entry.first) : nullptr;
        if (source.IsExistTriangles(from, entry.first)) {
            std::vector<unsigned> list = source.GetTriIndices(from, entry.first);
            map.MapAll(list);
            // AddTriangles refuses an empty list, and a group that is not closed yields one; such
            // a group is left out.
            if (!list.empty())
                (void)target.AddTriangles(Triangles, material, list.data(), list.size(), to, accuracy);
        }
        if (source.IsExistStrips(from, entry.first))
            for (std::vector<unsigned>& list : source.GetTriStripsIndex(from, entry.first)) {
                map.MapAll(list);
                if (!list.empty())
                    (void)target.AddTriangles(TriangleStrip, material, list.data(), list.size(), to, accuracy);
            }
        if (source.IsExistFans(from, entry.first))
            for (std::vector<unsigned>& list : source.GetTriFansIndex(from, entry.first)) {
                map.MapAll(list);
                if (!list.empty())
                    (void)target.AddTriangles(TriangleFan, material, list.data(), list.size(), to, accuracy);
            }
    }
}

// Builds a new mesh from level lod and, with following set, from the levels after it. One
// Renumbering serves all copied levels, so a vertex used by several of them is stored once. The
// mesh gets no parent here and is handed to the caller.
MeshGeometry* lyr_ExtractLevels(MeshGeometry& source, int lod, bool following)
{
    MeshGeometryPrivate& d = source.lyr_d();
    source.DuplicateVertexBufferToClientSide();
    auto* mesh = new MeshGeometry;
    String name = source.GetObjectName();
    name.Append("-LOD-").Append(std::to_string(lod).c_str());
    mesh->SetObjectName(name);
    Renumbering map;
    // The later levels go in first and the requested one last, because level 0 is expected at the
    // end of the stored levels until CloseMesh moves it to the front. From 4 levels with lod 1,
    // source levels 2 and 3 become 1 and 2, then source level 1 becomes 0.
    if (following) {
        const int levels = static_cast<int>(d.m_pMeshData->GetLevelsDetail());
        for (int k = lod + 1; k < levels; ++k)
            lyr_CopyLevel(source, k, *mesh, k - lod, map);
    }
    lyr_CopyLevel(source, lod, *mesh, 0, map);

    const std::vector<float>& positions = *d.m_pMeshData->GetPositionsData();
    const std::vector<float>& normals = *d.m_pMeshData->GetNormalsData();
    const std::vector<float>& texels = *d.m_pMeshData->GetTexelsData();
    if (!map.m_newToOld.empty()) {
        if (!(!positions.empty()))
            lyr_Assert("!m_pMeshData->GetPositionsData()->empty()", __FILE__, __LINE__);
        if (!(!normals.empty()))
            lyr_Assert("!m_pMeshData->GetNormalsData()->empty()", __FILE__, __LINE__);
        std::vector<float> p, n, t;
        p.reserve(3 * map.m_newToOld.size());
        n.reserve(3 * map.m_newToOld.size());
        // Copying in the order of the new numbers puts each vertex at the index its triangles now
        // use. Positions and normals are required, texels are optional with 2 floats per vertex,
        // and at() throws for an index beyond the source arrays.
        for (unsigned old : map.m_newToOld) {
            for (std::size_t k = 0; k < 3; ++k) {
                p.push_back(positions.at(3 * std::size_t(old) + k));
                n.push_back(normals.at(3 * std::size_t(old) + k));
            }
            if (!texels.empty())
                for (std::size_t k = 0; k < 2; ++k)
                    t.push_back(texels.at(2 * std::size_t(old) + k));
        }
        mesh->AddVertices(p);
        mesh->AddNormals(n);
        if (!t.empty())
            mesh->AddTexels(t);
    }
    // Comes after the vertices, since closing computes the box from them. When no level was
    // copied, it clears the new mesh.
    mesh->CloseMesh();
    source.ReleaseVertexBufferClientSide(false);
    return mesh;
}

} // namespace detail

// The result has a single level, whatever the source holds, so the index must name an existing
// level.
MeshGeometry* MeshGeometry::CreateMeshByIndexLod(int lodIndex)
{
    if (!(lodIndex >= 0 && static_cast<int>(lyr_d().m_pMeshData->GetLevelsDetail()) > lodIndex))
        lyr_Assert("d.m_pMeshData->GetLevelsDetail() > lodIndex", __FILE__, __LINE__);
    return detail::lyr_ExtractLevels(*this, lodIndex, false);
}

// Keeps the later levels as well: index 1 of a source with 4 levels gives a mesh with 3, the
// requested one as its level 0.
MeshGeometry* MeshGeometry::CreateMeshFromByIndexLod(int lodIndex)
{
    const int levelsDetail = static_cast<int>(lyr_d().m_pMeshData->GetLevelsDetail());
    if (!(lodIndex >= 0 && levelsDetail > lodIndex))
        lyr_Assert("levelsDetail > lodIndex", __FILE__, __LINE__);
    return detail::lyr_ExtractLevels(*this, lodIndex, true);
}

} // namespace LYR
