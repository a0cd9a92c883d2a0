#pragma once

// The idle tool of a view, the graphic view's default action. It does nothing yet beyond being
// the tool that is active when no other is.

#include "viewactions/gr_actioninterfaceex.h"

class IEditorDocument;
class QOpenGLContext;

class ActionDefault : public ActionInterfaceEx
{
public:
    ActionDefault(IEditorDocument* editor, QOpenGLContext* context);
    ~ActionDefault() override;

    [[nodiscard]] LYR::ActionType GetTypeAction() override;
    [[nodiscard]] IEditorDocument* editor() const { return m_editor; }
    [[nodiscard]] QOpenGLContext* contextGL() const { return m_context; }

private:
    IEditorDocument* m_editor;
    QOpenGLContext* m_context;
};
