// The logic component beside Qt in the same run, and the ray detection service beside the
// routine it wraps:
// - 10,000 logic frames with 100 frame actions, a free-running frame service and the main thread
//   in Qt's loop (pumped through the queue bridge), against a worker that calls
//   QMetaObject::invokeMethod with Qt::BlockingQueuedConnection into the main thread 10,000 times,
//   whose slot emits 100 signals. Target: at most 1.0x Qt's time.
// - 10,000,000 ray-triangle tests through RayDetectionTool::DetectHit against the same
//   intersection routine called directly. Target: at most 1.1x.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios with their range. Arguments: rounds (default 7), and optionally a number of
// frame actions, which runs the frame figure alone with that many (1 shows a frame's fixed cost).

#include "bench_support.h"

#include <w32qt/queuepump.h>

#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_abstractserviceprovider.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "logic/lyr_frameaction.h"
#include "logic/lyr_logiclyrix.h"
#include "render/detectionray/lyr_detectiontool.h"
#include "render/detectionray/lyr_ray3d.h"
#include "viewer/lyr_application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 10000;
int g_actions = 100; // the second argument, when given
constexpr int kRayTests = 10000000;

double MsSince(zv::bench::Clock::time_point start)
{
    return zv::bench::Ms(start, zv::bench::Clock::now());
}

// ---- logic frames ----------------------------------------------------------------------

// Frames as fast as the engine takes them, a sixtieth of a second apart in engine time.
class FreeFrames : public LYR::AbstractFrameAdvanceService
{
public:
    FreeFrames()
        : LYR::AbstractFrameAdvanceService(LYR::ServiceLocator::FrameAdvanceService, LYR::String("free frames"))
    {
    }
    std::int64_t WaitForNextFrame() override { return ++m_frame * 16'666'667; }
    void Start() override { m_frame = 0; }
    void ProceedToNextFrame() override {}

private:
    std::int64_t m_frame = 0; // engine thread only
};

double LyrLogicFrames()
{
    FreeFrames frames;
    auto engine = std::make_unique<LYR::LyrixEngine>();
    auto* logic = new LYR::LogicLyrix;
    engine->ComponentInstallation(logic);
    logic->GetServiceLocator()->RegisterService(LYR::ServiceLocator::FrameAdvanceService, &frames);
    auto root = std::make_shared<LYR::Essence>();
    long long emitted = 0;
    QEventLoop loop;
    for (int i = 0; i < g_actions; ++i) {
        auto* action = new LYR::FrameAction(root.get());
        const bool last = i == g_actions - 1;
        LYR::Object::Connect(action, &LYR::FrameAction::triggered, action, [&emitted, &loop, last](float) {
            if (++emitted == static_cast<long long>(kFrames) * g_actions && last)
                loop.exit(0);
        });
    }
    const auto start = zv::bench::Clock::now();
    engine->SetTopEssence(root);
    loop.exec();
    const double ms = MsSince(start);
    engine->SetTopEssence(nullptr);
    engine.reset();
    return ms;
}

class QtEmitter : public QObject
{
    Q_OBJECT
signals:
    void triggered(float dt);
};

double QtBlockingFrames()
{
    std::vector<std::unique_ptr<QtEmitter>> emitters;
    long long emitted = 0;
    for (int i = 0; i < g_actions; ++i) {
        emitters.push_back(std::make_unique<QtEmitter>());
        QObject::connect(emitters.back().get(), &QtEmitter::triggered, emitters.back().get(),
                         [&emitted](float) { ++emitted; });
    }
    QObject context;
    QEventLoop loop;
    const auto start = zv::bench::Clock::now();
    std::thread worker([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            const float dt = 1.0f / 60.0f;
            QMetaObject::invokeMethod(
                &context,
                [&emitters, dt] {
                    for (auto& e : emitters)
                        emit e->triggered(dt);
                },
                Qt::BlockingQueuedConnection);
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.exit(0); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    const double ms = MsSince(start);
    if (emitted != static_cast<long long>(kFrames) * g_actions)
        std::fprintf(stderr, "Qt side emitted %lld\n", emitted);
    return ms;
}

// ---- rays ------------------------------------------------------------------------------

struct Triangle {
    MbCartPoint3D a, b, c;
};

// Moller-Trumbore; the hit point through `point`.
inline bool lyr_RayTriangle(const LYR::Ray3D& ray, const Triangle& t, MbCartPoint3D* point)
{
    const MbVector3D d = ray.GetDirection();
    const MbCartPoint3D o = ray.GetOrigin();
    const double e1x = t.b.x - t.a.x, e1y = t.b.y - t.a.y, e1z = t.b.z - t.a.z;
    const double e2x = t.c.x - t.a.x, e2y = t.c.y - t.a.y, e2z = t.c.z - t.a.z;
    const double px = d.y * e2z - d.z * e2y, py = d.z * e2x - d.x * e2z, pz = d.x * e2y - d.y * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    if (det > -1e-12 && det < 1e-12)
        return false;
    const double inv = 1.0 / det;
    const double sx = o.x - t.a.x, sy = o.y - t.a.y, sz = o.z - t.a.z;
    const double u = (sx * px + sy * py + sz * pz) * inv;
    if (u < 0.0 || u > 1.0)
        return false;
    const double qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const double v = (d.x * qx + d.y * qy + d.z * qz) * inv;
    if (v < 0.0 || u + v > 1.0)
        return false;
    const double s = (e2x * qx + e2y * qy + e2z * qz) * inv;
    if (s < 0.0)
        return false;
    if (point)
        *point = MbCartPoint3D(o.x + s * d.x, o.y + s * d.y, o.z + s * d.z);
    return true;
}

class TriangleVolume : public LYR::AbsBoundingSize
{
public:
    explicit TriangleVolume(const Triangle& t) : m_triangle(t) {}
    [[nodiscard]] int GetBoundingType() const override { return 1; }
    [[nodiscard]] LYR::NodeKey GetNodeKey() const override { return LYR::NodeKey(); }
    bool IntersectRay(const LYR::Ray3D& ray, MbCartPoint3D* point) const override
    {
        return lyr_RayTriangle(ray, m_triangle, point);
    }

private:
    Triangle m_triangle;
};

const Triangle kTriangle{MbCartPoint3D(-1, -1, 5), MbCartPoint3D(1, -1, 5), MbCartPoint3D(0, 1, 5)};

// Both sides get their triangle from here, so neither can fold the constant's edges into the
// loop (the direct side once could, while the volume's copy had to be read).
[[gnu::noinline]] Triangle OpaqueTriangle()
{
    Triangle t = kTriangle;
    asm volatile("" : : "r"(&t) : "memory");
    return t;
}

// The tool and the volume as a caller holding only the interfaces sees them.
[[gnu::noinline]] const LYR::AbsDetectionTool* OpaqueTool(const LYR::AbsDetectionTool* tool)
{
    asm volatile("" : "+r"(tool));
    return tool;
}
[[gnu::noinline]] const LYR::AbsBoundingSize* OpaqueVolume(const LYR::AbsBoundingSize* volume)
{
    asm volatile("" : "+r"(volume));
    return volume;
}

std::vector<LYR::Ray3D> Rays()
{
    std::vector<LYR::Ray3D> rays;
    for (int i = 0; i < 16; ++i) // hits and misses
        rays.emplace_back(MbCartPoint3D(0.2 * (i % 8) - 0.7, 0.15 * (i / 2) - 0.6, 0), MbVector3D(0, 0, 1), 100.0);
    return rays;
}

volatile double g_sink = 0.0;

double LyrDetectHit()
{
    LYR::RayDetectionTool tool;
    const TriangleVolume volume(OpaqueTriangle());
    const std::vector<LYR::Ray3D> rays = Rays();
    double sum = 0.0;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kRayTests; ++i) {
        const LYR::DetectionResult::Hit hit = tool.DetectHit(rays[std::size_t(i) & 15u], &volume);
        sum += hit.distance;
    }
    const double ms = MsSince(start);
    g_sink = g_sink + sum;
    return ms;
}

// The same calls through AbsDetectionTool and AbsBoundingSize pointers of unknown type.
double LyrDetectHitThroughInterfaces()
{
    LYR::RayDetectionTool ownTool;
    const TriangleVolume ownVolume(OpaqueTriangle());
    const LYR::AbsDetectionTool* tool = OpaqueTool(&ownTool);
    const LYR::AbsBoundingSize* volume = OpaqueVolume(&ownVolume);
    const std::vector<LYR::Ray3D> rays = Rays();
    double sum = 0.0;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kRayTests; ++i) {
        const LYR::DetectionResult::Hit hit = tool->DetectHit(rays[std::size_t(i) & 15u], volume);
        sum += hit.distance;
    }
    const double ms = MsSince(start);
    g_sink = g_sink + sum;
    return ms;
}

double DirectRoutine()
{
    const Triangle triangle = OpaqueTriangle();
    const std::vector<LYR::Ray3D> rays = Rays();
    double sum = 0.0;
    const auto start = zv::bench::Clock::now();
    for (int i = 0; i < kRayTests; ++i) {
        const LYR::Ray3D& ray = rays[std::size_t(i) & 15u];
        MbCartPoint3D q(0.0, 0.0, 0.0);
        float distance = -1.0f;
        if (lyr_RayTriangle(ray, triangle, &q))
            distance = static_cast<float>(ray.ProjectionParameter(MbVector3D(q.x, q.y, q.z)));
        sum += distance;
    }
    const double ms = MsSince(start);
    g_sink = g_sink + sum;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    if (argc > 2)
        g_actions = std::max(1, std::atoi(argv[2]));
    QCoreApplication qt(argc, argv);
    LYR::Application lyrix;
    w32::QtQueuePump pump;

    zv::bench::RunPairs({{"frames_10k_with_100_actions", LyrLogicFrames, QtBlockingFrames}}, rounds,
                        {"lyrix", "Qt", "ms", "logic_", 1});
    if (argc > 2)
        return 0;
    zv::bench::Pair rays{"ray_triangle_10m", LyrDetectHit, DirectRoutine};
    rays.target = 1.1;
    // For information only: what a caller holding just the interfaces pays.
    zv::bench::Pair virtualRays{"ray_triangle_10m_through_interfaces", LyrDetectHitThroughInterfaces,
                                DirectRoutine};
    virtualRays.target = 0.0;
    const std::vector<zv::bench::Spread> spreads =
        zv::bench::RunPairs({rays, virtualRays}, rounds, {"DetectHit", "direct", "ms", "logic_", 1});
    std::printf("ray_triangle_10m: target at most 1.1x the direct routine: %s\n",
                spreads[0].median <= 1.1 ? "met" : "MISSED");
    return 0;
}

#include "lyr_logic_bench.moc"
