/*
 * Holds the render side copies of a vertex attribute's layout and of a data buffer's contents, fed
 * by records. A created record fills a twin, property updates then change single fields, and a
 * dirty flag collects changes until it is cleared. A buffer can also get its floats from a
 * generator: storing one queues the node key with the manager, and ExecuteDataGenerator runs it on
 * a pool thread and can send the result on as a record. Both threads meet at the buffer's mutex.
 */
#include "render/geometry/lyr_internalgeometrybuffer.h"

#include "corelib/engine/lyr_enginewarning_p.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryresourcemanager.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace LYR {

namespace {

bool lyr_BufferNameIs(const PropUpdatedModification& record, const char* name)
{
    return std::strcmp(record.GetPropertyName().c_str(), name) == 0;
}

// Int, float or double, truncated; anything else (and a value outside int) gives 0.
int lyr_BufferTraitsInt(const Variant& value)
{
    double number = 0.0;
    switch (value.GetType()) {
    case VariantType::Int:
        return value.GetInt();
    case VariantType::Float:
        number = value.GetFloat();
        break;
    case VariantType::Double:
        number = value.GetDouble();
        break;
    default:
        return 0;
    }
    // The range test comes before the cast because converting an out-of-range double to int is
    // undefined. The limits are exclusive and one step outside int, so 2147483647.9 still
    // truncates to 2147483647 while 2147483648.0 gives 0.
    if (!std::isfinite(number) || number <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        number >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return static_cast<int>(number);
}

// A name that is no number gives 0, and so does the name "0": the result alone does not tell them
// apart.
int lyr_BufferTraitsNameValue(const String& name)
{
    bool ok = false;
    const int value = name.ToInt(&ok);
    return ok ? value : 0;
}

} // namespace

// ---- Attribute twin -------------------------------------------------------------------

InternalGeometryTraits::InternalGeometryTraits() : InternalNode(ReadOnly) {}

InternalGeometryTraits::~InternalGeometryTraits() = default;

void InternalGeometryTraits::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<GeometryTraitsData>>(record);
    if (!created)
        return;
    const GeometryTraitsData& data = created->m_data;
    m_bufferKey = data.m_bufferKey;
    m_name = data.m_name;
    m_nameValue = lyr_BufferTraitsNameValue(m_name);
    m_vertexBaseType = data.m_vertexBaseType;
    m_vertexSize = data.m_vertexSize;
    m_count = data.m_count;
    m_byteStride = data.m_byteStride;
    m_byteOffset = data.m_byteOffset;
    m_divisor = data.m_divisor;
    m_attributeType = data.m_attributeType;
    m_dirty = true;
}

void InternalGeometryTraits::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const PropUpdatedModification& r = *updated;
        const Variant& value = r.PeekValue();
        // Goes through int, so a negative number wraps: -1 becomes 4294967295 where unsigned has
        // 32 bits.
        const auto asUnsigned = [&value] { return static_cast<unsigned>(lyr_BufferTraitsInt(value)); };
        bool listed = true;
        if (lyr_BufferNameIs(r, "name")) {
            m_name = value.GetType() == VariantType::String ? value.GetString() : String();
            m_nameValue = lyr_BufferTraitsNameValue(m_name);
        } else if (lyr_BufferNameIs(r, "count")) {
            m_count = asUnsigned();
        } else if (lyr_BufferNameIs(r, "vertexBaseType")) {
            m_vertexBaseType = lyr_BufferTraitsInt(value);
        } else if (lyr_BufferNameIs(r, "vertexSize")) {
            m_vertexSize = asUnsigned();
        } else if (lyr_BufferNameIs(r, "byteStride")) {
            m_byteStride = asUnsigned();
        } else if (lyr_BufferNameIs(r, "byteOffset")) {
            m_byteOffset = asUnsigned();
        } else if (lyr_BufferNameIs(r, "divisor")) {
            m_divisor = asUnsigned();
        } else if (lyr_BufferNameIs(r, "attributeType")) {
            m_attributeType = lyr_BufferTraitsInt(value);
        } else if (lyr_BufferNameIs(r, "buffer") || lyr_BufferNameIs(r, "geomBuffer")) {
            // The front end's own record is "geomBuffer", with the key in place of the node.
            m_bufferKey = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey();
        } else {
            listed = false;
        }
        // An unlisted property leaves m_dirty as it was, and the OR keeps an earlier change that
        // has not been read yet. The renderer is marked in both cases.
        m_dirty = m_dirty || listed;
        MarkDirty(kDirtyAll);
    }
    InternalNodeBasic::OnModification(record);
}

// Layout fields such as m_count keep their old values here; the next created record overwrites
// them all.
void InternalGeometryTraits::ReleaseResources()
{
    m_bufferKey = NodeKey();
    m_name = String();
    m_nameValue = 0;
    m_dirty = false;
}

// ---- Buffer twin ----------------------------------------------------------------------

InternalGeometryBuffer::InternalGeometryBuffer() : InternalNode(ReadWrite) {}

InternalGeometryBuffer::~InternalGeometryBuffer() = default;

// Returns a copy made under the lock, so the caller can read it while another thread replaces
// m_data.
std::vector<float> InternalGeometryBuffer::GetData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

bool InternalGeometryBuffer::IsSyncData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncData;
}

void InternalGeometryBuffer::ReleaseResources()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(m_data);
    m_functor.reset();
    m_syncData = false;
    m_dirty = false;
}

std::shared_ptr<GeometryBufferDataGenerator> InternalGeometryBuffer::GetDataGenerator() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_functor;
}

void InternalGeometryBuffer::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<GeometryBufferData>>(record);
    if (!created)
        return;
    const GeometryBufferData& data = created->m_data;
    // Decided under the lock but used after it. m_mutex is not recursive, so if AddDirtyKey called
    // back into a locking getter while it was held, the thread would block on itself.
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_data = data.m_data;
        m_type = data.m_type;
        m_usage = data.m_usage;
        m_syncData = data.m_syncData;
        m_functor = data.m_pGenerator;
        m_dirty = true;
        queue = m_functor != nullptr;
    }
    // SetManager has to come before the created record, since without a manager the key is not
    // queued.
    LYR_ASSERT(m_pManager);
    if (queue && m_pManager)
        m_pManager->AddDirtyKey(GetNodeKey());
}

void InternalGeometryBuffer::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const PropUpdatedModification& r = *updated;
        const Variant& value = r.PeekValue();
        if (lyr_BufferNameIs(r, "data")) {
            const std::vector<float>& data = value.GetFloatVector();
            std::lock_guard<std::mutex> lock(m_mutex);
            // Compared as floats: a NaN counts as a change.
            bool differs = data.size() != m_data.size();
            // The size test comes first, so the loop only runs on equal lengths and m_data[i]
            // stays in range.
            for (std::size_t i = 0; !differs && i < data.size(); ++i)
                differs = !(data[i] == m_data[i]);
            m_dirty = m_dirty || differs;
            m_data = data;
        } else if (lyr_BufferNameIs(r, "dataGenerator")) {
            auto generator = value.GetType() == VariantType::SharedPtr
                                 ? std::static_pointer_cast<GeometryBufferDataGenerator>(value.GetSharedPtr())
                                 : std::shared_ptr<GeometryBufferDataGenerator>();
            bool queue = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Generators count as unchanged only when both exist and IsEqual says so; two null
                // ones count as a change. This decides m_dirty alone: an equal generator still
                // replaces the old one and is queued again.
                const bool changed = !generator || !m_functor || !generator->IsEqual(m_functor.get());
                m_dirty = m_dirty || changed;
                m_functor = std::move(generator);
                // Read from m_functor because generator has been moved from and is empty by now.
                queue = m_functor != nullptr;
            }
            if (queue && m_pManager)
                m_pManager->AddDirtyKey(GetNodeKey());
        } else if (lyr_BufferNameIs(r, "syncData")) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A value that is not a bool switches syncing off. m_dirty is left alone, as the
            // stored floats do not change.
            m_syncData = value.GetType() == VariantType::Bool && value.GetBool();
        } else if (lyr_BufferNameIs(r, "type")) {
            // The front end's setters send these after attachment too: keep them.
            m_type = lyr_BufferTraitsInt(value);
        } else if (lyr_BufferNameIs(r, "usage")) {
            m_usage = lyr_BufferTraitsInt(value);
        } else {
            const std::string text =
                std::string("A data buffer ignored the property \"") + r.GetPropertyName().c_str() + "\"";
            detail::lyr_EngineWarning(text.c_str(), __FILE__, __LINE__);
        }
        MarkDirty(kDirtyAll);
    }
    InternalNodeBasic::OnModification(record);
}

// Works in three steps: take the generator under the lock, run it unlocked, then store the result
// under the lock again. The engine thread can therefore keep using the twin during a long
// generation.
void InternalGeometryBuffer::ExecuteDataGenerator()
{
    std::shared_ptr<GeometryBufferDataGenerator> functor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        LYR_ASSERT(m_functor);
        functor = m_functor;
    }
    if (!functor)
        return;
    // The local shared_ptr keeps the generator alive even if ReleaseResources or a new record
    // drops m_functor meanwhile.
    std::vector<float> data = functor->GenerateData();
    bool sync = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied, not moved, because the reply below needs the same floats after the lock is gone.
        // The sync flag is read only now, so a change made while the generator ran still counts.
        m_data = data;
        sync = m_syncData;
    }
    if (!sync)
        return;
    auto reply = std::make_shared<PropUpdatedModification>(GetNodeKey());
    reply->SetStaticPropertyName("data");
    reply->SetValue(Variant(data));
    reply->SetDeliveryFlags(DeliveryFlags(DeliverToBackEnd) | DeliverToFrontEnd);
    NotifyModification(reply);
}

} // namespace LYR
