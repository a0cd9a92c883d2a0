/*
 * Turns the stored geometry of a representation into Visit calls, one per triangle. Apply finds
 * the geometry, its attributes and their buffers through the node managers, copies what it needs
 * into BufferDescription values and picks a lyr_Walk instance from kWalks by primitive kind, index
 * type and vertex type. That walk forms triples of positions, maps them through the index buffer
 * if there is one, reads the corners through a bounds-checked Reader and hands complete triangles
 * on. Types are resolved once, before the walk, so the slot functions, the slot arrays and the
 * table formula have to agree.
 */
#include "render/assistants/lyr_polygonsvisitor.h"

#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_internalbasicgeometry.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"
#include "render/geometry/lyr_internalgeometryrep.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace LYR {

namespace {

// Apply uses the primitive type directly as the first table dimension, so these values must stay
// consecutive from 0.
enum PrimitiveKind { kTriangles = 0, kStrip = 1, kFan = 2, kKindCount = 3 };

// A typed view into a copy of one buffer's data. Offset counts 32-bit words, stride counts
// components of the base type; all positions are 64-bit so that no product wraps.
struct BufferDescription {
    // The floats are just storage: Reader views them as raw bytes of whatever type m_baseType
    // names.
    std::vector<float> m_data;
    int m_baseType = 7;
    unsigned m_componentCount = 1;
    unsigned m_count = 0;
    unsigned m_stride = 0;
    unsigned m_offset = 0;
};

template <int Type>
struct ComponentOf;
template <>
struct ComponentOf<0> {
    using Type = std::int8_t;
};
template <>
struct ComponentOf<1> {
    using Type = std::uint8_t;
};
template <>
struct ComponentOf<2> {
    using Type = std::int16_t;
};
template <>
struct ComponentOf<3> {
    using Type = std::uint16_t;
};
template <>
struct ComponentOf<4> {
    using Type = std::int32_t;
};
template <>
struct ComponentOf<5> {
    using Type = std::uint32_t;
};
template <>
struct ComponentOf<7> {
    using Type = float;
};
template <>
struct ComponentOf<8> {
    using Type = double;
};

// Reads element `element` of the description's base type; false when it lies (even partly)
// outside the copied data.
template <int Type>
class Reader
{
public:
    using T = typename ComponentOf<Type>::Type;

    // Keeps a bare pointer into the description's vector, so the description must outlive the
    // reader and its data must not be resized meanwhile.
    explicit Reader(const BufferDescription& d)
        : m_bytes(reinterpret_cast<const unsigned char*>(d.m_data.data())),
          m_size(static_cast<std::uint64_t>(d.m_data.size()) * sizeof(float)),
          m_start(static_cast<std::uint64_t>(d.m_offset) * sizeof(float))
    {
    }

    // How many whole elements lie between the start and the end of the data.
    [[nodiscard]] std::uint64_t Available() const { return m_start >= m_size ? 0 : (m_size - m_start) / sizeof(T); }

    bool Read(std::uint64_t element, T& out) const
    {
        // This test also bounds the product below: an element under Available() ends within the
        // data. With 5 floats (20 bytes), an offset of 1 word and doubles, (20 - 4) / 8 = 2
        // elements can be read.
        if (element >= Available())
            return false;
        // The start is a multiple of 4 bytes, which need not suit an 8-byte type, so the value is
        // copied out instead of being read through a cast pointer.
        std::memcpy(&out, m_bytes + m_start + element * sizeof(T), sizeof(T));
        return true;
    }

private:
    const unsigned char* m_bytes;
    std::uint64_t m_size;
    std::uint64_t m_start;
};

// Index values: signed integers are sign-extended and then used unsigned; floats are
// truncated, and a float that no unsigned 32-bit value holds is no index at all.
template <class T>
bool lyr_IndexValue(T raw, std::uint32_t& out)
{
    if constexpr (std::is_floating_point_v<T>) {
        // Converting a float outside the target's range is undefined, hence the test before the
        // cast. Values between -1 and 0 pass, since -0.5 truncates to 0.
        if (!std::isfinite(raw) || raw <= static_cast<T>(-1) || raw >= static_cast<T>(4294967296.0))
            return false;
        out = static_cast<std::uint32_t>(raw);
    } else {
        // An 8-bit or 16-bit -1 becomes 4294967295, whereas an unsigned 16-bit 65535 stays 65535.
        out = static_cast<std::uint32_t>(static_cast<std::int64_t>(raw));
    }
    return true;
}

// m_index counts components from the attribute's offset and is not the vertex number: vertex 2
// with stride 3 has index 6.
struct Corner {
    std::uint64_t m_index = 0;
    MbCartPoint3D m_point;
};

template <int VertexType>
bool lyr_ReadCorner(const Reader<VertexType>& reader, const BufferDescription& d, std::uint64_t vertex,
                    Corner& corner)
{
    // Both factors fit in 32 bits, so the 64-bit product cannot wrap, nor can adding the component
    // number.
    corner.m_index = vertex * d.m_stride;
    double xyz[3] = {0.0, 0.0, 0.0};
    // Components past the third are ignored and absent ones stay 0, so a two-component position
    // lies in the plane z = 0. Integers are converted by value, without scaling: an unsigned byte
    // 255 becomes 255.0.
    const unsigned components = d.m_componentCount < 3 ? d.m_componentCount : 3;
    for (unsigned c = 0; c < components; ++c) {
        typename Reader<VertexType>::T value{};
        if (!reader.Read(corner.m_index + c, value))
            return false;
        xyz[c] = static_cast<double>(value);
    }
    corner.m_point = MbCartPoint3D(xyz[0], xyz[1], xyz[2]);
    return true;
}

// Reverses the corners: positions 0, 1, 2 of the walk reach Visit as 2, 1, 0, so the visitor sees
// the opposite winding.
void lyr_Hand(PolygonsVisitor& visitor, const Corner& first, const Corner& second, const Corner& third)
{
    visitor.Visit(static_cast<unsigned>(third.m_index), third.m_point, static_cast<unsigned>(second.m_index),
                  second.m_point, static_cast<unsigned>(first.m_index), first.m_point);
}

// One member of the family: primitive kind x index type (-1 for none) x vertex type.
template <int Kind, int IndexType, int VertexType>
void lyr_Walk(PolygonsVisitor& visitor, const BufferDescription& vertices, const BufferDescription* indices)
{
    const Reader<VertexType> vertexReader(vertices);
    std::uint64_t n = vertices.m_count;

    // Maps a position in the walk to a vertex number: the position itself without indices, else
    // the index value stored there. False means that there is no usable index, and the triangle is
    // dropped.
    const auto vertexOf = [&](std::uint64_t k, std::uint64_t& vertex) -> bool {
        if constexpr (IndexType < 0) {
            vertex = k;
            return true;
        } else {
            const Reader<IndexType> indexReader(*indices);
            typename Reader<IndexType>::T raw{};
            std::uint32_t value = 0;
            if (!indexReader.Read(k, raw) || !lyr_IndexValue(raw, value))
                return false;
            vertex = value;
            return true;
        }
    };

    if constexpr (IndexType >= 0) {
        // Index positions past the data can make no triangle: stop there.
        n = indices->m_count;
        const std::uint64_t available = Reader<IndexType>(*indices).Available();
        // Without this cap a huge count over little data would loop through positions that all
        // fail to read.
        if (n > available)
            n = available;
    } else if (vertices.m_stride > 0) {
        // Vertices past the data neither; with stride 0 every vertex is the first one.
        const std::uint64_t available = vertexReader.Available();
        // Counts the vertices whose first component lies in the data. With 10 components and
        // stride 3 that is 9 / 3 + 1 = 4, starting at 0, 3, 6 and 9; the last may still be cut
        // short, which lyr_ReadCorner detects.
        const std::uint64_t whole = available == 0 ? 0 : (available - 1) / vertices.m_stride + 1;
        if (n > whole)
            n = whole;
    }

    const auto triangle = [&](std::uint64_t k0, std::uint64_t k1, std::uint64_t k2) {
        std::uint64_t v[3] = {0, 0, 0};
        if (!vertexOf(k0, v[0]) || !vertexOf(k1, v[1]) || !vertexOf(k2, v[2]))
            return;
        // Repeated indices can join separate strips in one list, and the triangles they produce
        // have no area. Indices 0 1 2 2 3 3 4 5 yield just 0 1 2 and 3 4 5. Since the products are
        // compared, stride 0 makes all corners equal and an indexed strip then yields nothing.
        if constexpr (Kind == kStrip && IndexType >= 0) {
            const std::uint64_t stride = vertices.m_stride;
            const std::uint64_t c0 = v[0] * stride, c1 = v[1] * stride, c2 = v[2] * stride;
            if (c0 == c1 || c1 == c2 || c0 == c2)
                return;
        }
        // All three corners are read before anything is handed on, so Visit never receives a
        // partly filled triangle.
        Corner corners[3];
        for (int i = 0; i < 3; ++i) {
            if (!lyr_ReadCorner(vertexReader, vertices, v[i], corners[i]))
                return;
        }
        lyr_Hand(visitor, corners[0], corners[1], corners[2]);
    };

    if constexpr (Kind == kTriangles) {
        // The bound is written as k + 2 < n because n - 2 would wrap for n below 2. With n = 7 the
        // triangles start at 0 and 3, and the leftover position 6 is dropped.
        for (std::uint64_t k = 0; k + 2 < n; k += 3)
            triangle(k, k + 1, k + 2);
    } else if constexpr (Kind == kStrip) {
        for (std::uint64_t k = 0; k + 2 < n; ++k)
            triangle(k, k + 1, k + 2);
    } else {
        static_assert(IndexType < 0, "indexed fans are not walked");
        // Every triangle shares position 0: n = 5 gives 0 1 2, 0 2 3 and 0 3 4.
        for (std::uint64_t k = 1; k + 1 < n; ++k)
            triangle(0, k, k + 1);
    }
}

using WalkFunction = void (*)(PolygonsVisitor&, const BufferDescription&, const BufferDescription*);

// Slots of the index dimension: 0 none, then the index types 0, 1, 2, 3, 4 (also 5), 7, 8.
constexpr int kIndexSlots = 7 + 1;
// Must be the inverse of lyr_IndexSlot, as kVertexTypeOfSlot must be of lyr_VertexSlot; a mismatch
// would read the data as the wrong type.
constexpr int kIndexTypeOfSlot[kIndexSlots] = {-1, 0, 1, 2, 3, 4, 7, 8};
constexpr int kVertexSlots = 8;
constexpr int kVertexTypeOfSlot[kVertexSlots] = {0, 1, 2, 3, 4, 5, 7, 8};

template <int Kind, int IndexSlot, int VertexSlot>
constexpr WalkFunction lyr_Member()
{
    constexpr int indexType = kIndexTypeOfSlot[IndexSlot];
    // The constexpr branch keeps lyr_Walk from being instantiated for indexed fans, where its
    // static_assert would stop the build. Their table entries are null instead.
    if constexpr (Kind == kFan && indexType >= 0)
        return nullptr;
    else
        return &lyr_Walk<Kind, indexType, kVertexTypeOfSlot[VertexSlot]>;
}

template <std::size_t... I>
constexpr std::array<WalkFunction, sizeof...(I)> lyr_MakeTable(std::index_sequence<I...>)
{
    return {lyr_Member<static_cast<int>(I / (kIndexSlots * kVertexSlots)),
                       static_cast<int>(I / kVertexSlots % kIndexSlots), static_cast<int>(I % kVertexSlots)>()...};
}

constexpr auto kWalks = lyr_MakeTable(std::make_index_sequence<kKindCount * kIndexSlots * kVertexSlots>());

int lyr_VertexSlot(int baseType)
{
    switch (baseType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return baseType;
    case 7:
        return 6;
    case 8:
        return 7;
    default:
        return -1;
    }
}

int lyr_IndexSlot(int baseType)
{
    switch (baseType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return baseType + 1;
    case 5:
        // Shares the slot of type 4: lyr_IndexValue ends in an unsigned 32-bit value, so signed
        // and unsigned 32-bit indices give the same result.
        return 5;
    case 7:
        return 6;
    case 8:
        return 7;
    default:
        return -1;
    }
}

struct AttributeView {
    NodeKey m_bufferKey;
    int m_baseType = 7;
    unsigned m_vertexSize = 1;
    unsigned m_count = 0;
    unsigned m_stride = 0;
    unsigned m_offset = 0;
};

// The attribute's stride and offset are taken over without conversion, as components and 32-bit
// words. The description holds its own data, so the walk does not depend on the buffer node.
BufferDescription lyr_Describe(const AttributeView& attribute, const InternalGeometryBuffer& buffer)
{
    BufferDescription d;
    d.m_data = buffer.GetData();
    d.m_baseType = attribute.m_baseType;
    d.m_componentCount = attribute.m_vertexSize;
    d.m_count = attribute.m_count;
    d.m_stride = attribute.m_stride;
    d.m_offset = attribute.m_offset;
    return d;
}

} // namespace

PolygonsVisitor::PolygonsVisitor(NodeManagers* managers) : m_managers(managers) {}

PolygonsVisitor::~PolygonsVisitor() = default;

void PolygonsVisitor::Apply(const InternalGeometryRep* rep, NodeKey entityKey)
{
    // Set before any early return and before the walk, so that GetEntityKey answers for this call
    // inside Visit.
    m_entityKey = entityKey;
    if (!rep || !m_managers || rep->GetInstanceCount() != 1)
        return;
    // As an unsigned value a negative type becomes large and fails the same range test as an
    // unknown one.
    const auto kind = static_cast<unsigned>(rep->GetPrimitiveType());
    if (kind >= kKindCount)
        return;
    const InternalBasicGeometry* geometry = m_managers->GetBasicGeometryManager()->Lookup(rep->GetGeometryKey());
    if (!geometry)
        return;

    // The attribute's fields are copied at once: the twin may be reused once the lookup ends.
    const String positionName = GeometryTraits::GetDefaultPositionName();
    bool hasPosition = false;
    bool hasIndex = false;
    AttributeView position;
    AttributeView index;
    for (const NodeKey& key : geometry->GetAttributeKeys()) {
        const InternalGeometryTraits* attribute = m_managers->GetAttributeManager()->Lookup(key);
        if (!attribute)
            continue;
        AttributeView view{attribute->GetBufferKey(), attribute->GetVertexBaseType(), attribute->GetVertexSize(),
                           attribute->GetCount(),     attribute->GetByteStride(),     attribute->GetByteOffset()};
        // The name is tested before the type, so an attribute with the position name is never
        // taken as the index. If several attributes match, the last one wins.
        if (attribute->GetName() == positionName) {
            position = view;
            hasPosition = true;
        } else if (attribute->GetAttributeType() == 1) {
            index = view;
            hasIndex = true;
        }
    }
    if (!hasPosition)
        return;
    GeometryBufferManager* buffers = m_managers->GetGeometryBufferManager();
    const InternalGeometryBuffer* positionBuffer = buffers->Lookup(position.m_bufferKey);
    if (!positionBuffer)
        return;
    const InternalGeometryBuffer* indexBuffer = hasIndex ? buffers->Lookup(index.m_bufferKey) : nullptr;

    const int vertexSlot = lyr_VertexSlot(position.m_baseType);
    if (vertexSlot < 0)
        return;
    const BufferDescription vertices = lyr_Describe(position, *positionBuffer);
    if (indexBuffer) {
        const int indexSlot = lyr_IndexSlot(index.m_baseType);
        if (indexSlot < 0)
            return;
        const BufferDescription indices = lyr_Describe(index, *indexBuffer);
        const WalkFunction walk = kWalks[(kind * kIndexSlots + indexSlot) * kVertexSlots + vertexSlot];
        // Null for an indexed fan, which therefore gives no triangles.
        if (walk)
            walk(*this, vertices, &indices);
    } else {
        const WalkFunction walk = kWalks[kind * kIndexSlots * kVertexSlots + vertexSlot];
        // Index slot 0 has a walk for every kind and vertex type, so no null test is needed here.
        walk(*this, vertices, nullptr);
    }
}

} // namespace LYR
