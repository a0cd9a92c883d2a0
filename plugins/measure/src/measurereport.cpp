/*
 * Turns measurement results into a two-column table model or a JSON object, and such a table into
 * plain text. A list of summaries alone gets a block of mass properties per result, with totals
 * when there are several; other lists get an entry per stored value, or a coordinate group for a
 * point. valueWithUnit converts stored radians and millimetres to the units given to the
 * constructor, and formatNumber rounds the figures. Labels and units of single values are
 * translated in the table and left untranslated in the JSON.
 */
#include "measurereport.h"

#include "measuremodel.h"

#include <QJsonArray>
#include <QObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace Measure {

namespace {

// The two arrays go together by index, and the value arrays in buildModel keep the same order of
// mass, volume, area. The names also serve as JSON keys, so rewording one changes the JSON.
const char* const kSummaryValues[3] = {"Mass", "Volume", "Area"};
const int kSummaryKeys[3] = {MassValue, Volume, AreaValue};

QString tr(const char* text)
{
    return QObject::tr(text);
}

bool isSummaryLayout(const MeasureResultList& results)
{
    // An empty list is no summary, so it yields a table without rows and an empty JSON object. One
    // result of another kind switches the whole list to the plain layout.
    if (results.isEmpty())
        return false;
    for (const MeasureResult& result : results) {
        if (result.kind != Summary)
            return false;
    }
    return true;
}

double number(const MeasureResult& result, int key)
{
    return result.value(key).toDouble();
}

// Appends a top-level row (or a child of `parent`) and answers its first cell.
QModelIndex appendRow(MeasureModel* model, const QModelIndex& parent = QModelIndex())
{
    const int row = model->rowCount(parent);
    model->insertRow(row, parent);
    return model->index(row, 0, parent);
}

QModelIndex appendRow(MeasureModel* model, const QString& name, const QModelIndex& parent = QModelIndex())
{
    const QModelIndex index = appendRow(model, parent);
    model->setData(index, name, Qt::EditRole);
    return index;
}

} // namespace

MeasureReport::MeasureReport(int precision, int lengthUnit, int angleUnit)
    : m_precision(precision), m_lengthUnit(lengthUnit), m_angleUnit(angleUnit)
{
}

QString MeasureReport::formatNumber(double value) const
{
    const double fraction = value - std::trunc(value);
    // A fraction smaller than one unit of the last decimal is dropped: with precision 3, 2.0004
    // gives 2. With precision 0 this branch takes all finite values, as a fraction is below 1. So
    // a number reaching the trimming below has a decimal point, and 100 cannot shrink to 1.
    if (std::pow(10.0, -m_precision) > std::fabs(fraction))
        return QStringLiteral("%1").arg(value, 0, 'f', 0);
    QString text = QStringLiteral("%1").arg(value, 0, 'f', m_precision);
    static const QRegularExpression zeros(QStringLiteral("0*$"));
    static const QRegularExpression point(QStringLiteral("\\.$"));
    // Zeros have to go before the point: 12.500 becomes 12.5, while 2.9996 is rounded to 3.000 and
    // passes through "3." to 3.
    text.remove(zeros);
    text.remove(point);
    return text;
}

// The names stay untranslated because buildJson uses them as keys. A key without a name gives an
// empty text, which label() relies on to choose the wording for a distance.
QString MeasureReport::propertyName(int key)
{
    switch (key) {
    case MassValue: return QStringLiteral("Mass");
    case Volume: return QStringLiteral("Volume");
    case AreaValue: return QStringLiteral("Area");
    case CenterOfMass: return QStringLiteral("Coordinates of center of mass");
    case InertiaMatrix: return QStringLiteral("Matrix of moments of inertia in the current coordinate system");
    case CentralInertiaMatrix: return QStringLiteral("Matrix of central moments of inertia");
    case PrincipalAxes: return QStringLiteral("Directions of the principal axes");
    case MaxDistance: return QStringLiteral("Maximum distance");
    case AxisDistance: return QStringLiteral("Axis distance");
    case RadiusMin: return QStringLiteral("Radius min");
    case RadiusMax: return QStringLiteral("Radius max");
    case DiameterValue: return QStringLiteral("Diameter");
    default: return {};
    }
}

QString MeasureReport::label(int kind, int key, bool translate)
{
    QString text;
    // A distance key with a name of its own, such as MaxDistance, takes that name; other keys fall
    // through to the minimum distance.
    if (kind == Distance && !propertyName(key).isEmpty()) {
        text = propertyName(key);
    } else if (kind == Radius && key != Main) {
        text = propertyName(key);
    } else {
        switch (kind) {
        case Angle: text = QStringLiteral("Angle"); break;
        case Distance: text = QStringLiteral("Minimum distance"); break;
        case Radius: text = QStringLiteral("Radius"); break;
        case Area: text = QStringLiteral("Area"); break;
        case Length: text = QStringLiteral("Total length"); break;
        default: break;
        }
    }
    if (translate && !text.isEmpty())
        return QObject::tr(text.toUtf8().constData());
    return text;
}

MeasureReport::Unit MeasureReport::valueWithUnit(const MeasureResult& result, int key) const
{
    Unit out;
    switch (result.kind) {
    case Angle:
        out.number = number(result, key);
        // The factor is 180 / PI, so a stored PI / 2 is shown as 90 deg.
        if (m_angleUnit == 0)
            out.number *= 57.29577951308232;
        out.unit = m_angleUnit == 0 ? "deg" : "rad";
        break;
    case Distance:
    case Diameter:
    case Radius:
    case Length:
        out.number = number(result, key);
        // Lengths are stored in millimetres: 1500 becomes 1.5 m.
        if (m_lengthUnit == 1)
            out.number /= 1000.0;
        out.unit = m_lengthUnit == 1 ? "m" : "mm";
        break;
    case Area:
        // The key is passed over: an area result gives its AreaValue whichever key is asked for.
        // The length factor applies twice, so 2500000 mm^2 becomes 2.5 m^2.
        out.number = number(result, AreaValue);
        if (m_lengthUnit == 1)
            out.number /= 1000000.0;
        out.unit = m_lengthUnit == 1 ? "m^2" : "mm^2";
        break;
    case Summary:
        // Mass, volume and area share no unit, so a summary has no single value to show. The flag
        // makes valueText and writeValueCell produce nothing, and buildModel and buildJson format
        // these figures themselves.
        out.empty = true;
        break;
    default:
        break;
    }
    return out;
}

// Keeps the unit untranslated for the JSON; writeValueCell builds the same text for the table with
// the unit translated.
QString MeasureReport::valueText(const MeasureResult& result, int key) const
{
    const Unit value = valueWithUnit(result, key);
    if (value.empty)
        return {};
    return formatNumber(value.number) + QLatin1Char(' ') + QLatin1String(value.unit);
}

void MeasureReport::writeValueCell(MeasureModel* model, const QModelIndex& index, const MeasureResult& result,
                                   int key) const
{
    const Unit value = valueWithUnit(result, key);
    if (!model || value.empty)
        return;
    const QString unit = *value.unit ? tr(value.unit) : QString();
    model->setData(index, formatNumber(value.number) + QLatin1Char(' ') + unit, Qt::EditRole);
}

MeasureModel* MeasureReport::buildModel(const MeasureResultList& results) const
{
    // No parent is passed, so the caller has to take over the returned model.
    auto* model = new MeasureModel({tr("Name"), tr("Value")});

    const auto pointGroup = [&](const QString& title, const MeasureResult& result, int key) {
        // The title gets a top-level row and the coordinates become its children, the level that
        // clipboardText indents.
        const QModelIndex parent = appendRow(model, title);
        const MbVector3D point = result.vectorValue(key);
        const double coordinates[3] = {point.x, point.y, point.z};
        const char* const names[3] = {"x=", "y=", "z="};
        for (int i = 0; i < 3; ++i) {
            appendRow(model, QStringLiteral("%1 %2").arg(QLatin1String(names[i]), formatNumber(coordinates[i])),
                      parent);
        }
    };
    const auto matrixGroup = [&](const QString& title, const MeasureResult& result, int key,
                                 const QStringList& labels) {
        const QModelIndex parent = appendRow(model, title);
        MbMatrix matrix;
        result.matrixValue(key, matrix);
        for (int i = 0; i < 3; ++i) {
            double row[3];
            matrix.GetFullRow(std::size_t(i), row);
            // value() gives an empty text for an index outside the list, so matrices passed
            // without labels get no prefix. The tabs part the three numbers inside a single cell.
            appendRow(model,
                      QStringLiteral("%1%2\t%3\t%4")
                          .arg(labels.value(i), formatNumber(row[0]), formatNumber(row[1]), formatNumber(row[2])),
                      parent);
        }
    };

    if (!isSummaryLayout(results)) {
        for (const MeasureResult& result : results) {
            // A point result keeps its position under CenterOfMass and is shown as a group of
            // three coordinates instead of one row per stored value.
            if (result.kind == Point) {
                pointGroup(tr("Coordinates"), result, CenterOfMass);
                continue;
            }
            for (auto it = result.values.cbegin(); it != result.values.cend(); ++it) {
                const QModelIndex name = appendRow(model, label(result.kind, it.key(), true));
                writeValueCell(model, name.siblingAtColumn(1), result, it.key());
            }
        }
        return model;
    }

    const int count = results.size();
    // Mass, volume and area with their units; a mass without a density for every solid is not
    // known, and a known one names the density it was computed with.
    const bool metres = m_lengthUnit == 1;
    // A NaN density stands for a known mass with no single density to name, as in the total of
    // several results. In metres the volume is divided by 1e9 and the area by 1e6, so 2000000000
    // mm^3 becomes 2 m^3.
    const auto valueRows = [&](const double values[3], bool massKnown, double density) {
        QString texts[3];
        if (!massKnown)
            texts[0] = tr("not available");
        else if (std::isfinite(density))
            texts[0] = QStringLiteral("%1 (%2 %3)").arg(formatNumber(values[0]), tr("density"),
                                                        QString::number(density, 'g', 6));
        else
            texts[0] = formatNumber(values[0]);
        texts[1] = formatNumber(metres ? values[1] / 1e9 : values[1]) + QLatin1Char(' ') + tr(metres ? "m^3" : "mm^3");
        texts[2] = formatNumber(metres ? values[2] / 1e6 : values[2]) + QLatin1Char(' ') + tr(metres ? "m^2" : "mm^2");
        for (int i = 0; i < 3; ++i) {
            const QModelIndex name = appendRow(model, QLatin1String(kSummaryValues[i]));
            model->setData(name.siblingAtColumn(1), texts[i], Qt::EditRole);
        }
    };
    const auto massKnown = [](const MeasureResult& result) { return result.value(DensityValue).isValid(); };
    if (count > 1) {
        appendRow(model, tr("Total information"));
        double sums[3] = {0.0, 0.0, 0.0};
        // One result without a density makes the total mass unavailable, while volume and area are
        // still shown as sums.
        bool allKnown = true;
        for (const MeasureResult& result : results) {
            for (int i = 0; i < 3; ++i)
                sums[i] += number(result, kSummaryKeys[i]);
            allKnown = allKnown && massKnown(result);
        }
        valueRows(sums, allKnown, std::numeric_limits<double>::quiet_NaN());
    }
    const QString axis = tr("axis");
    // The labels end in a space because the row pattern puts the first number straight after them,
    // as in "axis 1 0.5".
    const QStringList axisLabels = {QStringLiteral("%1 %2 ").arg(axis).arg(1), QStringLiteral("%1 %2 ").arg(axis).arg(2),
                                    QStringLiteral("%1 %2 ").arg(axis).arg(3)};
    for (const MeasureResult& result : results) {
        if (count > 1) {
            // The row without a name parts the objects, and clipboardText turns it into an empty
            // line.
            appendRow(model);
            appendRow(model, result.text());
        }
        const double values[3] = {number(result, MassValue), number(result, Volume), number(result, AreaValue)};
        // The density is read only if it is present; with an unknown mass valueRows does not look
        // at the 0.0.
        valueRows(values, massKnown(result), massKnown(result) ? number(result, DensityValue) : 0.0);
        pointGroup(propertyName(CenterOfMass), result, CenterOfMass);
        matrixGroup(propertyName(InertiaMatrix), result, InertiaMatrix, {});
        matrixGroup(propertyName(CentralInertiaMatrix), result, CentralInertiaMatrix, {});
        matrixGroup(propertyName(PrincipalAxes), result, PrincipalAxes, axisLabels);
    }
    return model;
}

// Numbers are written as strings from formatNumber. Plain results carry their unit in the string,
// while coordinates, matrices and summary figures are bare numbers in stored units.
QJsonObject MeasureReport::buildJson(const MeasureResultList& results) const
{
    const auto point = [&](const MeasureResult& result) {
        const MbVector3D p = result.vectorValue(CenterOfMass);
        return QJsonObject{{QStringLiteral("x"), formatNumber(p.x)},
                           {QStringLiteral("y"), formatNumber(p.y)},
                           {QStringLiteral("z"), formatNumber(p.z)}};
    };
    const auto matrix = [&](const MeasureResult& result, int key) {
        MbMatrix m;
        result.matrixValue(key, m);
        QJsonArray rows;
        for (std::size_t i = 0; i < 3; ++i) {
            double row[3];
            m.GetFullRow(i, row);
            rows.append(QJsonArray{formatNumber(row[0]), formatNumber(row[1]), formatNumber(row[2])});
        }
        return rows;
    };

    QJsonObject data;
    if (!isSummaryLayout(results)) {
        for (const MeasureResult& result : results) {
            if (result.kind == Point) {
                data.insert(QStringLiteral("Coordinates"), point(result));
                continue;
            }
            for (auto it = result.values.cbegin(); it != result.values.cend(); ++it)
                data.insert(label(result.kind, it.key(), false), valueText(result, it.key()));
        }
        return data;
    }

    // Totals appear only for several results, as in the table; for a single one they would repeat
    // its figures.
    if (results.size() > 1) {
        double sums[3] = {0.0, 0.0, 0.0};
        for (const MeasureResult& result : results) {
            for (int i = 0; i < 3; ++i)
                sums[i] += number(result, kSummaryKeys[i]);
        }
        QJsonObject total;
        for (int i = 0; i < 3; ++i)
            total.insert(QLatin1String(kSummaryValues[i]), formatNumber(sums[i]));
        data.insert(QStringLiteral("Total information"), total);
    }
    QJsonArray objects;
    for (const MeasureResult& result : results) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), result.text());
        for (int i = 0; i < 3; ++i)
            object.insert(QLatin1String(kSummaryValues[i]), formatNumber(number(result, kSummaryKeys[i])));
        object.insert(propertyName(CenterOfMass), point(result));
        for (int key : {InertiaMatrix, CentralInertiaMatrix, PrincipalAxes})
            object.insert(propertyName(key), matrix(result, key));
        objects.append(object);
    }
    data.insert(QStringLiteral("objects"), objects);
    return data;
}

QString MeasureReport::clipboardText(const QAbstractItemModel* model)
{
    QString text;
    if (!model)
        return text;
    // Two levels are read, which is the depth buildModel creates: top-level rows and their
    // children.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex nameIndex = model->index(row, 0);
        const QString name = nameIndex.data(Qt::DisplayRole).toString();
        if (!name.isEmpty()) {
            // Passing both texts to one arg call fills the places in a single pass, so a "%2"
            // inside an object's name stays as it is. A group title has no value and ends in a
            // colon and a space.
            text += QStringLiteral("%1: %2\n").arg(name, model->index(row, 1).data(Qt::DisplayRole).toString());
        } else {
            text += QLatin1Char('\n');
        }
        for (int child = 0; child < model->rowCount(nameIndex); ++child)
            text += QStringLiteral("  %1\n").arg(model->index(child, 0, nameIndex).data(Qt::DisplayRole).toString());
    }
    // The loop ends each row with a line break, so the last one is cut; an empty table gives an
    // empty text.
    if (!text.isEmpty())
        text.chop(1);
    return text;
}

} // namespace Measure
