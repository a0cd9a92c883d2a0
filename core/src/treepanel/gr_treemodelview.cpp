/*
 * Shows graphic objects as tree rows, found through m_itemMap, and carries visibility and
 * selection between the two. A click on a check box enters slotItemChanged, which sets the objects
 * and the boxes below through applyState, reports the change and lets recomputeAncestors summarise
 * the rows above. refreshTree and setSelection bring in outside changes with the widget's signals
 * blocked, so these are not taken for user changes. The widget owns the rows and the map only
 * points at them, so removals drop map entries before deleting rows. The parent panel learns of
 * possible height changes through fit requests.
 */
#include "treepanel/gr_treemodelview.h"

#include "services/gr_options.h"
#include "services/vlog.h"
#include "vieweditor/gr_ieditordocument.h"
#include "vieweditor/gr_objectmapper.h"
#include "viewdocument/gr_object.h"

#include <QCoreApplication>
#include <QItemSelection>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

namespace {

const QColor kRowTextColor(62, 62, 62);

// Object kinds that get no row when they have a parent: their children hang under the nearest
// ancestor with a row.
bool isExcludedKind(const GrObject* object)
{
    static const std::set<int> excluded{GrSpaceInstanceType};
    return excluded.count(static_cast<int>(object->type())) != 0;
}

// Gives only the two definite states; a partial box comes from summarising child rows, never from
// an object.
Qt::CheckState visibilityState(const GrObject* object)
{
    return object->isVisible() ? Qt::Checked : Qt::Unchecked;
}

// The summary of a row with children from their states; empty when the row keeps its state.
template <typename StateOf>
std::optional<Qt::CheckState> summaryOf(const QTreeWidgetItem* row, StateOf stateOf)
{
    const int count = row->childCount();
    if (count == 0)
        return std::nullopt;
    int checked = 0;
    int unchecked = 0;
    int partial = 0;
    for (int i = 0; i < count; ++i) {
        switch (stateOf(row->child(i))) {
        case Qt::Checked:
            ++checked;
            break;
        case Qt::Unchecked:
            ++unchecked;
            break;
        default:
            ++partial;
            break;
        }
    }
    // With three children, two checked and one partial, no count reaches 3 and none is unchecked,
    // so the result is Checked. One checked and two unchecked give PartiallyChecked.
    if (checked == count)
        return Qt::Checked;
    if (unchecked == count)
        return Qt::Unchecked;
    // Children that are all partial decide nothing, so the row keeps the box it has.
    if (partial == count)
        return std::nullopt;
    if (unchecked > 0)
        return Qt::PartiallyChecked; // some unchecked with checked or partial ones
    return Qt::Checked;              // partial and checked, none unchecked
}

// Counts the steps up to the top level, where a row has depth 0.
int depthOf(const QTreeWidgetItem* row)
{
    int depth = 0;
    for (const QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        ++depth;
    return depth;
}

// Every ancestor of the rows once, deepest first.
std::vector<QTreeWidgetItem*> ancestorsDeepestFirst(const std::vector<QTreeWidgetItem*>& rows)
{
    std::unordered_map<QTreeWidgetItem*, int> depth;
    for (QTreeWidgetItem* row : rows) {
        if (!row)
            continue;
        // Each step up is one level less: a row at depth 3 enters its ancestors with 2, 1 and 0,
        // without measuring any of them again.
        int level = depthOf(row);
        for (QTreeWidgetItem* up = row->parent(); up; up = up->parent()) {
            --level;
            if (!depth.emplace(up, level).second)
                break; // its own ancestors are in already
        }
    }
    std::vector<QTreeWidgetItem*> ordered;
    ordered.reserve(depth.size());
    for (const auto& entry : depth)
        ordered.push_back(entry.first);
    // The map yields its entries in no useful order. Deepest first lets a caller summarise a row
    // after all the listed rows below it are final.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&depth](QTreeWidgetItem* a, QTreeWidgetItem* b) { return depth[a] > depth[b]; });
    return ordered;
}

// Runs a tree operation and logs what it throws, so that no exception travels on into the Qt code
// that called the slot. Changes made before the throw stay. The logged call site is this helper,
// which is why `where` has to name the operation.
template <typename Body>
void guardedTree(const char* where, Body body)
{
    try {
        body();
    } catch (const std::exception& ex) {
        VLOG_HERE().error(QStringLiteral("%1: %2").arg(QLatin1String(where), QString::fromUtf8(ex.what())));
    } catch (...) {
        VLOG_HERE().error(QStringLiteral("%1: unknown exception").arg(QLatin1String(where)));
    }
}

} // namespace

// A fit request that clears the view's pending mark when it is done with, delivered or not.
class TreeModelView::FitRequest : public QEvent
{
public:
    explicit FitRequest(TreeModelView* view) : QEvent(TreeModelView::FitRequestEvent), m_view(view) {}
    // Qt deletes a posted event after delivery, or undelivered when the receiver goes away, and
    // both end here. The mark is therefore still set while the panel handles the event, and a
    // request posted during that time is dropped.
    ~FitRequest() override
    {
        if (m_view)
            m_view->m_fitPending = false;
    }
    FitRequest(const FitRequest&) = delete;
    FitRequest& operator=(const FitRequest&) = delete;

private:
    // Guarded because the view can be destroyed while its event is still queued.
    QPointer<TreeModelView> m_view;
};

// The object must not be null. The row is in no tree yet, so setting its box and text here emits
// no itemChanged.
GrTreeObjectItem::GrTreeObjectItem(GrObject* object) : m_object(object)
{
    setCheckState(0, visibilityState(object));
    setIcon(0, object->icon());
    setText(0, object->name());
    setForeground(0, kRowTextColor);
}

TreeModelView::TreeModelView(QWidget* parent) : QTreeWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHeaderHidden(true);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Both slots run inside the change itself. slotTreeSelectionChanged relies on this to read the
    // m_replaceSelection value that mousePressEvent has just stored.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TreeModelView::slotTreeSelectionChanged,
            Qt::DirectConnection);
    connect(this, &QTreeWidget::itemChanged, this, &TreeModelView::slotItemChanged, Qt::DirectConnection);
}

TreeModelView::~TreeModelView()
{
    // The rows go with the widget; nothing may be reported while they do.
    blockSignals(true);
}

// Compares addresses only and never reads the object. Null finds no row, since slotAppendItem
// stores no null key.
GrTreeObjectItem* TreeModelView::itemOf(const GrObject* object) const
{
    const auto found = m_itemMap.find(object);
    return found == m_itemMap.end() ? nullptr : found->second;
}

// Adds nothing to the base result; it makes a function public that is protected in Qt's class, so
// that the panel can call it.
QSize TreeModelView::viewportSizeHint() const
{
    return QTreeWidget::viewportSizeHint();
}

// The event waits for the event loop, so appending a hundred rows in one go costs a single fit
// afterwards. Without a parent nothing is posted and the mark stays clear.
void TreeModelView::postFitRequest()
{
    // One pending request is enough: each fit lays out the whole tree.
    QWidget* panel = parentWidget();
    if (!panel || m_fitPending)
        return;
    m_fitPending = true;
    QCoreApplication::postEvent(panel, new FitRequest(this));
}

// Fits at once, before returning. It uses a plain event, not FitRequest, so a request already
// queued keeps its pending mark and still arrives.
void TreeModelView::sendFitRequest()
{
    if (QWidget* panel = parentWidget()) {
        QEvent request(FitRequestEvent);
        QCoreApplication::sendEvent(panel, &request);
    }
}

bool TreeModelView::event(QEvent* e)
{
    // The panel handles the same event synchronously and ownership stays with the sender. The
    // event counts as handled even when there is no panel.
    if (e->type() == OptionChangedEvent::eventNumber()) {
        if (QWidget* panel = parentWidget())
            QCoreApplication::sendEvent(panel, e);
        return true;
    }
    return QTreeWidget::event(e);
}

void TreeModelView::slotAppendItem(GrObject* pObject, GrObject* pParent)
{
    guardedTree("slotAppendItem", [&] {
        // A null object or one that already has a row is ignored, so an object never gets two
        // rows.
        if (!pObject || itemOf(pObject))
            return;
        QTreeWidgetItem* parentRow = nullptr;
        if (pParent) {
            // Excluded kinds are skipped only below a parent; an object of such a kind without a
            // parent still gets a row.
            if (isExcludedKind(pObject))
                return;
            // Climbs until some ancestor has a row. If the direct parent was skipped as excluded
            // but the grandparent has a row, the new row hangs under the grandparent. With no such
            // ancestor it goes to the top level.
            for (GrObject* up = pParent; up && !parentRow; up = up->parent())
                parentRow = itemOf(up);
        }
        auto* row = new GrTreeObjectItem(pObject);
        {
            // The row's own check state is not a user change.
            const QSignalBlocker blocker(this);
            if (parentRow) {
                parentRow->addChild(row);
            } else {
                addTopLevelItem(row);
                // Expansion is held by the view, so the row must already be in the tree. Only real
                // root objects are opened, not rows that landed here for want of an ancestor's
                // row.
                if (!pParent)
                    row->setExpanded(true);
            }
        }
        m_itemMap[pObject] = row;
        postFitRequest();
    });
}

void TreeModelView::slotChangedNameObject(const GrObject* object)
{
    guardedTree("slotChangedNameObject", [&] {
        if (GrTreeObjectItem* row = object ? itemOf(object) : nullptr) {
            // A text change also emits itemChanged, which would otherwise run slotItemChanged as
            // if the box had been clicked. The model's own signals are not blocked, so the view
            // still repaints.
            const QSignalBlocker blocker(this);
            row->setText(0, row->object()->name());
        }
    });
}

// Carries the row's box to its object and everything below. `changed` receives at most the row's
// own object, and only if its visibility really differed; the objects below are covered by it.
void TreeModelView::applyState(GrTreeObjectItem* row, std::list<GrObject*>& changed)
{
    const Qt::CheckState state = row->checkState(0);
    // A partial box is a summary and names no single visibility to apply.
    if (state == Qt::PartiallyChecked)
        return;
    const bool visible = state == Qt::Checked;
    GrObject* object = row->object();
    if (object && object->isVisible() != visible) {
        object->setVisible(visible); // takes the object's whole subtree along
        changed.push_back(object);
    }
    // The subtree's rows follow without being reported.
    const QSignalBlocker blocker(this);
    std::vector<QTreeWidgetItem*> pending{row};
    while (!pending.empty()) {
        QTreeWidgetItem* current = pending.back();
        pending.pop_back();
        for (int i = 0; i < current->childCount(); ++i) {
            QTreeWidgetItem* child = current->child(i);
            if (child->checkState(0) != state)
                child->setCheckState(0, state);
            // Objects below that still differ after the call on the top object are set one by one.
            const auto* objectRow = dynamic_cast<GrTreeObjectItem*>(child);
            if (GrObject* childObject = objectRow ? objectRow->object() : nullptr;
                childObject && childObject->isVisible() != visible)
                childObject->setVisible(visible);
            pending.push_back(child);
        }
    }
}

// Deepest first, so that a parent's summary reads children which are already final. The signals
// are blocked because each written box would otherwise re-enter slotItemChanged and push the
// summary down again.
void TreeModelView::recomputeAncestors(const std::vector<QTreeWidgetItem*>& rows)
{
    const QSignalBlocker blocker(this);
    for (QTreeWidgetItem* ancestor : ancestorsDeepestFirst(rows)) {
        const auto summary = summaryOf(ancestor, [](const QTreeWidgetItem* child) { return child->checkState(0); });
        if (summary && *summary != ancestor->checkState(0))
            ancestor->setCheckState(0, *summary);
    }
}

void TreeModelView::slotItemChanged(QTreeWidgetItem* item, int column)
{
    guardedTree("slotItemChanged", [&] {
        auto* changedRow = dynamic_cast<GrTreeObjectItem*>(item);
        // itemChanged comes for any column and any row; only column 0 of a row registered in
        // m_itemMap stands for an object's visibility.
        if (!changedRow || column != 0 || m_itemMap.count(changedRow->object()) == 0)
            return;
        // Keeps the earlier setting, so that updates a caller had switched off are not switched on
        // at the end.
        const bool updates = updatesEnabled();
        setUpdatesEnabled(false);
        // The rows are laid out once afterwards instead of locating each changed row.
        scheduleDelayedItemsLayout();

        std::vector<GrTreeObjectItem*> applied;
        // A click on a selected row acts on the whole selection: with three rows selected,
        // unchecking one unchecks all three. A click on an unselected row acts on that row alone
        // and leaves the selection out.
        if (changedRow->isSelected()) {
            const Qt::CheckState state = changedRow->checkState(0);
            const QList<QTreeWidgetItem*> selected = selectedItems();
            {
                // Without the blocker each copied state would start this slot again for the same
                // selection.
                const QSignalBlocker blocker(this);
                for (QTreeWidgetItem* row : selected) {
                    if (auto* objectRow = dynamic_cast<GrTreeObjectItem*>(row)) {
                        if (objectRow->checkState(0) != state)
                            objectRow->setCheckState(0, state);
                        applied.push_back(objectRow);
                    }
                }
            }
        } else {
            applied.push_back(changedRow);
        }

        // Each applied row is reported by its own signal. A selected child whose selected parent
        // came first already has the new visibility and is not reported again.
        for (GrTreeObjectItem* row : applied) {
            std::list<GrObject*> changed;
            applyState(row, changed);
            if (!changed.empty())
                emit signalTreeShowHideChanged(changed);
        }
        // Runs after all rows are applied, so an ancestor shared by several of them is summarised
        // once, from final states.
        recomputeAncestors(std::vector<QTreeWidgetItem*>(applied.begin(), applied.end()));
        setUpdatesEnabled(updates);
    });
}

// Collects the whole selection, not the last difference. Rows without an object add no key.
std::set<SelectKey> TreeModelView::selectedKeys() const
{
    std::set<SelectKey> keys;
    for (QTreeWidgetItem* row : selectedItems()) {
        const auto* objectRow = dynamic_cast<GrTreeObjectItem*>(row);
        if (objectRow && objectRow->object())
            keys.insert(SelectKey(objectRow->object()->repId()));
    }
    return keys;
}

void TreeModelView::slotTreeSelectionChanged()
{
    // The second argument is the value from the latest mouse press, even when the selection
    // changed by keyboard or from code.
    guardedTree("slotTreeSelectionChanged", [&] { emit signalTreeSelectionChangedRep(selectedKeys(), m_replaceSelection); });
}

void TreeModelView::setSelection(const std::set<SelectKey>& keys)
{
    guardedTree("setSelection", [&] {
        // The selection comes from outside, so it must not be reported back through
        // signalTreeSelectionChangedRep.
        const QSignalBlocker blocker(this);
        if (keys.empty()) {
            clearSelection();
            return;
        }
        // A face, edge or vertex marks the object that owns it; the rows are grouped by parent in
        // row order, so that runs of neighbours become one range each.
        std::vector<std::pair<QTreeWidgetItem*, int>> rows;
        for (GrObject* object : ObjectMapper::toObjects(m_editor, keys)) {
            if (GrTreeObjectItem* row = itemOf(object)) {
                QTreeWidgetItem* parent = row->parent();
                rows.emplace_back(parent, parent ? parent->indexOfChild(row) : indexOfTopLevelItem(row));
            }
        }
        // Sorting puts rows of one parent side by side in index order; the order among the parents
        // does not matter. Indexes 2, 3, 4 and 7 under one parent then give the ranges 2 to 4 and
        // 7 to 7.
        std::sort(rows.begin(), rows.end());
        QItemSelection selection;
        for (std::size_t first = 0; first < rows.size();) {
            std::size_t last = first;
            while (last + 1 < rows.size() && rows[last + 1].first == rows[first].first &&
                   rows[last + 1].second == rows[last].second + 1)
                ++last;
            QTreeWidgetItem* parent = rows[first].first;
            auto rowAt = [&](int index) { return parent ? parent->child(index) : topLevelItem(index); };
            // Both ends need the same parent, as a selection range cannot span two; the loop above
            // ends a run where the parent changes.
            selection.select(indexFromItem(rowAt(rows[first].second)), indexFromItem(rowAt(rows[last].second)));
            first = last + 1;
        }
        // One call replaces the old selection, so the view handles a single change instead of one
        // for each row.
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

void TreeModelView::selectObjectItem(GrObject* object)
{
    GrTreeObjectItem* row = object ? itemOf(object) : nullptr;
    if (!row)
        return;
    // Signals stay on here, so listeners may first receive an empty set and then the set with this
    // row.
    clearSelection();
    // NoUpdate moves the current row without touching the selection, which setSelected changes
    // below.
    setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    scrollToItem(row, QAbstractItemView::PositionAtCenter);
    row->setSelected(true);
    setFocus(Qt::OtherFocusReason);
    // Comes last because scrolling to the row can expand collapsed parents and so change the
    // tree's height.
    sendFitRequest();
}

// Works from the objects to the boxes, the opposite way to slotItemChanged, and changes no object.
void TreeModelView::refreshTree(const std::list<GrObject*>* objects)
{
    std::list<GrObject*> walked;
    if (!objects) {
        // Rows whose box disagrees with their object; a partial box is a summary, not a fault.
        std::vector<QTreeWidgetItem*> pending;
        // Pushed in reverse so that rows are popped from top to bottom, a parent before its
        // children. That order matters for the snapshot below, where later entries overwrite
        // earlier ones.
        for (int i = topLevelItemCount() - 1; i >= 0; --i)
            pending.push_back(topLevelItem(i));
        while (!pending.empty()) {
            QTreeWidgetItem* row = pending.back();
            pending.pop_back();
            const Qt::CheckState state = row->checkState(0);
            const auto* objectRow = dynamic_cast<GrTreeObjectItem*>(row);
            if (objectRow && objectRow->object() && state != Qt::PartiallyChecked &&
                state != visibilityState(objectRow->object()))
                walked.push_back(objectRow->object());
            for (int i = row->childCount() - 1; i >= 0; --i)
                pending.push_back(row->child(i));
        }
        objects = &walked;
    }
    if (objects->empty())
        return;

    // The new states are worked out aside and written once.
    std::unordered_map<QTreeWidgetItem*, Qt::CheckState> snapshot;
    // Prefers the state worked out so far and falls back to the box. The cast only matches the
    // map's key type; the row is not modified.
    auto stateOf = [&snapshot](const QTreeWidgetItem* row) {
        const auto found = snapshot.find(const_cast<QTreeWidgetItem*>(row));
        return found == snapshot.end() ? row->checkState(0) : found->second;
    };
    std::vector<QTreeWidgetItem*> fixed;
    for (GrObject* object : *objects) {
        GrTreeObjectItem* row = object ? itemOf(object) : nullptr;
        if (!row) {
            VLOG_HERE().debug(QStringLiteral("Tree node for update not found"));
            continue;
        }
        const Qt::CheckState state = visibilityState(object);
        std::vector<QTreeWidgetItem*> pending{row};
        while (!pending.empty()) {
            QTreeWidgetItem* current = pending.back();
            pending.pop_back();
            // For the list A, B with B and C below A, A hidden and B visible: A's turn writes
            // Unchecked to all three, B's turn sets B to Checked, and the summary makes A partial.
            snapshot[current] = state;
            for (int i = 0; i < current->childCount(); ++i)
                pending.push_back(current->child(i));
        }
        fixed.push_back(row);
    }
    // Each ancestor once, deepest first, from its children's final states.
    for (QTreeWidgetItem* ancestor : ancestorsDeepestFirst(fixed)) {
        if (const auto summary = summaryOf(ancestor, stateOf))
            snapshot[ancestor] = *summary;
    }

    // An unblocked write would reach slotItemChanged, which would set the objects' visibility from
    // half-updated boxes.
    const QSignalBlocker blocker(this);
    scheduleDelayedItemsLayout();
    for (const auto& entry : snapshot)
        if (entry.first->checkState(0) != entry.second)
            entry.first->setCheckState(0, entry.second);
}

bool TreeModelView::isEnablerTreeAction(int code, const QAction*) const
{
    if (code != HideSelectedCode && code != ShowSelectedCode)
        return true;
    // Hide needs a selected row that is still at least partly shown, show one that is at least
    // partly hidden. A partial row enables both, and an empty selection neither.
    const Qt::CheckState wanted = code == HideSelectedCode ? Qt::Checked : Qt::Unchecked;
    for (QTreeWidgetItem* row : selectedItems()) {
        const Qt::CheckState state = row->checkState(0);
        if (state == wanted || state == Qt::PartiallyChecked)
            return true;
    }
    return false;
}

// Erases the map entries of the row and all rows below it. It must run before the rows are
// deleted, because it walks them; the objects themselves are not read.
void TreeModelView::forgetRows(QTreeWidgetItem* row)
{
    std::vector<QTreeWidgetItem*> pending{row};
    while (!pending.empty()) {
        QTreeWidgetItem* current = pending.back();
        pending.pop_back();
        if (auto* objectRow = dynamic_cast<GrTreeObjectItem*>(current))
            m_itemMap.erase(objectRow->object());
        for (int i = current->childCount() - 1; i >= 0; --i)
            pending.push_back(current->child(i));
    }
}

void TreeModelView::removeRowsBelow(GrObject* object)
{
    // An object without a row: the rows of its descendants hang elsewhere and go with it.
    std::vector<GrObject*> pending;
    for (GrObject* child = object->firstChild(); child; child = child->nextSibling())
        pending.push_back(child);
    while (!pending.empty()) {
        GrObject* current = pending.back();
        pending.pop_back();
        // The search stops at the first descendant with a row, since deleting that row takes
        // everything below it along.
        if (GrTreeObjectItem* row = itemOf(current)) {
            forgetRows(row);
            delete row;
            continue;
        }
        for (GrObject* child = current->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
}

// An object with a row is only looked up by address, but one without a row is read for its
// children and must still exist. If a parent and its child are both listed, the child's row is
// gone by its turn and the second branch finds nothing left.
void TreeModelView::deleteNodes(IUnitDeletion::WhatDelete, const std::vector<GrObject*>& objects)
{
    guardedTree("deleteNodes", [&] {
        const QSignalBlocker blocker(this);
        for (GrObject* object : objects) {
            if (!object)
                continue;
            if (GrTreeObjectItem* row = itemOf(object)) {
                forgetRows(row);
                delete row; // leaves its parent or the top level, and takes its children
            } else {
                removeRowsBelow(object);
            }
        }
    });
}

void TreeModelView::deleteAllNodes(IUnitDeletion::WhatDelete)
{
    guardedTree("deleteAllNodes", [&] {
        const QSignalBlocker blocker(this);
        // Emptied first, so that the map at no time points at deleted rows.
        m_itemMap.clear();
        clear();
    });
}

void TreeModelView::mousePressEvent(QMouseEvent* event)
{
    // Must be set before the base call, which changes the selection and thereby reports it with
    // this flag. A press without Ctrl asks for replacement, one with Ctrl does not.
    m_replaceSelection = !(event->modifiers() & Qt::ControlModifier);
    QTreeWidget::mousePressEvent(event);
    // The press may have opened or closed a branch, so the height is fitted after it.
    sendFitRequest();
}
