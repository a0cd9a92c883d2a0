// Signal emission and connection changes of lyrix objects beside QObject (Qt 5) with the same
// shapes in the same run: emission to 0, 1 and 8 direct receivers, with a text argument and
// without, and connecting then disconnecting 1,000 receivers.
//
// Each round times both sides, alternating which goes first; a figure is the median of the
// per-round ratios (lyrix time / Qt time) with their range, and the median times per
// operation. Target: at most 1.0 for emission to 1 and 8 receivers and for connecting.

#include "bench_support.h"

#include "corelib/kernel/lyr_object.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- lyrix side ------------------------------------------------------------------------

class LyrSender : public LYR::Object
{
    LYR_OBJECT(LyrSender, Object)

public:
    // The signature text and the member declared further down describe the same signal twice, so a
    // change to one has to be made in the other.
    LYR_SIGNAL("void Fired()", Fired)
    LYR_SIGNAL("void Named(const String& name)", Named)

public:
    void Fired();
    void Named(const LYR::String& name);
};

// The slots do next to no work, so the time of an emission is mostly the path from signal to slot.
class LyrReceiver : public LYR::Object
{
    LYR_OBJECT(LyrReceiver, Object)

public:
    LYR_SLOT("void OnFired()", OnFired)
    LYR_SLOT("void OnNamed(const String& name)", OnNamed)

public:
    void OnFired() { ++m_count; }
    // Adding the length makes the slot read its argument. With the text "a name" each delivery
    // adds 6, as in the Qt receiver.
    void OnNamed(const LYR::String& name) { m_count += name.Length(); }

    unsigned m_count = 0;
};

LYR_OBJECT_IMPL(LyrSender)
LYR_OBJECT_IMPL(LyrReceiver)

void LyrSender::Fired()
{
    // The signal body is written by hand here: it passes its own member pointer to say which
    // signal is being emitted, followed by the arguments, if it has some.
    lyr_Emit(&LyrSender::Fired);
}

void LyrSender::Named(const LYR::String& name)
{
    lyr_Emit(&LyrSender::Named, name);
}

} // namespace

// ---- Qt side ---------------------------------------------------------------------------

class QtSender : public QObject
{
    Q_OBJECT

signals:
    // The signals have no bodies here because moc generates them. They come in through the
    // object_bench.moc include at the end, which Q_OBJECT classes declared in a .cpp file need.
    void Fired();
    void Named(const QString& name);
};

class QtReceiver : public QObject
{
    Q_OBJECT

public slots:
    void OnFired() { ++m_count; }
    void OnNamed(const QString& name) { m_count += static_cast<unsigned>(name.size()); }

public:
    unsigned m_count = 0;
};

namespace {

using zv::bench::Clock;

// Nanoseconds per call of `work`, over `count` calls.
double NsPer(long count, const std::function<void()>& work)
{
    // `work` is called once and holds the whole loop, so the std::function call is paid once per
    // run and not once per emission. `count` must therefore equal the number of passes inside
    // `work`: 4 ms over 200,000 emissions gives 4 * 1e6 / 200000 = 20 ns.
    const auto start = Clock::now();
    work();
    return zv::bench::Ms(start, Clock::now()) * 1e6 / static_cast<double>(count);
}

// One shape: timed on both sides in every round.
using Shape = zv::bench::Pair;

template <class Sender, class Receiver>
struct Fixture {
    explicit Fixture(int receivers)
    {
        for (int i = 0; i < receivers; ++i)
            m_receivers.push_back(std::make_unique<Receiver>());
    }
    Sender m_sender;
    // Held by pointer because QObjects can be neither copied nor moved. Declared after the sender,
    // so the receivers are destroyed first.
    std::vector<std::unique_ptr<Receiver>> m_receivers;
};

constexpr long kEmissions = 200000;
// Both the number of receivers and the divisor, so the connection figure is the cost of one
// connect plus one disconnect.
constexpr int kConnections = 1000;

std::vector<Shape> MakeShapes()
{
    std::vector<Shape> shapes;
    for (int receivers : {0, 1, 8}) {
        // The lambdas capture these pointers by value, which keeps the fixtures alive after this
        // function returns. std::function also needs a copyable callable, which a fixture captured
        // by value would not give.
        auto lyr = std::make_shared<Fixture<LyrSender, LyrReceiver>>(receivers);
        auto qt = std::make_shared<Fixture<QtSender, QtReceiver>>(receivers);
        for (auto& r : lyr->m_receivers) {
            // Both signals are connected up front, so with 8 receivers the sender carries 16
            // connections while one emission reaches 8 slots.
            LYR::Object::Connect(&lyr->m_sender, &LyrSender::Fired, r.get(), &LyrReceiver::OnFired);
            LYR::Object::Connect(&lyr->m_sender, &LyrSender::Named, r.get(), &LyrReceiver::OnNamed);
        }
        for (auto& r : qt->m_receivers) {
            // The connection type is left at its default. Sender and receivers share a thread, so
            // Qt calls the slots directly and no event loop is needed.
            QObject::connect(&qt->m_sender, &QtSender::Fired, r.get(), &QtReceiver::OnFired);
            QObject::connect(&qt->m_sender, &QtSender::Named, r.get(), &QtReceiver::OnNamed);
        }
        const std::string suffix = std::to_string(receivers) + "_receivers";
        // Gives 1.0 as the last field for 1 and 8 receivers and 0.0 for none, which the target
        // does not cover.
        const bool target = receivers > 0;
        shapes.push_back({"emit_no_argument_" + suffix,
                          [lyr] {
                              return NsPer(kEmissions, [&] {
                                  for (long i = 0; i < kEmissions; ++i)
                                      lyr->m_sender.Fired();
                              });
                          },
                          [qt] {
                              return NsPer(kEmissions, [&] {
                                  for (long i = 0; i < kEmissions; ++i)
                                      emit qt->m_sender.Fired();
                              });
                          },
                          target ? 1.0 : 0.0});
        shapes.push_back({"emit_text_" + suffix,
                          [lyr] {
                              // Built before the clock starts, so the figure leaves out making the
                              // string.
                              const LYR::String text("a name");
                              return NsPer(kEmissions, [&] {
                                  for (long i = 0; i < kEmissions; ++i)
                                      lyr->m_sender.Named(text);
                              });
                          },
                          [qt] {
                              const QString text("a name");
                              return NsPer(kEmissions, [&] {
                                  for (long i = 0; i < kEmissions; ++i)
                                      emit qt->m_sender.Named(text);
                              });
                          },
                          target ? 1.0 : 0.0});
    }

    // These fixtures start unconnected, and each run removes what it connected, so the next round
    // begins from the same state.
    auto lyr = std::make_shared<Fixture<LyrSender, LyrReceiver>>(kConnections);
    auto qt = std::make_shared<Fixture<QtSender, QtReceiver>>(kConnections);
    shapes.push_back(
        {"connect_disconnect_1000",
         [lyr] {
             return NsPer(kConnections, [&] {
                 for (auto& r : lyr->m_receivers)
                     LYR::Object::Connect(&lyr->m_sender, &LyrSender::Fired, r.get(), &LyrReceiver::OnFired);
                 // Connections are removed in the order they were made, oldest first; the Qt side
                 // does the same.
                 for (auto& r : lyr->m_receivers)
                     LYR::Object::Disconnect(&lyr->m_sender, &LyrSender::Fired, r.get(), &LyrReceiver::OnFired);
             });
         },
         [qt] {
             return NsPer(kConnections, [&] {
                 for (auto& r : qt->m_receivers)
                     QObject::connect(&qt->m_sender, &QtSender::Fired, r.get(), &QtReceiver::OnFired);
                 for (auto& r : qt->m_receivers)
                     QObject::disconnect(&qt->m_sender, &QtSender::Fired, r.get(), &QtReceiver::OnFired);
             });
         },
         true});
    return shapes;
}

} // namespace

int main(int argc, char** argv)
{
    // Without an argument 15 rounds are run. Smaller numbers are raised to 3, and so is text that
    // is no number, which atoi turns into 0.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    std::vector<Shape> shapes = MakeShapes();
    zv::bench::RunPairs(shapes, rounds, {"lyrix", "Qt", "ns", "object_", 1});
    return 0;
}

#include "object_bench.moc"
