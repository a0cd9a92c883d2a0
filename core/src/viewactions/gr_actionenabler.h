#pragma once

// The command states of one scene: the main window's command actions by code, enabled and
// checked from the scene, the selection and the running tools; the context menus of the view
// and the model tree made of the same actions; and the cursors that stand for the rendering
// library's cursor types and the viewer's own. GUI thread only.

#include "viewactions/gr_actionbase.h"

#include <QCursor>
#include <QMap>
#include <QObject>

class GrGraphicsScene;
class IEditorDocument;
class QMenu;
class UIAction;

class ActionEnabler : public QObject
{
    Q_OBJECT

public:
    // The scene is the Qt parent.
    explicit ActionEnabler(GrGraphicsScene* scene);
    ~ActionEnabler() override;

    void setEditor(IEditorDocument* editor);
    [[nodiscard]] IEditorDocument* editor() const { return m_editor; }
    // Stored under its code, replacing an earlier action of the code; null is ignored.
    void addAction(UIAction* action);
    void clearActions();
    [[nodiscard]] QMap<int, UIAction*> actionsAll() const;

    // Re-evaluates the command of the code; nothing for a code without an action.
    void checkedAction(int code);
    // Every command in ascending signed order, then the plug-ins' commands. Nothing without a
    // facade or with an embedded one.
    void checkedUpdateAll();

private:
    // Whether the view has a tool of the type that is not stopped.
    [[nodiscard]] bool isRunning(int code) const;
    void checkRenderModes();

    GrGraphicsScene* m_scene;
    IEditorDocument* m_editor = nullptr;
    QMap<int, UIAction*> m_actions;
};

// Fills the context menus of the 3D view (type 0) and the model tree (type 1).
class MenuFactory : public QObject
{
    Q_OBJECT

public:
    // Re-evaluates the enabler's commands at once.
    explicit MenuFactory(ActionEnabler* enabler);
    ~MenuFactory() override;

    void fillMenu(int type, QMenu* menu);

private:
    ActionEnabler* m_enabler;
};

// Fills the cursor tables; later calls do nothing.
void initCursorTables();
// The cursor of a rendering-library cursor type; the arrow for a type without an image.
[[nodiscard]] QCursor cursorForType(LYR::CursorType type);
[[nodiscard]] QCursor cursorForViewer(ViewerCursors cursor);
