// The result table model and the reports: number texts, labels, units, both layouts, the JSON
// "data" object, the clipboard text and the Russian table.
#include "measuremodel.h"
#include "measurereport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Measure;

namespace {

// Gives the tests a QCoreApplication, which installing translators relies on. GoogleTest runs
// SetUp() before the first test, and an application that already exists is kept.
class CoreApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            new QCoreApplication(s_argc, s_argv); // lives until the process ends
    }

private:
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // need static storage. The 14 letters of the name and the terminator fit into the 16 bytes.
    static inline int s_argc = 1;
    static inline char s_name[16] = "measure_report";
    static inline char* s_argv[2] = {s_name, nullptr};
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApplication);

// Five decimals, with unit 0 meaning millimetres or degrees. Passing 1 selects metres for the
// length unit and radians for the angle unit.
MeasureReport report(int lengthUnit = 0, int angleUnit = 0)
{
    return MeasureReport(5, lengthUnit, angleUnit);
}

// Reads the display text. An invalid index or missing data also comes out as an empty string, so
// tests that must tell these apart check data().isValid() instead.
QString cell(const QAbstractItemModel& model, int row, int column, const QModelIndex& parent = {})
{
    return model.index(row, column, parent).data().toString();
}

// Lists column 0 of the direct children of parent only. Nested rows, such as coordinates, need a
// second call with their parent's index.
QStringList names(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList out;
    for (int row = 0; row < model.rowCount(parent); ++row)
        out << cell(model, row, 0, parent);
    return out;
}

QJsonObject parsed(const QJsonObject& object)
{
    // Hosts read the text: compare what they parse, not Qt's key order.
    return QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
}

// A mass of 0 stands for solids without a density; any other comes with the density it implies.
MeasureResult summary(const QString& name, double mass, double volume, double area, const MbCartPoint3D& centre)
{
    MeasureResult r(Summary, MassValue, mass);
    // Without this value the table reports the mass as not available. With it, a mass of 1.5 in a
    // volume of 2 gives density 0.75.
    if (mass != 0.0)
        r.setValue(DensityValue, mass / volume);
    r.setValue(Volume, volume);
    r.setValue(AreaValue, area);
    r.setPoint(CenterOfMass, centre);
    MbMatrix inertia;
    // The rows differ from each other and include a negative off-diagonal term, so a swapped row
    // or a lost sign shows up in the expected texts.
    inertia.SetRow(0, 2.5, 0, 0);
    inertia.SetRow(1, 0, 3, -0.25);
    inertia.SetRow(2, 0, -0.25, 4);
    r.setMatrix(InertiaMatrix, inertia);
    r.setMatrix(CentralInertiaMatrix, inertia);
    // A default MbMatrix is the identity, so the principal axes read 1 0 0, 0 1 0 and 0 0 1 in the
    // clipboard test.
    r.setMatrix(PrincipalAxes, MbMatrix());
    r.setText(name);
    return r;
}

// Builds the smallest tree with nesting: "first" with one "child", then "second". Column 1 stays
// empty in every row, which the column cases below depend on.
std::unique_ptr<MeasureModel> twoRows()
{
    auto model = std::make_unique<MeasureModel>(QStringList{QStringLiteral("Name"), QStringLiteral("Value")});
    model->insertRows(0, 2);
    model->setData(model->index(0, 0), QStringLiteral("first"));
    model->setData(model->index(1, 0), QStringLiteral("second"));
    // Children hang under column 0 of their parent, so the parent index must be taken from that
    // column.
    model->insertRows(0, 1, model->index(0, 0));
    model->setData(model->index(0, 0, model->index(0, 0)), QStringLiteral("child"));
    return model;
}

TEST(MeasureModel, AnswersThePartsCasesWithoutChangingTheTreeOnBadInput)
{
    const MeasureModel empty({QStringLiteral("Name"), QStringLiteral("Value")});
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.columnCount(), 2);
    EXPECT_EQ(empty.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_FALSE(empty.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(empty.index(0, 0).isValid());

    struct Case {
        const char* what;
        std::function<bool(MeasureModel&)> check;
    };
    // The positions follow from the two rows and two columns of twoRows(). For example,
    // insertRows(3, 1) lies past the end, since row 2 is the last place to insert, and
    // removeColumns(1, 2) would need a third column.
    const Case cases[] = {
        {"a column beyond the count still gives an index, but no data",
         [](MeasureModel& m) { return m.index(0, 5).isValid() && !m.index(0, 5).data().isValid(); }},
        {"only column 0 has children",
         [](MeasureModel& m) { return m.index(0, 0, m.index(0, 0)).isValid() && !m.index(0, 0, m.index(0, 1)).isValid(); }},
        {"rows count under column 0 of their parent",
         [](MeasureModel& m) { return m.rowCount(m.index(0, 0)) == 1 && m.rowCount(m.index(1, 0)) == 0; }},
        {"a child's parent is its row at column 0",
         [](MeasureModel& m) { return m.parent(m.index(0, 1, m.index(0, 0))) == m.index(0, 0) && !m.parent(m.index(1, 1)).isValid(); }},
        {"display role writes nothing",
         [](MeasureModel& m) { return !m.setData(m.index(0, 0), QStringLiteral("x"), Qt::DisplayRole) && cell(m, 0, 0) == QStringLiteral("first"); }},
        {"a column beyond the cells is not written",
         [](MeasureModel& m) { return !m.setData(m.index(0, 5), QStringLiteral("x")); }},
        {"removing five rows of two fails",
         [](MeasureModel& m) { return !m.removeRows(1, 5) && m.rowCount() == 2; }},
        {"rows beyond the end are not inserted",
         [](MeasureModel& m) { return !m.insertRows(3, 1) && !m.insertRows(-1, 1) && m.rowCount() == 2; }},
        {"a header beyond the columns is not written",
         [](MeasureModel& m) { return !m.setHeaderData(2, Qt::Horizontal, QStringLiteral("x")) && !m.setHeaderData(0, Qt::Vertical, QStringLiteral("x")); }},
        {"cells are editable, the invalid index is not",
         [](MeasureModel& m) { return (m.flags(m.index(0, 1)) & Qt::ItemIsEditable) && m.flags(QModelIndex()) == Qt::NoItemFlags; }},
        {"an inserted column reaches every row",
         [](MeasureModel& m) {
             // Name, Value becomes Name, new, Value, so the old header moves to column 2. Writing
             // to column 2 of the child succeeds only if nested rows received a third cell as
             // well, because a column beyond the cells is refused.
             return m.insertColumns(1, 1) && m.columnCount() == 3 && cell(m, 0, 2) == QString() && m.setData(m.index(0, 0, m.index(0, 0)).siblingAtColumn(2), 1) &&
                    m.headerData(2, Qt::Horizontal).toString() == QStringLiteral("Value");
         }},
        {"removing every column removes every row",
         [](MeasureModel& m) { return m.removeColumns(0, 2) && m.columnCount() == 0 && m.rowCount() == 0; }},
        {"removing more columns than there are fails",
         [](MeasureModel& m) { return !m.removeColumns(1, 2) && m.columnCount() == 2 && m.rowCount() == 2; }},
    };
    for (const Case& c : cases) {
        // Many checks alter the tree, so each case gets a fresh model and their order does not
        // matter.
        auto model = twoRows();
        EXPECT_TRUE(c.check(*model)) << c.what;
    }
}

TEST(MeasureModel, AnnouncesEveryChange)
{
    // Makes the orientation type known to the meta-object system, so the spy can record the first
    // argument of headerDataChanged.
    qRegisterMetaType<Qt::Orientation>();
    auto model = twoRows();
    // The spies are attached after twoRows() has filled the model, so only the changes below are
    // counted.
    QSignalSpy data(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy header(model.get(), &QAbstractItemModel::headerDataChanged);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    ASSERT_TRUE(model->setData(model->index(1, 1), 7));
    ASSERT_TRUE(model->setHeaderData(1, Qt::Horizontal, QStringLiteral("V")));
    // Row 2 equals the row count, so this appends an empty row. Removing row 0 then takes "first"
    // and its child away, leaving "second" and the empty row.
    ASSERT_TRUE(model->insertRow(2));
    ASSERT_TRUE(model->removeRow(0));
    // A refused removal must stay silent too: the count of one for removed rows below covers this
    // call.
    EXPECT_FALSE(model->removeRows(0, 9));
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(data[0][0].value<QModelIndex>().column(), 1);
    EXPECT_EQ(header.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(names(*model), (QStringList{QStringLiteral("second"), QString()}));
}

TEST(MeasureReport, WritesNumbersWithoutTrailingZeros)
{
    // Values are rounded to the given decimals before trailing zeros go: 3.000004 becomes 3.00000,
    // then 3. Zeros of the integer part stay, as in 100, and small values keep plain notation, so
    // 0.00002 does not turn into an exponent.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"}, {3.000004, "3"}, {2.9999999, "3"}, {-0.25, "-0.25"}, {100, "100"}, {0.00002, "0.00002"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(report().formatNumber(value), QString::fromLatin1(text)) << value;
    // With two decimals 1.004 rounds to 1.00 and is written as 1, without a leftover decimal
    // point.
    EXPECT_EQ(MeasureReport(2, 0, 0).formatNumber(1.004), QStringLiteral("1"));
    EXPECT_EQ(MeasureReport(2, 0, 0).formatNumber(-7.5), QStringLiteral("-7.5"));
}

TEST(MeasureReport, LabelsAndValueTextsCarryTheirUnits)
{
    struct Case {
        int kind;
        int key;
        double value;
        int lengthUnit;
        int angleUnit;
        const char* label;
        const char* text;
    };
    // Results hold millimetres, square millimetres and radians, and conversion happens only when
    // the text is made. So 1234 / 1000 gives 1.234 m, 2500000 / 1000000 gives 2.5 m^2, and half of
    // pi gives 90 deg or, rounded to five decimals with the last zero dropped, 1.5708 rad.
    const Case cases[] = {
        {Distance, Main, 1234, 1, 0, "Minimum distance", "1.234 m"},
        {Distance, Main, 10.5, 0, 0, "Minimum distance", "10.5 mm"},
        {Distance, MaxDistance, 12, 0, 0, "Maximum distance", "12 mm"},
        {Distance, AxisDistance, 12, 0, 0, "Axis distance", "12 mm"},
        {Area, AreaValue, 2500000, 1, 0, "Area", "2.5 m^2"},
        {Area, AreaValue, 2500000, 0, 0, "Area", "2500000 mm^2"},
        {Angle, Main, M_PI / 2, 0, 0, "Angle", "90 deg"},
        {Angle, Main, M_PI / 2, 0, 1, "Angle", "1.5708 rad"},
        {Radius, Main, 5, 0, 0, "Radius", "5 mm"},
        {Radius, DiameterValue, 10, 0, 0, "Diameter", "10 mm"},
        {Radius, RadiusMin, 4, 1, 0, "Radius min", "0.004 m"},
        {Length, Main, 30, 0, 0, "Total length", "30 mm"},
        {Summary, MassValue, 3, 0, 0, "", ""},
        {Mass, MassValue, 3, 0, 0, "", "0 "},
    };
    for (const Case& c : cases) {
        const MeasureResult r(c.kind, c.key, c.value);
        EXPECT_EQ(MeasureReport::label(c.kind, c.key, false), QString::fromLatin1(c.label)) << c.kind << "/" << c.key;
        EXPECT_EQ(MeasureReport(5, c.lengthUnit, c.angleUnit).valueText(r, c.key), QString::fromLatin1(c.text))
            << c.kind << "/" << c.key;
    }
    // An area shows its area value whatever key it is asked for.
    MeasureResult area(Area, AreaValue, 12.5);
    EXPECT_EQ(report().valueText(area, Main), QStringLiteral("12.5 mm^2"));
}

TEST(MeasureReport, EmptyListGivesHeadersOnly)
{
    // buildModel() hands over a model that the caller owns, hence the unique_ptr here and in the
    // other tests.
    std::unique_ptr<MeasureModel> model(report().buildModel({}));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    // An empty list yields an object without any keys, not one with an empty "objects" array.
    EXPECT_TRUE(report().buildJson({}).isEmpty());
    EXPECT_TRUE(MeasureReport::clipboardText(model.get()).isEmpty());
    // A null model is accepted and gives the same empty text as a model without rows.
    EXPECT_TRUE(MeasureReport::clipboardText(nullptr).isEmpty());
}

TEST(MeasureReport, MeasurementLayoutRowsAndJson)
{
    MeasureResult distance(Distance, Main, 10.5);
    // A second value in the same result becomes a row of its own, which is why five results make
    // six rows below.
    distance.setValue(AxisDistance, 12);
    MeasureResult point(Point, CenterOfMass, 0);
    // The constructor demands a value, so it is cleared again to leave a result that carries
    // nothing but the point.
    point.values.clear();
    point.setPoint(CenterOfMass, MbCartPoint3D(12.5, -1, 0));
    const MeasureResultList results = {distance, MeasureResult(Angle, Main, M_PI / 2), point,
                                       MeasureResult(Angle, Main, M_PI / 4), MeasureResult(Summary, MassValue, 2)};

    std::unique_ptr<MeasureModel> model(report().buildModel(results));
    EXPECT_EQ(names(*model), (QStringList{QStringLiteral("Minimum distance"), QStringLiteral("Axis distance"),
                                          QStringLiteral("Angle"), QStringLiteral("Coordinates"), QStringLiteral("Angle"),
                                          QString()}));
    EXPECT_EQ(cell(*model, 0, 1), QStringLiteral("10.5 mm"));
    EXPECT_EQ(cell(*model, 4, 1), QStringLiteral("45 deg"));
    // The row still exists, with an empty name, so validity is checked directly: cell() would
    // return the same empty text for a blank value.
    EXPECT_FALSE(model->index(5, 1).data().isValid()); // a summary among measurements gets no value
    // Row 3 is the point. Its coordinates are child rows that carry name and number together in
    // column 0, with no unit.
    EXPECT_EQ(names(*model, model->index(3, 0)),
              (QStringList{QStringLiteral("x= 12.5"), QStringLiteral("y= -1"), QStringLiteral("z= 0")}));

    const QJsonObject json = parsed(report().buildJson(results));
    EXPECT_EQ(json.value(QStringLiteral("Minimum distance")).toString(), QStringLiteral("10.5 mm"));
    EXPECT_EQ(json.value(QStringLiteral("Axis distance")).toString(), QStringLiteral("12 mm"));
    // Both angles use the same key. The table keeps them as two rows, 90 deg and 45 deg, but the
    // JSON object can hold only one.
    EXPECT_EQ(json.value(QStringLiteral("Angle")).toString(), QStringLiteral("45 deg")); // the later one wins
    EXPECT_EQ(json.value(QStringLiteral("Coordinates")).toObject(),
              (QJsonObject{{QStringLiteral("x"), QStringLiteral("12.5")},
                           {QStringLiteral("y"), QStringLiteral("-1")},
                           {QStringLiteral("z"), QStringLiteral("0")}}));
}

TEST(MeasureReport, SummariesOfTwoObjectsLeadWithTotals)
{
    const MeasureResultList results = {summary(QStringLiteral("Box"), 1.5, 2, 3, {1, 2, 3}),
                                       summary(QStringLiteral("Shaft"), 2, 4, 6.25, {0, 0, 0})};
    // Two objects bring in the totals block. It sums 1.5 + 2 = 3.5 for mass, 2 + 4 = 6 for volume
    // and 3 + 6.25 = 9.25 for area.
    std::unique_ptr<MeasureModel> model(report().buildModel(results));
    const QStringList rows = names(*model);
    // The asserted size guards the fixed rows read below: title, three totals, a blank row and the
    // first object's name.
    ASSERT_GE(rows.size(), 6);
    EXPECT_EQ(rows.mid(0, 6), (QStringList{QStringLiteral("Total information"), QStringLiteral("Mass"),
                                           QStringLiteral("Volume"), QStringLiteral("Area"), QString(),
                                           QStringLiteral("Box")}));
    // The total mass carries no density, unlike the mass row of a single object.
    EXPECT_EQ(cell(*model, 1, 1), QStringLiteral("3.5"));
    EXPECT_EQ(cell(*model, 2, 1), QStringLiteral("6 mm^3"));
    EXPECT_EQ(cell(*model, 3, 1), QStringLiteral("9.25 mm^2"));
    EXPECT_EQ(rows.count(QStringLiteral("Shaft")), 1);
    // One blank row closes the totals at index 4, and the other comes after the first object's
    // name row.
    EXPECT_EQ(rows.count(QString()), 2);

    const QJsonObject json = parsed(report().buildJson(results));
    // The JSON totals are bare numbers in text form: "6" here where the table shows "6 mm^3".
    EXPECT_EQ(json.value(QStringLiteral("Total information")).toObject(),
              (QJsonObject{{QStringLiteral("Mass"), QStringLiteral("3.5")},
                           {QStringLiteral("Volume"), QStringLiteral("6")},
                           {QStringLiteral("Area"), QStringLiteral("9.25")}}));
    const QJsonArray objects = json.value(QStringLiteral("objects")).toArray();
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject box = objects[0].toObject();
    EXPECT_EQ(box.value(QStringLiteral("name")).toString(), QStringLiteral("Box"));
    EXPECT_EQ(box.value(QStringLiteral("Coordinates of center of mass")).toObject().value(QStringLiteral("z")).toString(),
              QStringLiteral("3"));
    // A matrix is an array of three rows, each holding its numbers as text in the same format as
    // the table.
    EXPECT_EQ(box.value(QStringLiteral("Matrix of moments of inertia in the current coordinate system")).toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("2.5"), QStringLiteral("0"), QStringLiteral("0")},
                          QJsonArray{QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("-0.25")},
                          QJsonArray{QStringLiteral("0"), QStringLiteral("-0.25"), QStringLiteral("4")}}));

    // One object: no totals, no name row, but the JSON still names it.
    std::unique_ptr<MeasureModel> one(report().buildModel({results[0]}));
    // With a single object Mass is row 0, Volume row 1 and Area row 2. Later tests address cells
    // by these positions.
    EXPECT_EQ(names(*one).mid(0, 3), (QStringList{QStringLiteral("Mass"), QStringLiteral("Volume"), QStringLiteral("Area")}));
    const QJsonObject oneJson = parsed(report().buildJson({results[0]}));
    EXPECT_FALSE(oneJson.contains(QStringLiteral("Total information")));
    EXPECT_EQ(oneJson.value(QStringLiteral("objects")).toArray()[0].toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Box"));
}

TEST(MeasureReport, ClipboardTextOfOneSummary)
{
    std::unique_ptr<MeasureModel> model(report().buildModel({summary(QStringLiteral("Box"), 1.5, 2, 3, {1, 2.5, 3})}));
    // Each top row is written as name, colon, space and value, so a heading without a value still
    // ends in ": ". Child rows are indented by two spaces, matrix numbers are separated by tabs,
    // and no line break follows the last row. The density is 1.5 / 2 = 0.75.
    const QString expected = QStringLiteral(
        "Mass: 1.5 (density 0.75)\n"
        "Volume: 2 mm^3\n"
        "Area: 3 mm^2\n"
        "Coordinates of center of mass: \n"
        "  x= 1\n"
        "  y= 2.5\n"
        "  z= 3\n"
        "Matrix of moments of inertia in the current coordinate system: \n"
        "  2.5\t0\t0\n"
        "  0\t3\t-0.25\n"
        "  0\t-0.25\t4\n"
        "Matrix of central moments of inertia: \n"
        "  2.5\t0\t0\n"
        "  0\t3\t-0.25\n"
        "  0\t-0.25\t4\n"
        "Directions of the principal axes: \n"
        "  axis 1 1\t0\t0\n"
        "  axis 2 0\t1\t0\n"
        "  axis 3 0\t0\t1");
    EXPECT_EQ(MeasureReport::clipboardText(model.get()), expected);
}

TEST(MeasureReport, ASummaryShowsUnitsAndAMassWithoutDensityAsNotAvailable)
{
    // Dense gets a density of 12000 / 6000 = 2. Light has mass 0, so summary() stores no density
    // for it.
    const MeasureResultList results = {summary(QStringLiteral("Dense"), 12000, 6000, 2200, {}),
                                       summary(QStringLiteral("Light"), 0, 1000, 600, {})};
    std::unique_ptr<MeasureModel> model(report().buildModel(results));
    const QStringList rows = names(*model);
    const auto valueOf = [&](const QString& object, const QString& name) {
        const int at = rows.indexOf(name, rows.indexOf(object));
        return at < 0 ? QStringLiteral("<none>") : cell(*model, at, 1);
    };
    // A sum over only some of the objects would mislead, so one missing density makes the total
    // mass unavailable. The total volume, 6000 + 1000, does not depend on density and is still
    // shown.
    EXPECT_EQ(valueOf(QStringLiteral("Total information"), QStringLiteral("Mass")), QStringLiteral("not available"))
        << "one of the two has no density";
    EXPECT_EQ(valueOf(QStringLiteral("Total information"), QStringLiteral("Volume")), QStringLiteral("7000 mm^3"));
    EXPECT_EQ(valueOf(QStringLiteral("Dense"), QStringLiteral("Mass")), QStringLiteral("12000 (density 2)"));
    EXPECT_EQ(valueOf(QStringLiteral("Light"), QStringLiteral("Mass")), QStringLiteral("not available"));
    EXPECT_EQ(valueOf(QStringLiteral("Light"), QStringLiteral("Area")), QStringLiteral("600 mm^2"));
    // Hosts keep reading plain numbers.
    const QJsonObject json = parsed(report().buildJson(results));
    // The JSON does not use the "not available" wording: a mass without density is written as its
    // stored number, 0.
    EXPECT_EQ(json.value(QStringLiteral("objects")).toArray()[1].toObject().value(QStringLiteral("Mass")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(json.value(QStringLiteral("objects")).toArray()[1].toObject().value(QStringLiteral("Volume")).toString(),
              QStringLiteral("1000"));

    // In metres, and in Russian.
    std::unique_ptr<MeasureModel> metres(report(1).buildModel({summary(QStringLiteral("Big"), 0, 2.5e9, 3e6, {})}));
    EXPECT_EQ(cell(*metres, 1, 1), QStringLiteral("2.5 m^3"));
    EXPECT_EQ(cell(*metres, 2, 1), QStringLiteral("3 m^2"));
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(MEASURE_QM_FILE)));
    QCoreApplication::installTranslator(&translator);
    // Texts are translated while the model is built and stored in its cells. The translator is
    // needed only around this call, and the cells stay Russian after it is removed.
    std::unique_ptr<MeasureModel> russian(report().buildModel({results[1]}));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(cell(*russian, 0, 1), QStringLiteral("нет данных"));
    EXPECT_EQ(cell(*russian, 1, 1), QStringLiteral("1000 мм^3"));
}

TEST(MeasureReport, RussianTableKeepsJsonAndSummaryTitlesInEnglish)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(MEASURE_QM_FILE)));
    // The table, the summary table and the JSON are all built while the translator is active, so
    // any English text among them is there by rule and not for lack of a translation.
    QCoreApplication::installTranslator(&translator);
    const MeasureResultList distances = {MeasureResult(Distance, Main, 10.5)};
    const MeasureResultList summaries = {summary(QStringLiteral("A"), 1, 1, 1, {}), summary(QStringLiteral("B"), 1, 1, 1, {})};
    std::unique_ptr<MeasureModel> table(report().buildModel(distances));
    std::unique_ptr<MeasureModel> summaryTable(report().buildModel(summaries));
    const QJsonObject json = parsed(report().buildJson(distances));
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(table->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Имя"));
    EXPECT_EQ(cell(*table, 0, 0), QStringLiteral("Минимальное расстояние"));
    EXPECT_EQ(cell(*table, 0, 1), QStringLiteral("10.5 мм"));
    // Both the key and the unit stay English, so a host finds the same keys whatever language the
    // viewer shows.
    EXPECT_EQ(json.value(QStringLiteral("Minimum distance")).toString(), QStringLiteral("10.5 mm"));
    const QStringList rows = names(*summaryTable);
    EXPECT_EQ(rows.value(0), QStringLiteral("Общая информация"));
    // Only the title of the totals is translated, and the property names below it remain English.
    EXPECT_EQ(rows.value(1), QStringLiteral("Mass"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Directions of the principal axes")));
    // Both objects have a row with this name, and the last one belongs to B. Its children are the
    // axis rows, whose labels are translated although the heading is not.
    const QModelIndex axes = summaryTable->index(rows.lastIndexOf(QStringLiteral("Directions of the principal axes")), 0);
    EXPECT_TRUE(cell(*summaryTable, 0, 0, axes).startsWith(QStringLiteral("ось 1 ")));

    // Built after the translator is gone, this model is English again, so no Russian text is kept
    // between builds.
    std::unique_ptr<MeasureModel> english(report().buildModel(distances));
    EXPECT_EQ(cell(*english, 0, 1), QStringLiteral("10.5 mm"));
}

} // namespace
