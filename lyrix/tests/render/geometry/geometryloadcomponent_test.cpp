/*
 * Runs the load component with a fake renderer and frames stepped by hand, then checks what
 * reaches the back end and what comes back. A test changes front-end nodes under m_top; the
 * changes travel to the twins in the component's stores, builders and generators run as jobs, and
 * their replies return to the nodes. RunLog records which jobs ran, and the renderer's marks show
 * which twins reported a change. Tests on GeometryLoadTest attach the tree with Start and then
 * call Settle before they look at results of jobs. The later tests drive a store or a single twin
 * directly, without an engine.
 */
#include "../../corelib/engine/engine_test_support.h"
#include "../../corelib/nodes/fake_renderer.h"
#include "geometry_test_support.h"

#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryloadcomponent.h"
#include "render/geometry/lyr_geometryloadcomponent_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "viewer/lyr_base_application.h"

#include <zyn/mesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;
using LYR::test::FakeRenderer;

namespace {

// Runs of the counting builders and generators, by id, in order.
class RunLog
{
public:
    // Takes the lock because jobs add their ids from pool threads while the test thread may be
    // reading.
    void Add(int id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids.push_back(id);
    }
    // Hands out a copy made under the lock, so a caller compares a fixed snapshot even if another
    // job is still adding.
    [[nodiscard]] std::vector<int> Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_ids;
};

// Equality rests on the id alone; the log and the geometry are left out. Two separate objects with
// id 7 are therefore the same builder to the code under test, which is how the tests tell a real
// change from a repeated one. The geometry is a borrowed pointer that the builder never deletes.
class CountingBuilder final : public GeometryBuilder
{
public:
    CountingBuilder(RunLog& log, int id, Geometry* geometry = nullptr) : m_log(log), m_id(id), m_pGeometry(geometry)
    {
    }
    Geometry* CreateGeometry() override
    {
        // The run is logged before the throw, so a failing builder still appears in the log: id -1
        // leaves -1 there and then raises the error.
        m_log.Add(m_id);
        if (m_id < 0)
            throw std::runtime_error("broken builder");
        return m_pGeometry;
    }
    const MbItem* CreateMesh() override { return nullptr; }
    bool IsEqual(const GeometryBuilder* other) const override
    {
        // The cast gives null both for a null argument and for a builder of another class, so
        // either compares as unequal.
        const auto* o = dynamic_cast<const CountingBuilder*>(other);
        return o && o->m_id == m_id;
    }

private:
    RunLog& m_log;
    int m_id;
    Geometry* m_pGeometry;
};

// Logs each run and returns a copy of its data, so it can run more than once with the same result.
// As with CountingBuilder, only the id decides equality, so generators with different data but one
// id count as equal.
class LoadGenerator final : public GeometryBufferDataGenerator
{
public:
    LoadGenerator(RunLog& log, int id, std::vector<float> data) : m_log(log), m_id(id), m_data(std::move(data)) {}
    std::vector<float> GenerateData() override
    {
        m_log.Add(m_id);
        return m_data;
    }
    bool IsEqual(const GeometryBufferDataGenerator* other) const override
    {
        const auto* o = dynamic_cast<const LoadGenerator*>(other);
        return o && o->m_id == m_id;
    }

private:
    RunLog& m_log;
    int m_id;
    std::vector<float> m_data;
};

// A geometry that counts its updates.
class CountingGeometry final : public MeshGeometry
{
public:
    explicit CountingGeometry(Node* parent = nullptr) : MeshGeometry(parent) {}
    void UpdateGeometry() override { ++m_updates; }
    // A plain int without a lock, unlike RunLog: the tests expect updates on the application
    // thread and read the count there after Settle.
    int m_updates = 0;
};

class GeometryLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_component = new GeometryLoadComponent(&m_renderer);
        m_engine.ComponentInstallation(m_component);
        // Makes m_frames the component's frame service, so that Settle can move the frames on by
        // calling Step.
        m_component->GetServiceLocator()->RegisterService(ServiceLocator::FrameAdvanceService, &m_frames);
    }
    // Takes the tree off the engine while the members still exist. Builders and generators keep a
    // reference to m_runs, which is the first member to be destroyed.
    void TearDown() override { m_engine.SetTopEssence(nullptr); }

    // Attaches the tree and creates the twins at once: tests look them up right after this call,
    // without Settle. Values set before Start come with the new twin, values set after it travel
    // as change records.
    void Start() { m_engine.SetTopEssence(m_top); }

    // Sends what the front end queued, runs the frames that carry it to the back end, the
    // works and the replies, and applies the replies.
    void Settle()
    {
        // Events are delivered before each step, so that a change queued by the test is on its way
        // when the frame runs. The delivery after the loop has no step behind it and picks up
        // replies left by the third frame.
        for (int i = 0; i < 3; ++i) {
            BaseApplication::OnProcessSendPostedEvents();
            m_frames.Step();
        }
        BaseApplication::OnProcessSendPostedEvents();
    }

    // Each mark is a pair of bits and node. This counts the marks of one node and ignores their
    // bits, so marks from other twins do not disturb the result.
    [[nodiscard]] std::size_t MarksOf(InternalNode* node) const
    {
        return std::size_t(std::count_if(m_renderer.m_marks.begin(), m_renderer.m_marks.end(),
                                         [node](const auto& mark) { return mark.second == node; }));
    }

    // The order of these members matters, since they are destroyed from last to first. The
    // renderer and the frames are handed out as raw pointers and are declared before the engine,
    // so they outlive it; the application goes last.
    BaseApplication m_application;
    FakeRenderer m_renderer;
    lyr_test::GatedFrames m_frames;
    LyrixEngine m_engine;
    GeometryLoadComponent* m_component = nullptr;
    std::shared_ptr<Essence> m_top = std::make_shared<Essence>();
    RunLog m_runs;
};

} // namespace

// The three builders are set with no event delivery between them. By the time a job starts only
// the last is left, so the log holds 3 and neither 1 nor 2.
TEST_F(GeometryLoadTest, ThreeBuildersInOneTickRunOnceTheLast)
{
    auto* rep = new GeometryRep(m_top.get());
    Start();
    Settle();
    EXPECT_TRUE(m_runs.Get().empty()) << "no builder, no job";
    for (int id = 1; id <= 3; ++id)
        rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, id));
    Settle();
    EXPECT_EQ(m_runs.Get(), std::vector<int>{3});
}

TEST_F(GeometryLoadTest, EqualBuilderRunsNothing)
{
    auto* rep = new GeometryRep(m_top.get());
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 7));
    Start();
    Settle();
    ASSERT_EQ(m_runs.Get(), std::vector<int>{7});
    // A new object with the same id: the pointer differs but IsEqual holds, so the log must stay
    // at one run.
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 7));
    Settle();
    EXPECT_EQ(m_runs.Get(), std::vector<int>{7});
    // The back end compares too: a record with an equal builder queues nothing.
    InternalGeometryRep* twin = m_component->GetRepresentationStore().Lookup(rep->GetUniqueKey());
    ASSERT_NE(twin, nullptr);
    // Built by hand and given straight to the twin, which passes by the comparison on the front
    // end and tests the twin's own.
    auto record = std::make_shared<PropUpdatedModification>(rep->GetUniqueKey());
    record->SetStaticPropertyName("geometryFactory");
    // The inner conversion makes the Variant hold a pointer to the base type GeometryBuilder, not
    // to CountingBuilder.
    record->SetValue(Variant(std::shared_ptr<GeometryBuilder>(std::make_shared<CountingBuilder>(m_runs, 7))));
    twin->OnModification(record);
    EXPECT_TRUE(m_component->GetRepresentationStore().GetDirtyKeys().empty());
}

TEST_F(GeometryLoadTest, UnattachedRepresentationCarriesItsLatestBuilder)
{
    auto* rep = new GeometryRep(m_top.get());
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 1));
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 2));
    Start();
    // Looked up before any Settle, so the builder seen here came with the twin's creation and not
    // through a later record. IsEqual compares ids, so it must be builder 2.
    InternalGeometryRep* twin = m_component->GetRepresentationStore().Lookup(rep->GetUniqueKey());
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->GetGeometryBuilder()->IsEqual(rep->GetGeometryBuilder().get()));
    // The key is queued once although two builders were set, and the twin has marked the renderer
    // once, with the value 4.
    EXPECT_EQ(m_component->GetRepresentationStore().GetDirtyKeys(), std::vector<NodeKey>{rep->GetUniqueKey()});
    EXPECT_EQ(MarksOf(twin), 1u);
    EXPECT_EQ(m_renderer.m_marks.back().first, 4u);
    Settle();
    EXPECT_EQ(m_runs.Get(), std::vector<int>{2});
}

TEST_F(GeometryLoadTest, BuiltGeometryIsUpdatedOnTheApplicationThread)
{
    auto* rep = new GeometryRep(m_top.get());
    auto* geometry = new CountingGeometry();
    // Without this the reply would be ignored, because the representation updates only a geometry
    // it lists. The builder returns the same pointer, and one run must give exactly one update.
    rep->AddGeometry(geometry);
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 1, geometry));
    Start();
    Settle();
    EXPECT_EQ(geometry->m_updates, 1);
}

// The "geometry" reply carries a raw pointer taken on a pool thread.
TEST_F(GeometryLoadTest, ReplyForAGeometryNoLongerListedIsIgnored)
{
    auto* rep = new GeometryRep(m_top.get());
    auto* listed = new CountingGeometry();
    rep->AddGeometry(listed);
    // Never added to the representation, yet the builder returns its address. The reply then names
    // a geometry that the representation does not list.
    CountingGeometry stranger;
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 1, &stranger));
    Start();
    Settle();
    // Shows that the job did run, so the zero counts below come from the ignored reply and not
    // from a missing one.
    EXPECT_EQ(m_runs.Get(), std::vector<int>{1});
    EXPECT_EQ(stranger.m_updates, 0);
    EXPECT_EQ(listed->m_updates, 0);
}

TEST_F(GeometryLoadTest, ThrowingBuilderIsReportedAndTheEngineGoesOn)
{
    lyr_test::EngineWarnings warnings;
    auto* rep = new GeometryRep(m_top.get());
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, -1));
    Start();
    Settle();
    // A second builder after the failed one shows that the exception ended only its own job: the
    // log reads -1, then 5, and the one warning carries the text of the exception.
    rep->SetGeometryBuilder(std::make_shared<CountingBuilder>(m_runs, 5));
    Settle();
    EXPECT_EQ(m_runs.Get(), (std::vector<int>{-1, 5}));
    const std::vector<std::string> texts = warnings.Get();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "A geometry builder failed: broken builder");
}

TEST_F(GeometryLoadTest, SyncedGeneratorGivesOneDataModifiedAndNoEcho)
{
    auto* buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, m_top.get());
    // With syncing on, the generated data is written back to the front-end buffer too, which then
    // emits DataModified. The next test leaves it off, and there the data stays in the twin.
    buffer->SetSyncData(true);
    buffer->SetDataGenerator(std::make_shared<LoadGenerator>(m_runs, 1, std::vector<float>{1.0f, 2.0f, 3.0f}));
    std::vector<std::vector<float>> seen;
    Node receiver;
    Object::Connect(buffer, &GeometryBuffer::DataModified, &receiver,
                    [&](const std::vector<float>& data) { seen.push_back(data); });
    Start();
    InternalGeometryBuffer* twin = m_component->GetBufferStore().Lookup(buffer->GetUniqueKey());
    ASSERT_NE(twin, nullptr);
    Settle();
    // The second round gives an echo time to show itself. If the buffer sent the received data
    // back as a change of its own, the twin would be marked again and the last check would fail.
    Settle();
    EXPECT_EQ(m_runs.Get(), std::vector<int>{1});
    EXPECT_EQ(seen, (std::vector<std::vector<float>>{{1.0f, 2.0f, 3.0f}}));
    EXPECT_EQ(buffer->GetData(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // The twin sees its own reply once (marked, not dirty); an echo would mark it again.
    EXPECT_EQ(MarksOf(twin), 1u);
}

TEST_F(GeometryLoadTest, UnsyncedGeneratorChangesOnlyTheBackEnd)
{
    auto* buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, m_top.get());
    buffer->SetDataGenerator(std::make_shared<LoadGenerator>(m_runs, 1, std::vector<float>{4.0f}));
    Start();
    Settle();
    EXPECT_EQ(m_runs.Get(), std::vector<int>{1});
    // The front end stays empty while the twin holds 4.0, so code that reads GetData on the node
    // does not see unsynced results.
    EXPECT_TRUE(buffer->GetData().empty());
    EXPECT_EQ(m_component->GetBufferStore().Lookup(buffer->GetUniqueKey())->GetData(), std::vector<float>{4.0f});
}

// The setters send "type" and "usage" after attachment; the twin keeps them.
TEST_F(GeometryLoadTest, TypeAndUsageAfterAttachmentReachTheTwin)
{
    lyr_test::EngineWarnings warnings;
    auto* buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, m_top.get());
    Start();
    // Both calls come after Start, so the values can reach the twin only as change records. The
    // twin returns them as plain numbers, IndexBuffer as 34963 and DynamicDraw as 35048.
    buffer->SetType(GeometryBuffer::IndexBuffer);
    buffer->SetUsage(GeometryBuffer::DynamicDraw);
    Settle();
    InternalGeometryBuffer* twin = m_component->GetBufferStore().Lookup(buffer->GetUniqueKey());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetType(), 34963);
    EXPECT_EQ(twin->GetUsage(), 35048);
    EXPECT_TRUE(warnings.Get().empty());
}

// A buffer set on an attached attribute goes out as "geomBuffer".
TEST_F(GeometryLoadTest, BufferSetAfterAttachmentReachesTheAttributeTwin)
{
    auto* traits = new GeometryTraits(m_top.get());
    auto* buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, m_top.get());
    Start();
    InternalGeometryTraits* twin = m_component->GetAttributeManager().Lookup(traits->GetUniqueKey());
    ASSERT_NE(twin, nullptr);
    // The twin refers to its buffer by key, not by pointer, and the key is null until a buffer is
    // set.
    EXPECT_TRUE(twin->GetBufferKey().IsNull());
    traits->SetGeometryBuffer(buffer);
    Settle();
    EXPECT_EQ(twin->GetBufferKey(), buffer->GetUniqueKey());
    EXPECT_EQ(m_renderer.m_marks.back().first, 0xFFFFFFu);
}

// A closed model's kernel item must not stay alive in a parked slot.
TEST_F(GeometryLoadTest, ReleasedTwinsDropBuilderGeneratorAndData)
{
    auto builder = std::make_shared<CountingBuilder>(m_runs, 1);
    auto generator = std::make_shared<LoadGenerator>(m_runs, 2, std::vector<float>{1.0f});
    auto* rep = new GeometryRep(m_top.get());
    auto* buffer = new GeometryBuffer(GeometryBuffer::VertexBuffer, m_top.get());
    Start();
    // Sent as change records, which nobody keeps once delivered.
    rep->SetGeometryBuilder(builder);
    buffer->SetData({5.0f, 6.0f});
    buffer->SetDataGenerator(generator);
    InternalGeometryRep* repTwin = m_component->GetRepresentationStore().Lookup(rep->GetUniqueKey());
    InternalGeometryBuffer* bufferTwin = m_component->GetBufferStore().Lookup(buffer->GetUniqueKey());
    ASSERT_NE(repTwin, nullptr);
    ASSERT_NE(bufferTwin, nullptr);
    // Lets the builder and the generator run first, so that the jobs too have had the chance to
    // hold on to them.
    Settle();
    delete rep;
    delete buffer;
    Settle();
    EXPECT_EQ(m_component->GetRepresentationStore().GetCount(), 0u);
    EXPECT_EQ(m_component->GetBufferStore().GetCount(), 0u);
    // A count of 1 means that only the test's own pointer is left: the node, the record, the job
    // and the twin have all let go.
    EXPECT_EQ(builder.use_count(), 1);
    EXPECT_EQ(generator.use_count(), 1);
    // The slots stay allocated for reuse; their content is gone.
    EXPECT_EQ(repTwin->GetGeometryBuilder(), nullptr);
    EXPECT_TRUE(bufferTwin->GetData().empty());
}

// ---- The twin tables -------------------------------------------------------------------

TEST(GeometryResourceStoreTest, ReuseBumpsTheCounterAndStaleHandlesFail)
{
    GeometryResourceStore<InternalGeometryRep> store;
    // A handle combines a slot index with a counter. Releasing key 11 and then creating key 12
    // reuses the slot, so the index is the same and the counter is one higher. The first handle
    // still carries the old counter and gives null, although its slot is in use again.
    const Handle first = store.GetOrCreateHandle(NodeKey(11));
    InternalGeometryRep* twin = store.GetData(first);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(store.GetOrCreate(NodeKey(11)), twin);
    EXPECT_EQ(store.GetOrCreateHandle(NodeKey(11)), first);
    store.Release(NodeKey(11));
    EXPECT_EQ(store.GetData(first), nullptr);
    EXPECT_EQ(store.Lookup(NodeKey(11)), nullptr);
    store.Release(NodeKey(11)); // unknown now: nothing

    const Handle second = store.GetOrCreateHandle(NodeKey(12));
    using Layout = qHandle::Layout<16>;
    EXPECT_EQ(Layout::Index(second), Layout::Index(first)) << "the freed slot comes back first";
    EXPECT_EQ(Layout::Counter(second), Layout::Counter(first) + 1);
    EXPECT_EQ(store.GetData(second), twin) << "the parked twin is reused, not rebuilt";
    EXPECT_EQ(store.GetData(first), nullptr);
    EXPECT_EQ(store.GetCount(), 1u);
}

TEST(GeometryResourceStoreTest, SixteenThreadsCreatingOneKeyShareOneTwin)
{
    GeometryResourceStore<InternalGeometryBuffer> store;
    constexpr int kThreads = 16;
    std::vector<InternalGeometryBuffer*> seen(kThreads, nullptr);
    // Serves as a starting gate: each thread counts itself in and waits until all 16 are there, so
    // the calls to GetOrCreate fall as close together as possible.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            // Each thread writes its own element of a vector that is already at full size, so no
            // lock is needed; the results are read after the joins.
            seen[std::size_t(i)] = store.GetOrCreate(NodeKey(42));
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (InternalGeometryBuffer* twin : seen)
        EXPECT_EQ(twin, seen[0]);
    EXPECT_EQ(store.GetCount(), 1u);
}

// ---- The representation twin alone -------------------------------------------------------

namespace {

// Makes a change record for key 9, the key that the twins below are given.
std::shared_ptr<SceneModification> RepUpdated(const char* name, const Variant& value)
{
    auto record = std::make_shared<PropUpdatedModification>(NodeKey(9));
    record->SetStaticPropertyName(name);
    record->SetValue(value);
    return record;
}

// One record and the state expected after it. Fields the record does not touch keep the values of
// a new twin: instance count 1, primitive type 0 and the null key, written as 0.
struct RepTwinRow {
    const char* name;
    const char* property;
    Variant value;
    int instanceCount;
    int primitiveType;
    unsigned long long geometryKey;
    bool dirty;
};

// GoogleTest finds this overload through the row's namespace and prints the name instead of the
// raw bytes.
void PrintTo(const RepTwinRow& row, std::ostream* os)
{
    *os << row.name;
}

class RepTwinTest : public ::testing::TestWithParam<RepTwinRow>
{};

} // namespace

// The twin stands alone, so renderer, store and key are set by hand before the record arrives.
// Each record gives one mark, even one with an unknown name, but none queues the key in the store:
// that list is for builder changes.
TEST_P(RepTwinTest, HandlesItsPropertiesAndMarksBitFour)
{
    const RepTwinRow& row = GetParam();
    GeometryResourceStore<InternalGeometryRep> store;
    FakeRenderer renderer;
    InternalGeometryRep twin;
    twin.SetRenderer(&renderer);
    twin.SetManager(&store);
    twin.SetNodeKey(NodeKey(9));
    twin.OnModification(RepUpdated(row.property, row.value));
    EXPECT_EQ(twin.GetInstanceCount(), row.instanceCount);
    EXPECT_EQ(twin.GetPrimitiveType(), row.primitiveType);
    EXPECT_EQ(twin.GetGeometryKey().GetKey(), row.geometryKey);
    EXPECT_EQ(twin.IsDirty(), row.dirty);
    ASSERT_EQ(renderer.m_marks.size(), 1u);
    EXPECT_EQ(renderer.m_marks[0].first, 4u);
    EXPECT_TRUE(store.GetDirtyKeys().empty());
}

// The odd rows fix the conversions: 2.9 is cut to 2, the text "4" is not parsed and gives 0, and a
// number sent as "geometry" gives the null key. Names of rows become test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Records, RepTwinTest,
    ::testing::Values(RepTwinRow{"IntInstanceCount", "instanceCount", Variant(3), 3, 0, 0, true},
                      RepTwinRow{"DoubleInstanceCountTruncates", "instanceCount", Variant(2.9), 2, 0, 0, true},
                      RepTwinRow{"TextInstanceCountIsZero", "instanceCount", Variant("4"), 0, 0, 0, true},
                      RepTwinRow{"PrimitiveType", "primitiveType", Variant(2), 1, 2, 0, true},
                      RepTwinRow{"GeometryKey", "geometry", Variant(NodeKey(77)), 1, 0, 77, true},
                      RepTwinRow{"MeshGeometryKey", "meshgeometry", Variant(NodeKey(78)), 1, 0, 78, true},
                      RepTwinRow{"GeometryOfAnotherTypeIsTheNullKey", "geometry", Variant(5), 1, 0, 0, true},
                      RepTwinRow{"UnknownNameOnlyMarks", "colour", Variant(1), 1, 0, 0, false}),
    [](const ::testing::TestParamInfo<RepTwinRow>& info) { return std::string(info.param.name); });

TEST(RepTwinBuilderTest, BuilderChangesQueueTheKeyOnce)
{
    RunLog runs;
    GeometryResourceStore<InternalGeometryRep> store;
    FakeRenderer renderer;
    InternalGeometryRep twin;
    twin.SetRenderer(&renderer);
    twin.SetManager(&store);
    twin.SetNodeKey(NodeKey(9));
    // Running without a builder breaks a precondition; the check compares the text of the failed
    // condition.
    EXPECT_EQ(LYR::test::FailedCondition([&] { twin.ExecuteBuilder(); }), "m_ptrGeometryBuilder");
    auto send = [&](std::shared_ptr<GeometryBuilder> builder) {
        twin.OnModification(RepUpdated("geometryFactory", Variant(std::move(builder))));
    };
    send(nullptr); // null over null: no change
    EXPECT_FALSE(twin.IsDirty());
    send(std::make_shared<CountingBuilder>(runs, 1));
    send(std::make_shared<CountingBuilder>(runs, 2));
    EXPECT_TRUE(twin.IsDirty());
    EXPECT_EQ(store.GetDirtyKeys(), std::vector<NodeKey>{NodeKey(9)});
    twin.ExecuteBuilder();
    EXPECT_EQ(runs.Get(), std::vector<int>{2});
    // Three records give three marks, the null one included, though the key was queued once and
    // one builder ran.
    EXPECT_EQ(renderer.m_marks.size(), 3u);
}

// A kernel item from SetMathItem through the pool to BuildCompleted, and a sag change
// through the buffer's generator and its "data" reply.
TEST_F(GeometryLoadTest, KernelItemIsBuiltEndToEnd)
{
    SPtr<MbMesh> item(new MbMesh(false));
    MbGrid& grid = item->AddGrid();
    grid.SetPrimitiveName(0x77);
    // Gives the points (0,0), (1,1) and (2,0) in x and y, which do not lie on one line and so form
    // a real triangle.
    for (int i = 0; i < 3; ++i) {
        MbFloatPoint3D p;
        p.x = static_cast<float>(i);
        p.y = static_cast<float>(i % 2);
        grid.AddPoint(p, MbFloatVector3D());
    }
    grid.AddTriangle(0, 1, 2);

    auto* rep = new MathRepresentation(m_top.get());
    int built = 0;
    Object::Connect(rep, &MathRepresentation::BuildCompleted, rep, [&built] { ++built; });
    rep->SetMathItem(item.get(), 0.1);
    Start();
    Settle();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(rep->GetMathGeometry()->GetVertexCount(), 3u);
    EXPECT_EQ(rep->GetMathGeometry()->QueryGeomByMath(0x77).kind, 3);

    // The new sag makes the data be generated again. The count must still be 3 and not 6: the
    // second result replaces the first.
    rep->SetVisualSag(0.5);
    Settle();
    EXPECT_EQ(built, 2);
    EXPECT_EQ(rep->GetMathGeometry()->GetVertexCount(), 3u);
}
