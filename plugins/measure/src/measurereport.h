// Turns one list of results into the three outputs of a measuring tool: the rows of a result
// table, the "data" object of the JSON reply and the clipboard text read back from the table.
#pragma once

#include "measurelist.h"

#include <QJsonObject>
#include <QString>

class QAbstractItemModel;
class QModelIndex;

namespace Measure {

class MeasureModel;

class MeasureReport
{
public:
    // lengthUnit: 0 millimetres, 1 metres; angleUnit: 0 degrees, 1 radians.
    MeasureReport(int precision, int lengthUnit, int angleUnit);

    // precision decimals without trailing zeros; a whole number when the fraction is below
    // 10^-precision.
    QString formatNumber(double value) const;
    // The English name of a value key; empty for keys without one.
    static QString propertyName(int key);
    // The row label of one value of a measurement, translated when asked.
    static QString label(int kind, int key, bool translate);
    // The value with its untranslated unit, as the JSON reply carries it.
    QString valueText(const MeasureResult& result, int key) const;
    // The value with its translated unit into the cell; nothing for summaries.
    void writeValueCell(MeasureModel* model, const QModelIndex& index, const MeasureResult& result, int key) const;

    // A new table owned by the caller: a summary layout when every result is a summary, else a
    // measurement layout.
    MeasureModel* buildModel(const MeasureResultList& results) const;
    QJsonObject buildJson(const MeasureResultList& results) const;
    // "name: value" per top-level row and an indented line per child, without a final break.
    static QString clipboardText(const QAbstractItemModel* model);

private:
    struct Unit
    {
        double number = 0.0;
        const char* unit = "";
        bool empty = false;
    };
    Unit valueWithUnit(const MeasureResult& result, int key) const;

    int m_precision;
    int m_lengthUnit;
    int m_angleUnit;
};

} // namespace Measure
