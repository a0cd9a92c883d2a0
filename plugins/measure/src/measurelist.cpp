/*
 * Turns a list of measured objects into results by asking the objects for one kind at a time.
 * computeResults picks the kinds that suit the filter, the object types and the number of objects,
 * then hands them to the three helpers, which append to the same list. Totals run measureEach into
 * a private list first and add up what it gives. The stop flag goes down into composite objects
 * through a StopIndicator, so a long mass calculation can end early as well.
 */
#include "measurelist.h"

#include "zyn/progress.h"

#include <QMap>

namespace Measure {

namespace {

// A null flag means the caller can't stop the work. Relaxed order suffices, since nothing else is
// read on the strength of the flag.
bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Lets a summary stop between solids when the caller's flag is set.
class StopIndicator : public IProgressIndicator
{
public:
    explicit StopIndicator(const std::atomic<bool>* stop) : m_stop(stop) {}
    bool Query(int) override { return true; }
    bool Initialize(std::size_t, std::size_t, const IProgressMsg&) override { return !IsCancel(); }
    bool Progress(std::size_t) override { return !IsCancel(); }
    void Success() override {}
    bool IsCancel() override { return m_cancel || stopped(m_stop); }
    void SetCancel(bool cancel) override { m_cancel = cancel; }
    void Stop() override { m_cancel = true; }

private:
    const std::atomic<bool>* m_stop;
    bool m_cancel = false;
};

bool areaBearing(int type)
{
    return type == 1 || type == 3 || type == 5 || type == 6;
}

} // namespace

void measureEach(const MeasureObjectList& objects, int kind, const double* accuracy, MeasureResultList& out,
                 const std::atomic<bool>* stop)
{
    for (const auto& object : objects) {
        if (stopped(stop))
            return;
        if (!object)
            continue;
        MeasureResult r;
        // Only composites take a progress indicator, so the cast is tried just when there is a
        // flag to pass on.
        const auto* composite = stop ? dynamic_cast<const CompositeObjectMeasure*>(object.get()) : nullptr;
        if (composite) {
            StopIndicator indicator(stop);
            r = composite->measureComposite(kind, accuracy, &indicator);
        } else {
            r = object->measure(kind, nullptr, accuracy);
        }
        if (!r.isEmpty())
            out.append(r);
    }
}

void measureTotal(const MeasureObjectList& objects, int kind, const double* accuracy, MeasureResultList& out,
                  const std::atomic<bool>* stop)
{
    MeasureResultList each;
    measureEach(objects, kind, accuracy, each, stop);
    // After a stop the list may be partial, so its sum is dropped.
    if (each.isEmpty() || stopped(stop))
        return;
    const int key = mainValueKey(kind);
    QMap<QString, int> counts;
    double sum = 0.0;
    // Two results with the text "Curve" and lengths 2 and 3 give the text "Curve(2)" and the sum
    // 5; QMap keeps the texts sorted.
    for (const MeasureResult& r : each) {
        ++counts[r.text()];
        sum += r.value(key).toDouble();
    }
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(QStringLiteral("%1(%2)").arg(it.key(), QString::number(it.value())));
    MeasureResult total(kind, key, sum);
    total.setText(parts.join(QLatin1Char(' ')));
    out.append(total);
}

void measurePair(const MeasureObjectList& objects, int kind, MeasureResultList& out)
{
    if (objects.size() < 2 || !objects.at(0) || !objects.at(1))
        return;
    const MeasureResult r = objects.at(0)->measure(kind, objects.at(1).get(), nullptr);
    if (r.kind != None)
        out.append(r);
}

MeasureResultList computeResults(const MeasureObjectList& objects, int filter, const double* accuracy,
                                 const std::atomic<bool>* stop)
{
    MeasureResultList out;
    if (objects.isEmpty())
        return out;
    bool allAreaBearing = true, allCurves = true;
    for (const auto& object : objects) {
        // A null object gets -1, which fits neither test, so one null rules out the area and
        // length totals while mass is still tried.
        const int type = object ? object->type() : -1;
        allAreaBearing = allAreaBearing && areaBearing(type);
        allCurves = allCurves && type == 0;
    }
    const auto wants = [filter](int kind) { return filter == 0 || filter == kind; };
    if (wants(Area) && allAreaBearing)
        measureTotal(objects, Area, accuracy, out, stop);
    if (wants(Mass) && !stopped(stop))
        measureTotal(objects, Mass, accuracy, out, stop);
    if (wants(Length) && allCurves && !stopped(stop))
        measureTotal(objects, Length, accuracy, out, stop);
    if (objects.size() == 1) {
        if (wants(Radius))
            measureEach(objects, Radius, accuracy, out, stop);
        if (wants(Point))
            measureEach(objects, Point, accuracy, out, stop);
    }
    if (objects.size() == 2) {
        if (wants(Distance) && !stopped(stop))
            measurePair(objects, Distance, out);
        if (wants(Angle) && !stopped(stop))
            measurePair(objects, Angle, out);
    }
    // Compared with the filter directly and not through wants, so filter 0 gives no summaries.
    if (filter == Summary)
        measureEach(objects, Summary, accuracy, out, stop);
    return out;
}

} // namespace Measure
