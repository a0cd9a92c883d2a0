#pragma once

// The back-end twins of vertex attributes and data buffers. Every record they receive
// marks their renderer with all 24 low dirty bits, so they need their renderer first.

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "render/internal/lyr_internalnode.h"

#include <memory>
#include <mutex>
#include <vector>

namespace LYR {

class GeometryBufferDataGenerator;
class GeometryResourceManager;

class LYR_API InternalGeometryTraits : public InternalNode
{
public:
    static constexpr unsigned kDirtyAll = 0xFFFFFF;

    InternalGeometryTraits();
    ~InternalGeometryTraits() override;

    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // Copies the GeometryTraitsData of an attribute's created record.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    [[nodiscard]] NodeKey GetBufferKey() const { return m_bufferKey; }
    [[nodiscard]] const String& GetName() const { return m_name; }
    // The name read as an integer (0 when it is none).
    [[nodiscard]] int GetNameValue() const { return m_nameValue; }
    [[nodiscard]] int GetVertexBaseType() const { return m_vertexBaseType; }
    [[nodiscard]] unsigned GetVertexSize() const { return m_vertexSize; }
    [[nodiscard]] unsigned GetCount() const { return m_count; }
    [[nodiscard]] unsigned GetByteStride() const { return m_byteStride; }
    [[nodiscard]] unsigned GetByteOffset() const { return m_byteOffset; }
    [[nodiscard]] unsigned GetDivisor() const { return m_divisor; }
    [[nodiscard]] int GetAttributeType() const { return m_attributeType; }
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

    // The key was released: forget the buffer key and the name.
    void ReleaseResources();

private:
    NodeKey m_bufferKey;
    String m_name;
    int m_nameValue = 0;
    int m_vertexBaseType = 7;
    unsigned m_vertexSize = 1;
    unsigned m_count = 0;
    unsigned m_byteStride = 0;
    unsigned m_byteOffset = 0;
    unsigned m_divisor = 0;
    int m_attributeType = 0;
    bool m_dirty = false;
};

class LYR_API InternalGeometryBuffer : public InternalNode
{
public:
    static constexpr unsigned kDirtyAll = 0xFFFFFF;

    InternalGeometryBuffer();
    ~InternalGeometryBuffer() override;

    // Set by the functor that creates the twin; not owned.
    void SetManager(GeometryResourceManager* manager) { m_pManager = manager; }
    [[nodiscard]] GeometryResourceManager* GetManager() const { return m_pManager; }

    // "data", "dataGenerator" and "syncData" change the twin; "type" and "usage" are stored
    // too. Any other property name is reported and ignored.
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // Copies the GeometryBufferData of a buffer's created record; expects a manager
    // (lyr_Assert "m_pManager") and queues a generation when a generator is set.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    // Pool thread: runs the generator (lyr_Assert "m_functor" without one), keeps its data
    // and, with the sync flag, sends them to the front end as "data".
    void ExecuteDataGenerator();

    [[nodiscard]] int GetType() const { return m_type; }
    [[nodiscard]] int GetUsage() const { return m_usage; }
    [[nodiscard]] std::vector<float> GetData() const;
    [[nodiscard]] std::shared_ptr<GeometryBufferDataGenerator> GetDataGenerator() const;
    [[nodiscard]] bool IsSyncData() const;
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

    // The key was released: drop data and generator, so a parked twin holds neither.
    void ReleaseResources();

private:
    // Guards data, generator and sync flag between the engine thread and the job.
    mutable std::mutex m_mutex;
    int m_type = 34962;
    int m_usage = 35044;
    std::vector<float> m_data;
    bool m_dirty = false;
    bool m_syncData = false;
    std::shared_ptr<GeometryBufferDataGenerator> m_functor;
    GeometryResourceManager* m_pManager = nullptr;
};

} // namespace LYR
