/*
 * Measures picked faces, edges and vertices, with three tool-bar boxes choosing the kind of result
 * and the units. A selection change converts the selection to math items, stores them in the base
 * and submits them to its worker; a box change stores its value and submits the same items again.
 * The base shows the results when the worker finishes, reading the units at that moment. Start
 * rebuilds the boxes from the stored values, so a restart keeps the choices.
 */
#include "actionmeasure.h"

#include "measureobjects.h"

#include "services/gr_icons.h"
#include "vieweditor/gr_objectmapper.h"
#include "vieweditor/gr_selectmanager.h"

#include <QComboBox>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <QWidgetAction>

#include <functional>

using namespace Measure;

namespace {

struct Entry
{
    // The untranslated text; comboAction passes it through tr. A null icon gives an entry with
    // text only.
    const char* text;
    const char* icon;
};

// A box as wide as its longest entry (at least 80 pixels) whose index changes go to the handler;
// `current` is shown without a call.
QWidgetAction* comboAction(QObject* receiver, const std::vector<Entry>& entries, int current,
                           const std::function<void(int)>& handler)
{
    auto* box = new QComboBox;
    box->setMinimumWidth(80);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMaximumHeight(22);
    for (const Entry& entry : entries) {
        if (entry.icon)
            box->addItem(getIconFromResourceByName(QLatin1String(entry.icon)), QObject::tr(entry.text), QVariant());
        else
            box->addItem(QObject::tr(entry.text), QVariant());
    }
    // A narrow panel must not squeeze a unit's name.
    box->setMinimumWidth(std::max(80, box->sizeHint().width()));
    // Set before the connection below, so showing the stored choice does not start a computation.
    // An index outside the entries shows the first one.
    box->setCurrentIndex(current >= 0 && current < box->count() ? current : 0);
    // With the receiver as context, Qt drops the connection when the tool is destroyed, so the
    // handler's captured pointer is not used after that. Exceptions stop here because they must
    // not pass through Qt's signal delivery.
    QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), receiver, [handler](int index) {
        try {
            handler(index);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "measuring tool: %s\n", e.what());
        } catch (...) {
        }
    });
    // The action takes ownership of the box, so deleting the action deletes both.
    auto* action = new QWidgetAction(nullptr);
    action->setDefaultWidget(box);
    return action;
}

// Indexed by the filter box's row, so the order must match the entries in createToolBarActions:
// row 2 is "Distance" there and Distance here.
const int kFilterKinds[] = {None, Angle, Distance, Radius, Area};

} // namespace

ActionMeasure::ActionMeasure()
{
    m_resultView = new QTreeView;
    m_filterKind = 0;
}

ActionMeasure::~ActionMeasure() = default;

QString ActionMeasure::processName() const
{
    return QStringLiteral("ZynVIewer.Measure");
}

int ActionMeasure::filterKindOfIndex(int index)
{
    return index >= 0 && index < int(std::size(kFilterKinds)) ? kFilterKinds[index] : 0;
}

int ActionMeasure::unitOfIndex(int index)
{
    // Anything but row 1 gives 0, including the -1 a combo box reports when it has no current
    // entry.
    return index == 1 ? 1 : 0;
}

void ActionMeasure::Start(int state)
{
    // The base's Start calls createToolBarActions when there is an information panel, so the boxes
    // must be buildable before the filter mode below is set.
    ActionMeasureBase::Start(state);
    if (SelectManager* manager = selectManager())
        manager->settings().filter().mode = SelectFilter::PrimitivesOnly;
}

void ActionMeasure::createToolBarActions(QList<QAction*>& actions)
{
    ActionMeasureBase::createToolBarActions(actions);
    int filterIndex = 0;
    // The reverse of filterKindOfIndex: a stored Radius gives row 3. A kind not in the table
    // leaves row 0.
    for (int i = 0; i < int(std::size(kFilterKinds)); ++i) {
        if (kFilterKinds[i] == m_filterKind)
            filterIndex = i;
    }
    actions.append(comboAction(this,
                               {{"All", "allmeasure"},
                                {"Angle", "angle"},
                                {"Distance", "distance"},
                                {"Radius", "radius"},
                                {"Area", "area"}},
                               filterIndex, [this](int index) {
                                   m_filterKind = filterKindOfIndex(index);
                                   updateResults();
                               }));
    actions.append(comboAction(this, {{"Millimeters", nullptr}, {"Meters", nullptr}}, m_settings.lengthUnit,
                               [this](int index) {
                                   m_settings.lengthUnit = unitOfIndex(index);
                                   updateResults();
                               }));
    actions.append(comboAction(this, {{"Degrees", nullptr}, {"Radians", nullptr}}, m_settings.angleUnit,
                               [this](int index) {
                                   m_settings.angleUnit = unitOfIndex(index);
                                   updateResults();
                               }));
}

void ActionMeasure::onChangeSelection()
{
    // Called from the selection's signal: nothing may escape into it.
    try {
        MeasureObjectList objects;
        if (SelectManager* manager = selectManager()) {
            const MathObjectsList math = ObjectMapper::toMathObjects(editorDocument(), manager->selectionList());
            // Each item is paired with its own matrix from the same conversion; the name stays
            // empty, unlike in the component tool.
            for (MbTopologyItem* item : math.topology())
                objects.append(createTopologyMeasures(item, math.matrix(item), QString()));
        }
        setMeasuredObjects(std::move(objects));
        computeResults(m_filterKind);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measuring tool: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "measuring tool: selection not measured\n");
    }
}

void ActionMeasure::updateResults()
{
    // Works on the objects stored by the last selection change, without reading the selection
    // again. With none stored, the base just shows an empty table.
    computeResults(m_filterKind);
}
