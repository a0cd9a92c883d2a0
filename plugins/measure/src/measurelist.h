// The results a selection of measured objects gives: totals, single measurements and pairs.
#pragma once

#include "measureobjects.h"

#include <QList>

#include <atomic>

namespace Measure {

using MeasureResultList = QList<MeasureResult>;

// Every result that applies to the objects under the filter (a MeasureKind, 0 for all), in
// order: area, mass and length totals, then radius and point of a single object, distance and
// angle of a pair, then summaries (filter 7). A stop flag, when given, is checked between
// measurements and inside summaries; once it is set the list stops growing and the caller is
// expected to discard it. Safe to run on a worker thread.
MeasureResultList computeResults(const MeasureObjectList& objects, int filter, const double* accuracy,
                                 const std::atomic<bool>* stop = nullptr);
// Each object's measurement of the kind, in list order, empty results left out.
void measureEach(const MeasureObjectList& objects, int kind, const double* accuracy, MeasureResultList& out,
                 const std::atomic<bool>* stop = nullptr);
// At most one result: the sum of the kind's main value over the objects, with the text
// "text(count)" per distinct text, in ascending order of the texts.
void measureTotal(const MeasureObjectList& objects, int kind, const double* accuracy, MeasureResultList& out,
                  const std::atomic<bool>* stop = nullptr);
// The first object measured against the second, when that applies.
void measurePair(const MeasureObjectList& objects, int kind, MeasureResultList& out);

} // namespace Measure
