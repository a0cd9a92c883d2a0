#pragma once

// The model tree of a document view: one row per graphic object with its icon, name and a check
// box for its visibility, composite rows summarising their children in three states, and the
// selection mirrored both ways with the view's selection manager. GUI thread only.

#include "vieweditor/gr_selectkey.h"
#include "vieweditor/gr_unitdeletion.h"

#include <QEvent>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <list>
#include <map>
#include <set>
#include <vector>

class GrObject;
class IEditorDocument;
class QAction;

// One row: the object it shows (not owned) in column 0.
class GrTreeObjectItem : public QTreeWidgetItem
{
public:
    explicit GrTreeObjectItem(GrObject* object);
    [[nodiscard]] GrObject* object() const { return m_object; }

private:
    GrObject* m_object;
};

class TreeModelView : public QTreeWidget, public IUnitDeletion
{
    Q_OBJECT

public:
    // Commands whose enabling the tree answers.
    static constexpr int HideSelectedCode = static_cast<int>(0xF0000019u);
    static constexpr int ShowSelectedCode = static_cast<int>(0xF000001Au);
    // The private event type that asks the panel to fit its height.
    static constexpr QEvent::Type FitRequestEvent = QEvent::LayoutDirectionChange;

    explicit TreeModelView(QWidget* parent = nullptr);
    ~TreeModelView() override;
    TreeModelView(const TreeModelView&) = delete;
    TreeModelView& operator=(const TreeModelView&) = delete;

    void setEditor(IEditorDocument* editor) { m_editor = editor; }
    [[nodiscard]] IEditorDocument* editor() const { return m_editor; }

    // Makes the tree's selection the rows of the set's whole-segment keys; an empty set clears
    // it, a set of primitive keys only changes nothing.
    void setSelection(const std::set<SelectKey>& keys);
    // The object's row becomes the only selected and current row; the change is reported.
    void selectObjectItem(GrObject* object);
    // Check boxes back in line with visibility changed elsewhere; null walks the whole tree.
    void refreshTree(const std::list<GrObject*>* objects);
    // Enabling of the tree's hide and show commands; any other code is enabled. `action` is
    // not examined.
    [[nodiscard]] bool isEnablerTreeAction(int code, const QAction* action) const;

    void deleteNodes(IUnitDeletion::WhatDelete kind, const std::vector<GrObject*>& objects) override;
    void deleteAllNodes(IUnitDeletion::WhatDelete kind) override;

    // The whole content's size, for the panel's height fitting.
    [[nodiscard]] QSize viewportSizeHint() const override;

    // The object's row, or null.
    [[nodiscard]] GrTreeObjectItem* itemOf(const GrObject* object) const;
    [[nodiscard]] bool replaceSelection() const { return m_replaceSelection; }

signals:
    void signalTreeShowHideChanged(const std::list<GrObject*>& listObject);
    void signalTreeSelectionChangedRep(const std::set<SelectKey>& keys, bool clear);

public slots:
    void slotAppendItem(GrObject* pObject, GrObject* pParent);
    void slotChangedNameObject(const GrObject* object);
    void slotItemChanged(QTreeWidgetItem* item, int column);
    void slotTreeSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Option changes go on to the panel.
    bool event(QEvent* event) override;

private:
    class FitRequest;

    void postFitRequest();
    void sendFitRequest();
    [[nodiscard]] std::set<SelectKey> selectedKeys() const;
    void applyState(GrTreeObjectItem* row, std::list<GrObject*>& changed);
    void recomputeAncestors(const std::vector<QTreeWidgetItem*>& rows);
    void forgetRows(QTreeWidgetItem* row);
    void removeRowsBelow(GrObject* object);

    std::map<const GrObject*, GrTreeObjectItem*> m_itemMap;
    IEditorDocument* m_editor = nullptr;
    bool m_replaceSelection = false;
    bool m_fitPending = false;
};
