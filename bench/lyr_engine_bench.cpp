// The engine of lyrix beside Qt 5 in the same run:
// - frames: 10,000 frames of 64 trivial works through LyrixWorkManager::ScheduleWorks and
//   WaitForAll, against 64 QRunnables per frame on a QThreadPool of the same size, waited with
//   a QSemaphore (target at most 1.0x);
// - records: 100,000 front-end changes handed to the Messenger until all have reached a back-end
//   observer on the engine thread, against 100,000 QCoreApplication::postEvent to an object on
//   another thread until all are delivered (target at most 0.5x: one post per batch);
// - twins: creating, looking up ten times and releasing 60,000 back-end twins in a
//   ResourceManager, against QHash<quint64, T*> with new and delete (target at most 1.0x).
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range.

#include "bench_support.h"

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/engine/lyr_lyrixworkmanager.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_internalnodebasic.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "viewer/lyr_base_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFrames = 10000;
constexpr int kWorksPerFrame = 64;
constexpr int kRecords = 100000;
constexpr int kTwins = 60000;
constexpr int kLookups = 10;

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

// ---- frames ----------------------------------------------------------------------------

std::atomic<int> g_sink{0};

class TrivialWork : public LYR::LyrixWork
{
public:
    void Run() override { g_sink.fetch_add(1, std::memory_order_relaxed); }
};

class QtTrivialTask : public QRunnable
{
public:
    explicit QtTrivialTask(QSemaphore* done) : m_done(done) {}
    void run() override
    {
        g_sink.fetch_add(1, std::memory_order_relaxed);
        m_done->release();
    }

private:
    QSemaphore* m_done;
};

LYR::LyrixWorkManager* g_workManager = nullptr;
QThreadPool* g_qtPool = nullptr;

double LyrFrames()
{
    // A component keeps its works; the scheduler makes the frame's tasks.
    std::vector<std::shared_ptr<LYR::LyrixWork>> works;
    for (int i = 0; i < kWorksPerFrame; ++i)
        works.push_back(std::make_shared<TrivialWork>());
    const auto start = zv::bench::Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        g_workManager->ScheduleWorks(works);
        g_workManager->WaitForAll();
    }
    return MsSince(start);
}

double QtFrames()
{
    QSemaphore done;
    const auto start = zv::bench::Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < kWorksPerFrame; ++i)
            g_qtPool->start(new QtTrivialTask(&done));
        done.acquire(kWorksPerFrame);
    }
    return MsSince(start);
}

// ---- records ---------------------------------------------------------------------------

// Frames as fast as the engine takes them.
class FreeFrames : public LYR::AbstractFrameAdvanceService
{
public:
    FreeFrames() : AbstractFrameAdvanceService(LYR::ServiceLocator::FrameAdvanceService, LYR::String("free")) {}
    std::int64_t WaitForNextFrame() override
    {
        LYR::Thread::yieldCurrentThread();
        return ++m_frame;
    }
    void Start() override {}
    void ProceedToNextFrame() override {}

private:
    std::int64_t m_frame = 0;
};

std::atomic<int> g_received{0};

class CountingTwin : public LYR::InternalNodeBasic
{
public:
    CountingTwin() : InternalNodeBasic(ReadOnly) {}
    void OnModification(const std::shared_ptr<LYR::SceneModification>&) override
    {
        g_received.fetch_add(1, std::memory_order_relaxed);
    }
};

class CountingMaps : public LYR::InternalNodeMaps
{
public:
    LYR::InternalNodeBasic* Create(const std::shared_ptr<LYR::SceneModification>&) override
    {
        m_twins.push_back(std::make_unique<CountingTwin>());
        return m_twins.back().get();
    }
    LYR::InternalNodeBasic* Lookup(LYR::NodeKey key) override
    {
        for (auto& twin : m_twins)
            if (twin->GetNodeKey() == key)
                return twin.get();
        return nullptr;
    }
    void Destroy(LYR::NodeKey) override {}

private:
    std::vector<std::unique_ptr<CountingTwin>> m_twins;
};

class CountingComponent : public LYR::AbsLyrixComponent
{
public:
    void OnInstalled() override
    {
        GetServiceLocator()->RegisterService(LYR::ServiceLocator::FrameAdvanceService, &m_frames);
        InstallInternalKind(LYR::Essence::GetStaticMetaObject(), std::make_shared<CountingMaps>());
    }

private:
    FreeFrames m_frames;
};

LYR::Essence* g_node = nullptr;

double LyrRecords()
{
    g_received = 0;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kRecords; ++i)
        g_node->lyr_d().NotifyPropertyChange("value", LYR::Variant(i));
    // The package's posted submission, then the engine's next frame.
    LYR::BaseApplication::OnProcessSendPostedEvents();
    while (g_received.load(std::memory_order_relaxed) < kRecords)
        LYR::Thread::yieldCurrentThread();
    return MsSince(start);
}

class ValueEvent : public QEvent
{
public:
    explicit ValueEvent(int value) : QEvent(QEvent::User), m_value(value) {}
    int m_value;
};

class QtReceiver : public QObject
{
public:
    std::atomic<int> m_count{0};
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        m_count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
};

QtReceiver* g_qtReceiver = nullptr;

double QtRecords()
{
    g_qtReceiver->m_count = 0;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kRecords; ++i)
        QCoreApplication::postEvent(g_qtReceiver, new ValueEvent(i));
    while (g_qtReceiver->m_count.load(std::memory_order_relaxed) < kRecords)
        QThread::yieldCurrentThread();
    return MsSince(start);
}

// ---- twins -----------------------------------------------------------------------------

// A back-end twin's worth of fields; every user sets what it reads.
struct TwinData {
    std::uint64_t m_key = 0;
    double m_matrix[6] = {};
    int m_flags = 0;
};

using TwinManager = LYR::ResourceManager<TwinData>;
TwinManager* g_twins = nullptr;
QHash<quint64, TwinData*>* g_qtTwins = nullptr;
volatile std::uint64_t g_checksum = 0;

double LyrTwins()
{
    const auto start = zv::bench::Clock::now();
    for (int i = 1; i <= kTwins; ++i) {
        const LYR::NodeKey key(static_cast<unsigned long long>(i) * 7919u);
        (void)g_twins->GetOrCreateHandle(key);
        TwinData* twin = g_twins->LookupResource(key);
        twin->m_key = key.GetKey();
        twin->m_flags = i;
    }
    std::uint64_t sum = 0;
    for (int round = 0; round < kLookups; ++round)
        for (int i = 1; i <= kTwins; ++i)
            sum += g_twins->LookupResource(LYR::NodeKey(static_cast<unsigned long long>(i) * 7919u))->m_key;
    for (int i = 1; i <= kTwins; ++i)
        g_twins->RemoveResource(LYR::NodeKey(static_cast<unsigned long long>(i) * 7919u));
    g_checksum = g_checksum + sum;
    return MsSince(start);
}

double QtTwins()
{
    const auto start = zv::bench::Clock::now();
    for (int i = 1; i <= kTwins; ++i) {
        const quint64 key = static_cast<quint64>(i) * 7919u;
        auto* twin = new TwinData;
        twin->m_key = key;
        twin->m_flags = i;
        g_qtTwins->insert(key, twin);
    }
    std::uint64_t sum = 0;
    for (int round = 0; round < kLookups; ++round)
        for (int i = 1; i <= kTwins; ++i)
            sum += g_qtTwins->value(static_cast<quint64>(i) * 7919u)->m_key;
    for (int i = 1; i <= kTwins; ++i)
        delete g_qtTwins->take(static_cast<quint64>(i) * 7919u);
    g_checksum = g_checksum + sum;
    return MsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    QCoreApplication qt(argc, argv);
    LYR::BaseApplication lyrix;

    // Frames: both pools at the engine pool's size (the processor count).
    LYR::LyrixWorkManager workManager;
    g_workManager = &workManager;
    const int threads = workManager.GetPooler()->GetMaxThreadCount();
    QThreadPool qtPool;
    qtPool.setMaxThreadCount(threads);
    qtPool.setExpiryTimeout(-1);
    g_qtPool = &qtPool;
    std::printf("threads: %d\n", threads);

    // Records: an engine simulating one essence whose twin counts what reaches it; the Qt
    // receiver lives on a thread of its own running its loop.
    auto engine = std::make_unique<LYR::LyrixEngine>();
    engine->ComponentInstallation(new CountingComponent);
    auto essence = std::make_shared<LYR::Essence>();
    g_node = essence.get();
    engine->SetTopEssence(essence);
    QThread qtThread;
    QtReceiver receiver;
    receiver.moveToThread(&qtThread);
    qtThread.start();
    g_qtReceiver = &receiver;

    TwinManager twins;
    g_twins = &twins;
    QHash<quint64, TwinData*> qtTwins;
    g_qtTwins = &qtTwins;

    const std::vector<zv::bench::Pair> pairs = {
        {"frames_10k_of_64_works", LyrFrames, QtFrames},
        {"records_100k_to_engine_thread", LyrRecords, QtRecords, 0.5},
        {"twins_60k_create_lookup10_release", LyrTwins, QtTwins},
    };
    zv::bench::RunPairs(pairs, rounds, {"lyrix", "Qt", "ms", "engine_", 2});

    engine->SetTopEssence(nullptr);
    engine.reset();
    qtThread.quit();
    qtThread.wait();
    return 0;
}
