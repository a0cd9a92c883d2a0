/*
 * Follows buffer data and vertex attributes from the front-end nodes to their back-end twins and
 * back. Front-end setters are judged by the records a live scene collects; the twins get records
 * directly and are judged by their stored values, dirty flag and renderer marks. A twin with a
 * data generator queues its key with the resource manager, and running the generator stores the
 * result and, when syncing is on, posts a reply for the front end. The manager, renderer and
 * watcher must therefore be set before the twin is given work.
 */
#include "../../corelib/engine/engine_test_support.h"
#include "../../corelib/nodes/fake_renderer.h"
#include "../../corelib/nodes/scene_test_support.h"
#include "geometry_test_support.h"

#include "corelib/nodes/lyr_internalnodebasic_p.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryresourcemanager.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace LYR;
using LYR::test::FailedCondition;
using LYR::test::FakeRenderer;
using LYR::test::LiveScene;

namespace {

using Texts = std::vector<std::string>;

// A generator that returns fixed data and counts its runs, so a test can tell which generator ran
// and how often.
class CountingGenerator final : public GeometryBufferDataGenerator
{
public:
    explicit CountingGenerator(int id, std::vector<float> data = {}) : m_id(id), m_data(std::move(data)) {}
    std::vector<float> GenerateData() override
    {
        ++m_runs;
        return m_data;
    }
    bool IsEqual(const GeometryBufferDataGenerator* other) const override
    {
        // Equality rests on the id alone; data and run count play no part. A null or foreign
        // generator makes the cast yield null and compares unequal.
        const auto* o = dynamic_cast<const CountingGenerator*>(other);
        return o && o->m_id == m_id;
    }
    int m_id;
    std::vector<float> m_data;
    int m_runs = 0;
};

// Exposes the reply handler the Messenger calls.
class ProbeBuffer final : public GeometryBuffer
{
public:
    using GeometryBuffer::GeometryBuffer;
    using GeometryBuffer::SceneModificationEvent;
};

// Builds a property change as the twins and the reply handler receive it. The default key serves
// tests that call a twin directly; the reply test passes the buffer's real key.
std::shared_ptr<SceneModification> BufferUpdated(const char* name, const Variant& value, NodeKey key = NodeKey(1))
{
    auto record = std::make_shared<PropUpdatedModification>(key);
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    return record;
}

// ---- Front end ------------------------------------------------------------------------

struct FrontRow {
    const char* name;
    // Receives the attribute and the buffer already attached to it.
    std::function<void(GeometryTraits*, GeometryBuffer*)> act;
    Texts expected;
};

void PrintTo(const FrontRow& row, std::ostream* os)
{
    *os << row.name;
}

const FrontRow kFrontRows[] = {
    {"DataGoesOutUnlessBlocked",
     [](GeometryTraits*, GeometryBuffer* b) {
         b->SetData({1.0f});
         // Blocking silences the second SetData, so two calls leave one record.
         b->SetBlockNotifications(true);
         b->SetData({2.0f});
     },
     {"updated B.data=type12"}},
    {"EqualGeneratorSendsNothing",
     [](GeometryTraits*, GeometryBuffer* b) {
         b->SetDataGenerator(std::make_shared<CountingGenerator>(1));
         // A different object with the same id counts as equal and sends nothing. The change to id
         // 2 and the reset to null both count, which makes three records from four calls.
         b->SetDataGenerator(std::make_shared<CountingGenerator>(1));
         b->SetDataGenerator(std::make_shared<CountingGenerator>(2));
         b->SetDataGenerator(nullptr);
     },
     {"updated B.dataGenerator=type15", "updated B.dataGenerator=type15", "updated B.dataGenerator=type15"}},
    {"TypeUsageAndSyncWhenTheyDiffer",
     [](GeometryTraits*, GeometryBuffer* b) {
         // The fixture created the buffer with this type, so the call changes nothing and is not
         // reported.
         b->SetType(GeometryBuffer::VertexBuffer);
         b->SetType(GeometryBuffer::IndexBuffer);
         b->SetUsage(GeometryBuffer::DynamicDraw);
         b->SetSyncData(true);
         // The flag is already true, so the expected list holds it once.
         b->SetSyncData(true);
     },
     {"updated B.type=34963", "updated B.usage=35048", "updated B.syncData=true"}},
    {"AttributeNameAndCount",
     [](GeometryTraits* t, GeometryBuffer*) {
         t->SetName("n");
         t->SetName("n");
         t->SetCount(5);
         t->SetCount(5);
         // Neither this call nor the stride call below adds a record: the expected list ends with
         // the count.
         t->SetVertexBaseType(5);
         t->SetByteStride(12);
     },
     {"updated T.name=type8", "updated T.count=5"}},
    {"BufferChangeCarriesTheKey",
     [](GeometryTraits* t, GeometryBuffer* b) {
         // Dropping the buffer is reported with a key value too, but one that names no node;
         // setting it again reports the buffer's key.
         t->SetGeometryBuffer(nullptr);
         t->SetGeometryBuffer(b);
     },
     {"updated T.geomBuffer=type10", "updated T.geomBuffer=key:B"}},
};

class FrontEndRecordTest : public ::testing::TestWithParam<FrontRow>
{};

TEST_P(FrontEndRecordTest, Records)
{
    LiveScene scene;
    auto* t = scene.Named(new GeometryTraits(scene.Top()), "T");
    auto* b = scene.Named(new GeometryBuffer(GeometryBuffer::VertexBuffer, t), "B");
    // Attaching the buffer is setup, so its record is held back. Notifications must be on again
    // before the case runs, or it would report nothing.
    t->SetBlockNotifications(true);
    t->SetGeometryBuffer(b);
    t->SetBlockNotifications(false);
    (void)scene.Take();
    GetParam().act(t, b);
    EXPECT_EQ(scene.Take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, FrontEndRecordTest, ::testing::ValuesIn(kFrontRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryBufferTest, DataReplyIsAppliedWithoutEchoAndRestoresBlocking)
{
    LiveScene scene;
    auto* b = scene.Named(new ProbeBuffer(GeometryBuffer::VertexBuffer, scene.Top()), "B");
    Node receiver;
    std::vector<std::vector<float>> seen;
    Object::Connect(b, &GeometryBuffer::DataModified, &receiver,
                    [&](const std::vector<float>& data) { seen.push_back(data); });
    (void)scene.Take();
    // The back end's answer arrives here as an ordinary property change and replaces the buffer's
    // data.
    b->SceneModificationEvent(BufferUpdated("data", Variant(std::vector<float>{1.0f, 2.0f}), b->GetUniqueKey()));
    // This carries a float array as well, but under another name, so data stays at 1, 2 and no
    // signal is sent.
    b->SceneModificationEvent(BufferUpdated("other", Variant(std::vector<float>{3.0f}), b->GetUniqueKey()));
    // Sending the applied data out again would return it to the back end it came from.
    EXPECT_TRUE(scene.Take().empty());
    EXPECT_FALSE(b->IsNotificationsBlocked());
    EXPECT_EQ(b->GetData(), (std::vector<float>{1.0f, 2.0f}));
    // An empty reply still signals.
    b->SetBlockNotifications(true);
    // Blocked beforehand this time: the handler has to put back the earlier state, not simply
    // unblock. Together with the check above, both starting states are covered.
    b->SceneModificationEvent(BufferUpdated("data", Variant(std::vector<float>{}), b->GetUniqueKey()));
    EXPECT_TRUE(b->IsNotificationsBlocked());
    EXPECT_EQ(seen, (std::vector<std::vector<float>>{{1.0f, 2.0f}, {}}));
}

TEST(GeometryBufferTest, CreationRecordsCarryEverything)
{
    GeometryTraits t;
    auto* b = new GeometryBuffer(GeometryBuffer::IndexBuffer);
    auto generator = std::make_shared<CountingGenerator>(7);
    b->SetData({4.0f});
    b->SetUsage(GeometryBuffer::StreamDraw);
    b->SetSyncData(true);
    b->SetDataGenerator(generator);
    // The buffer has no parent yet and becomes a child of the attribute, which is why collecting
    // from the attribute yields a record for each of them.
    t.SetGeometryBuffer(b);
    t.SetName("vertexPosition");
    t.SetVertexSize(3);
    t.SetCount(9);
    t.SetByteStride(3);
    t.SetAttributeType(GeometryTraits::IndexAttribute);
    const auto records = lyr_CollectCreationRecords(&t);
    // The parent's record precedes the child's, and the casts below rely on that order.
    ASSERT_EQ(records.size(), 2u);
    const auto traits = lyr_RecordCast<NCreatedModification<GeometryTraitsData>>(records[0]);
    const auto buffer = lyr_RecordCast<NCreatedModification<GeometryBufferData>>(records[1]);
    ASSERT_TRUE(traits && buffer);
    EXPECT_EQ(traits->m_data.m_bufferKey, b->GetUniqueKey());
    EXPECT_EQ(traits->m_data.m_name, String("vertexPosition"));
    // The base type was not set above, so 7 is the default that the record carries.
    EXPECT_EQ(traits->m_data.m_vertexBaseType, 7);
    EXPECT_EQ(traits->m_data.m_vertexSize, 3u);
    EXPECT_EQ(traits->m_data.m_count, 9u);
    EXPECT_EQ(traits->m_data.m_byteStride, 3u);
    EXPECT_EQ(traits->m_data.m_attributeType, 1);
    EXPECT_EQ(buffer->m_data.m_data, (std::vector<float>{4.0f}));
    EXPECT_EQ(buffer->m_data.m_type, GeometryBuffer::IndexBuffer);
    EXPECT_EQ(buffer->m_data.m_usage, GeometryBuffer::StreamDraw);
    // The same generator object is passed on through the shared pointer, not a copy.
    EXPECT_EQ(buffer->m_data.m_pGenerator, generator);
    EXPECT_TRUE(buffer->m_data.m_syncData);
}

TEST(GeometryTraitsTest, ForeignBufferKeepsItsParentAndItsDestructionResetsTheAttribute)
{
    Node owner;
    GeometryTraits t;
    auto* b = new GeometryBuffer(GeometryBuffer::VertexBuffer, &owner);
    t.SetGeometryBuffer(b);
    // A buffer that already has a parent stays there; the attribute merely refers to it.
    EXPECT_EQ(b->GetParent(), &owner);
    Node receiver;
    std::vector<GeometryBuffer*> seen;
    // Connected after the buffer was set, so the list holds just the signal caused by its
    // deletion.
    Object::Connect(&t, &GeometryTraits::BufferModified, &receiver,
                    [&](GeometryBuffer* which) { seen.push_back(which); });
    delete b;
    EXPECT_EQ(t.GetGeometryBuffer(), nullptr);
    // The signal carries null, not the address of the buffer being destroyed.
    EXPECT_EQ(seen, (std::vector<GeometryBuffer*>{nullptr}));
    EXPECT_EQ(FailedCondition([&] { t.SetVertexSize(0); }),
              "(size >= 1 && size <= 4) || (size == 6) || (size == 9) || (size == 16)");
    // Size 0 is refused and the default of 1 stays.
    EXPECT_EQ(t.GetVertexSize(), 1u);
}

// ---- Back end -------------------------------------------------------------------------

TEST(InternalGeometryTraitsTest, RecordTable)
{
    FakeRenderer renderer;
    InternalGeometryTraits twin;
    twin.SetRenderer(&renderer);
    struct Row {
        const char* name;
        Variant value;
        // Reads the twin through a reference when called, so it sees the state after the row's
        // record was applied.
        std::function<bool()> check;
        bool dirty;
    };
    // Values are converted, not rejected: the name "12" also reads as the number 12, 5.9 is cut to
    // 5, the text "x" gives 0, and a buffer value that is not a key gives a null key. "buffer" and
    // "geomBuffer" write the same key, so the final row still finds 43.
    const Row rows[] = {
        {"name", Variant(String("12")), [&] { return twin.GetName() == String("12") && twin.GetNameValue() == 12; },
         true},
        {"count", Variant(5u), [&] { return twin.GetCount() == 5u; }, true},
        {"vertexBaseType", Variant(5.9), [&] { return twin.GetVertexBaseType() == 5; }, true},
        {"vertexBaseType", Variant(String("x")), [&] { return twin.GetVertexBaseType() == 0; }, true},
        {"vertexSize", Variant(3), [&] { return twin.GetVertexSize() == 3u; }, true},
        {"byteStride", Variant(12), [&] { return twin.GetByteStride() == 12u; }, true},
        {"byteOffset", Variant(4), [&] { return twin.GetByteOffset() == 4u; }, true},
        {"divisor", Variant(1), [&] { return twin.GetDivisor() == 1u; }, true},
        {"attributeType", Variant(1), [&] { return twin.GetAttributeType() == 1; }, true},
        {"buffer", Variant(NodeKey(42)), [&] { return twin.GetBufferKey() == NodeKey(42); }, true},
        {"buffer", Variant(3), [&] { return twin.GetBufferKey().IsNull(); }, true},
        {"geomBuffer", Variant(NodeKey(43)), [&] { return twin.GetBufferKey() == NodeKey(43); }, true},
        {"colour", Variant(3), [&] { return twin.GetBufferKey() == NodeKey(43); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        twin.SetDirty(false);
        renderer.m_marks.clear();
        twin.OnModification(BufferUpdated(row.name, row.value));
        EXPECT_TRUE(row.check());
        EXPECT_EQ(twin.IsDirty(), row.dirty);
        // One mark for each record, even for the unknown name that leaves the twin clean. The
        // assertion guards the index below.
        ASSERT_EQ(renderer.m_marks.size(), 1u);
        EXPECT_EQ(renderer.m_marks[0].first, 0xFFFFFFu);
    }
}

// Gives a buffer twin the surroundings it needs: renderer, resource manager, and a master that
// keeps posted replies in a queue.
struct BufferTwinFixture : ::testing::Test {
    // Members are built in declaration order, so the messenger must stay declared ahead of the
    // master that takes its address.
    BufferTwinFixture() : master(&messenger)
    {
        twin.SetRenderer(&renderer);
        twin.SetManager(&manager);
        // Key 9 is what the tests expect in the dirty queue and as the subject of replies.
        twin.SetNodeKey(NodeKey(9));
        twin.lyr_d().SetWatcher(&master);
    }
    // Initialises the twin from the creation record of a short-lived front-end buffer. That buffer
    // is gone when the call returns, so later steps work on the twin alone.
    void Create(std::shared_ptr<GeometryBufferDataGenerator> generator, bool sync, std::vector<float> data = {})
    {
        GeometryBuffer front;
        front.SetData(data);
        front.SetSyncData(sync);
        front.SetDataGenerator(std::move(generator));
        twin.InitFromCreatedRecord(lyr_CollectCreationRecords(&front).front());
    }
    FakeRenderer renderer;
    GeometryResourceManager manager;
    LYR::test::RecordingMessenger messenger;
    LYR::test::RecordingMaster master;
    InternalGeometryBuffer twin;
};

TEST_F(BufferTwinFixture, GenerationRepliesOnceWithFlagsThree)
{
    // An empty result is the edge case here: it must replace the 5 from creation and still be sent
    // as a reply.
    auto generator = std::make_shared<CountingGenerator>(1, std::vector<float>{});
    Create(generator, true, {5.0f});
    // Creation with a generator queued the key. Taking the keys does not run the generator, so the
    // test does that itself.
    EXPECT_EQ(manager.TakeDirtyKeys(), (std::vector<NodeKey>{NodeKey(9)}));
    twin.ExecuteDataGenerator();
    EXPECT_EQ(generator->m_runs, 1);
    EXPECT_TRUE(twin.GetData().empty());
    ASSERT_EQ(master.m_queue.size(), 1u);
    const auto reply = lyr_RecordCast<PropUpdatedModification>(master.m_queue[0]);
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::string(reply->GetPropertyName().c_str()), "data");
    EXPECT_EQ(reply->GetSubjectKey(), NodeKey(9));
    // The reply is addressed to both ends, which is why the twin has to cope with receiving its
    // own data.
    EXPECT_EQ(reply->GetDeliveryFlags(), DeliveryFlags(DeliverToBackEnd) | DeliverToFrontEnd);
    // The twin receives its own data back: equal, so not dirty, still marked.
    twin.SetDirty(false);
    renderer.m_marks.clear();
    twin.OnModification(master.m_queue[0]);
    // Dirty would mean uploading the same data again.
    EXPECT_FALSE(twin.IsDirty());
    EXPECT_EQ(renderer.m_marks.size(), 1u);
}

TEST_F(BufferTwinFixture, WithoutSyncOnlyTheBackEndChanges)
{
    Create(std::make_shared<CountingGenerator>(1, std::vector<float>{1.0f}), false);
    twin.ExecuteDataGenerator();
    EXPECT_EQ(twin.GetData(), (std::vector<float>{1.0f}));
    // The data is stored in the twin, but with syncing off no reply is posted.
    EXPECT_TRUE(master.m_queue.empty());
}

TEST_F(BufferTwinFixture, GeneratorChangesQueueTheKeyOnce)
{
    Create(nullptr, true);
    // Without a generator there is nothing to run, so creation leaves the queue empty.
    EXPECT_TRUE(manager.GetDirtyKeys().empty());
    auto first = std::make_shared<CountingGenerator>(1);
    auto newest = std::make_shared<CountingGenerator>(2);
    twin.SetDirty(false);
    twin.OnModification(
        BufferUpdated("dataGenerator", Variant(std::shared_ptr<GeometryBufferDataGenerator>(first))));
    EXPECT_TRUE(twin.IsDirty());
    twin.SetDirty(false);
    // Equal: not dirty, but queued again.
    twin.OnModification(BufferUpdated("dataGenerator", Variant(std::shared_ptr<GeometryBufferDataGenerator>(
                                                           std::make_shared<CountingGenerator>(1)))));
    EXPECT_FALSE(twin.IsDirty());
    twin.OnModification(
        BufferUpdated("dataGenerator", Variant(std::shared_ptr<GeometryBufferDataGenerator>(newest))));
    // Three generator records arrived, yet the key is listed once.
    EXPECT_EQ(manager.TakeDirtyKeys(), (std::vector<NodeKey>{NodeKey(9)}));
    twin.ExecuteDataGenerator();
    // The twin holds just the latest generator, so the first one, replaced before anything ran, is
    // not run at all.
    EXPECT_EQ(first->m_runs, 0);
    EXPECT_EQ(newest->m_runs, 1);
}

TEST_F(BufferTwinFixture, RecordTable)
{
    // Must exist before the records are handed over, since it collects the warning checked at the
    // end.
    lyr_test::EngineWarnings warnings;
    Create(nullptr, false, {1.0f, 2.0f});
    struct Row {
        const char* name;
        Variant value;
        bool dirty;
    };
    // Only data that differs makes the twin dirty. Equal data does not, and sync flag, type and
    // usage are stored without it.
    const Row rows[] = {
        {"data", Variant(std::vector<float>{1.0f, 2.0f}), false},
        {"data", Variant(std::vector<float>{1.0f}), true},
        {"syncData", Variant(true), false},
        {"type", Variant(34963), false},
        {"usage", Variant(35048), false},
        {"colour", Variant(1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        twin.SetDirty(false);
        renderer.m_marks.clear();
        twin.OnModification(BufferUpdated(row.name, row.value));
        EXPECT_EQ(twin.IsDirty(), row.dirty);
        EXPECT_EQ(renderer.m_marks.size(), 1u);
    }
    // Read after the loop: the three values were taken over although their rows left the twin
    // clean.
    EXPECT_TRUE(twin.IsSyncData());
    EXPECT_EQ(twin.GetType(), 34963);
    EXPECT_EQ(twin.GetUsage(), 35048);
    // The unknown property is the one row that warns, and it changes nothing else.
    EXPECT_EQ(warnings.Get(), (Texts{"A data buffer ignored the property \"colour\""}));
}

TEST(InternalGeometryBufferTest, MissingManagerOrGeneratorFailsItsCheck)
{
    InternalGeometryBuffer twin;
    GeometryBuffer front;
    const auto record = lyr_CollectCreationRecords(&front).front();
    // The manager is required even though this buffer has no generator to queue.
    EXPECT_EQ(FailedCondition([&] { twin.InitFromCreatedRecord(record); }), "m_pManager");
    // Running without a generator fails the check and does not pass for an empty result.
    EXPECT_EQ(FailedCondition([&] { twin.ExecuteDataGenerator(); }), "m_functor");
}

} // namespace
