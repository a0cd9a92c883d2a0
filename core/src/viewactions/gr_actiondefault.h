#pragma once

// The idle tool of a view, the graphic view's default action: it shows the view's context menu,
// keeps the status text and answers the host's requests that must work whatever runs (section
// cutting on or off, a stored comment's parameters).

#include "viewactions/gr_actionbase.h"

class GrGraphicsScene;
class IEditorDocument;
class QOpenGLContext;

class ActionDefault : public ActionBase
{
    Q_OBJECT

public:
    ActionDefault(IEditorDocument* editor, QOpenGLContext* context);
    ~ActionDefault() override;

    [[nodiscard]] LYR::ActionType GetTypeAction() override;
    // Also removes the hover highlighting of the selection.
    void Suspend() override;
    void UpdateMouseCursor() override;
    void UpdateStatusBarMessage(int state) override;
    void MouseMoveEvent(LYR::OMouseEvent& event) override;
    void MouseReleaseEvent(LYR::OMouseEvent& event) override;
    void ContextMenuEvent(LYR::ContextEvent& event) override;

    void requestCommandJSON(const QJsonObject& request) override;
    [[nodiscard]] QString processName() const override;
    [[nodiscard]] IEditorDocument* editor() const { return editorDocument(); }
    [[nodiscard]] QOpenGLContext* contextGL() const { return m_context; }

private:
    QOpenGLContext* m_context;
};

// Switches the scene's section cutting by the request's "value" when its "action" is "enable".
void crossSectionEnableCommand(GrGraphicsScene& scene, const QJsonObject& request);
// Answers "get parameters" with the stored comment of the request's "objectid" through a
// temporary comment tool; nothing for an id that is no comment. The scene is not used.
void commentParametersCommand(GrGraphicsScene* scene, const QJsonObject& request);
