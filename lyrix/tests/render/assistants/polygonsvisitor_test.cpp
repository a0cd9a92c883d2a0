// The triangle walk over typed buffers: every kind x index type x vertex type against a small
// reference, the corner order and indices, strips, fans, stride 0, and data that does not hold
// what the attributes describe (each such triangle skipped, the walk going on).

#include "corelib/nodes/lyr_scenemodification.h"
#include "render/assistants/lyr_polygonsvisitor.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_geometry.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"
#include "viewer/lyr_base_application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace LYR;

// Feeds hand-built geometry to PolygonsVisitor and checks which triangles come out, with their
// corner order, indices and coordinates. Twins fills the node managers with buffers, attributes,
// geometries and representations, linked by key, and Walk() runs a RecordingVisitor that stores
// each Visit call as a Seen. Pack() and Attribute() prepare the bytes and their description, and
// may be made to disagree on purpose. Expected() is the independent reference that
// ExpectTriangles() compares with, while the edge-case table spells out its corner indices by
// hand.
struct Seen {
    unsigned m_index[3];
    double m_xyz[3][3];
};

// Stores the corners of each Visit call in the order they are passed and sorts nothing, so the
// tests can check the traversal order as well as the contents.
class RecordingVisitor final : public PolygonsVisitor
{
public:
    using PolygonsVisitor::PolygonsVisitor;
    void Visit(unsigned ia, const MbCartPoint3D& a, unsigned ib, const MbCartPoint3D& b, unsigned ic,
               const MbCartPoint3D& c) override
    {
        m_seen.push_back({{ia, ib, ic}, {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}});
    }
    std::vector<Seen> m_seen;
};

// Twins straight into the managers, initialised from created records as the engine does.
class Twins
{
public:
    NodeKey AddBuffer(const std::vector<float>& data)
    {
        GeometryBufferData d;
        d.m_data = data;
        return AddTwin(*m_managers.GetGeometryBufferManager(), d, true);
    }
    // The attribute refers to its buffer by key alone, so a test can pass a key that was never
    // added to get an attribute without data.
    NodeKey AddAttribute(const GeometryTraitsData& data)
    {
        return AddTwin(*m_managers.GetAttributeManager(), data);
    }
    NodeKey AddGeometry(const std::vector<NodeKey>& attributes)
    {
        BasicGeometryData d;
        d.m_attributeKeys = attributes;
        return AddTwin(*m_managers.GetBasicGeometryManager(), d);
    }
    // Returns the representation itself and not its key, because that is what Walk() takes. The
    // instance count defaults to 1; a walk over two instances is expected to give nothing.
    const InternalGeometryRep* AddRep(NodeKey geometry, int kind, int instances = 1)
    {
        GeometryRepData d;
        d.m_geometryKey = geometry;
        d.m_primitiveType = kind;
        d.m_instanceCount = instances;
        return m_managers.GetGeometryRepManager()->Lookup(AddTwin(*m_managers.GetGeometryRepManager(), d, true));
    }

    std::vector<Seen> Walk(const InternalGeometryRep* rep)
    {
        // Each walk gets a new visitor, so the triangles of an earlier walk cannot mix in. The
        // visitor resolves the keys through m_managers, which must therefore hold the linked nodes
        // already.
        RecordingVisitor visitor(&m_managers);
        visitor.Apply(rep, NodeKey());
        return visitor.m_seen;
    }

    // Members are built in this order and destroyed in reverse, so the application exists before
    // the renderer and the managers and outlives both.
    BaseApplication m_application;
    GraphicsRenderer m_renderer;
    NodeManagers m_managers;

private:
    template <class Table, class Data>
    NodeKey AddTwin(Table& table, const Data& data, bool managed = false)
    {
        // A fresh key for each twin keeps nodes apart when many geometries are added to the same
        // managers.
        const NodeKey key = NodeKey::GenerationKey();
        auto* twin = table.GetOrCreate(key);
        // The call is compiled only for tables derived from GeometryResourceManager; a plain if
        // would require SetManager to fit the twins of every table. For other tables the managed
        // argument has no effect.
        if constexpr (std::is_base_of_v<GeometryResourceManager, Table>) {
            if (managed)
                twin->SetManager(&table);
        }
        twin->SetRenderer(&m_renderer);
        twin->SetNodeKey(key);
        twin->SetEnabled(true);
        auto record = std::make_shared<NCreatedModification<Data>>(&m_recordNode);
        record->m_data = data;
        // Initialisation comes last, when the renderer, the key and the enabled state are already
        // set on the twin.
        twin->InitFromCreatedRecord(record);
        return key;
    }
    // Created records are constructed from a node, so this one serves all of them; the actual
    // content is assigned to m_data afterwards.
    Node m_recordNode;
};

// Values of one base type packed into the 32-bit words a buffer holds.
std::vector<float> Pack(int type, const std::vector<double>& values)
{
    // Bytes per component, indexed by base type. The type must be 0 to 8, which is why the tests
    // of type 9 describe a buffer that was packed as type 7.
    static const std::size_t kSizes[] = {1, 1, 2, 2, 4, 4, 4, 4, 8};
    std::vector<unsigned char> bytes;
    for (double v : values) {
        unsigned char raw[8] = {};
        switch (type) {
        case 0: {
            // Casting an out-of-range double straight to a narrow integer is undefined, so the
            // value passes through a 64-bit integer first. That makes 200 arrive as -56, which an
            // edge case relies on.
            const auto x = static_cast<std::int8_t>(static_cast<std::int64_t>(v));
            std::memcpy(raw, &x, 1);
            break;
        }
        case 1: {
            // There is no intermediate step here, so values must lie within 0 to 255.
            const auto x = static_cast<std::uint8_t>(v);
            std::memcpy(raw, &x, 1);
            break;
        }
        case 2: {
            // The same detour as for 8 bits: 65535 becomes -1.
            const auto x = static_cast<std::int16_t>(static_cast<std::int64_t>(v));
            std::memcpy(raw, &x, 2);
            break;
        }
        case 3: {
            const auto x = static_cast<std::uint16_t>(v);
            std::memcpy(raw, &x, 2);
            break;
        }
        case 4: {
            const auto x = static_cast<std::int32_t>(v);
            std::memcpy(raw, &x, 4);
            break;
        }
        // Types 5 and 6 get the same bytes, so a walk that gives nothing for type 6 does so
        // because of the type and not the data.
        case 5:
        case 6: {
            const auto x = static_cast<std::uint32_t>(v);
            std::memcpy(raw, &x, 4);
            break;
        }
        case 7: {
            const auto x = static_cast<float>(v);
            std::memcpy(raw, &x, 4);
            break;
        }
        default:
            std::memcpy(raw, &v, 8);
            break;
        }
        // Components are packed without gaps, taking just the bytes that belong to the type.
        bytes.insert(bytes.end(), raw, raw + kSizes[type]);
    }
    // The size is rounded up to whole words and the rest stays zero: six 8-bit indices are 6 bytes
    // and take (6 + 3) / 4 = 2 words.
    std::vector<float> words((bytes.size() + 3) / 4, 0.0f);
    // An empty vector may return a null pointer from data(), which memcpy must not be given even
    // for zero bytes.
    if (!bytes.empty())
        std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// Despite the field names, the tests do not count bytes. The stride is in components of the base
// type, so three packed doubles have stride 3, while the offset is in 32-bit words, so offset 1
// skips one float. An attributeType of 1 marks an index attribute.
GeometryTraitsData Attribute(NodeKey buffer, int type, unsigned size, unsigned count, unsigned stride,
                             unsigned offset = 0, const char* name = "vertexPosition", int attributeType = 0)
{
    GeometryTraitsData d;
    d.m_bufferKey = buffer;
    d.m_name = String(name);
    d.m_vertexBaseType = type;
    d.m_vertexSize = size;
    d.m_count = count;
    d.m_byteStride = stride;
    d.m_byteOffset = offset;
    d.m_attributeType = attributeType;
    return d;
}

// Vertex v at (v, 2v, 3v + 1): small enough for every component type, and distinct.
std::vector<double> Coordinates(int vertices)
{
    // With six vertices the largest value is 3 * 5 + 1 = 16, which fits even a signed 8-bit
    // component.
    std::vector<double> xyz;
    for (int v = 0; v < vertices; ++v)
        xyz.insert(xyz.end(), {double(v), 2.0 * v, 3.0 * v + 1.0});
    return xyz;
}

// The triangles a walk should give, as vertex numbers in traversal order (first corner first).
std::vector<std::vector<unsigned>> Expected(int kind, const std::vector<unsigned>& order)
{
    std::vector<std::vector<unsigned>> out;
    const std::size_t n = order.size();
    // Separate triangles: corners left over at the end are dropped, so seven vertices give two
    // triangles.
    if (kind == 0)
        for (std::size_t k = 0; k + 2 < n; k += 3)
            out.push_back({order[k], order[k + 1], order[k + 2]});
    // A strip of n corners gives n - 2 triangles, and the order is not flipped for every second
    // one. Writing k + 2 < n instead of k < n - 2 avoids unsigned wrap-around for fewer than two
    // corners.
    if (kind == 1)
        for (std::size_t k = 0; k + 2 < n; ++k)
            out.push_back({order[k], order[k + 1], order[k + 2]});
    // A fan keeps the first corner: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
    if (kind == 2)
        for (std::size_t k = 1; k + 1 < n; ++k)
            out.push_back({order[0], order[k], order[k + 1]});
    return out;
}

void ExpectTriangles(const std::vector<Seen>& seen, const std::vector<std::vector<unsigned>>& triangles,
                     unsigned stride = 3)
{
    // A mismatch in number leaves the function here, before either list could be indexed past its
    // end.
    ASSERT_EQ(seen.size(), triangles.size());
    for (std::size_t t = 0; t < seen.size(); ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            // Corners come last first.
            const unsigned v = triangles[t][2 - corner];
            // The index passed to Visit is the vertex number times the stride. Triangle (0, 1, 2)
            // with stride 3 therefore arrives as 6, 3, 0.
            EXPECT_EQ(seen[t].m_index[corner], v * stride) << "triangle " << t << " corner " << corner;
            // Exact comparison is fine, since the coordinates are small whole numbers that each
            // tested component type holds without rounding.
            EXPECT_EQ(seen[t].m_xyz[corner][0], double(v));
            EXPECT_EQ(seen[t].m_xyz[corner][1], 2.0 * v);
            EXPECT_EQ(seen[t].m_xyz[corner][2], 3.0 * v + 1.0);
        }
    }
}

// Every kind x index type (none, 0-8) x vertex type (0-8): the family's members give the
// reference's triangles; type 6 anywhere and indexed fans give none.
TEST(PolygonsVisitorTest, EveryKindIndexTypeAndVertexType)
{
    Twins twins;
    // The indices run backwards so that a walk ignoring them would give different triangles: the
    // first one is 5, 4, 3 and not 0, 1, 2.
    const std::vector<unsigned> reversed = {5, 4, 3, 2, 1, 0};
    const std::vector<unsigned> straight = {0, 1, 2, 3, 4, 5};
    for (int kind = 0; kind <= 2; ++kind) {
        for (int indexType = -1; indexType <= 8; ++indexType) {
            for (int vertexType = 0; vertexType <= 8; ++vertexType) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " index " + std::to_string(indexType) + " vertex " +
                             std::to_string(vertexType));
                const NodeKey vertexBuffer = twins.AddBuffer(Pack(vertexType, Coordinates(6)));
                std::vector<NodeKey> attributes = {
                    twins.AddAttribute(Attribute(vertexBuffer, vertexType, 3, 6, 3))};
                if (indexType >= 0) {
                    const NodeKey indexBuffer =
                        twins.AddBuffer(Pack(indexType, std::vector<double>(reversed.begin(), reversed.end())));
                    // The name has no part in finding the index attribute; the last argument, 1,
                    // marks it. Other tests call it "i".
                    attributes.push_back(
                        twins.AddAttribute(Attribute(indexBuffer, indexType, 1, 6, 1, 0, "indices", 1)));
                }
                const std::vector<Seen> seen = twins.Walk(twins.AddRep(twins.AddGeometry(attributes), kind));
                const bool none = vertexType == 6 || indexType == 6 || (kind == 2 && indexType >= 0);
                if (none)
                    EXPECT_TRUE(seen.empty());
                else
                    ExpectTriangles(seen, Expected(kind, indexType >= 0 ? reversed : straight));
            }
        }
    }
}

// One walk over float vertices. The counts, stride and offset are given apart from the data, so
// that a row can claim more than its buffers hold.
struct EdgeRow {
    const char* m_name;
    int m_kind;
    std::vector<double> m_vertices; // float components
    unsigned m_size, m_count, m_stride, m_offset;
    int m_indexType; // -1: no index attribute
    std::vector<double> m_indices;
    unsigned m_indexCount;
    std::vector<std::vector<unsigned>> m_corners; // expected corner indices per Visit, as passed
};

// The walk's edge cases and the data that does not hold what the attributes describe.
TEST(PolygonsVisitorTest, EdgeCasesAndOutOfBoundsTable)
{
    const std::vector<double> six = Coordinates(6);
    // With 201 vertices index 200 is valid, so the 8-bit rows differ just in how the byte is read:
    // unsigned it gives 200 * 3 = 600, signed it gives -56 and no triangle.
    std::vector<double> many = Coordinates(201);
    // Indexed strips skip triangles with repeated corners: {0, 1, 1, 2} gives only (0, 1, 1) and
    // (1, 1, 2), so nothing remains. With stride 0 all corners fall on index 0; the unindexed walk
    // still reports them, the indexed strip does not. Offset 1 moves vertex 5 to floats 16 to 18,
    // one past the last of 18. A claimed count of 0xFFFFFFFF still gives just the four strip
    // triangles that six vertices hold.
    const std::vector<EdgeRow> rows = {
        {"three vertices", 0, Coordinates(3), 3, 3, 3, 0, -1, {}, 0, {{6, 3, 0}}},
        {"seven vertices, two triangles", 0, Coordinates(7), 3, 7, 3, 0, -1, {}, 0, {{6, 3, 0}, {15, 12, 9}}},
        {"strip of five", 1, Coordinates(5), 3, 5, 3, 0, -1, {}, 0, {{6, 3, 0}, {9, 6, 3}, {12, 9, 6}}},
        {"strip of two", 1, Coordinates(2), 3, 2, 3, 0, -1, {}, 0, {}},
        {"fan of five", 2, Coordinates(5), 3, 5, 3, 0, -1, {}, 0, {{6, 3, 0}, {9, 6, 0}, {12, 9, 0}}},
        {"indexed strip with repeats", 1, six, 3, 6, 3, 0, 5, {0, 1, 1, 2}, 4, {}},
        {"indexed strip goes on after a repeat", 1, six, 3, 6, 3, 0, 5, {0, 0, 1, 2}, 4, {{6, 3, 0}}},
        {"stride 0", 0, six, 3, 6, 0, 0, -1, {}, 0, {{0, 0, 0}, {0, 0, 0}}},
        {"stride 0 indexed strip", 1, six, 3, 6, 0, 0, 5, {0, 1, 2, 3}, 4, {}},
        {"unsigned 8-bit index 200", 0, many, 3, 201, 3, 0, 1, {0, 1, 200}, 3, {{600, 3, 0}}},
        {"signed 8-bit index -56 is far past the vertices", 0, many, 3, 201, 3, 0, 0, {0, 1, 200}, 3, {}},
        {"signed 16-bit index -1", 0, six, 3, 6, 3, 0, 2, {0, 1, 65535, 0, 1, 2}, 6, {{6, 3, 0}}},
        {"float index truncated", 0, six, 3, 6, 3, 0, 7, {0.9, 1.5, 2.99}, 3, {{6, 3, 0}}},
        {"float index negative", 0, six, 3, 6, 3, 0, 7, {-2.0, 1, 2, 0, 1, 2}, 6, {{6, 3, 0}}},
        // Out of bounds: each reaching triangle is skipped, the walk goes on.
        {"index past the vertices", 0, six, 3, 6, 3, 0, 5, {0, 1, 6, 0, 1, 2}, 6, {{6, 3, 0}}},
        {"index far past the vertices", 0, six, 3, 6, 3, 0, 5, {0xFFFFFFFF, 1, 2, 3, 4, 5}, 6, {{15, 12, 9}}},
        {"vertex count past the data", 0, six, 3, 9, 3, 0, -1, {}, 0, {{6, 3, 0}, {15, 12, 9}}},
        {"vertex count far past the data",
         1,
         six,
         3,
         0xFFFFFFFF,
         3,
         0,
         -1,
         {},
         0,
         {{6, 3, 0}, {9, 6, 3}, {12, 9, 6}, {15, 12, 9}}},
        {"index count past the data", 0, six, 3, 6, 3, 0, 5, {0, 1, 2, 3}, 0xFFFFFFFF, {{6, 3, 0}}},
        {"offset past the end", 0, six, 3, 6, 3, 100, -1, {}, 0, {}},
        {"offset takes the last vertex out", 0, six, 3, 6, 3, 1, -1, {}, 0, {{6, 3, 0}}},
        {"huge stride", 0, six, 3, 6, 0x80000000u, 0, -1, {}, 0, {}},
        {"huge fan", 2, six, 3, 0xFFFFFFFF, 0x40000000u, 0, -1, {}, 0, {}},
        {"four components read as three", 0, Coordinates(4), 4, 3, 3, 0, -1, {}, 0, {{6, 3, 0}}},
    };
    for (const EdgeRow& row : rows) {
        SCOPED_TRACE(row.m_name);
        // Each row starts with its own managers, so no row depends on nodes added by another.
        Twins twins;
        const NodeKey vertexBuffer = twins.AddBuffer(Pack(7, row.m_vertices));
        std::vector<NodeKey> attributes = {
            twins.AddAttribute(Attribute(vertexBuffer, 7, row.m_size, row.m_count, row.m_stride, row.m_offset))};
        // Without an index type no index attribute is added at all, and the walk takes the
        // vertices in their stored order.
        if (row.m_indexType >= 0) {
            const NodeKey indexBuffer = twins.AddBuffer(Pack(row.m_indexType, row.m_indices));
            attributes.push_back(
                twins.AddAttribute(Attribute(indexBuffer, row.m_indexType, 1, row.m_indexCount, 1, 0, "i", 1)));
        }
        const std::vector<Seen> seen = twins.Walk(twins.AddRep(twins.AddGeometry(attributes), row.m_kind));
        // The number of triangles must match before the loop below may index the expected corners.
        ASSERT_EQ(seen.size(), row.m_corners.size());
        for (std::size_t t = 0; t < seen.size(); ++t)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(seen[t].m_index[c], row.m_corners[t][c]) << "triangle " << t;
    }
}

TEST(PolygonsVisitorTest, ComponentsAttributeChoiceAndMissingNodes)
{
    Twins twins;
    // Two components: z stays 0.
    const NodeKey flat = twins.AddBuffer(Pack(7, {1, 2, 3, 4, 5, 6}));
    // Size 2 and stride 2 make the vertices (1, 2), (3, 4) and (5, 6). The last one is passed
    // first, so corner 0 holds 5 and 6 and corner 2 starts with 1.
    std::vector<Seen> seen =
        twins.Walk(twins.AddRep(twins.AddGeometry({twins.AddAttribute(Attribute(flat, 7, 2, 3, 2))}), 0));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_xyz[0][0], 5.0);
    EXPECT_EQ(seen[0].m_xyz[0][1], 6.0);
    EXPECT_EQ(seen[0].m_xyz[0][2], 0.0);
    EXPECT_EQ(seen[0].m_xyz[2][0], 1.0);

    // "vertexPosition" with the index kind is the position attribute, not the index.
    const NodeKey positions = twins.AddBuffer(Pack(7, Coordinates(3)));
    const NodeKey named = twins.AddAttribute(Attribute(positions, 7, 3, 3, 3, 0, "vertexPosition", 1));
    const NodeKey geometry = twins.AddGeometry({named});
    // Had the attribute been taken as the index, there would be no positions to walk; instead the
    // three vertices come in plain order.
    ExpectTriangles(twins.Walk(twins.AddRep(geometry, 0)), {{0, 1, 2}});

    // An unread double at an odd word offset still reads (no alignment assumed).
    std::vector<float> shifted = {0.0f};
    // The single float in front moves the doubles to byte 4, which is not a multiple of 8.
    const std::vector<float> doubles = Pack(8, Coordinates(3));
    shifted.insert(shifted.end(), doubles.begin(), doubles.end());
    const NodeKey odd = twins.AddBuffer(shifted);
    ExpectTriangles(
        twins.Walk(twins.AddRep(twins.AddGeometry({twins.AddAttribute(Attribute(odd, 8, 3, 3, 3, 1))}), 0)),
        {{0, 1, 2}});

    // Nothing to walk: no representation, two instances, an unknown kind, an unknown geometry,
    // no position attribute, an unknown buffer, a base type above 8.
    EXPECT_TRUE(twins.Walk(nullptr).empty());
    // The same geometry gave a triangle above with one instance and kind 0, so the empty results
    // here come from the changed argument alone.
    EXPECT_TRUE(twins.Walk(twins.AddRep(geometry, 0, 2)).empty());
    EXPECT_TRUE(twins.Walk(twins.AddRep(geometry, 3)).empty());
    EXPECT_TRUE(twins.Walk(twins.AddRep(geometry, -1)).empty());
    // A newly generated key is registered with no manager, so the geometry cannot be found.
    EXPECT_TRUE(twins.Walk(twins.AddRep(NodeKey::GenerationKey(), 0)).empty());
    EXPECT_TRUE(twins
                    .Walk(twins.AddRep(
                        twins.AddGeometry({twins.AddAttribute(Attribute(positions, 7, 3, 3, 3, 0, "p"))}), 0))
                    .empty());
    EXPECT_TRUE(
        twins
            .Walk(twins.AddRep(
                twins.AddGeometry({twins.AddAttribute(Attribute(NodeKey::GenerationKey(), 7, 3, 3, 3))}), 0))
            .empty());
    EXPECT_TRUE(
        twins.Walk(twins.AddRep(twins.AddGeometry({twins.AddAttribute(Attribute(positions, 9, 3, 3, 3))}), 0))
            .empty());
    const NodeKey badIndex = twins.AddAttribute(Attribute(positions, 9, 1, 3, 1, 0, "i", 1));
    // An index attribute that cannot be read ends the walk. It does not fall back to the unindexed
    // order, in which the position attribute alone would give a triangle.
    EXPECT_TRUE(twins.Walk(twins.AddRep(twins.AddGeometry({named, badIndex}), 0)).empty());
}

} // namespace
