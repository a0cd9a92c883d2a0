#pragma once

// The vertex store of a triangle mesh: positions, normals, texels and colours as client
// arrays with optional buffer objects, and the levels of detail, each an index list over the
// shared vertices. After an upload the buffers are the only copy until a readback.
// Buffer operations need the calling thread's current context.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <vector>

namespace LYR {

class MeshDataPrivate;

class LYR_API MeshData : public Node
{
public:
    // Attribute kinds.
    enum AttributeKind : int { Positions = 10, Colors = 11, Normals = 13, Texels = 14 };

    explicit MeshData(Node* parent = nullptr);
    ~MeshData() override;

    // Arrays, counts, buffers and levels back to their initial state.
    void Clear();

    [[nodiscard]] std::vector<float>* GetPositionsData();
    [[nodiscard]] std::vector<float>* GetNormalsData();
    [[nodiscard]] std::vector<float>* GetTexelsData();
    [[nodiscard]] std::vector<float>* GetColorsData();
    // The client copy, or the stored count of floats read back from the buffer.
    [[nodiscard]] std::vector<float> GetPositions() const;
    [[nodiscard]] std::vector<float> GetNormals() const;
    [[nodiscard]] std::vector<float> GetTexels() const;
    [[nodiscard]] std::vector<float> GetColors() const;
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] bool IsPositionSizeNormalized() const;
    void NormalizePositionSize();
    [[nodiscard]] int GetPositionCount() const;
    [[nodiscard]] int GetNormalCount() const;
    [[nodiscard]] bool HasVertexBuffer() const;
    [[nodiscard]] bool HasNormalBuffer() const;

    void CreateBuffers();
    [[nodiscard]] bool IsLinkVertexBufferObject(bool link, int kind);
    void UploadAttribute(int kind);
    void SetUseVertexBufferObjects(bool on);
    void CopyToClientSide();
    void ReleaseClientSide(bool upload);

    void AddLevelDetail(double accuracy);
    [[nodiscard]] unsigned GetLevelsDetail() const;
    [[nodiscard]] bool IsExistLevel(int i) const;
    [[nodiscard]] double GetAccuracy(int i) const;
    // i below the number of levels (lyr_Assert "i < d.m_levelsDetail.size()").
    [[nodiscard]] std::vector<unsigned>* GetIndicesData(unsigned i);
    [[nodiscard]] std::vector<unsigned> GetIndices(unsigned i) const;
    [[nodiscard]] unsigned GetIndexCount(unsigned i) const;
    // Level levelNumber - 1, or the last level for 0; std::out_of_range otherwise.
    void AddFaceCount(int levelNumber, int n);
    [[nodiscard]] unsigned GetFaceCount(unsigned indexLod) const;
    void MoveLastLevelToFront();
    void UploadLevelIndices();
    void LinkLevelIndexBuffer(bool link, unsigned i);
    [[nodiscard]] bool HasLevelIndexBuffer(unsigned i) const;

    [[nodiscard]] MeshDataPrivate& lyr_d();
    [[nodiscard]] const MeshDataPrivate& lyr_d() const;
};

} // namespace LYR
