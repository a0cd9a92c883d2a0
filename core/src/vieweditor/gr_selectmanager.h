#pragma once

// The selection of one 3D view: turns the view's picks into hover highlighting and selection
// changes, marks selected objects and primitives in the render states, and asks the view to
// repaint. Tools read and change the selection here and may narrow it through the settings
// while they run. GUI thread only.

#include "vieweditor/gr_selectkey.h"
#include "vieweditor/gr_selectsettings.h"
#include "viewdocument/gr_object.h"

#include <QObject>

#include <deque>
#include <memory>
#include <set>

class GrGraphicsScene;
class IEditorDocument;
class MbCartPoint3D;

namespace LYR {
class PickSelectionEvent;
class SceneContent;
} // namespace LYR

class SelectManager : public QObject
{
    Q_OBJECT

public:
    explicit SelectManager(QObject* parent = nullptr);
    ~SelectManager() override;

    void setEditorDocument(IEditorDocument* editor);

    // Adds the keys that pass the filter and are valid, marking them in the render states.
    void select(const std::set<SelectKey>& keys, bool notify);
    void select(const SelectKey& key, bool notify);
    // Removes the given keys that are selected.
    void unselect(const std::set<SelectKey>& keys, bool notify);
    void unselect(const SelectKey& key, bool notify);
    void unselectAll(bool notify);
    [[nodiscard]] bool isSelected(const SelectKey& key) const;
    [[nodiscard]] std::set<SelectKey> selectionList() const;
    // Type 0: anything selected; otherwise a selected key's graphic object of that type.
    [[nodiscard]] bool hasSelectedObjects(GrObjectType type) const;
    [[nodiscard]] bool isObjectUnderCursor() const;
    void highlight();
    void unhighlight(bool redraw);
    // The point of the view line through `screen` nearest to the face under the cursor, and the
    // face's graphic object; null when no face is under the cursor or no point is found.
    GrObject* findPointOnObject(const MbCartPoint& screen, MbCartPoint3D& point);

    [[nodiscard]] SelectSettings& settings() { return *m_settings; }
    void saveSettings();
    // Nothing when nothing was saved.
    void restoreSettings();

    [[nodiscard]] const SelectKey& keyUnderCursor() const { return m_underCursor; }
    [[nodiscard]] const SelectKey& highlightedKey() const { return m_highlighted; }

signals:
    void signalSelectionChanged(bool notEmpty);
    void signalRedraw(bool forse);

public slots:
    void slotObjectHoverMove(std::shared_ptr<LYR::PickSelectionEvent> pPick);
    void slotObjectPressed(std::shared_ptr<LYR::PickSelectionEvent> pPick);

private:
    [[nodiscard]] GrGraphicsScene* scene() const;
    [[nodiscard]] LYR::SceneContent* sceneContent() const;
    void highlightPrimitive();
    void highlightSegment();
    void unhighlightPrimitive();
    void unhighlightSegment();
    void unhighlightByKind();
    void notify();

    std::set<SelectKey> m_selection;
    IEditorDocument* m_editor = nullptr;
    std::shared_ptr<SelectSettings> m_settings;
    std::deque<std::shared_ptr<SelectSettings>> m_saved;
    SelectKey m_underCursor;
    SelectKey m_highlighted;
};
