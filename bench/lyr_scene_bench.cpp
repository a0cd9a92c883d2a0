// Scene nodes of lyrix beside QObject (Qt 5) in the same run:
//  - 1,000,000 SetShareable toggles on a feature of a live scene, each until its property
//    record reaches the Messenger, against a QObject whose property's NOTIFY signal is
//    connected directly to a handler that reads the value back with QMetaProperty::read and
//    stores a std::make_shared record;
//  - building then destroying a live subtree of 100,000 essences with one Transform each,
//    against the same tree of QObjects, each with one such notify connection.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range. Target: at most 1.0 for both.

#include "bench_support.h"

#include "corelib/nodes/lyr_essence.h"
#include "corelib/nodes/lyr_feature.h"
#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_node_p.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_scenenodetables.h"
#include "corelib/nodes/lyr_transform.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---- Qt side ---------------------------------------------------------------------------

class QtFeature : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool bShareable READ isShareable WRITE setShareable NOTIFY shareableModified)

public:
    explicit QtFeature(QObject* parent = nullptr) : QObject(parent) {}
    bool isShareable() const { return m_shareable; }
    void setShareable(bool shareable)
    {
        if (m_shareable == shareable)
            return;
        m_shareable = shareable;
        emit shareableModified(shareable);
    }

signals:
    void shareableModified(bool shareable);

private:
    bool m_shareable = true;
};

namespace {

using zv::bench::Clock;

// What the Qt handler stores per change: the object, the property and the value read back.
struct QtRecord {
    const QObject* object;
    const char* name;
    QVariant value;
};

// The Qt handler: reads the property back and stores a record, as the lyrix tracker does.
class QtRecorder
{
public:
    void Track(QtFeature* feature)
    {
        static const int index = QtFeature::staticMetaObject.indexOfProperty("bShareable");
        const QMetaProperty property = QtFeature::staticMetaObject.property(index);
        QObject::connect(
            feature, &QtFeature::shareableModified, feature,
            [this, feature, property] {
                m_records.push_back(
                    std::make_shared<QtRecord>(QtRecord{feature, property.name(), property.read(feature)}));
            },
            Qt::DirectConnection);
    }

    std::vector<std::shared_ptr<QtRecord>> m_records;
};

// ---- lyrix side: the real node tables with an arbiter and a Messenger that keep the records.

class KeepingMessenger final : public LYR::AbsMessenger
{
public:
    void ReceiveModification(const std::shared_ptr<LYR::SceneModification>&) override {}
    void SetSceneTables(LYR::SceneNodeTables*) override {}
    void AddToPackage(const std::shared_ptr<LYR::SceneModification>& record) override
    {
        m_records.push_back(record);
    }

    std::vector<std::shared_ptr<LYR::SceneModification>> m_records;
};

class Arbiter final : public LYR::AbstractMaster
{
public:
    explicit Arbiter(LYR::AbsMessenger* messenger) : m_pMessenger(messenger) {}
    void ReceiveModification(const std::shared_ptr<LYR::SceneModification>&) override {}
    void ReceiveModifications(const std::vector<std::shared_ptr<LYR::SceneModification>>&) override {}
    void ReceiveModificationLocked(const std::shared_ptr<LYR::SceneModification>&) override {}
    LYR::AbsMessenger* GetMessenger() override { return m_pMessenger; }

private:
    LYR::AbsMessenger* m_pMessenger;
};

struct LiveScene {
    LiveScene() : m_arbiter(&m_messenger)
    {
        m_tables.SetMaster(&m_arbiter);
        m_top = std::make_unique<LYR::Essence>();
        LYR::lyr_RegisterSubtree(m_top.get(), m_tables);
        (void)LYR::lyr_CollectCreationRecords(m_top.get());
    }
    KeepingMessenger m_messenger;
    Arbiter m_arbiter;
    LYR::SceneNodeTables m_tables;
    std::unique_ptr<LYR::Essence> m_top;
};

constexpr long kToggles = 1000000;
constexpr int kEssences = 100000;

using Shape = zv::bench::Pair;

double TimeMs(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return zv::bench::Ms(start, Clock::now());
}

std::vector<Shape> MakeShapes()
{
    std::vector<Shape> shapes;

    auto scene = std::make_shared<LiveScene>();
    auto* feature = new LYR::Feature(scene->m_top.get());
    auto qtFeature = std::make_shared<QtFeature>();
    auto recorder = std::make_shared<QtRecorder>();
    recorder->Track(qtFeature.get());
    shapes.push_back({"shareable_toggles_1000000",
                      [scene, feature] {
                          scene->m_messenger.m_records.clear();
                          scene->m_messenger.m_records.reserve(kToggles);
                          const double ms = TimeMs([&] {
                              for (long i = 0; i < kToggles; ++i)
                                  feature->SetShareable((i & 1) != 0);
                          });
                          if (scene->m_messenger.m_records.size() != static_cast<std::size_t>(kToggles))
                              std::fprintf(stderr, "lyrix: %zu records\n", scene->m_messenger.m_records.size());
                          scene->m_messenger.m_records.clear();
                          return ms;
                      },
                      [qtFeature, recorder] {
                          recorder->m_records.clear();
                          recorder->m_records.reserve(kToggles);
                          const double ms = TimeMs([&] {
                              for (long i = 0; i < kToggles; ++i)
                                  qtFeature->setShareable((i & 1) != 0);
                          });
                          if (recorder->m_records.size() != static_cast<std::size_t>(kToggles))
                              std::fprintf(stderr, "Qt: %zu records\n", recorder->m_records.size());
                          recorder->m_records.clear();
                          return ms;
                      }});

    shapes.push_back({"build_destroy_100000_essences",
                      [scene] {
                          scene->m_messenger.m_records.clear();
                          scene->m_messenger.m_records.reserve(8 * kEssences);
                          const double ms = TimeMs([&] {
                              auto* subtree = new LYR::Essence(scene->m_top.get());
                              for (int i = 0; i < kEssences; ++i) {
                                  auto* essence = new LYR::Essence(subtree);
                                  essence->AddFeature(new LYR::Transform(essence));
                              }
                              delete subtree;
                          });
                          scene->m_messenger.m_records.clear();
                          return ms;
                      },
                      [recorder] {
                          const double ms = TimeMs([&] {
                              QObject top;
                              auto* subtree = new QtFeature(&top);
                              recorder->Track(subtree);
                              for (int i = 0; i < kEssences; ++i) {
                                  auto* essence = new QtFeature(subtree);
                                  recorder->Track(essence);
                                  recorder->Track(new QtFeature(essence));
                              }
                              delete subtree;
                          });
                          return ms;
                      }});
    return shapes;
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments: the number of rounds, and optionally the one shape to run.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    std::vector<Shape> shapes = MakeShapes();
    if (argc > 2)
        shapes.erase(
            std::remove_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.name != argv[2]; }),
            shapes.end());
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ms", "scene_", 2});
    return 0;
}

#include "lyr_scene_bench.moc"
