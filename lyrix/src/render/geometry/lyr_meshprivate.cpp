/*
 * Keeps the vertex attributes of a mesh and the indices of its levels of detail, and moves them
 * between client arrays and OpenGL buffers. Data is filled into the client arrays,
 * NormalizePositionSize records the sizes, and SetUseVertexBufferObjects then uploads everything
 * and frees the arrays, or reads it all back. CopyToClientSide and ReleaseClientSide open and
 * close a temporary client copy of the attributes while the buffers stay. The existence of the
 * position buffer tells which state the mesh is in. Attribute counts are numbers of floats, not of
 * vertices, and -1 means not yet recorded.
 */
#include "render/geometry/lyr_meshprivate_p.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_glbuffer_p.h"

#include <cstring>
#include <stdexcept>

namespace LYR {

using detail::lyr_Fill;
using detail::lyr_ReadBack;
using detail::lyr_ThrowBind;

namespace {

void lyr_RequireContext()
{
    // The null test comes first, so IsValid is asked only of an existing context.
    if (!((OpenGLContextInterface::GetCurrentContext() != nullptr) &&
          OpenGLContextInterface::GetCurrentContext()->IsValid()))
        lyr_Assert("(OpenGLContext::GetCurrentContext() != V_NULL) && "
                   "OpenGLContext::GetCurrentContext()->IsValid()",
                   __FILE__, __LINE__);
}

// Binds, reads `count` floats and unbinds; `bindFailure` is thrown when the bind fails (null:
// no check).
std::vector<float> lyr_ReadArray(const OpenGLBuffer& source, int count, const char* bindFailure)
{
    // Binding goes through a local copy of the buffer object, which lets the const getters use it
    // without touching their member.
    OpenGLBuffer buffer = source;
    if (!buffer.Bind() && bindFailure)
        lyr_ThrowBind(bindFailure);
    std::vector<float> data = lyr_ReadBack<float>(buffer, count);
    buffer.Release();
    return data;
}

void lyr_Free(std::vector<float>& v)
{
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(v);
}

constexpr const char* kBindPositions = "MeshData::IsLinkVertexBufferObject  Не удалось связать буфер вершин";
constexpr const char* kBindNormals = "MeshData::IsLinkVertexBufferObject  Не удалось связать буфер нормалей";
constexpr const char* kBindTexels = "MeshData::IsLinkVertexBufferObject  Не удалось связать тексельный буфер";
constexpr const char* kBindColours = "MeshData::IsLinkVertexBufferObject  Не удалось связать цветовой буфер";

} // namespace

LevelDetailPrivate::LevelDetailPrivate(double accuracy) : m_accuracy(accuracy) {}

LevelDetailPrivate::~LevelDetailPrivate() = default;

// Binds the index buffer and leaves it bound; the caller releases it. The buffer must already be
// created, and a failed bind throws.
void LevelDetailPrivate::LinkVertexBufferObject()
{
    LYR_ASSERT(m_indexBuffer.IsCreated());
    if (!m_indexBuffer.Bind())
        lyr_ThrowBind("LevelDetailPrivate::LinkVertexBufferObject Не удалось связать буфер индексов");
}

MeshData::MeshData(Node* parent) : Node(*new MeshDataPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

MeshData::~MeshData()
{
    try {
        Clear();
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

MeshDataPrivate& MeshData::lyr_d()
{
    return static_cast<MeshDataPrivate&>(Node::lyr_d());
}

const MeshDataPrivate& MeshData::lyr_d() const
{
    return static_cast<const MeshDataPrivate&>(Node::lyr_d());
}

void MeshData::Clear()
{
    MeshDataPrivate& d = lyr_d();
    lyr_Free(d.m_positions);
    lyr_Free(d.m_normals);
    lyr_Free(d.m_texels);
    lyr_Free(d.m_colors);
    // Back to "not recorded", so SetUseVertexBufferObjects(true) does nothing until
    // NormalizePositionSize is called for new data.
    d.m_positionCount = d.m_normalCount = d.m_texelCount = d.m_colorCount = -1;
    d.m_vertexBuffer.Destroy();
    d.m_normalBuf.Destroy();
    d.m_texelBuffer.Destroy();
    d.m_colorBuffer.Destroy();
    d.m_levelsDetail.clear();
}

std::vector<float>* MeshData::GetPositionsData()
{
    return &lyr_d().m_positions;
}

std::vector<float>* MeshData::GetNormalsData()
{
    return &lyr_d().m_normals;
}

std::vector<float>* MeshData::GetTexelsData()
{
    return &lyr_d().m_texels;
}

std::vector<float>* MeshData::GetColorsData()
{
    return &lyr_d().m_colors;
}

// Reads the buffer whenever there is one, even while a client copy is held. Edits made through
// GetPositionsData after CopyToClientSide therefore show up here only once ReleaseClientSide(true)
// has uploaded them.
std::vector<float> MeshData::GetPositions() const
{
    const MeshDataPrivate& d = lyr_d();
    if (!d.m_vertexBuffer.IsCreated())
        return d.m_positions;
    return lyr_ReadArray(d.m_vertexBuffer, d.m_positionCount,
                         "MeshData::GetPositions() - Не удалось связать буфер вершин");
}

// Follows GetPositions, except that a failed bind is not reported here; the same holds for texels
// and colours.
std::vector<float> MeshData::GetNormals() const
{
    const MeshDataPrivate& d = lyr_d();
    if (!d.m_normalBuf.IsCreated())
        return d.m_normals;
    return lyr_ReadArray(d.m_normalBuf, d.m_normalCount, nullptr);
}

std::vector<float> MeshData::GetTexels() const
{
    const MeshDataPrivate& d = lyr_d();
    if (!d.m_texelBuffer.IsCreated())
        return d.m_texels;
    return lyr_ReadArray(d.m_texelBuffer, d.m_texelCount, nullptr);
}

std::vector<float> MeshData::GetColors() const
{
    const MeshDataPrivate& d = lyr_d();
    if (!d.m_colorBuffer.IsCreated())
        return d.m_colors;
    return lyr_ReadArray(d.m_colorBuffer, d.m_colorCount, nullptr);
}

bool MeshData::IsEmpty() const
{
    // Both sides are asked: after an upload the client array is empty but the count is positive,
    // and before NormalizePositionSize the count is -1 while the array may be full.
    return lyr_d().m_positionCount <= 0 && lyr_d().m_positions.empty();
}

bool MeshData::IsPositionSizeNormalized() const
{
    return lyr_d().m_positionCount != -1;
}

// Records the sizes of the client arrays in floats, so 2 vertices of 3 coordinates give 6. An
// empty array records 0, which still counts as normalized.
void MeshData::NormalizePositionSize()
{
    MeshDataPrivate& d = lyr_d();
    d.m_positionCount = static_cast<int>(d.m_positions.size());
    d.m_normalCount = static_cast<int>(d.m_normals.size());
}

int MeshData::GetPositionCount() const
{
    return lyr_d().m_positionCount;
}

int MeshData::GetNormalCount() const
{
    return lyr_d().m_normalCount;
}

bool MeshData::HasVertexBuffer() const
{
    return lyr_d().m_vertexBuffer.IsCreated();
}

bool MeshData::HasNormalBuffer() const
{
    return lyr_d().m_normalBuf.IsCreated();
}

// Creates buffer objects without filling them. The position buffer stands for the whole set: if it
// exists, nothing more is created. It needs a current, valid context.
void MeshData::CreateBuffers()
{
    MeshDataPrivate& d = lyr_d();
    if (d.m_vertexBuffer.IsCreated())
        return;
    lyr_RequireContext();
    d.m_vertexBuffer.CreateBuffer();
    d.m_normalBuf.CreateBuffer();
    // Texels and colours are optional. Without data they get no buffer, and the missing buffer is
    // later how the other methods know to skip them.
    if (!d.m_texels.empty())
        d.m_texelBuffer.CreateBuffer();
    if (!d.m_colors.empty())
        d.m_colorBuffer.CreateBuffer();
    for (auto& level : d.m_levelsDetail)
        if (level && !level->m_indices.empty() && !level->m_indexBuffer.IsCreated())
            level->m_indexBuffer.CreateBuffer();
}

// Binds the buffer of one attribute, or with `link` false releases whichever vertex buffer is
// bound, regardless of `kind`. False means an optional attribute has no buffer or the kind is
// unknown; a failed bind throws.
bool MeshData::IsLinkVertexBufferObject(bool link, int kind)
{
    MeshDataPrivate& d = lyr_d();
    if (!link) {
        OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
        return true;
    }
    switch (kind) {
    case Positions:
        if (!d.m_vertexBuffer.Bind())
            lyr_ThrowBind(kBindPositions);
        return true;
    case Normals:
        if (!d.m_normalBuf.Bind())
            lyr_ThrowBind(kBindNormals);
        return true;
    case Texels:
        if (!d.m_texelBuffer.IsCreated())
            return false;
        if (!d.m_texelBuffer.Bind())
            lyr_ThrowBind(kBindTexels);
        return true;
    case Colors:
        if (!d.m_colorBuffer.IsCreated())
            return false;
        if (!d.m_colorBuffer.Bind())
            lyr_ThrowBind(kBindColours);
        return true;
    default:
        return false;
    }
}

// Fills one buffer from its client array, records the float count and frees the array. The buffer
// stays bound, so callers release the vertex buffer after the last attribute.
void MeshData::UploadAttribute(int kind)
{
    MeshDataPrivate& d = lyr_d();
    switch (kind) {
    case Positions:
        (void)IsLinkVertexBufferObject(true, Positions);
        lyr_Fill(d.m_vertexBuffer, d.m_positions);
        // The count has to be taken before the array is freed, as it is the length used to read
        // the buffer back.
        d.m_positionCount = static_cast<int>(d.m_positions.size());
        lyr_Free(d.m_positions);
        break;
    case Normals:
        (void)IsLinkVertexBufferObject(true, Normals);
        lyr_Fill(d.m_normalBuf, d.m_normals);
        d.m_normalCount = static_cast<int>(d.m_normals.size());
        lyr_Free(d.m_normals);
        break;
    case Texels:
        // No buffer was made for an attribute without data, so there is nothing to upload.
        if (!d.m_texelBuffer.IsCreated())
            return;
        (void)IsLinkVertexBufferObject(true, Texels);
        lyr_Fill(d.m_texelBuffer, d.m_texels);
        d.m_texelCount = static_cast<int>(d.m_texels.size());
        lyr_Free(d.m_texels);
        break;
    case Colors:
        if (!d.m_colorBuffer.IsCreated())
            return;
        (void)IsLinkVertexBufferObject(true, Colors);
        lyr_Fill(d.m_colorBuffer, d.m_colors);
        d.m_colorCount = static_cast<int>(d.m_colors.size());
        lyr_Free(d.m_colors);
        break;
    default:
        break;
    }
}

// Switches the whole mesh between client arrays and buffers. Each direction leaves the data on one
// side only, and asking for the state already in force changes nothing.
void MeshData::SetUseVertexBufferObjects(bool on)
{
    MeshDataPrivate& d = lyr_d();
    if (on) {
        // Nothing happens before the sizes are recorded, without positions, or when the buffers
        // already exist.
        if (d.m_positionCount == -1 || d.m_positions.empty() || d.m_vertexBuffer.IsCreated())
            return;
        // All buffers come first, because UploadAttribute binds them and decides on texels and
        // colours by whether theirs exist.
        CreateBuffers();
        UploadAttribute(Positions);
        UploadAttribute(Normals);
        UploadAttribute(Texels);
        UploadAttribute(Colors);
        // One release is enough for the four uploads, since each bind replaced the previous one on
        // the same target.
        OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
        for (auto& level : d.m_levelsDetail) {
            if (!level || level->m_indices.empty())
                continue;
            if (!level->m_indexBuffer.IsCreated())
                level->m_indexBuffer.CreateBuffer();
            level->LinkVertexBufferObject();
            lyr_Fill(level->m_indexBuffer, level->m_indices);
            level->m_indexBuffer.Release();
            // Kept because the client array is freed next, and reading the buffer back needs the
            // number of indices.
            level->m_uploadedIndexCount = static_cast<int>(level->m_indices.size());
            std::vector<unsigned>().swap(level->m_indices);
        }
        return;
    }
    if (!d.m_vertexBuffer.IsCreated())
        return;
    // Each array is read before its buffer is destroyed: without a buffer the getter would return
    // the empty client array instead, and the data would be lost.
    d.m_positions = GetPositions();
    d.m_positionCount = static_cast<int>(d.m_positions.size());
    d.m_vertexBuffer.Destroy();
    d.m_normals = GetNormals();
    d.m_normalCount = static_cast<int>(d.m_normals.size());
    d.m_normalBuf.Destroy();
    if (d.m_texelBuffer.IsCreated()) {
        d.m_texels = GetTexels();
        d.m_texelCount = static_cast<int>(d.m_texels.size());
        d.m_texelBuffer.Destroy();
    }
    if (d.m_colorBuffer.IsCreated()) {
        d.m_colors = GetColors();
        d.m_colorCount = static_cast<int>(d.m_colors.size());
        d.m_colorBuffer.Destroy();
    }
    for (auto& level : d.m_levelsDetail) {
        if (!level || !level->m_indexBuffer.IsCreated())
            continue;
        level->LinkVertexBufferObject();
        // The length comes from the count stored at upload. It is reset to 0 below, once the
        // client array holds the indices again.
        level->m_indices = lyr_ReadBack<unsigned>(level->m_indexBuffer, level->m_uploadedIndexCount);
        level->m_indexBuffer.Release();
        level->m_indexBuffer.Destroy();
        level->m_uploadedIndexCount = 0;
    }
}

// Fetches the attributes for reading or editing while the buffers stay in place. Level indices are
// not fetched. A non-empty position array means a copy is already held, and it is left as it is so
// that edits are not overwritten.
void MeshData::CopyToClientSide()
{
    MeshDataPrivate& d = lyr_d();
    if (!d.m_vertexBuffer.IsCreated() || !d.m_positions.empty())
        return;
    // CreateBuffers makes the normal buffer together with the position buffer, so one without the
    // other is a broken state.
    LYR_ASSERT(d.m_normalBuf.IsCreated());
    d.m_positions = GetPositions();
    d.m_normals = GetNormals();
    if (d.m_texelBuffer.IsCreated())
        d.m_texels = GetTexels();
    if (d.m_colorBuffer.IsCreated())
        d.m_colors = GetColors();
}

// Ends what CopyToClientSide began. With `upload` the client arrays replace the buffer contents;
// without it they are dropped and the buffers keep what they had. Nothing happens when there is no
// buffer or no client copy, so data that exists only in client memory is never discarded.
void MeshData::ReleaseClientSide(bool upload)
{
    MeshDataPrivate& d = lyr_d();
    if (!d.m_vertexBuffer.IsCreated() || d.m_positions.empty())
        return;
    if (upload) {
        UploadAttribute(Positions);
        UploadAttribute(Normals);
        UploadAttribute(Texels);
        UploadAttribute(Colors);
        OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
        return;
    }
    d.m_positionCount = static_cast<int>(d.m_positions.size());
    d.m_normalCount = static_cast<int>(d.m_normals.size());
    if (d.m_texelBuffer.IsCreated())
        d.m_texelCount = static_cast<int>(d.m_texels.size());
    if (d.m_colorBuffer.IsCreated())
        d.m_colorCount = static_cast<int>(d.m_colors.size());
    lyr_Free(d.m_positions);
    lyr_Free(d.m_normals);
    lyr_Free(d.m_texels);
    lyr_Free(d.m_colors);
}

// Appends an empty level; its index is its place in the order of adding until MoveLastLevelToFront
// shifts it.
void MeshData::AddLevelDetail(double accuracy)
{
    lyr_d().m_levelsDetail.push_back(std::make_unique<LevelDetailPrivate>(accuracy));
}

unsigned MeshData::GetLevelsDetail() const
{
    return static_cast<unsigned>(lyr_d().m_levelsDetail.size());
}

bool MeshData::IsExistLevel(int i) const
{
    const auto& levels = lyr_d().m_levelsDetail;
    // The sign is checked before the cast, which would turn a negative number into a huge index.
    return i >= 0 && static_cast<std::size_t>(i) < levels.size() && levels[static_cast<std::size_t>(i)] != nullptr;
}

double MeshData::GetAccuracy(int i) const
{
    // A missing level gives 0.0 instead of an assertion, unlike the index getters below.
    return IsExistLevel(i) ? lyr_d().m_levelsDetail[static_cast<std::size_t>(i)]->m_accuracy : 0.0;
}

// Levels are separate heap objects, so the pointer stays good when levels are added or reordered,
// but not after Clear.
std::vector<unsigned>* MeshData::GetIndicesData(unsigned i)
{
    MeshDataPrivate& d = lyr_d();
    LYR_ASSERT(i < d.m_levelsDetail.size());
    return &d.m_levelsDetail[i]->m_indices;
}

// Returns a copy of the indices from whichever side holds them: the client array while the level
// has no index buffer, otherwise a read of the uploaded count. The index buffer is released again
// afterwards.
std::vector<unsigned> MeshData::GetIndices(unsigned i) const
{
    const MeshDataPrivate& d = lyr_d();
    LYR_ASSERT(i < d.m_levelsDetail.size());
    LevelDetailPrivate& level = *d.m_levelsDetail[i];
    if (!level.m_indexBuffer.IsCreated())
        return level.m_indices;
    level.LinkVertexBufferObject();
    std::vector<unsigned> indices = lyr_ReadBack<unsigned>(level.m_indexBuffer, level.m_uploadedIndexCount);
    level.m_indexBuffer.Release();
    return indices;
}

unsigned MeshData::GetIndexCount(unsigned i) const
{
    const MeshDataPrivate& d = lyr_d();
    LYR_ASSERT(i < d.m_levelsDetail.size());
    return static_cast<unsigned>(d.m_levelsDetail[i]->m_indices.size());
}

void MeshData::AddFaceCount(int levelNumber, int n)
{
    auto& levels = lyr_d().m_levelsDetail;
    // Level numbers start at 1 and 0 means the last level: with three levels, 0 gives index 2 and
    // 1 gives index 0. With no levels, 0 gives -1 and is refused below.
    const long long index = levelNumber == 0 ? static_cast<long long>(levels.size()) - 1 : levelNumber - 1LL;
    if (index < 0 || static_cast<std::size_t>(index) >= levels.size())
        throw std::out_of_range("invalid vector<T> subscript");
    levels[static_cast<std::size_t>(index)]->m_faceCount += n;
}

// Takes a zero-based index, unlike AddFaceCount. A mesh without levels has 0 faces for any index.
unsigned MeshData::GetFaceCount(unsigned indexLod) const
{
    const MeshDataPrivate& d = lyr_d();
    if (d.m_levelsDetail.empty())
        return 0;
    LYR_ASSERT(indexLod < d.m_levelsDetail.size());
    return static_cast<unsigned>(d.m_levelsDetail[indexLod]->m_faceCount);
}

// Levels A, B, C become C, A, B. Each level keeps its own indices, buffer, accuracy and face
// count, but the index of every level changes, so indices held from before no longer fit.
void MeshData::MoveLastLevelToFront()
{
    auto& levels = lyr_d().m_levelsDetail;
    if (levels.size() < 2)
        return;
    // The pointer is moved out before the pop, so the level itself survives the removal of its
    // slot.
    std::unique_ptr<LevelDetailPrivate> last = std::move(levels.back());
    levels.pop_back();
    levels.insert(levels.begin(), std::move(last));
}

void MeshData::UploadLevelIndices()
{
    for (auto& level : lyr_d().m_levelsDetail) {
        // Takes only levels that already have a buffer and hold client indices. The empty check
        // also keeps a level uploaded earlier from being overwritten with nothing.
        if (!level || !level->m_indexBuffer.IsCreated() || level->m_indices.empty())
            continue;
        level->LinkVertexBufferObject();
        lyr_Fill(level->m_indexBuffer, level->m_indices);
        level->m_indexBuffer.Release();
        level->m_uploadedIndexCount = static_cast<int>(level->m_indices.size());
        std::vector<unsigned>().swap(level->m_indices);
    }
}

// Binds the index buffer of level `i`, or with `link` false releases the bound one, in which case
// `i` is not looked at. Binding needs a valid level whose buffer has been created.
void MeshData::LinkLevelIndexBuffer(bool link, unsigned i)
{
    MeshDataPrivate& d = lyr_d();
    if (!link) {
        OpenGLBuffer::Release(OpenGLBuffer::IndexBuffer);
        return;
    }
    LYR_ASSERT(i < d.m_levelsDetail.size());
    d.m_levelsDetail[i]->LinkVertexBufferObject();
}

bool MeshData::HasLevelIndexBuffer(unsigned i) const
{
    const MeshDataPrivate& d = lyr_d();
    // An index past the end answers false, so this can be asked before LinkLevelIndexBuffer, which
    // asserts in that case.
    return i < d.m_levelsDetail.size() && d.m_levelsDetail[i]->m_indexBuffer.IsCreated();
}

} // namespace LYR
